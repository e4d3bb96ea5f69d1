/*
 * Maintains sale periods, each stored once per business unit under the period's title, with dates,
 * message and sales target. The record itself is edited through the template's FQM_ query and
 * checked in BeforeApply. In browse, a second grid lists the units and shows which of them take
 * part in the period; its buttons write straight to the table and then reload the grid. EDT_META
 * serves both associating and changing a target, and m_metaAction remembers which of the two its
 * value is for.
 */
#include "commercial/man_periodo_venda.h"

#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Unit and title together identify a record, so the same title can appear under several units.
const QString SQL_FQM = QStringLiteral(
    "SELECT TVND_UNIDADE_FK_PK, TVND_PERIODO_PK, TVND_DATA_INICIAL, TVND_DATA_FINAL, "
    "TVND_MENSAGEM, TVND_VALOR_META FROM TVND_PERIODO_VENDA WHERE TVND_UNIDADE_FK_PK = "
    ":TVND_UNIDADE_FK_PK AND TVND_PERIODO_PK = :TVND_PERIODO_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TVND_PERIODO_VENDA (TVND_UNIDADE_FK_PK, TVND_PERIODO_PK, TVND_DATA_INICIAL, "
    "TVND_DATA_FINAL, TVND_MENSAGEM, TVND_VALOR_META) VALUES (:TVND_UNIDADE_FK_PK, "
    ":TVND_PERIODO_PK, :TVND_DATA_INICIAL, :TVND_DATA_FINAL, :TVND_MENSAGEM, :TVND_VALOR_META)");
// Unit and title are left out of SET, so editing a record cannot rename the period or move it to
// another unit.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TVND_PERIODO_VENDA SET TVND_DATA_INICIAL = :TVND_DATA_INICIAL, TVND_DATA_FINAL = "
    ":TVND_DATA_FINAL, TVND_MENSAGEM = :TVND_MENSAGEM, TVND_VALOR_META = :TVND_VALOR_META "
    "WHERE TVND_UNIDADE_FK_PK = :OLD_TVND_UNIDADE_FK_PK AND TVND_PERIODO_PK = "
    ":OLD_TVND_PERIODO_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TVND_PERIODO_VENDA WHERE TVND_UNIDADE_FK_PK = "
                   ":OLD_TVND_UNIDADE_FK_PK AND TVND_PERIODO_PK = :OLD_TVND_PERIODO_PK");
// Lists the titles of a single unit; the unit comes from the search panel through OnSetParams.
const QString SQL_QRY_PESQUISA_PERIODO = QStringLiteral(
    "SELECT TVND_PERIODO_PK, TVND_DATA_INICIAL, TVND_DATA_FINAL FROM TVND_PERIODO_VENDA "
    "WHERE TVND_UNIDADE_FK_PK = :TVND_UNIDADE_FK_PK");
const QString SQL_QS_LOCALIZA_CHAVE =
    QStringLiteral("SELECT TVND_PERIODO_PK FROM TVND_PERIODO_VENDA WHERE TVND_UNIDADE_FK_PK = "
                   ":TVND_UNIDADE_FK_PK AND TVND_PERIODO_PK = :TVND_PERIODO_PK");
// Finds a period that contains a given day. ValidateDateEdit passes the same day for both
// parameters: with a period from 01/03 to 31/03, day 15/03 finds it and 01/04 does not. Both
// limits belong to the period.
const QString SQL_QS_VALIDA_DATA = QStringLiteral(
    "SELECT TVND_PERIODO_PK FROM TVND_PERIODO_VENDA WHERE TVND_UNIDADE_FK_PK = "
    ":TVND_UNIDADE_FK_PK AND TVND_DATA_INICIAL <= :DATA_INI AND TVND_DATA_FINAL >= :DATA_FIM");
// The title is tested in the join and not in a WHERE clause, so units without the period stay in
// the list with LINK 'N' and no target. Moving the test to WHERE would leave just the linked
// units.
const QString SQL_UNIDADES_SELE =
    QStringLiteral("SELECT CASE WHEN P.TVND_PERIODO_PK IS NULL THEN 'N' ELSE 'S' END AS LINK, "
                   "U.TUND_UNIDADE_PK, U.TUND_FANTASIA, P.TVND_VALOR_META FROM TUND_UNIDADE U "
                   "LEFT JOIN TVND_PERIODO_VENDA P ON P.TVND_UNIDADE_FK_PK = U.TUND_UNIDADE_PK "
                   "AND P.TVND_PERIODO_PK = :PERIODO ORDER BY U.TUND_UNIDADE_PK");
// The grid's statements bind the title, dates, message and target (the specified texts pasted
// them into the SQL, so an apostrophe in the message broke the statement).
const QString SQL_ALTERA_META = QStringLiteral(
    "UPDATE TVND_PERIODO_VENDA SET TVND_VALOR_META = :META WHERE TVND_UNIDADE_FK_PK = :UNIDADE "
    "AND TVND_PERIODO_PK = :PERIODO");
// Gives another unit its own copy of the period. Dates and message come from the record on screen;
// the target is the one typed for that unit.
const QString SQL_ASSOCIA = QStringLiteral(
    "INSERT INTO TVND_PERIODO_VENDA (TVND_UNIDADE_FK_PK, TVND_PERIODO_PK, TVND_DATA_INICIAL, "
    "TVND_DATA_FINAL, TVND_MENSAGEM, TVND_VALOR_META) VALUES (:UNIDADE, :PERIODO, :DATA_INICIAL, "
    ":DATA_FINAL, :MENSAGEM, :META)");
// Removes the period from a single unit. The rows of other units under the same title are
// untouched.
const QString SQL_DESASSOCIA = QStringLiteral(
    "DELETE FROM TVND_PERIODO_VENDA WHERE TVND_UNIDADE_FK_PK = :UNIDADE AND TVND_PERIODO_PK = "
    ":PERIODO");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SDataInclusa = QStringLiteral("Esta data ja esta inclusa em outro periodo!");
const QString SNaoAtualizou = QStringLiteral("Não foi possível atualizar dados! Verifique.");

} // namespace

TManPeriodoVenda::TManPeriodoVenda(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManPeriodoVenda"));
    setWindowTitle(QStringLiteral("Cadastro de Período de Venda"));

    FQM_->SetSQL(SQL_FQM);
    // Sets up a field with its origin and label, and gives dates their display format. The field
    // is returned so that a caller can refine it, as the target does with its two decimals.
    auto add = [](TNQuery &q, const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TVND_PERIODO_VENDA.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        if (type == TNFieldType::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        return f;
    };
    add(*FQM_, "TVND_UNIDADE_FK_PK", TNFieldType::Integer, 0, QStringLiteral("Unidade"));
    add(*FQM_, "TVND_PERIODO_PK", TNFieldType::String, 20, QStringLiteral("Título"));
    add(*FQM_, "TVND_DATA_INICIAL", TNFieldType::Date, 0, QStringLiteral("Data Inicial"));
    add(*FQM_, "TVND_DATA_FINAL", TNFieldType::Date, 0, QStringLiteral("Data Final"));
    add(*FQM_, "TVND_MENSAGEM", TNFieldType::String, 240, QStringLiteral("Mensagem"));
    add(*FQM_, "TVND_VALOR_META", TNFieldType::Currency, 0, QStringLiteral("Meta de Faturamento"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    // One key entry made of two columns, unit and title, joined by a colon.
    FKeyInfo->KeyList().Strings() = {QStringLiteral(
        "0=TVND_PERIODO_VENDA.TVND_UNIDADE_FK_PK:TVND_PERIODO_VENDA.TVND_PERIODO_PK")};
    FKeyInfo->SearchField = QStringLiteral("TVND_PERIODO_PK");
    FKeyInfo->Caption = QStringLiteral("Manutenção de Período de Vendas");
    // Copies the stored dates while the fields still hold them. ValidateDateEdit needs them later
    // to recognise days that belong to the very period being edited.
    FMan.After(&TNQuery::BeforeEdit, FHandlers.Guard([this](TNQuery &q) {
        m_firstDay = q.FieldByName(QStringLiteral("TVND_DATA_INICIAL"))->AsDate();
        m_lastDay = q.FieldByName(QStringLiteral("TVND_DATA_FINAL"))->AsDate();
    }));

    QRY_PESQUISA_PERIODO =
        ManNamed(new TNQuery(nullptr, SQL_QRY_PESQUISA_PERIODO, this), "QRY_PESQUISA_PERIODO");
    add(*QRY_PESQUISA_PERIODO, "TVND_PERIODO_PK", TNFieldType::String, 20, QStringLiteral("Nome"));
    add(*QRY_PESQUISA_PERIODO, "TVND_DATA_INICIAL", TNFieldType::Date, 0,
        QStringLiteral("Data Inicial"));
    add(*QRY_PESQUISA_PERIODO, "TVND_DATA_FINAL", TNFieldType::Date, 0,
        QStringLiteral("Data Final"));
    KP_PESQUISA_PERIODO = ManNamed(new TNKeyProvider(this), "KP_PESQUISA_PERIODO");
    KP_PESQUISA_PERIODO->SetQuery(QRY_PESQUISA_PERIODO);
    KP_PESQUISA_PERIODO->KeyList().Strings() = {
        QStringLiteral("0=TVND_PERIODO_VENDA.TVND_PERIODO_PK")};
    KP_PESQUISA_PERIODO->SearchField = QStringLiteral("TVND_PERIODO_PK");
    KP_PESQUISA_PERIODO->Caption = QStringLiteral("Manutenção de Período de Vendas");
    // The unit is read at each lookup, so the list follows whatever is in the search panel. Empty
    // or non-numeric text turns into unit 0.
    KP_PESQUISA_PERIODO->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        params.SetParam(QStringLiteral("TVND_UNIDADE_FK_PK"), FEditUnit->Text().trimmed().toInt());
    };

    QS_LOCALIZA_CHAVE =
        ManNamed(new TNQuery(nullptr, SQL_QS_LOCALIZA_CHAVE, this), "QS_LOCALIZA_CHAVE");
    add(*QS_LOCALIZA_CHAVE, "TVND_PERIODO_PK", TNFieldType::String, 20, QStringLiteral("Título"));
    KP_LOCALIZA_CHAVE = ManNamed(new TNKeyProvider(this), "KP_LOCALIZA_CHAVE");
    KP_LOCALIZA_CHAVE->SetQuery(QS_LOCALIZA_CHAVE);
    KP_LOCALIZA_CHAVE->KeyList().Strings() = {
        QStringLiteral("0=TVND_PERIODO_VENDA.TVND_PERIODO_PK")};
    KP_LOCALIZA_CHAVE->SearchField = QStringLiteral("TVND_PERIODO_PK");
    // Unlike the search lookup, this one takes the unit from the record panel, because it tests
    // the title being entered there.
    KP_LOCALIZA_CHAVE->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        params.SetParam(QStringLiteral("TVND_UNIDADE_FK_PK"),
                        FManEditUnit->Text().trimmed().toInt());
        params.SetParam(QStringLiteral("TVND_PERIODO_PK"), EDT_TVND_PERIODO_PK->Text().trimmed());
    };
    QS_VALIDA_DATA = ManNamed(new TNQuery(nullptr, SQL_QS_VALIDA_DATA, this), "QS_VALIDA_DATA");

    // Search panel: the template's unit edit, then the title.
    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "LBL_PESQUISAR_PERIODO", QStringLiteral("Informar Período")));
    EDT_PESQUISAR_PERIODO = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_PESQUISAR_PERIODO");
    EDT_PESQUISAR_PERIODO->SetMaxLength(20);
    EDT_PESQUISAR_PERIODO->SetKeyProvider(KP_PESQUISA_PERIODO);
    // Keys are turned into capitals here and in the record's title edit alike, so a typed search
    // matches a title entered in the form.
    EDT_PESQUISAR_PERIODO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_PESQUISAR_PERIODO->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FSearchPanel->layout()->addWidget(EDT_PESQUISAR_PERIODO);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    FManUnitLabel->setText(QStringLiteral("Unidade"));
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("TVND_UNIDADE_FK_PK"));
    EDT_TVND_PERIODO_PK = edits.Bind(new TNKeyDBEdit(record), "EDT_TVND_PERIODO_PK",
                                     "TVND_PERIODO_PK", QStringLiteral("TÍtulo"));
    EDT_TVND_PERIODO_PK->SetMaxLength(20);
    EDT_TVND_PERIODO_PK->SetKeyProvider(KP_LOCALIZA_CHAVE);
    // The title is typed here, not picked from a list. The provider is attached so that
    // BeforeApply can test whether the title is already taken.
    EDT_TVND_PERIODO_PK->SetButtonVisible(false);
    EDT_TVND_PERIODO_PK->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TVND_DATA_INICIAL = edits.Bind(new TNDateDBEdit(record), "EDT_TVND_DATA_INICIAL",
                                       "TVND_DATA_INICIAL", QStringLiteral("Data Inicial"));
    EDT_TVND_DATA_FINAL = edits.Bind(new TNDateDBEdit(record), "EDT_TVND_DATA_FINAL",
                                     "TVND_DATA_FINAL", QStringLiteral("Data Final"));
    // Both edits share one validator, which tells them apart by the widget it receives.
    for (TNDateDBEdit *e : {EDT_TVND_DATA_INICIAL, EDT_TVND_DATA_FINAL})
        e->OnValidate = [this](QWidget *s) { ValidateDateEdit(s); };
    MEM_TVND_MENSAGEM = edits.Bind(new TNDBMemo(record), "MEM_TVND_MENSAGEM", "TVND_MENSAGEM",
                                   QStringLiteral("Mensagem"));
    EDT_VALOR_META = edits.Bind(new TNFloatDBEdit(record), "EDT_VALOR_META", "TVND_VALOR_META",
                                QStringLiteral("Meta de Faturamento"));
    EDT_VALOR_META->SetBaseSize(13);
    EDT_VALOR_META->SetDecimalSize(2);
    EDT_VALOR_META->OnValidate = [this](QWidget *s) { TPLForceValidateNegative(s); };

    // Unit grid, shown in browse.
    PNL_SELE_UNIDADE = ManNamed(new TNPanel(record), "PNL_SELE_UNIDADE");
    auto *units = new QVBoxLayout(PNL_SELE_UNIDADE);
    units->addWidget(
        ManLabel(PNL_SELE_UNIDADE, "", QStringLiteral("Seleção de Unidades de Negócio")));
    // Filled by reopenUnits when the form enters browse. It is read for display and for the unit
    // of the current row; changes go through separate statements.
    CDS_UNIDADES_SELE =
        ManNamed(new TNQuery(nullptr, SQL_UNIDADES_SELE, this), "CDS_UNIDADES_SELE");
    CDS_UNIDADES_SELE->AddField(QStringLiteral("LINK"), TNFieldType::String, 1)
        ->SetDisplayLabel(QStringLiteral("Link"));
    CDS_UNIDADES_SELE->AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Cód."));
    CDS_UNIDADES_SELE->AddField(QStringLiteral("TUND_FANTASIA"), TNFieldType::String, 25)
        ->SetDisplayLabel(QStringLiteral("Unidade de Negócios"));
    TNField *meta =
        CDS_UNIDADES_SELE->AddField(QStringLiteral("TVND_VALOR_META"), TNFieldType::Currency);
    meta->SetDisplayLabel(QStringLiteral("Valor Meta"));
    meta->SetDisplayFormat(QStringLiteral(",0.00"));
    GRID_SELECAO_UNIDADES = ManNamed(new TNDBGrid(PNL_SELE_UNIDADE), "GRID_SELECAO_UNIDADES");
    GRID_SELECAO_UNIDADES->SetDataSet(CDS_UNIDADES_SELE);
    GRID_SELECAO_UNIDADES->setMinimumHeight(120);
    // Column 0 is LINK. A cell holding "S" is painted green and any other value red, so an
    // unlinked unit with "N" shows red.
    GRID_SELECAO_UNIDADES->OnDrawColumnCell = [](TNCustomDBGrid &, TNGridDrawCell &cell) {
        if (cell.Column != 0)
            return;
        const bool linked = cell.Text == QLatin1String("S");
        cell.Canvas->fillRect(cell.Rect, linked ? QColor(Qt::green) : QColor(Qt::red));
    };
    units->addWidget(GRID_SELECAO_UNIDADES);
    NPanel1 = ManNamed(new TNPanel(PNL_SELE_UNIDADE), "NPanel1");
    auto *buttons = new QHBoxLayout(NPanel1);
    // Builds one button and connects it to a method of this form, given as a member pointer, so
    // the three buttons share the same wiring.
    auto button = [&](const char *name, const QString &caption, void (TManPeriodoVenda::*slot)()) {
        auto *b = ManNamed(new TNSpeedButton(NPanel1), name);
        b->setText(caption);
        QObject::connect(b, &QAbstractButton::clicked, this,
                         ManButtonAction(b, [this, slot] { (this->*slot)(); }));
        buttons->addWidget(b);
        return b;
    };
    BtnAssociar = button("BtnAssociar", QStringLiteral("Associar Unidade"),
                         &TManPeriodoVenda::BtnAssociarClick);
    BtnAlterarMeta = button("BtnAlterarMeta", QStringLiteral("Alterar Meta"),
                            &TManPeriodoVenda::BtnAlterarMetaClick);
    BtndesaSsociar = button("BtndesaSsociar", QStringLiteral("Desassociar Unidade"),
                            &TManPeriodoVenda::BtndesaSsociarClick);
    EDT_META = ManNamed(new TNFloatEdit(NPanel1), "EDT_META");
    EDT_META->SetBaseSize(13);
    EDT_META->SetDecimalSize(2);
    // Validation of this edit is what performs the write. There is no separate confirm button.
    EDT_META->OnValidate = [this](QWidget *s) { EDT_METAValidate(s); };
    // Stays hidden until showMeta asks for a value, and is hidden again by hideMeta.
    EDT_META->hide();
    buttons->addWidget(EDT_META);
    units->addWidget(NPanel1);
    record->layout()->addWidget(PNL_SELE_UNIDADE);
    // Leaving the button panel hides the target edit.
    // Checked once the focus has settled, after the edit's own exit ran.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!EDT_META->isVisible() || !now || now->window() != window())
            return;
        QTimer::singleShot(0, this, [this] {
            // The focus is read afresh, as it may have moved since the signal. Landing on a button
            // of NPanel1 keeps the edit open; landing on the unit grid closes it.
            QWidget *focus = QApplication::focusWidget();
            if (EDT_META->isVisible() && focus && focus->window() == window() &&
                !NPanel1->isAncestorOf(focus))
                hideMeta();
        });
    });

    // Drops whatever was connected to the print button's click, so that a click runs this form's
    // handler and nothing besides it.
    QObject::disconnect(FPrintButton, &QAbstractButton::clicked, nullptr, nullptr);
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] { FPrintButtonClick(); });
}

// UnitScoped is set before the template's own step, which can then take it into account.
// AutoKeyMode is set after it, so that 0 is the value that stands.
void TManPeriodoVenda::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLManForm::NFormCreate();
    Settings().AutoKeyMode = 0;
}

// True while a new record is being entered, when the unit and title still need checking.
bool TManPeriodoVenda::inserting() const
{
    return FQM_->State() == TNDataSetState::Insert;
}

// Loads the record by unit and title, in the order SQL_FQM names its parameters. When nothing can
// be opened, the message goes to the title edit.
void TManPeriodoVenda::SearchRecord()
{
    TTPLManForm::SearchRecord();
    const QVariantList params{FEditUnit->Text().trimmed().toInt(),
                              EDT_PESQUISAR_PERIODO->Text().trimmed()};
    RaiseValidationIf(SNaoAbriu, !OpenQuery(*FQM_, params), EDT_PESQUISAR_PERIODO);
}

// Checks one date as the user leaves it. A day inside another period brings a warning, not a
// refusal, so overlapping periods can still be saved.
void TManPeriodoVenda::ValidateDateEdit(QWidget *edit)
{
    TPLForceValidateDate(edit);
    const QDate day = NDateText::Parse(static_cast<TNDateDBEdit *>(edit)->Text());
    // While editing, days within the stored range are skipped, or the period would be reported as
    // overlapping itself. With a stored range of 01/03 to 31/03, changing the end to 20/03 asks
    // nothing, while 05/04 is looked up. A new record has no range of its own, so its days are
    // looked up too.
    const bool own = FQM_->State() == TNDataSetState::Edit && m_firstDay.isValid() &&
                     day >= m_firstDay && day <= m_lastDay;
    if (!own) {
        const QVariantList params{FManEditUnit->Text().trimmed().toInt(), day, day};
        const bool inside = OpenQuery(*QS_VALIDA_DATA, params);
        // Whether a row was found is the whole answer, so the query is closed at once.
        QS_VALIDA_DATA->Close();
        if (inside)
            ShowDialog(SDataInclusa, QString(), doOk, diWarning, dbOk);
    }
    // The order of the dates is tested on leaving the final one, since the initial date is
    // normally filled in while the final is still empty. BeforeApply repeats the test for the case
    // where the initial date is changed afterwards.
    if (edit == EDT_TVND_DATA_FINAL)
        ValidateDateRange(EDT_TVND_DATA_INICIAL, EDT_TVND_DATA_FINAL);
}

// The last check before the record is written. It repeats the date tests, because a field the user
// never visited has not been validated, and it requires a message.
void TManPeriodoVenda::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    // Access to the unit and a free title matter for a new record alone, as SQL_MODIFY never
    // changes either of them.
    if (inserting()) {
        ValidateUnitAccess(FManEditUnit);
        TPLForceValidateEmpty(EDT_TVND_PERIODO_PK);
        TPLForceValidateKeyUnique(EDT_TVND_PERIODO_PK);
    }
    TPLForceValidateDate(EDT_TVND_DATA_INICIAL);
    TPLForceValidateDate(EDT_TVND_DATA_FINAL);
    ValidateDateRange(EDT_TVND_DATA_INICIAL, EDT_TVND_DATA_FINAL);
    TPLForceValidateEmpty(MEM_TVND_MENSAGEM);
}

// Returns false and leaves info untouched, so this form supplies no audit details of its own.
bool TManPeriodoVenda::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

// Ties the unit grid to the form's state: entering browse shows and reloads it, and leaving browse
// hides it and drops a target entry that was under way.
void TManPeriodoVenda::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    const bool browse = GetState() == 1;
    PNL_SELE_UNIDADE->setVisible(browse);
    if (browse)
        reopenUnits();
    else
        hideMeta();
}

// Reloads the unit list for the period on screen and puts the cursor back where it was. With the
// cursor on unit 7, associating it reloads the grid and returns to 7, now marked as linked.
void TManPeriodoVenda::reopenUnits()
{
    // Must be read before the query is reopened, since that loses the current row. On the first
    // opening there is no row, the value stays invalid and no search is made.
    const QVariant unit = CDS_UNIDADES_SELE->Active()
                              ? CDS_UNIDADES_SELE->FieldValue(QStringLiteral("TUND_UNIDADE_PK"))
                              : QVariant();
    OpenQuery(*CDS_UNIDADES_SELE, FQM_->FieldByName(QStringLiteral("TVND_PERIODO_PK"))->AsString());
    if (unit.isValid() && !unit.isNull())
        CDS_UNIDADES_SELE->Locate(QStringLiteral("TUND_UNIDADE_PK"), unit);
}

// Opens the target edit for the given action and writes nothing yet. Without permission to change
// the record the edit does not appear.
void TManPeriodoVenda::showMeta(MetaAction action)
{
    if (!MayChangeRecord())
        return;
    // Set before the edit gets the focus, so its validation already knows what the value is for.
    m_metaAction = action;
    // Each entry starts from 0, even when a target exists, so that a value typed for one unit is
    // not carried over to the next.
    EDT_META->SetText(QStringLiteral("0"));
    EDT_META->show();
    EDT_META->setFocus();
}

void TManPeriodoVenda::hideMeta()
{
    // Cleared before the edit is hidden. Should hiding it move the focus and set off its
    // validation, that finds None and writes nothing.
    m_metaAction = MetaAction::None;
    EDT_META->hide();
}

void TManPeriodoVenda::BtnAssociarClick()
{
    showMeta(MetaAction::Associate);
}

void TManPeriodoVenda::BtnAlterarMetaClick()
{
    showMeta(MetaAction::Change);
}

// Takes the target typed in EDT_META and either links the current unit to the period or changes
// its target, depending on m_metaAction. A negative value is refused before anything else happens.
void TManPeriodoVenda::EDT_METAValidate(QWidget *edit)
{
    TPLForceValidateNegative(edit);
    // Kept in a local copy, as hideMeta resets the member.
    const MetaAction action = m_metaAction;
    // Leaving the edit with no action pending, no unit to apply it to or no permission is not an
    // error. The value is simply ignored.
    if (action == MetaAction::None || !CDS_UNIDADES_SELE->Active() ||
        CDS_UNIDADES_SELE->IsEmpty() || !MayChangeRecord())
        return;
    auto field = [this](const char *name) { return FQM_->FieldByName(QLatin1String(name)); };
    // Shared by both statements: the unit comes from the grid's current row, and the title from
    // the record on screen.
    QVariantMap params{{QStringLiteral("UNIDADE"),
                        CDS_UNIDADES_SELE->FieldValue(QStringLiteral("TUND_UNIDADE_PK"))},
                       {QStringLiteral("PERIODO"), field("TVND_PERIODO_PK")->AsString()},
                       {QStringLiteral("META"), QVariant::fromValue(EDT_META->GetCurrencyValue())}};
    QString sql = SQL_ALTERA_META;
    // Linking inserts a complete row and therefore needs the dates and message as well. Changing
    // the target needs no more than the three values above.
    if (action == MetaAction::Associate) {
        sql = SQL_ASSOCIA;
        params.insert(QStringLiteral("DATA_INICIAL"), field("TVND_DATA_INICIAL")->Value());
        params.insert(QStringLiteral("DATA_FINAL"), field("TVND_DATA_FINAL")->Value());
        params.insert(QStringLiteral("MENSAGEM"), field("TVND_MENSAGEM")->AsString());
    }
    // The result is held back instead of being raised here, so that the grid is reloaded and the
    // edit closed even when the statement did not succeed.
    const bool done = ExecuteSQL(*GetDatabase(), sql, params);
    reopenUnits();
    hideMeta();
    GRID_SELECAO_UNIDADES->setFocus();
    // Comes last, because raising the error ends the method.
    RaiseValidationIf(SNaoAtualizou, !done, GRID_SELECAO_UNIDADES);
}

// Unlinks the unit on the grid's current row. No value has to be typed, so this button writes at
// once instead of going through showMeta.
void TManPeriodoVenda::BtndesaSsociarClick()
{
    if (!CDS_UNIDADES_SELE->Active() || CDS_UNIDADES_SELE->IsEmpty() || !MayChangeRecord())
        return;
    const QVariantMap params{{QStringLiteral("UNIDADE"),
                              CDS_UNIDADES_SELE->FieldValue(QStringLiteral("TUND_UNIDADE_PK"))},
                             {QStringLiteral("PERIODO"),
                              FQM_->FieldByName(QStringLiteral("TVND_PERIODO_PK"))->AsString()}};
    const bool done = ExecuteSQL(*GetDatabase(), SQL_DESASSOCIA, params);
    // Reloading comes before the error, so the grid shows the real state of the links in either
    // case.
    reopenUnits();
    RaiseValidationIf(SNaoAtualizou, !done, GRID_SELECAO_UNIDADES);
}

// Opens the report by its class name through the main form, found by climbing the chain of
// parents. Without such a parent the click does nothing.
void TManPeriodoVenda::FPrintButtonClick()
{
    // Opened as a task of the main window, which owns it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *main = dynamic_cast<TTPLMainForm *>(w)) {
            // The search ends at the first match, so the report is opened once.
            main->OpenForm(QStringLiteral("TRelCnfPeriodoVenda"), this);
            return;
        }
}
