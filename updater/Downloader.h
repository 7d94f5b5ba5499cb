#pragma once

#include "updater/DownloadTransfer.h"
#include "updater/StatusSnapshot.h"
#include "updater/TaskParam.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// The download object: runs one task at a time on a control thread of its own, which drives
// all connections of the task through one libcurl multi handle and calls the task's status
// and log routines. Owner-side calls come from one thread (the window thread).
class Downloader
{
  public:
    Downloader();
    ~Downloader(); // stops a running task
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Starts a task with a copy of `param`. False when a task of this object is still running,
    // the call comes from the task's own thread, the address is not http:// or https://, the
    // flags lack TaskParam::kFlagToFile, the local file is empty, or no thread could be started.
    bool startDownloadTask(const TaskParam& param);

    // True with the running task's counters in `snapshot`; false, `snapshot` unchanged, when
    // no task runs.
    bool takeStatusSnapshot(StatusSnapshot& snapshot) const;

    // Kind 1: total size in bytes (-1 while unknown); kind 2: bytes received. -1 for a snapshot
    // that was not taken or another kind. The index is not used by these kinds.
    static std::int64_t readStatusValue(const StatusSnapshot& snapshot, int kind, int index);

    // Bytes received since the previous call; the count restarts at 0. 0 when no task runs.
    std::int64_t bytesSinceLastCall();

    // Stops a running task: waits at most the task's stop wait for its end, then joins the
    // control thread (status 4, outcome Stopped, has been reported when this returns). Called
    // from the task's own thread it only asks for the stop.
    void stopDownloadTask();

    // True from a successful start until the task has ended.
    bool isRunning() const { return m_running.load(); }

  private:
    void runTask(TaskParam param);
    void joinFinished();

    TransferCounters m_counters;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    CURLM* m_multi = nullptr;
    int m_stopWaitMs = 1000;
    std::mutex m_endMutex;
    std::condition_variable m_endSignal;
    bool m_ended = true;
};
