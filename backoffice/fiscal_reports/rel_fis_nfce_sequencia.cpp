/*
 * Reports the gaps in a store's NFC-e numbering, found by a stored procedure and printed in groups
 * by PDV. The form collects the store, the period and, if wanted, certain PDVs; the chosen codes
 * reach the procedure through the table RSYS_SELECAO, the rest through its parameters.
 * SetProcParams writes both before the run, and RunProcedure then checks the message the procedure
 * returns. The gaps are read from RNOT_SALTO_SEQUENCIA by the form's main query, which is also the
 * master dataset of the layout. Confirm drives all this and opens the preview.
 */
#include "fiscal_reports/rel_fis_nfce_sequencia.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/kernel/nkernel.h"
#include "core/report/nbandedreport.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"
#include "ui/report/nbandedpreview.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// LPAD alone would cut a longer series to 3 characters, so the target length is the greater of 3
// and its own length: "1" becomes "001" while "1234" stays as it is.
const QString SQL_FQS = QStringLiteral(
    "SELECT RNOT_SALTO_SEQUENCIA.TNOT_DATA, LPAD(TNOT_SERIE, GREATEST(LENGTH(TNOT_SERIE), 3), '0') "
    "AS TNOT_SERIE, "
    "RNOT_SALTO_SEQUENCIA.TNOT_NUMERO_NOTA_ANT, RNOT_SALTO_SEQUENCIA.TNOT_NUMERO_NOTA_POS, "
    "RNOT_SALTO_SEQUENCIA.OBSERVACAO, RNOT_SALTO_SEQUENCIA.TNOT_PDV, "
    "RNOT_SALTO_SEQUENCIA.SERIAL_VECF FROM RNOT_SALTO_SEQUENCIA");
// The text ends inside its WHERE so that the provider can append further conditions with AND;
// :UNIDADE has to be bound on every opening.
const QString SQL_CAIXA =
    QStringLiteral("SELECT TCXA_CAIXA.TCXA_CAIXA_PK, TCXA_CAIXA.TCXA_NOME, TCXA_CAIXA.TCXA_IP, "
                   "TCXA_CAIXA.TCXA_NUMECF_NFCE, TCXA_CAIXA.TCXA_NUMERO_SERIAL_ECF FROM TCXA_CAIXA "
                   "WHERE TCXA_CAIXA.TCXA_UNIDADE_FK_PK = :UNIDADE");
// DISTINCT is needed because many notes share one series. Model 65 is the NFC-e, and this fixed
// condition lets the lookups below append theirs with AND.
const QString SQL_SERIES = QStringLiteral(
    "SELECT DISTINCT TTRANSACAO_NFCE.SERIE_NFE FROM TTRANSACAO_NFCE JOIN TTRANSACAO ON "
    "TTRANSACAO.ID_PK = TTRANSACAO_NFCE.TRANSACAO_FK_UK WHERE TTRANSACAO_NFCE.COD_MODEL_NFE = 65");
const QString STitulo =
    QStringLiteral("RELATÓRIO DE NOTAS FISCAIS AO CONSUMIDOR ELETRÔNICA (NFC-e)");

// Returns an invalid date for text that is not dd/MM/yyyy, so callers depend on the period having
// been checked.
QVariant dateOf(const TNDateEdit *edit)
{
    return QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Sets up the procedure and queries first, then the lookups, then the controls. The lookup
// handlers mention edits that do not exist yet at that point; this works because they capture
// `this` and read the pointers only when a lookup runs, so no lookup may be opened before the
// controls are built.
TRelFisNfceSequencia::TRelFisNfceSequencia(QWidget *owner)
    : TTPLReportSelectForm(owner), frReport(std::make_unique<TNBandedReport>())
{
    setObjectName(QStringLiteral("RelFisNfceSequencia"));
    setWindowTitle(QStringLiteral("Relatório de Sequencia de NFC-e"));
    SWaitServer = QStringLiteral("Solicitando dados ao Servidor.");
    SSelecionePdv = QStringLiteral("Selecione um PDV para executar o relatório.");
    SSemSaltos = QStringLiteral("Não existem saltos de sequencias com os dados selecionados");
    SSerieNaoEncontrada = QStringLiteral("Registro não encontrado. Informe um valor válido!");
    SSerieRepetida = QStringLiteral("O valor informado já existe na grid.");
    FUseUnit = true;
    FUseProcedure = true;
    FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(), QStringLiteral("PFIS_ANALISA_SEQUENCIA"));

    FQS_->SetSQL(SQL_FQS);
    struct Def
    {
        const char *name;
        TNFieldType type;
        int size;
    };
    using T = TNFieldType;
    const Def defs[] = {{"TNOT_DATA", T::Date, 0},
                        {"TNOT_SERIE", T::String, 5},
                        {"TNOT_NUMERO_NOTA_ANT", T::LargeInt, 0},
                        {"TNOT_NUMERO_NOTA_POS", T::LargeInt, 0},
                        {"OBSERVACAO", T::String, 3000},
                        {"TNOT_PDV", T::Integer, 0},
                        {"SERIAL_VECF", T::String, 50}};
    // One name serves as both the result column and the table column, so the entries must match
    // the columns of RNOT_SALTO_SEQUENCIA selected in SQL_FQS.
    for (const Def &d : defs) {
        TNField *f = FQS_->AddField(QLatin1String(d.name), d.type, d.size);
        f->SetOrigin(QStringLiteral("RNOT_SALTO_SEQUENCIA.") + QLatin1String(d.name));
        if (d.type == T::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
    FKO_->KeyList().Strings() = {
        QStringLiteral("0=RNOT_SALTO_SEQUENCIA.TNOT_SERIE:RNOT_SALTO_SEQUENCIA.TNOT_DATA:"
                       "RNOT_SALTO_SEQUENCIA.TNOT_NUMERO_NOTA_ANT")};

    // PDVs of the store in the unit edit; a typed code narrows the lookup to itself.
    QS_CAIXA_ = ManNamed(new TNQuery(nullptr, SQL_CAIXA, this), "QS_CAIXA_");
    const std::pair<const char *, const char *> caixa[] = {
        {"TCXA_CAIXA_PK", "Código"},
        {"TCXA_NOME", "Descrição"},
        {"TCXA_IP", "IP"},
        {"TCXA_NUMECF_NFCE", "N. ECF"},
        {"TCXA_NUMERO_SERIAL_ECF", "Serial ECF"}};
    for (const auto &[name, label] : caixa) {
        // The names are wrapped in QByteArray to compare their text; comparing the bare char
        // pointers would compare addresses. The two numeric columns become integers, the others
        // strings of 40.
        const bool number =
            QByteArray(name) == "TCXA_CAIXA_PK" || QByteArray(name) == "TCXA_NUMECF_NFCE";
        TNField *f = QS_CAIXA_->AddField(QLatin1String(name),
                                         number ? TNFieldType::Integer : TNFieldType::String,
                                         number ? 0 : 40);
        f->SetOrigin(QStringLiteral("TCXA_CAIXA.") + QLatin1String(name));
        f->SetDisplayLabel(QString::fromUtf8(label));
    }
    KP_CAIXA_ = ManNamed(new TNKeyProvider(this), "KP_CAIXA_");
    KP_CAIXA_->SetQuery(QS_CAIXA_);
    KP_CAIXA_->KeyList().Strings() = {QStringLiteral("0=TCXA_CAIXA.TCXA_CAIXA_PK"),
                                      QStringLiteral("1=TCXA_CAIXA.TCXA_NOME")};
    KP_CAIXA_->SearchField = QStringLiteral("TCXA_CAIXA_PK");
    KP_CAIXA_->InfoField = QStringLiteral("TCXA_NOME");
    KP_CAIXA_->Caption = QStringLiteral("Consulta de Caixa(s)");
    // The clause is added only when a code is typed, so an empty edit lists all PDVs of the store.
    // OnSetParams below repeats the same test: the two must change together, or :CAIXA is left
    // without a value or is set without being in the SQL.
    KP_CAIXA_->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        if (!EDT_PDV->Text().trimmed().isEmpty())
            sql += QStringLiteral(" AND TCXA_CAIXA.TCXA_CAIXA_PK = :CAIXA");
    };
    KP_CAIXA_->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
        if (!EDT_PDV->Text().trimmed().isEmpty())
            q.SetParam(QStringLiteral("CAIXA"), EDT_PDV->Text().trimmed().toLongLong());
    };

    // Series of the store's NFC-e in the period; a typed series narrows them to itself.
    auto seriesLookup = [this](const char *queryName, const char *providerName) {
        auto *query = ManNamed(new TNQuery(nullptr, SQL_SERIES, this), queryName);
        TNField *f = query->AddField(QStringLiteral("SERIE_NFE"), TNFieldType::String, 5);
        f->SetOrigin(QStringLiteral("TTRANSACAO_NFCE.SERIE_NFE"));
        f->SetDisplayLabel(QStringLiteral("Série"));
        auto *provider = ManNamed(new TNKeyProvider(this), providerName);
        provider->SetQuery(query);
        provider->KeyList().Strings() = {QStringLiteral("0=TTRANSACAO_NFCE.SERIE_NFE")};
        provider->SearchField = QStringLiteral("SERIE_NFE");
        provider->InfoField = QStringLiteral("SERIE_NFE");
        provider->Caption = QStringLiteral("Consulta de Séries");
        // Store and period apply in every case, the series only when one is typed. The cast to
        // date keeps notes issued at any hour of the last day in the list.
        provider->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
            sql += QStringLiteral(" AND TTRANSACAO.NUMERO_LOJA_UK = :UNIDADE");
            if (!EDT_SERIE->Text().trimmed().isEmpty())
                sql += QStringLiteral(" AND SERIE_NFE = :SERIE");
            sql += QStringLiteral(" AND TTRANSACAO.DATA_HORA_TRANSACAO_UK::date BETWEEN "
                                  ":DATA_INI AND :DATA_FIM");
        };
        // Binds what the handler above put in the SQL, under the same test for the series. The
        // values are read from the edits at each opening, so a changed store or date takes effect
        // the next time the lookup is opened.
        provider->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
            q.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
            if (!EDT_SERIE->Text().trimmed().isEmpty())
                q.SetParam(QStringLiteral("SERIE"), EDT_SERIE->Text().trimmed());
            q.SetParam(QStringLiteral("DATA_INI"), dateOf(EDT_DATA_INICIAL));
            q.SetParam(QStringLiteral("DATA_FIM"), dateOf(EDT_DATA_FINAL));
        };
        return std::pair{query, provider};
    };
    // Two separate lookups with the same content: one serves the series edit, the other the series
    // grid and ValidateSerie. ValidateSerie can therefore close and reopen its query without
    // touching the one behind the edit.
    std::tie(QS_SERIES, KP_SERIES) = seriesLookup("QS_SERIES", "KP_SERIES");
    std::tie(QS_INSERE_SERIE_GRID, KP_INSERE_SERIE_GRID) =
        seriesLookup("QS_INSERE_SERIE_GRID", "KP_INSERE_SERIE_GRID");

    QLayout *sel = FSelContent->layout();
    TTPLEditBuilder edits(*this, nullptr);
    edits.Period(FSelContent, EDT_DATA_INICIAL, QStringLiteral("EDT_DATA_INICIAL"),
                 QStringLiteral("Período de"), EDT_DATA_FINAL, QStringLiteral("EDT_DATA_FINAL"),
                 QStringLiteral("até"));

    // A key edit over a selection, in a panel of its own.
    auto selection = [this](TNPanel *panel, const char *editName, const char *gridName,
                            const QString &caption, TNKeyProvider *provider) {
        // Builds the caption, the edit and the grid from top to bottom, and connects the edit to
        // the form's shared exit, browse and info handlers. Key filter, validation and the grid's
        // own provider differ between PDV and series, so the caller sets them on the returned
        // pair.
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(ManLabel(panel, "", caption));
        auto *edit = ManNamed(new TNKeyEdit(panel), editName);
        edit->SetKeyProvider(provider);
        edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        column->addWidget(edit);
        auto *grid = ManNamed(new TNDBSelection(panel), gridName);
        grid->setMinimumHeight(100);
        column->addWidget(grid);
        return std::pair{edit, grid};
    };

    // The choices' tags come in InitSelection.
    EDT_TIPO_SELECAO_PDV =
        ManNotifyingChoiceEdit(this, FSelContent, "", QStringLiteral("Selecionar PDV(s)"),
                               "EDT_TIPO_SELECAO_PDV", nullptr);
    PNL_PDV = ManPanel(FSelContent, "PNL_PDV");
    std::tie(EDT_PDV, DBS_PDV) =
        selection(PNL_PDV, "EDT_PDV", "DBS_PDV", QStringLiteral("PDV(s)"), KP_CAIXA_);
    EDT_PDV->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    // A typed PDV moves into the grid when it is validated; the report uses the grid's rows, not
    // the text of the edit.
    EDT_PDV->OnValidate = [this](QWidget *s) { ValidatePdv(s); };
    DBS_PDV->SetKeyProvider(KP_CAIXA_);
    sel->addWidget(PNL_PDV);

    // The series filter: built, but its panels stay hidden and its type "T".
    PNL_TIPO_SELECAO_SERIE = ManPanel(FSelContent, "PNL_TIPO_SELECAO_SERIE");
    new QVBoxLayout(PNL_TIPO_SELECAO_SERIE);
    EDT_TIPO_SELECAO_SERIE = ManNotifyingChoiceEdit(this, PNL_TIPO_SELECAO_SERIE, "",
                                                    QStringLiteral("Selecionar Série(s)"),
                                                    "EDT_TIPO_SELECAO_SERIE", nullptr);
    sel->addWidget(PNL_TIPO_SELECAO_SERIE);
    PNL_SERIES = ManPanel(FSelContent, "PNL_SERIES");
    std::tie(EDT_SERIE, DBS_SERIES) =
        selection(PNL_SERIES, "EDT_SERIE", "DBS_SERIES", QStringLiteral("Séries"), KP_SERIES);
    EDT_SERIE->SetMaxLength(8);
    EDT_SERIE->OnValidate = [this](QWidget *s) { ValidateSerie(s); };
    // The info text describes the series in the edit, so it has to go when the edit is emptied,
    // whether by the user or by code.
    connect(EDT_SERIE, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            EDT_SERIE->SetInfoText(QString());
    });
    DBS_SERIES->SetKeyProvider(KP_INSERE_SERIE_GRID);
    sel->addWidget(PNL_SERIES);
    PNL_TIPO_SELECAO_SERIE->hide();
    PNL_SERIES->hide();
}

TRelFisNfceSequencia::~TRelFisNfceSequencia() = default;

void TRelFisNfceSequencia::NFormCreate()
{
    TTPLReportSelectForm::NFormCreate();
    // Both dates start at the unit's billing date.
    TNQuery *billing = DM_PARAMS->QRY_FATURAMENTO_ATACADO_;
    // If the query does not open, both dates are left as they were. The unit used is that of the
    // connection, not the one typed in the form.
    if (OpenQuery(*billing, DM_SYSTEM->Connection.UnitID)) {
        const QString day = billing->FieldByName(QStringLiteral("TPAR_DATA_FATURAMENTO"))
                                ->AsDate()
                                .toString(QStringLiteral("dd/MM/yyyy"));
        EDT_DATA_INICIAL->SetText(day);
        EDT_DATA_FINAL->SetText(day);
    }
}

void TRelFisNfceSequencia::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    // The tag provider is assigned before the text so that "T" is set on an edit that already
    // knows its choices. Only "S" opens a selection panel and makes writeSelection store rows.
    for (TNTagEdit *e : {EDT_TIPO_SELECAO_PDV, EDT_TIPO_SELECAO_SERIE}) {
        e->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
        e->SetText(QStringLiteral("T"));
    }
    DBS_PDV->Initialize();
    DBS_SERIES->Initialize();
    // Closes the PDV panel to agree with the "T" just set; ControlChanged opens it again when the
    // choice becomes "S".
    ExpandPanels({PNL_PDV}, false, true);
}

void TRelFisNfceSequencia::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    // The panel follows the choice in both directions. Closing it does not empty the grid here,
    // but rows left in it are ignored while the choice is not "S".
    if (sender == EDT_TIPO_SELECAO_PDV)
        ExpandPanels({PNL_PDV}, EDT_TIPO_SELECAO_PDV->Text() == QLatin1String("S"), true);
    else if (sender == EDT_TIPO_SELECAO_SERIE)
        ExpandPanels({PNL_SERIES}, EDT_TIPO_SELECAO_SERIE->Text() == QLatin1String("S"), true);
}

void TRelFisNfceSequencia::ValidatePdv(QWidget *edit)
{
    // Leaving the edit empty is allowed, since the PDVs already in the grid are what counts.
    if (EDT_PDV->Text().trimmed().isEmpty())
        return;
    // The check comes before AddKey, so a code that fails it never reaches the grid.
    TPLForceValidateKeyExist(edit);
    DBS_PDV->AddKey(EDT_PDV);
}

void TRelFisNfceSequencia::ValidateSerie(QWidget *edit)
{
    const QString serie = EDT_SERIE->Text().trimmed();
    if (serie.isEmpty())
        return;
    // Closing and reopening rebuilds the SQL with the series, store and dates now on the form; a
    // query left open would still hold the rows of an earlier series.
    KP_INSERE_SERIE_GRID->SetActive(false);
    KP_INSERE_SERIE_GRID->SetActive(true);
    // The series must exist before it is added, and AddValues itself reports a duplicate by
    // returning false. Typing 1 twice adds it and empties the edit the first time; the second time
    // the duplicate message is raised and the text stays for correction.
    RaiseValidationIf(SSerieNaoEncontrada, !KP_INSERE_SERIE_GRID->Locate(serie), edit);
    RaiseValidationIf(SSerieRepetida, !DBS_SERIES->AddValues({serie}), edit);
    EDT_SERIE->SetText(QString());
    EDT_SERIE->SetInfoText(QString());
    FocusControlSafely(EDT_SERIE);
}

void TRelFisNfceSequencia::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    // The checks below concern the selection panel only, which is panel 0.
    if (panel != 0)
        return;
    TPLForceValidateKeyExist(FEditUnit);
    TTPLEditBuilder::CheckPeriod(*this, EDT_DATA_INICIAL, EDT_DATA_FINAL);
    TPLForceValidateTag(EDT_TIPO_SELECAO_PDV);
    // Choosing "S" without a row in the grid would run the procedure with no PDV written for it,
    // so at least one is required.
    RaiseValidationIf(SSelecionePdv,
                      EDT_TIPO_SELECAO_PDV->Text() == QLatin1String("S") && DBS_PDV->IsEmpty(),
                      EDT_PDV);
}

// Collects the trimmed first column of a grid's rows; a selection that is missing or not open
// counts as empty. It moves the selection's own cursor and leaves it at the end.
QStringList TRelFisNfceSequencia::selectionValues(TNDBSelection &selection)
{
    QStringList values;
    TNQuery *rows = selection.Selection();
    if (!rows || !rows->Active())
        return values;
    for (rows->First(); !rows->Eof(); rows->Next())
        values << rows->Fields(0)->AsString().trimmed();
    return values;
}

void TRelFisNfceSequencia::writeSelection()
{
    // The procedure reads this run's selection only: written whole or not at all.
    TNSession &session = *GetDatabase();
    TNTransaction transaction(session);
    // Removes the rows of every flag, so a choice changed from "S" back to "T" leaves nothing
    // behind from the previous run.
    session.ExecSQL(QStringLiteral("DELETE FROM RSYS_SELECAO"));
    const QString insert = QStringLiteral(
        "INSERT INTO RSYS_SELECAO (RSYS_FLAG, RSYS_CODIGO_ORIGEM ) VALUES(:FLAG, :VALOR)");
    // Writes one row per value under the flag, and nothing unless the type is "S". With PDVs 1 and
    // 3 in the grid the rows are (cPDV, 1) and (cPDV, 3).
    auto write = [&](const QString &flag, TNTagEdit *type, TNDBSelection &rows) {
        if (type->Text() != QLatin1String("S"))
            return;
        for (const QString &value : selectionValues(rows))
            session.ExecSQL(insert,
                            {{QStringLiteral("FLAG"), flag}, {QStringLiteral("VALOR"), value}});
    };
    // Both lists share one table, and the flag alone tells them apart.
    write(QStringLiteral("cSer"), EDT_TIPO_SELECAO_SERIE, *DBS_SERIES);
    write(QStringLiteral("cPDV"), EDT_TIPO_SELECAO_PDV, *DBS_PDV);
    // Needed to keep the rows: if an insert throws, this line is not reached and the delete does
    // not stand alone.
    transaction.commit();
}

// Besides setting the parameters this writes to the database, so it has to finish before the
// procedure executes.
void TRelFisNfceSequencia::SetProcParams(const QString &filter)
{
    TTPLReportSelectForm::SetProcParams(filter);
    FSP_->SetParam(QStringLiteral("PI_UNIDADE"), FEditUnit->Text().trimmed().toInt());
    FSP_->SetParam(QStringLiteral("PI_DATA_INI"), dateOf(EDT_DATA_INICIAL));
    FSP_->SetParam(QStringLiteral("PI_DATA_FIM"), dateOf(EDT_DATA_FINAL));
    writeSelection();
}

bool TRelFisNfceSequencia::RunProcedure()
{
    const bool found = TTPLReportSelectForm::RunProcedure();
    // The output parameter has a value only after the base class has run the procedure. Any text
    // other than exactly "OK" is raised as the error message, even when rows were found; no
    // control is named because the fault is not tied to one.
    const QString message = FSP_->ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
    RaiseValidationIf(message, message != QLatin1String("OK"), nullptr);
    return found;
}

// Returns true once the preview has been closed, false when there are no gaps; a failed run leaves
// by exception.
bool TRelFisNfceSequencia::Confirm()
{
    ValidatePanelOrAbort(0);
    bool found = false;
    try {
        RunWithWait(SWaitServer, found);
    } catch (...) {
        // The panel mode is reset here too, since the line after the block is skipped when an
        // exception passes through.
        SetPanelMode(0, false);
        throw;
    }
    SetPanelMode(0, false);
    if (!found) {
        ShowDialog(SSemSaltos, QString(), doOk, diInformation, dbDefault);
        return false;
    }
    // Has to precede the preview, which shows the prepared report and takes its title as the PDF
    // title.
    BuildReport();
    TNBandedPreview preview(*frReport, this);
    preview.PdfTitle = frReport->Title;
    preview.ShowModal();
    return true;
}

void TRelFisNfceSequencia::BuildReport()
{
    const int unit = FEditUnit->Text().trimmed().toInt();
    // The unit is converted to an integer first, so only digits and a possible sign can enter this
    // SQL text.
    const QString where = QStringLiteral("TUND_UNIDADE_PK = %1").arg(unit);
    const QString company = SelectValue(*GetDatabase(), QStringLiteral("TUND_UNIDADE"),
                                        QStringLiteral("TUND_RAZAO_SOCIAL"), where);
    const QString cnpj = SelectValue(*GetDatabase(), QStringLiteral("TUND_UNIDADE"),
                                     QStringLiteral("TUND_CNPJ"), where);
    QString selecao = QStringLiteral("Unidade - ") + QString::number(unit) + QStringLiteral(" - ") +
                      company + QStringLiteral(" - ") + QStringLiteral("Periodo de ") +
                      EDT_DATA_INICIAL->Text().trimmed() + QStringLiteral(" até ") +
                      EDT_DATA_FINAL->Text().trimmed();
    // The heading names the chosen series but not the PDVs, which appear in the group footers.
    if (EDT_TIPO_SELECAO_SERIE->Text() == QLatin1String("S"))
        selecao +=
            QStringLiteral(" Série(s): ") + selectionValues(*DBS_SERIES).join(QLatin1Char(','));

    TNBandedReport &r = *frReport;
    // Starts from an empty report at each call. The object lives as long as the form, so without
    // this a second run would add its bands to those of the first.
    r = TNBandedReport();
    const TProductInfo &product = DM_SYSTEM->Kernel.ProductInfo;
    r.Title = product.GetTitle() + QStringLiteral(" (") + product.GetSystemVersionText() +
              QStringLiteral(")");
    r.Variables[QStringLiteral("VERSAO")] = QuoteSQL(r.Title);
    r.MasterDataSet = FQS_;
    r.MarginLeft = r.MarginTop = r.MarginRight = r.MarginBottom = 5;
    // The usable width is the page less both side margins: a page width of 210 leaves 200.
    const double width = r.PageWidth - r.MarginLeft - r.MarginRight;

    r.AddBand(TBandKind::PageHeader, 20, QStringLiteral("Cabecalho")).memos = {
        {QRectF(0, 1, width, 6), STitulo},
        {QRectF(0, 7, width, 6), company + QStringLiteral(" - ") + cnpj},
        {QRectF(0, 13, width, 6), selecao}};
    // Columns: series, missing, next, issue date, reason.
    const double x[] = {0, 20, 55, 90, 120, width};
    // Titles and fields are matched by index, so a new column needs an entry in both arrays,
    // another edge in `x` and a higher loop limit.
    const QString titles[] = {QStringLiteral("Série"), QStringLiteral("N. Nota Faltante"),
                              QStringLiteral("N. Nota Posterior"),
                              QStringLiteral("Data de Emissão"), QStringLiteral("Motivo")};
    const QString fields[] = {QStringLiteral("[TNOT_SERIE]"),
                              QStringLiteral("[TNOT_NUMERO_NOTA_ANT]"),
                              QStringLiteral("[TNOT_NUMERO_NOTA_POS]"),
                              QStringLiteral("[TNOT_DATA]"), QStringLiteral("[OBSERVACAO]")};
    TReportBand &group = r.AddBand(TBandKind::GroupHeader, 6, QStringLiteral("GrupoPDV"));
    group.groupField = QStringLiteral("TNOT_PDV");
    // Each PDV starts on a page of its own. The column titles sit in the group header, so it is
    // repeated when a group runs on to further pages.
    group.startNewPage = true;
    group.repeatOnNewPage = true;
    // The PDV prints in the group's footer: the exports put it in front of each row.
    group.exportKey = QStringLiteral("PDV");
    TReportBand &data = r.AddBand(TBandKind::MasterData, 5, QStringLiteral("Detalhe"));
    // Column i runs from x[i] to x[i + 1], hence six edges for five columns: the third goes from
    // 55 to 90 and is 35 wide, and the last takes what remains from 120 to the full width.
    for (int i = 0; i < 5; ++i) {
        group.memos.append({QRectF(x[i], 0, x[i + 1] - x[i], 6), titles[i]});
        data.memos.append({QRectF(x[i], 0, x[i + 1] - x[i], 5), fields[i]});
    }
    r.AddBand(TBandKind::GroupFooter, 6, QStringLiteral("RodapePDV")).memos = {
        {QRectF(0, 0, width, 6), QStringLiteral("PDV : [TNOT_PDV]")}};
    r.AddBand(TBandKind::PageFooter, 6, QStringLiteral("Rodape")).memos = {
        {QRectF(0, 0, width / 2, 5), QStringLiteral("[Date#] - [Time#]")},
        {QRectF(width / 2, 0, width / 2, 5), QStringLiteral("[Page#]/[TotalPages#]")}};
    // Comes last, since the report is prepared from the bands, variables and dataset set above.
    r.PrepareReport();
}
