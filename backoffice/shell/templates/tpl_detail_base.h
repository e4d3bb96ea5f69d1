#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_record_panel.h"

#include <QStringList>

#include <functional>

class QLabel;
class QScrollArea;
class TNKeyProvider;
class TNSpeedButton;

// What the two detail templates share: the detail query FQD_ with its button bar, header,
// status strip and record panel (each template creates them in its own order), the hooks both
// introduce with their default bodies, the button states and the handlers that only pass on.
class TTPLDetailBase : public TTPLDataForm, public TTPLRecordPanel
{
public:
    explicit TTPLDetailBase(QWidget *owner = nullptr);
    ~TTPLDetailBase() override;

    // Hooks of both detail templates.
    virtual QScrollArea *GetRecordScrollBox();
    virtual void ValidateBeforeApply();
    virtual void SetMasterKeys(const QStringList &values);
    virtual void ScrollTopAndFocus(bool focus);
    virtual void FocusFirstEdit();
    virtual void ExecuteAction(quint8 action) = 0; // 0 new, 2 edit, 3 delete, 4 cancel, 5 apply
    virtual void CloseDataSet();
    virtual void UpdateButtons();
    virtual void BeforeApply(TNQuery *dataSet);
    virtual void SetMode(quint8 mode) = 0; // 0 insert, 1 browse, 2 edit
    virtual void HandleScrollKey(int key, Qt::KeyboardModifiers shift);
    virtual void DataChanged();

    // Other operations.
    bool IsEmpty() const { return !FQD_->Active() || FQD_->IsEmpty(); }
    void SetStatusVisible(bool visible);

    // Event handlers.
    void FDataSourceDataChange();
    void NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift);

    TNQuery *FQD_;
    TNUpdateSQL FUpdateQD;
    TNKeyProvider *FKeyUnit;
    TNQuery *FQA_;
    TNPanel *FButtonsPanel;
    TNSpeedButton *FEditButton, *FNewButton, *FDeleteButton, *FCancelButton, *FApplyButton;
    TNPanel *FHeaderConteinerPanel;
    QLabel *FImage;
    TNPanel *FHeaderInfoPanel;
    TNPanel *FHeaderValuePanel;

    // Unit texts both templates read.
    QString SConfirmHeader, SInsert, SEdit, SBrowse, SConfirmDelete, SConfirmCommit;

protected:
    // The detail query FQD_, cached, written through FUpdateQD.
    void CreateDetailQuery();
    // The unit lookup: FQA_ under FKeyUnit.
    void CreateUnitLookup();
    // The PageUp/PageDown distance of the form's settings.
    virtual int ScrollStep() const = 0;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool RecordHasFocus() const;
    // The single-unit flag of the form's user.
    bool UserSingleUnit();
    // The end of the create handlers: the descendants' record edits before the status strip in
    // the tab order, then the buttons.
    void FinishCreate();
    // The buttons by the state of FQD_: New while not editing and `newAllowed`, Edit and Delete
    // in browse, Cancel and Apply in edit or insert; New, Edit and Delete only when
    // `changeAllowed` (the master's rights).
    void SetButtonsByState(bool newAllowed, bool changeAllowed = true);
    // The frame of SetMode: `steps` with the in-transition flag on, then the mode's status text
    // (SInsert, SBrowse, SEdit); the buttons last.
    void ShowMode(quint8 mode, const std::function<void()> &steps);
    // The mode of the state of FQD_: browse SetMode(1); edit and insert run `entering` (with
    // whether it inserts) before SetMode(2) or SetMode(0); inactive changes nothing.
    void FollowState(const std::function<void(bool inserting)> &entering);
};
