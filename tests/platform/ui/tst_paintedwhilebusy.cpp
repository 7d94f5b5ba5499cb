#include "platform/ui/PaintedWhileBusy.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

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
