#include "platform/shell/KShellOS.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace KOS
{

namespace
{

constexpr const char* kOpenCommandVariable = "KORVANTA_OPEN_COMMAND";
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

bool IsExecutableFile(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::vector<char*> MakeArgv(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// A report from the children of a detached start, small enough to be written in one piece.
struct Report
{
    int kind;   // kReportPid, kReportExecFailed, kReportForkFailed
    int value;  // process id or errno
};
constexpr int kReportPid = 1;
constexpr int kReportExecFailed = 2;
constexpr int kReportForkFailed = 3;

void SendReport(int fd, int kind, int value)
{
    Report r{kind, value};
    ssize_t ignored = write(fd, &r, sizeof r);
    (void)ignored;
}

// Only async-signal-safe calls from here on: the host may run other threads while we fork.
[[noreturn]] void RunGrandchild(const char* path, char* const* argv, const char* folder, int reportFd)
{
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
    {
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (folder != nullptr && chdir(folder) != 0)
    {
        SendReport(reportFd, kReportExecFailed, errno);
        _exit(127);
    }
    // The host's descriptors are not the program's business (the report pipe closes on exec too).
    close_range(3u, ~0u, CLOSE_RANGE_CLOEXEC);
    execve(path, argv, environ);
    SendReport(reportFd, kReportExecFailed, errno);
    _exit(127);
}

// Starts the program as a grandchild whose parent ends at once, so it is never our zombie.
bool StartDetached(const std::string& path, const std::vector<char*>& argv, const std::string& folder, int* pidOut)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const char* folderText = folder.empty() ? nullptr : folder.c_str();

    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t child = _Fork();
    if (child == 0)
    {
        close(fds[0]);
        setsid();  // away from the host's terminal and its signals
        pid_t grandchild = _Fork();
        if (grandchild == 0)
            RunGrandchild(path.c_str(), argv.data(), folderText, fds[1]);
        if (grandchild < 0)
        {
            SendReport(fds[1], kReportForkFailed, errno);
        }
        else
        {
            SendReport(fds[1], kReportPid, grandchild);
        }
        _exit(0);
    }
    int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(fds[1]);
    if (child < 0)
    {
        close(fds[0]);
        errno = forkError;
        return false;
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    // Reports until both children have closed their ends: the grandchild's closes with its exec.
    int pid = 0, error = 0;
    for (;;)
    {
        Report r;
        ssize_t n = read(fds[0], &r, sizeof r);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof r))
            break;
        if (r.kind == kReportPid)
            pid = r.value;
        if (r.kind == kReportExecFailed || r.kind == kReportForkFailed)
            error = r.value;
    }
    close(fds[0]);
    if (error != 0 || pid <= 0)
    {
        errno = error != 0 ? error : ECHILD;
        return false;
    }
    if (pidOut != nullptr)
        *pidOut = pid;
    return true;
}

bool StartAndWait(const std::string& path, const std::vector<char*>& argv, const std::string& folder, int* exitCode)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attr) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    int rc = 0;
    if (!folder.empty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&attr, &all);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (rc == 0)
        rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        errno = rc;
        return false;
    }
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR)
    {
    }
    int code = -1;  // the host reaps children itself (SIGCHLD ignored): the code is lost
    if (r == pid)
    {
        if (WIFEXITED(status))
            code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            code = 128 + WTERMSIG(status);
    }
    if (exitCode != nullptr)
        *exitCode = code;
    return true;
}

}  // namespace

std::string FindProgram(const std::string& program)
{
    if (program.empty())
        return std::string();
    if (program.find('/') != std::string::npos)
        return program;
    const char* p = getenv("PATH");
    std::string list = p != nullptr ? p : kDefaultPath;
    size_t start = 0;
    while (start <= list.size())
    {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/')
            continue;  // empty and relative entries mean the current folder
        std::string candidate = dir.back() == '/' ? dir + program : dir + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return std::string();
}

bool Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workingFolder,
           bool wait, int* exitCode)
{
    std::string path = FindProgram(program);
    if (path.empty())
    {
        errno = ENOENT;
        return false;
    }
    std::vector<char*> argv = MakeArgv(program, args);
    if (wait)
        return StartAndWait(path, argv, workingFolder, exitCode);
    return StartDetached(path, argv, workingFolder, exitCode);
}

bool OpenWithDesktop(const std::string& target)
{
    if (target.empty() || target[0] == '-')
    {
        errno = EINVAL;
        return false;
    }
    std::string opener = "xdg-open";
    const char* over = getenv(kOpenCommandVariable);
    if (over != nullptr && over[0] == '/')
        opener = over;
    return Spawn(opener, {target}, std::string(), false, nullptr);
}

void ShowSystemMessage(const std::string& text)
{
    std::string line = text;
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace KOS
