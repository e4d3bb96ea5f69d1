#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_record_owner.h"

#include <QPointer>

class QFrame;
class QLabel;
class QScrollArea;
class QTabWidget;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNLogControl;
class TNSpeedButton;

// A detail form that takes the master's key into its rows before the master's insert is applied.
class TTPLMasterKeysTarget
{
public:
    virtual ~TTPLMasterKeysTarget() = default;
    virtual void CopyMasterKeys() = 0;
};

// The paged maintenance template: the record on the pages of FPageControl (each a scroll box of
// data-aware edits; Enter on the last field of a page moves to the next, on the last page
// applies), detail forms applied in the master's transaction, a custom panel of per-user local
// parameters toggled with F4, and a three-way key rule.
class TTPLManPageForm : public TTPLDataForm, public TTPLRecordOwner, protected TTPLManHost
{
public:
    explicit TTPLManPageForm(QWidget *owner = nullptr);
    ~TTPLManPageForm() override;

    void NFormCreate() override;
    void LoadResources() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    // Hooks, in slot order.
    virtual void ValidatePages();
    virtual void BeforeApply(TNQuery *dataSet);
    void CheckRecordExists() override;
    virtual void ScrollTopAndFocus(bool focus);
    void ExecuteAction(quint8 action) override;
    void OpenEmpty(bool force) override;
    virtual void SearchRecord();
    void CloseRecord() override;
    void CloseDetails() override;
    virtual void UpdateButtons();
    virtual void ValidatePage(TNQuery *dataSet, int pageIndex);
    virtual void BeforeSaveParams();
    void SetMode(quint8 mode) override;
    virtual void HandleScrollKey(int key, Qt::KeyboardModifiers shift);
    virtual void AfterCreate();
    virtual void CreateDetail(const TFormClass &formClass, TTPLCustomForm *&reference);
    virtual void CopyKeysToDetails();
    bool FillAuditInfo(TArchLogInfo &info) override;
    virtual bool ValidateCustomKey(bool checkDigit, TNQuery *dataSet);
    bool GenerateKey(QString &key, QString &checkDigit) override;
    // A detail's change: a record in browse goes into edit, when Edit may edit it (else the
    // silent abort); true when it did.
    virtual bool EditIfBrowsing();
    bool MayChangeRecord() override;

    template <class T> void CreateDetail(T *&reference)
    {
        TTPLCustomForm *form = reference;
        CreateDetail([](QWidget *owner) -> TTPLCustomForm * { return new T(owner); }, form);
        reference = static_cast<T *>(form);
    }

    // Other operations.
    int GetState() const { return FMan.GetState(); }
    bool IsEditing() const { return FMan.IsEditing(); }
    void CheckRecordExistsIfEditing();
    void RegisterLocalParams(const QList<QWidget *> &controls);
    void ClearSQLLists();
    void SelectPage(bool forward);
    void ShowPanel(int panel);
    bool WriteAudit(quint8 kind, const QString &keyText);
    int CurrentPanel() const { return FCurrentPanel; }
    // The scroll box of the active page.
    QScrollArea *ActiveScrollBox() const;
    // Binds a further page's scroll box to FScrollBox0Exit.
    void BindScrollBoxExit(QScrollArea *scrollBox);

    // Event handlers.
    void NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift);
    void NFormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FSearchSubPanelEnter();
    void FScrollBox0Exit();
    void FCusScrollBoxExit();
    void FPageControlExit();
    void FPageControlChanging();
    void FPageControlChange();
    void FDataSourceStateChange();
    void FLG_GetValues(const QString &value, QWidget *control);
    void FLG_SetValues(QString &value, QWidget *control);

    // Settings (descendants set them in their create handler).
    TTPLManSettings &Settings() { return FMan.Settings; }
    bool LocalParams = false; // set before the inherited create handler
    QList<TNQuery *> &ApplyList() { return FMan.ApplyList; }
    QStringList &PreSQL() { return FMan.PreSQL; }
    QStringList &PostSQL() { return FMan.PostSQL; }
    const QList<TTPLCustomForm *> &DetailForms() const { return FDetailForms; }
    bool HasLocalParams() const { return FHasLocalParams; }
    const TTPLManCore &Man() const { return FMan; }

    TNQuery *FQM_;
    TNUpdateSQL FUpdateQM;
    TNKeyProvider *FKM;
    TNKeyProvider *FKeyUnit;
    TNQuery *FQA_;
    TNLogControl *FLG_;
    TNPanel *FButtonsPanel;
    TNSpeedButton *FEditButton, *FNewButton, *FDeleteButton, *FCancelButton, *FApplyButton,
        *FSearchButton, *FPrintButton, *FPrevButton, *FNextButton;
    TNPanel *FSearchPanel;
    TNPanel *FUnitPanel;
    QLabel *FUnitLabel;
    TNKeyEdit *FEditUnit;
    TTPLFocusStrip *FSearchSubPanel;
    TNPanel *FDetailPanel;
    TNPanel *FDetailButtonsPanel;
    TNPanel *FStatusPanel;
    QLabel *FStatusLabel;
    QLabel *FStatusValueLabel;
    QTabWidget *FPageControl = nullptr;
    QWidget *FTab0;
    TNPanel *FDetailPanel0;
    TNPanel *FTopPanel0;
    QFrame *FBBevel;
    QScrollArea *FScrollBox0;
    TNPanel *FManUnitPanel;
    QLabel *FManUnitLabel;
    TNKeyDBEdit *FManEditUnit;
    TNPanel *FCustomPanel;
    TTPLFocusStrip *FCustomTopPanel;
    TNPanel *FCustomInfoPanel;
    TNPanel *FCustomHeaderPanel;
    QLabel *FLABEL_0, *FLABEL_1, *FLABEL_2;
    QScrollArea *FCusScrollBox;

    // Unit texts.
    QString SConfirmHeader, SInsert, SEdit, SBrowse, SSearch, SCannotDelete, SSaveParams,
        SLoadParams, SEmpty, SConfirmCancel, SConfirmDelete, SConfirmCommit, SSeqError;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ManApplyChecks() override;
    bool ManValidateCustomKey() override;
    void ManInsertApplying() override;
    void ManFillUnit() override;

    void SaveParamsIfModified();
    void SetCustomTopVisible(bool visible);
    void RememberPanelFocus();
    void RestorePanelFocus();

    TTPLManCore FMan;

private:
    QWidget *panelWidget(int panel) const;
    void setButtonsVisible(bool visible);

    QList<TTPLCustomForm *> FDetailForms;
    bool FHasLocalParams = false;
    bool FPageChanging = false;
    int FCurrentPanel = 0;
    int FPreviousPanel = 0;
    QPointer<QWidget> FPanelFocus[3];
};
