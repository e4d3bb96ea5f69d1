#pragma once

#include "shell/templates/tpl_data_form.h"

#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TTreeMenuClass;
class TTPLMainForm;

// The access rights of one user in one business unit: the main menu and the view menu as two
// trees whose nodes are granted (image 1) or blocked (image 0). Opened modally with the user to
// edit; saving writes the granted names and keeps the user's stored names that neither tree
// shows (items the editor cannot see).
class TManUsuariosAcesso : public TTPLDataForm
{
public:
    enum TAccessState { asBrowse = 0, asEdit = 1, asSearch = 2 };
    static constexpr int ImageBlocked = 0;
    static constexpr int ImageGranted = 1;

    explicit TManUsuariosAcesso(QWidget *owner = nullptr);
    ~TManUsuariosAcesso() override;

    // Reads the user, prepares the unit and runs the form modally; the modal result.
    int ShowForUser(int userId);

    void NFormCreate() override;
    void CreateObjects() override;
    void DestroyObjects() override;
    void LoadResources() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    void SetState(int state);
    int State() const { return FState; }
    bool SingleUnit() const { return FSingleUnit; }
    int UserID() const { return FUserID; }

    void FEditButtonClick();
    void FCancelButtonClick();
    void FApplyButtonClick();
    void FCloseButtonClick();
    void FKeyUnitSetParams(TNQuery &params);
    void FEditUnitValidate(QWidget *sender);

    // Rebuilds the trees from the main window's menus when asked, then marks the edited user's
    // rights for the unit of FEditUnit (the super user keeps every node granted).
    void LoadRights(bool rebuild);
    // False when saving failed.
    bool SaveRights();
    // The granted names of the main tree, then those of the view tree, ";"-joined.
    QString RightStream() const;
    // Space on the selected node of `tree`: switches it and its subtree, updates its parents.
    void SwitchNode(QTreeWidgetItem *node);

    QString SCaption, SBrowse, SEdit, SSearch, SNotRegistered, SUnitNotAccessible, SSaveFailed,
        SCancelQuestion, SApplyQuestion, SAnswerHeader, SSaved, SInfoHeader, SLoadWait, SSaveWait,
        STreeHint;

    QLabel *LBL_USUARIO_A_, *LBL_USUARIO_B_, *LBL_USUARIO_C_;
    QPushButton *FEditButton, *FCancelButton, *FApplyButton, *FCloseButton;
    QLabel *lblStatus;
    QWidget *FManUnitPanel;
    TNKeyEdit *FEditUnit;
    TNKeyProvider *FKeyUnit;
    QWidget *FTreePanel;
    QTreeWidget *FMenuTree;
    QTreeWidget *FViewTree;
    QWidget *FInfoPanel;
    QLabel *lblUnitInfo;
    TTreeMenuClass *FMenuTreeClass = nullptr;
    TTreeMenuClass *FViewTreeClass = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TTPLMainForm *MainWindow() const;
    void MarkRights(QTreeWidget *tree, const QStringList &names);
    int UnitID() const;

    int FUserID = 0;
    int FState = asSearch;
    bool FSingleUnit = false;
};
