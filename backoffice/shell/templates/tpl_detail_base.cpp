/*
 * Turns the state of a detail query into what the form shows. FollowState reads the state, lets
 * the template prepare through a callback and calls its SetMode, which can wrap its work in
 * ShowMode so that status text and buttons follow. Starting an action stays with the template's
 * ExecuteAction. Scrolling, focusing and the focus test reach the record through
 * GetRecordScrollBox, so overriding that one hook redirects them together. The query, panels and
 * buttons are plain pointers that the template's constructor must fill before these methods run.
 */
#include "shell/templates/tpl_detail_base.h"

#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_record_owner.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>

#include <iterator>

TTPLDetailBase::TTPLDetailBase(QWidget *owner) : TTPLDataForm(owner)
{
    OnChildKeyPressed = [this](int key, Qt::KeyboardModifiers shift) {
        NFormChildKeyPressed(key, shift);
    };
}

TTPLDetailBase::~TTPLDetailBase() = default;

// FQD_ has no value until this runs, so a template calls it before it ties key providers, panels
// or handlers to the query.
void TTPLDetailBase::CreateDetailQuery()
{
    FQD_ = ManNamed(new TNQuery(this), "FQD_");
    FQD_->SetCachedUpdates(true);
    FQD_->SetUpdateObject(&FUpdateQD);
}

void TTPLDetailBase::CreateUnitLookup()
{
    FQA_ = ManNamed(new TNQuery(this), "FQA_");
    FKeyUnit = ManNamed(new TNKeyProvider(this), "FKeyUnit");
    SetupManKeyUnit(*this, *FKeyUnit, *FQA_);
}

void TTPLDetailBase::showEvent(QShowEvent *event)
{
    TTPLDataForm::showEvent(event);
    ManShowBars(event, {FButtonsPanel}, true);
}

void TTPLDetailBase::hideEvent(QHideEvent *event)
{
    TTPLDataForm::hideEvent(event);
    ManShowBars(event, {FButtonsPanel}, false);
}

// --- hooks ------------------------------------------------------------------------------------

QScrollArea *TTPLDetailBase::GetRecordScrollBox()
{
    return FManScrollBox;
}

void TTPLDetailBase::ValidateBeforeApply()
{
    BeforeApply(FQD_);
}

void TTPLDetailBase::SetMasterKeys(const QStringList &values)
{
    Q_UNUSED(values);
}

void TTPLDetailBase::ScrollTopAndFocus(bool focus)
{
    // The flag is up while the focus moves, so the edit being left is exempt from its validation
    // on exit.
    const TTPLTransitionScope transition(FInTransition);
    ManScrollToTop(GetRecordScrollBox());
    if (focus)
        FocusFirstEdit();
}

void TTPLDetailBase::FocusFirstEdit()
{
    // The leading :: picks the free helper; without it the name would find this member instead.
    if (QScrollArea *box = GetRecordScrollBox())
        ::FocusFirstEdit(box->widget());
}

void TTPLDetailBase::CloseDataSet()
{
    FQD_->Close();
}

void TTPLDetailBase::UpdateButtons()
{
    SetButtonsByState(true, MasterAllowsChange(this));
}

void TTPLDetailBase::BeforeApply(TNQuery *dataSet)
{
    Q_UNUSED(dataSet);
}

void TTPLDetailBase::HandleScrollKey(int key, Qt::KeyboardModifiers shift)
{
    // A true result sends the record back to its top, with false so that the focus stays where it
    // is.
    if (ManScrollKey(GetRecordScrollBox(), key, shift, ScrollStep()))
        ScrollTopAndFocus(false);
}

void TTPLDetailBase::DataChanged() {}

// --- other operations -------------------------------------------------------------------------

void TTPLDetailBase::SetStatusVisible(bool visible)
{
    FStatusPanel->setVisible(visible);
}

bool TTPLDetailBase::RecordHasFocus() const
{
    QWidget *focus = focusWidget();
    QScrollArea *box = const_cast<TTPLDetailBase *>(this)->GetRecordScrollBox();
    return focus && box && box->widget()->isAncestorOf(focus);
}

bool TTPLDetailBase::UserSingleUnit()
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    return info.SingleUnit;
}

void TTPLDetailBase::FinishCreate()
{
    const QList<QWidget *> recordEdits = TabOrderList(FManScrollBox->widget());
    if (!recordEdits.isEmpty())
        setTabOrder(recordEdits.last(), FStatusPanel);
    UpdateButtons();
}

// An inactive query is neither editing nor browsing, so with both arguments true it leaves only
// New enabled; in insert the same call leaves only Cancel and Apply.
void TTPLDetailBase::SetButtonsByState(bool newAllowed, bool changeAllowed)
{
    const bool editing = FQD_->IsEditing();
    const bool browse = FQD_->State() == TNDataSetState::Browse && changeAllowed;
    FNewButton->setEnabled(!editing && newAllowed && changeAllowed);
    FEditButton->setEnabled(browse);
    FDeleteButton->setEnabled(browse);
    FCancelButton->setEnabled(editing);
    FApplyButton->setEnabled(editing);
}

void TTPLDetailBase::ShowMode(quint8 mode, const std::function<void()> &steps)
{
    {
        const TTPLTransitionScope transition(FInTransition);
        steps();
        // Indexed by mode: 0 gives SInsert, 1 SBrowse, 2 SEdit. A mode of 3 or more leaves the
        // label as it was.
        const QString *status[] = {&SInsert, &SBrowse, &SEdit};
        if (std::size_t(mode) < std::size(status))
            FStatusValueLabel->setText(*status[mode]);
    }
    // Outside the block above, so the transition scope has already ended when the buttons are set.
    UpdateButtons();
}

void TTPLDetailBase::FollowState(const std::function<void(bool inserting)> &entering)
{
    switch (FQD_->State()) {
    case TNDataSetState::Inactive:
        break;
    case TNDataSetState::Browse:
        SetMode(1);
        break;
    case TNDataSetState::Edit:
        // Runs before SetMode so that the flags the callback sets are in place when the controls
        // are switched.
        entering(false);
        SetMode(2);
        break;
    case TNDataSetState::Insert:
        entering(true);
        SetMode(0);
        break;
    }
}

// --- event handlers ---------------------------------------------------------------------------

void TTPLDetailBase::FDataSourceDataChange()
{
    DataChanged();
}

void TTPLDetailBase::NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift)
{
    TTPLDataForm::NFormChildKeyPressed(key, shift);
    HandleScrollKey(key, shift);
}
