// The multiparameter editor window's life beside the host and the long "Auto-gain" run, in the
// product's editor: a strip click or the editor closing while "Auto-gain" pumps messages replaces
// or closes the window, which then outlives the run's handler (deleted by the posted work after
// it); a state the host reads on its own thread closes the windows through the user-interface
// thread; the host's changes of a multiparameter's value and of its other host parameters reach an
// open window through the editor update, on the user-interface thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "common/KTestProductEditor.h"
#include "core/KLock.h"
#include "io/KMemoryStream.h"
#include "io/KStartup.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/window/KWindows.h"

namespace
{

using Adapter = KAudioEffectPluginToAudioPluginAdapter;
using Editor = Adapter::MultiParameterEditor;

// What the pause of "Auto-gain" does at one of its steps.
std::function<void(KProgressWindow*)> gAtPause;
int gPauseAt = -1;
int gPauses = 0;

void TestPause(Adapter&, KProgressWindow* progress, int32_t)
{
    if (gPauses++ == gPauseAt && gAtPause)
        gAtPause(progress);
}

std::vector<std::string> gErrors;
void RecordError(const KString& message, int32_t, KControl*, const KString&) { gErrors.push_back(message.ToUTF8()); }

class MultiParameterEditorLifetime : public KTestProductEditor::Fixture
{
protected:
    void SetUp() override
    {
        KTestProductEditor::Fixture::SetUp();
        gPauses = 0;
        gPauseAt = -1;
        gAtPause = nullptr;
        gErrors.clear();
        previousPause_ = KAdapterMultiParameter::SetBankGainWait(&TestPause);
        previousErrors_ = KSetErrorDialogHandler(&RecordError);
    }
    void TearDown() override
    {
        KTestProductEditor::Fixture::TearDown();
        gAtPause = nullptr;
        KSetErrorDialogHandler(previousErrors_);
        KAdapterMultiParameter::SetBankGainWait(previousPause_);
    }

    static KAdapterMultiParameter& MP(KKelvaneAudioEffectPlugin& host, int32_t i)
    {
        return *dynamic_cast<KAdapterMultiParameter*>(&host.multiParameters[i]);
    }
    // Multiparameter i in Banks mode with its first target on a band parameter (or on none).
    static void Prepare(KKelvaneAudioEffectPlugin& host, int32_t i, int32_t banks, bool attach = true)
    {
        KAdapterMultiParameter& m = MP(host, i);
        // Attaching reads the parameter: the processing lock goes first, as everywhere.
        KScopedLock processing(host.processingLock);
        KScopedLock hold(KGetMultiParameterLock());
        m.mode = KMultiParameter::BanksMode;
        m.bankCount = banks;
        if (attach)
            m.targets[0]->Attach(2, *m.host);
        else
            m.targets[0]->parameterIndex = -1;
        m.targets[0]->parameterEnabled = true;
    }
    KControl* StripButton(KKelvaneAudioEffectPlugin& host, int32_t i)
    {
        return Find(host, ("multiparam" + std::to_string(i)).c_str());
    }
    // The strip click that opens (or replaces) the window, queued only.
    void PostStripClick(KKelvaneAudioEffectPlugin& host, int32_t i)
    {
        KControl* button = StripButton(host, i);
        ASSERT_NE(button, nullptr);
        // Above its value tracker and left of its menu button.
        Headless()->MouseMove(ScreenPoint(button, button->GetEffectiveWidth() / 3, 3));
        Headless()->MouseButton(0, true);
        Headless()->MouseButton(0, false);
    }
    // What a click on the strip button does.
    Editor* OpenWindow(KKelvaneAudioEffectPlugin& host, int32_t i)
    {
        host.OpenMultiParameterEditor(i);
        Pump();
        return dynamic_cast<Editor*>(host.GetOpenMultiParameterEditor(i));
    }
    // "Auto-gain" of the window, as its button's click runs it.
    static void RunAutoGain(Editor* editor)
    {
        auto* button = dynamic_cast<KButton*>(Find(editor, "Auto-gain"));
        ASSERT_NE(button, nullptr);
        KOnClickParams click;
        click.sender = button;
        button->OnButtonClick().Fire(click);
    }
    static bool IsRootWindow(const KControl* window)
    {
        const auto& roots = KGetWindows()->GetRootWindows();
        return std::find(roots.begin(), roots.end(), window) != roots.end();
    }
    static int EditorsShown()
    {
        int n = 0;
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (dynamic_cast<Editor*>(root) != nullptr && root->GetShownFlag())
                ++n;
        return n;
    }
    static double TrackerValue(KControlValue* tracker)
    {
        auto* value = tracker != nullptr ? dynamic_cast<KValueDouble*>(tracker->GetValue()) : nullptr;
        return value != nullptr ? value->GetValue() : -1.0;
    }

private:
    KAdapterMultiParameter::BankGainWait previousPause_ = nullptr;
    KErrorDialogHandler previousErrors_ = nullptr;
};

// ---------------------------------------------------------------- "Auto-gain" and the window's end

TEST_F(MultiParameterEditorLifetime, WhatEndsTheWindowDuringAutoGainWaitsForTheRunToReturn)
{
    // Each happens in the middle of bank 1 of 3 while the progress window pumps messages.
    enum Kind
    {
        StripClick,      // a second click on the strip button replaces the window
        EditorCloses,    // the host closes the plug-in's editor
        HostThreadLoad,  // the host reads a state on its own thread
    };
    for (Kind kind : {StripClick, EditorCloses, HostThreadLoad})
    {
        SCOPED_TRACE(testing::Message() << "case " << int(kind));
        KKelvaneAudioEffectPlugin& host = Open();
        Prepare(host, 1, 3);
        KMemoryStream state;
        host.SaveState(state);
        // Opened by a posted click, as the one during the run.
        PostStripClick(host, 1);
        Pump();
        auto* editor = dynamic_cast<Editor*>(host.GetOpenMultiParameterEditor(1));
        ASSERT_NE(editor, nullptr);

        gPauses = 0;
        gPauseAt = KAdapterMultiParameter::AutoGainStepsPerBank + 5;
        bool acted = false;
        gAtPause = [&](KProgressWindow* progress) {
            acted = true;
            if (kind == StripClick)
                PostStripClick(host, 1);
            else if (kind == EditorCloses)
                host.SetEditorOpen(false);
            else
            {
                std::thread hostThread([&] {
                    state.Seek(0, KStream::FromStart);
                    EXPECT_TRUE(host.LoadState(state));
                });
                hostThread.join();
            }
            ASSERT_NE(progress, nullptr);
            progress->PumpMessages();
        };
        RunAutoGain(editor);
        ASSERT_TRUE(acted);
        // The window is closed and replaced at once, and it stopped the run: no more steps, no
        // message over a window that is gone.
        EXPECT_FALSE(MP(host, 1).IsAutoGainRunning());
        EXPECT_EQ(gPauses, gPauseAt + 1);
        EXPECT_TRUE(gErrors.empty()) << gErrors.front();
        KControl* open = host.GetOpenMultiParameterEditor(1);
        EXPECT_NE(open, editor);
        EXPECT_EQ(open != nullptr, kind == StripClick);
        EXPECT_EQ(EditorsShown(), kind == StripClick ? 1 : 0);
        // The posted work deletes the old window once the handler returned.
        EXPECT_TRUE(IsRootWindow(editor));
        Pump();
        EXPECT_FALSE(IsRootWindow(editor));
        EXPECT_EQ(host.GetOpenMultiParameterEditor(1), open);
        // The AGC is as it was.
        EXPECT_FALSE(host.gainCompensationRequested);
        // The next case's editor lies where this one was.
        host.SetEditorOpen(false);
        host.DestroyEditor();
        Pump();
    }
}

TEST_F(MultiParameterEditorLifetime, AnotherWindowsAutoGainLeavesAWindowClosedDuringItsRunToTheNextClick)
{
    // A window whose run does not run is deleted at once, as ever; the running one is kept.
    KKelvaneAudioEffectPlugin& host = Open();
    Prepare(host, 0, 2);
    Prepare(host, 2, 2);
    Editor* running = OpenWindow(host, 0);
    Editor* other = OpenWindow(host, 2);
    ASSERT_NE(running, nullptr);
    ASSERT_NE(other, nullptr);
    gPauseAt = 3;
    gAtPause = [&](KProgressWindow*) {
        host.CloseMultiParameterEditor(2);
        EXPECT_FALSE(IsRootWindow(other));
        EXPECT_EQ(host.GetOpenMultiParameterEditor(0), running);
    };
    RunAutoGain(running);
    // The run went on to its end.
    EXPECT_EQ(gPauses, 2 * KAdapterMultiParameter::AutoGainStepsPerBank);
    EXPECT_EQ(host.GetOpenMultiParameterEditor(0), running);
    Pump();
    EXPECT_TRUE(IsRootWindow(running));
}

// ---------------------------------------------------------------- the host's thread

TEST_F(MultiParameterEditorLifetime, AStateReadOnAHostThreadClosesTheWindowsOnTheUserInterfaceThread)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Prepare(host, 0, 3);
    KMemoryStream state;
    host.SaveState(state);
    ASSERT_NE(OpenWindow(host, 0), nullptr);
    ASSERT_NE(OpenWindow(host, 3), nullptr);
    ASSERT_EQ(EditorsShown(), 2);

    std::thread hostThread([&] {
        state.Seek(0, KStream::FromStart);
        EXPECT_TRUE(host.LoadState(state));
    });
    hostThread.join();
    // Nothing of the windows ran on the host's thread.
    EXPECT_EQ(EditorsShown(), 2);
    Pump();
    EXPECT_EQ(EditorsShown(), 0);
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
        EXPECT_EQ(host.GetOpenMultiParameterEditor(i), nullptr) << i;
    // A state saved (not read) closes nothing.
    ASSERT_NE(OpenWindow(host, 0), nullptr);
    KMemoryStream saved;
    host.SaveState(saved);
    Pump();
    EXPECT_EQ(EditorsShown(), 1);
}

TEST_F(MultiParameterEditorLifetime, HostChangesOnItsThreadReachTheOpenWindowThroughTheEditorUpdate)
{
    KKelvaneAudioEffectPlugin& host = Open();
    // Targets without parameters: the host's thread moves no effect parameter here.
    Prepare(host, 0, 3, false);
    {
        KAdapterMultiParameter& m = MP(host, 0);
        KScopedLock hold(KGetMultiParameterLock());
        auto second = std::make_unique<KMultiParameterParameter>();
        second->parameterIndex = -1;
        m.AddTarget(std::move(second));
    }
    Editor* editor = OpenWindow(host, 0);
    ASSERT_NE(editor, nullptr);
    const auto fromHostThread = [&](const char* id, double value) {
        const int32_t index = host.FindParameterByID(KString(id));
        ASSERT_GE(index, 0) << id;
        std::thread hostThread([&] { host.SetParameter(index, value, false); });
        hostThread.join();
        // What the plug-in's automation update thread posts.
        host.UpdateEditorParameters();
        Pump();
    };

    // The value: the bank highlight follows (3 banks at 0.75: boxes 1 and 2 share it).
    fromHostThread("MultiParameter 1", 0.75);
    EXPECT_EQ(editor->GetHighlightLevel(0), 0);
    EXPECT_EQ(editor->GetHighlightLevel(1), 127);
    EXPECT_EQ(editor->GetHighlightLevel(2), 128);

    // The other host parameters: the window re-reads the selected target's controls.
    struct Case
    {
        int32_t target;
        const char* id;
        double value;
    } cases[] = {
        {0, "MultiParameter 1 - Value", 0.25},
        {1, "MultiParameter 1 - Parameter 2 Value", 0.875},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        editor->SelectTarget(c.target);
        fromHostThread(c.id, c.value);
        EXPECT_NEAR(TrackerValue(editor->GetValueTracker()), c.value, 1e-6);
        KScopedLock hold(KGetMultiParameterLock());
        EXPECT_NEAR(MP(host, 0).GetTarget(c.target).GetValue(), c.value, 1e-6);
    }
}

}  // namespace
