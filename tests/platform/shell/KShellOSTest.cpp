/*
 * Checks opening a target with the desktop's program, starting programs and finding them on PATH,
 * by running real shell scripts in a test folder. WriteRecorder makes a script that records the
 * arguments it receives, and comparing that record with the exact expected text reveals any
 * splitting or expansion on the way. When a program is not waited for, WaitForFile tells that it
 * has done its work, and ChildProcessCount then checks that this process has no child left.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"
#include "platform/os/KOSTime.h"
#include "platform/shell/KShellOS.h"

using KOS::ScopedEnvironmentVariable;
using KTestFiles::ReadText;
using KTestFiles::TestFolder;
using KTestFiles::WriteText;

namespace
{

// A program that writes its argument count and arguments, one per line in brackets, to record.
// The file appears complete in one rename, so the test can wait for it.
std::string WriteRecorder(const TestFolder& dir, const std::string& name, const std::string& record)
{
    const std::string script = dir / name;
    // The full path of mv lets the script work under a PATH without system folders, as one test
    // below sets. The record path stands between single quotes, so it must not contain one itself.
    WriteText(script, "#!/bin/sh\n"
                      "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                          record +
                          ".part'\n"
                          "/bin/mv '" +
                          record + ".part' '" + record + "'\n");
    EXPECT_TRUE(KOS::SetFileMode(script, 0755));
    return script;
}

// Waits (bounded) for a file that a detached program writes.
bool WaitForFile(const std::string& path)
{
    // 1000 tries with sleeps of 10 ms give a program about ten seconds before the test gives up.
    for (int i = 0; i < 1000; ++i)
    {
        if (KOS::FileExists(path))
            return true;
        KOS::SleepMilliseconds(10);
    }
    return false;
}

// The process id and the parent's id of a process, from its /proc stat line ("pid (name) state ppid ...").
bool ReadStat(const std::string& file, long& pid, long& parent)
{
    const std::string stat = ReadText(file);
    // The name may itself contain spaces and brackets, so the last bracket marks its end. In ") S
    // 42" the parent's id starts 4 characters after that bracket.
    size_t close = stat.rfind(')');
    if (stat.empty() || close == std::string::npos || close + 4 > stat.size())
        return false;
    pid = std::stol(stat);
    parent = std::stol(stat.substr(close + 4));
    return true;
}

// How many processes (zombies included) have this process as their parent; -1 when /proc cannot tell.
int ChildProcessCount()
{
    long self = 0, parent = 0;
    if (!ReadStat("/proc/self/stat", self, parent))
        return -1;
    std::vector<KOS::DirEntry> entries;
    if (!KOS::ListDirectory("/proc", entries))
        return -1;
    int count = 0;
    for (const KOS::DirEntry& e : entries)
    {
        if (e.name.empty() || e.name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process can end between the listing and this read, so an entry that cannot be read is
        // skipped and not treated as an error.
        long pid = 0, ppid = 0;
        if (ReadStat("/proc/" + e.name + "/stat", pid, ppid) && ppid == self)
            ++count;
    }
    return count;
}

}  // namespace

TEST(KShellOS, OpenWithDesktopPassesAHostileTargetAsOneArgument)
{
    TestFolder dir;
    const std::string record = dir / "args.txt";
    const std::string opener = WriteRecorder(dir, "opener", record);
    ScopedEnvironmentVariable command("KORVANTA_OPEN_COMMAND", opener);
    // Each shell construct would create a file of its own if a shell interpreted the target, so a
    // stray file tells which one got through. The quotes, backslash and star would change the
    // recorded text instead.
    const std::string target = "http://x/a b 'q' \"dq\" ; touch " + (dir / "semi") + " $(touch " + (dir / "dollar") +
                               ") `touch " + (dir / "tick") + "` && touch " + (dir / "and") + " | cat > " +
                               (dir / "pipe") + " \\ *";

    ASSERT_TRUE(KOS::OpenWithDesktop(target)) << KOS::ErrorText(KOS::LastErrorCode());
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadText(record), "1\n[" + target + "]\n");
    for (const char* name : {"semi", "dollar", "tick", "and", "pipe"})
        EXPECT_FALSE(KOS::FileExists(dir / name)) << name;
    int children = ChildProcessCount();
    if (children >= 0)
    {
        EXPECT_EQ(children, 0);  // the opener is nobody's zombie here
    }
}

TEST(KShellOS, OpenWithDesktopRefusesWhatCouldReadAsAnOption)
{
    TestFolder dir;
    const std::string record = dir / "args.txt";
    ScopedEnvironmentVariable command("KORVANTA_OPEN_COMMAND", WriteRecorder(dir, "opener", record));
    EXPECT_FALSE(KOS::OpenWithDesktop(""));
    EXPECT_FALSE(KOS::OpenWithDesktop("--help"));
    EXPECT_FALSE(KOS::OpenWithDesktop("-x"));
    // Gives an opener started by mistake time to leave its record before the absence is checked.
    KOS::SleepMilliseconds(20);
    EXPECT_FALSE(KOS::FileExists(record));
}

TEST(KShellOS, OpenWithDesktopReportsAMissingOpener)
{
    TestFolder dir;
    ScopedEnvironmentVariable command("KORVANTA_OPEN_COMMAND", dir / "no-such-opener");
    EXPECT_FALSE(KOS::OpenWithDesktop("https://example.invalid/"));
    EXPECT_EQ(KOS::LastErrorCode(), ENOENT);
}

TEST(KShellOS, OpenWithDesktopIgnoresARelativeOverride)
{
    TestFolder dir;
    ScopedEnvironmentVariable command("KORVANTA_OPEN_COMMAND", std::string("opener"));
    ScopedEnvironmentVariable path("PATH", dir.Path());  // neither "opener" nor xdg-open here
    // A program of that name does exist in the one folder on PATH, so the failure below shows that
    // the relative name was ignored, not that it was missing.
    WriteRecorder(dir, "opener", dir / "args.txt");
    EXPECT_FALSE(KOS::OpenWithDesktop("https://example.invalid/"));
}

TEST(KShellOS, SpawnWaitsAndReportsTheExitCode)
{
    struct Case
    {
        const char* script;
        int code;
    };
    // Death by a signal is reported as 128 plus the signal's number, as shells do: SIGTERM is 15,
    // which gives 143.
    const Case cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"kill -TERM $$", 128 + 15}};
    for (const Case& c : cases)
    {
        int code = -100;
        ASSERT_TRUE(KOS::Spawn("sh", {"-c", c.script}, "", true, &code)) << c.script;
        EXPECT_EQ(code, c.code) << c.script;
    }
}

TEST(KShellOS, SpawnKeepsArgumentsApartAndRunsInTheWorkingFolder)
{
    TestFolder dir;
    ASSERT_TRUE(KOS::CreateDirectory(dir / "work"));
    const std::string before = KOS::CurrentDirectory();
    int code = -1;
    // The "sh" after the script becomes $0, so "$@" holds the three strings after it. printf
    // repeats its format for each one, so the empty argument shows as a lone bar and $HOME stays
    // unexpanded.
    ASSERT_TRUE(KOS::Spawn("/bin/sh",
                           {"-c", "pwd > where.txt; printf '%s|' \"$@\" > args.txt", "sh", "a b", "", "$HOME"},
                           dir / "work", true, &code));
    EXPECT_EQ(code, 0);
    // RealPath allows for a test folder that is reached through a symbolic link.
    EXPECT_EQ(ReadText(dir / "work/where.txt"), KOS::RealPath(dir / "work") + "\n");
    EXPECT_EQ(ReadText(dir / "work/args.txt"), "a b||$HOME|");
    EXPECT_EQ(KOS::CurrentDirectory(), before);  // only the child moved

    // A missing working folder must make Spawn itself fail, not merely show in the exit code.
    EXPECT_FALSE(KOS::Spawn("/bin/sh", {"-c", "exit 0"}, dir / "missing", true, &code));
}

TEST(KShellOS, SpawnNeverSearchesTheCurrentFolder)
{
    TestFolder dir;
    WriteRecorder(dir, "korvanta-probe", dir / "args.txt");
    int code = -1;
    {
        // Empty and relative PATH entries would mean the current (here: working) folder.
        ScopedEnvironmentVariable path("PATH", std::string(":.:work:/usr/bin:/bin"));
        // The working folder passed here does hold the program, so following the empty or "."
        // entry after the change of folder would find it.
        EXPECT_FALSE(KOS::Spawn("korvanta-probe", {}, dir.Path(), true, &code));
        EXPECT_EQ(KOS::LastErrorCode(), ENOENT);
        EXPECT_EQ(KOS::FindProgram("korvanta-probe"), "");
    }
    {
        // The trailing slash checks that the joined path gets one separator, not two.
        ScopedEnvironmentVariable path("PATH", "/nonexistent:" + dir.Path() + "/");
        EXPECT_EQ(KOS::FindProgram("korvanta-probe"), dir / "korvanta-probe");
        ASSERT_TRUE(KOS::Spawn("korvanta-probe", {"x"}, "", true, &code));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReadText(dir / "args.txt"), "1\n[x]\n");
    }
    EXPECT_FALSE(KOS::Spawn("", {}, "", true, &code));
}

TEST(KShellOS, SpawnWithoutWaitingLeavesNoZombie)
{
    TestFolder dir;
    const std::string script = WriteRecorder(dir, "rec", dir / "args.txt");
    // Without waiting, the last argument of Spawn receives the process id instead of the exit
    // code.
    int pid = 0;
    ASSERT_TRUE(KOS::Spawn(script, {"one", "two words"}, dir.Path(), false, &pid));
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(WaitForFile(dir / "args.txt"));
    EXPECT_EQ(ReadText(dir / "args.txt"), "2\n[one]\n[two words]\n");
    int children = ChildProcessCount();
    if (children >= 0)
    {
        EXPECT_EQ(children, 0);
    }

    EXPECT_FALSE(KOS::Spawn(dir / "missing", {}, "", false, &pid));
    EXPECT_EQ(KOS::LastErrorCode(), ENOENT);
}

TEST(KShellOS, ChildCounterSeesAWaitedChild)
{
    // The zombie checks above are only worth something when the counter sees real children.
    if (ChildProcessCount() < 0)
        GTEST_SKIP() << "/proc cannot tell";
    TestFolder dir;
    // The shell loops until "go" appears, which keeps the child alive while it is counted. Its
    // sleep processes are children of the shell and do not add to the count.
    const std::string script =
        "touch '" + (dir / "started") + "'; while [ ! -e '" + (dir / "go") + "' ]; do sleep 0.01; done";
    // Spawn blocks until the shell exits, so it runs on another thread while this one counts and
    // then creates "go".
    auto run = std::async(std::launch::async, [&] {
        int code = -1;
        return KOS::Spawn("/bin/sh", {"-c", script}, "", true, &code) && code == 0;
    });
    ASSERT_TRUE(WaitForFile(dir / "started"));
    EXPECT_EQ(ChildProcessCount(), 1);
    WriteText(dir / "go", "");
    EXPECT_TRUE(run.get());
    EXPECT_EQ(ChildProcessCount(), 0);
}

TEST(KShellOS, SystemMessageGoesToStandardError)
{
    testing::internal::CaptureStderr();
    // The message has no line end of its own; the function must add it.
    KOS::ShowSystemMessage("Could not load required resources.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not load required resources.\n");
}
