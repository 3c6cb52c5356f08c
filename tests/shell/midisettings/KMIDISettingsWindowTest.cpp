// The "MIDI settings" window over the product host with its editor open: opened as the main menu
// and the learn menu's "Attach MIDI controller" open it, learning from MIDI that a host thread
// sends through the product's MIDI path (the window follows on the user-interface thread only),
// the controller names, the rows' check boxes, the sections' "Enable" switches, the value texts
// through the target parameter (plain percentages for a row whose parameter is missing), the
// window's own presets and their damaged forms, and the window's lifetime with the editor.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestMIDISettings.h"
#include "io/KXMLItem.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KMultiParameterHostParameters.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSwitcher.h"
#include "ui/lists/KMenu.h"

namespace
{

using Editor = KAudioEffectPluginToAudioPluginAdapter::ControllerEditor;

// Kept at file scope because the error handler is a plain function with no object to write into.
// SetUp clears it, so a test finds only the errors of its own run.
std::vector<std::string> errorsShown;
// Stands in for the error dialog: it keeps the message text, drops the other arguments and returns
// at once, so a test is not held up waiting for somebody to answer.
void RecordError(const KString& message, int32_t, KControl*, const KString&)
{
    errorsShown.push_back(message.ToUTF8());
}

// Adds two things to the shared fixture: errors are recorded instead of shown, and MIDI can be
// sent from a second thread with the posted work run afterwards on the test's own thread.
class MIDISettings : public KTestMIDISettings::Fixture
{
protected:
    void SetUp() override
    {
        KTestMIDISettings::Fixture::SetUp();
        errorsShown.clear();
        previousErrors_ = KSetErrorDialogHandler(&RecordError);
    }
    void TearDown() override
    {
        // The shared tear-down runs while the recorder is still installed, so an error raised
        // during it is recorded too. The earlier handler comes back last, which keeps the recorder
        // from leaking into other tests.
        KTestMIDISettings::Fixture::TearDown();
        KSetErrorDialogHandler(previousErrors_);
    }

    // MIDI as a host hands it over, from a thread of its own; the user-interface thread then runs
    // what was posted.
    void SendFromHost(KKelvaneAudioEffectPlugin& host, const std::vector<std::vector<uint8_t>>& messages)
    {
        // The lambda reads the caller's messages by reference and hands out pointers into them.
        // That holds because the thread is joined before this method returns.
        std::thread audio([&] {
            for (const auto& bytes : messages)
                host.ProcessMIDIEvent(0, bytes.data(), static_cast<int32_t>(bytes.size()));
        });
        // The join comes before the pump: by then every message has been handed over, so one pump
        // on this thread finds all that was posted. Checks made without the pump could still see
        // the records as they were before the arrivals.
        audio.join();
        Pump();
    }

    // The cast gives null for a control of another type, so a changed layout shows up as a null
    // button and not as a wrong one.
    static KButton* ButtonIn(KControl* from, const char* id) { return dynamic_cast<KButton*>(Find(from, id)); }
    static bool LearnLit(Editor& editor)
    {
        // The search goes through the controllers panel's own "MIDI" group because the notes panel
        // has a group and a button with the same ids. The button is looked up on each call, and a
        // missing one counts as a failure and as not lit.
        KButton* learn = ButtonIn(Find(editor.GetControllersPanel(), "MIDI"), "Learn");
        EXPECT_NE(learn, nullptr);
        return learn != nullptr && learn->IsSwitched();
    }

    // Chooses "Attach MIDI controller" in the learn menu of multiparameter index by posted clicks.
    void AttachThroughLearnMenu(KKelvaneAudioEffectPlugin& host, int32_t index)
    {
        // The assertions in this helper return from the helper only, not from the test that called
        // it. A caller therefore checks the outcome itself, such as the recorded errors and the
        // open window, before it goes on.
        KControl* anchor = host.multiParameterControls[index].button;
        ASSERT_NE(anchor, nullptr);
        host.ShowLearnMenu(index, anchor);
        Pump();
        auto* m = dynamic_cast<KAdapterMultiParameter*>(&host.multiParameters[index]);
        ASSERT_NE(m, nullptr);
        KMenu* menu = m->GetLearnMenu();
        ASSERT_NE(menu, nullptr);
        int32_t row = -1;
        // The item is found by its command, not by its position or text, so other entries may come
        // and go. The row stays -1 when no item carries the command, which the assertion below
        // catches before the row is used.
        for (int32_t r = 0; r < menu->GetItemCount(); ++r)
            if (menu->GetItem(r)->GetCommand() == KAdapterMultiParameter::CommandAttachMIDIController)
                row = r;
        ASSERT_GE(row, 0);
        // Moves the headless clock on so that this click cannot pair with an earlier one into a
        // double click.
        Headless()->AdvanceTime(500);
        const KRect r = menu->GetItemRect(row);
        Click(menu, r.left + 10, (r.top + r.bottom) / 2);
        Settle();
    }

    KErrorDialogHandler previousErrors_ = nullptr;
};

TEST_F(MIDISettings, TheMenuOpensItAtTheFirstRowsWithNothingLearning)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    EXPECT_TRUE(editor.GetOpenFlag());
    EXPECT_EQ(editor.GetId().ToUTF8(), "MIDISettings");
    EXPECT_EQ(editor.GetCaption().ToUTF8(), "MIDI settings");
    EXPECT_EQ(editor.GetSelectedRow(), 0);
    EXPECT_EQ(editor.GetSelectedNoteRow(), 0);
    for (int32_t i = 0; i < Editor::Rows; ++i)
    {
        EXPECT_FALSE(editor.IsLearning(i)) << i;
        EXPECT_FALSE(editor.IsNoteLearning(i)) << i;
    }
    EXPECT_FALSE(editor.IsTriggerLearning());
    // The button's lit state is checked apart from the flags above, since the flags could be clear
    // while the control still shows an old state.
    EXPECT_FALSE(LearnLit(editor));
    EXPECT_GE(editor.GetEffectiveWidth(), Editor::MinimalClientWidth);
    // The rows show the records' parameter names, filled from the parameters where empty.
    EXPECT_EQ(editor.GetControllerList()->GetItemCount(), Editor::Rows);
    EXPECT_EQ(editor.GetNoteList()->GetItemCount(), Editor::Rows);
    for (int32_t i = 0; i < Editor::Rows; ++i)
    {
        EXPECT_FALSE(host.midiControllers.controllers[i].ParameterName.IsEmpty()) << i;
        EXPECT_EQ(editor.GetControllerList()->GetItemText(i), host.midiControllers.controllers[i].ParameterName);
    }
    EXPECT_FALSE(host.midiControllers.controllers[5].ParameterName.IsEmpty());
    EXPECT_NE(editor.GetOkButton(), nullptr);
    EXPECT_EQ(Find(&editor, "cancelbutton"), nullptr);
}

TEST_F(MIDISettings, TheControllerSelectorsNameEverySource)
{
    struct Case
    {
        int32_t number;
        const char* text;
    };
    // Numbers 0 to 127 show the number, followed by a name where there is one: 3 has none and
    // shows just "3". From 128 to 131 come the sources that are not control changes, shown by name
    // alone. The neighbours on both sides of the range, -1 and 132, give an empty text.
    const Case cases[] = {{0, "0 - Bank select"},
                          {1, "1 - Modulation wheel"},
                          {3, "3"},
                          {7, "7 - Main volume"},
                          {74, "74 - Brightness"},
                          {127, "127 - Poly on"},
                          {128, "Aftertouch"},
                          {129, "Pitch-bend"},
                          {130, "Velocity (on & off)"},
                          {131, "Velocity (on)"},
                          {132, ""},
                          {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Editor::ControllerName(c.number).ToUTF8(), c.text) << c.number;

    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    auto* selector = dynamic_cast<KSwitcher*>(Find(Find(editor.GetControllersPanel(), "MIDI"), "Controller"));
    ASSERT_NE(selector, nullptr);
    // 128 control changes and 4 further sources make 132 steps, so a step's index is the
    // controller number itself: step 131 is "Velocity (on)".
    ASSERT_EQ(selector->GetValue()->GetStepCount(), 132);
    EXPECT_EQ(selector->GetValue()->GetStepContent(1).GetText().ToUTF8(), "1 - Modulation wheel");
    EXPECT_EQ(selector->GetValue()->GetStepContent(131).GetText().ToUTF8(), "Velocity (on)");
    auto* channel = dynamic_cast<KSwitcher*>(Find(Find(editor.GetControllersPanel(), "MIDI"), "Channel"));
    ASSERT_NE(channel, nullptr);
    // "All" and the 16 channels make 17 steps. Step 0 is "All" and step n is channel n, the same
    // numbering the records use.
    ASSERT_EQ(channel->GetValue()->GetStepCount(), 17);
    EXPECT_EQ(channel->GetValue()->GetStepContent(0).GetText().ToUTF8(), "All");
    EXPECT_EQ(channel->GetValue()->GetStepContent(16).GetText().ToUTF8(), "16");
}

TEST_F(MIDISettings, AttachOpensTheRowLearningAndEveryArrivalReassignsItUntilLearnIsOff)
{
    KKelvaneAudioEffectPlugin& host = Open();
    KMIDIControllers& tables = host.midiControllers;
    // Row 0 is taken, so the multiparameter gets row 1.
    tables.controllersEnabled = true;
    tables.controllers[0].SetEnabled(true);
    AttachThroughLearnMenu(host, 1);
    // The streamed errorsShown[0] is evaluated only when the assertion fails, which is when there
    // is an entry to read.
    ASSERT_TRUE(errorsShown.empty()) << errorsShown[0];
    ASSERT_NE(host.controllerEditor, nullptr);
    Editor& editor = *host.controllerEditor;
    EXPECT_TRUE(editor.GetOpenFlag());
    // Row and multiparameter are both 1 here for different reasons: the row because row 0 is
    // enabled already, the multiparameter because its index was passed to the helper.
    EXPECT_EQ(editor.GetSelectedRow(), 1);
    EXPECT_TRUE(editor.IsLearning(1));
    EXPECT_FALSE(editor.IsLearning(0));
    EXPECT_TRUE(LearnLit(editor));
    EXPECT_EQ(tables.controllers[1].ParameterName, KMultiParameterHostParameters::GroupText(1));
    EXPECT_TRUE(tables.controllers[1].IsEnabled());
    // The tables themselves do not learn on the audio thread.
    EXPECT_FALSE(tables.IsLearning());

    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t channel;
        int32_t number;
    };
    // The channel is the low half of the status byte plus one: 0xB3 gives 3 + 1 = 4 and 0xD9 gives
    // 9 + 1 = 10. A control change brings its number in the second byte, while the other kinds map
    // to the fixed numbers from 128 up, whatever their data bytes are.
    const Case cases[] = {
        {{0xB3, 7, 100}, 4, 7},        // a control change on channel 4
        {{0xB0, 74, 3}, 1, 74},        // every further one reassigns
        {{0xE5, 0x00, 0x50}, 6, 129},  // the pitch wheel
        {{0x92, 60, 100}, 3, 131},     // a note-on: "Velocity (on)"
        {{0xD9, 40}, 10, 128},         // channel pressure
        {{0x82, 60, 0}, 3, 131},       // its note-off too
    };
    // The cases share one window and run in order, each overwriting the source of the one before.
    // The last leaves channel 3 and number 131, which the checks after the loop build on.
    for (const Case& c : cases)
    {
        SendFromHost(host, {c.bytes});
        // The status byte is converted to int for the failure text, as a uint8_t would be streamed
        // as a character.
        EXPECT_EQ(tables.controllers[1].channel, c.channel) << int(c.bytes[0]);
        EXPECT_EQ(tables.controllers[1].controller, c.number) << int(c.bytes[0]);
        EXPECT_EQ(tables.controllers[0].controller, 1) << "a row that does not learn keeps its source";
    }
    // The window shows the learned source.
    auto* selector = dynamic_cast<KSwitcher*>(Find(Find(editor.GetControllersPanel(), "MIDI"), "Controller"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetValue()->GetValueName().ToUTF8(), "Velocity (on)");

    // "Learn" off: arrivals change nothing any more.
    Click(ButtonIn(Find(editor.GetControllersPanel(), "MIDI"), "Learn"));
    EXPECT_FALSE(editor.IsLearning(1));
    EXPECT_FALSE(LearnLit(editor));
    // Channel 2 and controller 10 differ from the learned 3 and 131, so an unwanted assignment
    // would show. The same message is sent again once Learn is back on, which leaves the switch as
    // the only difference between the two outcomes.
    SendFromHost(host, {{0xB1, 10, 64}});
    EXPECT_EQ(tables.controllers[1].channel, 3);
    EXPECT_EQ(tables.controllers[1].controller, 131);
    // On again by click: learning goes on.
    Click(ButtonIn(Find(editor.GetControllersPanel(), "MIDI"), "Learn"));
    EXPECT_TRUE(editor.IsLearning(1));
    SendFromHost(host, {{0xB1, 10, 64}});
    EXPECT_EQ(tables.controllers[1].channel, 2);
    EXPECT_EQ(tables.controllers[1].controller, 10);
}

TEST_F(MIDISettings, LearningWhileTheHostPlaysRunsOnTheUserInterfaceThreadOnly)
{
    KKelvaneAudioEffectPlugin& host = Open();
    // A row that learns but does not act, so the host thread only reads what the window writes
    // after the arrival it posted.
    host.OpenControllerEditor(5, true);
    Settle();
    ASSERT_NE(host.controllerEditor, nullptr);
    Editor& editor = *host.controllerEditor;
    ASSERT_TRUE(editor.IsLearning(5));
    std::atomic<bool> done{false};
    std::atomic<int64_t> audioAllocations{-1};
    constexpr int Messages = 3000;
    std::thread audio([&] {
        // The count is read on the host thread before and after its loop, so it covers the calls
        // that hand over the MIDI and not the window's work on the other thread.
        const int64_t before = KTestAllocations::ThreadCount();
        for (int i = 0; i < Messages; ++i)
        {
            // Neighbouring messages differ in channel and controller, so every arrival is a new
            // source for the learning row and a stale one can be told from the last.
            const uint8_t bytes[3] = {static_cast<uint8_t>(0xB0 | (i % 16)), static_cast<uint8_t>(i % 120),
                                      static_cast<uint8_t>(i % 128)};
            host.ProcessMIDIEvent(0, bytes, 3);
        }
        audioAllocations = KTestAllocations::ThreadCount() - before;
        // Set last, after the allocation count is stored, because it ends the pumping loop below.
        done = true;
    });
    // Pumping goes on while messages still arrive, so the window takes up arrivals in the middle
    // of the stream and not just after it.
    while (!done)
        Pump();
    audio.join();
    // The loop may end before work posted by the last messages has run. This pump, after the join,
    // takes up that rest, and without it the row could still hold an earlier source.
    Pump();
    const int last = Messages - 1;
    // The last message has i = 2999: 2999 % 16 is 7, so channel 8, and 2999 % 120 is 119. Arrivals
    // in between may have been skipped, but the row must end on this one.
    EXPECT_EQ(host.midiControllers.controllers[5].channel, last % 16 + 1);
    EXPECT_EQ(host.midiControllers.controllers[5].controller, last % 120);
    EXPECT_EQ(host.controllerEditor, &editor);
    if (KTestAllocations::Available())
    {
        // Only the posted arrival records: the window itself costs the host thread nothing.
        EXPECT_LT(audioAllocations.load(), Messages / 4);
    }
}

TEST_F(MIDISettings, NoteRowsAndTheTriggerLearnThroughTheirOwnLearnButtons)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    KMIDIControllers& tables = host.midiControllers;
    // The notes' Learn button acts on the selected row, so row 3 is selected before the click.
    editor.SelectNoteRow(3);
    Pump();
    // The sections' switches are off at first; the Learn buttons work all the same.
    Click(ButtonIn(Find(editor.GetNotesPanel(), "MIDI"), "Learn"));
    EXPECT_TRUE(editor.IsNoteLearning(3));
    Click(ButtonIn(editor.GetTriggerPanel(), "Learn"));
    EXPECT_TRUE(editor.IsTriggerLearning());
    // Both learners are on when the two messages arrive, and each must take its own kind: the
    // note-on 0x95 gives the note row channel 6 and note 64, the control change 0xBA gives the
    // trigger channel 11 and controller 20.
    SendFromHost(host, {{0x95, 64, 90}, {0xBA, 20, 1}});
    EXPECT_EQ(tables.noteControllers[3].channel, 6);
    EXPECT_EQ(tables.noteControllers[3].note, 64);
    // Row 0 was not selected when Learn was clicked, so it keeps the note it had.
    EXPECT_EQ(tables.noteControllers[0].note, 48);
    EXPECT_EQ(host.presetTrigger.channel, 11);
    EXPECT_EQ(host.presetTrigger.controller, 20);
    for (int32_t i = 0; i < Editor::Rows; ++i)
        EXPECT_EQ(tables.controllers[i].controller, 1) << "no controller row learned";
}

TEST_F(MIDISettings, EnableGatesItsSectionButLeavesTheCaptionButtonsUsable)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    KMIDIControllers& tables = host.midiControllers;
    ASSERT_FALSE(tables.noteControllersEnabled);
    // The effective state is asked for because it also reflects a section that is switched off as
    // a whole, not just the list's own setting.
    EXPECT_FALSE(editor.GetNoteList()->IsEffectivelyEnabled());
    EXPECT_FALSE(editor.GetNoteParameterButton()->IsEffectivelyEnabled());
    KButton* enable = ButtonIn(editor.GetNotesPanel(), "Enable");
    KButton* learn = ButtonIn(Find(editor.GetNotesPanel(), "MIDI"), "Learn");
    ASSERT_NE(enable, nullptr);
    ASSERT_NE(learn, nullptr);
    EXPECT_TRUE(enable->IsEffectivelyEnabled());
    Click(enable);
    EXPECT_TRUE(tables.noteControllersEnabled);
    EXPECT_TRUE(editor.GetNoteList()->IsEffectivelyEnabled());
    EXPECT_FALSE(tables.controllersEnabled) << "only its own section";
    EXPECT_FALSE(editor.GetControllerList()->IsEffectivelyEnabled());
    Click(ButtonIn(editor.GetNotesPanel(), "Enable"));
    EXPECT_FALSE(tables.noteControllersEnabled);
    EXPECT_FALSE(editor.GetNoteList()->IsEffectivelyEnabled());
    // The section is off again at this point. The button is looked up afresh, so the test does not
    // rely on the earlier control still being the one in the panel.
    learn = ButtonIn(Find(editor.GetNotesPanel(), "MIDI"), "Learn");
    ASSERT_NE(learn, nullptr);
    Click(learn);
    EXPECT_TRUE(editor.IsNoteLearning(0)) << "Learn works in a switched-off section";
}

TEST_F(MIDISettings, ARowsCheckBoxSwitchesItsRecordWithoutMovingTheSelection)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    KMIDIControllers& tables = host.midiControllers;
    // The section starts switched off and its list disabled, so the switch has to go on before
    // clicks in the rows can count.
    Click(ButtonIn(editor.GetControllersPanel(), "Enable"));
    ASSERT_TRUE(tables.controllersEnabled);
    auto* list = editor.GetControllerList();
    const KRect box = list->GetCheckBoxRect(2);
    // An empty rectangle would put the click at some other spot and make the checks below
    // meaningless.
    ASSERT_FALSE(box.IsEmpty());
    Click(list, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    EXPECT_TRUE(tables.controllers[2].IsEnabled());
    EXPECT_EQ(editor.GetSelectedRow(), 0);
    Click(list, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    EXPECT_FALSE(tables.controllers[2].IsEnabled());
    // A click on the row's text selects it and binds the controls to it.
    const KRect row = list->GetItemRect(4);
    // The record is written directly, after the window opened. The selector can show "9" only if
    // selecting the row brings the record's present values into the controls.
    tables.controllers[4].channel = 9;
    // The point lies 4 units inside the right edge, away from the check box, so the click selects
    // the row and must leave its record disabled.
    Click(list, row.right - 4, (row.top + row.bottom) / 2);
    EXPECT_EQ(editor.GetSelectedRow(), 4);
    EXPECT_FALSE(tables.controllers[4].IsEnabled());
    auto* channel = dynamic_cast<KSwitcher*>(Find(Find(editor.GetControllersPanel(), "MIDI"), "Channel"));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetValue()->GetValueName().ToUTF8(), "9");
}

TEST_F(MIDISettings, ValueTextsFollowTheTargetParameterAndAMissingOneShowsPercentages)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    KMIDIControllers& tables = host.midiControllers;
    // A row on an existing parameter: that parameter's texts.
    const int32_t gain = host.FindParameterByID(KString("Output gain"));
    // A negative result falls back to parameter 1, so the test still has an existing parameter to
    // compare with.
    const int32_t target = gain >= 0 ? gain : 1;
    tables.controllers[0].parameterIndex = target;
    tables.controllers[0].Value.floatValue.current = 0.25;
    // The row is selected after the record is written, so the controls are bound to the new
    // parameter and value. The same order is kept in the cases below.
    editor.SelectRow(0);
    KValuePercents* value = editor.GetValueValue();
    ASSERT_NE(value, nullptr);
    // The expected text comes from the host for the same parameter and value, so the test does not
    // depend on the parameter's unit or range.
    EXPECT_EQ(value->GetValueName(), host.GetParameterValueNameFrom01(target, 0.25));

    // A row whose name matched no parameter: plain percentages both ways.
    struct Case
    {
        int32_t row;
        bool note;
        int32_t index;
    };
    // Two forms of a missing parameter are covered: -1, the index of a name without a match, and 1
    // << 28, a number far beyond any real index. Both must fall back to percentages instead of
    // being used for a lookup.
    for (const Case& c : {Case{2, false, -1}, Case{5, true, -1}, Case{6, false, 1 << 28}})
    {
        if (c.note)
        {
            tables.noteControllers[c.row].parameterIndex = c.index;
            tables.noteControllers[c.row].ParameterName = KString("No such parameter");
            tables.noteControllers[c.row].Value.floatValue.current = 0.5;
            editor.SelectNoteRow(c.row);
        }
        else
        {
            tables.controllers[c.row].parameterIndex = c.index;
            tables.controllers[c.row].ParameterName = KString("No such parameter");
            tables.controllers[c.row].Value.floatValue.current = 0.5;
            editor.SelectRow(c.row);
        }
        // For a note row the minimum value's text is the one backed by the record's Value field,
        // as the stored value read below shows.
        KValuePercents* shown = c.note ? editor.GetMinValueValue() : editor.GetValueValue();
        EXPECT_EQ(shown->GetValueName().ToUTF8(), "50.0%") << c.row;
        // The typed text needs no percent sign: "25" is taken as 25 percent and stored as 0.25.
        EXPECT_TRUE(shown->ParseValueName(KString("25")));
        const double stored = c.note ? tables.noteControllers[c.row].Value.floatValue.current
                                     : tables.controllers[c.row].Value.floatValue.current;
        EXPECT_DOUBLE_EQ(stored, 0.25) << c.row;
        // "250" would be 2.5 on the stored scale, and the record must end at the upper limit 1.0.
        shown->ParseValueName(KString("250"));
        EXPECT_DOUBLE_EQ(c.note ? tables.noteControllers[c.row].Value.floatValue.current
                                : tables.controllers[c.row].Value.floatValue.current,
                         1.0)
            << "clamped";
        auto* button = c.note ? editor.GetNoteParameterButton() : editor.GetParameterButton();
        EXPECT_EQ(button->GetContent().GetText().ToUTF8(), "No such parameter");
    }
    // The other rows were written 0.25 and then 1.0, so a write that strayed into row 0 would have
    // left 1.0 there.
    EXPECT_EQ(tables.controllers[0].Value.floatValue.current, 0.25) << "only the selected row is written";
}

TEST_F(MIDISettings, ItsPresetsHoldOnlyTheTwoTablesAndLoadingReplacesEveryAssignment)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    KMIDIControllers& tables = host.midiControllers;
    EXPECT_EQ(editor.GetPresetManager().name, host.presetManager.name + KString("Controllers"));
    tables.controllers[3].SetEnabled(true);
    tables.controllers[3].controller = 74;
    tables.noteControllers[1].SetEnabled(true);
    KXMLItem preset(KString("preset"));
    // A cancelled name prompt stores nothing.
    KPresetNamePrompt previous = KSetPresetNamePrompt([](KXMLItem&, int32_t, KObject*) { return false; });
    EXPECT_FALSE(editor.StorePreset(preset, 0, nullptr, false));
    EXPECT_EQ(preset.GetSubItemCount(), 0);
    // The value returned here is the cancelling prompt from above and is dropped. The variable
    // previous still holds the prompt that was installed before the test.
    KSetPresetNamePrompt([](KXMLItem& named, int32_t, KObject*) {
        named.SetAttribute(KString("name"), KString("Mine"));
        return true;
    });
    const bool stored = editor.StorePreset(preset, 0, nullptr, false);
    // The earlier prompt is put back before the result is asserted, so a failed store does not
    // leave the test's prompt installed for other tests.
    KSetPresetNamePrompt(previous);
    ASSERT_TRUE(stored);
    std::vector<std::string> children;
    for (int32_t i = 0; i < preset.GetSubItemCount(); ++i)
        children.push_back(preset.GetSubItemAt(i)->GetName().ToUTF8());
    // The whole list is compared, so an additional child or another order fails as well.
    EXPECT_EQ(children, (std::vector<std::string>{"Controllers", "NoteControllers"}));
    EXPECT_EQ(preset.GetAttributeOrDefault(KString("name"), KString()).ToUTF8(), "Mine");

    // Applied through the window's manager: what the preset does not name is disabled.
    tables.controllers[3].controller = 1;
    // The tables are moved away from the stored state in each direction: a changed controller, a
    // row enabled that the preset lacks and a note row disabled that it holds. Applying the preset
    // has to undo all three.
    tables.controllers[9].SetEnabled(true);
    tables.noteControllers[1].SetEnabled(false);
    ASSERT_TRUE(editor.GetPresetManager().ApplyPreset(preset, &editor));
    EXPECT_TRUE(tables.controllers[3].IsEnabled());
    EXPECT_EQ(tables.controllers[3].controller, 74);
    EXPECT_FALSE(tables.controllers[9].IsEnabled());
    EXPECT_TRUE(tables.noteControllers[1].IsEnabled());
    Pump();
    EXPECT_TRUE(editor.GetOpenFlag());
}

TEST_F(MIDISettings, DamagedPresetsAreRefusedOrBroughtIntoRange)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    KMIDIControllers& tables = host.midiControllers;
    tables.controllers[0].SetEnabled(true);
    tables.controllers[0].controller = 33;

    // Compressed presets whose payload is no hexadecimal text, or no compressed XML: a
    // KException with the reason, nothing applied.
    struct Damaged
    {
        const char* payload;
        const char* message;
    };
    // The first payload stops being hexadecimal at the X and must give exactly the message named.
    // The second is valid hexadecimal but holds no compressed XML, so its message is left open and
    // only has to be non-empty.
    for (const Damaged& d : {Damaged{"0123456789ABCDEFXYZ", "Invalid character to be converted to a number."},
                             Damaged{"0123456789ABCDEF", nullptr}})
    {
        KXMLItem damaged(KString("preset"));
        damaged.SetAttribute(KString("name"), KString("Broken"));
        damaged.SetAttribute(KString("compressed"), KString("1"));
        damaged.SetText(KString(d.payload));
        try
        {
            editor.GetPresetManager().ApplyPreset(damaged, &editor);
            // Reached only when applying the preset did not throw, which is the failure this loop
            // looks for.
            ADD_FAILURE() << "a damaged preset was applied: " << d.payload;
        }
        catch (const KException& e)
        {
            if (d.message != nullptr)
            {
                EXPECT_EQ(e.GetMessage().ToUTF8(), d.message) << d.payload;
            }
            EXPECT_FALSE(e.GetMessage().IsEmpty());
        }
    }
    // Both attempts have been refused by now, and row 0 still holds what was set before them, so
    // nothing was applied halfway.
    EXPECT_TRUE(tables.controllers[0].IsEnabled());
    EXPECT_EQ(tables.controllers[0].controller, 33);

    // Hostile numbers in a plain preset: every field lands in its range.
    KXMLItem hostile(KString("preset"));
    // This preset has no "compressed" attribute, so its values are read as plain attributes. The
    // digit in the element name picks the row, here row 0 of each table.
    KXMLItem* list = hostile.ObtainSubItem(KString("Controllers"));
    KXMLItem* row = list->AddSubItem(KString("Controller0"));
    row->SetAttribute(KString("Enabled"), KString("1"));
    row->SetAttribute(KString("Channel"), KString("999"));
    row->SetAttribute(KString("Controller"), KString("-40"));
    row->SetAttribute(KString("FullRange"), KString("77"));
    row->SetAttribute(KString("Value"), KString("nan"));
    row->SetAttribute(KString("MaxValue"), KString("1e308"));
    row->SetAttribute(KString("ParameterName"), KString("Nothing by this name"));
    KXMLItem* notes = hostile.ObtainSubItem(KString("NoteControllers"));
    KXMLItem* note = notes->AddSubItem(KString("NoteController0"));
    note->SetAttribute(KString("Enabled"), KString("1"));
    note->SetAttribute(KString("Note"), KString("4000"));
    note->SetAttribute(KString("Mode"), KString("<script>"));
    ASSERT_TRUE(editor.GetPresetManager().ApplyPreset(hostile, &editor));
    Pump();
    const KController& c = tables.controllers[0];
    // Numbers outside the range go to the nearest limit: channel 999 becomes 16, controller -40
    // becomes 0 and note 4000 becomes 127.
    EXPECT_EQ(c.channel, 16);
    EXPECT_EQ(c.controller, 0);
    EXPECT_GE(c.rangeMode, 0);
    EXPECT_LE(c.rangeMode, 4);
    // This also rules out a stored "nan", because a comparison with not-a-number is false and the
    // check would fail.
    EXPECT_GE(c.Value.floatValue.current, 0.0);
    EXPECT_LE(c.MaxValue.floatValue.current, 1.0);
    EXPECT_EQ(c.parameterIndex, -1);
    EXPECT_EQ(tables.noteControllers[0].note, 127);
    editor.SelectRow(0);
    // Its parameter is missing: a plain percentage.
    EXPECT_EQ(editor.GetValueValue()->GetValueName().ToUTF8(), "0.00%");
}

TEST_F(MIDISettings, ASecondOpeningReplacesTheFirstAndTheWindowGoesWithTheEditor)
{
    KKelvaneAudioEffectPlugin& host = Open();
    host.OpenControllerEditor(2, true);
    Settle();
    Editor* first = host.controllerEditor;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsLearning(2));
    Editor& second = OpenFromMenu(host);
    // The old pointer is only compared as an address from here on, since its window has been
    // replaced.
    EXPECT_NE(&second, first);
    EXPECT_EQ(host.ownedWindow.window, &second);
    EXPECT_FALSE(second.IsLearning(2)) << "the learning flags start cleared";
    // A learning flag of the old window would have reassigned the row.
    SendFromHost(host, {{0xB0, 9, 9}});
    EXPECT_EQ(host.midiControllers.controllers[2].controller, 1);

    // OK closes it: the adapter forgets the open window but still owns it.
    Click(second.GetOkButton());
    EXPECT_EQ(host.controllerEditor, nullptr);
    // The two pointers mean different things: controllerEditor is the window that is open,
    // ownedWindow the one the adapter holds. After OK the first is null while the second still
    // points to the closed window.
    EXPECT_EQ(host.ownedWindow.window, &second);
    // MIDI still arrives while the closed window exists, and the host has to take it without an
    // open window to follow.
    SendFromHost(host, {{0xB0, 9, 9}});

    // Hiding the editor deletes it.
    host.OpenControllerEditor(-1, false);
    Settle();
    ASSERT_NE(host.controllerEditor, nullptr);
    host.SetEditorOpen(false);
    EXPECT_EQ(host.controllerEditor, nullptr);
    EXPECT_EQ(host.ownedWindow.window, nullptr);
    // The same once the window is deleted: neither a control change nor a note-on may reach it any
    // more.
    SendFromHost(host, {{0xB0, 9, 9}, {0x90, 60, 60}});
    host.SetEditorOpen(true);
}

TEST_F(MIDISettings, AWindowOpenedWithoutAnEditorGoesWithTheProductHost)
{
    KKelvaneAudioEffectPlugin& host = Make();
    host.OpenControllerEditor(0, true);
    Pump();
    // The window is checked through the owning pointer, as this test is about who holds it and
    // when it goes.
    ASSERT_NE(host.ownedWindow.window, nullptr);
    EXPECT_TRUE(host.ownedWindow.window->IsLearning(0));
    // The window outlives the host's own members (the tables among them) and goes last.
    hosts_.clear();
    // Runs whatever was still posted when the host was destroyed, so leftover work that refers to
    // the host or the window would come to light here.
    Pump();
}

TEST_F(MIDISettings, ThePlainShellHasNoWindowToOpen)
{
    // The base adapter is used on its own, without the product. Opening must leave no window
    // behind, and closing must then cope with nothing being open.
    KAudioEffectPluginToAudioPluginAdapter shell;
    shell.OpenControllerEditor(-1, false);
    EXPECT_EQ(shell.controllerEditor, nullptr);
    shell.CloseControllerEditor();
}

}  // namespace
