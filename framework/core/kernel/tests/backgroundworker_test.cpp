#include "core/kernel/backgroundworker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// Processes events until `done` or the time runs out (a poll with a bound, not a fixed wait).
bool spinUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

} // namespace

TEST(BackgroundWorker, ErrorOfARunIsKeptUntilTheNextGoodRun)
{
    TNBackgroundWorker worker;
    bool fail = true;
    QThread *executeThread = nullptr;
    QList<QThread *> finishThreads;
    worker.OnExecute = [&](TNBackgroundWorker &w) {
        executeThread = QThread::currentThread();
        if (fail)
            throw std::runtime_error("Falha na etapa " + std::to_string(w.ProcessID()));
    };
    worker.OnFinish = [&](TNBackgroundWorker &w) {
        EXPECT_FALSE(w.Running());
        finishThreads.append(QThread::currentThread());
    };

    EXPECT_FALSE(worker.RunAndWait(7, true));
    EXPECT_FALSE(worker.IsProcessOk());
    EXPECT_EQ(worker.LastError(), QStringLiteral("Falha na etapa 7"));
    EXPECT_NE(executeThread, QThread::currentThread());
    ASSERT_EQ(finishThreads.size(), 1);
    EXPECT_EQ(finishThreads[0], QThread::currentThread());

    fail = false;
    EXPECT_TRUE(worker.RunAndWait(true));
    EXPECT_TRUE(worker.LastError().isEmpty());
    EXPECT_EQ(worker.ProcessID(), 0);
    EXPECT_EQ(finishThreads.size(), 2);

    // Without processing messages the end is still delivered, once.
    EXPECT_TRUE(worker.RunAndWait(3, false));
    EXPECT_EQ(finishThreads.size(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(finishThreads.size(), 3);
}

TEST(BackgroundWorker, SecondRunWhileRunningIsIgnoredAndThreadSafeRunsOnOwnerThread)
{
    TNBackgroundWorker worker;
    std::atomic<int> runs{0};
    QSemaphore gate; // the first run holds here until the second Run() was tried
    int finishes = 0;
    QThread *executeThread = nullptr;
    worker.OnExecute = [&](TNBackgroundWorker &) {
        ++runs;
        executeThread = QThread::currentThread();
        if (QThread::currentThread() != qApp->thread())
            gate.acquire();
    };
    worker.OnFinish = [&](TNBackgroundWorker &) { ++finishes; };
    worker.Run(1);
    worker.Run(2);
    EXPECT_TRUE(worker.Running());
    EXPECT_EQ(worker.ProcessID(), 1);
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return !worker.Running(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(finishes, 1);

    worker.ThreadSafe = true;
    for (const bool processMessages : {true, false}) {
        executeThread = nullptr;
        EXPECT_TRUE(worker.RunAndWait(processMessages));
        EXPECT_EQ(executeThread, QThread::currentThread());
    }
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(finishes, 3);
}

// The start-up repaints in slices while a step runs: a slice must end when the run does, its
// end reported, and last its whole bound only while the run goes on.
TEST(BackgroundWorker, WaitForEndReturnsWhenTheRunEndsAndReportsItsEnd)
{
    TNBackgroundWorker worker;
    QSemaphore gate;
    QList<QThread *> finishThreads;
    worker.OnExecute = [&](TNBackgroundWorker &) {
        if (QThread::currentThread() != qApp->thread())
            gate.acquire();
    };
    worker.OnFinish = [&](TNBackgroundWorker &) { finishThreads << QThread::currentThread(); };

    worker.Run(1);
    // The run holds at the gate: the wait lasts its bound (the bound under test; any machine
    // keeps the run there) and reports nothing.
    EXPECT_FALSE(worker.WaitForEnd(50));
    EXPECT_TRUE(worker.Running());
    EXPECT_TRUE(finishThreads.isEmpty());

    gate.release();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(worker.WaitForEnd(120000));
    EXPECT_LT(t.elapsed(), 60000) << "the wait outlasted the run";
    EXPECT_FALSE(worker.Running());
    ASSERT_EQ(finishThreads.size(), 1);
    EXPECT_EQ(finishThreads[0], QThread::currentThread());
    QCoreApplication::processEvents();
    EXPECT_EQ(finishThreads.size(), 1) << "the end is reported once";

    // A ThreadSafe run's handler is delivered on this thread by the wait itself.
    worker.ThreadSafe = true;
    worker.Run(2);
    t.restart();
    EXPECT_TRUE(worker.WaitForEnd(120000));
    EXPECT_LT(t.elapsed(), 60000);
    EXPECT_EQ(finishThreads.size(), 2);
    EXPECT_TRUE(worker.WaitForEnd(0)); // nothing running
}

TEST(BackgroundWorker, DestroyedWhileRunningReportsNothing)
{
    int finishes = 0;
    std::atomic<bool> ended{false};
    {
        TNBackgroundWorker worker;
        QSemaphore started;
        worker.OnExecute = [&](TNBackgroundWorker &) {
            started.release();
            // Busy until the destructor asks the thread to stop; nothing else can end it.
            while (!QThread::currentThread()->isInterruptionRequested())
                QThread::msleep(2);
            ended = true;
        };
        worker.OnFinish = [&](TNBackgroundWorker &) { ++finishes; };
        worker.Run();
        ASSERT_TRUE(started.tryAcquire(1, 30000)); // destroyed while the handler runs
    }
    EXPECT_TRUE(ended);
    QCoreApplication::processEvents();
    EXPECT_EQ(finishes, 0);

    {
        TNBackgroundWorker worker; // a ThreadSafe run whose call never reached the owner
        worker.ThreadSafe = true;
        worker.OnExecute = [&](TNBackgroundWorker &) { ++finishes; };
        worker.Run();
        // Lets the run's thread post its call before the destructor, the order this case is
        // about. Not a condition: the destructor must drop the call whether it was posted before
        // or while it waits, so a slower machine only takes the other order, never fails it.
        QThread::msleep(20);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(finishes, 0);
}

TEST(EventManager, IntervalHasAFloorOfOneSecond)
{
    TNEventManager m;
    EXPECT_EQ(m.Interval(), 1000u);
    m.SetInterval(500);
    EXPECT_EQ(m.Interval(), 1000u);
    m.SetInterval(1500);
    EXPECT_EQ(m.Interval(), 1500u);
}

TEST(EventManager, FinishedStopsTheTimerEvenWhenTheHandlerRaises)
{
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "raising" : "normal");
        TNEventManager m;
        m.Refresh = true;
        int executes = 0, finishes = 0;
        m.OnExecute = [&](TNEventManager &, bool &finished) {
            ++executes;
            if (executes == 2) {
                finished = true;
                if (raise)
                    throw std::runtime_error("sessão encerrada");
            }
        };
        m.OnFinish = [&](TNEventManager &) { ++finishes; };
        m.SetActive(true);
        ASSERT_TRUE(spinUntil([&] { return finishes == 2; }, 30000));
        // The stop was queued before the run's end was: the timer is off when OnFinish runs.
        EXPECT_FALSE(m.Active());
        EXPECT_TRUE(m.LastFinished());
        EXPECT_EQ(m.Worker().LastError(), raise ? QStringLiteral("sessão encerrada") : QString());
        // No further run once stopped: an absence can only be watched for a while, here longer
        // than an interval. A slower machine cannot make a run appear, only watch less closely.
        spinUntil([] { return false; }, 1300);
        EXPECT_EQ(executes, 2);
        EXPECT_EQ(finishes, 2);
    }
}

TEST(EventManager, RaisingHandlerWithoutFinishedKeepsTheTimerAndTicksSkipWhileRunning)
{
    // Declared before the manager: a run still going on at the end uses them until it returns.
    std::atomic<int> executes{0}, inside{0}, mostInside{0};
    QSemaphore gate; // each run holds here until the test lets it end
    QStringList errors;
    int ticks = 0;
    TNEventManager m;
    const auto releaseRuns = qScopeGuard([&gate] { gate.release(2); });
    QTimer *timer = m.findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
    m.OnExecute = [&](TNEventManager &, bool &) {
        ++executes;
        mostInside = std::max(mostInside.load(), ++inside);
        gate.acquire();
        --inside;
        throw std::runtime_error("falhou");
    };
    m.OnFinish = [&](TNEventManager &self) { errors.append(self.Worker().LastError()); };
    m.SetActive(true);
    ASSERT_TRUE(spinUntil([&] { return executes == 1; }, 30000));
    // A tick that falls inside the run is skipped: no second thread starts.
    ASSERT_TRUE(spinUntil([&] { return ticks >= 2; }, 30000));
    EXPECT_EQ(executes, 1);
    EXPECT_TRUE(errors.isEmpty());
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return executes == 2; }, 30000));
    EXPECT_TRUE(m.Active());
    EXPECT_EQ(mostInside, 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("falhou")});
    m.SetActive(false);
}
