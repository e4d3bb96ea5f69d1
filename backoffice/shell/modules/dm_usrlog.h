#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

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
    // The user's task as ReadUserTask gives it, but without reading it where this module wrote
    // or read it last in the current login: nothing else writes a user's task while he is
    // logged in (a second login of his ends this one). Taken from a write, Date, Time and Host
    // stay empty (the server set them).
    void CurrentUserTask(int userId, TUserLogInfo &info);
    // False on any error; nothing is shown.
    bool WriteAudit(const TArchLogInfo &info);

    // Between BeginTaskSwitch and EndTaskSwitch (one form hidden, another shown) the task the
    // hidden form records (HoldCurrentTask) is held back: the shown form's write replaces it, and
    // if that write fails the held task is written instead before the failure goes on. Any other
    // use of the user's task writes the held one first; EndTaskSwitch writes what is still held
    // and raises what the procedure raises. Switches may nest.
    void BeginTaskSwitch();
    void EndTaskSwitch();
    // RecordCurrentTask, held back inside a task switch (true: taken as found, as the last write).
    bool HoldCurrentTask(int userId, const QString &task, const QString &instance);
    // Writes the held task, if any; raises what the procedure raises.
    void WriteHeldTask();

private:
    void keepTask(int userId, const TUserLogInfo &info);
    bool callTask(int userId, const QString &task, bool mode, const QString &instance);

    TDM_SYSTEM &m_system;
    struct TKnownTask
    {
        int UserID = -1;
        int Ticket = 0;
        TUserLogInfo Info;
    };
    std::optional<TKnownTask> m_known;
    struct THeldTask
    {
        int UserID = -1;
        QString Task;
        QString Instance;
    };
    std::optional<THeldTask> m_held;
    int m_switches = 0;
};

extern TDM_USRLOG *DM_USRLOG;
