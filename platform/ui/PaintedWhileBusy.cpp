#include "platform/ui/PaintedWhileBusy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace ui
{

namespace
{

int busyDepth = 0;

QElapsedTimer& sinceEvents()
{
    static QElapsedTimer timer;
    return timer;
}

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sinceEvents().start();
}

// One thread kept for the long steps of a busy time, one step at a time. A
// thread allocates from a heap of its own, which no other thread reuses: a
// workbook built in one step and saved in the next writes the file into the
// memory the build let go, instead of into memory faulted in afresh.
class KeptWorker
{
  public:
    ~KeptWorker() { stop(); }

    // Hands `work` over, or returns false while another step is running.
    bool start(const std::function<void()>& work, std::future<void>* done)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_work)
                return false;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { serve(); });
            m_work = &work;
            m_done = std::promise<void>();
            *done = m_done.get_future();
        }
        m_wake.notify_one();
        return true;
    }

    // Ends the thread once its step is done.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_thread.joinable())
                return;
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
        m_stopping = false;
    }

  private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_work || m_stopping; });
            if (!m_work)
                return;
            const std::function<void()>* work = m_work;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                error = std::current_exception();
            }
            // Free again before the caller hears it is done, so that its
            // next step comes here too.
            lock.lock();
            m_work = nullptr;
            std::promise<void> done = std::move(m_done);
            lock.unlock();
            if (error)
                done.set_exception(error);
            else
                done.set_value();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    const std::function<void()>* m_work = nullptr;
    std::promise<void> m_done;
    bool m_stopping = false;
};

KeptWorker& keptWorker()
{
    static KeptWorker worker;
    return worker;
}

} // namespace

PaintedWhileBusy::PaintedWhileBusy()
{
    if (busyDepth++ == 0)
        sinceEvents().start();
}

PaintedWhileBusy::~PaintedWhileBusy()
{
    if (--busyDepth == 0)
        keptWorker().stop();
}

void keepPainted()
{
    if (onWindowThread() && busyDepth > 0 && sinceEvents().elapsed() >= kPaintIntervalMs)
        processEvents();
}

bool paintingThrottled()
{
    return onWindowThread() && busyDepth > 0 && sinceEvents().elapsed() < kPaintIntervalMs;
}

bool workMovesOffThread()
{
    return onWindowThread() && busyDepth > 0;
}

void runKeepingPainted(const std::function<void()>& work,
                       const std::function<void()>& betweenEvents)
{
    if (!workMovesOffThread()) {
        work();
        return;
    }
    // A step started from the events of another one gets a thread of its own.
    std::future<void> done;
    if (!keptWorker().start(work, &done))
        done = std::async(std::launch::async, work);
    // Sleeps until the next round of events is due or the work is done.
    auto untilDue = [] {
        return std::chrono::milliseconds(
            std::max<qint64>(1, kPaintIntervalMs - sinceEvents().elapsed()));
    };
    while (done.wait_for(untilDue()) != std::future_status::ready) {
        if (betweenEvents)
            betweenEvents();
        keepPainted();
    }
    if (betweenEvents)
        betweenEvents();
    done.get();
}

} // namespace ui
