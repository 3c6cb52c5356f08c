// The MIDI settings window following the records it edits while a host changes them: a state the
// host loads and a host parameter of a record show in the open window at the editor's next
// refresh (a host parameter exactly as a window opened afresh over the same records shows it); and a value text
// typed into a row's value stays the displayed text until the value, the row or its target moves.
// The product is made inside the test program with its window system in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/KTestMIDISettings.h"
#include "graphics/KBitmap.h"
#include "io/KXMLItem.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KPanel.h"
#include "ui/lists/KListBox.h"

namespace
{

using Editor = KAudioEffectPluginToAudioPluginAdapter::ControllerEditor;

class MIDISettingsFollow : public KTestMIDISettings::Fixture
{
protected:
    // What the editor's periodic refresh runs, as its timer runs it.
    void Refresh(KKelvaneAudioEffectPlugin& host)
    {
        host.ProcessUpdate();
        Settle();
    }
    // The pictures of what shows the records (both lists, the parameter buttons, the "MIDI" and
    // "Values" panels of both sides), each cut from the window's picture.
    std::vector<std::vector<uint32_t>> RecordPictures(Editor& window)
    {
        std::vector<std::vector<uint32_t>> crops;
        KBitmap bitmap;
        if (!System()->CopyWindowBitmap(&window, bitmap))
            return crops;
        std::vector<KControl*> parts = {window.GetControllerList(), window.GetNoteList(), window.GetParameterButton(),
                                        window.GetNoteParameterButton()};
        for (KControl* side :
             {static_cast<KControl*>(window.GetControllersPanel()), static_cast<KControl*>(window.GetNotesPanel())})
            for (int32_t i = 0; i < side->GetChildCount(); ++i)
                if (side->GetChild(i)->GetId() == KString("MIDI") || side->GetChild(i)->GetId() == KString("Values"))
                    parts.push_back(side->GetChild(i));
        for (KControl* part : parts)
        {
            std::vector<uint32_t> crop{uint32_t(part->GetEffectiveWidth()), uint32_t(part->GetEffectiveHeight())};
            for (int32_t y = 0; y < part->GetEffectiveHeight(); ++y)
                for (int32_t x = 0; x < part->GetEffectiveWidth(); ++x)
                    crop.push_back(bitmap.At(part->GetWindowPositionX() + x, part->GetWindowPositionY() + y) |
                                   0xFF000000u);
            crops.push_back(std::move(crop));
        }
        return crops;
    }
    // What the open window shows of the records, and what a window opened afresh over the same
    // records (which replaces it) with the same rows selected shows.
    void ExpectShowsTheRecords(KKelvaneAudioEffectPlugin& host, int32_t row, int32_t noteRow)
    {
        const std::vector<std::vector<uint32_t>> shown = RecordPictures(*host.controllerEditor);
        ASSERT_EQ(shown.size(), 8u);
        host.CloseControllerEditor();
        Editor& fresh = OpenFromMenu(host);
        fresh.SelectRow(row);
        fresh.SelectNoteRow(noteRow);
        Settle();
        const std::vector<std::vector<uint32_t>> expected = RecordPictures(fresh);
        ASSERT_EQ(expected.size(), shown.size());
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i] == expected[i])
                << "part " << i << " shows what a fresh window shows (" << shown[i][0] << " x " << shown[i][1]
                << " and " << expected[i][0] << " x " << expected[i][1] << ")";
    }
    static int32_t Parameter(KKelvaneAudioEffectPlugin& host, const char* id)
    {
        const int32_t index = host.FindParameterByID(KString(id));
        EXPECT_GE(index, 0) << id;
        return index;
    }
    // The first parameter whose identifier holds the text: one with units of its own.
    static int32_t ParameterWith(KKelvaneAudioEffectPlugin& host, const char* part)
    {
        for (int32_t i = 0; i < host.GetParameterCount(); ++i)
            if (host.GetParameterID(i).ToUTF8().find(part) != std::string::npos)
                return i;
        ADD_FAILURE() << "no parameter holds " << part;
        return 0;
    }
};

// A state whose records differ in every field the window shows but the names, loaded by the host
// while the window is open on rows 1 and 2: at the next refresh the lists and the controls show it.
TEST_F(MIDISettingsFollow, AHostStateLoadShowsAtTheNextRefresh)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    editor.SelectRow(1);
    editor.SelectNoteRow(2);
    Settle();
    const std::vector<std::vector<uint32_t>> before = RecordPictures(editor);

    // The name the rows have already (their parameter 0): the window keeps its layout.
    const KString gain = host.GetParameterID(0);
    KXMLItem settings(KString("settings"));
    settings.SetAttributeInt(KString("ControllersEnabled"), 1);
    settings.SetAttributeInt(KString("NoteControllersEnabled"), 1);
    KXMLItem* controllers = settings.AddSubItem(KString("Controllers"));
    for (int32_t i = 0; i < 3; ++i)
    {
        KXMLItem* c = controllers->AddSubItem(KString::Printf("Controller%d", static_cast<int>(i)));
        c->SetAttributeInt(KString("Enabled"), 1);
        c->SetAttribute(KString("ParameterName"), gain);
        c->SetAttributeDouble(KString("Value"), 0.125 * (i + 1));
        c->SetAttributeDouble(KString("MaxValue"), 0.9);
        c->SetAttributeDouble(KString("Range"), 0.3);
        c->SetAttributeInt(KString("Channel"), 4 + i);
        c->SetAttributeInt(KString("Controller"), 74);
        c->SetAttributeInt(KString("FullRange"), 2);
        c->SetAttributeInt(KString("Invert"), 1);
    }
    KXMLItem* notes = settings.AddSubItem(KString("NoteControllers"));
    KXMLItem* n = notes->AddSubItem(KString("NoteController2"));
    n->SetAttributeInt(KString("Enabled"), 1);
    n->SetAttribute(KString("ParameterName"), gain);
    n->SetAttributeDouble(KString("Value"), 0.2);
    n->SetAttributeDouble(KString("MaxValue"), 0.6);
    n->SetAttributeInt(KString("Channel"), 9);
    n->SetAttributeInt(KString("Note"), 67);
    host.LoadStateFrom(settings);
    ASSERT_EQ(host.midiControllers.controllers[1].channel, 5) << "the state reached the records";

    // Before the refresh nothing is promised; after it every part that shows a changed field shows
    // it (the parameter buttons keep their names), and one more refresh changes nothing.
    Refresh(host);
    const std::vector<std::vector<uint32_t>> after = RecordPictures(editor);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i : {0, 1, 4, 5, 6, 7})
        EXPECT_FALSE(after[i] == before[i]) << "part " << i << " shows the loaded records";
    Refresh(host);
    EXPECT_TRUE(after == RecordPictures(editor));
    EXPECT_EQ(editor.GetValueValue()->GetValueName(), host.GetParameterValueNameFrom01(0, 0.25));
}

// A host moving the parameters "Controller 2 Value", "Controller 2 Enabled" and "Controller 2
// Invert" while row 1 is shown: the tracker, the row's check box and "Invert" follow at the next
// refresh; with nothing changed the refresh leaves the picture alone.
TEST_F(MIDISettingsFollow, HostParametersOfTheShownRowShowAtTheNextRefresh)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    editor.SelectRow(1);
    Settle();
    const std::vector<std::vector<uint32_t>> quiet = RecordPictures(editor);
    Refresh(host);
    EXPECT_TRUE(quiet == RecordPictures(editor)) << "nothing changed, nothing moved";

    for (const auto& [name, value] :
         std::vector<std::pair<const char*, double>>{{"MIDI controllers - Controller 2 Value", 0.75},
                                                     {"MIDI controllers - Controller 2 Enabled", 1.0},
                                                     {"MIDI controllers - Controller 2 Invert", 1.0}})
        host.SetParameter(Parameter(host, name), value, false);
    EXPECT_DOUBLE_EQ(host.midiControllers.controllers[1].Value.floatValue.current, 0.75);
    Refresh(host);
    EXPECT_FALSE(quiet == RecordPictures(editor));
    ExpectShowsTheRecords(host, 1, 0);
}

// A value typed into a row's "Value" is parsed by the target parameter and stays the displayed text
// as it was typed; a moved value, another row or another target shows the parameter's own text.
TEST_F(MIDISettingsFollow, ATypedValueTextStaysDisplayedUntilTheValueMoves)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Editor& editor = OpenFromMenu(host);
    KMIDIControllers& tables = host.midiControllers;
    const int32_t gain = ParameterWith(host, "Frequency");
    for (int32_t row : {0, 1})
    {
        tables.controllers[row].parameterIndex = gain;
        tables.controllers[row].ParameterName = host.GetParameterID(gain);
    }
    editor.SelectRow(0);
    KValuePercents* value = editor.GetValueValue();
    const KString typed("1234 Hz");
    ASSERT_TRUE(value->ParseValueName(typed));
    const double parsed = tables.controllers[0].Value.floatValue.current;
    EXPECT_DOUBLE_EQ(parsed, std::clamp(host.ParseParameterValueName(gain, typed), 0.0, 1.0));
    EXPECT_EQ(value->GetValueName().ToUTF8(), typed.ToUTF8()) << "the typed text stays";
    EXPECT_EQ(value->GetValueName().ToUTF8(), typed.ToUTF8()) << "and stays on every later look";

    const std::vector<std::pair<std::string, std::function<void()>>> moves = {
        {"the value moved", [&] { value->SetValue(0.5); }},
        {"another row", [&] { editor.SelectRow(1); }},
        {"another target", [&] { tables.controllers[0].parameterIndex = gain > 0 ? gain - 1 : gain + 1; }},
    };
    for (const auto& [what, move] : moves)
    {
        SCOPED_TRACE(what);
        editor.SelectRow(0);
        tables.controllers[0].parameterIndex = gain;
        ASSERT_TRUE(value->ParseValueName(typed));
        ASSERT_EQ(value->GetValueName().ToUTF8(), typed.ToUTF8());
        move();
        const int32_t row = editor.GetSelectedRow();
        const KController& shown = tables.controllers[row];
        const KString own = host.GetParameterValueNameFrom01(shown.parameterIndex, value->GetValue());
        EXPECT_EQ(value->GetValueName().ToUTF8(),
                  (own.IsEmpty() ? value->KValuePercents::FormatValue() : own).ToUTF8());
    }
    // A text no target reads (a row without a parameter) shows plain percentages, never the text.
    editor.SelectRow(2);
    tables.controllers[2].parameterIndex = -1;
    ASSERT_TRUE(value->ParseValueName(KString("40")));
    EXPECT_EQ(value->GetValueName().ToUTF8(), "40.0%");
}

// What one instance's window showed never reaches another's records: the window keeps no state
// file, so a second instance opening it (in the same home) finds its own assignments and switches.
TEST_F(MIDISettingsFollow, ClosingTheWindowLeavesNothingForAnotherInstancesRecords)
{
    KKelvaneAudioEffectPlugin& first = Open();
    Editor& editor = OpenFromMenu(first);
    KMIDIControllers& tables = first.midiControllers;
    tables.controllersEnabled = true;
    tables.noteControllersEnabled = true;
    tables.controllers[0].SetEnabled(true);
    tables.controllers[0].channel = 9;
    tables.controllers[0].controller = 74;
    tables.noteControllers[0].note = 61;
    editor.Actualise();
    Settle();
    Click(editor.GetOkButton());
    Settle();
    ASSERT_FALSE(editor.GetShownFlag());

    KKelvaneAudioEffectPlugin& second = Open();
    OpenFromMenu(second);
    const KMIDIControllers& fresh = second.midiControllers;
    EXPECT_FALSE(fresh.controllersEnabled);
    EXPECT_FALSE(fresh.noteControllersEnabled);
    EXPECT_FALSE(fresh.controllers[0].IsEnabled());
    EXPECT_EQ(fresh.controllers[0].channel, 0);
    EXPECT_EQ(fresh.controllers[0].controller, 1);
    EXPECT_EQ(fresh.noteControllers[0].note, 48);
    // And the first instance's own records stay as they were.
    EXPECT_EQ(tables.controllers[0].channel, 9);
}

}  // namespace
