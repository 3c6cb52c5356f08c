// The plug-in settings clipboard between two processes on one virtual X server, as between two
// hosts: this program starts itself a second time to run the copying instance's part (the
// disabled test below, which only runs when started so); that process copies its settings to the
// CLIPBOARD selection and keeps serving it, and an instance here pastes them through the server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestXML.h"
#include "common/KTestXvfb.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSClipboard.h"
#include "shell/KShellTestSupport.h"
#include "shell/clipboard/KSettingsClipboardTestSupport.h"

// Xlib's macros last: they would rename the framework's names.
#include "common/KTestX11Client.h"

extern char** environ;

namespace
{

using KSettingsClipboardTest::Change;
using KTestXML::SameTree;

constexpr const char* PeerFolderVariable = "KORVANTA_CLIPBOARD_PEER_FOLDER";
constexpr const char* PeerDisplayVariable = "KORVANTA_CLIPBOARD_PEER_DISPLAY";
constexpr const char* PeerTest = "SettingsClipboardPeer.DISABLED_CopiesItsSettingsAndServesThem";

// Waits (at most 30 s) until the file exists.
bool WaitForFile(const std::string& path)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (access(path.c_str(), F_OK) != 0)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class SettingsClipboardPeer : public KShellTest::HostFixture
{
};

// The copying process's part: its settings on the selection of its own connection, the document
// it copied written for the other process, then the selection served until that one has pasted.
TEST_F(SettingsClipboardPeer, DISABLED_CopiesItsSettingsAndServesThem)
{
    const char* folder = std::getenv(PeerFolderVariable);
    const char* display = std::getenv(PeerDisplayVariable);
    if (folder == nullptr || display == nullptr)
        GTEST_SKIP() << "only run by SettingsClipboardProcesses";
    const std::string place(folder);
    std::unique_ptr<KWin::X11Clipboard> clipboard = KTestX11::OpenTestClipboard(display);
    ASSERT_NE(clipboard, nullptr);
    KOS::ClipboardBackend* before = KOS::SetClipboardBackend(clipboard.get());
    KKelvaneAudioEffectPlugin& source = Make();
    Change(source);
    EXPECT_TRUE(source.CopySettingsToClipboard());
    SaveSettingsOnly(source)->SaveToFile(KString::FromUTF8(place + "/copied.xml"), false, KString("utf-8"));
    KTestFiles::WriteText(place + "/ready", "1");
    EXPECT_TRUE(WaitForFile(place + "/pasted"));
    KOS::SetClipboardBackend(before);
}

class SettingsClipboardProcesses : public KShellTest::HostFixture
{
protected:
    void SetUp() override
    {
        KShellTest::HostFixture::SetUp();
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override
    {
        if (child > 0)
        {
            KTestFiles::WriteText(folder.Path() + "/pasted", "1");
            waitpid(child, nullptr, 0);
        }
        server.Stop();
        KShellTest::HostFixture::TearDown();
    }
    // This program once more, running only the copying part, in the environment that names the
    // folder and the display; its exit status once it ended.
    void StartPeer()
    {
        const std::string self = "/proc/self/exe";
        std::vector<std::string> arguments = {self, std::string("--gtest_filter=") + PeerTest,
                                              "--gtest_also_run_disabled_tests"};
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry)
            variables.emplace_back(*entry);
        variables.push_back(std::string(PeerFolderVariable) + "=" + folder.Path());
        variables.push_back(std::string(PeerDisplayVariable) + "=" + server.Name());
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        // Its output goes to a file of its own, shown should its part fail.
        const std::string log = folder.Path() + "/peer.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int started = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(started, 0);
    }
    int EndPeer()
    {
        KTestFiles::WriteText(folder.Path() + "/pasted", "1");
        int status = -1;
        waitpid(child, &status, 0);
        child = -1;
        return status;
    }

    KTestXvfb::Server server;
    KTestFiles::TestFolder folder;
    pid_t child = -1;
};

TEST_F(SettingsClipboardProcesses, SettingsCopiedInAnotherProcessPasteHere)
{
    StartPeer();
    ASSERT_TRUE(WaitForFile(folder.Path() + "/ready")) << KTestFiles::ReadText(folder.Path() + "/peer.log");
    KXMLItem copied;
    ASSERT_TRUE(copied.LoadFromFile(KString::FromUTF8(folder.Path() + "/copied.xml")));

    std::unique_ptr<KWin::X11Clipboard> clipboard = KTestX11::OpenTestClipboard(server.Name());
    ASSERT_NE(clipboard, nullptr);
    KOS::ClipboardBackend* before = KOS::SetClipboardBackend(clipboard.get());
    KKelvaneAudioEffectPlugin& target = Make();
    ASSERT_FALSE(SameTree(copied, *SaveSettingsOnly(target))) << "the other process must change something";
    KString failure;
    const bool pasted = target.PasteSettingsFromClipboard(&failure);
    KOS::SetClipboardBackend(before);
    EXPECT_TRUE(pasted) << failure.ToUTF8();
    EXPECT_TRUE(SameTree(copied, *SaveSettingsOnly(target)));

    const int status = EndPeer();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << KTestFiles::ReadText(folder.Path() + "/peer.log");
}

}  // namespace
