// The product's windows through the test host on the built library, through both interfaces, in
// a host window under a virtual X server with real pointer input (XTEST): the main menu behind
// the caption's "settings" opens the MIDI settings window, which shows on the screen, learns
// nothing until its "Learn" is lit, then takes the number and channel of every controller, note
// and pitch wheel the host sends until "Learn" is off again, and closes with OK; the strip's first
// button opens the multiparameter editor, which a host state load closes; the menu's update check
// asks a server on 127.0.0.1 over https (with a test authority) and answers with the information,
// the question or the error window (its whole title read, its picture telling its text), which a
// key closes while the host keeps pumping; "Home" hands the product page to the desktop's opener
// as one argument. The places come from the product's own classes (KWindowsPlaces).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestCertificates.h"
#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestRecordingOpener.h"
#include "integration/KEditorX11Support.h"
#include "integration/KHostLearnSupport.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/windows/KWindowsHostSuite.h"
#include "integration/windows/KWindowsPicture.h"
#include "integration/windows/KWindowsPlaces.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"

using namespace KProduct;
using KEditorHost::XInput;
using KEditorPlaces::Point;
using KHostLearn::Element;
using KHostLearn::Source0;
using KTestHost::EditorOutcome;

namespace
{

const char* const kMIDISettings = "MIDI settings";
const char* const kMultiParameter1 = "Multiparameter 1";

// The window is there on the screen: of some size, and painted with more than a few colours (a
// window that was never painted shows one).
void ExpectPainted(unsigned long window, const char* what)
{
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = KWindowsPicture::Read(window, width, height);
    ASSERT_FALSE(pixels.empty()) << what << ": its picture could not be read";
    EXPECT_GE(width, 100) << what;
    EXPECT_GE(height, 50) << what;
    const std::set<uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_GE(colours.size(), 8u) << what << " shows no painted controls";
}

class WindowsInHostWindow : public KWindowsHost::Suite
{
};

INSTANTIATE_TEST_SUITE_P(Product, WindowsInHostWindow, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

// From the menu the window opens with nothing learning: a controller the host sends changes no
// record. With "Learn" lit on the selected first row, a controller writes its number and channel
// there, a note 131 ("Velocity (on)") and the pitch wheel 129, each replacing the last; with
// "Learn" off again nothing changes. VST3 hosts deliver controllers and the pitch wheel through
// the MIDI-mapping parameters, which carry no channel: those arrive on channel 1.
TEST_P(WindowsInHostWindow, MidiSettingsFromTheMenuLearnWhatTheHostSendsUntilLearnIsOff)
{
    const bool vst3 = kind() == PluginKind::Vst3;
    const auto before = Source0(*host);
    InHostWindow([&](unsigned long window, const Pump& pump) {
        ASSERT_TRUE(ChooseFromMenu(window, &pump, places, places.midiSettingsRow));
        const unsigned long settings = ShownWindow(pump, kMIDISettings);
        ASSERT_NE(settings, 0u) << "the MIDI settings window showed";
        ExpectPainted(settings, kMIDISettings);
        // The first row enabled by its check box (with its section's "Enable"), so that the
        // host's state carries it.
        ASSERT_TRUE(XInput::Click(settings, places.midiEnable.x, places.midiEnable.y));
        PumpFor(pump, 5);
        ASSERT_TRUE(XInput::Click(settings, places.midiCheck0.x, places.midiCheck0.y));
        PumpFor(pump, 5);
        ASSERT_NE(Element(StateDocument(host->saveState()), "Controller0"), nullptr) << "the first row is enabled";
        ASSERT_EQ(Source0(*host), before);

        SendMidi(pump, 0xB2, 7, 100);  // controller 7 on channel 3
        EXPECT_EQ(Source0(*host), before) << "nothing learns when the window opens from the menu";

        ASSERT_TRUE(XInput::Click(settings, places.midiLearn.x, places.midiLearn.y));
        PumpFor(pump, 5);
        for (const KHostLearn::Step& step : KHostLearn::LearnSteps(vst3))
        {
            SendMidi(pump, step.status, step.data1, step.data2);
            EXPECT_TRUE(PumpUntil(pump, [&] { return Source0(*host) == step.expected; }))
                << "status " << int(step.status) << ": " << Source0(*host).first << "/" << Source0(*host).second;
        }
        ASSERT_TRUE(XInput::Click(settings, places.midiLearn.x, places.midiLearn.y));
        PumpFor(pump, 5);
        const auto learned = Source0(*host);
        SendMidi(pump, 0xB5, 11, 64);
        PumpFor(pump, 10);
        EXPECT_EQ(Source0(*host), learned) << "with Learn off nothing is learned";

        ASSERT_TRUE(XInput::Click(settings, places.midiOk.x, places.midiOk.y));
        EXPECT_TRUE(PumpUntil(pump, [&] { return !XInput::Shown(kMIDISettings); })) << "OK closes the window";
    });
    // The learned source stays the instance's, in its state.
    EXPECT_EQ(Source0(*host), (std::pair<std::string, std::string>{"1", "10"}));
}

// The strip's first button opens "Multiparameter 1" on the screen; a state the host loads while it
// is open closes it at the next pump, and the instance goes on working.
TEST_P(WindowsInHostWindow, TheMultiparameterEditorFromTheStripClosesOnAHostStateLoad)
{
    const std::vector<uint8_t> state = host->saveState();
    InHostWindow([&](unsigned long window, const Pump& pump) {
        ASSERT_TRUE(XInput::Click(window, places.strip0.x, places.strip0.y));
        const unsigned long editor = ShownWindow(pump, kMultiParameter1);
        ASSERT_NE(editor, 0u) << "the multiparameter editor showed";
        ExpectPainted(editor, kMultiParameter1);
        ASSERT_TRUE(host->loadState(state));
        EXPECT_TRUE(PumpUntil(pump, [&] { return !XInput::Shown(kMultiParameter1); }))
            << "the state load closed the editor";
        // Opened again after the load, it shows again (a click right after a window went is not
        // taken at once).
        PumpFor(pump, 60);
        ASSERT_TRUE(XInput::Click(window, places.strip0.x, places.strip0.y));
        EXPECT_NE(ShownWindow(pump, kMultiParameter1), 0u);
        ASSERT_TRUE(host->loadState(state));
        EXPECT_TRUE(PumpUntil(pump, [&] { return !XInput::Shown(kMultiParameter1); }));
    });
    EXPECT_EQ(StateText(host->saveState()), StateText(state));
}

// "Home" hands the product page on the configured server to the desktop's opener, as one argument.
TEST_P(WindowsInHostWindow, HomeOpensTheProductPageAsOneArgument)
{
    KTestOpener::RecordingOpener opener;
    InHostWindow([&](unsigned long window, const Pump& pump) {
        ASSERT_TRUE(ChooseFromMenu(window, &pump, places, places.homeRow));
        PumpFor(pump, 20);
    });
    EXPECT_EQ(opener.Wait(),
              (std::vector<std::string>{"1", "[https://kelvane.example/plugins/product.php?id=KOrvanta]"}));
}

// The update check against the maker's server, played by a https server on 127.0.0.1 whose
// certificate a test authority signed (trusted through SSL_CERT_FILE, as OpenSSL reads it): the
// request carries "cmd" = "check" and "product" = "KOrvanta"; the answer decides the window that
// shows, and a key closes it while the host's thread is held in its loop.
class UpdateCheckInHostWindow : public KWindowsHost::UpdateCheckSuite
{
protected:
    // What a test can read of the window that showed: its exact title and its picture.
    struct Shown
    {
        std::string title;
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
    };
    // "Check for updates" chosen; the window of that name (its picture checked) read and closed
    // with Return. An empty title when none showed.
    Shown CheckShows(const std::string& name)
    {
        Shown shown;
        InHostWindow([&](unsigned long window, const Pump& pump) {
            RunDriven(pump,
                      [&] {
                          if (!ChooseFromMenu(window, nullptr, places, places.updateRow))
                              return;
                          if (const unsigned long answer = XInput::WaitForWindow(name, 30))
                          {
                              std::this_thread::sleep_for(std::chrono::milliseconds(300));
                              ExpectPainted(answer, name.c_str());
                              shown.title = WindowTitle(answer);
                              shown.pixels = KWindowsPicture::Read(answer, shown.width, shown.height);
                              XInput::Key(answer, "Return");
                          }
                      },
                      {name, "Information", "Question", "Error"});
        });
        return shown;
    }
    // The window's whole title as the window manager reads it (the search matches a part).
    static std::string WindowTitle(unsigned long window)
    {
        const std::string command = "xdotool getwindowname " + std::to_string(window) + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return std::string();
        std::string title;
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
            title += chunk;
        pclose(pipe);
        while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
            title.pop_back();
        return title;
    }
};

INSTANTIATE_TEST_SUITE_P(Product, UpdateCheckInHostWindow, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

// The text of a message window is painted, not a property the test can read: rows that must show
// the same text show the same picture, and rows of one window kind with other texts (another
// version offered) a different one.
TEST_P(UpdateCheckInHostWindow, TheServersAnswerDecidesTheWindowThatShows)
{
    KTestOpener::RecordingOpener opener;  // a Yes to the question opens nothing real
    const struct
    {
        const char* reply;
        const char* window;
        const char* text;
    } cases[] = {
        {"OK\n7.10\n", "Information", "No new updates have been found."},
        {"ok\n7.11\n", "Question",
         "There is a newer version 7.11 available. Would you like to proceed to the download page?"},
        {"nothing\n", "Information", "No new updates have been found."},  // a first line other than "OK"
        {"ok\n8.02\n", "Question",
         "There is a newer version 8.02 available. Would you like to proceed to the download page?"},
    };
    std::vector<Shown> shown;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reply);
        KTestNet::HTTPServer::Options tls;
        tls.tls = &identity;
        KTestNet::HTTPServer server(KTestNet::Respond(200, c.reply), tls);
        UseServer(server.URL("/"));
        shown.push_back(CheckShows(c.window));
        EXPECT_EQ(shown.back().title, c.window);
        EXPECT_FALSE(shown.back().pixels.empty());
        const std::vector<KTestNet::Request> requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, "/updatecheck.php");
        EXPECT_EQ(KTestNet::DecodeForm(requests[0].query),
                  (KTestNet::FieldList{{"cmd", "check"}, {"product", "KOrvanta"}}));
    }
    const auto same = [](const Shown& a, const Shown& b) {
        return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
    };
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
        {
            if (std::string(cases[i].window) != cases[j].window || shown[i].pixels.empty())
                continue;
            SCOPED_TRACE(std::string(cases[i].reply) + " / " + cases[j].reply);
            EXPECT_EQ(same(shown[i], shown[j]), std::string(cases[i].text) == cases[j].text);
        }
    // A server that refuses the connection: the error window.
    UseServer("https://127.0.0.1:" + std::to_string(KTestNet::UnusedPort()) + "/");
    const Shown error = CheckShows("Error");
    EXPECT_EQ(error.title, "Error");
    EXPECT_FALSE(error.pixels.empty());
}

}  // namespace
