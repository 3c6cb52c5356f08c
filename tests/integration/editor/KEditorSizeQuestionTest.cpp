// The editor's size as hosts ask for it before they open it (VST 2.4 effEditGetRect, VST3 getSize
// of a view not yet attached): answered from the size the editor opens at, the product's own or the
// stored default size (never below the minimal size), without making the editor; the editor opened
// afterwards has exactly that size. Through the built library (the question starts none of the
// editor's threads, the opening does; a VST3 view the host sizes before attaching opens at that
// size) and through the VST 2.4 adapter in this process (no editor object exists after the question).
#include <gtest/gtest.h>

#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KInProcessProduct.h"
#include "plugin/KPluginConfiguration.h"
#include "testhost/KHeadlessParent.h"

namespace
{

using namespace KProduct;
using KEditorHost::CountEntries;
using KEditorHost::EditorOnRecord;
using KEditorHost::HostSize;
using KEditorHost::ParentRecord;
using KEditorHost::Size;

struct SizeCase
{
    const char* name;
    Size stored;  // 0 x 0: none stored
    Size opened;  // what the host is told and the editor opens at
};

// Stored sizes wider than the contents need: the editor opens at them, kept above the minimal size.
const SizeCase kCases[] = {
    {"none stored", {0, 0}, {560, 560}},
    {"larger", {700, 620}, {700, 620}},
    {"taller", {720, 900}, {720, 900}},
    {"lower than the minimal size", {720, 300}, {720, 560}},
};

void Store(const SizeCase& c)
{
    if (c.stored.width > 0)
        ASSERT_TRUE(KPluginConfiguration::SetDefaultSize(KString("KOrvanta"), c.stored.width, c.stored.height));
    else
        KPluginConfiguration::ResetDefaultSize(KString("KOrvanta"));
}

int Threads() { return CountEntries("/proc/self/task"); }

// Under a virtual X server, as hosts run: the editor opens on a parent in memory all the same.
using SizeQuestion = KEditorX11::ServerSuite;

// (The stored sizes are tried in this process below: a library loaded earlier in the program may
// keep the configuration folder of an earlier test.)
TEST_P(SizeQuestion, TheSizeToldBeforeOpeningIsTheSizeOpenedAndTheQuestionMakesNoEditor)
{
    for (const SizeCase& c : {kCases[0]})
    {
        SCOPED_TRACE(c.name);
        // The first question starts the library's window system (its threads); from then on a
        // question makes nothing, while making an editor starts its update thread.
        auto scanned = Open(kind());
        EXPECT_EQ(HostSize(*scanned, kind()), c.opened);
        auto host = Open(kind());
        const int before = Threads();
        for (int ask = 0; ask < 3; ++ask)
            EXPECT_EQ(HostSize(*host, kind()), c.opened);
        EXPECT_EQ(Threads(), before) << "the size question made the editor";

        ParentRecord parent;
        Size presented;
        parent.onPresent = [&](int32_t width, int32_t height) { presented = {width, height}; };
        EditorOnRecord editor(*host, kind());
        ASSERT_TRUE(editor.Open(parent));
        editor.Pump(2);
        EXPECT_GT(Threads(), before) << "the editor is made when it opens";
        EXPECT_EQ(presented, c.opened);
        EXPECT_EQ(HostSize(*host, kind()), c.opened);
        editor.Close();
        // Closed, it is told its size as it was.
        EXPECT_EQ(HostSize(*host, kind()), c.opened);
    }
}

// A VST3 host that sizes the view before it attaches it: the editor opens at that size.
TEST_P(SizeQuestion, AViewSizedBeforeItIsAttachedOpensAtThatSize)
{
    if (kind() != PluginKind::Vst3)
        GTEST_SKIP() << "VST3 views only";
    auto host = Open(kind());
    auto& vst3 = static_cast<KTestHost::Vst3Host&>(*host);
    KTestHost::PlugFrame frame;
    {
        KVst3::IPtr<KVst3::IPlugView> view =
            KVst3::IPtr<KVst3::IPlugView>::adopt(vst3.getController()->createView(KVst3::ViewType::kEditor));
        ASSERT_TRUE(view);
        KVst3::ViewRect rect{};
        ASSERT_EQ(view->getSize(&rect), KVst3::kResultOk);
        EXPECT_EQ((Size{rect.getWidth(), rect.getHeight()}), (Size{560, 560}));
        KVst3::ViewRect wanted{0, 0, 640, 600};
        EXPECT_EQ(view->onSize(&wanted), KVst3::kResultOk);
        ASSERT_EQ(view->getSize(&rect), KVst3::kResultOk);
        EXPECT_EQ((Size{rect.getWidth(), rect.getHeight()}), (Size{640, 600}));
        // Below the minimal size it is widened, as checkSizeConstraint tells.
        KVst3::ViewRect tiny{0, 0, 100, 700};
        EXPECT_EQ(view->onSize(&tiny), KVst3::kResultOk);
        ASSERT_EQ(view->getSize(&rect), KVst3::kResultOk);
        EXPECT_EQ((Size{rect.getWidth(), rect.getHeight()}), (Size{560, 700}));

        ParentRecord parent;
        Size presented;
        parent.onPresent = [&](int32_t width, int32_t height) { presented = {width, height}; };
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(&parent.record, KTestHost::kHeadlessPlatformType), KVst3::kResultOk);
        frame.fireTimers();
        frame.fireTimers();
        EXPECT_EQ(presented, (Size{560, 700}));
        ASSERT_EQ(view->getSize(&rect), KVst3::kResultOk);
        EXPECT_EQ((Size{rect.getWidth(), rect.getHeight()}), (Size{560, 700}));
        EXPECT_EQ(view->removed(), KVst3::kResultOk);
        view->setFrame(nullptr);
    }
    frame.dropLeftovers();
}

INSTANTIATE_TEST_SUITE_P(Product, SizeQuestion, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

// ---------------------------------------------------------------- in this process

class InProcessSizeQuestion : public KInProcess::Product
{
};

TEST_F(InProcessSizeQuestion, Vst2AnswersWithoutAnEditorAndOpensAtTheSizeItTold)
{
    KKelvaneAudioEffectPlugin* product = Host();
    ASSERT_NE(product, nullptr);
    KTestHost::HeadlessParent parent;
    for (const SizeCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Store(c);
        ASSERT_EQ(Dispatch(KVst2::effVendorSpecific, KTestHost::kHeadlessVendorIndex, 0, parent.record()), 1);
        KVst2::ERect* rect = nullptr;
        ASSERT_EQ(Dispatch(KVst2::effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        const Size told{rect->right - rect->left, rect->bottom - rect->top};
        EXPECT_EQ(told, c.opened);
        EXPECT_EQ(product->editor, nullptr) << "the size question made the editor";
        EXPECT_FALSE(product->editorReady);

        ASSERT_NE(Dispatch(KVst2::effEditOpen, 0, 0, parent.record()), 0);
        ASSERT_NE(product->editor, nullptr);
        EXPECT_EQ((Size{product->editor->GetWidth(), product->editor->GetHeight()}), told);
        Dispatch(KVst2::effEditIdle);
        EXPECT_EQ((Size{parent.width(), parent.height()}), told);
        Dispatch(KVst2::effEditClose);
        product->DestroyEditor();
    }
}

}  // namespace
