#pragma once
// The suites of the windows' host-road tests: the product loaded by the test host (VST 2.4 or
// VST3, the parameter), its editor opened in a host window under a virtual X server, and the
// host's pumping while the test drives the windows by real input (XTEST). Modal windows run their
// loops inside the host's pump: their steps run on a thread of the test meanwhile (RunDriven).
// UpdateCheckSuite adds the maker's server, played by a https server on 127.0.0.1 whose
// certificate a test authority signed (trusted through SSL_CERT_FILE, as OpenSSL reads it).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestCertificates.h"
#include "common/KTestFiles.h"
#include "integration/KEditorX11Support.h"
#include "integration/KHostLearnSupport.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/windows/KWindowsPicture.h"
#include "integration/windows/KWindowsPlaces.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"

namespace KWindowsHost
{

using KEditorHost::XInput;
using KEditorPlaces::Point;
using KProduct::PluginHost;

class Suite : public KEditorX11::ServerSuite
{
protected:
    using Pump = std::function<void()>;

    void SetUp() override
    {
        ServerSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!XInput::Available())
            GTEST_SKIP() << "xdotool is not installed";
        places = KWindowsPlaces::Measured();
        ASSERT_TRUE(places.measured) << "the windows' places could not be measured";
        host = KProduct::Open(kind());
        host->prepare(44100.0, kFrames);
    }
    void TearDown() override
    {
        host.reset();
        ServerSuite::TearDown();
    }

    // Runs `body` with the editor open in a host window, then closes it.
    void InHostWindow(const std::function<void(unsigned long window, const Pump& pump)>& body)
    {
        const KTestHost::EditorCapture capture =
            host->captureEditorX11(3, [&](KTestHost::X11HostWindow& window, const Pump& pump) {
                // A window just opened takes no pointer input at first.
                PumpFor(pump, 60);
                body(window.windowId(), pump);
            });
        ASSERT_EQ(capture.outcome, KTestHost::EditorOutcome::Captured) << capture.error;
    }
    // Pumps as the host does (about 10 ms apart) until the condition holds, for at most 20 s.
    static bool PumpUntil(const Pump& pump, const std::function<bool()>& condition)
    {
        return KEditorHost::PumpUntil(pump, condition, std::chrono::seconds(20));
    }
    static void PumpFor(const Pump& pump, int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Waits without pumping (another thread does) until the condition holds, for at most 20 s.
    static bool WaitUntil(const std::function<bool()>& condition)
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
    // True when the window's picture changes (the deadline guards against a hang only). Called
    // from a thread of the test while the host's thread pumps.
    static bool PictureChanges(unsigned long window)
    {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> first = KWindowsPicture::Read(window, width, height);
        return WaitUntil([&] {
            int32_t w = 0, h = 0;
            const std::vector<uint32_t> now = KWindowsPicture::Read(window, w, h);
            return !first.empty() && !now.empty() && now != first;
        });
    }
    // A click on "settings", then on the menu's row that lies `row` from the pointer.
    static bool ChooseFromMenu(unsigned long window, const Pump* pump, const KWindowsPlaces::Places& at, Point row)
    {
        if (!XInput::Click(window, at.settings.x, at.settings.y))
            return false;
        // The menu takes no pointer input at first.
        if (pump != nullptr)
            PumpFor(*pump, 70);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return XInput::Run("mousemove_relative --sync -- " + std::to_string(row.x) + " " + std::to_string(row.y) +
                           " click 1");
    }
    // The shown window of that name, once it shows (pumping meanwhile); 0 when it never did.
    static unsigned long ShownWindow(const Pump& pump, const std::string& name)
    {
        if (!PumpUntil(pump, [&] { return XInput::Shown(name); }))
            return 0;
        PumpFor(pump, 60);  // laid out, painted and taking input
        return XInput::WaitForWindow(name, 2);
    }
    // One block with the message in it, then the posted arrival handled.
    void SendMidi(const Pump& pump, uint8_t status, uint8_t data1, uint8_t data2)
    {
        KHostLearn::ProcessWithMidi(*host, kFrames, status, data1, data2);
        PumpFor(pump, 3);
    }
    // `steps` run on a thread of the test while this thread pumps (a modal window's loop runs
    // inside the pump); whatever of `windows` they leave open is a failure, closed with
    // `closeKey` so that the host's thread comes back.
    void RunDriven(const Pump& pump, const std::function<void()>& steps, const std::vector<std::string>& windows,
                   const std::string& closeKey = "Return")
    {
        std::atomic<bool> done{false};
        std::thread driver([&] {
            steps();
            for (int i = 0; i < 40; ++i)
            {
                bool open = false;
                for (const std::string& name : windows)
                    if (XInput::Shown(name))
                    {
                        open = true;
                        if (i % 10 == 9)
                        {
                            ADD_FAILURE() << "\"" << name << "\" was still open";
                            if (const unsigned long w = XInput::WaitForWindow(name, 1))
                                XInput::Key(w, closeKey);
                        }
                    }
                if (!open)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            done = true;
        });
        while (!done)
        {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        driver.join();
        PumpFor(pump, 3);
    }

    static constexpr int kFrames = 256;
    KWindowsPlaces::Places places;
    std::unique_ptr<PluginHost> host;
};

class UpdateCheckSuite : public Suite
{
protected:
    void SetUp() override
    {
        Suite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        authority = std::make_unique<KOS::ScopedEnvironmentVariable>("SSL_CERT_FILE",
                                                                     identity.WriteAuthorityFile(folder.Path()));
    }
    void TearDown() override
    {
        authority.reset();
        Suite::TearDown();
        KOS::DeleteFile(ConfigurationFile());
    }
    static std::string ConfigurationFile()
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        return std::string(config != nullptr ? config : "") + "/Kelvane/KPluginConfiguration.xml";
    }
    // The maker's server at the address (written where the product reads it).
    static void UseServer(const std::string& address)
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        ASSERT_NE(config, nullptr);
        KOS::CreateDirectory(std::string(config) + "/Kelvane");
        std::ofstream(ConfigurationFile(), std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configuration Server=\"" << address << "\"/>\n";
    }

    KTestNet::TLSIdentity identity{{"localhost", "127.0.0.1"}};
    KTestFiles::TestFolder folder;
    std::unique_ptr<KOS::ScopedEnvironmentVariable> authority;
};

}  // namespace KWindowsHost
