#include "platform/ui/PaintedWhileBusy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>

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

} // namespace

PaintedWhileBusy::PaintedWhileBusy()
{
    if (busyDepth++ == 0)
        sinceEvents().start();
}

PaintedWhileBusy::~PaintedWhileBusy()
{
    --busyDepth;
}

void keepPainted()
{
    if (busyDepth > 0 && onWindowThread() && sinceEvents().elapsed() >= kPaintIntervalMs)
        processEvents();
}

bool paintingThrottled()
{
    return busyDepth > 0 && onWindowThread() && sinceEvents().elapsed() < kPaintIntervalMs;
}

void runKeepingPainted(const std::function<void()>& work)
{
    if (busyDepth == 0 || !onWindowThread()) {
        work();
        return;
    }
    std::future<void> done = std::async(std::launch::async, work);
    // Sleeps until the next round of events is due or the work is done.
    auto untilDue = [] {
        return std::chrono::milliseconds(
            std::max<qint64>(1, kPaintIntervalMs - sinceEvents().elapsed()));
    };
    while (done.wait_for(untilDue()) != std::future_status::ready)
        keepPainted();
    done.get();
}

} // namespace ui
