#pragma once

#include "updater/DownloadReport.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

// `size` bytes of reproducible noise.
inline std::string noiseBytes(std::size_t size, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

inline std::string readWholeFile(const std::string& path)
{
    std::string content;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            content.append(buffer, n);
        std::fclose(f);
    }
    return content;
}

// Collects the status reports of a task, from whatever thread they come.
class StatusRecorder
{
  public:
    void record(int code, const DownloadReport& report)
    {
        std::lock_guard lock(m_mutex);
        m_codes.push_back(code);
        if (code == kStatusEnded)
            m_final = report;
        m_changed.notify_all();
    }
    // Waits at most `ms` for status 4; true when it came.
    bool waitForEnd(int ms = 20000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] {
            return !m_codes.empty() && m_codes.back() == kStatusEnded;
        });
    }
    std::vector<int> codes() const
    {
        std::lock_guard lock(m_mutex);
        return m_codes;
    }
    DownloadReport final() const
    {
        std::lock_guard lock(m_mutex);
        return m_final;
    }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_codes;
    DownloadReport m_final;
};
