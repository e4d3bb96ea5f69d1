#pragma once

#include "core/db/nsession.h"
#include "core/kernel/nkernel.h"
#include "core/session/nsysconnection.h"
#include "core/startup/napplication.h"
#include "ui/forms/exceptionboundary.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TNLogControl;
class TNTextReport;

// The system data module: the program's database session, kernel, session component and
// application component, with key generation, the global lock check and the error report of
// every unhandled exception. Created first and freed last; while it lives it is the
// application's exception handler.
class TDM_SYSTEM : public QObject
{
public:
    // `programFolder`: where the connection properties file lives (empty: the executable's).
    explicit TDM_SYSTEM(const QString &programFolder = {}, QObject *owner = nullptr);
    ~TDM_SYSTEM() override;

    TNSession DBSession;
    TNKernel Kernel;
    TNSysConnection Connection;
    TNApplication APP;

    // Unit texts.
    QString SSystemAlert, SAdminLock, SAuditLock, SErrLog, SNewLog;

    bool StartApplication();
    bool Logout(bool disconnect);
    bool Relogin();
    void ConnectionSessionFinished();
    bool CheckGlobalLock(QString &lockText);
    bool CallMaxId(const QString &table, const QString &fields, const QString &filter,
                   QStringList &list);
    bool NextKey(const QString &table, const QString &keyField, const QString &filter,
                 bool withCheckDigit, QString &key, QString &checkDigit);
    // DefaultPath := the kernel's printer (defaults) folder + "/"; left as it is when the kernel
    // names no folder.
    void SetReportPath(TNTextReport &report) const;
    void SetLogControlPath(TNLogControl &control) const;
    void HandleException(std::exception_ptr e);

    // The error report of `message`: its lines, the file name and the current unit's legal name.
    // The file is written into LogFolder() when it exists or can be created; false when the
    // report could not be built.
    bool BuildErrorReport(const QString &message, QString &fileName, QString &legalName,
                          QStringList &lines);

    // Where error reports go (LogPath() unless set) and the station name they carry.
    QString LogFolder() const { return m_logFolder; }
    void SetLogFolder(const QString &folder) { m_logFolder = folder; }
    QString StationName() const { return m_stationName; }
    void SetStationName(const QString &name) { m_stationName = name; }

private:
    QString userValue(const QString &column);
    bool writeReport(const QString &baseName, int number, const QStringList &lines,
                     QString &fileName) const;

    Zemora::ExceptionHandler m_previousHandler;
    QString m_logFolder;
    QString m_stationName;
};

extern TDM_SYSTEM *DM_SYSTEM;
