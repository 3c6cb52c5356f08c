// The active presets over the real equalizer: entries read from a test-made
// "KOrvantapresets.active" (prefix and name, plain and compressed settings), the two pages and the
// edit switch, the selector loading an entry into the plug-in and the state it stores, hostile
// files and states that change nothing, the meters on the simple page, and the named-multiparameter
// page's table of rows and groups.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "common/KTestEditorFrame.h"
#include "common/KTestXML.h"
#include "shell/KEffectMetersPanel.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KSelector.h"
#include "ui/window/layout/KLayout.h"

namespace
{

using KTestEditorFrame::FileEntry;
using KTestEditorFrame::FrameHost;
using KTestEditorFrame::SettingsText;

constexpr int32_t GainParameter = 1;  // the equalizer's output "Gain"

// Base of NamedPage too. The tests build their file from SettingsWithGain, where the output gain
// acts as a marker: each entry carries its own position, so reading the parameter back tells which
// entry was loaded.
class ActivePresets : public KTestEditorFrame::Fixture
{
protected:
    // Settings of a fresh instance whose output gain is at the position.
    std::string SettingsWithGain(double position, bool compressed)
    {
        // The source host is made while the arguments of WriteActivePresets are built, thus before
        // that file is written, so no entry of the test's own list takes part in these settings.
        FrameHost& source = Make();
        source.SetParameter(GainParameter, position, true);
        return SettingsText(*Settings(source), compressed);
    }
    // Gives null both when no control has this id and when the control is no selector, so the
    // result has to be checked before use.
    static KSelector* SelectorOf(FrameHost& host) { return dynamic_cast<KSelector*>(Find(host, "Selector")); }
    // Picks the entry as a click on the selector does.
    void Select(FrameHost& host, int32_t index)
    {
        KSelector* selector = SelectorOf(host);
        // In a helper, ASSERT_NE returns from the helper only; the test that called it goes on.
        // The editor must be open before the call, since the selector is looked up in it.
        ASSERT_NE(selector, nullptr);
        selector->BindValue(index, true);
        Pump();
    }
};

TEST_F(ActivePresets, EntriesAreThePrefixFollowedByTheirNames)
{
    // The second entry has no name at all, so its shown name is the prefix alone: "P" + "N" gives
    // "PN", "P" + nothing gives "P". One entry is plain and the other compressed, so both forms
    // occur in one file.
    WriteActivePresets("P", {{"N", SettingsWithGain(0.5, false)}, {nullptr, SettingsWithGain(0.6, true)}});
    FrameHost& host = Make();
    ASSERT_EQ(host.activePresets.size(), 2u);
    EXPECT_EQ(host.activePresets[0].name.ToUTF8(), "PN");
    EXPECT_EQ(host.activePresets[1].name.ToUTF8(), "P");
    // No user defaults: the first entry was applied and the simple page shows.
    EXPECT_EQ(host.currentActivePreset, 0);
    EXPECT_FALSE(host.activePresetsEdit);
    // 0.5 is the first entry's gain; 0.6 here would mean that the second one had been applied.
    EXPECT_NEAR(host.GetParameter(GainParameter), 0.5, 1e-9);

    Open(host);
    KSelector* selector = SelectorOf(host);
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->GetItemCount(), 2);
    EXPECT_EQ(selector->GetSelectedIndex(), 0);
}

TEST_F(ActivePresets, EditSwitchesBetweenTheSimplePageAndTheFullEditor)
{
    WriteActivePresets("", {{"One", SettingsWithGain(0.5, false)}});
    FrameHost& host = Make();
    KControl* root = Open(host);
    ASSERT_NE(root, nullptr);
    KControl* simple = Find(host, "ActivePresets");
    KControl* full = Find(host, "ActivePresetsEditor");
    ASSERT_NE(simple, nullptr);
    ASSERT_NE(full, nullptr);
    // The full editor lives on its page; the meters, the picture and the named page on the other.
    EXPECT_EQ(Find(host, "MainPluginParameters")->GetParent()->GetParent(), full);
    ASSERT_NE(Find(host, "Meters"), nullptr);
    EXPECT_EQ(Find(host, "Meters")->GetParent(), simple);
    ASSERT_NE(Find(host, "Edit"), nullptr);
    ASSERT_NE(Find(host, "Editors"), nullptr);
    EXPECT_NE(Find(host, "ImageBg"), nullptr);
    // Collected in a lambda called on the spot so that the list can be const. The names keep the
    // order in which the caption holds its buttons.
    const std::vector<std::string> caption = [&] {
        std::vector<std::string> names;
        for (KCaptionButton* b : root->GetCaptionButtons())
            names.push_back(b->GetName().ToUTF8());
        return names;
    }();
    // The comparison covers order and number as well as names, so a caption button that is added,
    // dropped or moved has to be changed here too.
    const std::vector<std::string> expected = {"presetbutton", "presetprevious", "presetnext",
                                               "EditButton",   "Bypass",         "Panic"};
    EXPECT_EQ(caption, expected);

    // The two pages exclude each other: after each switch both flags are checked, since a page
    // that stays visible beside the other would pass a check of one flag.
    EXPECT_TRUE(simple->GetVisibleFlag());
    EXPECT_FALSE(full->GetVisibleFlag());
    // The switch is made through the caption's button, not the page's own "Edit" control; the
    // IsSwitched check below shows that this second control follows the same mode.
    ASSERT_TRUE(KCaptionButton::Run(root, KString("EditButton")));
    Pump();
    EXPECT_TRUE(host.activePresetsEdit);
    EXPECT_FALSE(simple->GetVisibleFlag());
    EXPECT_TRUE(full->GetVisibleFlag());
    EXPECT_TRUE(dynamic_cast<KButton*>(Find(host, "Edit"))->IsSwitched());
    ASSERT_TRUE(KCaptionButton::Run(root, KString("EditButton")));
    Pump();
    EXPECT_FALSE(host.activePresetsEdit);
    EXPECT_TRUE(simple->GetVisibleFlag());
    EXPECT_FALSE(full->GetVisibleFlag());
}

TEST_F(ActivePresets, TheSelectorLoadsTheEntryAndTheStateRecordsIt)
{
    WriteActivePresets("", {{"Low", SettingsWithGain(0.3, false)}, {"High", SettingsWithGain(0.7, true)}});
    FrameHost& host = Make();
    Open(host);
    EXPECT_NEAR(host.GetParameter(GainParameter), 0.3, 1e-9);
    // The edit mode is turned on by hand and applied to the pages, so that the selection below has
    // a mode to leave.
    host.activePresetsEdit = true;
    host.ApplyEditMode();

    Select(host, 1);
    EXPECT_EQ(host.currentActivePreset, 1);
    EXPECT_NEAR(host.GetParameter(GainParameter), 0.7, 1e-9);
    // Loading an entry leaves the edit mode.
    EXPECT_FALSE(host.activePresetsEdit);
    EXPECT_TRUE(Find(host, "ActivePresets")->GetVisibleFlag());

    auto state = Settings(host);
    KXMLItem* active = state->FindSubItem(KString("ActivePreset"));
    ASSERT_NE(active, nullptr);
    // FindAttribute gives -1 for an attribute that is not there: with the edit mode off, the state
    // does not mention it.
    EXPECT_EQ(active->FindAttribute(KString("Edit")), -1);
    EXPECT_EQ(active->GetAttributeOrDefault(KString("CurrentActivePreset"), KString()).ToUTF8(), "1");
    // Index 0 is not written to the state either. Entry 1 was stored as "1"; after going back to
    // entry 0 the attribute is gone, so a state without it stands for the first entry.
    Select(host, 0);
    state = Settings(host);
    EXPECT_EQ(state->FindSubItem(KString("ActivePreset"))->FindAttribute(KString("CurrentActivePreset")), -1);
}

TEST_F(ActivePresets, WithoutAFileThereIsNoListAndNoArea)
{
    FrameHost& host = Make();
    EXPECT_TRUE(host.activePresets.empty());
    Open(host);
    EXPECT_EQ(Find(host, "ActivePresets"), nullptr);
    EXPECT_EQ(Find(host, "Edit"), nullptr);
    // With an empty list the area is null, and the two calls after it must return without a list
    // or controls to work on. They have no result to check: coming back is the test.
    EXPECT_EQ(host.CreateActivePresetsArea(), nullptr);
    host.LoadActivePreset();  // nothing to apply
    host.BuildActivePresetControls();
}

// Entries that cannot be read load nothing: the plug-in keeps its settings and nothing crashes.
TEST_F(ActivePresets, HostileEntriesChangeNothing)
{
    const std::string good = SettingsWithGain(0.4, false);
    // Deeply nested XML, a zip bomb (64 MB of blanks inside one element) and bad digits.
    std::string deep;
    // 20000 opening tags and no closing one: 60,000 bytes of text that nest 20000 levels deep,
    // which a parser recursing once per level would pay for in stack.
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    // 70 << 20 is 73,400,320 equal letters, which deflate to a small fraction of that, so the
    // entry is short in the file and huge once unpacked.
    std::string plain = "<settings>" + std::string(size_t(70) << 20, 'x') + "</settings>";
    // compressBound gives the largest size the packed data can have, so compress2 cannot run out
    // of room.
    std::vector<uint8_t> packed(compressBound(plain.size()));
    // Goes in as the capacity of the buffer and comes back as the bytes really written. The entry
    // below must therefore use packedSize, not packed.size().
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9),
              Z_OK);
    plain.clear();
    // clear() alone keeps the capacity; this asks for the 70 MB to be given back before the hosts
    // are made.
    plain.shrink_to_fit();
    WriteActivePresets("", {{"Good", good},
                            {"Bad digits", "3C7ZZZ"},
                            {"Odd", "3C"},
                            {"Deep", KTestEditorFrame::Hex(reinterpret_cast<const uint8_t*>(deep.data()),
                                                           static_cast<int64_t>(deep.size()))},
                            {"Bomb", KTestEditorFrame::Hex(packed.data(), static_cast<int64_t>(packedSize))},
                            {"Empty", ""}});
    FrameHost& host = Make();
    // Entries with unreadable settings still count as entries: all six are listed, and the damage
    // only matters when one is picked.
    ASSERT_EQ(host.activePresets.size(), 6u);
    Open(host);
    EXPECT_NEAR(host.GetParameter(GainParameter), 0.4, 1e-9);
    // Taken with entry 0 loaded, as the reference for the whole tree at the end.
    const auto before = Settings(host);
    for (int32_t entry = 1; entry < 6; ++entry)
    {
        SCOPED_TRACE(entry);
        host.SetParameter(GainParameter, 0.4, true);
        Select(host, entry);
        EXPECT_NEAR(host.GetParameter(GainParameter), 0.4, 1e-9);
        // Back to entry 0 after each bad one, so that the next pick is a change again and the last
        // comparison is made with the same entry current as in the reference state.
        Select(host, 0);
    }
    EXPECT_TRUE(KTestXML::SameTree(*before, *Settings(host)));
}

TEST_F(ActivePresets, DamagedOrOversizedFilesGiveNoList)
{
    const char* const cases[] = {
        "", "not xml at all",
        "<ActivePresets NamePrefix=\"P\"><preset Name=\"A\">00",  // cut short: the entry read so far stays
    };
    for (const char* bytes : cases)
    {
        SCOPED_TRACE(bytes);
        WriteRawActivePresets(bytes);
        FrameHost& host = Make();
        // Allows none or one: the first two texts hold no entry, the third breaks off inside its
        // only one. What matters is that the editor still opens and closes with whatever was read.
        EXPECT_LE(host.activePresets.size(), 1u);
        Open(host);
        host.DestroyEditor();
    }
    // More entries than a product ever ships are not read.
    std::string many = "<ActivePresets>";
    // Ten entries more than the limit. They carry no settings, as only their number is tested.
    for (int i = 0; i < KAudioEffectPluginToAudioPluginAdapter::MaxActivePresets + 10; ++i)
        many += "<preset Name=\"x\"></preset>";
    many += "</ActivePresets>";
    WriteRawActivePresets(many);
    EXPECT_EQ(Make().activePresets.size(), size_t(KAudioEffectPluginToAudioPluginAdapter::MaxActivePresets));
}

TEST_F(ActivePresets, AStateNamingAnEntryOutsideTheListSelectsAndLoadsNothingOutside)
{
    WriteActivePresets("", {{"A", SettingsWithGain(0.3, false)}, {"B", SettingsWithGain(0.6, false)}});
    FrameHost& host = Make();
    // One index past the end, one below zero and the largest int32_t, for which adding one before
    // a range check would overflow.
    for (const char* index : {"7", "-3", "2147483647"})
    {
        SCOPED_TRACE(index);
        host.SetParameter(GainParameter, 0.45, true);
        // A real state of this host with only the index replaced, so nothing else in it can be the
        // reason for the result.
        auto state = Settings(host);
        state->ObtainSubItem(KString("ActivePreset"))->SetAttribute(KString("CurrentActivePreset"), KString(index));
        KXMLStorage loading(state.get(), 0);
        host.StoreSettings(loading);
        EXPECT_EQ(host.currentActivePreset, 0);
        // The state held a gain of 0.45, so reading 0.3 afterwards shows that entry 0 was loaded
        // in place of the one named.
        host.LoadActivePreset();
        EXPECT_NEAR(host.GetParameter(GainParameter), 0.3, 1e-9);
    }
    // Past the list the entry is never read.
    host.currentActivePreset = 5;
    // 0.45 belongs to neither entry (0.3 and 0.6), so a load of either would show.
    host.SetParameter(GainParameter, 0.45, true);
    host.LoadActivePreset();
    EXPECT_NEAR(host.GetParameter(GainParameter), 0.45, 1e-9);
    Open(host);
    KSelector* selector = SelectorOf(host);
    ASSERT_NE(selector, nullptr);
    // The current index is still 5 when the editor opens, yet the selection has to be one of the
    // two items, 0 or 1.
    EXPECT_GE(selector->GetSelectedIndex(), 0);
    EXPECT_LT(selector->GetSelectedIndex(), 2);
}

TEST_F(ActivePresets, TheMetersFollowTheChannelCountAndGoFirst)
{
    WriteActivePresets("", {{"A", SettingsWithGain(0.5, false)}});
    FrameHost& host = Make();
    Open(host);
    auto* meters = dynamic_cast<KEffectMetersPanel*>(Find(host, "Meters"));
    ASSERT_NE(meters, nullptr);
    // The host points at the binding inside the panel and does not hold a copy, which is why that
    // pointer has to be replaced or cleared whenever the panel goes.
    EXPECT_EQ(host.GetMeterPanel(), &meters->GetBinding());
    // rfind with position 0 can match only at the very start, so this checks how the help begins
    // and leaves the rest of the text free.
    EXPECT_EQ(meters->GetHelp().ToUTF8().rfind("<name>Meters panel</name> contains a powerful metering system", 0), 0u);
    EXPECT_EQ(meters->GetGroup().GetShownChannels(), 2);
    meters->GetGroup().SetChannelCount(10);
    // The display stops at 8 channels, counted from the first: 10 channels show 0 to 7.
    EXPECT_EQ(meters->GetGroup().GetShownChannels(), 8);
    EXPECT_EQ(meters->GetGroup().GetFirstShownChannel(), 0);
    meters->GetGroup().SetChannelCount(2);
    EXPECT_EQ(meters->GetGroup().GetShownChannels(), 2);

    // A rebuild and the editor's end unbind the meters before their controls go.
    Rebuild(host);
    // Looked up again because the rebuild made new controls; the earlier pointer must not be used
    // from here on.
    auto* again = dynamic_cast<KEffectMetersPanel*>(Find(host, "Meters"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(host.GetMeterPanel(), &again->GetBinding());
    host.DestroyEditor();
    EXPECT_EQ(host.GetMeterPanel(), nullptr);
}

// ---------------------------------------------------------------- the named-multiparameter page

struct NamedCase
{
    // Slot i of names and groups describes multiparameter i. An empty name, or one that starts
    // with '*', gets no control on the page.
    const char* title;
    const char* names[4];
    const char* groups[4];
    // Per section (no group: ""; else the group panel's name), its rows of control names.
    std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> expected;
};

class NamedPage : public ActivePresets
{
protected:
    static std::vector<std::string> RowNames(KControl* row)
    {
        std::vector<std::string> names;
        // A row without a layout counts as an empty row, so a wrong page shows up as a difference
        // in the comparison and not as a crash.
        if (row->GetLayouts().IsEmpty())
            return names;
        for (KControl* cell : row->GetLayouts()[0]->GetControls())
            names.push_back(cell->GetId().ToUTF8());
        return names;
    }
    // The page as sections of rows.
    static std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> Layout(KControl* editors)
    {
        std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> sections;
        if (editors->GetLayouts().IsEmpty())
            return sections;
        for (KControl* child : editors->GetLayouts()[0]->GetControls())
        {
            if (child->GetId().ToUTF8() == "spacer")
                continue;
            // A container directly on the page is a row of controls without a group; another kind
            // of child, spacers aside, is a group panel that holds its own rows.
            if (dynamic_cast<KContainer*>(child) != nullptr)
            {
                // Rows without a group that follow each other share one unnamed section. Thus A, B
                // and C, D give a single section "" with two rows, and a new one starts only at
                // the beginning or after a group.
                if (sections.empty() || !sections.back().first.empty())
                    sections.push_back({"", {}});
                sections.back().second.push_back(RowNames(child));
                continue;
            }
            sections.push_back({child->GetId().ToUTF8(), {}});
            for (KControl* row : child->GetLayouts()[0]->GetControls())
                sections.back().second.push_back(RowNames(row));
        }
        return sections;
    }
};

TEST_F(NamedPage, RowsFollowTheCountAndTheGroups)
{
    // Two controls make a row without a group, three inside one: four names give 2 + 2 or 3 + 1.
    // Groups that differ only in case are one, under the spelling met first, so "B" and "b" hold
    // M0 and M2 as "B". "a" comes before it, though by character code 'B' would be first.
    const NamedCase cases[] = {
        {"four without group", {"A", "B", "C", "D"}, {"", "", "", ""}, {{"", {{"A", "B"}, {"C", "D"}}}}},
        {"four in one group", {"A", "B", "C", "D"}, {"G", "G", "G", "G"}, {{"G", {{"A", "B", "C"}, {"D"}}}}},
        {"one", {"", "Solo", "", ""}, {"", "", "", ""}, {{"", {{"Solo"}}}}},
        {"groups sorted without case",
         {"M0", "M1", "M2", ""},
         {"B", "a", "b", ""},
         {{"a", {{"M1"}}}, {"B", {{"M0", "M2"}}}}},
        {"hidden names", {"*hidden", "Shown", "*", ""}, {"", "", "", ""}, {{"", {{"Shown"}}}}},
        {"no group first, then a group", {"A", "B", "C", ""}, {"", "", "X", ""}, {{"", {{"A", "B"}}}, {"X", {{"C"}}}}},
    };
    WriteActivePresets("", {{"A", SettingsWithGain(0.5, false)}});
    for (const NamedCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        FrameHost& host = Make();
        for (int32_t i = 0; i < 4; ++i)
        {
            // Names and groups are set before Open, since the page is laid out from them when the
            // editor is built.
            host.multiParameters[i].Name = KString::FromUTF8(c.names[i]);
            host.multiParameters[i].Group = KString::FromUTF8(c.groups[i]);
        }
        Open(host);
        KControl* editors = Find(host, "Editors");
        ASSERT_NE(editors, nullptr);
        EXPECT_EQ(Find(host, "NoEditor"), nullptr);
        EXPECT_EQ(Layout(editors), c.expected);
        // Knobs in Normal mode, stored by index.
        for (int32_t i = 0; i < 4; ++i)
        {
            // The same rule as for the expected rows, applied per slot: in the case "one" only
            // slot 1 has a knob, and the other three pointers stay null.
            const bool named = c.names[i][0] != 0 && c.names[i][0] != '*';
            EXPECT_EQ(host.multiParameterControls[i].pageKnob != nullptr, named) << i;
            if (named)
            {
                // The index must be the multiparameter's own, not the place on the page: "Solo" is
                // the first control shown but has to give 1.
                EXPECT_EQ(KAudioEffectPluginToAudioPluginAdapter::MultiParameterIndexOf(
                              host.multiParameterControls[i].pageKnob),
                          i);
            }
        }
        // Make returns a reference, so the end of the loop body does not close the editor; it is
        // closed here before the next case opens its own.
        host.DestroyEditor();
    }
}

TEST_F(NamedPage, WithoutNamedMultiparametersThePageExplainsItself)
{
    WriteActivePresets("", {{"A", SettingsWithGain(0.5, false)}});
    FrameHost& host = Make();
    // The only name given is a hidden one, so a hidden name counts the same as none when the page
    // decides what to show.
    host.multiParameters[0].Name = KString("*internal");
    Open(host);
    KControl* none = Find(host, "NoEditor");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(Find(host, "Editors")->GetClientControl(), none);
}

TEST_F(NamedPage, SwitchModeShowsAButtonThatFollowsTheMultiparameter)
{
    WriteActivePresets("", {{"A", SettingsWithGain(0.5, false)}});
    FrameHost& host = Make();
    KMultiParameter& multi = host.multiParameters[1];
    multi.Name = KString("Boost");
    multi.mode = KMultiParameter::SwitchMode;
    // Set before the editor opens, so the button has to take its first state from the position
    // without any update call.
    multi.position = 1.0;
    Open(host);
    auto* button = dynamic_cast<KButton*>(host.multiParameterControls[1].pageSwitch);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId().ToUTF8(), "Boost");
    EXPECT_TRUE(button->IsSwitched());
    EXPECT_EQ(host.multiParameterControls[1].pageKnob, nullptr);
    multi.position = 0.0;
    // The position was assigned directly on the multiparameter; this call brings the controls of
    // index 1 in line, both the page's button and the separate switchButton.
    host.UpdateMultiParameterControls(1);
    EXPECT_FALSE(button->IsSwitched());
    EXPECT_FALSE(dynamic_cast<KButton*>(host.multiParameterControls[1].switchButton)->IsSwitched());
}

}  // namespace
