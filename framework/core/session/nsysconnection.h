#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class TNEventManager;
class TNKernel;
class TNQuery;
class TNSession;

// The digits of a user code, as the login takes it: no user is made with a longer one.
inline constexpr int UserCodeDigits = 5;

// One TSYS_USUARIO row with its sector name. Flags hold 'S' or 'N'; the password is kept and
// compared as the user typed it.
struct TUserInfo
{
    int TSYS_USUARIO_PK = 0;
    int TSYS_PROPRIETARIO_FK = 0;
    QString TSYS_ADMIN;
    int TSYS_SETOR_FK = 0;
    QString TBAS_NOME;
    QString TSYS_NOME;
    QString TSYS_SENHA;
    QDateTime TSYS_DATA_CAD;
    QString TSYS_ALTERAR_SENHA;
    QString TSYS_SENHA_EXPIRA;
    QDateTime TSYS_DATA_SENHA_EXPIRA; // invalid: none (0)
    QString TSYS_ENVIA_MENSAGEM;
    QString TSYS_PARAM_DEFAULT;
    QString TSYS_SPOOL;
    QString TSYS_CONECTADO;
    QString TSYS_TIPO_BLOQUEIO;
    QString TSYS_LIBERA_SETOR;
    QString TSYS_ACESSA_WEB;
};

struct TUnitInfo
{
    int TUND_UNIDADE_PK = 0;
    QString TUND_RAZAO_SOCIAL;
    QString TUND_FANTASIA;
    QString TUND_CNPJ;
};

struct TGlobalFlagsInfo
{
    int TSYS_UNIDADE_FK_PK = 0;
    QString TSYS_SERVICO_ATIVO;
    QString TSYS_TIPO_BLOQUEIO;
    QString TSYS_HOST_SERVICO;
    int TSYS_PORT_SERVICO = 0;
};

struct TSuperUserInfo
{
    int ID = 999;
    QString Name = QStringLiteral("SUPERVISOR");
};

struct TInternalUserInfo
{
    int ID = 98765;
    QString Name = QStringLiteral("INTERNAL");
};

// The session component of the client: logs a user into one business unit, holds the user, unit
// and ticket, answers the questions about users, units and sessions, changes passwords, logs out
// and watches the session (every 10 s, on the owner's thread, on a connection of its own).
//
// The dialogs live in the widget library: it installs them with LoginDialog and PasswordDialog
// (framework/ui/login, InstallSessionDialogs). Errors of operations that return false are handed
// to ShowException (the application's standard exception display).
class TNSysConnection
{
public:
    // Runs the login dialog; true with the recognised user and the chosen unit.
    using LoginDialogFunc = std::function<bool(TNSysConnection &, int &userId, int &unitId)>;
    // Runs the password dialog; true with the new password in info.TSYS_SENHA.
    using PasswordDialogFunc = std::function<bool(TUserInfo &info, bool forced)>;
    using ExceptionDisplay = std::function<void(std::exception_ptr)>;
    using NotifyEvent = std::function<void(TNSysConnection &)>;

    TNSysConnection();
    ~TNSysConnection();
    TNSysConnection(const TNSysConnection &) = delete;
    TNSysConnection &operator=(const TNSysConnection &) = delete;

    // Properties. The procedures are the names of the server routines (PSYS_USER_LOGIN_EX,
    // PSYS_USER_LOGOUT_EX, PSYS_USER_PAWRD on the system data module); empty: not assigned.
    TNKernel *Kernel = nullptr;
    QString LoginProcedure;
    QString LogoutProcedure;
    QString PasswordProcedure;
    int MaxPasswordErrors = 3; // wrong passwords tolerated in one login dialog; 0 = unlimited
    TSuperUserInfo SuperUserInfo;
    TInternalUserInfo InternalUserInfo;
    NotifyEvent OnSessionFinished; // on the owner's thread when the watch finds the session ended

    LoginDialogFunc LoginDialog;
    // Builds the login dialog ahead, for the next LoginDialog to show: the start-up calls it
    // while it waits on the server. Unset: the dialog is built when it is shown.
    std::function<void(TNSysConnection &)> PrepareLoginDialog;
    PasswordDialogFunc PasswordDialog;
    ExceptionDisplay ShowException; // unset: logged with qWarning

    // Public state.
    int UserID = -1;
    int UnitID = -1;
    QString UserName;
    QString UnitName;
    int Ticket = 0;
    bool Connected = false;
    QTime LoginTime;
    QDateTime LoginDate;

    void CheckProperties() const;
    void CheckSystemAccounts();

    // What Login reads before its dialog: whether the system accounts exist, how many business
    // units there are and, when those pass the check, a new ticket (0 otherwise).
    struct TLoginReads
    {
        int superUserId = 0;
        int internalUserId = 0;
        bool superUser = false;
        bool internalUser = false;
        int units = 0;
        int ticket = 0;
    };
    // Those reads in one statement on `session`, which the calling thread owns; nullopt when the
    // statement fails (Login then reads them one by one and fails as it always did).
    std::optional<TLoginReads> ReadLoginAhead(TNSession &session) const;
    // The next Login takes these reads instead of reading them (the start-up reads them on its
    // worker); nullopt: it reads them itself.
    void SetLoginReads(const std::optional<TLoginReads> &reads) { m_loginReads = reads; }

    bool Login();
    // The main session's work tables when the start-up left them to the login: the login dialog
    // calls this once it is drawn, so the server makes them while the user types; Login makes
    // them, if still pending, before it logs the user in. A failure is rethrown and kept: the
    // dialog closes and Login throws it. No-op when none are pending.
    void MakePendingWorkTables();
    bool Logout();
    // A ticket from the database sequence SEQ_TSYS_USUARIO_SESSAO: unique across logins.
    int NewTicket();
    bool ChangePassword(int userId, bool forced);

    bool GetUserInfo(int userId, TUserInfo &info);
    bool GetCurrentUserInfo(TUserInfo &info) { return GetUserInfo(UserID, info); }
    bool GetUnitInfo(int unitId, TUnitInfo &info);
    bool GetCurrentUnitInfo(TUnitInfo &info) { return GetUnitInfo(UnitID, info); }
    bool GetGlobalFlags(int unitId, TGlobalFlagsInfo &info);
    // The menu item is bound as a parameter (it may hold quotes).
    bool HasUnitAccess(int userId, int unitId, const QString &menuItem);
    bool OpenUserUnits(int userId, const QString &menuItem, TNQuery &query);
    QString GetUserUnitList(int userId, const QString &menuItem, bool quote, bool parenthesize);
    // While one is alive, each unit list GetUserUnitList reads is kept and the same list asked
    // again costs no statement: a form's opening reads it once. The logged-in user's row, his
    // unit's row and global flags and his plain unit list are read together, in one statement,
    // the first time one of them is asked. Scopes nest; when the last one ends all is
    // forgotten, so the next opening reads them again.
    class TUnitListScope
    {
    public:
        explicit TUnitListScope(TNSysConnection *connection); // null: no effect
        ~TUnitListScope();
        TUnitListScope(const TUnitListScope &) = delete;
        TUnitListScope &operator=(const TUnitListScope &) = delete;

    private:
        TNSysConnection *m_connection;
    };
    bool GetFirstUserUnit(int userId, int &unitId);
    int CountUserUnits(int userId);
    int GetUserUnitCount(int userId);
    int CountUnits();
    int CountActiveSessions();
    int CountOwnedUsers(int ownerId); // raises
    QDate GetServerDate();            // null on error
    QString GetDatabaseName();        // "(DESCONHECIDO)" on error
    // Whether any session row of the user is active. Raises.
    bool IsUserConnected(int userId);
    bool IsSessionActive(); // raises
    bool IsPasswordExpired(int userId);
    bool IsSuperUser(int userId) const { return userId == SuperUserInfo.ID; }
    bool IsInternalUser(int userId) const { return userId == InternalUserInfo.ID; }
    bool IsAdmin(int userId);
    bool IsSectorFree(int userId);
    bool UserExists(int userId);

    // Session watch.
    void SetSessionWatch(bool active);
    bool SessionWatchActive() const;
    TNEventManager &SessionWatch() { return *m_watch; }
    // Seconds a check waits for its connection.
    int SessionWatchConnectTimeout = 5;

private:
    void SessionWatchCheck(bool &finished);
    void SessionWatchFinish();
    void showException(std::exception_ptr e) const;
    void checkSystemAccounts(const std::function<bool(int)> &userExists,
                             const std::function<int()> &countUnits) const;

    // Whether a user's units are read without the menu item's rights.
    bool plainUnits(int userId, const QString &menuItem) const;

    std::unique_ptr<TNEventManager> m_watch;
    bool m_checking = false;
    std::optional<TLoginReads> m_loginReads;
    std::exception_ptr m_workTablesFailure;
    struct TUnitList
    {
        QStringList ids, quoted;
    };
    int m_unitListScopes = 0;
    QHash<QString, TUnitList> m_unitLists; // by user and menu item, while a scope is alive
    // What a scope read of the logged-in user and unit; nullopt parts had no row.
    struct TOpening
    {
        int UserID = -1;
        int UnitID = -1;
        std::optional<TUserInfo> user;
        std::optional<TUnitInfo> unit;
        std::optional<TGlobalFlagsInfo> flags;
        TUnitList units;
    };
    std::optional<TOpening> m_opening;
    // The scope's reading for the logged-in user and unit (read on first use); null outside a
    // scope or for another user or unit. Raises what the statement raises.
    const TOpening *opening(int userId, int unitId);
};
