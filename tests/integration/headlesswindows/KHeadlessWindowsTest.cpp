// The product's windows through the test host on the built library, the editor open on the host's
// parent in memory (no host window), whose windows entry lists the windows the editor opens,
// copies their pictures and takes their input. Three roads: VST 2.4 without a display (the
// library's windows in memory), VST 2.4 and VST3 with a virtual X server (the library's windows
// are X windows, reached only through the record: VST3 makes no view without a display). The caption's
// "settings" button opens the main menu as a window of its own; its "MIDI settings" row opens the
// MIDI settings window, which learns nothing until its "Learn" is lit, then takes the number and
// channel of every controller, note and pitch wheel the host sends until "Learn" is off again, and
// closes with OK; the menu's "Settings" row opens the settings window, whose online exchange box
// writes "OnlinePresetExchange" when it is unchecked. The places come from the product's own
// classes (KWindowsPlaces, KHeadlessWindowsPlaces).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/KTestXvfb.h"
#include "integration/KHeadlessWindows.h"
#include "integration/KHostLearnSupport.h"
#include "integration/KProductSupport.h"
#include "integration/headlesswindows/KHeadlessWindowsPlaces.h"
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

struct Road
{
    PluginKind kind;
    bool display;  // a virtual X server the library reaches
};

std::string RoadName(const ::testing::TestParamInfo<Road>& info)
{
    return std::string(KindName(info.param.kind)) + (info.param.display ? "OnXvfb" : "InMemory");
}

class HeadlessWindowsSuite : public KBadInput::PrivateHome, public ::testing::WithParamInterface<Road>
{
protected:
    PluginKind kind() const { return GetParam().kind; }
    void SetUp() override
    {
        KBadInput::PrivateHome::SetUp();
        if (GetParam().display)
        {
            if (!KTestXvfb::Server::Available())
                GTEST_SKIP() << "Xvfb is not installed";
            ASSERT_TRUE(server.Start());
        }
        else
            unsetenv("DISPLAY");
        places = KWindowsPlaces::Measured();
        ASSERT_TRUE(places.measured) << "the windows' places could not be measured";
        more = KHeadlessWindowsPlaces::Measured();
        ASSERT_TRUE(more.measured) << "the settings window's places could not be measured";
        // The maker-wide configuration the settings window shows, written before the library reads it.
        const std::string path = KPluginConfiguration::GetPluginFile().ToUTF8();
        KOS::CreateDirectory(path.substr(0, path.rfind('/')));
        std::ofstream(path, std::ios::binary) << "<Configuration OnlinePresetExchange=\"1\"/>";
        host = Open(kind());
        host->prepare(44100.0, kFrames);
        ASSERT_EQ(host->openEditor(), KTestHost::EditorOutcome::Captured);
        driver = std::make_unique<Driver>(*host);
        ASSERT_TRUE(driver->Parent().hasWindows()) << "the editor filled in no windows entry";
        // A window just opened takes no pointer input at first.
        driver->Pump(60);
    }
    void TearDown() override
    {
        driver.reset();
        if (host != nullptr)
            host->closeEditor();
        host.reset();
        server.Stop();
        KBadInput::PrivateHome::TearDown();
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
    // One block with the message in it, then the posted arrival handled.
    void SendMidi(uint8_t status, uint8_t data1, uint8_t data2)
    {
        KHostLearn::ProcessWithMidi(*host, kFrames, status, data1, data2);
        driver->Pump(3);
    }

    static constexpr int kFrames = 256;
    DisplayVariable display;  // before the server, which sets it
    KTestXvfb::Server server;
    KWindowsPlaces::Places places;
    KHeadlessWindowsPlaces::Places more;
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<Driver> driver;
};

INSTANTIATE_TEST_SUITE_P(Product, HeadlessWindowsSuite,
                         ::testing::Values(Road{PluginKind::Vst2, false}, Road{PluginKind::Vst2, true},
                                           Road{PluginKind::Vst3, true}),
                         RoadName);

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

    // The first row enabled by its check box (with its section's "Enable"), so that the host's
    // state carries it.
    ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiEnable)));
    ASSERT_TRUE(driver->Click(*settings, ToAt(places.midiCheck0)));
    ASSERT_TRUE(driver->PumpUntil([&] { return Element(StateDocument(host->saveState()), "Controller0") != nullptr; }))
        << "the first row is enabled";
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
    const auto learnPicture = [&] {
        const KTestHost::HeadlessPicture picture = driver->Picture(*settings);
        return KHeadlessWindowsPlaces::Crop(picture.pixels, picture.width, more.learnRect);
    };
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

}  // namespace
