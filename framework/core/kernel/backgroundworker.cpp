#include "core/kernel/backgroundworker.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

TNBackgroundWorker::TNBackgroundWorker(QObject *parent) : QObject(parent) {}

TNBackgroundWorker::~TNBackgroundWorker()
{
    if (m_thread) {
        m_thread->requestInterruption();
        // A ThreadSafe run waits for this thread: drop its pending call so that it returns.
        do
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        while (!m_thread->wait(QDeadlineTimer(20)));
        delete m_thread;
    }
}

void TNBackgroundWorker::Run(int processId)
{
    if (m_running)
        return;
    m_running = true;
    m_processId = processId;
    if (m_thread) { // the previous run's thread has ended: its end was reported
        m_thread->wait();
        delete m_thread;
    }
    const bool threadSafe = ThreadSafe;
    m_runThreadSafe = threadSafe;
    m_thread = QThread::create([this, threadSafe] {
        if (threadSafe)
            QMetaObject::invokeMethod(
                this, [this] { execute(); }, Qt::BlockingQueuedConnection);
        else
            execute();
        QMetaObject::invokeMethod(
            this, [this] { finishRun(); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void TNBackgroundWorker::execute()
{
    if (!OnExecute)
        return;
    m_lastError.clear();
    try {
        OnExecute(*this);
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("Erro desconhecido.");
    } catch (...) {
        m_lastError = QStringLiteral("Erro desconhecido.");
    }
}

void TNBackgroundWorker::finishRun()
{
    m_running = false;
    if (OnFinish)
        OnFinish(*this);
}

bool TNBackgroundWorker::WaitForEnd(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (m_running) {
        // This worker's own calls: the handler of a ThreadSafe run, the end of the run.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!m_running || deadline.hasExpired() || !m_thread)
            break;
        // A ThreadSafe run's thread waits for this one: look at its calls again soon.
        m_thread->wait(m_runThreadSafe ? QDeadlineTimer(qMin<qint64>(10, deadline.remainingTime()))
                                       : deadline);
    }
    return !m_running;
}

bool TNBackgroundWorker::RunAndWait(int processId, bool processMessages)
{
    Run(processId);
    while (m_running) {
        if (processMessages) {
            QCoreApplication::processEvents();
            if (m_running)
                QThread::msleep(100);
        } else {
            // Without processing other events: deliver this worker's own calls (the handler of
            // a ThreadSafe run, the end of the run).
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
            if (m_running && m_thread)
                m_thread->wait(QDeadlineTimer(10));
        }
    }
    return IsProcessOk();
}

TNEventManager::TNEventManager(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_worker(new TNBackgroundWorker(this))
{
    m_timer->setInterval(int(m_interval));
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_worker->OnExecute = [this](TNBackgroundWorker &) {
        if (!OnExecute)
            return;
        bool finished = false;
        struct StopWhenFinished
        {
            TNEventManager *self;
            bool &finished;
            ~StopWhenFinished()
            {
                self->m_finished = finished;
                if (finished)
                    self->SetActive(false);
            }
        } guard{this, finished};
        OnExecute(*this, finished);
    };
    m_worker->OnFinish = [this](TNBackgroundWorker &) {
        if (!OnFinish)
            return;
        if (Refresh) {
            try {
                QCoreApplication::processEvents();
            } catch (...) {
                OnFinish(*this);
                throw;
            }
        }
        OnFinish(*this);
    };
}

TNEventManager::~TNEventManager()
{
    m_timer->stop();
    delete m_worker; // waits for a run in progress; its end is not reported
    m_worker = nullptr;
}

void TNEventManager::SetInterval(unsigned ms)
{
    m_interval = std::max(ms, 1000u);
    m_timer->setInterval(int(m_interval));
}

bool TNEventManager::Active() const
{
    return m_timer->isActive();
}

void TNEventManager::SetActive(bool value)
{
    if (QThread::currentThread() != thread()) {
        // Queued before the run's end, so no tick starts a new run in between.
        QMetaObject::invokeMethod(
            this, [this, value] { SetActive(value); }, Qt::QueuedConnection);
        return;
    }
    if (value)
        m_timer->start();
    else
        m_timer->stop();
}

void TNEventManager::tick()
{
    if (!m_worker->Running())
        m_worker->Run(0);
}
