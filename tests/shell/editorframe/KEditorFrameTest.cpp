// The shell's editor frame over the real equalizer, opened through the plug-in's editor path:
// the caption with the preset bar, "Bypass" and "!", the contents' containers, the multiparameter
// strip and its captions, Bypass reaching the host adapter, Panic taking the three locks in their
// order, a strip value change reaching the host, and a rebuild leaving one set of controls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestEditorFrame.h"
#include "shell/KPluginParametersExt.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KTracker.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

using KTestEditorFrame::FrameHost;

// Turns what the frame shows into plain strings and numbers, so a failed comparison prints the
// names and texts themselves. Opening, finding, pumping and the recording of what reaches the host
// come from the base fixture.
class EditorFrame : public KTestEditorFrame::Fixture
{
protected:
    // Keeps the order of GetCaptionButtons, so comparing the whole vector catches a missing, an
    // extra and a misplaced button alike.
    static std::vector<std::string> CaptionButtonNames(KControl* control)
    {
        std::vector<std::string> names;
        for (KCaptionButton* button : control->GetCaptionButtons())
            names.push_back(button->GetName().ToUTF8());
        return names;
    }
    // A null control gives "<no button>" too, since dynamic_cast of null is null; a button with an
    // empty caption stays distinguishable from no button at all.
    static std::string ButtonText(KControl* control)
    {
        auto* button = dynamic_cast<KButton*>(control);
        return button != nullptr ? button->GetContent().GetText().ToUTF8() : std::string("<no button>");
    }
    // -2 stands for no button as well as for a button without content; the content is tested
    // before its font is read through it.
    static int32_t ButtonFont(KControl* control)
    {
        auto* button = dynamic_cast<KButton*>(control);
        return button != nullptr && button->GetContent().Get() != nullptr ? button->GetContent()->font : -2;
    }
};

TEST_F(EditorFrame, TheCaptionHoldsThePresetBarThenBypassAndPanic)
{
    FrameHost& host = Make();
    KControl* root = Open(host);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetCaption().ToUTF8(), "KOrvanta");
    EXPECT_EQ(root->GetCaptionType(), 2);
    // Without active presets there is no edit switch.
    const std::vector<std::string> expected = {"presetbutton", "presetprevious", "presetnext", "Bypass", "Panic"};
    EXPECT_EQ(CaptionButtonNames(root), expected);

    KCaptionButton* bypass = KCaptionButton::Find(root, KString("Bypass"));
    ASSERT_NE(bypass, nullptr);
    // Bypass keeps a state between clicks while Panic below does not.
    EXPECT_TRUE(bypass->Switches());
    EXPECT_EQ(bypass->GetContent().GetText().ToUTF8(), "Bypass");
    KCaptionButton* panic = KCaptionButton::Find(root, KString("Panic"));
    ASSERT_NE(panic, nullptr);
    EXPECT_FALSE(panic->Switches());
    EXPECT_EQ(panic->GetContent().GetText().ToUTF8(), "!");
    EXPECT_EQ(panic->GetContent()->font, KStdFontBold);
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the help may change freely.
    EXPECT_EQ(panic->GetHelp().ToUTF8().rfind("<name>! button</name> resets the plugin state.", 0), 0u);
}

TEST_F(EditorFrame, TheContentsFillTheEditorWindowWithoutActivePresets)
{
    FrameHost& host = Make();
    KControl* root = Open(host);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Find(host, "ActivePresets"), nullptr);
    EXPECT_EQ(Find(host, "EditButton"), nullptr);
    EXPECT_EQ(KCaptionButton::Find(root, KString("EditButton")), nullptr);
    EXPECT_EQ(host.GetMeterPanel(), nullptr);

    KControl* user = Find(host, "UserControls");
    KControl* container = Find(host, "PluginParametersContainer");
    KControl* panel = Find(host, "MainPluginParameters");
    KControl* strip = Find(host, "MultiParameters");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(user->GetParent(), root);
    EXPECT_EQ(container->GetParent(), root);
    // The client controls form a chain: the root's is the container and the container's is the
    // panel. The strip shares the container as parent without being its client.
    EXPECT_EQ(root->GetClientControl(), container);
    EXPECT_EQ(panel->GetParent(), container);
    EXPECT_EQ(container->GetClientControl(), panel);
    EXPECT_EQ(strip->GetParent(), container);
    // The panel edits the effect's parameters and is the one the parameters refresh.
    auto* ext = dynamic_cast<KAudioEffectPluginToAudioPluginAdapter::PluginParametersExt*>(panel);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(host.parameterPanel, ext);
    EXPECT_GT(ext->GetAdapterEntryCount(), 0);
}

TEST_F(EditorFrame, TheStripShowsEachMultiparameterByItsNameOrNumber)
{
    FrameHost& host = Make();
    // Name and mode are set before Open, so the first build of the strip already finds them.
    host.multiParameters[1].Name = KString("Warmth");
    host.multiParameters[3].mode = KMultiParameter::SwitchMode;
    Open(host);
    const char* expected[] = {"Multiparameter 1", "Warmth", "Multiparameter 3", "Multiparameter 4"};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // Ids count from 0 and default captions from 1: i = 2 is "multiparam2" and shows
        // "Multiparameter 3", while i = 1 shows its own name instead.
        const std::string id = "multiparam" + std::to_string(i);
        KControl* button = Find(host, id.c_str());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(host.multiParameterControls[i].button, button);
        EXPECT_EQ(ButtonText(button), expected[i]);
        EXPECT_EQ(KAudioEffectPluginToAudioPluginAdapter::MultiParameterIndexOf(button), i);
        const auto& controls = host.multiParameterControls[i];
        ASSERT_NE(controls.tracker, nullptr);
        ASSERT_NE(controls.switchButton, nullptr);
        EXPECT_EQ(controls.tracker->GetId().ToUTF8(), "value");
        EXPECT_EQ(controls.switchButton->GetId().ToUTF8(), "switch");
        // Each tracker has the same id "value", so its index cannot come from its own id alone.
        EXPECT_EQ(KAudioEffectPluginToAudioPluginAdapter::MultiParameterIndexOf(controls.tracker), i);
        // Switch and Trigger modes show the switch, the others the value.
        EXPECT_EQ(controls.tracker->GetVisibleFlag(), i != 3);
        EXPECT_EQ(controls.switchButton->GetVisibleFlag(), i == 3);
    }

    // Learning shows "REC" in bold; stopping gives the name back.
    host.multiParameters[1].learning.store(true);
    // The button is fetched again through multiParameterControls after each call, so the checks
    // hold whether the call keeps the control or replaces it.
    host.BuildMultiParameterPanel();
    EXPECT_EQ(ButtonText(host.multiParameterControls[1].button), "REC");
    EXPECT_EQ(ButtonFont(host.multiParameterControls[1].button), KStdFontBold);
    host.multiParameters[1].learning.store(false);
    host.BuildMultiParameterPanel();
    EXPECT_EQ(ButtonText(host.multiParameterControls[1].button), "Warmth");
}

TEST_F(EditorFrame, BypassPassesTheFlagToTheHostAdapter)
{
    FrameHost& host = Make();
    KControl* root = Open(host);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(KCaptionButton::Run(root, KString("Bypass")));
    Pump();
    EXPECT_TRUE(host.bypass);
    ASSERT_TRUE(KCaptionButton::Run(root, KString("Bypass")));
    Pump();
    EXPECT_FALSE(host.bypass);
    // Comparing the whole sequence demands exactly one call per click, in order; a repeated
    // notification would fail here.
    EXPECT_EQ(recording.bypass, (std::vector<bool>{true, false}));

    // Without a host adapter the flag alone changes.
    host.hostAdapter = nullptr;
    ASSERT_TRUE(KCaptionButton::Run(root, KString("Bypass")));
    Pump();
    EXPECT_TRUE(host.bypass);
    // The third click turned the flag on again, yet the record still has the two entries from
    // before.
    EXPECT_EQ(recording.bypass.size(), 2u);
}

// While another thread holds one of the three locks, Panic waits for it holding exactly the locks
// before it in the order and none after it.
TEST_F(EditorFrame, PanicTakesTheSettingsEditorAndProcessingLocksInThatOrder)
{
    FrameHost& host = Make();
    Open(host);
    // The array order is the order under test: the loops below treat a smaller index as a lock to
    // be taken earlier.
    KLock* locks[] = {&host.settingsLock, &host.editorLock, &host.processingLock};
    for (int held = 0; held < 3; ++held)
    {
        SCOPED_TRACE(held);
        // Reset in each round, as the round before left it true; otherwise the check at the end
        // would pass without the handler's work.
        host.interpolationFirstBlock = false;
        locks[held]->lock();
        std::atomic<bool> done{false};
        // The handler touches no control: another thread may stand in for the user interface.
        std::thread panic([&] {
            host.OnPanicButton(nullptr);
            done = true;
        });
        // Held by the panic thread: another thread cannot take it.
        auto heldElsewhere = [](KLock* lock) {
            // Neither loop below asks about locks[held], which this thread holds itself. A
            // successful try is undone at once, so the handler can still take the lock.
            if (!lock->try_lock())
                return true;
            lock->unlock();
            return false;
        };
        // Bounds the wait, so a lock that is never taken ends in a failed check instead of an
        // endless loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool earlierTaken = false;
        while (!earlierTaken && std::chrono::steady_clock::now() < deadline)
        {
            earlierTaken = true;
            // With held = 2 both locks 0 and 1 must be taken before the wait ends; with held = 0
            // there is nothing to wait for and the first pass ends it.
            for (int k = 0; k < held; ++k)
                earlierTaken = earlierTaken && heldElsewhere(locks[k]);
            if (!earlierTaken)
                std::this_thread::yield();
        }
        // EXPECT rather than ASSERT up to the join: an early return would destroy a joinable
        // thread, which terminates the program, and leave the lock held.
        EXPECT_TRUE(earlierTaken);
        for (int k = held + 1; k < 3; ++k)
            EXPECT_FALSE(heldElsewhere(locks[k])) << "lock " << k << " taken before lock " << held;
        EXPECT_FALSE(done.load());
        // Must come before the join, since the handler cannot finish while this lock is held.
        locks[held]->unlock();
        panic.join();
        EXPECT_TRUE(done.load());
        // Read after the join, which makes the handler's writes visible to this thread.
        EXPECT_TRUE(host.interpolationFirstBlock);
    }
    // Every lock is free again.
    for (KLock* lock : locks)
    {
        ASSERT_TRUE(lock->try_lock());
        lock->unlock();
    }
}

TEST_F(EditorFrame, AStripValueChangeAppliesTheMultiparameterAndReachesTheHost)
{
    FrameHost& host = Make();
    Open(host);
    KMultiParameter& multi = host.multiParameters[2];
    ASSERT_NE(multi.automationAdapter, nullptr);
    auto* tracker = dynamic_cast<KTracker*>(host.multiParameterControls[2].tracker);
    ASSERT_NE(tracker, nullptr);
    ASSERT_TRUE(tracker->GetValue()->SetNormalized(0.75));
    // Cleared after the tracker is set, so only what the handler sends counts.
    recording.sent.clear();
    KOnNotifyParams params;
    params.sender = tracker;
    host.OnMultiParameterControlChanged(&params);
    EXPECT_DOUBLE_EQ(multi.GetValue(), 0.75);
    const int32_t index = multi.automationAdapter->GetFirstIndex();
    // Other entries may be sent as well; one pair with this index and value is enough. 0.75 is
    // exact in binary, so == is reliable.
    bool sent = false;
    for (const auto& [which, value] : recording.sent)
        sent = sent || (which == index && value == 0.75);
    EXPECT_TRUE(sent) << "the multiparameter's value did not reach the host";

    // A sender without a multiparameter index changes nothing.
    recording.sent.clear();
    params.sender = host.editorContentRoot;
    host.OnMultiParameterControlChanged(&params);
    EXPECT_TRUE(recording.sent.empty());
}

TEST_F(EditorFrame, ARebuildLeavesOneSetOfControlsAndClosingForgetsThem)
{
    FrameHost& host = Make();
    KControl* root = Open(host);
    ASSERT_NE(root, nullptr);
    Rebuild(host);
    // The rebuild keeps the root itself, so the pointer taken before it still serves for the
    // counts below.
    ASSERT_EQ(host.editorContentRoot, root);
    int panels = 0;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        panels += root->GetChild(i)->GetId().ToUTF8() == "PluginParametersContainer" ? 1 : 0;
    EXPECT_EQ(panels, 1);
    // The same five buttons as after opening; a rebuild that added to the old ones would give ten.
    EXPECT_EQ(CaptionButtonNames(root).size(), 5u);
    EXPECT_NE(host.multiParameterControls[0].button, nullptr);
    EXPECT_TRUE(host.multiParameterStripBuilt);

    // From here on the root pointer is not used again; only the host's own fields are looked at.
    host.DestroyEditor();
    EXPECT_EQ(host.editorContentRoot, nullptr);
    EXPECT_EQ(host.parameterPanel, nullptr);
    EXPECT_EQ(host.multiParameterControls[0].button, nullptr);
    EXPECT_FALSE(host.multiParameterStripBuilt);
    // Display updates after the editor went touch nothing.
    host.BuildMultiParameterPanel();
    // With no control left to inspect, these two calls pass by returning normally.
    host.UpdateMultiParameterControls(0);
}

}  // namespace
