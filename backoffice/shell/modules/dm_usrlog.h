#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class TDM_SYSTEM;
class TNQuery;

// One audit entry: Kind 0 insert, 1 change, 2 delete.
struct TArchLogInfo
{
    quint8 Kind = 0;
    QString ObjectText;
    QString Code;
    QString Instance;
    QString Module;
    QString OldValue;
    QString NewValue;
};

// The user's recorded current task; Found tells whether a row was read.
struct TUserLogInfo
{
    QString Instance;
    QDateTime Date;
    QString Time;
    QString Task;
    QString Host;
    bool Found = false;
};

// The user-log data module: the current task of a user and the audit trail, on the system
// module's session and connection.
class TDM_USRLOG : public QObject
{
public:
    explicit TDM_USRLOG(TDM_SYSTEM &system, QObject *owner = nullptr);
    ~TDM_USRLOG() override;

    TNQuery *QRY_USUARIO_TAREFA_;

    // Raises what the procedure raises.
    bool SetUserTask(int userId, const QString &task, bool mode, const QString &instance);
    bool RecordCurrentTask(int userId, const QString &task, const QString &instance);
    void ReadUserTask(int userId, TUserLogInfo &info);
    // False on any error; nothing is shown.
    bool WriteAudit(const TArchLogInfo &info);

private:
    TDM_SYSTEM &m_system;
};

extern TDM_USRLOG *DM_USRLOG;
