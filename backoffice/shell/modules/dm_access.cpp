/*
 * Loads and stores a user's menu rights for one unit and program, and turns them into enabled or
 * disabled menu items. ApplyUserAccess is the path to the menus: it splits the stored names into a
 * main and a view list, which the static helpers then use up while walking the actions.
 * LoadStoredNames and SaveUserAccess read and replace the complete set of names. Both queries are
 * shared by all calls on the object, so each method closes its query, sets the session and binds
 * the parameters anew. DM_SYSTEM must be set before any of these methods is called.
 */
#include "shell/modules/dm_access.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "shell/modules/dm_system.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TDM_ACCESS *DM_ACCESS = nullptr;

namespace {

const QString SQL_USUARIO_ACESSO =
    QStringLiteral("SELECT TSYS_USUARIO_ACESSO.TSYS_MENU_ITEM_PK "
                   "FROM TSYS_USUARIO_ACESSO TSYS_USUARIO_ACESSO "
                   "WHERE (TSYS_USUARIO_ACESSO.TSYS_USUARIO_FK_PK = :TSYS_USUARIO_FK_PK) "
                   "AND (TSYS_USUARIO_ACESSO.TSYS_UNIDADE_FK_PK = :TSYS_UNIDADE_FK_PK) "
                   "AND (TSYS_USUARIO_ACESSO.TSYS_UPDATE_FK_PK = :TSYS_UPDATE_FK_PK) "
                   "ORDER BY TSYS_USUARIO_ACESSO.TSYS_MENU_ITEM_PK");

const QString SQL_USUARIO_ACESSO_EX =
    QStringLiteral("CALL PSYS_USUARIO_ACESSO_EX(:IUSER, :IUNIT, :ISTREAM, :ICOMMIT, :IAPPID)");

// Compares exactly three characters and raises only the name to upper case, so `prefix` must be
// three capitals long: "mg_x" matches "MG_", "MAN_FRETE_PDV_" does not.
bool prefixed(const QString &name, QLatin1String prefix)
{
    return name.left(3).toUpper() == prefix;
}

// The index of `name` in `list` compared case-insensitively; -1 when absent.
int indexOf(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A null item and an item without a menu both give an empty list, so the recursions below need no
// check of their own.
QList<QAction *> childrenOf(const QAction *item)
{
    return item && item->menu() ? item->menu()->actions() : QList<QAction *>();
}

} // namespace

TDM_ACCESS::TDM_ACCESS(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_ACCESS"));
    // Without DM_SYSTEM the queries start with no session; the methods set the current one before
    // each use.
    TNSession *session = DM_SYSTEM ? &DM_SYSTEM->DBSession : nullptr;
    QS_USUARIO_ACESSO_ = new TNQuery(session, SQL_USUARIO_ACESSO, this);
    QS_USUARIO_ACESSO_->setObjectName(QStringLiteral("QS_USUARIO_ACESSO_"));
    SP_USUARIO_ACESSO_ = new TNQuery(session, SQL_USUARIO_ACESSO_EX, this);
    SP_USUARIO_ACESSO_->setObjectName(QStringLiteral("SP_USUARIO_ACESSO_"));
}

TDM_ACCESS::~TDM_ACCESS()
{
    // Clears the global only if it points to this object, so destroying another instance leaves it
    // alone.
    if (DM_ACCESS == this)
        DM_ACCESS = nullptr;
}

bool TDM_ACCESS::IsMainMenuRight(const QString &name)
{
    return prefixed(name, QLatin1String("MG_"));
}

bool TDM_ACCESS::IsViewMenuRight(const QString &name)
{
    return prefixed(name, QLatin1String("MV_"));
}

// When no rights could be loaded the menus are still walked, so items without a loaded name end up
// disabled, and the false result tells the caller.
bool TDM_ACCESS::ApplyUserAccess(int userId, int unitId, QMenu *viewMenu, QMenuBar *mainMenu)
{
    const TNSysConnection &connection = DM_SYSTEM->Connection;
    if (connection.IsSuperUser(userId) || connection.IsInternalUser(userId)) {
        EnableAllMenus(mainMenu, viewMenu, true);
        return true;
    }
    QStringList viewList, mainList;
    const bool result = LoadUserAccess(userId, unitId, viewList, mainList);
    // A top item's own name is not looked up: it is enabled when something below it is.
    if (mainMenu)
        for (QAction *top : mainMenu->actions())
            top->setEnabled(EnableMenuByRights(top, mainList));
    EnableViewMenuByRights(viewMenu, viewList);
    return result;
}

// Names are appended, so the caller passes empty lists. Names with neither prefix are dropped, and
// a user who holds only such names gets true with both lists empty.
bool TDM_ACCESS::LoadUserAccess(int userId, int unitId, QStringList &viewList,
                                QStringList &mainList)
{
    TNQuery &q = *QS_USUARIO_ACESSO_;
    try {
        q.Close();
        q.SetSession(&DM_SYSTEM->DBSession);
        q.SetParam(QStringLiteral("TSYS_USUARIO_FK_PK"), userId);
        q.SetParam(QStringLiteral("TSYS_UNIDADE_FK_PK"), unitId);
        q.SetParam(QStringLiteral("TSYS_UPDATE_FK_PK"), DM_SYSTEM->Kernel.ProductInfo.SystemName());
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            return false;
        }
        for (q.First(); !q.Eof(); q.Next()) {
            const QString name = q.Fields(0)->AsString().trimmed();
            if (IsMainMenuRight(name))
                mainList << name;
            else if (IsViewMenuRight(name))
                viewList << name;
        }
        q.Close();
        // A read error is reported like a user without rights: the query is closed and the result
        // is false.
        return true;
    } catch (const std::exception &) {
        q.Close();
        return false;
    }
}

// Unlike LoadUserAccess it keeps names of every prefix, skipping only blank ones, and lets a read
// error reach the caller. An empty list therefore means that no names are stored, not that reading
// failed.
QStringList TDM_ACCESS::LoadStoredNames(int userId, int unitId)
{
    TNQuery &q = *QS_USUARIO_ACESSO_;
    q.Close();
    q.SetSession(&DM_SYSTEM->DBSession);
    q.SetParam(QStringLiteral("TSYS_USUARIO_FK_PK"), userId);
    q.SetParam(QStringLiteral("TSYS_UNIDADE_FK_PK"), unitId);
    q.SetParam(QStringLiteral("TSYS_UPDATE_FK_PK"), DM_SYSTEM->Kernel.ProductInfo.SystemName());
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.Fields(0)->AsString().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    q.Close();
    return names;
}

// `stream` must hold every name that is to remain, because the stored set is replaced as a whole.
void TDM_ACCESS::SaveUserAccess(int userId, int unitId, const QString &stream)
{
    TNQuery &sp = *SP_USUARIO_ACESSO_;
    sp.Close();
    sp.SetSession(&DM_SYSTEM->DBSession);
    sp.SetParam(QStringLiteral("IUSER"), double(userId));
    sp.SetParam(QStringLiteral("IUNIT"), double(unitId));
    sp.SetParam(QStringLiteral("ISTREAM"), stream);
    sp.SetParam(QStringLiteral("ICOMMIT"), QStringLiteral("T"));
    sp.SetParam(QStringLiteral("IAPPID"), DM_SYSTEM->Kernel.ProductInfo.SystemName());
    // Commit is reached only if ExecSQL returns; an error leaves through the exception and the
    // caller must handle it.
    TNTransaction transaction(DM_SYSTEM->DBSession);
    sp.ExecSQL();
    transaction.commit();
}

// With G holding A and B, the list {G, A} enables G and A and disables B. {G} alone disables all
// three, as nothing under G is enabled. {A} alone also disables all three, because the missing G
// shuts its whole subtree before A is looked up.
bool TDM_ACCESS::EnableMenuByRights(QAction *item, QStringList &list)
{
    bool result = false;
    for (QAction *child : childrenOf(item)) {
        if (child->isSeparator())
            continue;
        const int index = indexOf(list, child->objectName());
        if (index < 0) {
            // Not granted: the item and everything under it (a triggered sub-item of a
            // disabled group would otherwise still open its form).
            QList<QAction *> pending{child};
            while (!pending.isEmpty()) {
                QAction *action = pending.takeLast();
                action->setEnabled(false);
                pending << childrenOf(action);
            }
            continue;
        }
        // Each name is used once, so a second item of the same name stays disabled unless the list
        // holds the name twice.
        list.removeAt(index);
        // Computed before it is merged into `result`, so the recursion also runs for later groups
        // after one item was enabled.
        const bool enabled = childrenOf(child).isEmpty() || EnableMenuByRights(child, list);
        child->setEnabled(enabled);
        result = result || enabled;
    }
    return result;
}

// Looks only at the menu's direct items; submenus are not entered.
void TDM_ACCESS::EnableViewMenuByRights(QMenu *viewMenu, QStringList &list)
{
    if (!viewMenu)
        return;
    for (QAction *item : viewMenu->actions()) {
        const int index = indexOf(list, item->objectName());
        item->setEnabled(index >= 0);
        if (index >= 0)
            list.removeAt(index);
    }
}

// Leaves `item` itself unchanged, so EnableAllMenus sets that one separately.
void TDM_ACCESS::SetMenuItemsEnabled(QAction *item, bool value)
{
    for (QAction *child : childrenOf(item)) {
        child->setEnabled(value);
        SetMenuItemsEnabled(child, value);
    }
}

// Either menu may be null and is then skipped. The main menu comes first here, the other way round
// from ApplyUserAccess.
void TDM_ACCESS::EnableAllMenus(QMenuBar *mainMenu, QMenu *viewMenu, bool value)
{
    if (mainMenu)
        for (QAction *item : mainMenu->actions()) {
            item->setEnabled(value);
            SetMenuItemsEnabled(item, value);
        }
    if (viewMenu)
        for (QAction *item : viewMenu->actions()) {
            item->setEnabled(value);
            SetMenuItemsEnabled(item, value);
        }
}
