/*
 * Sends a user's current task to the database, reads it back, and writes audit entries. Task
 * writes converge in callTask, which also refreshes m_known, the last task written or read,
 * stamped with the login ticket. Inside a task switch HoldCurrentTask parks a write in m_held
 * instead; later task calls send, replace or report that parked write first, so callers see one
 * consistent sequence. Audit entries bypass both states.
 */
#include "shell/modules/dm_usrlog.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nstoredproc.h"
#include "core/session/nsysconnection.h"
#include "shell/modules/dm_system.h"

TDM_USRLOG *DM_USRLOG = nullptr;

namespace {

const QString SQL_USUARIO_TAREFA = QStringLiteral(
    "SELECT TSYS_USUARIO.TSYS_INST_TAREFA, TSYS_USUARIO.TSYS_DESC_TAREFA, "
    "TSYS_USUARIO.TSYS_DATA_TAREFA, TSYS_USUARIO.TSYS_HORA_TAREFA, TSYS_USUARIO.TSYS_HOST "
    "FROM TSYS_USUARIO TSYS_USUARIO "
    "WHERE (TSYS_USUARIO.TSYS_USUARIO_PK = :TSYS_USUARIO_PK)");

// A kind above 2 gives a null string, which WriteAudit still passes on as ITIPO.
QString auditKind(quint8 kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("I");
    case 1:
        return QStringLiteral("A");
    case 2:
        return QStringLiteral("E");
    default:
        return {};
    }
}

} // namespace

TDM_USRLOG::TDM_USRLOG(TDM_SYSTEM &system, QObject *owner) : QObject(owner), m_system(system)
{
    setObjectName(QStringLiteral("DM_USRLOG"));
    QRY_USUARIO_TAREFA_ = new TNQuery(&system.DBSession, SQL_USUARIO_TAREFA, this);
    QRY_USUARIO_TAREFA_->setObjectName(QStringLiteral("QRY_USUARIO_TAREFA_"));
    QRY_USUARIO_TAREFA_->AddField(QStringLiteral("TSYS_INST_TAREFA"), TNFieldType::String, 16);
    QRY_USUARIO_TAREFA_->AddField(QStringLiteral("TSYS_DESC_TAREFA"), TNFieldType::String, 64);
    QRY_USUARIO_TAREFA_->AddField(QStringLiteral("TSYS_DATA_TAREFA"), TNFieldType::DateTime);
    QRY_USUARIO_TAREFA_->AddField(QStringLiteral("TSYS_HORA_TAREFA"), TNFieldType::String, 8);
    QRY_USUARIO_TAREFA_->AddField(QStringLiteral("TSYS_HOST"), TNFieldType::String, 50);
}

TDM_USRLOG::~TDM_USRLOG()
{
    // The global is cleared only if it points here, so destroying another instance leaves it
    // usable.
    if (DM_USRLOG == this)
        DM_USRLOG = nullptr;
}

bool TDM_USRLOG::SetUserTask(int userId, const QString &task, bool mode, const QString &instance)
{
    if (!m_held)
        return callTask(userId, task, mode, instance);
    // Only a new task for the same user makes the held one superfluous. Clearing a task or writing
    // another user's must not swallow it: with a task held for user 5, a call for user 7 sends 5's
    // first, then 7's. If sending the held task raises, the new write is not attempted.
    if (!mode || m_held->UserID != userId) {
        WriteHeldTask();
        return callTask(userId, task, mode, instance);
    }
    // This write replaces the held one; when it fails the row takes the held task, as if both
    // had been sent in turn, and this write's failure goes on.
    const THeldTask held = *m_held;
    // Emptied before the call, so that neither success nor failure leaves an outdated task for
    // EndTaskSwitch to send again.
    m_held.reset();
    try {
        return callTask(userId, task, mode, instance);
    } catch (...) {
        try {
            callTask(held.UserID, held.Task, true, held.Instance);
        } catch (...) {
            // the first failure is the one reported
        }
        throw;
    }
}

bool TDM_USRLOG::callTask(int userId, const QString &task, bool mode, const QString &instance)
{
    // Forgotten before the call: if the procedure raises, the state of the row is uncertain and
    // CurrentUserTask has to read it again.
    m_known.reset();
    const QVariantMap out = CallStoredProc(
        m_system.DBSession, QStringLiteral("PSYS_USUARIO_TAREFA"),
        {{QStringLiteral("IUSER"), userId},
         {QStringLiteral("ITASK"), task},
         {QStringLiteral("IINST"), instance},
         {QStringLiteral("IMODE"), mode ? QStringLiteral("T") : QStringLiteral("F")}});
    const bool found = out.value(QStringLiteral("ORESULT")).toString() == QLatin1String("T");
    // What the procedure stored: the texts as given (an empty one is NULL), or none.
    TUserLogInfo written;
    written.Found = found;
    if (found && mode) {
        written.Task = task;
        written.Instance = instance;
    }
    keepTask(userId, written);
    return found;
}

bool TDM_USRLOG::RecordCurrentTask(int userId, const QString &task, const QString &instance)
{
    // The limits match the field sizes declared for the query, 64 for the task and 16 for the
    // instance. Trimming comes first, so outer blanks don't use up the room. SetUserTask itself
    // cuts nothing.
    return SetUserTask(userId, Trim(task).left(64), true, Trim(instance).left(16));
}

bool TDM_USRLOG::HoldCurrentTask(int userId, const QString &task, const QString &instance)
{
    if (m_switches == 0)
        return RecordCurrentTask(userId, task, instance);
    // At most one task is held, so an earlier one goes out before the new one takes its place; if
    // that raises, the new one is not held.
    WriteHeldTask();
    m_held = THeldTask{userId, Trim(task).left(64), Trim(instance).left(16)};
    return true;
}

void TDM_USRLOG::WriteHeldTask()
{
    if (!m_held)
        return;
    const THeldTask held = *m_held;
    // Emptied before the call, so a write that raises is not repeated by the next caller.
    m_held.reset();
    callTask(held.UserID, held.Task, true, held.Instance);
}

void TDM_USRLOG::BeginTaskSwitch()
{
    ++m_switches;
}

void TDM_USRLOG::EndTaskSwitch()
{
    // An unmatched end leaves the count at 0. The held task is written at the end of an inner
    // switch too: after two begins, a hold and one end it is sent while the count is still 1.
    if (m_switches > 0)
        --m_switches;
    WriteHeldTask();
}

void TDM_USRLOG::ReadUserTask(int userId, TUserLogInfo &info)
{
    // The row must receive the held task before it is read, or the result would be outdated.
    WriteHeldTask();
    TNQuery &q = *QRY_USUARIO_TAREFA_;
    q.Close();
    q.SetParam(QStringLiteral("TSYS_USUARIO_PK"), userId);
    q.Open();
    info.Found = !q.IsEmpty();
    info.Instance = q.FieldByName(QStringLiteral("TSYS_INST_TAREFA"))->AsString();
    info.Task = q.FieldByName(QStringLiteral("TSYS_DESC_TAREFA"))->AsString();
    info.Date = q.FieldByName(QStringLiteral("TSYS_DATA_TAREFA"))->AsDateTime();
    info.Time = q.FieldByName(QStringLiteral("TSYS_HORA_TAREFA"))->AsString();
    info.Host = q.FieldByName(QStringLiteral("TSYS_HOST"))->AsString();
    keepTask(userId, info);
}

void TDM_USRLOG::CurrentUserTask(int userId, TUserLogInfo &info)
{
    const TNSysConnection &connection = m_system.Connection;
    // The remembered task counts only for the same user, under the same login ticket and while
    // connected; otherwise the row is read again.
    const bool known = m_known && m_known->UserID == userId &&
                       m_known->Ticket == connection.Ticket && connection.Connected;
    // Checked before the remembered task because the held one is newer. Found becomes false only
    // if a usable remembered entry says so; without one it is assumed true.
    if (m_held && m_held->UserID == userId) {
        // What the held write stores; found as the last write or read of the row was.
        info = TUserLogInfo();
        info.Task = m_held->Task;
        info.Instance = m_held->Instance;
        info.Found = !known || m_known->Info.Found;
    } else if (known) {
        info = m_known->Info;
    } else {
        ReadUserTask(userId, info);
    }
}

void TDM_USRLOG::keepTask(int userId, const TUserLogInfo &info)
{
    m_known = TKnownTask{userId, m_system.Connection.Ticket, info};
}

bool TDM_USRLOG::WriteAudit(const TArchLogInfo &info)
{
    // User and unit come from the connection, not from the caller. An answer other than T gives
    // false, just as an exception does.
    try {
        const TNSysConnection &connection = m_system.Connection;
        const QVariantMap out =
            CallStoredProc(m_system.DBSession, QStringLiteral("PSYS_USUARIO_AUDIT"),
                           {{QStringLiteral("ITIPO"), auditKind(info.Kind)},
                            {QStringLiteral("IUSUARIO"), connection.UserID},
                            {QStringLiteral("IUNIDADE"), connection.UnitID},
                            {QStringLiteral("IOBJETO"), Trim(info.ObjectText)},
                            {QStringLiteral("ICODIGO"), Trim(info.Code)},
                            {QStringLiteral("IMODULO"), Trim(info.Module)},
                            {QStringLiteral("IINSTANCIA"), Trim(info.Instance)},
                            {QStringLiteral("IVALORANTER"), Trim(info.OldValue)},
                            {QStringLiteral("IVALORATUAL"), Trim(info.NewValue)}});
        return out.value(QStringLiteral("ORESULT")).toString() == QLatin1String("T");
    } catch (...) {
        return false;
    }
}
