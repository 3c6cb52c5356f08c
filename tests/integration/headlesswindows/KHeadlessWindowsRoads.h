#pragma once
// The roads of the headless windows' tests: VST 2.4 without a display (the library's windows in
// memory), VST 2.4 and VST3 with a virtual X server (the library's windows are X windows, reached
// only through the record). A suite of a road opens the built library in a private home, its
// editor on the test host's parent in memory, and a Driver over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/KTestXvfb.h"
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

class RoadSuite : public KBadInput::PrivateHome, public ::testing::WithParamInterface<Road>
{
protected:
    KProduct::PluginKind kind() const { return GetParam().kind; }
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
        server.Stop();
        KBadInput::PrivateHome::TearDown();
    }

    static constexpr int kFrames = 256;
    KProduct::DisplayVariable display;  // before the server, which sets it
    KTestXvfb::Server server;
    std::unique_ptr<KProduct::PluginHost> host;
    std::unique_ptr<Driver> driver;
};

}  // namespace KHeadlessWindows
