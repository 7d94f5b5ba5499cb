#pragma once

// What the benchmarks share: timing, test texts, and running the benchmark's
// own executable again with one argument, so that every measured run is a
// process of its own with its own peak memory.

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench
{

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A character of the Basic Multilingual Plane (from U+0800) as UTF-8.
inline std::string utf8(char32_t c)
{
    std::string s;
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
    return s;
}

struct Child {
    std::string output; // what the run wrote to its standard output
    long peakKb = 0;    // its peak resident memory
    bool ok = false;    // it exited with 0
};

// Runs `self mode` and waits for it.
inline Child runChild(const char* self, const char* mode)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    Child child;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        child.output.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    child.peakKb = usage.ru_maxrss;
    child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return child;
}

// The path of the running executable.
inline std::string selfPath()
{
    std::string exe(4096, '\0');
    const ssize_t len = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(len > 0 ? std::size_t(len) : 0);
    return exe;
}

} // namespace bench
