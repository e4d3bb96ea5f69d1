/*
 * Builds a selection screen that queries TEDI_POS_CTR_SALE and lists the rows in a grid on the
 * same screen. One table of columns feeds both the SELECT text and the query's fields, so the two
 * stay in step. InitSelection sets the starting choices, ControlChanged opens or closes the unit
 * panel, and ValidatePanel checks the input that GetWhereClause turns into conditions. Confirm
 * runs the checks and then the query behind a wait window; the dates reach the query as parameters
 * through the OnSetParams handler.
 */
#include "stores_pos/man_monitoracao_integracao_pos_controle.h"

#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QDate>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// One entry drives the SELECT list, the field's type and its grid title, so a plain column added
// to the table needs no other change here; a computed one needs special handling, as TIPO has.
struct Column
{
    const char *name;
    TNFieldType type;
    // Length of a String column; 0 for the Integer and DateTime ones.
    int size;
    const char *label; // nullptr: read, not shown
};

// The grid's columns in their order, then the columns read and not shown.
const Column Columns[] = {
    {"TEDI_UNIDADE_FK", TNFieldType::Integer, 0, "Unidade"},
    {"TEDI_SALE_ID", TNFieldType::String, 64, "Código"},
    {"TIPO", TNFieldType::String, 12, "Natureza"},
    {"TEDI_DATE_TIME_SALE", TNFieldType::DateTime, 0, "Data/Hora Venda"},
    {"TEDI_CPF_CNPJ", TNFieldType::String, 24, "Número Documento"},
    {"TEDI_NUM_NF", TNFieldType::String, 16, "Número NF"},
    {"TEDI_SERIE_NF", TNFieldType::String, 8, "Série"},
    {"TEDI_ACCESS_KEY", TNFieldType::String, 64, "Chave de Acesso"},
    {"TEDI_DH_REC_BTO", TNFieldType::DateTime, 0, "Data/Hora NF-e"},
    {"TEDI_TRIBUTO", TNFieldType::String, 16, "Valor Tributos"},
    {"TEDI_PROPERTY_NUMBER", TNFieldType::String, 8, "PDV (POS CONTROLE)"},
    {"TEDI_MOTIVO_DESC", TNFieldType::String, 4000, "Motivo Desconto"},
    {"TEDI_MOTIVO_CANC", TNFieldType::String, 4000, "Motivo Cancelamento"},
    {"TEDI_MENSAGEM_PROCESSADO", TNFieldType::String, 4000, "Retorno Processamento"},
    {"TEDI_SALES_STATUS", TNFieldType::String, 2, nullptr},
    {"TEDI_DIG_VAL", TNFieldType::String, 64, nullptr},
    {"TEDI_NPROT", TNFieldType::String, 64, nullptr},
    {"TEDI_QR_CODE", TNFieldType::String, 512, nullptr},
    {"TEDI_URL_SEFAZ_CONSUMER", TNFieldType::String, 512, nullptr},
    {"TEDI_NFCE_ID", TNFieldType::String, 64, nullptr},
    {"TEDI_PROCESSADO", TNFieldType::String, 1, nullptr},
    {"TEDI_ID_MOTIVO_DESC", TNFieldType::String, 64, nullptr},
    {"TEDI_ID_MOTIVO_CANC", TNFieldType::String, 64, nullptr},
    {"TEDI_COD_EXTERNO_1", TNFieldType::String, 8, nullptr},
    {"TEDI_COD_EXTERNO_2", TNFieldType::String, 8, nullptr},
};

// Computed from the status: '1' reads VENDA, '3' reads CANCELAMENTO, and the rest, null included,
// falls to OUTRO. The alias must stay TIPO, the name under which the field is added.
const QString STipo = QStringLiteral("CASE TEDI_SALES_STATUS WHEN '1' THEN 'VENDA' WHEN '3' THEN "
                                     "'CANCELAMENTO' ELSE 'OUTRO' END AS TIPO");
const QString SAguarde = QStringLiteral("Aguarde, processo selecionando os dados...");
const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade foi selecionada.");

// Joins the names in table order and swaps the TIPO entry for its CASE expression. The text ends
// in WHERE 1 = 1 so that conditions starting with AND can follow it directly, and it is still a
// valid statement without them.
QString selectSQL()
{
    QStringList columns;
    for (const Column &c : Columns)
        columns << (qstrcmp(c.name, "TIPO") == 0 ? STipo : QLatin1String(c.name));
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM TEDI_POS_CTR_SALE WHERE 1 = 1");
}

// Reads the edit as day/month/year: 05/03/2024 gives 5 March 2024. Blank text or an impossible day
// such as 31/02/2024 gives a null that still carries the date type.
QVariant dateOf(const TNDateEdit *edit)
{
    const QDate d = QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

} // namespace

TManMonitoracaoIntegracaoPosControle::TManMonitoracaoIntegracaoPosControle(QWidget *owner)
    : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("ManMonitoracaoIntegracaoPosControle"));
    setWindowTitle(QStringLiteral("Monitoração de Pedidos Integrados - POS CONTROLE"));

    FQS_->SetSQL(selectSQL());
    for (const Column &c : Columns) {
        TNField *f = FQS_->AddField(QLatin1String(c.name), c.type, c.size);
        // TIPO is an expression, not a column of the table, so it gets no origin.
        if (qstrcmp(c.name, "TIPO") != 0)
            f->SetOrigin(QStringLiteral("TEDI_POS_CTR_SALE.") + QLatin1String(c.name));
        // The labels hold accented letters and need fromUtf8; the names are plain ASCII. A column
        // without a label can still be read by name.
        if (c.label)
            f->SetDisplayLabel(QString::fromUtf8(c.label));
        else
            f->SetVisible(false);
        // In this pattern nn stands for the minutes and mm for the month, unlike the Qt pattern in
        // dateOf, where MM is the month.
        if (c.type == TNFieldType::DateTime)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    }
    // Rows in the database's order; the dates as parameters of the WHERE text.
    FKO_->KeyList().Strings() = {QStringLiteral("0=TEDI_POS_CTR_SALE.TEDI_UNIDADE_FK")};
    FKO_->DataOrder = TDataOrder::doNone;
    FKO_->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        // The base SELECT has no parameters; the dates come in with the text of GetWhereClause, so
        // each is set only when the query has it.
        if (q.HasParam(QStringLiteral("DATA_INI")))
            q.SetParam(QStringLiteral("DATA_INI"), dateOf(EDT_DATA_INI));
        if (q.HasParam(QStringLiteral("DATA_FIM")))
            q.SetParam(QStringLiteral("DATA_FIM"), dateOf(EDT_DATA_FIM));
    };

    // Created before the edits because EDT_TIPO_SELECAO takes it as its provider. GetWhereClause
    // compares with these codes, so a renumbering here must be made there too.
    TAG_TIPO_SELECAO = ManNamed(new TNTagProvider(this), "TAG_TIPO_SELECAO");
    TAG_TIPO_SELECAO->SetCaption(QStringLiteral("Tipo Seleção"));
    TAG_TIPO_SELECAO->TagList().Strings() = {QStringLiteral("1 - Integrado"),
                                             QStringLiteral("2 - NÃO Integrado"),
                                             QStringLiteral("3 - Ambos")};

    QWidget *sel = FSelContent;
    // Makes a label and a one-character code edit. Upper-casing the key lets a typed s match the S
    // that unitsSelected looks for. The handlers left on the edit capture only this, none of the
    // constructor's locals.
    auto tagEdit = [this, sel](const char *name, const QString &caption, TNTagProvider *tags) {
        sel->layout()->addWidget(ManLabel(sel, "", caption));
        auto *e = ManNamed(new TNTagEdit(sel), name);
        e->SetTagProvider(tags);
        e->SetMaxLength(1);
        e->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
        e->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
        e->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
        sel->layout()->addWidget(e);
        return e;
    };
    EDT_TIPO_SELECAO_UNIDADE =
        tagEdit("EDT_TIPO_SELECAO_UNIDADE", QStringLiteral("Informar Unidade(s)"),
                DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr);
    // ControlChanged uses the unit panel, edit and list created below, so the text of this edit
    // must not change before they exist.
    connect(EDT_TIPO_SELECAO_UNIDADE, &QLineEdit::textChanged, this,
            [this] { ControlChanged(EDT_TIPO_SELECAO_UNIDADE); });

    // The unit edit and its list share one panel with its own layout, so that ExpandPanels can
    // open or close them together.
    PNL_UNIDADE = ManPanel(sel, "PNL_UNIDADE");
    auto *units = new QVBoxLayout(PNL_UNIDADE);
    units->setContentsMargins(0, 0, 0, 0);
    units->addWidget(ManLabel(PNL_UNIDADE, "", QStringLiteral("Unidade(s)")));
    EDT_UNIDADE = ManNamed(new TNKeyEdit(PNL_UNIDADE), "EDT_UNIDADE");
    EDT_UNIDADE->SetEditMask(QStringLiteral("99;0; "));
    EDT_UNIDADE->SetKeyProvider(FKeyUnit);
    EDT_UNIDADE->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_UNIDADE->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    EDT_UNIDADE->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    // Leaving the edit with a unit in it adds that unit to the list, which is where GetWhereClause
    // takes the units from.
    EDT_UNIDADE->OnExit = [this](QWidget *) {
        if (!EDT_UNIDADE->Text().trimmed().isEmpty())
            DBS_UNIDADE->AddKey(EDT_UNIDADE);
    };
    units->addWidget(EDT_UNIDADE);
    DBS_UNIDADE = ManNamed(new TNDBSelection(PNL_UNIDADE), "DBS_UNIDADE");
    DBS_UNIDADE->SetKeyProvider(FKeyUnit);
    DBS_UNIDADE->SetConfirmDelete(true);
    units->addWidget(DBS_UNIDADE);
    sel->layout()->addWidget(PNL_UNIDADE);

    sel->layout()->addWidget(ManLabel(sel, "", QStringLiteral("Período Vendas")));
    auto *period = new QWidget(sel);
    auto *periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(0, 0, 0, 0);
    auto dateEdit = [this, period, periodRow](const char *name) {
        auto *e = ManNamed(new TNDateEdit(period), name);
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        periodRow->addWidget(e);
        return e;
    };
    EDT_DATA_INI = dateEdit("EDT_DATA_INI");
    EDT_DATA_INI->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    periodRow->addWidget(ManLabel(period, "", QStringLiteral("à")));
    EDT_DATA_FIM = dateEdit("EDT_DATA_FIM");
    // The range is checked on leaving the end date, when both dates can be expected to be filled;
    // the start date's handler checks only its own text.
    EDT_DATA_FIM->OnValidate = [this](QWidget *s) {
        TPLValidateDate(s);
        CheckDateRange(EDT_DATA_INI, EDT_DATA_FIM);
    };
    sel->layout()->addWidget(period);

    EDT_TIPO_SELECAO =
        tagEdit("EDT_TIPO_SELECAO", QStringLiteral("Tipo de Seleção"), TAG_TIPO_SELECAO);

    DBG_VENDAS = ManNamed(new TNDBGrid(sel), "DBG_VENDAS");
    DBG_VENDAS->SetDataSet(FQS_);
    DBG_VENDAS->setMinimumHeight(200);
    DBG_VENDAS->OnTitleClick = [this](TNCustomDBGrid &, int column) {
        DBG_VENDASTitleClick(column);
    };
    sel->layout()->addWidget(DBG_VENDAS);
}

bool TManMonitoracaoIntegracaoPosControle::unitsSelected() const
{
    return EDT_TIPO_SELECAO_UNIDADE->Text().trimmed() == QLatin1String("S");
}

// Starts without a unit filter and with the sales not yet integrated. QLineEdit emits textChanged
// only on a real change, so ControlChanged is also called by hand to set the panel when the text
// was T already.
void TManMonitoracaoIntegracaoPosControle::InitSelection()
{
    DBS_UNIDADE->Initialize();
    EDT_TIPO_SELECAO_UNIDADE->SetText(QStringLiteral("T"));
    EDT_TIPO_SELECAO->SetText(QStringLiteral("2"));
    ControlChanged(EDT_TIPO_SELECAO_UNIDADE);
}

void TManMonitoracaoIntegracaoPosControle::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    if (sender != EDT_TIPO_SELECAO_UNIDADE)
        return;
    const bool expand = unitsSelected();
    // Text other than S, blank included, empties the list, so units picked earlier do not come
    // back when S is typed again.
    if (!expand)
        DBS_UNIDADE->Clear();
    // Nothing to do when the panel is already enabled as wanted and has a real height. A height of
    // 0 or 1 lets the call through whatever the enabled flag says.
    if (expand == PNL_UNIDADE->isEnabled() && PNL_UNIDADE->height() > 1)
        return;
    ExpandPanels({PNL_UNIDADE}, expand, false);
    if (!expand)
        EDT_UNIDADE->SetText(QString());
}

void TManMonitoracaoIntegracaoPosControle::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    // With S and an empty list, GetWhereClause would write IN (), which is not valid SQL. Without
    // S the list is not looked at.
    RaiseValidationIf(SNenhumaUnidade, unitsSelected() && DBS_UNIDADE->IsEmpty(), EDT_UNIDADE);
    TPLForceValidateDate(EDT_DATA_INI);
    TPLForceValidateDate(EDT_DATA_FIM);
    // Repeated here because a start date changed after the end date has not been through the range
    // check.
    CheckDateRange(EDT_DATA_INI, EDT_DATA_FIM);
    TPLForceValidateTag(EDT_TIPO_SELECAO);
}

void TManMonitoracaoIntegracaoPosControle::GetWhereClause(QString &text)
{
    text.clear();
    if (unitsSelected())
        text += QStringLiteral(" AND TEDI_UNIDADE_FK IN (") + DBS_UNIDADE->GetValueList() +
                QStringLiteral(") ");
    // The cast drops the time of day, so with an end date of 31/01 a sale at 23:59 on that day is
    // still included.
    text += QStringLiteral(" AND TEDI_DATE_TIME_SALE::date BETWEEN :DATA_INI AND :DATA_FIM");
    const QString state = EDT_TIPO_SELECAO->Text().trimmed();
    // Code 3 matches neither branch and adds no condition, so the flag's value does not matter
    // then.
    if (state == QLatin1String("1"))
        text += QStringLiteral(" AND TEDI_PROCESSADO = 'S' ");
    else if (state == QLatin1String("2"))
        text += QStringLiteral(" AND TEDI_PROCESSADO = 'N' ");
}

bool TManMonitoracaoIntegracaoPosControle::Confirm()
{
    ValidatePanelOrAbort(0);
    if (FUseDefault)
        ValidatePanelOrAbort(1);
    if (FUseLocalParams)
        ValidatePanelOrAbort(2);
    bool found = false;
    Wait.Show(SAguarde, false);
    // The wait window must also close when the query fails; the exception then goes on to the
    // caller unchanged.
    try {
        Execute(found);
    } catch (...) {
        Wait.Hide();
        throw;
    }
    Wait.Hide();
    return found;
}

void TManMonitoracaoIntegracaoPosControle::DBG_VENDASTitleClick(int column)
{
    TNField *field = DBG_VENDAS->ColumnField(column);
    if (!field || !FQS_->Active())
        return;
    // With the grid on TEDI_NUM_NF DESC, a click on the TEDI_SERIE_NF title gives TEDI_SERIE_NF
    // ASC. With no order set yet, the first click gives DESC.
    const bool descending = FQS_->IndexFieldNames().endsWith(QLatin1String(" DESC"));
    FQS_->SetIndexFieldNames(field->FieldName() +
                             (descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
}
