#pragma once

#include "core/kernel/stringproperties.h"
#include "core/kernel/systemupdate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

class QThread;
class TNSession;
struct TNConnectParams;

class EKernel : public std::runtime_error
{
public:
    explicit EKernel(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum class TMainFormDateType { mfNone, mfSystem, mfBilling };

struct TMainFormFeatures
{
    TMainFormDateType DateType = TMainFormDateType::mfSystem;
};

class TInstanceInfo
{
public:
    QString InstanceGUID = QStringLiteral("91F2F3D4-E3FD-4A4D-BDEB-0135B00102AE");
    QString InstanceName = QStringLiteral("Zemora");
    QString InstanceConf() const { return QStringLiteral("kernel.ini"); }
    TMainFormFeatures MainFormFeatures;
};

// Identity of the program. The setters raise std::runtime_error on the values they refuse.
class TProductInfo
{
public:
    const QString &SystemName() const { return m_systemName; }
    void SetSystemName(const QString &name); // stored upper-cased
    const QString &ProductName() const { return m_productName; }
    void SetProductName(const QString &name); // stored upper-cased
    int SystemVersion() const { return m_systemVersion; }
    void SetSystemVersion(int version); // 1000..999999
    int ProductVersion() const { return m_productVersion; }
    void SetProductVersion(int version); // 10..99
    QDateTime ReleaseDate;
    QStringList PasswordXML; // the lines of the password list

    QString GetProductVersionText() const; // 13 gives 1.3
    QString GetSystemVersionText() const;  // 1320 gives 1.3.2.0
    QString GetTitle() const;              // product name and product version text
    QString GetVersionInfo() const;        // product and system version texts, release date

private:
    QString m_systemName = QStringLiteral("SYSTEM");
    QString m_productName = QStringLiteral("PRODUCT");
    int m_systemVersion = 1000;
    int m_productVersion = 10;
};

struct TCustomerInfo
{
    QString CustomerName = QStringLiteral("ZEMORA");
    QString ContractNo = QStringLiteral("0000");
};

// The program's kernel: identity, connection properties file, kernel.ini, the main session and
// its connection through the password list, and the update hand-over.
//
// Connect may run on a worker thread. It then only finds the working password row, on a
// connection of its own in that thread; the kernel's thread (the one that created it) opens the
// main session afterwards with OpenMainSession(), or takes that connection over as the main
// session (TakeOverMainSession). On the kernel's thread Connect opens the main session itself.
class TNKernel
{
public:
    // `folder`: the installation, where the connection properties file lives and the update
    // client finds the deploy program; empty: the executable's folder.
    explicit TNKernel(const QString &folder = {});
    ~TNKernel();
    TNKernel(const TNKernel &) = delete;
    TNKernel &operator=(const TNKernel &) = delete;

    // The framework's release and the database client library in use, e.g. "2015 M10 libpq 15.18".
    static QString KernelVersion();

    TInstanceInfo InstanceInfo;
    TProductInfo ProductInfo;
    TCustomerInfo CustomerInfo;

    // The main session; not owned (the system data module owns it).
    TNSession *GetDataBase() const { return m_dataBase; }
    void SetDataBase(TNSession *session) { m_dataBase = session; }
    // Raises EKernel "Database property missing." without a session.
    void CheckDataBase() const;

    TNRemoteConfig &RemoteConfig() { return m_remoteConfig; }
    TSystemUpdate &SystemUpdate() { return *m_systemUpdate; }

    // Reads "../INI/" + InstanceConf relative to the current directory; false when it cannot be
    // read or has no lines.
    bool LoadKernelIni();
    const QString &PrinterPath() const { return m_printerPath; }
    const QString &DefaultsPath() const { return m_defaultsPath; }
    const QString &DeployPath() const { return m_deployPath; }
    const QString &LocalPath() const { return m_localPath; }
    const QString &ErrorLogPath() const { return m_errorLogPath; }

    // Raises EKernel unless the user begins with APP or PDV and has a row in the password list.
    void ValidateDatabaseUser(const QString &userName) const;
    TNConnectParams BuildConnectString(const QString &password) const;
    void OpenSession(const TNConnectParams &params);
    // On a worker thread, `keepProbe` (when given) receives the connection that found the
    // password, still open, for that thread's further use; without it the connection is closed.
    bool Connect(QString &errorText, std::unique_ptr<TNSession> *keepProbe = nullptr);
    // After a Connect on another thread: opens the main session with the row it found.
    // Raises when there is none or the session cannot be opened.
    void OpenMainSession();
    // OpenMainSession in two halves: the session's parameters (raises when no row was found),
    // then the connection. In between, GetUpdateInfo() already names that session.
    void PrepareMainSession();
    void ConnectMainSession();
    // After a Connect on another thread that kept its connection, made its work tables and
    // moved it to the kernel's thread: the main session takes it over, with the parameters
    // OpenMainSession gives it. Raises when no row was found.
    void TakeOverMainSession(TNSession &connection);
    // The thread the kernel was created on, which owns the main session.
    QThread *Thread() const { return m_thread; }
    void Disconnect();

    TSystemUpdateInfo GetUpdateInfo() const;
    void ValidateUpdate();
    bool IsUpdateAvailable();
    // ValidateUpdate and IsUpdateAvailable on one session of the update client, for the request
    // `info` (taken with GetUpdateInfo() on the kernel's thread: this may run on another).
    bool CheckInstallation(const TSystemUpdateInfo &info);
    void BeginUpdate();

private:
    bool tryPassword(const QString &cipher, QString &errorText,
                     std::unique_ptr<TNSession> *keepProbe);

    TNSession *m_dataBase = nullptr;
    QThread *m_thread;
    TNRemoteConfig m_remoteConfig;
    std::unique_ptr<TSystemUpdate> m_systemUpdate;
    std::optional<QString> m_foundPassword; // by a Connect on another thread
    QString m_printerPath, m_defaultsPath, m_deployPath, m_localPath, m_errorLogPath;
    QString m_userXmlError, m_userNameError; // of the table NKERNEL
};
