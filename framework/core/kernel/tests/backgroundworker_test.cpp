#include "core/kernel/backgroundworker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// Processes events until `done` or the time runs out.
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
    std::atomic<bool> release{false};
    int finishes = 0;
    QThread *executeThread = nullptr;
    worker.OnExecute = [&](TNBackgroundWorker &) {
        ++runs;
        executeThread = QThread::currentThread();
        while (!release)
            QThread::msleep(2);
    };
    worker.OnFinish = [&](TNBackgroundWorker &) { ++finishes; };
    worker.Run(1);
    worker.Run(2);
    EXPECT_TRUE(worker.Running());
    EXPECT_EQ(worker.ProcessID(), 1);
    release = true;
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

TEST(BackgroundWorker, DestroyedWhileRunningReportsNothing)
{
    int finishes = 0;
    std::atomic<bool> ended{false};
    {
        TNBackgroundWorker worker;
        worker.OnExecute = [&](TNBackgroundWorker &) {
            while (!QThread::currentThread()->isInterruptionRequested())
                QThread::msleep(2);
            ended = true;
        };
        worker.OnFinish = [&](TNBackgroundWorker &) { ++finishes; };
        worker.Run();
        QThread::msleep(20);
    }
    EXPECT_TRUE(ended);
    QCoreApplication::processEvents();
    EXPECT_EQ(finishes, 0);

    {
        TNBackgroundWorker worker; // a ThreadSafe run whose call never reached the owner
        worker.ThreadSafe = true;
        worker.OnExecute = [&](TNBackgroundWorker &) { ++finishes; };
        worker.Run();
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
        ASSERT_TRUE(spinUntil([&] { return finishes == 2; }, 5000));
        EXPECT_TRUE(spinUntil([&] { return !m.Active(); }, 100));
        EXPECT_TRUE(m.LastFinished());
        EXPECT_EQ(m.Worker().LastError(), raise ? QStringLiteral("sessão encerrada") : QString());
        // No further run once stopped.
        spinUntil([] { return false; }, 1300);
        EXPECT_EQ(executes, 2);
        EXPECT_EQ(finishes, 2);
    }
}

TEST(EventManager, RaisingHandlerWithoutFinishedKeepsTheTimerAndTicksSkipWhileRunning)
{
    TNEventManager m;
    std::atomic<int> executes{0}, inside{0}, mostInside{0};
    m.OnExecute = [&](TNEventManager &, bool &) {
        // Longer than a tick: the tick that falls inside is skipped, no second thread starts.
        ++executes;
        mostInside = std::max(mostInside.load(), ++inside);
        QThread::msleep(1200);
        --inside;
        throw std::runtime_error("falhou");
    };
    QStringList errors;
    m.OnFinish = [&](TNEventManager &self) { errors.append(self.Worker().LastError()); };
    m.SetActive(true);
    ASSERT_TRUE(spinUntil([&] { return executes == 2; }, 6000));
    EXPECT_TRUE(m.Active());
    EXPECT_EQ(mostInside, 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("falhou")});
    m.SetActive(false);
}
