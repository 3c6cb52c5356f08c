// Windows the library runs modally, answered by a host without a display from the record's modal
// rounds (version 4), through the test host on the built library. Three roads: VST 2.4 without a
// display (the library's windows in memory), VST 2.4 and VST3 with a virtual X server (the
// library's windows are X windows, reached only through the record). The modal loop holds the
// host's call (effEditIdle, the run loop's timer) until its window closes; the host sees and clicks
// the window from the rounds the library calls meanwhile, on the host's user-interface thread,
// never one inside another.
//
// "Auto-gain" of "Multiparameter 1", while the host's audio thread processes blocks, cancelled by
// posted clicks on the progress window's Cancel and the question's "Yes" once bank 1 was recorded:
// bank 1 is new, banks 2 to 4 are as they were, and the AGC flag is as it was before. The update
// check against a server that withholds its answer, the editor closed by the host from a round
// while the check waits: the host's call returns, no window is left, the instance opens its editor
// again and paints, and once it is unloaded no thread of it is left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/KTestCertificates.h"
#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestXvfb.h"
#include "integration/KHeadlessRoads.h"
#include "integration/KHeadlessWindows.h"
#include "integration/KProductSupport.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/headlessmodal/KHeadlessModalPlaces.h"
#include "integration/windows/KWindowsPlaces.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KPluginConfiguration.h"

using namespace KProduct;
using KHeadlessWindows::At;
using KHeadlessWindows::Driver;
using KHeadlessWindows::HeadlessWindow;
using KHeadlessWindows::Road;
using KHeadlessWindows::RoadName;

namespace
{

// Until the condition holds, for at most 20 s (a guard against a hang, not a speed goal).
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

At ToAt(KEditorPlaces::Point p) { return At{p.x, p.y}; }

// The captions of the framework's progress and question windows (they have no id name).
const char* const kProgressCaption = "Wait please...";
const char* const kQuestionCaption = "Question";
const char* const kErrorCaption = "Error";

class HeadlessModalSuite : public KHeadlessWindows::RoadSuite
{
protected:
    void SetUp() override
    {
        RoadSetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        places = KWindowsPlaces::Measured();
        ASSERT_TRUE(places.measured) << "the windows' places could not be measured";
        modal = KHeadlessModalPlaces::Measured();
        ASSERT_TRUE(modal.measured) << "the modal windows' places could not be measured";
        before = KEditorHost::ProcessCounts{};
    }
    // The instance, its editor open on a parent whose record carries the modal round.
    void OpenInstance()
    {
        host = Open(kind());
        host->prepare(44100.0, kFrames);
        // Before the editor opens: the record it is attached with carries the callback.
        driver = std::make_unique<Driver>(*host);
        ASSERT_EQ(host->openEditor(), KTestHost::EditorOutcome::Captured);
        ASSERT_TRUE(driver->Parent().hasWindows()) << "the editor filled in no windows entry";
        driver->Pump(60);
    }
    void TearDown() override
    {
        driver.reset();
        if (host != nullptr)
            host->closeEditor();
        host.reset();
        RoadTearDown();
    }

    // The first multiparameter's targets as the host's state carries them: each one's bank text.
    std::vector<std::string> Banks0() const
    {
        std::vector<std::string> banks;
        const std::string text = StateText(host->saveState());
        const size_t from = text.find("<MultiParameter0"), to = text.find("</MultiParameter0>");
        if (from == std::string::npos || to == std::string::npos)
            return banks;
        for (size_t at = text.find("<Parameter ", from); at < to; at = text.find("<Parameter ", at + 1))
        {
            const size_t open = text.find('>', at);
            if (open == std::string::npos || text[open - 1] == '/')
                break;
            banks.push_back(text.substr(open + 1, text.find('<', open) - open - 1));
        }
        return banks;
    }
    // One bank's values of every target (eight hexadecimal digits each).
    static std::vector<std::string> Bank(const std::vector<std::string>& targets, size_t bank)
    {
        std::vector<std::string> values;
        for (const std::string& target : targets)
            values.push_back(target.size() >= bank * 8 + 8 ? target.substr(bank * 8, 8) : std::string());
        return values;
    }

    static constexpr int kFrames = 256;
    KWindowsPlaces::Places places;
    KHeadlessModalPlaces::Places modal;
    KEditorHost::ProcessCounts before;
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<Driver> driver;
};

INSTANTIATE_TEST_SUITE_P(Product, HeadlessModalSuite, KHeadlessWindows::AllRoads(), RoadName);

// "Auto-gain" runs its banks inside the host's call that delivered the click; the host cancels it
// from the rounds once bank 1 was recorded (its values in the state changed): Cancel, then "Yes" of
// the question it asks. The banks after the first keep their values, the AGC flag is the one the
// state had before, with either value; every round came on the host's user-interface thread and
// none inside another.
TEST_P(HeadlessModalSuite, AutoGainCancelledFromTheRoundsKeepsTheBanksAfterTheFirstAndTheAGCFlag)
{
    ASSERT_NO_FATAL_FAILURE(OpenInstance());
    const XmlNode saved = StateDocument(host->saveState());
    KEditorHost::AudioThread audio(*host, KBadInput::Signal(size_t(kFrames) * 64), kFrames);
    for (const char* agc : {"0", "1"})
    {
        SCOPED_TRACE(std::string("AGC before: ") + agc);
        // The flag set in the state, then the banks (which the document keeps no text of) put in.
        XmlNode root = saved;
        root.set("AGC", agc);
        const std::vector<uint8_t> loaded =
            StateWithMultiParameters(CompressedState(XmlText(root)), KHeadlessWindowsPlaces::ThreeTargetsInFourBanks());
        ASSERT_TRUE(host->loadState(loaded));
        driver->Pump(10);
        const std::vector<std::string> banks = Banks0();
        ASSERT_EQ(banks.size(), 3u);
        // Opened by the strip (still open from the run before, unless the load closed it).
        if (!driver->Find("MultiParameterEditor1").has_value())
        {
            ASSERT_TRUE(driver->ClickEditor(ToAt(places.strip0)));
        }
        const std::optional<HeadlessWindow> editor = driver->WaitFor("MultiParameterEditor1");
        ASSERT_TRUE(editor.has_value()) << driver->Names();

        const int roundsBefore = driver->Parent().modalRoundCount();
        bool cancelSent = false, yesSent = false;
        driver->WhenCaptioned(
            kProgressCaption,
            [&](const HeadlessWindow& w) { return cancelSent = driver->PostClick(w, ToAt(modal.cancel)); },
            [&] { return Bank(Banks0(), 0) != Bank(banks, 0); });
        driver->WhenCaptioned(kQuestionCaption,
                              [&](const HeadlessWindow& w) { return yesSent = driver->PostClick(w, ToAt(modal.yes)); });
        // The command's end as the editor tells it: "Processing has been cancelled.", closed with
        // Enter (its OK is the default).
        bool told = false;
        driver->WhenCaptioned(kErrorCaption, [&](const HeadlessWindow& w) { return told = driver->PostKey(w, 0x0D); });
        // The whole command runs inside this click's pump.
        ASSERT_TRUE(driver->Click(*editor, ToAt(modal.autoGain)));
        EXPECT_TRUE(cancelSent) << "the first bank was recorded and Cancel clicked";
        EXPECT_TRUE(yesSent) << "the question showed and was answered";
        EXPECT_TRUE(told) << "the cancel was told";
        EXPECT_EQ(driver->PendingSteps(), 0u);
        EXPECT_FALSE(driver->ScriptFailed());
        EXPECT_GT(driver->Parent().modalRoundCount(), roundsBefore) << "the command's loop called the rounds";

        const std::vector<std::string> after = Banks0();
        ASSERT_EQ(after.size(), banks.size());
        EXPECT_NE(Bank(after, 0), Bank(banks, 0)) << "bank 1 is new";
        for (size_t bank = 1; bank < 4; ++bank)
            EXPECT_EQ(Bank(after, bank), Bank(banks, bank)) << "bank " << bank + 1 << " is old";
        EXPECT_EQ(StateDocument(host->saveState()).value("AGC"), agc) << "the AGC flag as it was";
        driver->Pump(3);
        for (const HeadlessWindow& window : driver->Windows())
            EXPECT_TRUE(window.caption != kProgressCaption && window.caption != kQuestionCaption)
                << "no progress or question window is left: " << driver->Names();
    }
    EXPECT_GT(audio.Counted(), 0);
    audio.Stop();
    EXPECT_EQ(driver->Parent().modalRoundThreads(), std::set<std::thread::id>{std::this_thread::get_id()})
        << "every round on the host's user-interface thread";
    EXPECT_EQ(driver->Parent().nestedModalRounds(), 0) << "no round inside another";
}

// The update check waits for a server that withholds its answer; the host closes the editor from a
// round. The host's call returns (the check's loop ends with the editor), no window of the
// instance is left, the editor opens again and paints, and once the instance is unloaded no thread
// of it is left.
TEST_P(HeadlessModalSuite, TheHostClosingTheEditorWhileTheUpdateCheckWaitsLeavesNothingBehind)
{
    KTestNet::TLSIdentity identity{{"localhost", "127.0.0.1"}};
    KTestFiles::TestFolder folder;
    const KOS::ScopedEnvironmentVariable authority("SSL_CERT_FILE", identity.WriteAuthorityFile(folder.Path()));
    // The answer is held until the test releases it, or for 15 s at most: a check that waited for
    // it would hold the host's call that long (far beyond the moment the loop ends with the editor).
    std::atomic<bool> release{false}, heldToTheEnd{false};
    KTestNet::HTTPServer::Options options;
    options.tls = &identity;
    auto https = std::make_unique<KTestNet::HTTPServer>(
        [&](KTestNet::Connection& connection) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (!release.load() && !connection.Stopping())
            {
                if (std::chrono::steady_clock::now() > end)
                {
                    heldToTheEnd = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            connection.Send(KTestNet::Reply(200, "OK\n7.10\n"));
        },
        options);
    const std::string path = KPluginConfiguration::GetPluginFile().ToUTF8();
    KOS::CreateDirectory(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configuration Server=\"" << https->URL("/") << "\"/>\n";
    ASSERT_NO_FATAL_FAILURE(OpenInstance());

    bool closed = false;
    driver->WhenCaptioned(
        kProgressCaption,
        [&](const HeadlessWindow&) {
            host->closeEditor();
            closed = !host->isEditorOpen();
            return closed;
        },
        [&] { return !https->Requests().empty(); });
    ASSERT_TRUE(driver->ClickEditor(ToAt(places.settings)));
    ASSERT_TRUE(driver->PumpUntil([&] { return driver->Windows().size() == 1; })) << driver->Names();
    driver->Pump(60);
    const std::vector<HeadlessWindow> menu = driver->Windows();
    ASSERT_EQ(menu.size(), 1u);
    // The check runs inside this click's pump, until the host closed the editor from a round.
    driver->Click(menu[0], ToAt(places.updateRow));
    release = true;
    EXPECT_TRUE(closed) << "the progress window showed while the server held its answer";
    EXPECT_FALSE(heldToTheEnd) << "the check's loop ended with the editor, not with the server's answer";
    EXPECT_EQ(https->Requests().size(), 1u);
    EXPECT_FALSE(host->isEditorOpen());

    // The instance keeps working: its editor opens on a new parent, paints, and lists no window
    // left from before.
    ASSERT_EQ(host->openEditor(), KTestHost::EditorOutcome::Captured);
    driver->Pump(20);
    EXPECT_TRUE(driver->Parent().hasPicture());
    EXPECT_TRUE(driver->Windows().empty()) << driver->Names();
    host->closeEditor();
    https.reset();
    driver.reset();
    host.reset();
    EXPECT_TRUE(WaitUntil([&] { return KEditorHost::ProcessCounts{}.threads <= before.threads; }))
        << KEditorHost::ProcessCounts{}.threads << " threads, " << before.threads << " before";
}

}  // namespace
