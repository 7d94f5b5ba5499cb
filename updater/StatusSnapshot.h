#pragma once

#include <cstdint>

// A copy of a running task's counters, taken by Downloader::takeStatusSnapshot.
struct StatusSnapshot {
    bool taken = false;
    std::int64_t total = -1; // -1: size not known
    std::int64_t received = 0;
};
