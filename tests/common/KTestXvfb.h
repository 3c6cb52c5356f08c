#pragma once
// A virtual X server of the test's own: Xvfb on the first free display from :97, started and
// waited for, and stopped and reaped when the fixture goes. DISPLAY is set for the programs the
// test runs (xdotool).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace KTestXvfb
{

class Server
{
public:
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() { Stop(); }

    static bool Available()
    {
        return access("/usr/bin/Xvfb", X_OK) == 0 || std::system("command -v Xvfb >/dev/null 2>&1") == 0;
    }

    // True when a server runs and accepts connections.
    bool Start()
    {
        for (int number = 97; number <= 120; ++number)
            if (TryStart(number))
            {
                name = ":" + std::to_string(number);
                setenv("DISPLAY", name.c_str(), 1);
                return true;
            }
        return false;
    }

    void Stop() { End(SIGTERM); }

    // Kills the server at once, as a crash would.
    void Kill() { End(SIGKILL); }

    const std::string& Name() const { return name; }

private:
    void End(int signal)
    {
        if (pid <= 0)
            return;
        kill(pid, signal);
        // A server may miss a terminate signal that arrives just as it goes back to waiting for
        // clients, and then waits for ever: after ten seconds it is killed.
        int status = 0;
        bool ended = false;
        for (int turn = 0; turn < 1000 && !ended; ++turn)
        {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                usleep(10000);
        }
        if (!ended)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
        close(readyFd);
        readyFd = -1;
    }

    bool TryStart(int number)
    {
        // A display another process holds (its lock file) is not ours to take.
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
            return false;
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return false;
        const pid_t child = fork();
        if (child < 0)
        {
            close(ready[0]);
            close(ready[1]);
            return false;
        }
        if (child == 0)
        {
            // Xvfb writes the display number to this fd once it accepts connections.
            const int fd = dup(ready[1]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string display = ":" + std::to_string(number);
            const std::string fdText = std::to_string(fd);
            execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-noreset",
                   "-displayfd", fdText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        char buffer[16] = {};
        pollfd p{ready[0], POLLIN, 0};
        bool ok = false;
        if (poll(&p, 1, 15000) > 0)
        {
            const ssize_t n = read(ready[0], buffer, sizeof buffer - 1);
            ok = n > 0 && std::atoi(buffer) == number;
        }
        if (!ok)
        {
            close(ready[0]);
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            return false;
        }
        // Kept open while the server runs: it writes the number again should it ever reset.
        readyFd = ready[0];
        pid = child;
        return true;
    }

    pid_t pid = -1;
    int readyFd = -1;
    std::string name;
};

}  // namespace KTestXvfb
