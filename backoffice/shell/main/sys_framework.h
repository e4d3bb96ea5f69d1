#pragma once

#include "shell/templates/tpl_custom_form.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TNTMConnect;

// The home form: the main menu as a tree with an incremental search, the list of open tasks and
// the function-key buttons; F12 offers the internal user the administration dialog. It never
// closes itself: as the active task it passes a close request to the main window.
class TFrameWork : public TTPLCustomForm
{
public:
    explicit TFrameWork(QWidget *owner = nullptr);
    ~TFrameWork() override;

    // The show handler: the user's task, then what ShowState shows.
    void FrameShow();
    void RefreshTaskList();
    void ReloadNavigator();
    void UpdateF12();
    void SearchNext();
    void btnActionClick(int tag);
    // The task list's icon for a task form.
    static int TaskIcon(const TNForm *form);

    void LoadResources() override;
    void HandleFunctionKey(int key) override;
    void QueryClose(QObject *sender, bool &canClose) override;

    QString SVersion, SRestart, SAlertHeader, SCaption, STreeHint, STreeCaption, SMonitorCaption,
        SSearchHint, SCollapse;

    QWidget *pnlTree;
    QLabel *lblUnit;
    QTreeWidget *FTreeView;
    QLabel *lblTreeCaption;
    QPushButton *btnSearch;
    QLineEdit *edtSearch;
    QPushButton *btnDivider;
    QWidget *pnlMonitor;
    QPushButton *btnF2, *btnF5, *btnF6, *btnF7, *btnF9, *btnF10, *btnF11, *btnF12;
    QListWidget *FListView;
    QLabel *lblMonitorCaption;
    QLabel *lblSchema, *lblSID, *lblAppName, *lblVersion;
    TNTMConnect *FTMConnect;

protected:
    void NFormShow() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Navigator, task list, unit and version labels, F12.
    void ShowState();
    void AdminAction();
    void ActivateSelectedTask();
    void SearchChanged(const QString &text);
};
