#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QMenuBar;
class TNQuery;

// The access data module: the menu rights of a user per business unit and program. A right is a
// menu item's name: "MG_" for the main menu, "MV_" for the view menu.
class TDM_ACCESS : public QObject
{
public:
    explicit TDM_ACCESS(QObject *owner = nullptr);
    ~TDM_ACCESS() override;

    // Enables the items the user holds (everything for the super and the internal user).
    bool ApplyUserAccess(int userId, int unitId, QMenu *viewMenu, QMenuBar *mainMenu);
    // The user's rights for the unit and this program; false when none (or on a read error).
    bool LoadUserAccess(int userId, int unitId, QStringList &viewList, QStringList &mainList);
    // Replaces the user's rights for the unit by the ";"-joined names of `stream` and commits.
    void SaveUserAccess(int userId, int unitId, const QString &stream);

    static bool IsMainMenuRight(const QString &name);
    static bool IsViewMenuRight(const QString &name);
    // Over the children of `item`: a child named in `list` (the name then removed) is enabled
    // when it has no children, otherwise when the recursion over it enables something; other
    // children are disabled. True when some child was enabled.
    static bool EnableMenuByRights(QAction *item, QStringList &list);
    static void EnableViewMenuByRights(QMenu *viewMenu, QStringList &list);
    static void SetMenuItemsEnabled(QAction *item, bool value);
    static void EnableAllMenus(QMenuBar *mainMenu, QMenu *viewMenu, bool value);

    TNQuery *QS_USUARIO_ACESSO_;
    TNQuery *SP_USUARIO_ACESSO_;
};

extern TDM_ACCESS *DM_ACCESS;
