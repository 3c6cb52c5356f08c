// The active presets in the host: an active-presets file made by the test in the private home's
// user folder gives the editor its simple page. Inside the process, where the controls can be
// read: the entry of prefix "P" and name "N" reads "PN", the "In" and "Out" meters show a 1 kHz
// sine's peak, a posted click on "Edit" switches the pages and the state the host saves records
// it; without a file there is no "Edit". Through the built library, both interfaces: the readouts
// of "In" and "Out" come to show the same peak with audio running, "Edit" switches the pages in
// the host's picture and state, and hostile files leave an instance that opens, paints, runs and
// keeps its settings.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "integration/KBadInputSupport.h"
#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KEditorPlaces.h"
#include "integration/editor/KEditorSuites.h"
#include "integration/editor/KInProcessProduct.h"
#include "shell/KEffectMetersPanel.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KParameterControlBinding.h"
#include "ui/controls/KSelector.h"

using namespace KProduct;
using KEditorHost::AudioThread;
using KEditorHost::kActivePresetsText;
using KEditorHost::RemoveActivePresets;
using KEditorHost::WriteActivePresets;
using KEditorPlaces::Rect;
using KTestHost::EditorOutcome;

namespace
{

// The "ActivePreset" element of a saved state, or null.
std::string EditAttribute(const std::vector<uint8_t>& state)
{
    const XmlNode root = StateDocument(state);
    const XmlNode* active = root.child("ActivePreset");
    return active != nullptr ? active->value("Edit") : std::string("(no element)");
}

// ---------------------------------------------------------------- inside the process

class ActivePresetsInProcess : public KInProcess::Product
{
protected:
    void BeforeProduct() override { WriteActivePresets(kActivePresetsText); }
    void TearDown() override
    {
        KInProcess::Product::TearDown();
        RemoveActivePresets();
    }
    KControl* Root() const
    {
        return plugin->editor != nullptr ? static_cast<KControl*>(plugin->editor->GetWindow()) : nullptr;
    }
    KControl* Find(const char* id) const
    {
        return Root() != nullptr ? KFindControlById(Root(), KString::FromUTF8(id)) : nullptr;
    }
    // A click in the middle of the rectangle, posted through the parent as the host posts it.
    static void Click(KTestHost::HeadlessParent& parent, int32_t x, int32_t y)
    {
        for (const int32_t kind : {KHeadlessMouseDown, KHeadlessMouseUp})
            ASSERT_TRUE(parent.sendInput(KHeadlessInputEvent{kind, x, y, 0, 0, 0}));
    }
    void ClickControl(KTestHost::HeadlessParent& parent, KControl* control)
    {
        ASSERT_NE(control, nullptr);
        const KPoint at = control->GetScreenOrigin();
        const KPoint origin = Root()->GetScreenOrigin();
        Click(parent, at.x - origin.x + control->GetEffectiveWidth() / 2,
              at.y - origin.y + control->GetEffectiveHeight() / 2);
        Dispatch(KVst2::effEditIdle);
    }
    std::vector<uint8_t> Chunk()
    {
        void* data = nullptr;
        const auto size = Dispatch(KVst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 && bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
    }
    // Blocks of a 1 kHz sine of the amplitude on both channels.
    void Sine(int blocks, double amplitude)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kFrames; ++i)
            {
                const auto s =
                    static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * double(phase + i) / 44100.0));
                input[0][size_t(i)] = s;
                input[1][size_t(i)] = s;
            }
            phase += kFrames;
            Process();
        }
    }
    int64_t phase = 0;
};

TEST_F(ActivePresetsInProcess, TheEntryReadsPNAndInAndOutShowTheSinesPeak)
{
    KKelvaneAudioEffectPlugin* host = Host();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->activePresets.size(), 1u);
    EXPECT_EQ(host->activePresets[0].name.ToUTF8(), "PN");
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Dispatch(KVst2::effEditIdle);
    auto* selector = dynamic_cast<KSelector*>(Find("Selector"));
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->GetItemCount(), 1);
    EXPECT_TRUE(Find("ActivePresets")->GetVisibleFlag()) << "no user defaults: the simple page shows";

    auto* meters = dynamic_cast<KEffectMetersPanel*>(Find(KEffectMetersPanel::PanelId));
    ASSERT_NE(meters, nullptr);
    const auto readout = [&](int32_t which) {
        return meters->GetGroup().GetItem(which)->GetMaximumButton()->GetContent().GetText().ToUTF8();
    };
    // Past the latency the flat equalizer passes the sine on at its level.
    Sine(host->GetProcessingLatency() / kFrames + 40, 0.5);
    Dispatch(KVst2::effEditIdle);
    // -6.02 dB, with fewer decimals where the readout is too narrow for them.
    for (int32_t which : {KAdapterMeterPanel::Input, KAdapterMeterPanel::Output})
    {
        const std::string text = readout(which);
        EXPECT_TRUE(text == "-6.02" || text == "-6.0" || text == "-6") << text;
    }
    EXPECT_NEAR(meters->GetGroup().GetItem(KAdapterMeterPanel::Input)->GetMaximum(), 0.5, 1e-4);
    Dispatch(KVst2::effEditClose);
}

TEST_F(ActivePresetsInProcess, APostedClickOnEditSwitchesThePagesAndTheSavedStateRecordsIt)
{
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Dispatch(KVst2::effEditIdle);
    KControl* simple = Find("ActivePresets");
    KControl* full = Find("ActivePresetsEditor");
    ASSERT_NE(simple, nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(EditAttribute(Chunk()), "(missing)");

    ClickControl(parent, Find("Edit"));
    EXPECT_TRUE(Host()->activePresetsEdit);
    EXPECT_FALSE(simple->GetVisibleFlag());
    EXPECT_TRUE(full->GetVisibleFlag());
    EXPECT_EQ(EditAttribute(Chunk()), "1");

    // Back through the caption's button, which the full editor shows as well, where the full
    // editor's layout put it.
    ClickControl(parent, KEditorPlaces::PageProbe::CaptionButton(Root(), "EditButton"));
    EXPECT_FALSE(Host()->activePresetsEdit);
    EXPECT_TRUE(simple->GetVisibleFlag());
    EXPECT_FALSE(full->GetVisibleFlag());
    EXPECT_EQ(EditAttribute(Chunk()), "(missing)");
    Dispatch(KVst2::effEditClose);
}

// A name of a megabyte is cut to one the selector can show at once.
class LongNameInProcess : public ActivePresetsInProcess
{
protected:
    void BeforeProduct() override
    {
        WriteActivePresets("<ActivePresets NamePrefix=\"" + std::string(size_t(1) << 20, 'P') +
                           "\"><preset Name=\"N\"/></ActivePresets>");
    }
};

TEST_F(LongNameInProcess, ANameOfAMegabyteIsCutAndTheEditorStillPaints)
{
    ASSERT_EQ(Host()->activePresets.size(), 1u);
    EXPECT_EQ(Host()->activePresets[0].name.ToUTF8(), std::string(64, 'P'));
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Dispatch(KVst2::effEditIdle);
    const int presents = parent.presentCount();
    Root()->Invalidate();
    Dispatch(KVst2::effEditIdle);
    EXPECT_GT(parent.presentCount(), presents);
    Dispatch(KVst2::effEditClose);
}

class NoActivePresetsInProcess : public KInProcess::Product
{
};

TEST_F(NoActivePresetsInProcess, WithoutAFileThereIsNoEditAndNoSimplePage)
{
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Dispatch(KVst2::effEditIdle);
    auto* root = static_cast<KControl*>(plugin->editor->GetWindow());
    EXPECT_TRUE(Host()->activePresets.empty());
    EXPECT_EQ(KCaptionButton::Find(root, KString("EditButton")), nullptr);
    EXPECT_EQ(KFindControlById(root, KString("Edit")), nullptr);
    EXPECT_EQ(KFindControlById(root, KString("ActivePresets")), nullptr);
    EXPECT_NE(KFindControlById(root, KString("MainPluginParameters")), nullptr);
    Dispatch(KVst2::effEditClose);
}

// ---------------------------------------------------------------- through the built library

class ActivePresetsInTheHost : public KEditorHost::SimplePageSuite
{
protected:
    std::unique_ptr<PluginHost> Opened()
    {
        auto host = Open(kind());
        host->prepare(kRate, kFrames);
        EXPECT_EQ(host->openEditor(), EditorOutcome::Captured);
        host->pumpEditor(3);
        return host;
    }
    static void Click(PluginHost& host, KEditorPlaces::Point at)
    {
        for (const int32_t kind : {KHeadlessMouseDown, KHeadlessMouseUp})
        {
            ASSERT_TRUE(host.sendInput(KHeadlessInputEvent{kind, at.x, at.y, 0, 0, 0}));
            host.pumpEditor(1);
        }
        host.pumpEditor(2);
    }
    static std::vector<double> Values(PluginHost& host)
    {
        std::vector<double> values;
        for (const auto& p : host.parameters())
            values.push_back(host.getParameter(p.id));
        return values;
    }
};

INSTANTIATE_TEST_SUITE_P(Product, ActivePresetsInTheHost, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

// "In" reads the sine's peak at once, "Out" once the latency passed: both readouts leave what they
// showed of silence.
TEST_P(ActivePresetsInTheHost, InAndOutComeToShowTheSinesPeakWithAudioRunning)
{
    auto host = Opened();
    const Rect both{page.inReadout.left, page.inReadout.top, page.outReadout.right, page.outReadout.bottom};
    ASSERT_TRUE(both.Valid());
    ASSERT_LT(both.right, host->editorParent()->width());
    ASSERT_LT(both.bottom, host->editorParent()->height());
    const std::vector<uint32_t> silentIn = Crop(*host, page.inReadout);
    const std::vector<uint32_t> silentOut = Crop(*host, page.outReadout);
    AudioThread audio(*host, KEditorHost::SineSignal(1000.0, kRate, 0.5, 0.5), kFrames);
    // Past the latency and the filters' settling the output's peak holds.
    ASSERT_TRUE(audio.WaitFor(host->latency() / kFrames + 80));
    // The meters refresh with the editor's timer: the host pumps until the readouts have shown
    // the same for a while (bounded at three seconds).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto changed = std::chrono::steady_clock::now();
    std::vector<uint32_t> last;
    while (std::chrono::steady_clock::now() < end &&
           (Crop(*host, page.inReadout) == silentIn || Crop(*host, page.outReadout) == silentOut ||
            std::chrono::steady_clock::now() - changed < std::chrono::milliseconds(300)))
    {
        host->pumpEditor(1);
        std::vector<uint32_t> now = Crop(*host, both);
        if (now != last)
        {
            last = std::move(now);
            changed = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What they read ("-6.02") the controls inside the process tell.
    EXPECT_NE(Crop(*host, page.inReadout), silentIn) << "\"In\" shows the sine";
    EXPECT_NE(Crop(*host, page.outReadout), silentOut) << "\"Out\" shows the sine";
    audio.Stop();
    host->closeEditor();
}

// A posted click on the page's "Edit" shows the full editor (whose window may need to be larger
// than the page's); the state the host saves records it.
TEST_P(ActivePresetsInTheHost, EditSwitchesThePagesInThePictureAndTheState)
{
    auto host = Opened();
    const std::vector<uint32_t> simple = KEditorHost::Opaque(host->editorParent()->pixels());
    EXPECT_EQ(EditAttribute(host->saveState()), "(missing)");
    Click(*host, page.edit);
    EXPECT_EQ(EditAttribute(host->saveState()), "1");
    EXPECT_NE(KEditorHost::Opaque(host->editorParent()->pixels()), simple) << "the full editor shows";
    host->closeEditor();
    // Reopened, the editor shows the full editor still.
    ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
    host->pumpEditor(3);
    EXPECT_EQ(EditAttribute(host->saveState()), "1");
    EXPECT_NE(KEditorHost::Opaque(host->editorParent()->pixels()), simple);
    host->closeEditor();
}

// The caption shows "Edit" only with a file: without one that place shows what the caption shows
// there without the button.
TEST_P(ActivePresetsInTheHost, WithoutAFileTheCaptionHasNoEdit)
{
    std::vector<uint32_t> withFile;
    {
        auto host = Opened();
        withFile = Crop(*host, page.editCaption);
        host->closeEditor();
    }
    RemoveActivePresets();
    auto host = Opened();
    EXPECT_NE(Crop(*host, page.editCaption), withFile);
    const std::vector<uint8_t> state = host->saveState();
    Click(*host, page.editButton);
    // Without the button that place belongs to the caption's preset bar, which may load one of the
    // factory presets the new presets file holds: what must stay is the pages' state.
    EXPECT_EQ(EditAttribute(host->saveState()), EditAttribute(state)) << "nothing there to switch";
    host->closeEditor();
}

// Files that are no active presets, damaged, oversized or nested deep: an instance made with one
// opens its editor while audio runs, paints, follows the host and keeps the settings of an
// instance without a file (no entry of them can be applied).
TEST_P(ActivePresetsInTheHost, HostileFilesLeaveAnInstanceThatOpensPaintsAndKeepsItsSettings)
{
    RemoveActivePresets();
    std::vector<double> defaults;
    {
        auto plain = Open(kind());
        defaults = Values(*plain);
    }
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<a>";
    const std::string bombText =
        "<ActivePresets><preset Name=\"B\">" + std::string(size_t(48) << 20, '0') + "</preset></ActivePresets>";
    const std::vector<uint8_t> bomb = KBadInput::Deflate(std::vector<uint8_t>(bombText.begin(), bombText.end()));
    std::vector<std::string> files = {
        "",
        "not xml at all",
        "<ActivePresets NamePrefix=\"P\"><preset Name=\"A\">00",
        deep,
        "<ActivePresets NamePrefix=\"" + std::string(size_t(1) << 20, 'P') + "\"><preset/></ActivePresets>",
        std::string(bomb.begin(), bomb.end()),
        "<ActivePresets><preset Name=\"Bad\">3C7ZZZ</preset><preset Name=\"Odd\">3C7</preset></ActivePresets>",
        "<ActivePresets><preset Name=\"Deep\">" + std::string(size_t(20000), '0') + "</preset></ActivePresets>",
    };
    std::mt19937 random(105);
    const std::vector<uint8_t> good(kActivePresetsText.begin(), kActivePresetsText.end());
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<uint8_t> damaged = KBadInput::MutateBytes(good, random);
        files.emplace_back(damaged.begin(), damaged.end());
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(files[i].size()) + " bytes");
        WriteActivePresets(files[i]);
        auto host = Open(kind());
        host->prepare(kRate, kFrames);
        ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
        host->pumpEditor(2);
        ASSERT_TRUE(host->editorParent()->hasPicture());
        const int presents = host->editorParent()->presentCount();
        // The tone reaches the meters of the simple page, the band the full editor's graph: either
        // page has something new to paint.
        // A page squeezed by what the file holds may show neither: the host's state with the edit
        // mode on brings the full editor.
        XmlNode edit = StateDocument(host->saveState());
        for (XmlNode& child : edit.children)
            if (child.name == "ActivePreset")
                child.set("Edit", "1");
        AudioThread audio(*host, KEditorHost::SineSignal(1000.0, kRate, 0.1, 0.5), kFrames);
        EXPECT_TRUE(host->loadState(CompressedState(XmlText(edit))));
        host->setParameter(BandParameter(2, FieldEnable), 1.0);
        // The refresh comes with the editor's next update (bounded at three seconds).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (host->editorParent()->presentCount() == presents && std::chrono::steady_clock::now() < end)
        {
            host->pumpEditor(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GT(host->editorParent()->presentCount(), presents) << "the editor follows the host and the audio";
        ASSERT_TRUE(audio.WaitFor(audio.Counted() + 2));
        audio.Stop();
        host->setParameter(BandParameter(2, FieldEnable), 0.0);
        const std::vector<double> values = Values(*host);
        ASSERT_EQ(values.size(), defaults.size());
        for (size_t k = 0; k < values.size(); ++k)
            EXPECT_NEAR(values[k], defaults[k], 1e-6) << k;  // a state keeps 12 digits, VST 2.4 floats
        host->closeEditor();
    }
}

}  // namespace
