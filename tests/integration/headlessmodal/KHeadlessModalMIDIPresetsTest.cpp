// The MIDI settings window's presets through the test host on the built library, on the three
// roads of a host without a display. The main menu's "MIDI settings" opens the window, its preset
// bar's "presetbutton" its preset window, whose "Add" asks for the new preset's name modally
// ("Enter name of the new preset"): the host answers the prompt from the record's modal rounds by
// typing the name over the proposed one and pressing Enter (its OK is the default). The presets
// file of the window's manager then holds the new preset, which carries the two tables of the MIDI
// settings and nothing of the rest of the plug-in's state. The places come from the product's own
// classes, measured in this program without a display.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/KList.h"
#include "integration/KHeadlessRoads.h"
#include "integration/KHeadlessWindows.h"
#include "integration/KProductSupport.h"
#include "integration/windows/KWindowsPlaces.h"
#include "io/KFile.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetManager.h"
#include "presets/windows/KPresetWindow.h"

using namespace KProduct;
using KHeadlessWindows::At;
using KHeadlessWindows::Driver;
using KHeadlessWindows::HeadlessWindow;

namespace
{

At ToAt(KEditorPlaces::Point p) { return At{p.x, p.y}; }

const char* const kMIDISettingsName = "MIDISettings";

// Where the row clicks in the MIDI settings window the menu opens and in its preset window, and
// the name of the window's preset manager.
struct MIDIPresetPlaces
{
    bool measured = false;
    std::string manager;                // the stem of its presets file and its preset window's name
    KEditorPlaces::Point presetButton;  // in the MIDI settings window
    KEditorPlaces::Point add;           // the presets list's "Add", in the preset window
};

class MIDIPresetProbe : public KWindowsPlaces::Probe
{
public:
    MIDIPresetPlaces Measure()
    {
        MIDIPresetPlaces places;
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        host.OpenControllerEditor(-1, false);
        Pump();
        if (ControllerEditor* window = host.controllerEditor)
        {
            KPresetManagerBase& presets = window->GetPresetManager();
            places.manager = presets.name.ToUTF8();
            places.presetButton = MiddleOf(InWindow(Find(window, "presetbutton")));
            // The window the button opens, made as its click makes it.
            if (KPresetWindow* list = presets.OpenPresetWindow(window))
            {
                Pump();
                places.add = MiddleOf(InWindow(Find(Find(list, "listbox"), "add")));
                list->Close(0);
                Pump();
            }
            host.CloseControllerEditor();
            Pump();
        }
        places.measured = !places.manager.empty() && places.presetButton.x >= 0 && places.add.x >= 0;
        TearDown();
        return places;
    }
};

const MIDIPresetPlaces& MeasuredMIDIPresets()
{
    static const MIDIPresetPlaces places = KWindowsPlaces::MeasureWithoutDisplay(&MIDIPresetProbe::Measure);
    return places;
}

// The presets named `name` in the file, each plain (compressed ones expanded); none when the file
// is missing or does not read.
std::vector<std::unique_ptr<KXMLItem>> StoredPresets(const KString& path, const std::string& name)
{
    std::vector<std::unique_ptr<KXMLItem>> found;
    KXMLItem document;
    if (!KOS::FileExists(path.ToUTF8()) || !document.LoadFromFile(path))
        return found;
    KList<KXMLItem*> presets;
    KPresetManagerBase::CollectPresets(document, presets);
    for (int32_t i = 0; i < presets.Count(); ++i)
        if (presets[i]->GetAttributeOrDefault(KString("name"), KString()).ToUTF8() == name)
        {
            auto plain = std::make_unique<KXMLItem>();
            KPresetManagerBase::ExpandPreset(*presets[i], *plain);
            found.push_back(std::move(plain));
        }
    return found;
}

class HeadlessMIDIPresetsSuite : public KHeadlessWindows::EditorRoadSuite
{
protected:
    void BeforeOpen() override
    {
        places = KWindowsPlaces::Measured();
        ASSERT_TRUE(places.measured) << "the windows' places could not be measured";
        presets = MeasuredMIDIPresets();
        ASSERT_TRUE(presets.measured) << "the MIDI settings presets' places could not be measured";
    }

    // The editor opened again, on a parent whose record carries the modal round from the start: the
    // library reads at attaching whether someone answers its modal windows, and without a display
    // it shows none to a record that had no round then (the suite makes the Driver after opening).
    void ReopenAnswered()
    {
        host->closeEditor();
        ASSERT_EQ(host->openEditor(), KTestHost::EditorOutcome::Captured);
        ASSERT_TRUE(driver->Parent().hasWindows()) << "the editor filled in no windows entry";
        driver->Pump(60);
    }
    // "settings" in the editor, then the menu's "MIDI settings": the window once it takes input.
    std::optional<HeadlessWindow> OpenMIDISettings()
    {
        if (!driver->ClickEditor(ToAt(places.settings)) ||
            !driver->PumpUntil([&] { return driver->Windows().size() == 1; }))
            return std::nullopt;
        driver->Pump(60);
        const std::vector<HeadlessWindow> menu = driver->Windows();
        if (menu.size() != 1 || !driver->Click(menu[0], ToAt(places.midiSettingsRow)))
            return std::nullopt;
        return driver->WaitFor(kMIDISettingsName);
    }

    KWindowsPlaces::Places places;
    MIDIPresetPlaces presets;
};

INSTANTIATE_TEST_SUITE_P(Product, HeadlessMIDIPresetsSuite, KHeadlessWindows::AllRoads(), KHeadlessWindows::RoadName);

// "Add" in the preset window of the MIDI settings asks for the name modally; answered from the
// rounds with "Mine" typed over the proposed name and Enter, the preset is stored in the manager's
// presets file in the user's folder, the preset window closes and the MIDI settings window stays.
// The stored preset holds the two tables and nothing else.
TEST_P(HeadlessMIDIPresetsSuite, AddAnsweredFromTheRoundsStoresOnlyTheTwoTablesUnderTheTypedName)
{
    const KString file = KFile::JoinPath(KFile::GetSystemPath(KFile::UserData),
                                         KString::FromUTF8(presets.manager) + KString("presets.xml"));
    const std::string listName = presets.manager + "presets";
    // The home is the suite's: the file an earlier road stored goes first.
    if (KOS::FileExists(file.ToUTF8()))
    {
        ASSERT_TRUE(KOS::DeleteFile(file.ToUTF8()));
    }
    ASSERT_NO_FATAL_FAILURE(ReopenAnswered());
    const std::optional<HeadlessWindow> settings = OpenMIDISettings();
    ASSERT_TRUE(settings.has_value()) << driver->Names();
    ASSERT_TRUE(driver->Click(*settings, ToAt(presets.presetButton)));
    const std::optional<HeadlessWindow> list = driver->WaitFor(listName);
    ASSERT_TRUE(list.has_value()) << "the preset bar opened no preset window; shown: " << driver->Names();

    // The prompt has no caption: the only window without one then (the others are "MIDI settings"
    // and "Presets").
    bool answered = false;
    std::string prompt;
    driver->WhenCaptioned("", [&](const HeadlessWindow& w) {
        prompt = w.name;
        answered = driver->PostType(w, u"Mine") && driver->PostKey(w, 0x0D);
        return answered;
    });
    const int roundsBefore = driver->Parent().modalRoundCount();
    // The store runs inside this click's pump, until the prompt is answered.
    ASSERT_TRUE(driver->Click(*list, ToAt(presets.add)));
    EXPECT_TRUE(answered) << "the name prompt showed and was answered";
    EXPECT_NE(prompt, listName);
    EXPECT_EQ(driver->PendingSteps(), 0u);
    EXPECT_FALSE(driver->ScriptFailed());
    EXPECT_GT(driver->Parent().modalRoundCount(), roundsBefore) << "the prompt's loop called the rounds";
    EXPECT_TRUE(driver->WaitGone(listName)) << "a stored preset closes the preset window: " << driver->Names();
    EXPECT_TRUE(driver->Find(kMIDISettingsName).has_value()) << driver->Names();

    const std::vector<std::unique_ptr<KXMLItem>> stored = StoredPresets(file, "Mine");
    ASSERT_EQ(stored.size(), 1u) << "one preset named \"Mine\" in " << file.ToUTF8();
    std::vector<std::string> children;
    for (int32_t i = 0; i < stored[0]->GetSubItemCount(); ++i)
        children.push_back(stored[0]->GetSubItemAt(i)->GetName().ToUTF8());
    EXPECT_EQ(children, (std::vector<std::string>{"Controllers", "NoteControllers"}));
    EXPECT_EQ(driver->Parent().nestedModalRounds(), 0) << "no round inside another";
}

}  // namespace
