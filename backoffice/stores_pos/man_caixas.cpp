/*
 * Maintains the points of sale (PDV) of a store as a two-page record form. The constructor ties
 * one column table to the record query, its updates and the edits; NFormCreate then hooks the
 * query's events. The payment kinds have no bound edit: ShowTiposPagamento spreads the stored text
 * over a check list when a record is opened, inserted or edited, and the handler before a post
 * joins the checked codes back into the field. FOperacao carries the kind of change from those
 * events to WriteCaixaAudit, which writes one entry and clears it.
 */
#include "stores_pos/man_caixas.h"

#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ntagselection.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One list feeds the SELECT, the query's fields and the update statements, so a column added here
// reaches all three. Sizes are given for strings only; the others carry 0. The checked payment
// codes share the single 200-character column at the end.
const TNColumnDef Columns[] = {
    {"TCXA_UNIDADE_FK_PK", TNFieldType::Integer, 0},
    {"TCXA_CAIXA_PK", TNFieldType::Integer, 0},
    {"TCXA_NOME", TNFieldType::String, 30},
    {"TCXA_NUMECF_NFCE", TNFieldType::Integer, 0},
    {"TCXA_NUMERO_SERIAL_ECF", TNFieldType::String, 30},
    {"TCXA_BLOQUEIO_OPERACIONAL", TNFieldType::String, 1},
    {"TCXA_FUNDO_TROCO_PADRAO", TNFieldType::Currency, 0},
    {"TCXA_CONDICAO_VENDA_PADRAO_FKN", TNFieldType::Integer, 0},
    {"TCXA_ALTERA_CONDICAO_VENDA", TNFieldType::String, 1},
    {"TCXA_ONLINE", TNFieldType::String, 1},
    {"TCXA_TIPO_PAGAMENTO", TNFieldType::String, 200},
};

// Goes by the suffix, so TCXA_UNIDADE_FK_PK and TCXA_CAIXA_PK count as keys, while
// TCXA_CONDICAO_VENDA_PADRAO_FKN does not. A new column whose name ends in _PK would be taken for
// a key here.
bool notKey(const QString &name)
{
    return !name.endsWith(QLatin1String("_PK"));
}

// :UNIDADE is filled by KP_CAIXA's OnSetParams from the unit in the search panel.
const QString SQL_QRY_CAIXA =
    QStringLiteral("SELECT TCXA_CAIXA_PK, TCXA_UNIDADE_FK_PK, TCXA_NOME FROM TCXA_CAIXA WHERE "
                   "TCXA_UNIDADE_FK_PK = :UNIDADE");
// Offers only conditions of the record's unit that are marked 'S' for internal retail sale;
// :UNIDADE comes from KP_CONDICAO_VENDA's OnSetParams.
const QString SQL_QRY_CONDICAO_VENDA = QStringLiteral(
    "SELECT DISTINCT TPED_CONDICAO_VENDA_PK, TPED_NOME FROM TPED_CONDICAO_VENDA WHERE "
    "TPED_VENDA_INTERNA_VAREJO = 'S' AND TPED_UNIDADE_FK = :UNIDADE");
// There is no unit condition on purpose of the rule it serves: code 5 in use by unit 1 is also
// refused for unit 2.
const QString SQL_QS_VALIDA_CODIGO =
    QStringLiteral("SELECT COUNT(*) AS QTDE FROM TCXA_CAIXA WHERE TCXA_CAIXA_PK = :CAIXA");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SCodigoExiste = QStringLiteral("O código informa já existe. Informe outro.");

// Takes what stands before the first " - " of a list line: "01 - Abc" gives "01". A line without
// that separator comes back whole, trimmed. Showing and collecting the payment kinds both go
// through here, so the codes compared are cut the same way as the codes stored.
QString tagCode(const QString &line)
{
    return line.section(QStringLiteral(" - "), 0, 0).trimmed();
}

} // namespace

// Sets up, in this order, the record query, the lookups, the search panel and the two pages. The
// lookups come before the edits because the edits are handed their key providers as they are
// built.
TManCaixas::TManCaixas(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManCaixas"));
    setWindowTitle(QStringLiteral("Cadastro de PDV"));

    // The parameters appear as code, then unit. SearchRecord passes its values as a plain list in
    // that same order, so the two must be changed together.
    FQM_->SetSQL(QStringLiteral("SELECT ") + ColumnNames(Columns) +
                 QStringLiteral(" FROM TCXA_CAIXA WHERE TCXA_CAIXA_PK = :TCXA_CAIXA_PK AND "
                                "TCXA_UNIDADE_FK_PK = :TCXA_UNIDADE_FK_PK"));
    AddColumnFields(*FQM_, QStringLiteral("TCXA_CAIXA"), Columns);
    FQM_->FieldByName(QStringLiteral("TCXA_FUNDO_TROCO_PADRAO"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    // The two key columns identify the row to update; notKey marks the remaining columns as the
    // ones that are not part of that identity.
    FUpdateQM = ColumnUpdates(
        QStringLiteral("TCXA_CAIXA"), Columns,
        {QStringLiteral("TCXA_UNIDADE_FK_PK"), QStringLiteral("TCXA_CAIXA_PK")}, notKey);
    FKM->KeyList().Strings() = {
        QStringLiteral("0=TCXA_CAIXA.TCXA_UNIDADE_FK_PK:TCXA_CAIXA.TCXA_CAIXA_PK")};
    FKM->SearchField = QStringLiteral("TCXA_CAIXA_PK");
    FKM->Caption = QStringLiteral("Consulta de Caixa");

    // Lookups.
    QRY_CAIXA = ManNamed(new TNQuery(nullptr, SQL_QRY_CAIXA, this), "QRY_CAIXA");
    const struct
    {
        const char *name, *label;
        TNFieldType type;
    } caixa[] = {{"TCXA_CAIXA_PK", "Caixa", TNFieldType::Integer},
                 {"TCXA_UNIDADE_FK_PK", "Unidade", TNFieldType::Integer},
                 {"TCXA_NOME", "Nome", TNFieldType::String}};
    for (const auto &f : caixa)
        QRY_CAIXA->AddField(QLatin1String(f.name), f.type, f.type == TNFieldType::String ? 30 : 0)
            ->SetDisplayLabel(QString::fromUtf8(f.label));
    // The origins are spelled table.column, the same form the key lists below use to name their
    // columns.
    for (const auto &f : caixa)
        QRY_CAIXA->FieldByName(QLatin1String(f.name))
            ->SetOrigin(QStringLiteral("TCXA_CAIXA.") + QLatin1String(f.name));
    KP_CAIXA = ManNamed(new TNKeyProvider(this), "KP_CAIXA");
    KP_CAIXA->SetQuery(QRY_CAIXA);
    KP_CAIXA->KeyList().Strings() = {QStringLiteral("0=TCXA_CAIXA.TCXA_CAIXA_PK"),
                                     QStringLiteral("1=TCXA_CAIXA.TCXA_NOME")};
    KP_CAIXA->SearchField = QStringLiteral("TCXA_CAIXA_PK");
    KP_CAIXA->InfoField = QStringLiteral("TCXA_NOME");
    KP_CAIXA->Caption = QStringLiteral("Consulta de Caixas");
    // Reads the unit when the lookup asks for its parameters, not when the form is built, so a
    // unit typed later counts. Text that is not a number gives unit 0.
    KP_CAIXA->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
    };

    QRY_CONDICAO_VENDA =
        ManNamed(new TNQuery(nullptr, SQL_QRY_CONDICAO_VENDA, this), "QRY_CONDICAO_VENDA");
    QRY_CONDICAO_VENDA->AddField(QStringLiteral("TPED_CONDICAO_VENDA_PK"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Código"));
    QRY_CONDICAO_VENDA->AddField(QStringLiteral("TPED_NOME"), TNFieldType::String, 40)
        ->SetDisplayLabel(QStringLiteral("Nome"));
    for (const char *name : {"TPED_CONDICAO_VENDA_PK", "TPED_NOME"})
        QRY_CONDICAO_VENDA->FieldByName(QLatin1String(name))
            ->SetOrigin(QStringLiteral("TPED_CONDICAO_VENDA.") + QLatin1String(name));
    KP_CONDICAO_VENDA = ManNamed(new TNKeyProvider(this), "KP_CONDICAO_VENDA");
    KP_CONDICAO_VENDA->SetQuery(QRY_CONDICAO_VENDA);
    KP_CONDICAO_VENDA->KeyList().Strings() = {
        QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK"),
        QStringLiteral("1=TPED_CONDICAO_VENDA.TPED_NOME")};
    KP_CONDICAO_VENDA->SearchField = QStringLiteral("TPED_CONDICAO_VENDA_PK");
    KP_CONDICAO_VENDA->InfoField = QStringLiteral("TPED_NOME");
    KP_CONDICAO_VENDA->Caption = QStringLiteral("Consulta de Condições de Venda");
    // Uses the unit of the record, not the one in the search panel as KP_CAIXA does: the sales
    // condition has to belong to the store that owns the PDV being edited.
    KP_CONDICAO_VENDA->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FManEditUnit->Text().trimmed().toInt());
    };
    QS_VALIDA_CODIGO =
        ManNamed(new TNQuery(nullptr, SQL_QS_VALIDA_CODIGO, this), "QS_VALIDA_CODIGO");
    QS_VALIDA_CODIGO->AddField(QStringLiteral("QTDE"), TNFieldType::Integer);

    // Search panel: the template's unit edit, then the PDV.
    FEditUnit->SetMaxLength(4);
    FUnitLabel->setText(QStringLiteral("Unidade"));
    EDT_CONSULTA_CAIXA = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_CAIXA",
                                          QStringLiteral("Caixa"), "EDT_CONSULTA_CAIXA", KP_CAIXA);
    EDT_CONSULTA_CAIXA->SetMaxLength(4);
    EDT_CONSULTA_CAIXA->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    // Page 1.
    QWidget *a = FScrollBox0->widget();
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("TCXA_UNIDADE_FK_PK"));
    FManUnitLabel->setText(QStringLiteral("Unidade"));
    TTPLEditBuilder edits(*this, FQM_);
    // Shared set-up of the yes/no edits: one character, upper-cased as it is typed, so "s" arrives
    // as "S". Without DM_TAG the edit is left with no tag provider.
    auto yesNo = [this](TNTagDBEdit *edit) {
        if (DM_TAG)
            edit->SetTagProvider(DM_TAG->TAG_SIM_NAO);
        edit->SetMaxLength(1);
        edit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
        edit->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
        edit->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    };
    EDT_TCXA_CAIXA_PK = edits.Bind(a, new TNDBEdit(a), "EDT_TCXA_CAIXA_PK", "TCXA_CAIXA_PK",
                                   QStringLiteral("Código"));
    EDT_TCXA_CAIXA_PK->SetMaxLength(4);
    EDT_TCXA_CAIXA_PK->OnKeyPress = [](QWidget *, QChar &k) {
        if (!k.isDigit() && k != QChar(Qt::Key_Backspace))
            k = QChar();
    };
    // Runs the same check as ValidatePage, so a code already in use is reported on leaving the
    // edit and again when the page is validated.
    EDT_TCXA_CAIXA_PK->OnValidate = [this](QWidget *s) { ValidateCodigo(s); };
    EDT_TCXA_NOME =
        edits.Bind(a, new TNDBEdit(a), "EDT_TCXA_NOME", "TCXA_NOME", QStringLiteral("Nome"));
    EDT_TCXA_NOME->SetMaxLength(30);
    EDT_TCXA_NOME->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TCXA_NOME->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TCXA_NUMECF_NFCE = edits.Bind(a, new TNDBEdit(a), "EDT_TCXA_NUMECF_NFCE",
                                      "TCXA_NUMECF_NFCE", QStringLiteral("Número ECF Virtual"));
    EDT_TCXA_NUMECF_NFCE->SetMaxLength(9);
    EDT_TCXA_NUMECF_NFCE->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_TCXA_NUMECF_NFCE->OnValidate = [this](QWidget *s) { TPLValidateNegative(s); };
    EDT_TCXA_NUMERO_SERIAL_ECF =
        edits.Bind(a, new TNDBEdit(a), "EDT_TCXA_NUMERO_SERIAL_ECF", "TCXA_NUMERO_SERIAL_ECF",
                   QStringLiteral("Número Serial Virtual"));
    EDT_TCXA_NUMERO_SERIAL_ECF->SetMaxLength(30);
    EDT_TCXA_BLOQUEIO_OPERACIONAL =
        edits.Bind(a, new TNTagDBEdit(a), "EDT_TCXA_BLOQUEIO_OPERACIONAL",
                   "TCXA_BLOQUEIO_OPERACIONAL", QStringLiteral("Bloqueio Operacional?"));
    yesNo(EDT_TCXA_BLOQUEIO_OPERACIONAL);
    EDT_TCXA_FUNDO_TROCO_PADRAO =
        edits.Bind(a, new TNFloatDBEdit(a), "EDT_TCXA_FUNDO_TROCO_PADRAO",
                   "TCXA_FUNDO_TROCO_PADRAO", QStringLiteral("Fundo de Troco Padrão"));
    EDT_TCXA_FUNDO_TROCO_PADRAO->SetBaseSize(13);
    EDT_TCXA_FUNDO_TROCO_PADRAO->SetDecimalSize(2);
    EDT_TCXA_FUNDO_TROCO_PADRAO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN =
        edits.Bind(a, new TNKeyDBEdit(a), "EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN",
                   "TCXA_CONDICAO_VENDA_PADRAO_FKN", QStringLiteral("Condição de Venda Padrão"));
    EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN->SetMaxLength(5);
    EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN->SetKeyProvider(KP_CONDICAO_VENDA);
    EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN->OnValidate = [this](QWidget *s) {
        TPLForceValidateKeyExist(s);
    };
    EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN->OnRequestInfo = [this](QWidget *s) {
        TPLKeyRequestInfo(s);
    };
    EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN->setToolTip(
        QStringLiteral("Define condição de venda padrão utilizada no caixa,\n"
                       "disponível apenas para o caixa: auto-serviço."));
    EDT_TCXA_ALTERA_CONDICAO_VENDA =
        edits.Bind(a, new TNTagDBEdit(a), "EDT_TCXA_ALTERA_CONDICAO_VENDA",
                   "TCXA_ALTERA_CONDICAO_VENDA", QStringLiteral("Altera Condição de Venda ?"));
    yesNo(EDT_TCXA_ALTERA_CONDICAO_VENDA);
    EDT_TCXA_ALTERA_CONDICAO_VENDA->setToolTip(
        QStringLiteral("\"S\" define que o caixa poderá modificar condição de venda padrão na "
                       "abertura e / ou durante a venda;\n\"N\"  não modifica."));

    // Page 2: the payment kinds, beside the store's billing definitions.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *b = new QWidget;
    // The layout is put on the widget before setWidget below; Qt requires that order for a scroll
    // area to show its contents. setWidget and addTab then take ownership, so neither object needs
    // a delete.
    auto *row = new QHBoxLayout(b);
    scroll->setWidget(b);
    FPageControl->addTab(scroll, QStringLiteral("Informações Adicionais"));
    BindScrollBoxExit(scroll);
    auto *column = new QVBoxLayout;
    row->addLayout(column);
    row->addStretch();
    column->addWidget(
        ManLabel(b, "", QStringLiteral("Formas de recebimento utilizadas pelo caixa")));
    EDT_TCXA_TIPO_PAGAMENTO = ManNamed(new TNTagSelection(b), "EDT_TCXA_TIPO_PAGAMENTO");
    // The provider is assigned before LoadTags, which fills the list. The lines are later read
    // back through tagCode, so they must keep the code in front of " - ".
    if (DM_TAG) {
        EDT_TCXA_TIPO_PAGAMENTO->SetTagProvider(DM_TAG->TAG_TIPO_PAGAMENTO);
        EDT_TCXA_TIPO_PAGAMENTO->LoadTags();
    }
    EDT_TCXA_TIPO_PAGAMENTO->setMinimumSize(220, 300);
    column->addWidget(EDT_TCXA_TIPO_PAGAMENTO);
}

// Adds this form's part to the record query's events. The handlers go through FHandlers, which is
// declared last in the class and so is destroyed first, while the members they use still exist.
void TManCaixas::NFormCreate()
{
    // Set before the base set-up so that it is already in force there. AutoKeyMode is written
    // after that call, so a value given by the base would not survive.
    Settings().UnitScoped = true;
    TTPLManPageForm::NFormCreate();
    Settings().AutoKeyMode = 0;

    // A new record starts with the three flags at "N". TCXA_ONLINE has no edit on this form, so
    // this is where it gets its value. The payment list is redrawn to drop the checks of the
    // record shown before.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        for (const char *flag :
             {"TCXA_BLOQUEIO_OPERACIONAL", "TCXA_ALTERA_CONDICAO_VENDA", "TCXA_ONLINE"})
            q.FieldByName(QLatin1String(flag))->SetValue(QStringLiteral("N"));
        FOperacao = QStringLiteral("I");
        ShowTiposPagamento();
    }));
    FMan.After(&TNQuery::AfterEdit, FHandlers.Guard([this](TNQuery &) {
        FOperacao = QStringLiteral("A");
        ShowTiposPagamento();
    }));
    FMan.After(&TNQuery::AfterOpen, FHandlers.Guard([this](TNQuery &) { ShowTiposPagamento(); }));
    // The check list is not bound to the field, so its state is copied into the record at the last
    // moment before the post. With nothing checked the field becomes null, not an empty string.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        const QString kinds = CheckedTiposPagamento();
        q.FieldByName(QStringLiteral("TCXA_TIPO_PAGAMENTO"))
            ->SetValue(kinds.isEmpty() ? QVariant() : QVariant(kinds));
    }));
    FMan.After(&TNQuery::AfterPost, FHandlers.Guard([this](TNQuery &) { WriteCaixaAudit(); }));
    // Written before the delete, while the query still stands on the record: the entry needs its
    // name and code.
    FMan.Before(&TNQuery::BeforeDelete, FHandlers.Guard([this](TNQuery &) {
        FOperacao = QStringLiteral("E");
        WriteCaixaAudit();
    }));
}

// Opens the PDV typed in the search panel. It first counts the matching rows and only opens the
// record query when there is one, so a wrong code leaves that query alone.
void TManCaixas::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    bool ok = false;
    // ok turns false for blank or non-numeric text, and the test below then fails without running
    // the count. For PDV 12 of unit 3 the condition reads TCXA_CAIXA_PK = 12 AND
    // TCXA_UNIDADE_FK_PK = 3.
    const int caixa = EDT_CONSULTA_CAIXA->Text().trimmed().toInt(&ok);
    const int unit = FEditUnit->Text().trimmed().toInt();
    // A missing PDV keeps the form searching, with what was typed.
    RaiseValidationIf(SNaoAbriu,
                      !ok || SelectCount(*GetDatabase(), QStringLiteral("TCXA_CAIXA"),
                                         QStringLiteral("TCXA_CAIXA_PK = %1 AND "
                                                        "TCXA_UNIDADE_FK_PK = %2")
                                             .arg(caixa)
                                             .arg(unit)) == 0,
                      EDT_CONSULTA_CAIXA);
    RaiseValidationIf(SNaoAbriu, !OpenQuery(*FQM_, QVariantList{caixa, unit}), EDT_CONSULTA_CAIXA);
}

// In state 2 the payment kinds can be changed but the code cannot; in state 3 both can. In other
// states the payment list is closed.
void TManCaixas::UpdateButtons()
{
    TTPLManPageForm::UpdateButtons();
    const int state = GetState();
    EDT_TCXA_TIPO_PAGAMENTO->setEnabled(state == 2 || state == 3);
    EDT_TCXA_CAIXA_PK->setEnabled(state != 2);
}

// Requires a code and, for a new record, one that no store uses yet. It stops outside Insert
// because a record already saved would find itself: its own row makes the count 1.
void TManCaixas::ValidateCodigo(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    if (FQM_->State() != TNDataSetState::Insert)
        return;
    // Closed before the parameter changes so that Open runs the count anew for the code now in the
    // edit.
    QS_VALIDA_CODIGO->Close();
    QS_VALIDA_CODIGO->SetParam(QStringLiteral("CAIXA"),
                               EDT_TCXA_CAIXA_PK->Text().trimmed().toInt());
    QS_VALIDA_CODIGO->Open();
    const int count = QS_VALIDA_CODIGO->FieldByName(QStringLiteral("QTDE"))->AsInteger();
    QS_VALIDA_CODIGO->Close();
    RaiseValidationIf(SCodigoExiste, count != 0, edit);
}

// Repeats the checks of the edits' own OnValidate handlers for the first page, so values are also
// checked when their edit was not left. The second page has no check of its own.
void TManCaixas::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex != 0)
        return;
    TPLForceValidateKeyExist(FManEditUnit);
    if (dataSet->State() == TNDataSetState::Insert)
        ValidateCodigo(EDT_TCXA_CAIXA_PK);
    TPLForceValidateEmpty(EDT_TCXA_NOME);
    TPLValidateNegative(EDT_TCXA_NUMECF_NFCE);
    TPLForceValidateTag(EDT_TCXA_BLOQUEIO_OPERACIONAL);
    TPLForceValidateEmpty(EDT_TCXA_FUNDO_TROCO_PADRAO);
    TPLForceValidateKeyExist(EDT_TCXA_CONDICAO_VENDA_PADRAO_FKN);
    TPLForceValidateTag(EDT_TCXA_ALTERA_CONDICAO_VENDA);
}

// Brings the second page in line with the current record: the checks follow the stored codes, and
// the billing panel is rebuilt for the record's unit. It does nothing while the query is closed,
// as there is no field to read.
void TManCaixas::ShowTiposPagamento()
{
    if (!FQM_->Active())
        return;
    const QString stored = FQM_->FieldByName(QStringLiteral("TCXA_TIPO_PAGAMENTO"))->AsString();
    QListWidget *list = EDT_TCXA_TIPO_PAGAMENTO->CheckList();
    for (int i = 0; i < EDT_TCXA_TIPO_PAGAMENTO->Count(); ++i) {
        const QString code = tagCode(list->item(i)->text());
        // The test for an empty code is needed because contains() is true for an empty string: a
        // line without a code would otherwise be checked on every record.
        EDT_TCXA_TIPO_PAGAMENTO->SetChecked(i, !code.isEmpty() && stored.contains(code));
    }
    // The old panel belongs to the previous record's unit. The pointer is reset at once because
    // without DM_TAG no new panel replaces it, and the next call would delete the same object
    // again.
    delete FBillingPanel;
    FBillingPanel = nullptr;
    if (DM_TAG)
        FBillingPanel = DM_TAG->ShowBillingDefinitions(
            EDT_TCXA_TIPO_PAGAMENTO,
            FQM_->FieldByName(QStringLiteral("TCXA_UNIDADE_FK_PK"))->AsString());
}

// Joins the codes in list order, not in the order of checking: lines "01 - Abc" and "03 - Def"
// checked give "01, 03". No check gives an empty string, which the handler before the post turns
// into null.
QString TManCaixas::CheckedTiposPagamento() const
{
    QStringList codes;
    QListWidget *list = EDT_TCXA_TIPO_PAGAMENTO->CheckList();
    for (int i = 0; i < EDT_TCXA_TIPO_PAGAMENTO->Count(); ++i)
        if (EDT_TCXA_TIPO_PAGAMENTO->Checked(i))
            codes << tagCode(list->item(i)->text());
    return codes.join(QStringLiteral(", "));
}

bool TManCaixas::FillAuditInfo(TArchLogInfo &info)
{
    // The form writes its own entry (WriteCaixaAudit).
    Q_UNUSED(info);
    return false;
}

// Runs after a post and before a delete. An empty FOperacao means no insert, edit or delete was
// noted, and then nothing is written.
void TManCaixas::WriteCaixaAudit()
{
    if (!DM_USRLOG || FOperacao.isEmpty())
        return;
    TArchLogInfo info;
    // "I" gives 0, "A" gives 1, and what remains, "E", gives 2.
    info.Kind = FOperacao == QLatin1String("I") ? 0 : FOperacao == QLatin1String("A") ? 1 : 2;
    info.ObjectText = QStringLiteral("Caixa Nome: ") +
                      FQM_->FieldByName(QStringLiteral("TCXA_NOME"))->AsString() +
                      QStringLiteral(" Código:");
    info.Code = FQM_->FieldByName(QStringLiteral("TCXA_CAIXA_PK"))->AsString();
    info.Module = QStringLiteral("CADASTROS");
    info.Instance = windowTitle();
    info.NewValue =
        QStringLiteral("Data: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // A failing audit does not stop the change.
    DM_USRLOG->WriteAudit(info);
    // Cleared so that one noted change yields one entry; the next insert, edit or delete sets it
    // again.
    FOperacao.clear();
}
