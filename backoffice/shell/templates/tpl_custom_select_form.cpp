/*
 * Implements a selection form with three pages, main selection (0), defaults (1) and the user's
 * stored parameters (2), of which one is visible at a time. SetPanelMode does the switching, from
 * buttons, F3, F4 or focus reaching the thin strip after a page's last field. Confirm validates
 * the pages in use, calls the Execute hook and returns to page 0. RunWithWait, RunSelectQuery and
 * RunSelectProcedure are the building blocks for that hook. The transition flag keeps focus moves
 * made by the form from triggering the strips.
 */
#include "shell/templates/tpl_custom_select_form.h"

#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "core/db/nstoredproc.h"
#include "core/kernel/nkernel.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_system.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfieldexit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/prefs/nlogcontrol.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Ends inside its WHERE conditions on purpose: SetupUnitLookup appends a further AND to it, which
// a trailing ORDER BY would break.
const QString SUnitSQL =
    QStringLiteral("SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TUND_UNIDADE.TUND_RAZAO_SOCIAL, "
                   "TUND_UNIDADE.TUND_CNPJ\n"
                   "FROM TLNK_USUARIO_UNIDADE TLNK_USUARIO_UNIDADE, TUND_UNIDADE TUND_UNIDADE\n"
                   "WHERE TUND_UNIDADE.TUND_UNIDADE_PK = TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK\n"
                   "AND TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK");

// The panel takes ownership of the layout. Without one, children must be placed by the caller.
TNPanel *newPanel(QWidget *parent, const QString &name, QBoxLayout *layout = nullptr)
{
    auto *p = new TNPanel(parent);
    p->setObjectName(name);
    if (layout) {
        layout->setContentsMargins(0, 0, 0, 0);
        p->setLayout(layout);
    }
    return p;
}

// The parent must already have a layout, since the button is added to it directly.
QPushButton *newButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    parent->layout()->addWidget(b);
    return b;
}

// The controls of `root` that take the focus from the keyboard, in creation order.
QList<QWidget *> fieldsOf(QWidget *root)
{
    QList<QWidget *> fields;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Visibility is tested relative to root, so fields count even while their page or the
        // whole form is still hidden, as during NFormCreate.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(root))
            continue;
        // Leaves out the focusable strips and the scrolling parts. Qt's multi-line editors and
        // item views also derive from QAbstractScrollArea and are therefore skipped too.
        if (qobject_cast<QScrollBar *>(w) || qobject_cast<QAbstractScrollArea *>(w) ||
            dynamic_cast<TNCustomPanel *>(w))
            continue;
        fields << w;
    }
    return fields;
}
} // namespace

// The handlers keep a plain pointer to form, so keyUnit must not be used after the form is gone.
void SetupUnitLookup(TTPLDataForm *form, TNKeyProvider *keyUnit, TNQuery *unitQuery)
{
    unitQuery->setObjectName(QStringLiteral("FQA_"));
    unitQuery->SetSQL(SUnitSQL);
    AddUnitLookupFields(*unitQuery);
    keyUnit->setObjectName(QStringLiteral("FKeyUnit"));
    keyUnit->SetQuery(unitQuery);
    keyUnit->KeyList().Strings() = {QStringLiteral("0=TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK"),
                                    QStringLiteral("2=TUND_UNIDADE.TUND_RAZAO_SOCIAL"),
                                    QStringLiteral("3=TUND_UNIDADE.TUND_CNPJ")};
    keyUnit->SearchField = QStringLiteral("TLNK_UNIDADE_FK");
    keyUnit->InfoField = QStringLiteral("TUND_RAZAO_SOCIAL");
    keyUnit->Caption = QStringLiteral("Consulta de Unidades de Acesso do Usuário");
    // The user is read when the parameters are set and not when the lookup is built.
    keyUnit->OnSetParams = [form](TNKeyProvider &, TNQuery &params) {
        TInstanceUserInfo info;
        form->GetInstanceUserInfo(info);
        if (params.HasParam(QStringLiteral("TLNK_USUARIO_FK")))
            params.SetParam(QStringLiteral("TLNK_USUARIO_FK"), info.UserID);
    };
    keyUnit->OnRequestSQL = [form](TNKeyProvider &, QString &sql) {
        QString list;
        form->GetUserUnitList(list);
        // The list is appended as it is, so it must bring its own parentheses, unlike
        // TInstanceUserInfo::UnitList. An empty list adds nothing and leaves the user condition as
        // the only limit.
        if (!list.isEmpty())
            sql += QStringLiteral(" AND TUND_UNIDADE.TUND_UNIDADE_PK IN ") + list;
    };
}

TTPLCustomSelectForm::TTPLCustomSelectForm(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("TPLCustomSelectForm"));
    setWindowTitle(QStringLiteral("Padrao de selecao basico"));

    FButtonsPanel =
        newPanel(FClientConteinerPanel, QStringLiteral("FButtonsPanel"), new QHBoxLayout);
    FSelectButton =
        newButton(FButtonsPanel, QStringLiteral("FSelectButton"), QStringLiteral("&Principa&l"));
    FButtonsSpacer = nullptr;
    FDefaultButton =
        newButton(FButtonsPanel, QStringLiteral("FDefaultButton"), QStringLiteral("&Padrão"));
    // This button and FCustomButton start disabled; NFormCreate enables them according to
    // FUseDefault and FUseLocalParams.
    FDefaultButton->setEnabled(false);
    FCustomButton =
        newButton(FButtonsPanel, QStringLiteral("FCustomButton"), QStringLiteral("P&ersonalizar"));
    FCustomButton->setEnabled(false);
    FConfirmButton =
        newButton(FButtonsPanel, QStringLiteral("FConfirmButton"), QStringLiteral("&Confirmar"));
    // The stretch keeps the buttons together at the left.
    static_cast<QHBoxLayout *>(FButtonsPanel->layout())->addStretch();

    auto *client = FClientConteinerPanel->layout();
    client->addWidget(FButtonsPanel);
    // Has to come before AddUnitRow below, because this call creates the FSelContent that the unit
    // row goes into.
    buildPanel(0, QStringLiteral(" Seleção Principal"), QStringLiteral("Seleção Principal"),
               QStringLiteral("Esta página contém os ítens obrigatórios da seleção."),
               QStringLiteral("Informe os valores que são solicitados, em seguida pressione o "
                              "botão Confirmar."));
    buildPanel(1, QStringLiteral(" Seleção Padrão"), QStringLiteral("Seleção Padrão"),
               QStringLiteral("Esta página contém seleções pré-definidas com as opções de uso "
                              "mais comuns."),
               QStringLiteral("Altere as seleções se desejar um resultado ou comportamento "
                              "diferente. Ao fechar a janela, as seleções voltarão ao normal."));
    buildPanel(2, QStringLiteral(" Seleção Personalizada"), QStringLiteral("Seleção Personalizada"),
               QStringLiteral("Esta página contém as suas seleções pessoais."),
               QStringLiteral("Elas são suas e serão carregadas em qualquer estação onde você "
                              "se conectar."));

    FEditUnit =
        AddUnitRow(FSelContent, QStringLiteral("Selecionar Unidade"), FUnitPanel, FUnitLabel);

    FQS_ = new TNQuery(this);
    FQS_->setObjectName(QStringLiteral("FQS_"));
    FKO_ = new TNKeyProvider(this);
    FKO_->setObjectName(QStringLiteral("FKO_"));
    FKO_->SetQuery(FQS_);
    FQA_ = new TNQuery(this);
    FKeyUnit = new TNKeyProvider(this);
    BindUnitEdit(this, FEditUnit, FKeyUnit, FQA_);
    FEditUnit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };

    FLG_ = new TNLogControl(this);
    FLG_->setObjectName(QStringLiteral("FLG_"));
    FLG_->OnSetValues = [this](QString &v, QWidget *c) { FLG_SetValues(v, c); };
    FLG_->OnGetValues = [this](const QString &v, QWidget *c) { FLG_GetValues(v, c); };

    connect(FSelectButton, &QPushButton::clicked, this, [this] { FSelectButtonClick(); });
    connect(FDefaultButton, &QPushButton::clicked, this, [this] { FDefaultButtonClick(); });
    connect(FCustomButton, &QPushButton::clicked, this, [this] { FCustomButtonClick(); });
    connect(FConfirmButton, &QPushButton::clicked, this, [this] { FConfirmButtonClick(); });

    // Replaces the handler of the base template, so the base method is called explicitly. The page
    // keys run first; the base call then stores the last key and handles the common function keys.
    OnChildKeyPressed = [this](int key, Qt::KeyboardModifiers shift) {
        HandleSelectKey(key, shift);
        NFormChildKeyPressed(key, shift);
    };
    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        // An embedded form gets its page keys through OnChildKeyPressed, so here they are taken
        // only in modal mode.
        if (FModal)
            HandleSelectKey(key, shift);
        NFormKeyDown(key, shift);
    };
}

TTPLCustomSelectForm::~TTPLCustomSelectForm() = default;

void TTPLCustomSelectForm::buildPanel(int index, const QString &info, const QString &title,
                                      const QString &line1, const QString &line2)
{
    // One row for each page, picked by index. The columns are page, strip, strip caption, header,
    // scroll area and scrolled content, the numbers that name() is called with below.
    static const char *const names[3][6] = {{"FSelectPanel", "FSelectTopPanel", "FSelectInfoPanel",
                                             "FMainHeaderPanel", "FSelScrollBox", "FSelContent"},
                                            {"FDefaultPanel", "FDefaultTopPanel",
                                             "FDefaultInfoPanel", "FDefaultHeaderPanel",
                                             "FDefScrollBox", "FDefContent"},
                                            {"FCustomPanel", "FCustomTopPanel", "FCustomInfoPanel",
                                             "FCustomHeaderPanel", "FCusScrollBox", "FCusContent"}};
    const auto name = [&](int i) { return QString::fromLatin1(names[index][i]); };
    TNPanel *p = newPanel(FClientConteinerPanel, name(0), new QVBoxLayout);
    TNPanel *header = newPanel(p, name(3), new QVBoxLayout);
    for (const QString &text : {title, line1, line2})
        header->layout()->addWidget(new QLabel(text, header));
    TNPanel *top = newPanel(p, name(1), new QVBoxLayout);
    // The strip takes the Tab focus so that leaving the last field lands on it; eventFilter turns
    // that arrival into an action.
    top->setFocusPolicy(Qt::TabFocus);
    top->installEventFilter(this);
    TNPanel *infoPanel = newPanel(top, name(2));
    infoPanel->SetCaption(info);
    top->layout()->addWidget(infoPanel);
    auto *box = new QScrollArea(p);
    box->setObjectName(name(4));
    box->setWidgetResizable(true);
    // Without this the scroll area itself would be a stop between the fields.
    box->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because setWidget hands its ownership to the scroll area.
    auto *content = new QWidget;
    content->setObjectName(name(5));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setAlignment(Qt::AlignTop);
    box->setWidget(content);
    // Despite its name the top panel is placed last, below the fields, where the focus arrives
    // after them.
    p->layout()->addWidget(header);
    p->layout()->addWidget(box);
    p->layout()->addWidget(top);
    FClientConteinerPanel->layout()->addWidget(p);
    switch (index) {
    case 0:
        FSelectPanel = p, FSelectTopPanel = top, FSelectInfoPanel = infoPanel;
        FMainHeaderPanel = header, FSelScrollBox = box, FSelContent = content;
        break;
    case 1:
        FDefaultPanel = p, FDefaultTopPanel = top, FDefaultInfoPanel = infoPanel;
        FDefaultHeaderPanel = header, FDefScrollBox = box, FDefContent = content;
        break;
    default:
        FCustomPanel = p, FCustomTopPanel = top, FCustomInfoPanel = infoPanel;
        FCustomHeaderPanel = header, FCusScrollBox = box, FCusContent = content;
        break;
    }
}

// An index other than 1 or 2 gives the main page, and PanelScrollBox follows the same rule.
TNPanel *TTPLCustomSelectForm::panel(int index) const
{
    return index == 1 ? FDefaultPanel : index == 2 ? FCustomPanel : FSelectPanel;
}

QScrollArea *TTPLCustomSelectForm::PanelScrollBox(int index) const
{
    return index == 1 ? FDefScrollBox : index == 2 ? FCusScrollBox : FSelScrollBox;
}

// The texts must be loaded before NFormCreate reaches its notice about missing parameters, which
// uses SLoadParams.
void TTPLCustomSelectForm::LoadResources()
{
    TTPLDataForm::LoadResources();
    const Ti18n texts(QStringLiteral("TPL_CUSTOM_SELECT_FORM"));
    SNoData = texts.Get(QStringLiteral("SNoData"));
    SSaveParams = texts.Get(QStringLiteral("SSaveParams"));
    SLoadParams = texts.Get(QStringLiteral("SLoadParams"));
}

// FUseUnit and FUseDefault are read before InitSelection and so must be set earlier, while
// FUseLocalParams is read after it. The page shown first depends on whether stored parameters
// could be loaded.
void TTPLCustomSelectForm::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    SetInstanceType(TInstanceType::itProcess);
    if (DM_SYSTEM)
        DM_SYSTEM->SetLogControlPath(*FLG_);
    FScrollStep = 8;
    // Keeps the query text as it stands now, and RunSelectQuery starts from this copy. A derived
    // form must therefore have set its SQL on FQS_ by this point.
    FBaseSQL = FQS_->SQL();

    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FSingleUnit = info.SingleUnit;
    // The hidden row still gets the current unit, so code that reads FEditUnit finds a value
    // whether or not the user can choose.
    if (!FUseUnit || FSingleUnit) {
        FEditUnit->SetText(QString::number(info.UnitID));
        FUnitPanel->hide();
    } else {
        FUnitPanel->show();
    }

    FDefaultButton->setEnabled(FUseDefault);
    InitSelection();

    // The tab stop after the last field of each panel.
    for (int i = 0; i < 3; ++i) {
        // Collected after InitSelection, so fields added by that hook count. A page without fields
        // has no last one and keeps the default tab order.
        const QList<QWidget *> fields = fieldsOf(PanelScrollBox(i)->widget());
        TNPanel *top = i == 0 ? FSelectTopPanel : i == 1 ? FDefaultTopPanel : FCustomTopPanel;
        if (!fields.isEmpty())
            QWidget::setTabOrder(fields.last(), top);
    }

    // Read once, so controls must be registered with FLG_ before this line. F4 depends on this
    // flag, whereas the button depends on FUseLocalParams alone.
    FHasLocalParams = FUseLocalParams && FLG_->ControlCount() > 0;
    // Comes before the stored values are asked for. The object name is passed along, so it must be
    // final by now.
    FLG_->Initialize(GetDatabase(), GetKernel() ? GetKernel()->ProductInfo.SystemName() : QString(),
                     objectName(), info.UserID);
    if (FUseLocalParams) {
        FCustomButton->setEnabled(true);
        // The ini values are imported only when nothing is stored yet, so they do not replace what
        // the user has saved.
        if (!FLG_->HasStoredValues())
            FLG_->ImportIniValues();
        if (FLG_->LoadValues()) {
            SetPanelMode(0, false);
        } else {
            SetPanelMode(2, false);
            // Works on a copy, because replace() changes the string in place and SLoadParams must
            // keep its placeholder.
            ShowDialog(QString(SLoadParams).replace(QLatin1String("%s"), windowTitle()),
                       info.UserName, doOk, diWarning, dbDefault);
        }
    } else {
        SetPanelMode(0, false);
    }

    for (TNPanel *info : {FSelectInfoPanel, FDefaultInfoPanel, FCustomInfoPanel})
        info->hide();
    // The strips shrink to 2 pixels instead of being hidden, since a hidden widget cannot receive
    // the focus and the step after the last field would be lost.
    for (TNPanel *top : {FSelectTopPanel, FDefaultTopPanel, FCustomTopPanel}) {
        top->setFixedHeight(2);
        top->setAutoFillBackground(true);
        QPalette palette = top->palette();
        palette.setColor(QPalette::Window, QColor(233, 233, 233));
        top->setPalette(palette);
    }
}

void TTPLCustomSelectForm::NFormShow()
{
    TTPLDataForm::NFormShow();
    // Reaches all direct children, so a button hidden by other code is visible again after the
    // form is shown.
    for (QWidget *control : FButtonsPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->show();
}

void TTPLCustomSelectForm::NFormHide()
{
    TTPLDataForm::NFormHide();
    for (QWidget *control : FButtonsPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->hide();
}

bool TTPLCustomSelectForm::eventFilter(QObject *watched, QEvent *event)
{
    // Focus that merely returns with the window is ignored; otherwise switching back to the
    // application could confirm the selection or leave a page.
    if (event->type() == QEvent::FocusIn &&
        !IsWindowFocusChange(static_cast<QFocusEvent *>(event)->reason())) {
        if (watched == FSelectTopPanel)
            FSelectTopPanelEnter();
        else if (watched == FDefaultTopPanel)
            FDefaultTopPanelEnter();
        else if (watched == FCustomTopPanel)
            FCustomTopPanelEnter();
    }
    return TTPLDataForm::eventFilter(watched, event);
}

void TTPLCustomSelectForm::HandleSelectKey(int key, Qt::KeyboardModifiers shift)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
        HandleScrollKey(key, shift);
        break;
    case Qt::Key_F3:
        // Toggles the default page: from page 1 it goes to 0, from page 0 or 2 it goes to 1.
        if (FUseDefault)
            SetPanelMode(FCurrentPanel == 1 ? 0 : 1, false);
        break;
    case Qt::Key_F4:
        if (!FUseLocalParams || !FHasLocalParams)
            break;
        // Leaving the parameters with F4 offers to save them, as the form's notice tells the
        // user; a check that fails keeps them shown, its field focused.
        if (FCurrentPanel == 2 && IsNotClosing())
            SaveParamsIfModified();
        SetPanelMode(FCurrentPanel == 2 ? 0 : 2, false);
        break;
    default:
        break;
    }
}

// Runs ValidatePanel and, on failure, brings the failing page forward before focusing, as a
// control on a hidden page cannot take the focus. The exception then stops the caller.
void TTPLCustomSelectForm::ValidatePanelOrAbort(int index)
{
    try {
        ValidatePanel(index);
    } catch (const EAValidate &) {
        // The validation exception has shown its message.
        SetPanelMode(index, false);
        FocusControlSafely(LastValidatedControl());
        // Replaces the validation exception with a silent one. An exception thrown inside a
        // handler is not caught by the handlers that follow it.
        Abort();
    } catch (const SilentAbort &) {
        // A failed check has shown its message and aborted: its control, on the panel now
        // shown, gets the focus.
        SetPanelMode(index, false);
        QWidget *failed = LastValidatedControl();
        // The last validated control may belong to an earlier check on another page, so it gets
        // the focus only if it lies on this one.
        if (failed && panel(index)->isAncestorOf(failed))
            FocusControlSafely(failed);
        throw;
    } catch (...) {
        SetPanelMode(index, false);
        throw;
    }
}

void TTPLCustomSelectForm::ShowPanel(int index)
{
    QWidget *focused = QApplication::focusWidget();
    TNPanel *current = panel(FCurrentPanel);
    // Must run before the pages change, because hiding a page takes the focus from its fields.
    // Strips are not remembered, since returning to one would set off its action.
    if (focused && current->isAncestorOf(focused) && !dynamic_cast<TNCustomPanel *>(focused))
        FPanelFocus[FCurrentPanel] = focused;
    FCurrentPanel = index;
    for (int i = 0; i < 3; ++i)
        panel(i)->setVisible(i == index);
}

// Shows a page and focuses it with the transition flag raised, so the strip handlers ignore the
// focus moves. The earlier flag value is restored on both exits, which lets calls nest. The clear
// switch works only for page 0.
void TTPLCustomSelectForm::SetPanelMode(int index, bool clear)
{
    const bool saved = InTransition();
    SetInTransition(true);
    try {
        // Confirming is possible from the main page only; the other two pages offer the way back
        // to it.
        FConfirmButton->setEnabled(index == 0);
        FSelectButton->setEnabled(index == 1 || index == 2);
        ShowPanel(index);
        if (index == 0 && clear) {
            for (TNLineEdit *edit : FSelectPanel->findChildren<TNLineEdit *>()) {
                // With a single unit the row is hidden and was filled by NFormCreate, so the user
                // could not enter the value again.
                if (edit == FEditUnit && FSingleUnit)
                    continue;
                edit->SetText(QString());
            }
        }
        FocusPanel();
    } catch (...) {
        SetInTransition(saved);
        throw;
    }
    SetInTransition(saved);
}

// Returns to the field last used on this page if it can still take the focus, otherwise to the
// first field.
void TTPLCustomSelectForm::FocusPanel()
{
    QWidget *remembered = FPanelFocus[FCurrentPanel];
    if (remembered && remembered->isEnabled() && remembered->isVisibleTo(panel(FCurrentPanel)))
        FocusControlSafely(remembered);
    else
        FocusFirstField();
}

// An override must set found to true when there is something to show; with false, Confirm displays
// the no-data message.
void TTPLCustomSelectForm::Execute(bool &found)
{
    found = false;
}

// Accepts the page by returning. An override rejects it by throwing, which ValidatePanelOrAbort
// and SaveParamsIfModified rely on.
void TTPLCustomSelectForm::ValidatePanel(int index)
{
    Q_UNUSED(index);
}

void TTPLCustomSelectForm::InitSelection() {}

void TTPLCustomSelectForm::SetProcParams(const QString &filter)
{
    Q_UNUSED(filter);
}

// A page key moves FScrollStep single steps: with a step of 8 and a single step of 20 that is 160
// pixels. The scroll bar clamps the value at both ends. Home needs Ctrl, because plain Home
// belongs to the text cursor.
void TTPLCustomSelectForm::HandleScrollKey(int key, Qt::KeyboardModifiers shift)
{
    QScrollBar *bar = PanelScrollBox(FCurrentPanel)->verticalScrollBar();
    if (key == Qt::Key_PageUp)
        bar->setValue(bar->value() - FScrollStep * bar->singleStep());
    else if (key == Qt::Key_PageDown)
        bar->setValue(bar->value() + FScrollStep * bar->singleStep());
    else if (key == Qt::Key_Home && (shift & Qt::ControlModifier))
        ScrollTopAndFocus();
}

// The flag covers only the scrolling and is restored before the first field is focused.
void TTPLCustomSelectForm::ScrollTopAndFocus()
{
    const bool saved = InTransition();
    SetInTransition(true);
    QScrollArea *box = PanelScrollBox(FCurrentPanel);
    box->verticalScrollBar()->setValue(0);
    box->horizontalScrollBar()->setValue(0);
    SetInTransition(saved);
    FocusFirstField();
}

// First means first in creation order. A page without fields leaves the focus where it is.
void TTPLCustomSelectForm::FocusFirstField()
{
    const QList<QWidget *> fields = fieldsOf(PanelScrollBox(FCurrentPanel)->widget());
    if (!fields.isEmpty())
        FocusControlSafely(fields.first());
}

// An override supplies the conditions without a leading WHERE, which WherePrefix adds when needed.
// Empty text means no restriction.
void TTPLCustomSelectForm::GetWhereClause(QString &text)
{
    text.clear();
}

void TTPLCustomSelectForm::GetProcFilter(QString &text)
{
    text.clear();
}

bool TTPLCustomSelectForm::RunQuery()
{
    return false;
}

bool TTPLCustomSelectForm::RunProcedure()
{
    return false;
}

// Validates the main page and then the optional pages in use, even though they are hidden. A
// failed check leaves by exception, so Execute does not run. After Execute the main page is shown
// again, whether it succeeded or threw.
bool TTPLCustomSelectForm::Confirm()
{
    ValidatePanelOrAbort(0);
    if (FUseDefault)
        ValidatePanelOrAbort(1);
    if (FUseLocalParams)
        ValidatePanelOrAbort(2);
    bool found = false;
    try {
        Execute(found);
        if (!found)
            ShowDialog(SNoData, QString(), doOk, diInformation, dbDefault);
    } catch (...) {
        SetPanelMode(0, false);
        throw;
    }
    SetPanelMode(0, false);
    return found;
}

// Tests the current text of FQS_, ignoring case, for WHERE anywhere in it. If it is there the
// prefix is empty, so the clause from GetWhereClause must then begin with its own AND.
void TTPLCustomSelectForm::WherePrefix(QString &text)
{
    text = FQS_->SQL().toUpper().contains(QLatin1String("WHERE")) ? QString()
                                                                  : QStringLiteral(" WHERE ");
}

// Calls ValidatePanel directly, so a failed check throws before anything is saved and keeps the
// callers from leaving the page.
void TTPLCustomSelectForm::SaveParamsIfModified()
{
    ValidatePanel(2);
    ManSaveLocalParams(*this, *FLG_, SSaveParams);
}

// Runs the procedure or the query, as FUseProcedure says, behind the wait dialog. The dialog is
// hidden on both exits, and found stays false when the run throws.
void TTPLCustomSelectForm::RunWithWait(const QString &waitText, bool &found)
{
    found = false;
    Wait.Show(waitText, false);
    try {
        found = FUseProcedure ? RunProcedure() : RunQuery();
    } catch (...) {
        Wait.Hide();
        throw;
    }
    Wait.Hide();
}

bool TTPLCustomSelectForm::RunSelectQuery()
{
    // The provider is switched off while the SQL changes and on again afterwards, so the new text
    // is what it opens.
    FKO_->SetActive(false);
    // Resetting to the base text drops the clause of the previous run, which also lets WherePrefix
    // judge the base query alone.
    FQS_->SetSQL(FBaseSQL);
    QString where;
    GetWhereClause(where);
    if (!where.isEmpty()) {
        QString prefix;
        WherePrefix(prefix);
        // The newline keeps the clause apart from the last word of the base text. "SELECT A FROM
        // B" with the clause "A = 1" gets a WHERE in front of the condition on the second line.
        FQS_->SetSQL(FBaseSQL + QLatin1Char('\n') + prefix + QLatin1Char(' ') + where);
    }
    FKO_->SetActive(true);
    return FQS_->Active() && !FQS_->IsEmpty();
}

// Runs the stored procedure with the filter and then fetches its result through RunQuery, which a
// derived form must override because the base returns false. With no FSP_ set only the query runs.
bool TTPLCustomSelectForm::RunSelectProcedure()
{
    QString filter;
    GetProcFilter(filter);
    SetProcParams(filter);
    try {
        if (FSP_)
            FSP_->ExecProc();
    } catch (...) {
        // Puts the user back on the current page's field before the error travels on.
        FocusPanel();
        throw;
    }
    return RunQuery();
}

// Closing from page 1 or 2 only leads back to the main page; a second close from there is no
// longer stopped here.
void TTPLCustomSelectForm::QueryClose(QObject *sender, bool &canClose)
{
    Q_UNUSED(sender);
    if (FCurrentPanel != 0) {
        SetPanelMode(0, false);
        canClose = false;
    }
}

void TTPLCustomSelectForm::FSelectButtonClick()
{
    SetPanelMode(0, false);
}

void TTPLCustomSelectForm::FDefaultButtonClick()
{
    SetPanelMode(1, false);
}

void TTPLCustomSelectForm::FCustomButtonClick()
{
    SetPanelMode(2, false);
}

void TTPLCustomSelectForm::FConfirmButtonClick()
{
    Confirm();
}

// Enter after the last field confirms the selection, while another key, such as Tab, wraps round
// to the first field.
void TTPLCustomSelectForm::FSelectTopPanelEnter()
{
    if (InTransition())
        return;
    if (FLastKey == Qt::Key_Return || FLastKey == Qt::Key_Enter) {
        // Cleared before Confirm, since focus returning to the strip after a message would
        // otherwise confirm again.
        ClearLastKey();
        Confirm();
    } else {
        FocusFirstField();
    }
}

// Leaving the last field of the default page leads back to the main page whatever key was used.
void TTPLCustomSelectForm::FDefaultTopPanelEnter()
{
    if (!InTransition())
        SetPanelMode(0, false);
}

void TTPLCustomSelectForm::FCustomTopPanelEnter()
{
    if (InTransition())
        return;
    if (FUseLocalParams && (FLastKey == Qt::Key_Return || FLastKey == Qt::Key_Enter)) {
        // The key leaves the parameters once: the focus that comes back after the question
        // does not ask it again.
        ClearLastKey();
        SaveParamsIfModified();
        // Reached only when the parameters passed their check; an exception above keeps the page
        // open.
        SetPanelMode(0, false);
    } else {
        const QList<QWidget *> fields = fieldsOf(FCusContent);
        if (!fields.isEmpty())
            FocusControlSafely(fields.first());
    }
}

// Puts a stored value into its control. Only TNLineEdit is covered, so other control types keep
// their content unless a derived form binds its own handlers.
void TTPLCustomSelectForm::FLG_GetValues(const QString &value, QWidget *control)
{
    if (auto *edit = dynamic_cast<TNLineEdit *>(control))
        edit->SetText(value);
}

// The opposite direction: reads the control's text into value, which is left unchanged for other
// control types.
void TTPLCustomSelectForm::FLG_SetValues(QString &value, QWidget *control)
{
    if (auto *edit = dynamic_cast<TNLineEdit *>(control))
        value = edit->Text();
}
