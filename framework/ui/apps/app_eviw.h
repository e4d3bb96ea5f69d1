#pragma once

#include "ui/forms/nbasedialogform.h"

#include <QPixmap>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class TNTilePushButton;

// The views chooser: the enabled top-level entries of the view menu in a list; Enter or a
// double-click runs the selected entry's action and the chooser stays open; a letter selects
// the first entry beginning with it.
class TViewFrm : public TBaseDialogForm
{
public:
    explicit TViewFrm(QWidget *owner = nullptr);

    void SetMenu(QMenu *menu) { FMenu = menu; }
    // Fills the list from the menu and selects the first entry.
    void FillList();
    // Runs the selected entry's action.
    void RunSelected();
    // The action of a list row.
    QAction *ActionAt(int row) const;

    QLabel *lblInfo;
    QListWidget *FListView;
    TNTilePushButton *btnClose;
    QPixmap imgList[2]; // focused entry, other entries

protected:
    void LoadTexts() override;
    void SetColorScheme(TTileColorScheme scheme) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void KeyDown(int key, Qt::KeyboardModifiers shift) override;

private:
    int RowHeight() const;
    void SelectByLetter(QChar letter);

    QMenu *FMenu = nullptr;
};

// The enabled top-level actions of a menu (separators excluded).
QList<QAction *> EnabledViews(const QMenu *menu);
// Shows the chooser over the menu, or the information box when no entry is enabled.
void ShowViewsDialog(QMenu *menu);
