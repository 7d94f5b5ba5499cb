#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct DownloadReport;

// Receives the status codes of a task (see DownloadReport.h); runs on the task's control thread.
using DownloadStatusRoutine = std::function<void(int code, const DownloadReport& report)>;

// Receives log lines of a task: a level, a kind and a text; runs on the task's control thread.
using DownloadLogRoutine =
    std::function<void(int level, const std::string& kind, const std::string& text)>;

// Parameters of one download task. Defaults are those of a fresh record; the task copies
// the record when it starts, so later changes do not reach a running task.
struct TaskParam {
    static constexpr std::uint32_t kFlagToFile = 4096; // download into `localFile`

    std::uint32_t flags = 1;
    std::string url;               // http:// or https:// address
    std::string localFile;         // created or truncated by the task
    int connections = 1;           // parallel connections, 1 .. 4
    std::int64_t speedLimit = 0;   // bytes per second over all connections; 0: no limit
    // Time-outs of each connection; 0: none (the stall rule below may still end the task).
    int connectTimeoutMs = 20000;  // to establish a connection
    int responseTimeoutMs = 20000; // from a request to its response head
    int receiveTimeoutMs = 20000;  // without any data on a connection
    int stopWaitMs = 1000;         // how long a stop waits for the task to end
    int receiveBlock = 20480;      // receive buffer per connection, bytes
    std::int64_t maxBytes = 0;     // the task fails past this many bytes; 0: no limit
    // The task fails as stalled when fewer than `stallBytes` arrive within any
    // `stallTimeoutMs` from its start, connecting and waiting for an answer included (a
    // server that never answers or drips a few bytes a second); 0: no check.
    int stallTimeoutMs = 0;
    std::int64_t stallBytes = 1024;
    DownloadLogRoutine logRoutine;
    DownloadStatusRoutine statusRoutine;
};
