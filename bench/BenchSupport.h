#pragma once

// What the benchmarks share: timing, test texts, saving the session's
// workbook, and running the benchmark's own executable again with a few
// arguments, so that every measured run is a process of its own with its own
// peak memory.

#include "platform/office/XlsxWriter.h"
#include "sheets/ExcelSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench
{

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A character of the Basic Multilingual Plane (from U+0800) as UTF-8.
// Processor seconds of this process so far: what a run costs, whatever else
// the machine is doing at the time.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Resident memory of this process now, in KiB.
inline long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Peak resident memory of this process so far, in KiB.
inline long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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

// Runs `self args...` and waits for it.
inline Child runChild(const std::string& self, const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        std::vector<char*> argv{const_cast<char*>(self.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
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

// Runs `self mode` and waits for it.
inline Child runChild(const std::string& self, const char* mode)
{
    return runChild(self, std::vector<std::string>{mode});
}

// A run with the seconds it reported: the first number of its output.
struct Timed {
    Child run;
    double seconds = 1e9;
};

// Runs every one of `modes` (the arguments of a run) `rounds` times, the
// modes in turn, and keeps for each its fastest run. A failed run is said on
// standard error and ends the measuring with false.
inline bool fastestRuns(const std::string& self, const std::vector<std::vector<std::string>>& modes,
                        int rounds, std::vector<Timed>* fastest)
{
    fastest->assign(modes.size(), Timed{});
    for (int round = 0; round < rounds; ++round)
        for (std::size_t m = 0; m < modes.size(); ++m) {
            Child run = runChild(self, modes[m]);
            double seconds = 1e9;
            std::sscanf(run.output.c_str(), "%lf", &seconds);
            if (!run.ok) {
                std::fprintf(stderr, "the %s run failed\n", modes[m].front().c_str());
                (*fastest)[m].run = run;
                return false;
            }
            if (seconds < (*fastest)[m].seconds)
                (*fastest)[m] = {run, seconds};
        }
    return true;
}

// A figure of several runs: the median and, as its spread, the middle half
// of the runs around it.
struct Spread {
    double median = 0, low = 0, high = 0;
    int n = 0;
};

inline double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const auto i = std::size_t(at);
    if (i + 1 >= v.size())
        return v.back();
    return v[i] + (at - double(i)) * (v[i + 1] - v[i]);
}

inline Spread spreadOf(const std::vector<double>& v)
{
    if (v.empty())
        return {};
    return {quantile(v, 0.5), quantile(v, 0.25), quantile(v, 0.75), int(v.size())};
}

// How many runs a figure judged on its spread takes: ZONGPU_BENCH_ROUNDS, or
// five, so that one run caught by a busy moment of the machine moves neither
// the median nor the middle half.
inline int judgedRuns()
{
    if (const char* r = std::getenv("ZONGPU_BENCH_ROUNDS"))
        return std::max(1, std::atoi(r));
    return 5;
}

// The verdict on a figure that should stay at most `goal`: met when its whole
// spread is within the goal, not met when the whole spread is beyond it, and
// otherwise too noisy to judge (a busy machine moves it across the goal).
inline const char* verdictOf(const Spread& s, double goal)
{
    if (s.high <= goal)
        return "met";
    if (s.low > goal)
        return "NOT MET";
    return "too noisy to judge";
}

// "1.23 [1.18-1.29]"
inline std::string shownSpread(const Spread& s, const char* format = "%.2f")
{
    char a[32], b[32], c[32];
    std::snprintf(a, sizeof a, format, s.median);
    std::snprintf(b, sizeof b, format, s.low);
    std::snprintf(c, sizeof c, format, s.high);
    return std::string(a) + " [" + b + "-" + c + "]";
}

// The folder for temporary files: $TMPDIR, or /tmp.
inline std::string tempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

// A workbook file of this process in `folder`: name-pid.xlsx.
inline std::string xlsxPath(const std::string& folder, const char* name)
{
    return folder + "/" + name + "-" + std::to_string(getpid()) + ".xlsx";
}

// Saves the session's workbook to `path`; a failure is said on standard error.
inline bool saveSessionWorkbook(const std::string& path)
{
    std::string error;
    if (!office::saveXlsx(*sheets::excelSession().excelApp, path, &error)) {
        std::fprintf(stderr, "save failed: %s\n", error.c_str());
        return false;
    }
    return true;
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
