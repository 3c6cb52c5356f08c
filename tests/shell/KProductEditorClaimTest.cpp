// The product's editor as both host interfaces claim it once a window system can serve one: every
// rectangle a host reads, in whatever order it calls, is at least the product's 560 x 560, so that no
// host ever sizes its window to nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/KEventProcessor.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "plugin/vst3/KAudioPluginVST3Adapter.h"
#include "shell/KShellTestSupport.h"

namespace
{

using namespace KVst2;

// One limit serves for both width and height.
constexpr int32_t kMinimal = 560;

// The host callback given to the VST 2.4 adapter. It reports version 2400 and answers 0 to any
// other request, so the adapter gets no window size from the host.
VstIntPtr QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The tests read two things from the base fixture's windows_: the parent handle the editor was
// attached to and whether the editor is shown.
class EditorClaim : public KShellTest::HostWithWindowsFixture
{
protected:
    // Stores the editor size the user chose last time, as the product's configuration keeps it.
    static void StoreDefaultSize(int32_t width, int32_t height)
    {
        // The plug-in is destroyed on return but the size outlives it, and instances created later
        // start from it. Call this before creating the editor under test.
        std::unique_ptr<KAudioPlugin> plugin(KCreateProductHost());
        plugin->SetDefaultSize(width, height);
    }
};

// ---------------------------------------------------------------- VST 2.4

enum class Call
{
    GetRect,
    Open,
    Close,
    Idle,
    Rebuild,  // the plug-in rebuilds its editor contents (a style or mode change)
};

// A named sequence of host calls, run in order against one fresh plug-in.
struct Vst2Case
{
    const char* name;
    std::vector<Call> calls;
};

// A VST 2.4 plug-in as a host sees it: requests go through the dispatcher pointer in the effect
// record, not through methods of the adapter.
class Vst2Editor
{
public:
    Vst2Editor() : adapter(std::make_unique<KAudioPluginVSTAdapter>(&QuietHost, KCreateProductHost()))
    {
        // The record comes from the adapter, so it can be fetched only once the adapter exists.
        effect = adapter->getAeffect();
    }
    // Index, value and the float argument are 0, since the editor requests used here need at most
    // the pointer.
    VstIntPtr Dispatch(VstInt32 opcode, void* ptr = nullptr)
    {
        return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
    }
    std::unique_ptr<KAudioPluginVSTAdapter> adapter;
    AEffect* effect = nullptr;
};

TEST_F(EditorClaim, Vst2RecordClaimsTheEditor)
{
    Vst2Editor e;
    // Hosts look at this flag before they ask for an editor, so it has to be set before any editor
    // call.
    EXPECT_EQ(e.effect->flags & effFlagsHasEditor, effFlagsHasEditor);
}

TEST_F(EditorClaim, Vst2NoCallOrderGivesARectangleBelowTheMinimalSize)
{
    // Each list contains at least one GetRect, placed before, during or after the time the editor
    // is open. Close also comes without an Open before it and twice in a row, and Rebuild comes
    // before the first Open and after a Close.
    const Vst2Case cases[] = {
        {"get rect before open", {Call::GetRect, Call::Open, Call::Idle, Call::Close}},
        {"get rect after close", {Call::GetRect, Call::Open, Call::Close, Call::GetRect}},
        {"get rect twice", {Call::GetRect, Call::GetRect, Call::Open, Call::GetRect, Call::Close}},
        {"open without get rect", {Call::Open, Call::Idle, Call::GetRect, Call::Close, Call::GetRect}},
        {"close without open", {Call::Close, Call::GetRect, Call::Close, Call::Open, Call::Close}},
        {"open twice", {Call::Open, Call::Close, Call::Open, Call::GetRect, Call::Close, Call::Close, Call::GetRect}},
        {"contents rebuilt",
         {Call::GetRect, Call::Open, Call::Rebuild, Call::GetRect, Call::Close, Call::Rebuild, Call::GetRect}},
        {"rebuilt before anything", {Call::Rebuild, Call::GetRect, Call::Open, Call::Close}},
    };
    for (const Vst2Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new plug-in for each case, so no sequence starts with an editor left open or closed by
        // the one before.
        Vst2Editor e;
        int rectangles = 0;
        // No real window belongs to this handle; the test just compares it with what arrives in
        // windows_.
        void* parent = reinterpret_cast<void*>(uintptr_t{0x4400001});
        for (Call call : c.calls)
        {
            switch (call)
            {
            case Call::GetRect:
            {
                // effEditGetRect takes the address of a pointer and sets it to a rectangle that
                // the plug-in owns, so there is nothing to free here.
                ERect* rect = nullptr;
                ASSERT_EQ(e.Dispatch(effEditGetRect, &rect), 1);
                ASSERT_NE(rect, nullptr);
                EXPECT_EQ(rect->top, 0);
                EXPECT_EQ(rect->left, 0);
                // With top and left at 0, right and bottom are the width and height.
                EXPECT_GE(rect->right, kMinimal);
                EXPECT_GE(rect->bottom, kMinimal);
                ++rectangles;
                break;
            }
            case Call::Open:
                EXPECT_EQ(e.Dispatch(effEditOpen, parent), 1);
                EXPECT_EQ(windows_.attached, parent);
                EXPECT_TRUE(windows_.shown);
                break;
            case Call::Close:
                // Some lists close an editor that is not open; the one demand is that nothing is
                // shown afterwards.
                e.Dispatch(effEditClose);
                EXPECT_FALSE(windows_.shown);
                break;
            case Call::Idle: EXPECT_EQ(e.Dispatch(effEditIdle), 0); break;
            // A rebuild starts inside the plug-in, so it bypasses the dispatcher.
            case Call::Rebuild: e.adapter->GetPlugin()->RebuildEditor(); break;
            }
        }
        // Guards against a call list without GetRect, which would pass without checking any size.
        EXPECT_GT(rectangles, 0);
        EXPECT_EQ(e.effect->flags & effFlagsHasEditor, effFlagsHasEditor);
    }
}

TEST_F(EditorClaim, StoredEditorSizesAreKeptAboveTheMinimalSize)
{
    struct Case
    {
        int32_t storedWidth, storedHeight;
        int32_t width, height;  // the rectangle hosts read
    };
    // Width and height are raised separately: 900 x 10 becomes 900 x 560. A stored 900 x 700 is
    // kept as it is.
    const Case cases[] = {
        {100, 100, kMinimal, kMinimal},
        {900, 700, 900, 700},
        {900, 10, 900, kMinimal},
        {1, 1, kMinimal, kMinimal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.storedWidth) + " x " + std::to_string(c.storedHeight));
        StoreDefaultSize(c.storedWidth, c.storedHeight);
        Vst2Editor e;
        // The second round reads the rectangle after an open and a close, which must not change
        // it.
        for (int round = 0; round < 2; ++round)
        {
            ERect* rect = nullptr;
            ASSERT_EQ(e.Dispatch(effEditGetRect, &rect), 1);
            ASSERT_NE(rect, nullptr);
            EXPECT_EQ(rect->right, c.width);
            EXPECT_EQ(rect->bottom, c.height);
            EXPECT_EQ(e.Dispatch(effEditOpen, reinterpret_cast<void*>(uintptr_t{0x99})), 1);
            e.Dispatch(effEditClose);
        }

        // The VST3 adapter starts from the same stored size, so both interfaces have to report
        // equal dimensions.
        auto vst3 = std::make_unique<KAudioPluginVST3Adapter>(KCreateProductHost());
        ASSERT_EQ(vst3->initialize(nullptr), KVst3::kResultOk);
        KVst3::IPlugView* view = vst3->createView(KVst3::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        KVst3::ViewRect size{};
        ASSERT_EQ(view->getSize(&size), KVst3::kResultOk);
        EXPECT_EQ(size.getWidth(), c.width);
        EXPECT_EQ(size.getHeight(), c.height);
        // createView hands over a reference, which the caller gives back before the adapter is
        // terminated.
        view->release();
        vst3->terminate();
        // The adapter is reference counted, so its own release has to free it. The unique_ptr
        // gives up the pointer first; otherwise it would delete the object as well.
        vst3.release()->release();
    }
}

// ---------------------------------------------------------------- VST3

enum class ViewCall
{
    GetSize,
    Attach,
    Remove,
    CheckTiny,  // checkSizeConstraint with a rectangle far below the minimal size
    SizeTiny,   // onSize with such a rectangle
    Renew,      // the host releases the view and asks for a new one
};

struct Vst3Case
{
    const char* name;
    std::vector<ViewCall> calls;
};

TEST_F(EditorClaim, Vst3NoCallOrderGivesASizeBelowTheMinimalSize)
{
    // Here the host can also propose sizes. In "host sizes too small" an onSize with an empty
    // rectangle comes before GetSize, so a size taken over as given would show up there.
    const Vst3Case cases[] = {
        {"size before attached", {ViewCall::GetSize, ViewCall::Attach, ViewCall::Remove}},
        {"size after removed", {ViewCall::GetSize, ViewCall::Attach, ViewCall::Remove, ViewCall::GetSize}},
        {"size twice", {ViewCall::GetSize, ViewCall::GetSize, ViewCall::Attach, ViewCall::GetSize, ViewCall::Remove}},
        {"attached without size", {ViewCall::Attach, ViewCall::GetSize, ViewCall::Remove, ViewCall::GetSize}},
        {"removed without attached", {ViewCall::Remove, ViewCall::GetSize, ViewCall::Attach, ViewCall::Remove}},
        {"constraints before anything", {ViewCall::CheckTiny, ViewCall::GetSize, ViewCall::Attach, ViewCall::Remove}},
        {"host sizes too small",
         {ViewCall::Attach, ViewCall::SizeTiny, ViewCall::GetSize, ViewCall::CheckTiny, ViewCall::Remove,
          ViewCall::GetSize}},
        {"a new view",
         {ViewCall::GetSize, ViewCall::Attach, ViewCall::Remove, ViewCall::Renew, ViewCall::GetSize, ViewCall::Attach,
          ViewCall::GetSize, ViewCall::Remove}},
    };
    for (const Vst3Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* adapter = new KAudioPluginVST3Adapter(KCreateProductHost());
        ASSERT_EQ(adapter->initialize(nullptr), KVst3::kResultOk);
        KVst3::IPlugView* view = adapter->createView(KVst3::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        int sizes = 0;
        void* parent = reinterpret_cast<void*>(uintptr_t{0x4400001});
        for (ViewCall call : c.calls)
        {
            switch (call)
            {
            case ViewCall::GetSize:
            {
                KVst3::ViewRect size{};
                ASSERT_EQ(view->getSize(&size), KVst3::kResultOk);
                EXPECT_EQ(size.left, 0);
                EXPECT_EQ(size.top, 0);
                EXPECT_GE(size.getWidth(), kMinimal);
                EXPECT_GE(size.getHeight(), kMinimal);
                ++sizes;
                break;
            }
            case ViewCall::Attach:
                // X11EmbedWindowID is the VST3 platform type for an X11 parent window.
                EXPECT_EQ(view->attached(parent, "X11EmbedWindowID"), KVst3::kResultOk);
                EXPECT_TRUE(windows_.shown);
                break;
            case ViewCall::Remove:
                view->removed();
                EXPECT_FALSE(windows_.shown);
                break;
            case ViewCall::CheckTiny:
            {
                // Left 10, top 20, right 30 and bottom 20 make a width of 20 and a height of 0.
                // checkSizeConstraint changes the rectangle in place, so the enlarged size is read
                // from the same variable.
                KVst3::ViewRect tiny{10, 20, 30, 20};
                view->checkSizeConstraint(&tiny);
                EXPECT_GE(tiny.getWidth(), kMinimal);
                EXPECT_GE(tiny.getHeight(), kMinimal);
                break;
            }
            case ViewCall::SizeTiny:
            {
                KVst3::ViewRect tiny{0, 0, 0, 0};
                // Accepting the call does not mean taking over the size: a later GetSize must
                // still give at least 560 each way.
                EXPECT_EQ(view->onSize(&tiny), KVst3::kResultOk);
                break;
            }
            case ViewCall::Renew:
                view->release();
                // The adapter outlives its views and can create another one. Storing it in view
                // makes the following calls and the final release act on the new view.
                view = adapter->createView(KVst3::ViewType::kEditor);
                ASSERT_NE(view, nullptr);
                break;
            }
        }
        EXPECT_GT(sizes, 0);
        // The view goes first, then the adapter is terminated, and its own reference is given up
        // last.
        view->release();
        adapter->terminate();
        adapter->release();
    }
}

}  // namespace
