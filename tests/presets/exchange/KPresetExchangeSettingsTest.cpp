// The exchange from the user's side: the settings window's "exchange now" and its check box, the
// setting read when an instance is made (no request then), and the preset window's automatic run
// once per interval, silent when it fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/KMakerServer.h"
#include "plugin/KPluginConfiguration.h"
#include "presets/exchange/KPresetExchangeTestSupport.h"
#include "presets/windows/KPresetWindow.h"

namespace KExchangeTest
{
namespace
{

using Answer = FakeExchange::Answer;
using Names = std::vector<std::string>;

// RunNow's text for an exchange that succeeds but adds nothing. It is compared word for word
// behind "Information: ", so a change of the message has to be made here as well.
constexpr const char* NoneNew =
    "There are no new presets available. Note that presets are managed by our administrators and this is done "
    "usually once a week.";

// Adds to the shared fixture the configuration file in the test's folder and one preset window at
// a time. The window's clock and exchange runner are set through static calls, so they belong to
// the process rather than to one test, and TearDown has to clear them.
class ExchangeSettings : public Fixture
{
protected:
    void TearDown() override
    {
        // The window was built over the manager and the anchor window, so it is destroyed, and the
        // messages pumped, before the base fixture is torn down.
        opened.reset();
        Pump();
        KPresetWindow::SetClock(nullptr);
        KPresetWindow::SetExchangeRunner(nullptr);
        windows->SetUnattended(false);
        Fixture::TearDown();
    }

    std::string ConfigurationPath() const { return Folder() + "/KPluginConfiguration.xml"; }
    // Loads the file from disk on each call, so a test sees what was really written and not what
    // the program holds in memory. A file that does not load gives "<no file>", which no
    // expectation here equals.
    std::string Setting(const char* key)
    {
        KXMLItem document;
        if (!document.LoadFromFile(KString::FromUTF8(ConfigurationPath())))
            return "<no file>";
        return Attr(document, key);
    }
    // The maker's server is the fake one.
    void UseFakeServer() { ASSERT_TRUE(KMakerServer::SetAddress(KString::FromUTF8(Server().URL("")))); }

    // RunNow with the message windows telling what they would show on standard error.
    std::string RunNowTold(int32_t& result)
    {
        windows->SetUnattended(true);
        ::testing::internal::CaptureStderr();
        result = KPresetExchange::RunNow(manager, TheWindow());
        std::string told = ::testing::internal::GetCapturedStderr();
        windows->SetUnattended(false);
        // Trailing line ends are cut off so that the cases can name the bare message.
        while (!told.empty() && (told.back() == '\n' || told.back() == '\r'))
            told.pop_back();
        return told;
    }

    // A preset window of the manager over the anchor window, as the preset button opens it.
    KPresetWindow& Open()
    {
        // The old window is destroyed first. Assigning the new one alone would build it while the
        // old one still existed.
        opened.reset();
        Pump();
        opened = std::make_unique<KPresetWindow>(manager, TheWindow());
        opened->Show(TheWindow());
        Pump();
        return *opened;
    }
    size_t ReceiveCount()
    {
        size_t count = 0;
        for (const auto& request : Requests())
            count += Field(request, "cmd") == "receive";
        return count;
    }

    std::unique_ptr<KPresetWindow> opened;
};

TEST_F(ExchangeSettings, TheExchangePageIsOnTheConfiguredServer)
{
    // Read before this test sets an address. The address set next ends in a slash, and the page
    // URL must still have a single slash before the page's name.
    EXPECT_EQ(KMakerServer::GetExchangePageURL().ToUTF8(), "https://kelvane.example/konlinepresetexchange.php");
    ASSERT_TRUE(KMakerServer::SetAddress(KString("https://presets.example:8443/")));
    EXPECT_EQ(KMakerServer::GetExchangePageURL().ToUTF8(), "https://presets.example:8443/konlinepresetexchange.php");
}

TEST_F(ExchangeSettings, RunNowTellsHowManyCameOrThatNoneDidOrWhatFailed)
{
    plain = true;
    UseFakeServer();
    KXMLItem two(KString("presets"));
    AddIndexed(two, "Lead", 1);
    AddIndexed(two, "Pad", 1);
    KXMLItem known(KString("presets"));
    // Differs from "Lead" of the first case only in letter case. The first case leaves the file's
    // index at 2, so index 3 gets past the index check and it is the name that makes this preset a
    // known one.
    AddIndexed(known, "lead", 3);
    const struct
    {
        const char* label;
        Answer answer;
        // The number of presets added, or -1 when the exchange failed.
        int32_t result;
        std::string told;
    } cases[] = {
        {"two new", Answer{200, CompressedBody(two)}, 2, "Information: 2 presets have been added."},
        {"none new", Answer{200, CompressedBody(known)}, 0, std::string("Information: ") + NoneNew},
        {"server error", Answer{500, ""}, -1, std::string("Error: ") + ServerFailure},
    };
    // The order of the cases matters: they share one presets file, and "none new" depends on the
    // "Lead" that "two new" saved.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        fake.SetReceive(c.answer);
        // No case expects -2, so a result that was never assigned cannot pass.
        int32_t result = -2;
        EXPECT_EQ(RunNowTold(result), c.told);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(Field(Requests().at(0), "id"), "KOrvanta");
}

TEST_F(ExchangeSettings, RunNowOverADamagedPresetsFileSaysSoAndAsksNoServer)
{
    UseFakeServer();
    WriteFileText("<KOrvantapresets><preset name=\"Mine\"");
    const FileState before = StateOf(FilePath());
    int32_t result = 0;
    EXPECT_EQ(RunNowTold(result),
              "Error: The presets file could not be read, so it is kept as it is and nothing was saved.");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(StateOf(FilePath()), before);
    // The configured server is reachable, so no connection means that the file was read before
    // anything was asked of the network.
    EXPECT_EQ(Server().ConnectionCount(), 0);
}

TEST_F(ExchangeSettings, TheCheckBoxWritesTheSettingAndSetsTheExchangePage)
{
    // Also writes the "Server" entry, whose survival is checked after the switch is turned on.
    UseFakeServer();
    const std::string page = Server().URL(Page);
    EXPECT_TRUE(KPresetExchange::Enable(manager, true));
    EXPECT_EQ(Setting("OnlinePresetExchange"), "1");
    EXPECT_EQ(manager.exchangeURL.ToUTF8(), page);
    EXPECT_EQ(Setting("Server"), Server().URL("")) << "the other entries stay";
    EXPECT_TRUE(KPresetExchange::Enable(manager, false));
    EXPECT_EQ(Setting("OnlinePresetExchange"), "0");
    EXPECT_TRUE(manager.exchangeURL.IsEmpty());
    EXPECT_EQ(Server().ConnectionCount(), 0) << "switching makes no request";

    // A configuration file that does not read is kept; the choice holds for this instance.
    KTestFiles::WriteText(ConfigurationPath(), "<Configuration Server=\"x\"");
    const FileState before = StateOf(ConfigurationPath());
    EXPECT_FALSE(KPresetExchange::Enable(manager, false));
    EXPECT_EQ(StateOf(ConfigurationPath()), before);
    EXPECT_TRUE(manager.exchangeURL.IsEmpty());
}

TEST_F(ExchangeSettings, AnInstanceTakesThePageFromTheSettingWithoutAnyRequest)
{
    UseFakeServer();
    const std::string page = Server().URL(Page);
    // Absent and "0" leave the exchange off. "7" turns it on just as "1" does.
    const struct
    {
        const char* stored;  // null: absent
        std::string url;
    } cases[] = {{nullptr, ""}, {"0", ""}, {"1", page}, {"7", page}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "absent");
        ASSERT_TRUE(KPluginConfiguration::Change(KPluginConfiguration::GetPluginFile(), [&](KXMLItem& document) {
            if (c.stored != nullptr)
                document.SetAttribute(KString("OnlinePresetExchange"), KString(c.stored));
            else
                document.RemoveAttribute(KString("OnlinePresetExchange"));
        }));
        // ApplyConfiguration has to overwrite this in the off cases too, where the URL must end up
        // empty rather than be left alone.
        manager.exchangeURL = KString("stale");
        KPresetExchange::ApplyConfiguration(manager);
        EXPECT_EQ(manager.exchangeURL.ToUTF8(), c.url);
    }
    EXPECT_EQ(Server().ConnectionCount(), 0);
}

TEST_F(ExchangeSettings, ThePresetWindowExchangesOncePerIntervalAndShowsWhatCame)
{
    plain = true;
    // Static, because a lambda that becomes a plain function pointer cannot capture a local
    // variable. The value is assigned separately, since a static initialiser would run only the
    // first time the test runs in a process.
    static int64_t now = 0;
    now = FixedNow().ToSeconds();
    KPresetWindow::SetClock(+[] { return now; });
    KPresetExchange::Install();
    KXMLItem local(KString("KOrvantapresets"));
    // Index 0 marks the preset as offered before, so the exchange has nothing to send.
    AddIndexed(local, "Bass", 0);
    WriteFile(local);
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "Lead", 1);
    fake.SetReceiveTree(reply);
    manager.exchangeURL = PageURL();

    KPresetWindow& first = Open();
    EXPECT_EQ(ReceiveCount(), 1u);
    EXPECT_EQ(PresetNames(first.GetDocument()), (Names{"Bass", "Lead"})) << "the window read the file again";
    EXPECT_EQ(Attr(*ReadFile(), "LastOnlineExchange"), "2024-03-01 10:00:00");

    // Within the interval the window only reads the file.
    now += 7 * 86400;
    // Exactly 7 * 86400 = 604800 seconds after the first run, which still counts as within the
    // interval.
    Open();
    EXPECT_EQ(ReceiveCount(), 1u);
    // Past it, the next opening exchanges again.
    now += 1;
    // At 604801 seconds the interval is over, so the bound itself is not yet due.
    Open();
    EXPECT_EQ(ReceiveCount(), 2u);
}

TEST_F(ExchangeSettings, AFailedAutomaticRunIsSilentAndWaitsForTheNextInterval)
{
    static int64_t now = 0;
    now = FixedNow().ToSeconds();
    KPresetWindow::SetClock(+[] { return now; });
    KPresetExchange::Install();
    SetTimeouts(500, 500);
    KXMLItem local(KString("KOrvantapresets"));
    AddIndexed(local, "Bass", 0);
    WriteFile(local);
    // No server at all: the connection is refused.
    manager.exchangeURL = KString::FromUTF8("https://127.0.0.1:" + std::to_string(KTestNet::UnusedPort()) + Page);

    // Message windows now write to standard error, so an empty capture shows that none was raised.
    windows->SetUnattended(true);
    ::testing::internal::CaptureStderr();
    KPresetWindow& window = Open();
    const std::string told = ::testing::internal::GetCapturedStderr();
    windows->SetUnattended(false);
    EXPECT_EQ(told, "") << "no message for an exchange the user did not ask for";
    EXPECT_EQ(PresetNames(window.GetDocument()), (Names{"Bass"}));
    EXPECT_EQ(Attr(*ReadFile(), "LastOnlineExchange"), "2024-03-01 10:00:00");

    // The attempt counts: the next opening within the interval tries nothing.
    fake.SetReceiveTree(KXMLItem(KString("presets")));
    // The URL now leads to a working server, so the missing connection below can only come from
    // the interval, of which one day of seven has passed.
    manager.exchangeURL = PageURL();
    now += 86400;
    Open();
    EXPECT_EQ(Server().ConnectionCount(), 0);
}

TEST_F(ExchangeSettings, SwitchedOffThePresetWindowMakesNoRequest)
{
    KPresetWindow::SetClock(+[] { return FixedNow().ToSeconds(); });
    KPresetExchange::Install();
    UseFakeServer();
    fake.SetReceiveTree(KXMLItem(KString("presets")));
    KXMLItem local(KString("KOrvantapresets"));
    AddIndexed(local, "Bass", 0);
    // Far more than seven days before the clock's time, so a run would be due if the exchange were
    // on.
    local.SetAttribute(KString("LastOnlineExchange"), KString("2001-01-01 00:00:00"));
    WriteFile(local);
    // Switched on and then off again, so the URL that the first call sets must be cleared by the
    // second.
    ASSERT_TRUE(KPresetExchange::Enable(manager, true));
    ASSERT_TRUE(KPresetExchange::Enable(manager, false));
    Open();
    EXPECT_EQ(Server().ConnectionCount(), 0);
    EXPECT_EQ(Attr(*ReadFile(), "LastOnlineExchange"), "2001-01-01 00:00:00") << "no attempt was made";
}

}  // namespace
}  // namespace KExchangeTest
