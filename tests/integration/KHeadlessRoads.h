#pragma once
// The three roads the rows through a host without a display take: VST 2.4 without a display (the
// library's windows in memory), VST 2.4 and VST3 with a virtual X server (the library's windows are
// X windows, reached only through the record).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/KTestXvfb.h"
#include "integration/KBadInputSupport.h"
#include "integration/KHeadlessWindows.h"
#include "integration/KProductSupport.h"

namespace KHeadlessWindows
{

struct Road
{
    KProduct::PluginKind kind;
    bool display;  // a virtual X server the library reaches
};

inline std::string RoadName(const ::testing::TestParamInfo<Road>& info)
{
    return std::string(KProduct::KindName(info.param.kind)) + (info.param.display ? "OnXvfb" : "InMemory");
}

inline auto AllRoads()
{
    return ::testing::Values(Road{KProduct::PluginKind::Vst2, false}, Road{KProduct::PluginKind::Vst2, true},
                             Road{KProduct::PluginKind::Vst3, true});
}

// A suite over the roads, in a private home: on a road with a display a virtual X server runs
// (the suite is skipped without Xvfb), on the other no display is reachable. Suites derive and
// call RoadSetUp first, then go on only when it leaves the test running.
class RoadSuite : public KBadInput::PrivateHome, public ::testing::WithParamInterface<Road>
{
protected:
    KProduct::PluginKind kind() const { return GetParam().kind; }
    void RoadSetUp()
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
    }
    void RoadTearDown()
    {
        server.Stop();
        KBadInput::PrivateHome::TearDown();
    }

    KProduct::DisplayVariable display;  // before the server, which sets it
    KTestXvfb::Server server;
};

// A road suite that opens the built library with its editor on the test host's parent in memory
// and a Driver over it.
class EditorRoadSuite : public RoadSuite
{
protected:
    void SetUp() override
    {
        RoadSetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BeforeOpen();
        if (HasFatalFailure())
            return;
        host = KProduct::Open(kind());
        host->prepare(44100.0, kFrames);
        ASSERT_EQ(host->openEditor(), KTestHost::EditorOutcome::Captured);
        driver = std::make_unique<Driver>(*host);
        ASSERT_TRUE(driver->Parent().hasWindows()) << "the editor filled in no windows entry";
        // A window just opened takes no pointer input at first.
        driver->Pump(60);
    }
    // What the suite measures and what the user's folders hold before the instance is made.
    virtual void BeforeOpen() {}
    void TearDown() override
    {
        driver.reset();
        if (host != nullptr)
            host->closeEditor();
        host.reset();
        RoadTearDown();
    }

    static constexpr int kFrames = 256;
    std::unique_ptr<KProduct::PluginHost> host;
    std::unique_ptr<Driver> driver;
};

}  // namespace KHeadlessWindows
