/*
 * Logs a user into a business unit through stored procedures, keeps the resulting user, unit and
 * ticket as session state, and answers questions about users, units, flags and access from the
 * database. CheckProperties guards the use of the kernel's session, and Login must have set
 * UserID, UnitID and Ticket before the session checks mean anything. While a TUnitListScope is
 * alive, one combined read serves the lookups for the logged-in user and unit, and unit lists are
 * remembered until the last scope ends. A background watch asks over its own connection whether
 * the session row is still active and reports when it is not.
 */
#include "core/session/nsysconnection.h"

#include "core/clock.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nkernel.h"

#include <QDebug>

#include <stdexcept>
#include <utility>

namespace {

// The user's columns, in the order readUser takes them.
#define USER_COLUMNS                                                                               \
    "TBAS_SETOR.TBAS_NOME, TSYS_USUARIO.TSYS_USUARIO_PK, TSYS_USUARIO.TSYS_PROPRIETARIO_FK, "      \
    "TSYS_USUARIO.TSYS_SETOR_FK, TSYS_USUARIO.TSYS_ADMIN, TSYS_USUARIO.TSYS_NOME, "                \
    "TSYS_USUARIO.TSYS_SENHA, TSYS_USUARIO.TSYS_SENHA_EXPIRA, "                                    \
    "TSYS_USUARIO.TSYS_DATA_SENHA_EXPIRA, TSYS_USUARIO.TSYS_ALTERAR_SENHA, "                       \
    "TSYS_USUARIO.TSYS_DATA_CAD, TSYS_USUARIO.TSYS_ENVIA_MENSAGEM, "                               \
    "TSYS_USUARIO.TSYS_PARAM_DEFAULT, TSYS_USUARIO.TSYS_SPOOL, TSYS_USUARIO.TSYS_CONECTADO, "      \
    "TSYS_USUARIO.TSYS_TIPO_BLOQUEIO, TSYS_USUARIO.TSYS_LIBERA_SETOR, "                            \
    "TSYS_USUARIO.TSYS_ACESSA_WEB"
// Must equal the number of columns in USER_COLUMNS, because opening adds it to reach the unit's
// columns. A column added to the list needs this count and readUser changed with it.
constexpr int UserColumns = 18;
// The key comes first, and opening tests it for NULL to tell whether the unit was found.
#define UNIT_COLUMNS                                                                               \
    "TUND_UNIDADE.TUND_UNIDADE_PK, TUND_UNIDADE.TUND_RAZAO_SOCIAL, TUND_UNIDADE.TUND_FANTASIA, "   \
    "TUND_UNIDADE.TUND_CNPJ"
constexpr int UnitColumns = 4;
// The key comes first here too, for the same NULL test in opening.
#define FLAGS_COLUMNS                                                                              \
    "TSYS_GLOBAL_FLAGS.TSYS_UNIDADE_FK_PK, TSYS_GLOBAL_FLAGS.TSYS_SERVICO_ATIVO, "                 \
    "TSYS_GLOBAL_FLAGS.TSYS_TIPO_BLOQUEIO, TSYS_GLOBAL_FLAGS.TSYS_HOST_SERVICO, "                  \
    "TSYS_GLOBAL_FLAGS.TSYS_PORT_SERVICO"
constexpr int FlagsColumns = 5;

// A user's row with its sector: USER_FROM, the user's id, USER_JOIN.
#define USER_FROM " FROM TSYS_USUARIO, TBAS_SETOR WHERE TSYS_USUARIO.TSYS_USUARIO_PK = "
// This is an inner join, so a user whose sector row is missing yields no row and counts as not
// found.
#define USER_JOIN " AND TBAS_SETOR.TBAS_SETOR_PK = TSYS_USUARIO.TSYS_SETOR_FK"
const QString SQL_USER_INFO = QStringLiteral("SELECT " USER_COLUMNS USER_FROM ":USERID" USER_JOIN);

const QString SQL_UNIT_INFO = QStringLiteral(
    "SELECT " UNIT_COLUMNS " FROM TUND_UNIDADE WHERE (TUND_UNIDADE.TUND_UNIDADE_PK = :UNITID)");

const QString SQL_GLOBAL_FLAGS =
    QStringLiteral("SELECT " FLAGS_COLUMNS " FROM TSYS_GLOBAL_FLAGS WHERE "
                   "TSYS_GLOBAL_FLAGS.TSYS_UNIDADE_FK_PK = :UNITID");

// A user, a unit, the unit's global flags and the user's units in one round trip: each part
// as its own statement reads it, NULL where that one finds no row.
const QString SQL_OPENING =
    QStringLiteral("SELECT " USER_COLUMNS ", " UNIT_COLUMNS ", " FLAGS_COLUMNS ", "
                   "(SELECT string_agg(TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK::text, ',' ORDER BY "
                   "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK) FROM TLNK_USUARIO_UNIDADE "
                   "WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USERID) "
                   "FROM (SELECT 1) ONE_ROW "
                   "LEFT JOIN (TSYS_USUARIO JOIN TBAS_SETOR ON TBAS_SETOR.TBAS_SETOR_PK = "
                   "TSYS_USUARIO.TSYS_SETOR_FK) ON TSYS_USUARIO.TSYS_USUARIO_PK = :USERID "
                   "LEFT JOIN TUND_UNIDADE ON TUND_UNIDADE.TUND_UNIDADE_PK = :UNITID "
                   "LEFT JOIN TSYS_GLOBAL_FLAGS ON TSYS_GLOBAL_FLAGS.TSYS_UNIDADE_FK_PK = :UNITID");

#undef USER_COLUMNS
#undef UNIT_COLUMNS
#undef FLAGS_COLUMNS

const QString SQL_UNIT_ACCESS = QStringLiteral(
    "SELECT COUNT(*) FROM TLNK_USUARIO_UNIDADE WHERE (TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = "
    ":USERID) AND (TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = :UNITID)");

// The join wants both rows for the same user and unit: the link to the unit and the access entry
// for the menu item. Either one alone counts as zero.
const QString SQL_UNIT_ACCESS_MENU = QStringLiteral(
    "SELECT COUNT(*) FROM TLNK_USUARIO_UNIDADE, TSYS_USUARIO_ACESSO WHERE "
    "(TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = TSYS_USUARIO_ACESSO.TSYS_UNIDADE_FK_PK) AND "
    "(TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = TSYS_USUARIO_ACESSO.TSYS_USUARIO_FK_PK) AND "
    "(TSYS_USUARIO_ACESSO.TSYS_MENU_ITEM_PK = :MENU_ITEM) AND "
    "(TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USERID) AND "
    "(TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = :UNITID)");

// The order matters twice: GetFirstUserUnit takes the first row as its answer, and lists built
// from these rows must match those string_agg builds in SQL_OPENING.
const QString SQL_USER_UNITS =
    QStringLiteral("SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK FROM TLNK_USUARIO_UNIDADE WHERE "
                   "(TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USERID) ORDER BY "
                   "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK");

const QString SQL_USER_UNITS_MENU = QStringLiteral(
    "SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK FROM TLNK_USUARIO_UNIDADE, TSYS_USUARIO_ACESSO "
    "WHERE (TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = TSYS_USUARIO_ACESSO.TSYS_UNIDADE_FK_PK) AND "
    "(TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = TSYS_USUARIO_ACESSO.TSYS_USUARIO_FK_PK) AND "
    "(TSYS_USUARIO_ACESSO.TSYS_MENU_ITEM_PK = :MENU_ITEM) AND "
    "(TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USERID) ORDER BY "
    "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK");

// nextval uses up a number on every call, even if the login is then abandoned, so tickets may have
// gaps.
const QString SQL_NEW_TICKET = QStringLiteral("SELECT nextval('seq_tsys_usuario_sessao')");

// The login's reads in one round trip: each account as SQL_USER_INFO finds it, the units as
// CountUnits counts them, and a ticket only when the system accounts pass their check.
const QString SQL_LOGIN_READS = QStringLiteral(
    "WITH LOGIN_READS AS (SELECT "
    "(SELECT COUNT(*)" USER_FROM ":SUPERID" USER_JOIN ") AS SUPER_USER, "
    "(SELECT COUNT(*)" USER_FROM ":INTERNALID" USER_JOIN ") AS INTERNAL_USER, "
    "(SELECT COUNT(*) FROM TUND_UNIDADE) AS UNITS) "
    "SELECT SUPER_USER, INTERNAL_USER, UNITS, CASE WHEN SUPER_USER > 0 AND INTERNAL_USER > 0 AND "
    "CAST(:SUPERID AS integer) <> CAST(:INTERNALID AS integer) AND UNITS > 0 THEN "
    "nextval('seq_tsys_usuario_sessao') ELSE 0 END "
    "FROM LOGIN_READS");

// Being noreturn, it lets the checks go on to use what they have just tested. The text is stored
// as UTF-8, so accented messages survive in what().
[[noreturn]] void raise(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// The rows from column `first` of the current row of `q`, in the column order above.
TUserInfo readUser(const TNQuery &q, int first)
{
    const auto s = [&](int i) { return q.Fields(first + i)->AsString(); };
    // A NULL date becomes an invalid QDateTime, which IsPasswordExpired relies on to recognise an
    // account without an expiry date.
    const auto d = [&](int i) {
        const TNField *f = q.Fields(first + i);
        return f->IsNull() ? QDateTime() : f->AsDateTime();
    };
    TUserInfo r;
    r.TBAS_NOME = s(0);
    r.TSYS_USUARIO_PK = q.Fields(first + 1)->AsInteger();
    r.TSYS_PROPRIETARIO_FK = q.Fields(first + 2)->AsInteger();
    r.TSYS_SETOR_FK = q.Fields(first + 3)->AsInteger();
    r.TSYS_ADMIN = s(4);
    r.TSYS_NOME = s(5);
    r.TSYS_SENHA = s(6);
    r.TSYS_SENHA_EXPIRA = s(7);
    r.TSYS_DATA_SENHA_EXPIRA = d(8);
    r.TSYS_ALTERAR_SENHA = s(9);
    r.TSYS_DATA_CAD = d(10);
    r.TSYS_ENVIA_MENSAGEM = s(11);
    r.TSYS_PARAM_DEFAULT = s(12);
    r.TSYS_SPOOL = s(13);
    r.TSYS_CONECTADO = s(14);
    r.TSYS_TIPO_BLOQUEIO = s(15);
    r.TSYS_LIBERA_SETOR = s(16);
    r.TSYS_ACESSA_WEB = s(17);
    return r;
}

// `first` is 0 for the unit's own statement and 18 inside the combined row, where the user's
// columns come before it.
TUnitInfo readUnit(const TNQuery &q, int first)
{
    TUnitInfo r;
    r.TUND_UNIDADE_PK = q.Fields(first)->AsInteger();
    r.TUND_RAZAO_SOCIAL = q.Fields(first + 1)->AsString();
    r.TUND_FANTASIA = q.Fields(first + 2)->AsString();
    r.TUND_CNPJ = q.Fields(first + 3)->AsString();
    return r;
}

TGlobalFlagsInfo readFlags(const TNQuery &q, int first)
{
    TGlobalFlagsInfo r;
    r.TSYS_UNIDADE_FK_PK = q.Fields(first)->AsInteger();
    r.TSYS_SERVICO_ATIVO = q.Fields(first + 1)->AsString();
    r.TSYS_TIPO_BLOQUEIO = q.Fields(first + 2)->AsString();
    r.TSYS_HOST_SERVICO = q.Fields(first + 3)->AsString();
    r.TSYS_PORT_SERVICO = q.Fields(first + 4)->AsInteger();
    return r;
}

} // namespace

// The watch is configured but left off; SetSessionWatch starts it. Its handlers capture this,
// which ties them to the lifetime of the connection.
TNSysConnection::TNSysConnection() : m_watch(std::make_unique<TNEventManager>())
{
    m_watch->SetInterval(10000);
    m_watch->Refresh = false;
    m_watch->SetThreadSafe(true);
    m_watch->SetActive(false);
    m_watch->OnExecute = [this](TNEventManager &, bool &finished) { SessionWatchCheck(finished); };
    m_watch->OnFinish = [this](TNEventManager &) { SessionWatchFinish(); };
}

TNSysConnection::~TNSysConnection()
{
    // The watch is stopped first and its handlers, which point to this object, are emptied after
    // that, before the members they use are destroyed.
    m_watch->SetActive(false);
    m_watch->OnExecute = nullptr;
    m_watch->OnFinish = nullptr;
}

// Hands the exception to the ShowException hook if one is set; otherwise it is rethrown locally
// just to get at its text for the log.
void TNSysConnection::showException(std::exception_ptr e) const
{
    if (ShowException) {
        ShowException(e);
        return;
    }
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        qWarning("%s", x.what());
    } catch (...) {
        qWarning("unknown exception");
    }
}

// Throws on the first property that is missing, so code after a call may dereference Kernel and
// its database without testing them. Kernel has to be tested before GetDataBase is called on it. A
// procedure name of blanks counts as missing.
void TNSysConnection::CheckProperties() const
{
    if (!Kernel)
        raise(QStringLiteral("Propriedade Kernel inválida."));
    if (!Kernel->GetDataBase())
        raise(QStringLiteral("Propriedade Database do kernel inválida."));
    if (LoginProcedure.trimmed().isEmpty())
        raise(QStringLiteral("Propriedade LoginProcedure inválida."));
    if (LogoutProcedure.trimmed().isEmpty())
        raise(QStringLiteral("Propriedade LogoutProcedure inválida."));
    if (PasswordProcedure.trimmed().isEmpty())
        raise(QStringLiteral("Propriedade PasswordProcedure inválida."));
}

void TNSysConnection::CheckSystemAccounts()
{
    // Supplies live queries to the shared check; Login supplies values already read instead, so
    // both routes apply the same rules and messages.
    checkSystemAccounts([this](int userId) { return UserExists(userId); },
                        [this] { return CountUnits(); });
}

// Stops at the first failure, in the order supervisor, internal user, equal IDs, units. With the
// live queries a database error also fails here, since UserExists then gives false and CountUnits
// gives -1.
void TNSysConnection::checkSystemAccounts(const std::function<bool(int)> &userExists,
                                          const std::function<int()> &countUnits) const
{
    if (!userExists(SuperUserInfo.ID))
        raise(QStringLiteral("Conta do usuário SUPERVISOR (%1) não localizada.")
                  .arg(SuperUserInfo.ID));
    if (!userExists(InternalUserInfo.ID))
        raise(QStringLiteral("Conta do usuário INTERNAL (%1) não localizada.")
                  .arg(InternalUserInfo.ID));
    if (SuperUserInfo.ID == InternalUserInfo.ID)
        raise(QStringLiteral("Os IDs dos usuários SUPERVISOR e INTERNAL não podem ser iguais."));
    if (countUnits() <= 0)
        raise(QStringLiteral("Nenhuma unidade de negócio localizada."));
}

// Takes its session as a parameter and changes no member, leaving it to the caller to keep the
// result. A failure gives nullopt instead of an exception, and Login without such a result does
// the reads one by one.
std::optional<TNSysConnection::TLoginReads>
TNSysConnection::ReadLoginAhead(TNSession &session) const
{
    try {
        TNQuery q(&session, SQL_LOGIN_READS);
        q.SetParam(QStringLiteral("SUPERID"), SuperUserInfo.ID);
        q.SetParam(QStringLiteral("INTERNALID"), InternalUserInfo.ID);
        q.Open();
        TLoginReads r;
        // The IDs travel with the answers so that Login can tell whether the system accounts were
        // changed after the read.
        r.superUserId = SuperUserInfo.ID;
        r.internalUserId = InternalUserInfo.ID;
        r.superUser = q.Fields(0)->AsInteger() > 0;
        r.internalUser = q.Fields(1)->AsInteger() > 0;
        r.units = q.Fields(2)->AsInteger();
        // The ticket is 0 when the accounts fail the check. With one supervisor row, no internal
        // row and 3 units, it is 0 and internalUser is false, so Login throws before it would
        // store that ticket.
        r.ticket = q.Fields(3)->AsInteger();
        return r;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Unlike the counting methods, it lets errors through, because no number could stand for a failed
// ticket. A select without a table gives exactly one row, so there is no test for an empty result.
int TNSysConnection::NewTicket()
{
    CheckProperties();
    TNQuery query(Kernel->GetDataBase(), SQL_NEW_TICKET);
    query.Open();
    return query.Fields(0)->AsInteger();
}

// Reports trouble in two ways. Bad properties, failed account checks and failed work tables throw,
// while a cancelled dialog or an error from the login procedure onwards returns false, the latter
// after showException.
bool TNSysConnection::Login()
{
    CheckProperties();
    // Reads taken ahead count only for the system accounts they were read for.
    const std::optional<TLoginReads> ahead = std::exchange(m_loginReads, std::nullopt);
    // The exchange has already emptied m_loginReads, so a second Login cannot use the same ticket
    // again. Results for other IDs are dropped and everything is read afresh.
    if (ahead && ahead->superUserId == SuperUserInfo.ID &&
        ahead->internalUserId == InternalUserInfo.ID) {
        // If both IDs are equal, the first lambda answers for both with superUser, and the check
        // for equal IDs then raises the error.
        checkSystemAccounts(
            [&](int userId) {
                return userId == ahead->superUserId ? ahead->superUser : ahead->internalUser;
            },
            [&] { return ahead->units; });
        Ticket = ahead->ticket;
    } else {
        // The accounts are checked before the ticket is drawn, so a failed check uses up no
        // number.
        CheckSystemAccounts();
        Ticket = NewTicket();
    }
    int userId = -1;
    int unitId = -1;
    // Cleared so that a failure left by an earlier login is not thrown again after this dialog.
    m_workTablesFailure = nullptr;
    // Without a LoginDialog the login counts as cancelled. The dialog may call
    // MakePendingWorkTables itself; if it swallows the exception, the recorded failure is rethrown
    // below, whatever the dialog returned.
    const bool chosen = LoginDialog && LoginDialog(*this, userId, unitId);
    if (m_workTablesFailure)
        std::rethrow_exception(std::exchange(m_workTablesFailure, nullptr));
    if (!chosen)
        return false;
    // Covers a dialog that did not make the tables, and returns at once when none are pending. It
    // stands outside the try block, so a failure reaches the caller instead of showException.
    MakePendingWorkTables();
    UserID = userId;
    UnitID = unitId;
    try {
        TNStoredProc proc(*Kernel->GetDataBase(), LoginProcedure);
        proc.SetParam(QStringLiteral("PI_USERID"), UserID);
        proc.SetParam(QStringLiteral("PI_UNITID"), UnitID);
        proc.SetParam(QStringLiteral("PI_TICKET"), Ticket);
        proc.SetParam(QStringLiteral("PI_HOST"), GetStationName());
        proc.ExecProc();
        TUserInfo user;
        TUnitInfo unit;
        GetCurrentUserInfo(user);
        GetCurrentUnitInfo(unit);
        UserName = user.TSYS_NOME;
        UnitName = unit.TUND_FANTASIA;
        // Set only after the procedure and the reads that follow have gone through without an
        // exception.
        Connected = true;
        // One reading of the clock feeds both fields, so time and date cannot fall on different
        // sides of midnight.
        const QDateTime now = Clock::now();
        LoginTime = now.time();
        LoginDate = now;
        return true;
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

// Does nothing without a session or pending tables, so it may be called more than once.
void TNSysConnection::MakePendingWorkTables()
{
    TNSession *session = Kernel ? Kernel->GetDataBase() : nullptr;
    if (!session || !session->WorkTablesPending())
        return;
    try {
        session->MakePendingWorkTables();
    } catch (...) {
        // Kept besides being rethrown, because the caller may be the login dialog, which could
        // catch it; Login looks here afterwards.
        m_workTablesFailure = std::current_exception();
        throw;
    }
}

// The state is reset only after the procedure has succeeded, so a failed logout keeps the user,
// unit and ticket and can be tried again. Ticket keeps its value even after success.
bool TNSysConnection::Logout()
{
    try {
        CheckProperties();
        TNStoredProc proc(*Kernel->GetDataBase(), LogoutProcedure);
        proc.SetParam(QStringLiteral("PI_USERID"), UserID);
        proc.SetParam(QStringLiteral("PI_TICKET"), Ticket);
        proc.ExecProc();
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
    Connected = false;
    UserID = -1;
    UnitID = -1;
    return true;
}

// An unknown user or a cancelled dialog gives false without a message, while errors go to
// showException first. `forced` has no effect here beyond being passed to the dialog.
bool TNSysConnection::ChangePassword(int userId, bool forced)
{
    try {
        CheckProperties();
        TUserInfo info;
        if (!GetUserInfo(userId, info))
            return false;
        if (!PasswordDialog || !PasswordDialog(info, forced))
            return false;
        // The password sent is whatever info.TSYS_SENHA holds once the dialog has accepted.
        TNStoredProc proc(*Kernel->GetDataBase(), PasswordProcedure);
        proc.SetParam(QStringLiteral("PI_USERID"), userId);
        proc.SetParam(QStringLiteral("PI_PAWRD"), info.TSYS_SENHA);
        proc.ExecProc();
        // A refusal of the server is an error, not a changed password.
        if (proc.ParamNames().contains(QStringLiteral("PO_RESULT"))) {
            const QString result =
                proc.ParamValue(QStringLiteral("PO_RESULT")).toString().trimmed();
            // Case and surrounding blanks do not matter, so " ok " and "t" both pass. Any other
            // text is raised as the message itself, and the catch below shows it and returns
            // false. A procedure without PO_RESULT succeeds if it does not throw.
            if (result.compare(QLatin1String("OK"), Qt::CaseInsensitive) != 0 &&
                result.compare(QLatin1String("T"), Qt::CaseInsensitive) != 0)
                raise(result.isEmpty() ? QStringLiteral("A senha não foi alterada.") : result);
        }
        return true;
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

// False means either no such user or a failed read, and in both cases info keeps its old content.
// Callers cannot tell the two apart.
bool TNSysConnection::GetUserInfo(int userId, TUserInfo &info)
{
    try {
        CheckProperties();
        // Passing the current UnitID makes the unit test in opening true, so only userId decides
        // whether the combined row may answer. An empty user there is a final answer and causes no
        // second query.
        if (const TOpening *o = opening(userId, UnitID)) {
            if (o->user)
                info = *o->user;
            return o->user.has_value();
        }
        TNQuery q(Kernel->GetDataBase(), SQL_USER_INFO);
        q.SetParam(QStringLiteral("USERID"), userId);
        q.Open();
        if (q.IsEmpty())
            return false;
        info = readUser(q, 0);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The mirror image of GetUserInfo: the current UserID is passed, so only unitId decides whether
// the combined row is used.
bool TNSysConnection::GetUnitInfo(int unitId, TUnitInfo &info)
{
    try {
        CheckProperties();
        if (const TOpening *o = opening(UserID, unitId)) {
            if (o->unit)
                info = *o->unit;
            return o->unit.has_value();
        }
        TNQuery q(Kernel->GetDataBase(), SQL_UNIT_INFO);
        q.SetParam(QStringLiteral("UNITID"), unitId);
        q.Open();
        if (q.IsEmpty())
            return false;
        info = readUnit(q, 0);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TNSysConnection::GetGlobalFlags(int unitId, TGlobalFlagsInfo &info)
{
    try {
        CheckProperties();
        // Flags missing from the combined row mean the unit has none, and false is returned
        // without asking the database again.
        if (const TOpening *o = opening(UserID, unitId)) {
            if (o->flags)
                info = *o->flags;
            return o->flags.has_value();
        }
        TNQuery q(Kernel->GetDataBase(), SQL_GLOBAL_FLAGS);
        q.SetParam(QStringLiteral("UNITID"), unitId);
        q.Open();
        if (q.IsEmpty())
            return false;
        info = readFlags(q, 0);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Returns null when the caller must run its own query. Otherwise the pointer leads into m_opening
// and holds until the last scope ends or another pair is read, so callers copy what they need.
// Kernel is used untested, so CheckProperties must come first, and query errors go to the caller.
const TNSysConnection::TOpening *TNSysConnection::opening(int userId, int unitId)
{
    // Only the logged-in user and unit, and only while a scope is alive.
    if (m_unitListScopes == 0 || userId != UserID || unitId != UnitID)
        return nullptr;
    // The stored IDs are compared because UserID and UnitID can change while a scope is alive.
    if (m_opening && m_opening->UserID == userId && m_opening->UnitID == unitId)
        return &*m_opening;
    TNQuery q(Kernel->GetDataBase(), SQL_OPENING);
    q.SetParam(QStringLiteral("USERID"), userId);
    q.SetParam(QStringLiteral("UNITID"), unitId);
    q.Open();
    TOpening o;
    o.UserID = userId;
    o.UnitID = unitId;
    int column = 0;
    // The user's key is the second column, after the sector's name, hence the + 1. The unit and
    // the flags have their key first.
    if (!q.Fields(column + 1)->IsNull())
        o.user = readUser(q, column);
    // The offset moves from 0 to 18 for the unit, 22 for the flags and 27 for the list of units.
    column += UserColumns;
    if (!q.Fields(column)->IsNull())
        o.unit = readUnit(q, column);
    column += UnitColumns;
    if (!q.Fields(column)->IsNull())
        o.flags = readFlags(q, column);
    column += FlagsColumns;
    // The list arrives as text such as "3,7". Splitting an empty text would give one empty ID, so
    // that case is kept out of the loop.
    const QString units = q.Fields(column)->AsString();
    if (!units.isEmpty())
        for (const QString &id : units.split(QLatin1Char(','))) {
            o.units.ids << SQLValue(id, false);
            o.units.quoted << SQLValue(id, true);
        }
    // Stored only when everything has been read, so an exception on the way leaves no half-filled
    // result behind.
    m_opening = std::move(o);
    return &*m_opening;
}

// Always asks the database, even inside a scope. An error gives false, which denies access.
bool TNSysConnection::HasUnitAccess(int userId, int unitId, const QString &menuItem)
{
    try {
        CheckProperties();
        // The supervisor and internal user need no entry for the menu item, but they still need
        // the link to the unit.
        const bool plain = menuItem.isEmpty() || IsSuperUser(userId) || IsInternalUser(userId);
        TNQuery q(Kernel->GetDataBase(), plain ? SQL_UNIT_ACCESS : SQL_UNIT_ACCESS_MENU);
        q.SetParam(QStringLiteral("USERID"), userId);
        q.SetParam(QStringLiteral("UNITID"), unitId);
        if (!plain)
            q.SetParam(QStringLiteral("MENU_ITEM"), menuItem);
        q.Open();
        return !q.IsEmpty() && q.Fields(0)->AsInteger() > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// True leaves the caller's query open with at least one row; false covers both no units and an
// error. The session is set here, so a default-constructed query will do.
bool TNSysConnection::OpenUserUnits(int userId, const QString &menuItem, TNQuery &query)
{
    try {
        CheckProperties();
        const bool plain = plainUnits(userId, menuItem);
        query.Close();
        query.SetSession(Kernel->GetDataBase());
        query.SetSQL(plain ? SQL_USER_UNITS : SQL_USER_UNITS_MENU);
        query.SetParam(QStringLiteral("USERID"), userId);
        // MENU_ITEM exists only in the menu statement, so it is bound only there.
        if (!plain)
            query.SetParam(QStringLiteral("MENU_ITEM"), menuItem);
        query.Open();
        return !query.IsEmpty();
    } catch (const std::exception &) {
        return false;
    }
}

// Tells whether the menu item can be ignored: none was given, or the user is the supervisor or the
// internal user.
bool TNSysConnection::plainUnits(int userId, const QString &menuItem) const
{
    return menuItem.isEmpty() || IsSuperUser(userId) || IsInternalUser(userId);
}

// Builds a comma-separated list, for example "(3,7)" with parenthesize and without quote. With no
// units or on an error the result is an empty string even if parentheses were asked for, so a
// caller putting it into SQL must test for that.
QString TNSysConnection::GetUserUnitList(int userId, const QString &menuItem, bool quote,
                                         bool parenthesize)
{
    try {
        const bool plain = plainUnits(userId, menuItem);
        // The line break keeps ID and menu item apart: without it, user 12 with item "5" and user
        // 125 with no item would share a key. Plain requests drop the item, so they share one
        // entry per user.
        const QString key =
            QString::number(userId) + QLatin1Char('\n') + (plain ? QString() : menuItem);
        TUnitList units;
        const TOpening *o = nullptr;
        // A remembered list comes first, then the combined row, then a query. In the second
        // condition CheckProperties has to run before opening, which uses Kernel untested; a null
        // from opening falls through to the query.
        if (m_unitListScopes > 0 && m_unitLists.contains(key)) {
            units = m_unitLists.value(key);
        } else if (plain && (CheckProperties(), o = opening(userId, UnitID))) {
            if (o->units.ids.isEmpty())
                return {};
            units = o->units;
        } else {
            TNQuery q;
            if (!OpenUserUnits(userId, menuItem, q))
                return {};
            // Both forms are collected at once, so a later call with the other value of quote can
            // use the same entry.
            for (q.First(); !q.Eof(); q.Next()) {
                units.ids << SQLFieldValue(*q.Fields(0), false);
                units.quoted << SQLFieldValue(*q.Fields(0), true);
            }
            // Lists are remembered only inside a scope, because the end of the last scope is what
            // clears them. Empty results have already returned above and are asked for again.
            if (m_unitListScopes > 0)
                m_unitLists.insert(key, units);
        }
        const QString list = (quote ? units.quoted : units.ids).join(QLatin1Char(','));
        return parenthesize ? QLatin1Char('(') + list + QLatin1Char(')') : list;
    } catch (const std::exception &) {
        return {};
    }
}

// Scopes may nest, as they are only counted. A null connection is accepted and makes the scope do
// nothing.
TNSysConnection::TUnitListScope::TUnitListScope(TNSysConnection *connection)
    : m_connection(connection)
{
    if (m_connection)
        ++m_connection->m_unitListScopes;
}

TNSysConnection::TUnitListScope::~TUnitListScope()
{
    // Only the last scope drops the stored reads, so an inner one ending early does not take them
    // from the outer. The connection must outlive its scopes, since it is written to here.
    if (m_connection && --m_connection->m_unitListScopes == 0) {
        m_connection->m_unitLists.clear();
        m_connection->m_opening.reset();
    }
}

// Gives the unit with the lowest ID, because the statement sorts by it. unitId is left alone when
// there is none.
bool TNSysConnection::GetFirstUserUnit(int userId, int &unitId)
{
    try {
        TNQuery q;
        if (!OpenUserUnits(userId, QString(), q))
            return false;
        q.First();
        unitId = q.Fields(0)->AsInteger();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Needs just the kernel and its database, not the procedure names that GetUserUnitCount also
// insists on. An error gives -1, which keeps it apart from a true count of 0.
int TNSysConnection::CountUserUnits(int userId)
{
    try {
        if (!Kernel || !Kernel->GetDataBase())
            return -1;
        return SelectCount(*Kernel->GetDataBase(), QStringLiteral("TLNK_USUARIO_UNIDADE"),
                           QStringLiteral("TLNK_USUARIO_FK = %1").arg(userId));
    } catch (const std::exception &) {
        return -1;
    }
}

int TNSysConnection::GetUserUnitCount(int userId)
{
    try {
        CheckProperties();
    } catch (const std::exception &) {
        return -1;
    }
    return CountUserUnits(userId);
}

// The -1 for an error also fails the test for at least one unit in checkSystemAccounts.
int TNSysConnection::CountUnits()
{
    try {
        CheckProperties();
        return SelectCount(*Kernel->GetDataBase(), QStringLiteral("TUND_UNIDADE"), QString());
    } catch (const std::exception &) {
        return -1;
    }
}

int TNSysConnection::CountActiveSessions()
{
    try {
        CheckProperties();
        return SelectCount(*Kernel->GetDataBase(), QStringLiteral("TSYS_USUARIO_SESSAO"),
                           QStringLiteral("TSYS_ATIVO = 'S' "));
    } catch (const std::exception &) {
        return -1;
    }
}

// Has no catch, unlike the counts above, so the caller must be ready for exceptions.
int TNSysConnection::CountOwnedUsers(int ownerId)
{
    CheckProperties();
    return SelectCount(*Kernel->GetDataBase(), QStringLiteral("TSYS_USUARIO"),
                       QStringLiteral("TSYS_PROPRIETARIO_FK = %1").arg(ownerId));
}

QDate TNSysConnection::GetServerDate()
{
    try {
        CheckProperties();
        // The date travels as text, and the two patterns must stay in step: day, month, year. In
        // Qt the month has to be written MM, as mm means minutes. An error gives a null date.
        const QString text =
            SelectValue(*Kernel->GetDataBase(), QStringLiteral("DUAL"),
                        QStringLiteral("TO_CHAR(LOCALTIMESTAMP, 'DD/MM/YYYY')"), QString());
        return QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    } catch (const std::exception &) {
        return {};
    }
}

QString TNSysConnection::GetDatabaseName()
{
    try {
        CheckProperties();
        return SelectValue(*Kernel->GetDataBase(), QStringLiteral("DUAL"),
                           QStringLiteral("FSYS_DATABASE_NAME()"), QString());
    } catch (const std::exception &) {
        return QStringLiteral("(DESCONHECIDO)");
    }
}

// Looks for an active session of the user under any ticket, whereas IsSessionActive asks about
// this login's own ticket. Errors are thrown, not turned into false.
bool TNSysConnection::IsUserConnected(int userId)
{
    CheckProperties();
    return SelectCount(
               *Kernel->GetDataBase(), QStringLiteral("TSYS_USUARIO_SESSAO"),
               QStringLiteral("(TSYS_USUARIO_FK = %1) AND (TSYS_ATIVO = 'S')").arg(userId)) > 0;
}

bool TNSysConnection::IsSessionActive()
{
    CheckProperties();
    return SelectValue(*Kernel->GetDataBase(), QStringLiteral("TSYS_USUARIO_SESSAO"),
                       QStringLiteral("TSYS_ATIVO"),
                       QStringLiteral("(TSYS_USUARIO_FK = %1) AND (TSYS_TICKET_SESSAO = %2)")
                           .arg(UserID)
                           .arg(Ticket)) == QLatin1String("S");
}

bool TNSysConnection::IsPasswordExpired(int userId)
{
    const QDate server = GetServerDate(); // null counts as day 0
    TUserInfo info;
    if (!GetUserInfo(userId, info))
        return false;
    if (info.TSYS_SENHA_EXPIRA != QLatin1String("S"))
        return false;
    // An account marked as expiring but without a date counts as expired at once.
    if (!info.TSYS_DATA_SENHA_EXPIRA.isValid())
        return true;
    // The expiry day itself already counts as expired. Without a server date, a dated password is
    // treated as still valid.
    return server.isValid() && info.TSYS_DATA_SENHA_EXPIRA.date() <= server;
}

bool TNSysConnection::IsAdmin(int userId)
{
    // A failed read gives false, so an error never grants administrator rights.
    TUserInfo info;
    return GetUserInfo(userId, info) && info.TSYS_ADMIN == QLatin1String("S");
}

bool TNSysConnection::IsSectorFree(int userId)
{
    TUserInfo info;
    return GetUserInfo(userId, info) && info.TSYS_LIBERA_SETOR == QLatin1String("S");
}

bool TNSysConnection::UserExists(int userId)
{
    TUserInfo info;
    return GetUserInfo(userId, info);
}

// Neither Login nor Logout calls this, so starting and stopping the watch is up to the caller.
void TNSysConnection::SetSessionWatch(bool active)
{
    m_watch->SetActive(active);
}

bool TNSysConnection::SessionWatchActive() const
{
    return m_watch->Active();
}

void TNSysConnection::SessionWatchCheck(bool &finished)
{
    // Set before anything can throw or return, so an early exit never reads as an ended session.
    finished = false;
    // This test comes before Reset exists, so an overlapping call leaves without clearing the flag
    // of the check still running.
    if (m_checking || !Kernel || !Kernel->GetDataBase())
        return;
    m_checking = true;
    // Clears the flag on exceptions too. Connecting and reading may throw, and a flag left set
    // would make every later check return at once.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_checking};
    // A private connection with a bounded connect time: a database error gives no verdict.
    std::unique_ptr<TNSession> session = Kernel->GetDataBase()->NewSession();
    // The timeout is changed on a copy of the parameters and must be set before Connect to have
    // any effect on it.
    TNConnectParams params = session->Params();
    params.connectTimeout = SessionWatchConnectTimeout;
    session->SetParams(params);
    session->Connect();
    const QString active =
        SelectValue(*session, QStringLiteral("TSYS_USUARIO_SESSAO"), QStringLiteral("TSYS_ATIVO"),
                    QStringLiteral("(TSYS_USUARIO_FK = %1) AND (TSYS_TICKET_SESSAO = %2)")
                        .arg(UserID)
                        .arg(Ticket));
    // Any value other than "S" ends the watch, while an exception above leaves finished false.
    finished = active != QLatin1String("S");
}

void TNSysConnection::SessionWatchFinish()
{
    // The handler is called only if the watch reports that its last check found the session ended,
    // and only if one is set.
    if (m_watch->LastFinished() && OnSessionFinished)
        OnSessionFinished(*this);
}
