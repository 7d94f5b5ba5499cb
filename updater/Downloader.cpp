/*
 * Runs one download task at a time on a control thread. startDownloadTask checks the task, resets
 * the shared counters, makes a libcurl multi handle and starts runTask, which drives a
 * DownloadTransfer and then reports the end. The owner thread reads progress from the atomic
 * counters, and stopDownloadTask sets the stop flag, wakes the multi handle and joins.
 * joinFinished both joins and frees the multi handle, so each new start and the destructor first
 * clear the previous task.
 */
#include "updater/Downloader.h"

#include <chrono>

namespace
{

bool hasHttpScheme(const std::string& url)
{
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

void initCurlOnce()
{
    static std::once_flag once;
    // call_once runs libcurl's global setup a single time, however many Downloader objects are
    // built and from whichever thread.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

Downloader::Downloader()
{
    initCurlOnce();
}

Downloader::~Downloader()
{
    stopDownloadTask();
    joinFinished();
}

bool Downloader::startDownloadTask(const TaskParam& param)
{
    if (m_running.load())
        return false;
    // A thread cannot join itself (std::thread::join throws), so a start called from the task's
    // own status routine is refused before joinFinished.
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        return false;
    joinFinished();
    if (!hasHttpScheme(param.url) || !(param.flags & TaskParam::kFlagToFile) ||
        param.localFile.empty())
        return false;
    m_multi = curl_multi_init();
    if (!m_multi)
        return false;
    m_counters.total.store(-1);
    m_counters.received.store(0);
    m_counters.sinceLastCall.store(0);
    m_counters.stopRequested.store(false);
    m_stopWaitMs = param.stopWaitMs;
    {
        std::lock_guard lock(m_endMutex);
        m_ended = false;
    }
    m_running.store(true);
    try {
        // The thread gets its own copy of param; if it cannot start, the multi handle made above
        // is freed so nothing of the failed start remains.
        m_thread = std::thread(&Downloader::runTask, this, param);
    } catch (const std::system_error&) {
        m_running.store(false);
        m_ended = true;
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
        return false;
    }
    return true;
}

void Downloader::runTask(TaskParam param)
{
    DownloadReport report;
    {
        // The transfer's lifetime ends in this scope, before m_running drops and the end is
        // reported.
        DownloadTransfer transfer(param, m_multi, m_counters);
        report = transfer.run();
    }
    m_running.store(false);
    if (param.statusRoutine)
        param.statusRoutine(kStatusEnded, report);
    {
        std::lock_guard lock(m_endMutex);
        m_ended = true;
    }
    m_endSignal.notify_all();
}

bool Downloader::takeStatusSnapshot(StatusSnapshot& snapshot) const
{
    if (!m_running.load())
        return false;
    snapshot.taken = true;
    snapshot.total = m_counters.total.load();
    snapshot.received = m_counters.received.load();
    return true;
}

std::int64_t Downloader::readStatusValue(const StatusSnapshot& snapshot, int kind, int /*index*/)
{
    if (!snapshot.taken)
        return -1;
    if (kind == 1)
        return snapshot.total;
    if (kind == 2)
        return snapshot.received;
    return -1;
}

std::int64_t Downloader::bytesSinceLastCall()
{
    if (!m_running.load())
        return 0;
    // exchange reads and zeroes in one step, so bytes counted between a read and a reset are not
    // lost.
    return m_counters.sinceLastCall.exchange(0);
}

void Downloader::stopDownloadTask()
{
    if (!m_thread.joinable())
        return;
    m_counters.stopRequested.store(true);
    if (m_thread.get_id() == std::this_thread::get_id())
        return;
    // Interrupts a curl_multi_poll on this handle so the control thread sees the stop flag without
    // waiting for network activity.
    curl_multi_wakeup(m_multi);
    {
        std::unique_lock lock(m_endMutex);
        // Returns once the task has signalled its end or after the stop wait; joinFinished below
        // then joins the thread either way.
        m_endSignal.wait_for(lock, std::chrono::milliseconds(m_stopWaitMs),
                             [this] { return m_ended; });
    }
    joinFinished();
}

void Downloader::joinFinished()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_multi) {
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
    }
}
