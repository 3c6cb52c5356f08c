// The automatic exchange and the product's instances: an instance made while the exchange is
// switched on and due (the presets file has never seen an exchange) asks the server nothing, not
// when it is made, not when a host moves a state into it, whether a server answers or there is no
// network at all; the exchange waits for a preset window to open, and without a network that
// opening stays quiet and records the attempt.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "plugin/KMakerServer.h"
#include "plugin/KPluginConfiguration.h"
#include "presets/exchange/KPresetExchangeTestSupport.h"
#include "presets/windows/KPresetWindow.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace KExchangeTest
{
namespace
{

class ExchangeAtLoad : public Fixture
{
protected:
    void TearDown() override
    {
        opened.reset();
        hosts.clear();
        Pump();
        KPresetWindow::SetClock(nullptr);
        KPresetWindow::SetExchangeRunner(nullptr);
        windows->SetUnattended(false);
        Fixture::TearDown();
    }

    // An instance as both host roads make it.
    KKelvaneAudioEffectPlugin& Make()
    {
        hosts.emplace_back(dynamic_cast<KKelvaneAudioEffectPlugin*>(KCreateProductHost()));
        EXPECT_NE(hosts.back().get(), nullptr);
        hosts.back()->InitProcessing();
        return *hosts.back();
    }
    // The host's state moved from one instance to the other, as a host saves and restores it.
    static void MoveState(KKelvaneAudioEffectPlugin& from, KKelvaneAudioEffectPlugin& to)
    {
        KXMLItem settings(KString("settings"));
        KXMLStorage saving(&settings, 1);
        from.Store(saving);
        KXMLStorage loading(&settings, 0);
        to.Store(loading);
    }
    size_t Receives()
    {
        size_t count = 0;
        for (const auto& request : Requests())
            count += Field(request, "cmd") == "receive";
        return count;
    }
    bool FileRecordsAnExchange() const
    {
        return KTestFiles::ReadText(FilePath()).find("LastOnlineExchange") != std::string::npos;
    }

    std::vector<std::unique_ptr<KKelvaneAudioEffectPlugin>> hosts;
    std::unique_ptr<KPresetWindow> opened;
};

TEST_F(ExchangeAtLoad, AnInstanceAsksNothingUntilAPresetWindowOpens)
{
    plain = true;
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "From the exchange", 2);
    fake.SetReceiveTree(reply);
    KPresetWindow::SetClock(+[] { return FixedNow().ToSeconds(); });
    const struct
    {
        const char* label;
        bool network;
    } cases[] = {{"a server that answers", true}, {"no network", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        opened.reset();
        hosts.clear();
        Pump();
        RemoveFile();
        KPresetWindow::SetExchangeRunner(nullptr);
        const std::string address =
            c.network ? Server().URL("") : "http://127.0.0.1:" + std::to_string(KTestNet::UnusedPort()) + "/";
        ASSERT_TRUE(KMakerServer::SetAddress(KString::FromUTF8(address)));
        ASSERT_TRUE(KPluginConfiguration::SetOnlinePresetExchange(true));
        const int connections = Server().ConnectionCount();
        const size_t receives = Receives();

        KKelvaneAudioEffectPlugin& first = Make();
        KKelvaneAudioEffectPlugin& second = Make();
        MoveState(first, second);
        EXPECT_EQ(Server().ConnectionCount(), connections) << "no request while instances are made";
        EXPECT_FALSE(FileRecordsAnExchange()) << "no attempt was made";
        // The exchange is armed all the same.
        EXPECT_EQ(second.presetManager.exchangeURL.ToUTF8(), KMakerServer::GetExchangePageURL().ToUTF8());

        // The editor's opening installs the preset windows' runner; the window runs the exchange.
        KPresetExchange::Install();
        windows->SetUnattended(true);
        ::testing::internal::CaptureStderr();
        opened = std::make_unique<KPresetWindow>(second.presetManager, TheWindow());
        opened->Show(TheWindow());
        Pump();
        const std::string told = ::testing::internal::GetCapturedStderr();
        windows->SetUnattended(false);
        EXPECT_EQ(told, "") << "the user did not ask for it";
        EXPECT_TRUE(FileRecordsAnExchange());
        const auto names = PresetNames(opened->GetDocument());
        const bool received = std::find(names.begin(), names.end(), "From the exchange") != names.end();
        EXPECT_EQ(received, c.network);
        EXPECT_EQ(Receives(), receives + (c.network ? 1u : 0u));
    }
}

// Without a network only the user's own "Exchange now!" says so, with the exchange's message; the
// attempt is recorded as any failed receive is.
TEST_F(ExchangeAtLoad, WithoutANetworkExchangeNowSaysSo)
{
    KXMLItem local(KString("KOrvantapresets"));
    AddIndexed(local, "Bass", 0);
    WriteFile(local);
    ASSERT_TRUE(KMakerServer::SetAddress(
        KString::FromUTF8("https://127.0.0.1:" + std::to_string(KTestNet::UnusedPort()) + "/")));
    windows->SetUnattended(true);
    ::testing::internal::CaptureStderr();
    const int32_t result = KPresetExchange::RunNow(manager, TheWindow());
    std::string told = ::testing::internal::GetCapturedStderr();
    windows->SetUnattended(false);
    while (!told.empty() && (told.back() == '\n' || told.back() == '\r'))
        told.pop_back();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(told, std::string("Error: ") + ServerFailure);
    const auto file = ReadFile();
    EXPECT_EQ(PresetNames(*file), (std::vector<std::string>{"Bass"}));
    EXPECT_EQ(Attr(*file, "LastOnlineExchange"), "2024-03-01 10:00:00");
}

}  // namespace
}  // namespace KExchangeTest
