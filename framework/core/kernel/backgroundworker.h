#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QThread;
class QTimer;

// Runs one handler per run in a new thread and reports the end on the owner's (UI) thread.
class TNBackgroundWorker : public QObject
{
public:
    using NotifyEvent = std::function<void(TNBackgroundWorker &)>;

    explicit TNBackgroundWorker(QObject *parent = nullptr);
    // Waits for a running handler to return (asking its thread to stop first); the end of that
    // run is not reported.
    ~TNBackgroundWorker() override;

    NotifyEvent OnExecute; // in the run's thread, or on the owner's thread when ThreadSafe
    NotifyEvent OnFinish;  // on the owner's thread after each run
    bool ThreadSafe = false;

    bool Running() const { return m_running; }
    int ProcessID() const { return m_processId; }
    const QString &LastError() const { return m_lastError; }
    bool IsProcessOk() const { return m_lastError.isEmpty(); }

    // Does nothing while a run is going on.
    void Run(int processId = 0);
    // Waits at most `ms` for the run to end and reports its end (OnFinish) before returning;
    // other events are not processed. True when no run is going on any more.
    bool WaitForEnd(int ms);
    // Runs and waits; with processMessages the owner's events are processed every 100 ms.
    bool RunAndWait(int processId, bool processMessages);
    bool RunAndWait(bool processMessages) { return RunAndWait(0, processMessages); }

private:
    void execute();
    void finishRun();

    QThread *m_thread = nullptr;
    bool m_running = false;
    int m_processId = 0;
    bool m_runThreadSafe = false;
    QString m_lastError;
};

// Repeats a worker run on a timer; a tick is skipped while a run is going on.
class TNEventManager : public QObject
{
public:
    using ExecuteEvent = std::function<void(TNEventManager &, bool &finished)>;
    using NotifyEvent = std::function<void(TNEventManager &)>;

    explicit TNEventManager(QObject *parent = nullptr);
    ~TNEventManager() override;

    ExecuteEvent OnExecute; // setting `finished` stops the timer after the run
    NotifyEvent OnFinish;
    bool Refresh = false; // process pending events before OnFinish

    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned ms); // below 1000 is stored as 1000
    bool ThreadSafe() const { return m_worker->ThreadSafe; }
    void SetThreadSafe(bool value) { m_worker->ThreadSafe = value; }
    bool Active() const;
    void SetActive(bool value); // from any thread
    bool LastFinished() const { return m_finished; }
    TNBackgroundWorker &Worker() { return *m_worker; }

private:
    void tick();

    QTimer *m_timer;
    TNBackgroundWorker *m_worker;
    unsigned m_interval = 1000;
    bool m_finished = false;
};
