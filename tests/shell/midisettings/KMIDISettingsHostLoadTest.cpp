// The MIDI settings window open while a host thread loads states into the records it shows, over
// and over: the window paints, follows at the editor's refresh and takes posted input meanwhile.
// What it shows is always one loaded state as a whole (never rows of two states), its edits reach
// the records, and once the loads end it shows the last state. Run under ThreadSanitizer too: the
// window reads and writes the records only under the tables' lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include "common/KTestControllerState.h"
#include "common/KTestMIDISettings.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSwitcher.h"

namespace
{

using Editor = KAudioEffectPluginToAudioPluginAdapter::ControllerEditor;

constexpr int32_t kLoads = 1000;
// The rows every state fills, each with the same source and values.
constexpr int32_t kFilledRows = 3;

// State n: rows 0..2 from channel 1 + n % 16 and controller n % 128, whose value tells the
// controller again (so a copy mixing two states shows); note row 0 on note n % 128; the
// controllers' switch on for odd n.
int32_t ChannelOf(int32_t n) { return 1 + n % 16; }
int32_t ControllerOf(int32_t n) { return n % 128; }
double ValueOf(int32_t controller) { return controller / 128.0; }

void LoadState(KKelvaneAudioEffectPlugin& host, int32_t n)
{
    KTestControllerState::Rows rows;
    rows.controllersEnabled = n % 2 != 0;
    rows.count = kFilledRows;
    rows.channel = ChannelOf(n);
    rows.controller = ControllerOf(n);
    rows.value = ValueOf(ControllerOf(n));
    rows.note = n % 128;
    KTestControllerState::Load(host, rows);
}

class MIDISettingsHostLoad : public KTestMIDISettings::Fixture
{
protected:
    static KSwitcher* Selector(Editor& editor, const char* id)
    {
        return dynamic_cast<KSwitcher*>(Find(Find(editor.GetControllersPanel(), "MIDI"), id));
    }
    // The shown rows belong to one state: the same source in each, the value matching it.
    static void ExpectOneState(const Editor::Shown& shown)
    {
        const Editor::ShownController& first = shown.controllers[0];
        if (!first.enabled)
            return;  // the window's own defaults, before the first load showed
        EXPECT_NEAR(first.value, ValueOf(first.controller), 1e-9) << "row 0 is one state's";
        for (int32_t row = 1; row < kFilledRows; ++row)
        {
            const Editor::ShownController& c = shown.controllers[row];
            EXPECT_EQ(c.enabled, first.enabled) << row;
            EXPECT_EQ(c.channel, first.channel) << row;
            EXPECT_EQ(c.controller, first.controller) << row;
            EXPECT_EQ(c.value, first.value) << row;
        }
    }
};

TEST_F(MIDISettingsHostLoad, AThousandLoadsWhileItPaintsAndIsEditedLeaveItShowingTheLast)
{
    KKelvaneAudioEffectPlugin& host = Open();
    LoadState(host, 0);
    host.OpenControllerEditor(1, false);
    Settle();
    ASSERT_NE(host.controllerEditor, nullptr);
    Editor& editor = *host.controllerEditor;
    ASSERT_EQ(editor.GetShown().controllers[1].controller, ControllerOf(0));

    std::atomic<int32_t> loaded{0};
    std::thread hostThread([&] {
        for (int32_t n = 1; n <= kLoads; ++n)
        {
            LoadState(host, n);
            loaded = n;
        }
    });
    // The user-interface thread meanwhile: the editor's refresh, painting, and posted input on
    // what the loads rewrite too (rows' check boxes, selections, the sections' switches, Learn).
    KButton* notesEnable = dynamic_cast<KButton*>(Find(editor.GetNotesPanel(), "Enable"));
    KButton* learn = dynamic_cast<KButton*>(Find(Find(editor.GetControllersPanel(), "MIDI"), "Learn"));
    ASSERT_NE(notesEnable, nullptr);
    ASSERT_NE(learn, nullptr);
    int32_t turn = 0;
    while (loaded.load() < kLoads)
    {
        host.ProcessUpdate();
        editor.Invalidate();
        Pump();
        ExpectOneState(editor.GetShown());
        Headless()->AdvanceTime(500);  // no double clicks
        switch (turn++ % 5)
        {
        case 0:
        {
            const KRect box = editor.GetControllerList()->GetCheckBoxRect(6);
            Click(editor.GetControllerList(), (box.left + box.right) / 2, (box.top + box.bottom) / 2);
            break;
        }
        case 1:
        {
            const KRect row = editor.GetControllerList()->GetItemRect(turn % 4);
            Click(editor.GetControllerList(), row.right - 4, (row.top + row.bottom) / 2);
            break;
        }
        case 2: Click(notesEnable); break;
        case 3: Click(learn); break;
        default: editor.SelectNoteRow(turn % 2); break;
        }
        if (HasFailure())
            break;
    }
    hostThread.join();
    ASSERT_FALSE(HasFailure());

    // Learn may be lit by the clicks; nothing arrives, so nothing learns. The next refresh shows
    // the last state, in the copy and in the controls.
    host.ProcessUpdate();
    Settle();
    const Editor::Shown& shown = editor.GetShown();
    ExpectOneState(shown);
    EXPECT_EQ(shown.controllers[0].channel, ChannelOf(kLoads));
    EXPECT_EQ(shown.controllers[0].controller, ControllerOf(kLoads));
    EXPECT_EQ(shown.controllersEnabled, kLoads % 2);
    EXPECT_EQ(shown.notes[0].note, kLoads % 128);
    const int32_t row = editor.GetSelectedRow();
    ASSERT_LT(row, kFilledRows);
    KSwitcher* channel = Selector(editor, "Channel");
    KSwitcher* controller = Selector(editor, "Controller");
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(channel->GetValue()->GetValueName().ToUTF8(), std::to_string(ChannelOf(kLoads)));
    EXPECT_EQ(controller->GetValue()->GetValueName(), Editor::ControllerName(ControllerOf(kLoads)));

    // And posted edits still reach the records: the section's switch (off in the last state),
    // then a row's check box; the others keep the loaded state.
    const bool wasEnabled = shown.controllers[6].enabled != 0;
    EXPECT_EQ(host.midiControllers.controllers[6].IsEnabled(), wasEnabled);
    Headless()->AdvanceTime(500);
    Click(Find(editor.GetControllersPanel(), "Enable"));
    EXPECT_TRUE(host.midiControllers.controllersEnabled);
    const KRect box = editor.GetControllerList()->GetCheckBoxRect(6);
    Headless()->AdvanceTime(500);
    Click(editor.GetControllerList(), (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    EXPECT_EQ(host.midiControllers.controllers[6].IsEnabled(), !wasEnabled);
    EXPECT_EQ(editor.GetShown().controllers[6].enabled != 0, !wasEnabled);
    EXPECT_EQ(host.midiControllers.controllers[0].controller, ControllerOf(kLoads));
}

// An edit commits only the field the window changed: what a host wrote into the record's other
// fields since the copy was taken stays, and shows after the commit.
TEST_F(MIDISettingsHostLoad, ACommitWritesOnlyWhatTheWindowChanged)
{
    KKelvaneAudioEffectPlugin& host = Open();
    host.OpenControllerEditor(2, false);
    Settle();
    ASSERT_NE(host.controllerEditor, nullptr);
    Editor& editor = *host.controllerEditor;
    KMIDIControllers& tables = host.midiControllers;
    // Another thread's writes, after the copy was taken and before the window's edit.
    std::thread([&] {
        KScopedLock lock(tables.GetLock());
        tables.controllers[2].channel = 7;
        tables.controllers[2].Value.floatValue.current = 0.625;
        tables.noteControllers[4].note = 60;
    }).join();
    EXPECT_EQ(editor.GetShown().controllers[2].channel, 0) << "the copy stays until it is taken again";
    editor.EditShown().controllers[2].controller = 74;
    editor.CommitShown();
    EXPECT_EQ(tables.controllers[2].controller, 74);
    EXPECT_EQ(tables.controllers[2].channel, 7);
    EXPECT_EQ(tables.controllers[2].Value.floatValue.current, 0.625);
    EXPECT_EQ(tables.noteControllers[4].note, 60);
    EXPECT_EQ(editor.GetShown().controllers[2].channel, 7) << "the copy was taken again";
    EXPECT_EQ(editor.GetShown().notes[4].note, 60);
    // Values out of their ranges never reach a record.
    editor.EditShown().controllers[2].channel = 40;
    editor.EditShown().controllers[2].value = 3.0;
    editor.EditShown().controllers[2].maxValue = std::nan("");
    editor.EditShown().notes[4].note = -5;
    editor.CommitShown();
    EXPECT_EQ(tables.controllers[2].channel, 16);
    EXPECT_EQ(tables.controllers[2].Value.floatValue.current, 1.0);
    EXPECT_EQ(tables.controllers[2].MaxValue.floatValue.current, 1.0) << "not a number: not taken";
    EXPECT_EQ(tables.noteControllers[4].note, 0);
}

}  // namespace
