#pragma once

#include "updater/ByteRange.h"
#include "updater/DownloadReport.h"
#include "updater/ResponseHead.h"
#include "updater/TaskParam.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

// Counters shared between a task's control thread (the only writer) and its owner.
struct TransferCounters {
    std::atomic<std::int64_t> total{-1};
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> sinceLastCall{0};
    std::atomic<bool> stopRequested{false};
};

// The work of one task on its control thread. A first request for byte 0 learns the size
// and whether the server serves ranges; with ranges, up to `connections` requests then fetch
// consecutive ranges in parallel, each writing at its offset into the pre-sized local file.
// A server that ignores ranges or sends no length is read through that first request alone.
class DownloadTransfer
{
  public:
    DownloadTransfer(const TaskParam& param, CURLM* multi, TransferCounters& counters);
    ~DownloadTransfer();
    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;

    // Runs the task to its end, reporting 3 and 16 meanwhile; returns the final report
    // (outcome Complete, Failed or Stopped). Status 4 is left to the caller.
    DownloadReport run();

  private:
    struct Connection;
    enum class Mode { Unknown, Ranged, Plain };

    static size_t onWrite(char* data, size_t size, size_t count, void* user);
    static size_t onHeader(char* data, size_t size, size_t count, void* user);

    bool openFile();
    bool addConnection(ByteRange range, bool probe);
    void configure(Connection& connection, const std::string& rangeText) const;
    void removeConnection(Connection& connection);
    bool receive(Connection& connection, const char* data, size_t length);
    bool checkHead(Connection& connection);
    bool checkProbeHead(Connection& connection);
    bool setTotal(std::int64_t total);
    bool flush(Connection& connection);
    bool writeAt(std::int64_t offset, const char* data, size_t length);
    void drainMessages();
    void finishConnection(Connection& connection, CURLcode result);
    void startRanges();
    void checkResponseTimeouts();
    void checkStall();
    void reportProgress(bool final);
    void fail(DownloadError error, std::string detail, long httpCode = 0);
    void failLocally(const std::string& path, int systemError);
    void log(int level, const std::string& kind, const std::string& text);
    DownloadReport report(DownloadOutcome outcome) const;
    DownloadReport finalReport();

    TaskParam m_param;
    CURLM* m_multi;
    TransferCounters& m_counters;
    int m_fd = -1;
    Mode m_mode = Mode::Unknown;
    std::vector<std::unique_ptr<Connection>> m_connections;
    bool m_failed = false;
    bool m_stopped = false;
    DownloadError m_error = DownloadError::None;
    long m_httpCode = 0;
    NetworkFailure m_network = NetworkFailure::Other;
    int m_systemError = 0;
    std::string m_detail;
    bool m_sizePending = false;
    bool m_dataPending = false;
    std::chrono::steady_clock::time_point m_lastReport;
    std::chrono::steady_clock::time_point m_stallSince; // start of the current stall window
    std::int64_t m_stallReceived = 0;                   // bytes received at its start
};
