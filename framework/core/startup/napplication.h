#pragma once

#include "core/common/ni18n.h"
#include "core/kernel/systemupdate.h"
#include "core/session/nsysconnection.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QMenu;
class TNBackgroundWorker;
class TNKernel;
class TNSession;
class TProductInfo;

// The application component: the client's start-up (manifest switch, connection properties,
// connection and installation check on a background worker behind the start dialog, update
// question and hand-over, login).
//
// The windows it shows live in the widget library, which installs them as the hooks below
// (InstallApplicationDialogs in framework/ui/config). Without hooks the configuration form and
// the update question answer "cancel"/"no", messages go to qWarning, the applets do nothing
// and the exit and administration dialogs answer "continue" and "cancel".
//
// Threads: step 1 finds the working credentials on a connection of the worker's own and checks
// the installation there; the calling (UI) thread then takes that connection over as the main
// session (one login per start), its work tables left to the login; step 2 reports the check.
class TNApplication
{
public:
    TNApplication();
    ~TNApplication();
    TNApplication(const TNApplication &) = delete;
    TNApplication &operator=(const TNApplication &) = delete;

    TNSysConnection *Connection = nullptr; // not owned

    // Command-line parameters without the program name; by default the running program's.
    QStringList Arguments;

    // Hooks of the widget library.
    std::function<bool(TNApplication &)> ConfigDialog;       // true: configured and saved
    std::function<void(const QString &caption)> StartDialog; // shows it, processes events
    std::function<void()> HideStartDialog;
    std::function<bool(const QString &text, const QString &header)> AskYesNo; // default No
    std::function<void(const QString &text, const QString &header, bool stop)> MessageBox;

    // The applets and system dialogs that forms and the shell open through the application.
    struct TApplets
    {
        std::function<void()> Calculator;
        std::function<void(TNSysConnection &)> Calendar;
        std::function<void()> Notepad;
        std::function<void(QMenu *)> Views;
        std::function<void(const QStringList &)> ErrorReport;
        std::function<int(int runningTasks)> ExitDialog;
        std::function<int()> AdminDialog;
        std::function<void(const QString &productName)> SessionEnded;
    } Applets;

    bool UpdateAvailable = false;

    // Raises std::runtime_error when Connection, its kernel or the kernel's session is missing.
    void CheckProperties() const;
    TNKernel &Kernel() const;

    bool Start();
    bool HandleManifestSwitch();
    // Runs `step` on the worker behind the start dialog; `meanwhile`, when given, runs on this
    // thread once the worker has started and the dialog shows `caption`.
    bool RunStartStep(int step, const QString &caption,
                      const std::function<void()> &meanwhile = {});
    bool AskUpdate();
    void ShowError(const QString &text);
    void ShowWarning(const QString &text);

    void ShowCalculator();
    // Raise as CheckProperties does.
    void ShowCalendar();
    void ShowNotepad();
    void ShowViews(QMenu *menu);
    // Explanation, log-file name, report text, mail-subject suffix.
    void ShowErrorReport(const QStringList &texts);
    // 0 exit, 1 new login, 2 continue, 3 restart.
    int ShowExitDialog(int runningTasks);
    // 0 cancel, 1 connection configuration, 2 system update.
    int ShowAdminDialog();
    void ShowSessionEnded(const QString &productName);

    TNBackgroundWorker &Worker() { return *m_worker; }
    QString Text(const char *key) const;

private:
    void StartStep(TNBackgroundWorker &worker);
    void ConnectStep(TNKernel &kernel);
    // Runs step 1 and takes its connection over as the main session; false with `failure` set
    // when either failed (the step's error first).
    bool RunConnectStep(TNKernel &kernel, QString &failure);

    std::unique_ptr<TNBackgroundWorker> m_worker;
    TSystemUpdateInfo m_checkRequest; // step 2's when step 1 did not check, taken on this thread
    // Step 1's progress: set under the mutex when the credentials are found and saved, and
    // when the step is over.
    std::mutex m_stepMutex;
    std::condition_variable m_stepChanged;
    bool m_credentialsFound = false;
    bool m_stepOver = false;
    // Step 1's installation check, reported by step 2 (the threads run one after the other).
    bool m_checked = false;
    bool m_checkVerdict = false;
    std::exception_ptr m_checkFailure;
    // Step 1's connection for the main session, handed to this thread.
    std::unique_ptr<TNSession> m_mainConnection;
    // The login's reads, taken by step 1 on the main session after a passing check.
    std::optional<TNSysConnection::TLoginReads> m_loginReads;
    Ti18n m_table;
};

// The build manifest "<EXE>.manifest" in the current directory: system name, product name,
// system version and release date (dd/MM/yyyy), CR LF. Replaces an existing file; raises
// std::runtime_error when it cannot be written.
void WriteManifest(const TProductInfo &product);
