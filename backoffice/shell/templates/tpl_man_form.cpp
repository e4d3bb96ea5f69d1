#include "shell/templates/tpl_man_form.h"

#include "core/common/ni18n.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/nkeysql.h"
#include "shell/templates/tpl_man_bar.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

TTPLManForm::TTPLManForm(QWidget *owner) : TTPLDataForm(owner), FMan(*this, *this)
{
    setObjectName(QStringLiteral("TPLManForm"));
    FQM_ = ManNamed(new TNQuery(this), "FQM_");
    FQM_->SetCachedUpdates(true);
    FQM_->SetUpdateObject(&FUpdateQM);
    FKeyInfo = ManNamed(new TNKeyProvider(this), "FKeyInfo");
    FKeyInfo->AutoSyncFields = true;
    FKeyInfo->SetQuery(FQM_);
    FQA_ = ManNamed(new TNQuery(this), "FQA_");
    FKeyUnit = ManNamed(new TNKeyProvider(this), "FKeyUnit");
    SetupManKeyUnit(*this, *FKeyUnit, *FQA_);

    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    FButtonsPanel = ManButtonsPanel(FClientConteinerPanel);
    ManBarButtons(*this, ManBarActions);
    FPrintButton = ManButton(FButtonsPanel, "FPrintButton", QStringLiteral("&Relatório"), {});
    static_cast<QHBoxLayout *>(FButtonsPanel->layout())->addStretch();
    for (TNSpeedButton *b : {FEditButton, FDeleteButton, FCancelButton, FApplyButton})
        b->setEnabled(false);
    client->addWidget(FButtonsPanel);

    QVBoxLayout *search = nullptr;
    FSearchPanel = ManSearchPanel(FClientConteinerPanel, search);
    search->setSizeConstraint(QLayout::SetMinimumSize);
    FEditUnit =
        ManSearchUnitRow(*this, FSearchPanel, kSearchUnitRow, QStringLiteral("Pesquisar Unidade"),
                         QStringLiteral("00;0; "), FKeyUnit, FUnitPanel, FUnitLabel);
    FSearchSubPanel = ManNamed(new TTPLFocusStrip(FSearchPanel), "FSearchSubPanel");
    FSearchSubPanel->setFixedHeight(8);
    FSearchSubPanel->OnEnter = [this] { FSearchSubPanelEnter(); };
    search->addWidget(FSearchSubPanel);
    client->addWidget(FSearchPanel);

    FStatusPanel = ManStatusStrip(FClientConteinerPanel, FStatusLabel, FStatusValueLabel,
                                  [this] { FStatusPanelEnter(); });
    client->addWidget(FStatusPanel);

    FManScrollBox = ManRecordScrollBox(FClientConteinerPanel);
    FManEditUnit = ManRecordUnitRow(*this, FManScrollBox->widget(), kManUnitRow,
                                    QStringLiteral("Pesquisar Unidade"), FKeyUnit, FManUnitPanel,
                                    FManUnitLabel);
    FManEditUnit->SetButtonVisible(true);
    client->addWidget(FManScrollBox, 1);

    connect(FQM_, &TNQuery::dataChanged, FMan.Handlers().Context(),
            [this] { FDataSourceDataChange(); });
    FMan.Bind(*FQM_, *FKeyInfo);

    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { NFormKeyDown(key, shift); };
    OnChildKeyPressed = [this](int key, Qt::KeyboardModifiers shift) {
        NFormChildKeyPressed(key, shift);
    };
}

TTPLManForm::~TTPLManForm() = default;

void TTPLManForm::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    SetInstanceType(TInstanceType::itCrud);
    FKeyInfo->CheckKeys();
    const bool unitScoped = FMan.Settings.UnitScoped;
    FMan.Settings = TTPLManSettings();
    FMan.Settings.UnitScoped = unitScoped;
    FStatusPanel->setVisible(true);
    FMan.ApplyList = {FQM_};
    FMan.PreSQL.clear();
    FMan.PostSQL.clear();
    // Descendants' search edits come before the search strip, their record edits before the
    // status strip.
    MoveToEnd(FSearchSubPanel);
    const QList<QWidget *> recordEdits = TabOrderList(FManScrollBox->widget());
    if (!recordEdits.isEmpty())
        setTabOrder(recordEdits.last(), FStatusPanel);
    FMan.SingleUnit = UpdateUnitPanels();
    FMan.Settings.KeyFilter.clear();
    SetMode(1);
}

void TTPLManForm::LoadResources()
{
    TTPLDataForm::LoadResources();
    const Ti18n texts(QStringLiteral("TPL_MAN_FORM"));
    auto get = [&](const char *key) { return texts.Get(QLatin1String(key)); };
    SConfirmHeader = get("SConfirmHeader");
    SAlertHeader = get("SAlertHeader");
    SInfoHeader = get("SInfoHeader");
    SInsert = get("SInsert");
    SEdit = get("SEdit");
    SBrowse = get("SBrowse");
    SSearch = get("SSearch");
    SCommited = get("SCommited");
    SCannotDelete = get("SCannotDelete");
    SEmpty = get("SEmpty");
    SConfirmCancel = get("SConfirmCancel");
    SConfirmDelete = get("SConfirmDelete");
    SConfirmCommit = get("SConfirmCommit");
    SSeqError = get("SSeqError");
    FMan.Texts = {SConfirmHeader, SInsert,      SEdit,          SBrowse,        SSearch,
                  SCannotDelete,  SEmpty,       SConfirmCancel, SConfirmDelete, SConfirmCommit,
                  SSeqError,      SAlertHeader, SInfoHeader};
}

void TTPLManForm::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    canClose = FMan.QueryClose();
}

void TTPLManForm::showEvent(QShowEvent *event)
{
    TTPLDataForm::showEvent(event);
    if (!event->spontaneous())
        SetChildrenVisible(FButtonsPanel, true);
}

void TTPLManForm::hideEvent(QHideEvent *event)
{
    TTPLDataForm::hideEvent(event);
    if (!event->spontaneous())
        SetChildrenVisible(FButtonsPanel, false);
}

void TTPLManForm::CheckRecordExists()
{
    FMan.CheckRecordExists();
}

void TTPLManForm::ScrollTopAndFocus(bool focus)
{
    const bool transition = FInTransition;
    FInTransition = true;
    FManScrollBox->verticalScrollBar()->setValue(0);
    FManScrollBox->horizontalScrollBar()->setValue(0);
    if (focus)
        FocusFirstEdit(FManScrollBox->widget());
    FInTransition = transition;
}

void TTPLManForm::ExecuteAction(quint8 action)
{
    FMan.ExecuteAction(action);
}

void TTPLManForm::OpenEmpty(bool force)
{
    FMan.OpenEmpty(force);
}

void TTPLManForm::SearchRecord()
{
    if (FMan.Settings.UnitScoped)
        ValidateUnitAccess(FEditUnit);
}

void TTPLManForm::CloseRecord()
{
    FMan.CloseRecord();
}

void TTPLManForm::CloseDetails()
{
    FMan.CloseDetails();
}

void TTPLManForm::UpdateButtons()
{
    const TTPLManButtons b = FMan.Buttons();
    FSearchButton->setEnabled(b.Search);
    FNewButton->setEnabled(b.New);
    FEditButton->setEnabled(b.Edit);
    FDeleteButton->setEnabled(b.Delete);
    FCancelButton->setEnabled(b.Cancel);
    FApplyButton->setEnabled(b.Apply);
}

void TTPLManForm::BeforeApply(TNQuery *dataSet)
{
    Q_UNUSED(dataSet);
}

QString TTPLManForm::keyFieldNames() const
{
    return GetKeyFieldsText(*FKeyInfo, 0, QLatin1Char(','), true);
}

bool TTPLManForm::recordHasFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && FManScrollBox->widget()->isAncestorOf(focus);
}

void TTPLManForm::SetMode(quint8 mode)
{
    const bool transition = FInTransition;
    FInTransition = true;
    try {
        const bool search = mode == 1;
        FSearchPanel->setVisible(search);
        FManScrollBox->setVisible(!search);
        FStatusPanel->setVisible(!search);
        switch (mode) {
        case 1:
            ClearEdits(FSearchPanel, {QStringLiteral("FEditUnit")});
            FocusFirstEdit(FSearchPanel);
            FStatusValueLabel->setText(SSearch);
            break;
        case 2:
        case 3:
            EnableFieldEdits(keyFieldNames(), FManScrollBox->widget(), mode == 2, false);
            if (!recordHasFocus())
                ScrollTopAndFocus(true);
            FStatusValueLabel->setText(mode == 2 ? SBrowse : SEdit);
            break;
        case 0:
            if (AutoKey())
                EnableFieldEdits(GetKeyFieldName(*FKeyInfo, 0, 0, true), FManScrollBox->widget(),
                                 false, false);
            ScrollTopAndFocus(true);
            FStatusValueLabel->setText(SInsert);
            break;
        default:
            break;
        }
    } catch (...) {
        FInTransition = transition;
        throw;
    }
    FInTransition = transition;
    UpdateButtons();
}

void TTPLManForm::HandleScrollKey(int key, Qt::KeyboardModifiers shift)
{
    if (ManScrollKey(FManScrollBox, key, shift, FMan.Settings.ScrollStep))
        ScrollTopAndFocus(false);
}

void TTPLManForm::DataChanged() {}

bool TTPLManForm::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

bool TTPLManForm::GenerateKey(QString &key, QString &checkDigit)
{
    return FMan.GenerateKey(key, checkDigit);
}

void TTPLManForm::NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift)
{
    TTPLDataForm::NFormChildKeyPressed(key, shift);
    HandleScrollKey(key, shift);
}

void TTPLManForm::NFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    TTPLDataForm::NFormKeyDown(key, shift);
    HandleScrollKey(key, shift);
}

void TTPLManForm::FSearchSubPanelEnter()
{
    // Focus that arrives while the form switches modes (the record panel hidden under the
    // focus) is not the user leaving the search edits.
    if (FInTransition)
        return;
    if (LastKeyAdvances())
        SearchRecord();
    else
        FocusActiveControl(this);
}

void TTPLManForm::FStatusPanelEnter()
{
    if (FQM_->IsEditing() && FMan.Settings.ApplyOnEnter && IsEnterKey(FLastKey))
        ExecuteAction(6);
    else
        FocusFirstEdit(FManScrollBox->widget());
}

void TTPLManForm::FDataSourceStateChange()
{
    FMan.DataSourceStateChange();
}

void TTPLManForm::FDataSourceDataChange()
{
    DataChanged();
}

bool TTPLManForm::UpdateUnitPanels()
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    const bool hide = info.SingleUnit || !FMan.Settings.UnitScoped;
    FUnitPanel->setVisible(!hide);
    FManUnitPanel->setVisible(!hide);
    FEditUnit->SetText(info.UnitID ? QString::number(info.UnitID) : QString());
    return info.SingleUnit;
}

bool TTPLManForm::WriteAudit(quint8 kind, const QString &keyText)
{
    return FMan.WriteAudit(kind, keyText);
}

void TTPLManForm::ManApplyChecks()
{
    BeforeApply(FQM_);
}

void TTPLManForm::ManFillUnit()
{
    if (!FMan.Settings.UnitScoped || FManEditUnit->DataField().isEmpty())
        return;
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FQM_->FieldByName(FManEditUnit->DataField())->SetValue(info.UnitID);
}

TTPLManSingleForm::TTPLManSingleForm(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("TPLManSingleForm"));
}
