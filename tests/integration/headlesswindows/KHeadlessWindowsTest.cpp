// The product's windows through the test host on the built library, the editor open on the host's
// parent in memory (no host window), whose windows entry lists the windows the editor opens,
// copies their pictures and takes their input. Three roads: VST 2.4 without a display (the
// library's windows in memory), VST 2.4 and VST3 with a virtual X server (the library's windows
// are X windows, reached only through the record: VST3 makes no view without a display). The caption's
// "settings" button opens the main menu as a window of its own; its "MIDI settings" row opens the
// MIDI settings window, which learns nothing until its "Learn" is lit, then takes the number and
// channel of every controller, note and pitch wheel the host sends until "Learn" is off again, and
// closes with OK; the menu's "Settings" row opens the settings window, whose online exchange box
// writes "OnlinePresetExchange" when it is unchecked. The menu, the settings window's panels and
// the MIDI settings window's controller selector show as the product's own classes paint them
// (pictures compared bit for bit). The places come from the product's own classes
// (KWindowsPlaces, KHeadlessWindowsPlaces).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "integration/KHeadlessRoads.h"
#include "integration/KHeadlessWindows.h"
#include "integration/KHostLearnSupport.h"
#include "integration/KProductSupport.h"
#include "integration/headlesswindows/KHeadlessWindowsPlaces.h"
#include "integration/headlesswindows/KHeadlessWindowsRowPlaces.h"
#include "integration/windows/KWindowsPlaces.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/KPluginConfiguration.h"
#include "testhost/KTestHostVST2.h"

using namespace KProduct;
using KHeadlessWindows::At;
using KHeadlessWindows::Driver;
using KHeadlessWindows::HeadlessWindow;
using KHostLearn::Element;
using KHostLearn::Source0;

namespace
{

const char* const kMIDISettingsName = "MIDISettings";
const char* const kMIDISettingsCaption = "MIDI settings";

At ToAt(KEditorPlaces::Point p) { return At{p.x, p.y}; }

// The value of the key in the configuration file the library writes; "<unreadable>" when it does
// not read, "(missing)" when the key is not there.
std::string Configured(const char* key)
{
    KXMLItem document;
    if (!document.LoadFromFile(KPluginConfiguration::GetPluginFile()))
        return "<unreadable>";
    return document.GetAttributeOrDefault(KString(key), KString("(missing)")).ToUTF8();
}

class HeadlessWindowsSuite : public KHeadlessWindows::EditorRoadSuite
{
protected:
    void BeforeOpen() override
    {
        places = KWindowsPlaces::Measured();
        ASSERT_TRUE(places.measured) << "the windows' places could not be measured";
        more = KHeadlessWindowsPlaces::Measured();
        ASSERT_TRUE(more.measured) << "the settings window's places could not be measured";
        // The maker-wide configuration the settings window shows, written before the library reads it.
        const std::string path = KPluginConfiguration::GetPluginFile().ToUTF8();
        KOS::CreateDirectory(path.substr(0, path.rfind('/')));
        std::ofstream(path, std::ios::binary) << "<Configuration OnlinePresetExchange=\"1\"/>";
    }

    // "settings" in the editor, then the main menu's row that lies `row` from its corner.
    bool ChooseFromMenu(KEditorPlaces::Point row)
    {
        if (!driver->ClickEditor(ToAt(places.settings)))
            return false;
        const std::optional<HeadlessWindow> menu = MainMenu();
        return menu.has_value() && driver->Click(*menu, ToAt(row));
    }
    // The window the click on "settings" opened (the only one shown), once it takes input.
    std::optional<HeadlessWindow> MainMenu()
    {
        if (!driver->PumpUntil([&] { return driver->Windows().size() == 1; }))
            return std::nullopt;
        driver->Pump(60);
        const std::vector<HeadlessWindow> shown = driver->Windows();
        return shown.size() == 1 ? std::optional<HeadlessWindow>(shown[0]) : std::nullopt;
    }
    // The part of the window's picture inside the rectangle, row by row without the alpha byte.
    std::vector<uint32_t> Shown(const HeadlessWindow& window, const KEditorPlaces::Rect& r) const
    {
        const KTestHost::HeadlessPicture picture = driver->Picture(window);
        return KHeadlessWindowsPlaces::Crop(picture.pixels, picture.width, r);
    }
    // The MIDI settings window's first row enabled by its check box (with its section's
    // "Enable"), once the host's state carries it.
    bool EnableFirstRow(const HeadlessWindow& settings)
    {
        return driver->Click(settings, ToAt(places.midiEnable)) && driver->Click(settings, ToAt(places.midiCheck0)) &&
               driver->PumpUntil([&] { return Element(StateDocument(host->saveState()), "Controller0") != nullptr; });
    }
    // The state's root attribute as the host reads it back.
    std::string Stated(const char* key) { return StateDocument(host->saveState()).value(key); }
    // The host's state with the root attribute set; the rest as it is now.
    bool LoadWith(const char* key, const char* value)
    {
        XmlNode root = StateDocument(host->saveState());
        root.set(key, value);
        return host->loadState(CompressedState(XmlText(root)));
    }
    // The first multiparameter's targets as the host's state carries them: each one's parameter
    // name and bank text.
    std::vector<std::pair<std::string, std::string>> Targets0() const
    {
        std::vector<std::pair<std::string, std::string>> targets;
        const std::string text = StateText(host->saveState());
        const size_t from = text.find("<MultiParameter0"), to = text.find("</MultiParameter0>");
        if (from == std::string::npos || to == std::string::npos)
            return targets;
        const std::string key = "ParameterName=\"";
        for (size_t at = text.find("<Parameter ", from); at < to; at = text.find("<Parameter ", at + 1))
        {
            const size_t name = text.find(key, at) + key.size(), open = text.find('>', at);
            if (name > open || open == std::string::npos)
                break;
            const size_t close = text.find('<', open);
            targets.emplace_back(text.substr(name, text.find('"', name) - name),
                                 text[open - 1] == '/' ? std::string() : text.substr(open + 1, close - open - 1));
        }
        return targets;
    }
    // The first multiparameter's bank count as the host's state carries it.
    std::string BankCount0() const
    {
        const XmlNode document = StateDocument(host->saveState());
        const XmlNode* list = document.child("MultiParameters");
        const XmlNode* first = list != nullptr ? list->child("MultiParameter0") : nullptr;
        if (first == nullptr)
            return "(none)";
        // Four, the default, is not written.
        return first->attribute("BankCount") != nullptr ? first->value("BankCount") : "4";
    }
    // The first multiparameter with three targets in four banks, and its editor opened by a click
    // on the strip's first button (where MeasuredBanks found its places); empty when it did not
    // show.
    std::optional<HeadlessWindow> OpenThreeTargets()
    {
        if (!KHeadlessWindowsPlaces::MeasuredBanks().measured)
        {
            ADD_FAILURE() << "the multiparameter editor's places could not be measured";
            return std::nullopt;
        }
        const std::vector<uint8_t> state =
            StateWithMultiParameters(host->saveState(), KHeadlessWindowsPlaces::ThreeTargetsInFourBanks());
        if (state.empty() || !host->loadState(state) || Targets0().size() != 3)
            return std::nullopt;
        if (!driver->ClickEditor(ToAt(places.strip0)))
            return std::nullopt;
        return driver->WaitFor("MultiParameterEditor1");
    }
    // One block with the message in it, then the posted arrival handled.
    void SendMidi(uint8_t status, uint8_t data1, uint8_t data2)
    {
        KHostLearn::ProcessWithMidi(*host, kFrames, status, data1, data2);
        driver->Pump(3);
    }

    KWindowsPlaces::Places places;
    KHeadlessWindowsPlaces::Places more;
};

INSTANTIATE_TEST_SUITE_P(Product, HeadlessWindowsSuite, KHeadlessWindows::AllRoads(), KHeadlessWindows::RoadName);

// Nothing but the editor shows at first; "settings" opens the main menu as a listed window whose
// picture is painted at its size; Escape closes it and the list is empty again.
TEST_P(HeadlessWindowsSuite, TheMainMenuIsAWindowOfItsOwnThatTheHostSeesAndCloses)
{
    EXPECT_TRUE(driver->Windows().empty()) << driver->Names();
    ASSERT_TRUE(driver->ClickEditor(ToAt(places.settings)));
    const std::optional<HeadlessWindow> menu = MainMenu();
    ASSERT_TRUE(menu.has_value()) << driver->Names();
    EXPECT_GT(menu->id, 0);
    EXPECT_GE(menu->height, places.midiSettingsRow.y) << "the menu reaches its MIDI settings row";
    const KTestHost::HeadlessPicture picture = driver->Picture(*menu);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.width, menu->width);
    EXPECT_EQ(picture.height, menu->height);
    EXPECT_GE(std::set<uint32_t>(picture.pixels.begin(), picture.pixels.end()).size(), 8u) << "rows are painted";
    ASSERT_TRUE(driver->Key(*menu, 0x1B));  // Escape
    EXPECT_TRUE(driver->PumpUntil([&] { return driver->Windows().empty(); })) << driver->Names();
    EXPECT_TRUE(driver->Picture(*menu).empty()) << "a window that went has no picture";
}

// The windows entry refuses what names no shown window and events of unknown kinds; the editor's
// own window is never among the listed ones.
TEST_P(HeadlessWindowsSuite, InputForNoWindowOrOfNoKindIsRefused)
{
    const KTestHost::HeadlessParent& parent = driver->Parent();
    EXPECT_FALSE(parent.sendWindowInput(0, {KHeadlessMouseMove, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(parent.sendWindowInput(123456, {KHeadlessMouseMove, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(parent.windowPicture(123456).empty());
    ASSERT_TRUE(driver->ClickEditor(ToAt(places.settings)));
    const std::optional<HeadlessWindow> menu = MainMenu();
    ASSERT_TRUE(menu.has_value()) << driver->Names();
    const struct
    {
        const char* what;
        KHeadlessInputEvent event;
    } refused[] = {
        {"kind 0", {0, 1, 1, 0, 0, 0}},
        {"kind 8", {8, 1, 1, 0, 0, 0}},
        {"button 3", {KHeadlessMouseDown, 1, 1, 3, 0, 0}},
        {"button -1", {KHeadlessMouseUp, 1, 1, -1, 0, 0}},
        {"character beyond a UTF-16 unit", {KHeadlessCharacter, 0, 0, 0, 0, 0x10000}},
        {"key code 0", {KHeadlessKeyDown, 0, 0, 0, 0, 0}},
        {"key code 256", {KHeadlessKeyUp, 0, 0, 0, 0, 256}},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(parent.sendWindowInput(menu->id, c.event)) << c.what;
    EXPECT_TRUE(parent.sendWindowInput(menu->id, {KHeadlessMouseMove, 1, 1, 0, 0, 0}));
    ASSERT_TRUE(driver->Key(*menu, 0x1B));
    EXPECT_TRUE(driver->PumpUntil([&] { return driver->Windows().empty(); })) << driver->Names();
    EXPECT_FALSE(parent.sendWindowInput(menu->id, {KHeadlessMouseMove, 1, 1, 0, 0, 0})) << "the menu went";
}

// From the menu the window opens with nothing learning: a controller the host sends changes no
// record. With "Learn" lit on the selected first row, a controller writes its number and channel
// there, a note 131 ("Velocity (on)") and the pitch wheel 129, each replacing the last; with
// "Learn" off again nothing changes; OK closes the window. VST3 hosts deliver controllers and the
// pitch wheel through the MIDI-mapping parameters, which carry no channel: those arrive on
// channel 1.
TEST_P(HeadlessWindowsSuite, MidiSettingsFromTheMenuLearnWhatTheHostSendsUntilLearnIsOff)
{
    const bool vst3 = kind() == PluginKind::Vst3;
    const auto before = Source0(*host);
    ASSERT_TRUE(ChooseFromMenu(places.midiSettingsRow));
    const std::optional<HeadlessWindow> settings = driver->WaitFor(kMIDISettingsName);
    ASSERT_TRUE(settings.has_value()) << driver->Names();
    EXPECT_EQ(settings->caption, kMIDISettingsCaption);
    EXPECT_EQ(driver->Windows().size(), 1u) << "the menu closed with its choice: " << driver->Names();
    const KTestHost::HeadlessPicture picture = driver->Picture(*settings);
    ASSERT_FALSE(picture.empty());
    EXPECT_GE(std::set<uint32_t>(picture.pixels.begin(), picture.pixels.end()).size(), 8u);

    ASSERT_TRUE(EnableFirstRow(*settings)) << "the first row is enabled";
    ASSERT_EQ(Source0(*host), before);

    SendMidi(0xB2, 7, 100);  // controller 7 on channel 3
    driver->Pump(10);
    EXPECT_EQ(Source0(*host), before) << "nothing learns when the window opens from the menu";

    ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiLearn)));
    for (const KHostLearn::Step& step : KHostLearn::LearnSteps(vst3))
    {
        SendMidi(step.status, step.data1, step.data2);
        EXPECT_TRUE(driver->PumpUntil([&] { return Source0(*host) == step.expected; }))
            << "status " << int(step.status) << ": " << Source0(*host).first << "/" << Source0(*host).second;
    }
    ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiLearn)));
    const auto learned = Source0(*host);
    SendMidi(0xB5, 11, 64);
    driver->Pump(10);
    EXPECT_EQ(Source0(*host), learned) << "with Learn off nothing is learned";

    ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiOk)));
    EXPECT_TRUE(driver->WaitGone(kMIDISettingsName)) << "OK closes the window";
    EXPECT_EQ(Source0(*host), (std::pair<std::string, std::string>{"1", "10"}));
}

// The menu's "Settings" row opens the window "Settings" with the exchange box checked as the
// configuration says; a click on it unchecks it and writes "OnlinePresetExchange" = "0" at once,
// a second click writes "1" again; Escape closes the window.
TEST_P(HeadlessWindowsSuite, UncheckingTheExchangeInTheSettingsWindowWritesZero)
{
    ASSERT_EQ(Configured("OnlinePresetExchange"), "1");
    ASSERT_TRUE(ChooseFromMenu(more.settingsRow));
    const std::optional<HeadlessWindow> settings = driver->WaitFor("Settings");
    ASSERT_TRUE(settings.has_value()) << driver->Names();
    EXPECT_EQ(settings->caption, "Settings");
    const KTestHost::HeadlessPicture checked = driver->Picture(*settings);
    ASSERT_FALSE(checked.empty());

    ASSERT_TRUE(driver->Click(*settings, ToAt(more.exchangeBox)));
    EXPECT_TRUE(driver->PumpUntil([] { return Configured("OnlinePresetExchange") == "0"; }))
        << Configured("OnlinePresetExchange");
    driver->Pump(5);
    EXPECT_NE(driver->Picture(*settings).pixels, checked.pixels) << "the box shows its new state";

    ASSERT_TRUE(driver->Click(*settings, ToAt(more.exchangeBox)));
    EXPECT_TRUE(driver->PumpUntil([] { return Configured("OnlinePresetExchange") == "1"; }))
        << Configured("OnlinePresetExchange");
    ASSERT_TRUE(driver->Key(*settings, 0x1B));
    EXPECT_TRUE(driver->WaitGone("Settings")) << driver->Names();
}

// A host of version 2 still gets the editor with its input entry, and nothing is written past the
// end of its record: the windows entry is a version 3 host's only.
TEST_P(HeadlessWindowsSuite, AVersion2RecordGetsInputAndNothingBeyondItsEnd)
{
    if (kind() != PluginKind::Vst2)
        GTEST_SKIP() << "the record is announced the VST 2.4 way here";
    host->closeEditor();
    auto& vst2 = static_cast<KTestHost::Vst2Host&>(*host);
    struct Guarded
    {
        KHeadlessParentRecord2 record;
        unsigned char after[sizeof(KHeadlessParentRecord3) - sizeof(KHeadlessParentRecord2) + 16];
    } guarded;
    static int presents = 0;
    presents = 0;
    guarded.record = {{KHeadlessParentMagic, 2, &guarded,
                       [](KHeadlessParentRecord*, const uint32_t*, int32_t, int32_t, int32_t) { ++presents; }},
                      nullptr,
                      nullptr};
    std::memset(guarded.after, 0xA5, sizeof guarded.after);
    const auto untouched = [&] {
        for (const unsigned char byte : guarded.after)
            if (byte != 0xA5)
                return false;
        return true;
    };
    ASSERT_EQ(vst2.dispatch(KVst2::effVendorSpecific, KHeadlessVendorIndex, 0, &guarded.record.base), 1);
    KVst2::ERect* rect = nullptr;
    vst2.dispatch(KVst2::effEditGetRect, 0, 0, &rect);
    ASSERT_NE(vst2.dispatch(KVst2::effEditOpen, 0, 0, &guarded.record.base), 0);
    for (int i = 0; i < 5; ++i)
        vst2.dispatch(KVst2::effEditIdle);
    EXPECT_NE(guarded.record.input, nullptr) << "a version 2 record gets its input entry";
    EXPECT_GT(presents, 0);
    EXPECT_TRUE(untouched()) << "written past a version 2 record";
    vst2.dispatch(KVst2::effEditClose);
    EXPECT_EQ(guarded.record.input, nullptr) << "the entry is cleared when the editor goes";
    EXPECT_TRUE(untouched());
}

// A right click on the strip's first multiparameter button opens its learn menu; its "Attach MIDI
// controller" binds the first free controller row (row 0 of a fresh instance) to the
// multiparameter and opens the MIDI settings window with "Learn" lit (its picture as the
// product's own classes paint it). Every controller, note and pitch wheel the host sends then
// writes its number and channel there until "Learn" is switched off; after that nothing changes.
TEST_P(HeadlessWindowsSuite, AttachFromTheLearnMenuOpensTheRowLearningUntilLearnIsOff)
{
    const bool vst3 = kind() == PluginKind::Vst3;
    ASSERT_TRUE(driver->ClickEditor(ToAt(places.strip0), 1));
    const std::optional<HeadlessWindow> menu = MainMenu();
    ASSERT_TRUE(menu.has_value()) << "the right click opened the learn menu: " << driver->Names();
    ASSERT_TRUE(driver->Click(*menu, ToAt(more.attachRow)));
    const std::optional<HeadlessWindow> settings = driver->WaitFor(kMIDISettingsName);
    ASSERT_TRUE(settings.has_value()) << driver->Names();
    ASSERT_TRUE(driver->PumpUntil([&] { return Element(StateDocument(host->saveState()), "Controller0") != nullptr; }))
        << "the attached row is in the state";
    const auto learnPicture = [&] { return Shown(*settings, more.learnRect); };
    EXPECT_TRUE(learnPicture() == more.learnLit) << "Learn is lit";

    const KHostLearn::Step steps[] = {
        {0xB3, 21, 100, {vst3 ? "1" : "4", "21"}},  // a controller on channel 4
        {0x92, 64, 90, {"3", "131"}},               // a note: "Velocity (on)"
        {0xE0, 0x00, 0x40, {"1", "129"}},           // the pitch wheel on channel 1
        {0xB6, 74, 1, {vst3 ? "1" : "7", "74"}},    // and again a controller
    };
    for (const auto& step : steps)
    {
        SendMidi(step.status, step.data1, step.data2);
        EXPECT_TRUE(driver->PumpUntil([&] { return Source0(*host) == step.expected; }))
            << "status " << int(step.status) << ": " << Source0(*host).first << "/" << Source0(*host).second;
    }
    ASSERT_TRUE(driver->Click(*settings, At{(more.learnRect.left + more.learnRect.right + 1) / 2,
                                            (more.learnRect.top + more.learnRect.bottom + 1) / 2}));
    EXPECT_TRUE(driver->PumpUntil([&] { return learnPicture() == more.learnOff; })) << "Learn is off";
    const auto learned = Source0(*host);
    SendMidi(0xB1, 5, 64);
    driver->Pump(10);
    EXPECT_EQ(Source0(*host), learned) << "with Learn off nothing is learned";
    ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiOk)));
    EXPECT_TRUE(driver->WaitGone(kMIDISettingsName)) << "OK closes the window";
}

// The menu the built library opens from "settings" is the product's own, row for row: its
// commands come in order, without "Set default editor size" (21) as the editor at its default
// style is fixed in size, and its picture is the one the product's classes paint, at the same
// size (a menu with that row would be a row taller).
TEST_P(HeadlessWindowsSuite, TheMainMenuShowsTheProductsRowsInOrder)
{
    const KHeadlessWindowsPlaces::RowPlaces& rows = KHeadlessWindowsPlaces::MeasuredRows();
    ASSERT_TRUE(rows.measured) << "the menu and settings window could not be measured";
    ASSERT_TRUE(rows.fixedWindow) << "the default editor was expected to be fixed in size";
    EXPECT_EQ(rows.menuCommands,
              (std::vector<int32_t>{20, 0, 1, -1, 23, 22, -1, 30, 31, 32, -1, 15, 10, 13, 11, 14, 12}));
    ASSERT_TRUE(driver->ClickEditor(ToAt(places.settings)));
    const std::optional<HeadlessWindow> menu = MainMenu();
    ASSERT_TRUE(menu.has_value()) << driver->Names();
    EXPECT_EQ(menu->width, rows.menuWidth);
    EXPECT_EQ(menu->height, rows.menuHeight);
    KTestHost::HeadlessPicture picture = driver->Picture(*menu);
    for (uint32_t& pixel : picture.pixels)
        pixel &= 0x00FFFFFFu;
    EXPECT_TRUE(picture.pixels == rows.menuPicture) << "the menu shows other rows than the product paints";
    ASSERT_TRUE(driver->Key(*menu, 0x1B));
    EXPECT_TRUE(driver->PumpUntil([&] { return driver->Windows().empty(); })) << driver->Names();
}

// A state with a block size of 100 opens the settings window with no protection box checked and,
// surround being off, the "Surround" box disabled and no "Surround settings" button: both panels
// show as the product's classes paint them. A click on the disabled box changes no mode; a
// protection box sets the block size; each channel-mode box re-initialises the processing in its
// mode and the state's "ChannelMode" follows.
TEST_P(HeadlessWindowsSuite, TheSettingsWindowShowsTheLoadedStateAndItsBoxesWriteIt)
{
    const KHeadlessWindowsPlaces::RowPlaces& rows = KHeadlessWindowsPlaces::MeasuredRows();
    ASSERT_TRUE(rows.measured) << "the menu and settings window could not be measured";
    ASSERT_TRUE(LoadWith("MaxLFOBlockSize", "100"));
    ASSERT_EQ(Stated("MaxLFOBlockSize"), "100");
    ASSERT_TRUE(ChooseFromMenu(more.settingsRow));
    const std::optional<HeadlessWindow> settings = driver->WaitFor("Settings");
    ASSERT_TRUE(settings.has_value()) << driver->Names();
    const auto panel = [&](const KEditorPlaces::Rect& r) { return Shown(*settings, r); };
    EXPECT_TRUE(panel(rows.protectionPanel) == rows.protectionNone) << "no protection box is checked";
    EXPECT_FALSE(panel(rows.protectionPanel) == rows.protectionDefault);
    const std::vector<uint32_t> channels = panel(rows.channelPanel);
    EXPECT_TRUE(channels == rows.channelSurroundOff) << "\"Surround\" disabled, no \"Surround settings\"";

    const std::string mode = Stated("ChannelMode");
    ASSERT_TRUE(driver->Click(*settings, ToAt(rows.channelBoxes[KAudioPlugin::ModeSurround])));
    driver->Pump(10);
    EXPECT_EQ(Stated("ChannelMode"), mode) << "the disabled box sets no mode";
    EXPECT_TRUE(panel(rows.channelPanel) == channels);

    ASSERT_TRUE(driver->Click(*settings, ToAt(rows.protectionBoxes[3])));
    EXPECT_TRUE(driver->PumpUntil([&] { return Stated("MaxLFOBlockSize") == "8"; })) << Stated("MaxLFOBlockSize");
    EXPECT_FALSE(panel(rows.protectionPanel) == rows.protectionNone);

    for (const int32_t next : {KAudioPlugin::ModeMidSide, KAudioPlugin::ModeLeft, KAudioPlugin::ModeLeftRight})
    {
        const std::string stored = KAudioPlugin::ChannelModeStoredName(next).ToUTF8();
        ASSERT_TRUE(driver->Click(*settings, ToAt(rows.channelBoxes[size_t(next)])));
        EXPECT_TRUE(driver->PumpUntil([&] { return Stated("ChannelMode") == stored; }))
            << stored << ": " << Stated("ChannelMode");
    }
    ASSERT_TRUE(driver->Key(*settings, 0x1B));
    EXPECT_TRUE(driver->WaitGone("Settings")) << driver->Names();
}

// The MIDI settings window the menu opens shows its first row's controller as its selector's item
// 1, "1 - Modulation wheel", painted as the product's classes paint it; a learned controller 7
// shows as "7 - Main volume", and learning controller 1 again brings item 1 back.
TEST_P(HeadlessWindowsSuite, TheControllerSelectorShowsItem1AsTheModulationWheel)
{
    const KHeadlessWindowsPlaces::RowPlaces& rows = KHeadlessWindowsPlaces::MeasuredRows();
    ASSERT_TRUE(rows.measured) << "the menu and settings window could not be measured";
    ASSERT_TRUE(ChooseFromMenu(places.midiSettingsRow));
    const std::optional<HeadlessWindow> settings = driver->WaitFor(kMIDISettingsName);
    ASSERT_TRUE(settings.has_value()) << driver->Names();
    ASSERT_TRUE(EnableFirstRow(*settings)) << "the first row is enabled";
    const auto selector = [&] { return Shown(*settings, rows.controllerSelector); };
    EXPECT_TRUE(selector() == rows.controller1) << "the row shows item 1";

    const struct
    {
        uint8_t number;
        const std::vector<uint32_t>& shown;
    } learned[] = {{7, rows.controller7}, {1, rows.controller1}};
    for (const auto& c : learned)
    {
        ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiLearn)));
        SendMidi(0xB0, c.number, 64);
        EXPECT_TRUE(driver->PumpUntil([&] { return Source0(*host).second == std::to_string(c.number); }))
            << int(c.number) << ": " << Source0(*host).second;
        ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiLearn)));
        EXPECT_TRUE(driver->PumpUntil([&] { return selector() == c.shown; })) << "controller " << int(c.number);
    }
    ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiOk)));
    EXPECT_TRUE(driver->WaitGone(kMIDISettingsName)) << "OK closes the window";
}

// The strip's first button opens "Multiparameter 1" with the first of its three targets
// selected; its "delete" removes that one and keeps the other two in order with their banks.
TEST_P(HeadlessWindowsSuite, DeletingTheFirstOfThreeTargetsInTheEditorKeepsTheOtherTwo)
{
    const std::optional<HeadlessWindow> editor = OpenThreeTargets();
    ASSERT_TRUE(editor.has_value()) << driver->Names();
    const KHeadlessWindowsPlaces::BankPlaces& banks = KHeadlessWindowsPlaces::MeasuredBanks();
    EXPECT_EQ(editor->caption, "Multiparameter 1");
    const auto before = Targets0();
    ASSERT_EQ(before.size(), 3u);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].second, KHeadlessWindowsPlaces::kTargetBanks[i]) << before[i].first;

    ASSERT_TRUE(driver->Click(*editor, ToAt(banks.deleteTarget)));
    EXPECT_TRUE(driver->PumpUntil([&] { return Targets0().size() == 2; })) << Targets0().size();
    EXPECT_EQ(Targets0(), (std::vector<std::pair<std::string, std::string>>{before[1], before[2]}));
}

// Bank 3's "Random" in "Multiparameter 1" gives new values in bank 3 and leaves every target's
// banks 1, 2 and 4, its parameter and the target count as they were.
TEST_P(HeadlessWindowsSuite, RandomInTheEditorChangesOnlyItsBank)
{
    const std::optional<HeadlessWindow> editor = OpenThreeTargets();
    ASSERT_TRUE(editor.has_value()) << driver->Names();
    const KHeadlessWindowsPlaces::BankPlaces& banks = KHeadlessWindowsPlaces::MeasuredBanks();
    const auto before = Targets0();
    ASSERT_EQ(before.size(), 3u);

    ASSERT_TRUE(driver->Click(*editor, ToAt(banks.random2)));
    EXPECT_TRUE(driver->PumpUntil([&] { return Targets0() != before; })) << "bank 3 took new values";
    const auto after = Targets0();
    ASSERT_EQ(after.size(), before.size());
    bool changed = false;
    const auto bank = [](const std::string& text, size_t b) { return text.substr(b * 8, 8); };
    for (size_t i = 0; i < after.size(); ++i)
    {
        SCOPED_TRACE(before[i].first);
        EXPECT_EQ(after[i].first, before[i].first);
        ASSERT_EQ(after[i].second.size(), before[i].second.size());
        for (const size_t b : {0u, 1u, 3u})
            EXPECT_EQ(bank(after[i].second, b), bank(before[i].second, b)) << "bank " << b + 1;
        changed = changed || bank(after[i].second, 2) != bank(before[i].second, 2);
    }
    EXPECT_TRUE(changed);
}

// The bank count's tracker in "Multiparameter 1", taken by a click and set by keys: Home makes two
// banks, which hides the columns of banks 3 and 4; two steps right make four again, which show as
// before with the values they had, and the targets' banks are the loaded ones.
TEST_P(HeadlessWindowsSuite, FewerBanksInTheEditorHideTheirColumnsAndKeepTheirValues)
{
    const std::optional<HeadlessWindow> editor = OpenThreeTargets();
    ASSERT_TRUE(editor.has_value()) << driver->Names();
    const KHeadlessWindowsPlaces::BankPlaces& banks = KHeadlessWindowsPlaces::MeasuredBanks();
    const auto before = Targets0();
    ASSERT_EQ(BankCount0(), "4");
    const std::vector<uint32_t> shown = Shown(*editor, banks.columns34);
    ASSERT_FALSE(shown.empty());

    ASSERT_TRUE(driver->Click(*editor, ToAt(banks.bankCount)));
    ASSERT_TRUE(driver->Key(*editor, 0x24));  // Home
    EXPECT_TRUE(driver->PumpUntil([&] { return BankCount0() == "2"; })) << BankCount0();
    EXPECT_TRUE(driver->PumpUntil([&] {
        const std::optional<HeadlessWindow> two = driver->Find("MultiParameterEditor1");
        return two.has_value() && Shown(*two, banks.columns34) != shown;
    })) << "the columns of banks 3 and 4 are hidden";
    const std::optional<HeadlessWindow> two = driver->Find("MultiParameterEditor1");
    ASSERT_TRUE(two.has_value());

    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(driver->Key(*two, 0x27));  // Right
    EXPECT_TRUE(driver->PumpUntil([&] { return BankCount0() == "4"; })) << BankCount0();
    EXPECT_EQ(Targets0(), before) << "banks 3 and 4 kept their values";
    EXPECT_TRUE(driver->PumpUntil([&] {
        const std::optional<HeadlessWindow> four = driver->Find("MultiParameterEditor1");
        return four.has_value() && Shown(*four, banks.columns34) == shown;
    })) << "the columns show again as they were";
}

// With the bank count set to 3 by keys in "Multiparameter 1", the host's value of the
// multiparameter lights the boxes of the banks around it by their share, from black to orange:
// at 0.75 (between banks 2 and 3) 0, 127 and 128, the half rounding up towards bank 3.
TEST_P(HeadlessWindowsSuite, TheBankBoxesAroundTheHostsValueAreLitByTheirShare)
{
    const std::optional<HeadlessWindow> editor = OpenThreeTargets();
    ASSERT_TRUE(editor.has_value()) << driver->Names();
    const KHeadlessWindowsPlaces::BankPlaces& banks = KHeadlessWindowsPlaces::MeasuredBanks();
    ASSERT_TRUE(driver->Click(*editor, ToAt(banks.bankCount)));
    ASSERT_TRUE(driver->Key(*editor, 0x24));  // Home: 2 banks
    ASSERT_TRUE(driver->Key(*editor, 0x27));  // Right: 3
    ASSERT_TRUE(driver->PumpUntil([&] { return BankCount0() == "3"; })) << BankCount0();

    // Black (0xFF000000) mixed towards orange (0xFFFF8C00) by level / 255, rounded.
    const auto colour = [](uint32_t level) {
        const auto mix = [&](uint32_t high) { return (high * level + 127) / 255; };
        return (mix(0xFF) << 16) | (mix(0x8C) << 8);
    };
    const auto lit = [&] {
        const KTestHost::HeadlessPicture picture = driver->Picture(*editor);
        std::vector<uint32_t> shown;
        for (const KEditorPlaces::Point& box : banks.boxes)
            shown.push_back(picture.empty()
                                ? 0xFFFFFFFFu
                                : picture.pixels[size_t(box.y) * size_t(picture.width) + size_t(box.x)] & 0x00FFFFFFu);
        return shown;
    };
    const uint32_t parameter = FindParameter(kind(), *host, "MultiParameter 1");
    const struct
    {
        double value;
        std::vector<uint32_t> levels;
    } cases[] = {{0.75, {0, 127, 128}}, {1.0, {0, 0, 255}}, {0.0, {255, 0, 0}}, {0.25, {127, 128, 0}}};
    std::vector<float> silence(kFrames, 0.0f), out(kFrames, 0.0f);
    for (const auto& c : cases)
    {
        host->setParameter(parameter, c.value);
        const float* in[2] = {silence.data(), silence.data()};
        float* outs[2] = {out.data(), out.data()};
        host->process(in, outs, kFrames);
        std::vector<uint32_t> expected;
        for (const uint32_t level : c.levels)
            expected.push_back(colour(level));
        EXPECT_TRUE(driver->PumpUntil([&] { return lit() == expected; }))
            << c.value << ": " << std::hex << lit()[0] << " " << lit()[1] << " " << lit()[2];
    }
}

}  // namespace
