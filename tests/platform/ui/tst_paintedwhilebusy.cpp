#include "platform/ui/PaintedWhileBusy.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Long work on the window thread inside an output: the events other than
// user input go on being processed.
class TestPaintedWhileBusy : public QObject
{
    Q_OBJECT

    // Posts a call to this thread's event queue; true once it ran.
    static std::shared_ptr<std::atomic<bool>> postFlag(QObject* context)
    {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            context, [ran] { *ran = true; }, Qt::QueuedConnection);
        return ran;
    }

  private Q_SLOTS:
    // Outside a busy scope nothing is processed and the work runs here.
    void outsideAScopeNothingChanges()
    {
        auto ran = postFlag(this);
        QThread::msleep(ui::kPaintIntervalMs + 20);
        ui::keepPainted();
        QVERIFY(!*ran);
        QThread* where = nullptr;
        ui::runKeepingPainted([&] { where = QThread::currentThread(); });
        QCOMPARE(where, QThread::currentThread());
        QCoreApplication::processEvents();
        QVERIFY(*ran);
    }

    // Inside one, keepPainted processes the queue once the interval has
    // passed, not before.
    void keepPaintedWaitsForTheInterval()
    {
        const ui::PaintedWhileBusy busy;
        auto early = postFlag(this);
        ui::keepPainted();
        QVERIFY(!*early);
        QThread::msleep(ui::kPaintIntervalMs + 20);
        ui::keepPainted();
        QVERIFY(*early);
    }

    // A long step runs on a thread of its own while the window thread goes on
    // processing events: the step here waits until the window thread has run
    // a posted call, which it could never do if the thread were blocked.
    void aLongStepLetsEventsThrough()
    {
        const ui::PaintedWhileBusy busy;
        auto ran = postFlag(this);
        QThread* where = nullptr;
        const bool sawEvents = ui::keepPaintedWhile([&] {
            where = QThread::currentThread();
            for (int i = 0; i < 500 && !*ran; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return ran->load();
        });
        QVERIFY(sawEvents);
        QVERIFY(where != QThread::currentThread());
    }

    // The steps of one busy time run on one kept thread (what one frees the
    // next reuses); a step started from the events processed while another
    // runs gets a thread of its own, and both finish.
    void stepsShareAKeptThread()
    {
        const ui::PaintedWhileBusy busy;
        std::thread::id first, second, nested;
        ui::runKeepingPainted([&] { first = std::this_thread::get_id(); });
        bool nestedDone = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
                ui::runKeepingPainted([&] { nested = std::this_thread::get_id(); });
                nestedDone = true;
            },
            Qt::QueuedConnection);
        std::atomic<bool> sawNested{false};
        ui::runKeepingPainted([&] {
            second = std::this_thread::get_id();
            for (int i = 0; i < 500 && nested == std::thread::id(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sawNested = nested != std::thread::id();
        });
        QVERIFY(sawNested);
        QVERIFY(nestedDone);
        QCOMPARE(second, first);
        QVERIFY(first != std::this_thread::get_id());
        QVERIFY(nested != first && nested != std::this_thread::get_id());
    }

    // betweenEvents runs on the window thread while the step runs and once
    // more after it has finished; outside a busy time never.
    void betweenEventsSeesTheStepsProgress()
    {
        std::atomic<int> reached{0};
        std::vector<int> seen;
        bool offThread = false;
        auto note = [&] {
            offThread =
                offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
            seen.push_back(reached);
        };
        {
            const ui::PaintedWhileBusy busy;
            ui::runKeepingPainted(
                [&] {
                    reached = 1;
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(3 * ui::kPaintIntervalMs));
                    reached = 2;
                },
                note);
        }
        QVERIFY(!offThread);
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.back(), 2);
        QVERIFY(std::count(seen.begin(), seen.end(), 1) >= 1);
        seen.clear();
        ui::runKeepingPainted([&] { reached = 3; }, note);
        QVERIFY(seen.empty());
    }

    // What the step throws reaches the caller, and its result is returned.
    void resultsAndErrorsReachTheCaller()
    {
        const ui::PaintedWhileBusy busy;
        QCOMPARE(ui::keepPaintedWhile([] { return std::string("卷零二"); }), std::string("卷零二"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 ui::runKeepingPainted([] { throw std::runtime_error("full"); }));
    }
};

QTEST_GUILESS_MAIN(TestPaintedWhileBusy)
#include "tst_paintedwhilebusy.moc"
