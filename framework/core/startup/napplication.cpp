/*
 * Runs the client's start-up as a chain of steps that stops at the first failure, and forwards
 * requests for windows to installable hooks. The slow steps run on one background worker while the
 * calling thread repaints and waits. Step 1 leaves its connection, check result and login reads in
 * members; the calling thread then adopts the connection, and step 2 turns the stored check result
 * into UpdateAvailable or an error. While step 1 runs, its two progress flags are shared under
 * m_stepMutex; the other results are read only after the worker has ended. Connection, its kernel
 * and the kernel's database must be set before Start.
 */
#include "core/startup/napplication.h"

#include "core/common/nfiles.h"
#include "core/common/nsys.h"
#include "core/db/nsession.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/nmessages.h"
#include "core/session/nsysconnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

TNApplication::TNApplication()
    : Arguments(QCoreApplication::arguments().mid(1)),
      m_worker(std::make_unique<TNBackgroundWorker>()), m_table(QStringLiteral("NAPPLICATION"))
{
    m_worker->ThreadSafe = false;
    m_worker->OnExecute = [this](TNBackgroundWorker &worker) { StartStep(worker); };
    m_worker->OnFinish = [](TNBackgroundWorker &) {};
}

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// TNBackgroundWorker type, which the header only forward declares.
TNApplication::~TNApplication() = default;

QString TNApplication::Text(const char *key) const
{
    return m_table.Get(QString::fromLatin1(key));
}

// The order matters: each test dereferences what the one before it has just proved non-null.
void TNApplication::CheckProperties() const
{
    if (!Connection)
        throw std::runtime_error("Connection property missing.");
    if (!Connection->Kernel)
        throw std::runtime_error("Kernel property missing.");
    if (!Connection->Kernel->GetDataBase())
        throw std::runtime_error("Database conenction missing.");
}

TNKernel &TNApplication::Kernel() const
{
    CheckProperties();
    return *Connection->Kernel;
}

void TNApplication::ShowCalculator()
{
    if (Applets.Calculator)
        Applets.Calculator();
}

void TNApplication::ShowCalendar()
{
    CheckProperties();
    if (Applets.Calendar)
        Applets.Calendar(*Connection);
}

void TNApplication::ShowNotepad()
{
    CheckProperties();
    if (Applets.Notepad)
        Applets.Notepad();
}

void TNApplication::ShowViews(QMenu *menu)
{
    CheckProperties();
    if (Applets.Views)
        Applets.Views(menu);
}

void TNApplication::ShowErrorReport(const QStringList &texts)
{
    if (Applets.ErrorReport)
        Applets.ErrorReport(texts);
}

int TNApplication::ShowExitDialog(int runningTasks)
{
    return Applets.ExitDialog ? Applets.ExitDialog(runningTasks) : 2;
}

int TNApplication::ShowAdminDialog()
{
    return Applets.AdminDialog ? Applets.AdminDialog() : 0;
}

void TNApplication::ShowSessionEnded(const QString &productName)
{
    if (Applets.SessionEnded)
        Applets.SessionEnded(productName);
}

void WriteManifest(const TProductInfo &product)
{
    const QString fileName = CurrentDirPath() + ExeFileName() + QStringLiteral(".manifest");
    const QStringList lines{product.SystemName(), product.ProductName(),
                            QString::number(product.SystemVersion()),
                            product.ReleaseDate.toString(QStringLiteral("dd/MM/yyyy"))};
    // The last line ends in CR LF too, so version 1320 released on 19 October 2021 ends the file
    // with "1320", CR LF, "19/10/2021", CR LF.
    const QByteArray data = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    QString error;
    if (!WriteWholeFile(fileName, data, &error))
        throw std::runtime_error(error.toStdString());
}

bool TNApplication::HandleManifestSwitch()
{
    // The comparison is exact and case-sensitive: "-MANIFEST", or "-manifest" followed by another
    // parameter, gives a normal start.
    if (Arguments.size() != 1 || Arguments.first() != QLatin1String("-manifest"))
        return false;
    // Missing properties and a failed write both end up here and are dropped; the result is still
    // true, so Start ends without a message or a login.
    try {
        WriteManifest(Kernel().ProductInfo);
    } catch (const std::exception &) {
    }
    return true;
}

void TNApplication::ConnectStep(TNKernel &kernel)
{
    // Its destructor signals the end of the step on every way out, exceptions included, so the
    // thread waiting in RunConnectStep wakes at once instead of sitting out its slice.
    struct StepOver
    {
        TNApplication &app;
        ~StepOver()
        {
            const std::lock_guard lock(app.m_stepMutex);
            app.m_stepOver = true;
            app.m_stepChanged.notify_all();
        }
    } over{*this};
    // Start can run more than once on the same object, so results of an earlier run are cleared
    // before anything here can fail.
    m_checked = false;
    m_checkFailure = nullptr;
    m_loginReads.reset();
    std::unique_ptr<TNSession> probe;
    QString error;
    if (!kernel.Connect(error, &probe))
        throw std::runtime_error(error.toStdString());
    // Without a connection to hand over, m_checked stays false: RunConnectStep then opens the main
    // session itself and step 2 performs the check.
    if (!probe) {
        kernel.RemoteConfig().Save();
        return;
    }
    TSystemUpdateInfo request = kernel.GetUpdateInfo();
    request.uiPassword = probe->Params().password;
    // The connection that found the password becomes the main session. Its work tables are left
    // to the login, which makes them while its dialog waits for the user; the installation check
    // runs on it here while the properties file is written on a thread of its own (a failure to
    // write it still ends the step, before the check's).
    probe->DeferWorkTables();
    {
        const std::lock_guard lock(m_stepMutex);
        m_credentialsFound = true;
        m_stepChanged.notify_all();
    }
    // Declared outside the block so that it outlives the saving thread. The jthread joins at the
    // closing brace, which is why the value can be read below without a lock.
    std::exception_ptr saveFailure;
    {
        std::jthread save([&] {
            try {
                kernel.RemoteConfig().Save();
            } catch (...) {
                // An exception leaving a thread's function would terminate the program, so it is
                // carried over to the worker and rethrown there.
                saveFailure = std::current_exception();
            }
        });
        try {
            m_checkVerdict = kernel.SystemUpdate().CheckInstallation(*probe, request);
        } catch (...) {
            // Kept instead of thrown: a failure to save must win over it, and step 2 is the one
            // that reports it.
            m_checkFailure = std::current_exception();
        }
        // A start that goes on to the login has its reads taken here, in one statement, while
        // the UI thread builds the login dialog.
        if (!m_checkFailure && !m_checkVerdict)
            m_loginReads = Connection->ReadLoginAhead(*probe);
    }
    if (saveFailure) {
        m_checkFailure = nullptr;
        m_loginReads.reset();
        std::rethrow_exception(saveFailure);
    }
    // Set only once the file is saved, since it tells step 2 that the stored verdict or failure is
    // valid.
    m_checked = true;
    probe->MoveToThread(kernel.Thread());
    m_mainConnection = std::move(probe);
}

void TNApplication::StartStep(TNBackgroundWorker &worker)
{
    TNKernel &kernel = *Connection->Kernel;
    // Step 0 matches no case and ends at once.
    switch (worker.ProcessID()) {
    case 1:
        ConnectStep(kernel);
        break;
    case 2:
        if (m_checked) {
            // The stored result is used once; a later step 2 without a fresh check asks the kernel
            // again.
            m_checked = false;
            if (m_checkFailure)
                std::rethrow_exception(std::exchange(m_checkFailure, nullptr));
            UpdateAvailable = m_checkVerdict;
        } else {
            UpdateAvailable = kernel.CheckInstallation(m_checkRequest);
        }
        break;
    default:
        break;
    }
}

bool TNApplication::RunStartStep(int step, const QString &caption,
                                 const std::function<void()> &meanwhile)
{
    const auto repaint = [&] {
        if (StartDialog)
            StartDialog(caption);
        else
            QCoreApplication::processEvents();
    };
    m_worker->Run(step);
    if (meanwhile) {
        repaint();
        meanwhile();
    }
    // Each slice ends early when the worker does. The first comes before the first repaint: a
    // step that is over within it (step 0 does nothing) leaves the start dialog to the next
    // step, which builds it while its worker connects.
    m_worker->WaitForEnd(250);
    // A step of about 600 ms started without `meanwhile` is repainted twice, after roughly 250 and
    // 500 ms, and the third wait ends early with the worker.
    while (m_worker->Running()) {
        repaint();
        m_worker->WaitForEnd(250);
    }
    return m_worker->LastError().isEmpty();
}

bool TNApplication::RunConnectStep(TNKernel &kernel, QString &failure)
{
    {
        // Must come before the worker starts: flags left from an earlier start would end the first
        // wait immediately and build the login dialog before a password is found.
        const std::lock_guard lock(m_stepMutex);
        m_credentialsFound = m_stepOver = false;
    }
    m_mainConnection.reset();
    Connection->SetLoginReads(std::nullopt);
    QString caption = Text("SConnecting");
    const auto repaint = [&] {
        if (StartDialog)
            StartDialog(caption);
        else
            QCoreApplication::processEvents();
    };
    m_worker->Run(1);
    bool found = false;
    while (m_worker->Running()) {
        repaint();
        if (!found) {
            std::unique_lock lock(m_stepMutex);
            // The slice ends early when the credentials are found or the step is over.
            m_stepChanged.wait_for(lock, std::chrono::milliseconds(250),
                                   [this] { return m_credentialsFound || m_stepOver; });
            if (m_credentialsFound) {
                found = true;
                caption = Text("SCheckUpdate");
                // Building the dialog can take a while, and the worker needs this mutex to signal
                // the end of its step.
                lock.unlock();
                // While the worker checks the installation and reads what the login reads, this
                // thread builds the login dialog that follows, then waits for the worker's end;
                // the new caption is shown at the next slice, when the worker is still at work.
                try {
                    if (Connection->PrepareLoginDialog)
                        Connection->PrepareLoginDialog(*Connection);
                } catch (const std::exception &) { // built again, and its failure shown, at the
                                                   // login
                }
            } else if (!m_stepOver) {
                // The timed wait above already used up this slice, so go straight to the next
                // repaint. A step that ended without finding credentials falls through and waits
                // for the worker itself.
                continue;
            }
        }
        m_worker->WaitForEnd(250);
    }
    // Moved into a local so the member is empty again and whatever remains of the connection is
    // released on every return below.
    const std::unique_ptr<TNSession> connection = std::move(m_mainConnection);
    if (!m_worker->LastError().isEmpty()) {
        failure = m_worker->LastError();
        return false;
    }
    try {
        if (connection) {
            kernel.TakeOverMainSession(*connection);
            // The exchange empties the member; moving from an optional alone would leave it
            // holding a moved-from value.
            Connection->SetLoginReads(std::exchange(m_loginReads, std::nullopt));
        } else {
            kernel.PrepareMainSession();
            // Stored for step 2, which passes it to the kernel's check because step 1 made none.
            m_checkRequest = kernel.GetUpdateInfo();
            kernel.ConnectMainSession();
        }
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool TNApplication::AskUpdate()
{
    const QString text =
        FormatMessage(Text("SCanUpdate"), {Connection->Kernel->ProductInfo.ProductName()});
    // Without the hook the && yields false, which counts as a "no".
    return AskYesNo && AskYesNo(text, Text("SUpdateHeader"));
}

void TNApplication::ShowError(const QString &text)
{
    if (MessageBox)
        MessageBox(text, Text("SAlertHeader"), true);
    else
        qWarning("%s", qPrintable(text));
}

void TNApplication::ShowWarning(const QString &text)
{
    if (MessageBox)
        MessageBox(text, Text("SAlertHeader"), false);
    else
        qWarning("%s", qPrintable(text));
}

// Returns true only when the login succeeds. A written manifest, a cancelled configuration, a
// failed step and an available update, whether accepted or declined, all give false.
bool TNApplication::Start()
{
    if (HandleManifestSwitch())
        return false;
    TNKernel &kernel = Kernel();

    TNRemoteConfig &config = kernel.RemoteConfig();
    config.Load();
    if (config.IsEmpty() || config.IsResetPending()) {
        if (!ConfigDialog || !ConfigDialog(*this))
            return false;
    }

    QString failure;
    bool ok = RunStartStep(0, Text("SStarting"));
    if (ok)
        ok = RunConnectStep(kernel, failure);
    else
        failure = m_worker->LastError();
    // The short circuit keeps step 2 from running after a failed step 1, whose error text is
    // already in `failure`.
    if (ok && !RunStartStep(2, Text("SCheckUpdate"))) {
        ok = false;
        failure = m_worker->LastError();
    }
    // Hidden on success and failure alike, before an error, the update question or the login is
    // shown.
    if (HideStartDialog)
        HideStartDialog();

    if (!ok) {
        ShowError(FormatMessage(Text("SInit"), {failure}));
        return false;
    }

    if (UpdateAvailable) {
        if (!AskUpdate())
            return false;
        try {
            kernel.BeginUpdate();
        } catch (const std::exception &e) {
            // A failed hand-over is shown as a warning, yet the start still ends: the installed
            // version is not used to log in once the update was accepted.
            ShowWarning(FormatMessage(Text("SUpdateError"), {QString::fromUtf8(e.what())}));
            return false;
        }
        // The program is terminating: no login.
        return false;
    }

    try {
        return Connection->Login();
    } catch (const std::exception &e) {
        // Failures of the login carry the same SInit text as those of the steps, so the user sees
        // one form of start-up error.
        ShowError(FormatMessage(Text("SInit"), {QString::fromUtf8(e.what())}));
        return false;
    }
}
