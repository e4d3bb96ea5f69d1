/*
 * Reports one day's sales and day-close totals as held at three places, the central database, the
 * store's server and its PDVs, and marks where they disagree. Execute collects the rows store by
 * store into CDS_CONSISTENCIAS_ and then hands over to the inherited Execute; RunQuery sorts them
 * and fills the report's variables. For a store the places are probed together and then read from
 * the centre outwards, since server rows are compared with central ones and PDV rows with server
 * ones, through CDS_CONSISTENCIAS_COPY_. FLoja, FCaixas and FAlcance describe the store in hand,
 * so the reading methods depend on doExecuteQry having set them.
 */
#include "stores_pos/rel_integracao_pdv.h"

#include "core/clock.h"
#include "core/common/ncurrency.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/report/nbandedreport.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "stores_pos/rel_dm_mapa_rede_pdv.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"
#include "ui/prefs/nlogcontrol.h"

#include <QFile>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString SReportName = QStringLiteral("Relatório de Verificação de Integração PDV");
const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade de negócios foi selecionada.");
const QString SArquivo = QStringLiteral("Arquivo não localizado! Verifique.");
const QString SAguarde =
    QStringLiteral("Por favor Aguarde. Estamos obtendo os dados para impressão do relatório!");
// Sort order of the printed rows. The store comes first because the group band breaks on it; ORDEM
// then puts a till's rows as PDV (1), SRV_PDV (2), CONCENTRADOR (3).
const QString SOrdem =
    QStringLiteral("NUMERO_LOJA_UK ASC;DATA ASC;NUMERO_IMPRESSORA; ORDEM ASC; LOCAL DESC;"
                   "NUMERO_PDV_UK ASC");

// Both texts end before any WHERE: doExecuteQry appends the condition for the chosen stores or for
// the store in hand.
const QString SQL_LOJAS = QStringLiteral("SELECT LOJA_ZEMORA_UK, HOST_SERVIDOR FROM TLOJA_SAP");
const QString SQL_CAIXA = QStringLiteral(
    "SELECT TCXA_CAIXA_PK AS CAIXA, TCXA_NOME AS NOME_CAIXA, TCXA_IP AS IP_CAIXA FROM TCXA_CAIXA");

// The central copy of the day's sales and day-close records of one store, by fiscal machine
// and PDV, with the rule code of the first difference.
const QString SQL_CONC = QStringLiteral(
    "SELECT X.LOJA, X.DATA, X.IMPRESSORA, X.CAIXA, SUM(X.SERVICOS) AS SERVICOS, "
    "MAX(X.VENDA_BRUTA_Z) AS VENDA_BRUTA_Z, SUM(X.CANCELAMENTOS_Z) AS CANCELAMENTOS_Z, "
    "SUM(X.DESCONTOS_Z) AS DESCONTOS_Z, SUM(X.ACRESCIMOS_Z) AS ACRESCIMOS_Z, "
    "SUM(X.VALOR_ITENS_Z) AS VALOR_ITENS_Z, "
    "MAX(X.VENDA_BRUTA_Z) - SUM(X.CANCELAMENTOS_Z) - SUM(X.DESCONTOS_Z) AS VENDA_LIQUIDA_Z, "
    "MAX(X.VENDA_BRUTA_C) + SUM(X.ACRESCIMOS_C) AS VENDA_BRUTA_C, "
    "SUM(X.CANCELAMENTOS_C) AS CANCELAMENTOS_C, SUM(X.DESCONTOS_C) AS DESCONTOS_C, "
    "SUM(X.ACRESCIMOS_C) AS ACRESCIMOS_C, "
    "SUM(X.VENDA_LIQUIDA_C) - SUM(X.CANCELAMENTOS_C) + SUM(X.ACRESCIMOS_C) AS VENDA_LIQUIDA_C, "
    "CASE WHEN MAX(X.VENDA_BRUTA_Z) <> MAX(X.VENDA_BRUTA_C) AND MAX(X.VENDA_BRUTA_Z) = 0 "
    "THEN 'RZ' "
    "WHEN SUM(X.CANCELAMENTOS_Z) <> SUM(X.CANCELAMENTOS_C) THEN 'CC' "
    "WHEN SUM(X.DESCONTOS_Z) <> SUM(X.DESCONTOS_C) THEN 'DD' "
    "WHEN SUM(X.ACRESCIMOS_Z) <> SUM(X.ACRESCIMOS_C) THEN 'AD' "
    "WHEN SUM(X.VALOR_ITENS_Z) <> MAX(X.VENDA_BRUTA_Z) - SUM(X.CANCELAMENTOS_Z) - "
    "SUM(X.DESCONTOS_Z) THEN 'VI' "
    "WHEN MAX(X.VENDA_BRUTA_Z) - SUM(X.CANCELAMENTOS_Z) - SUM(X.DESCONTOS_Z) <> "
    "SUM(X.VENDA_LIQUIDA_C) THEN 'VL' "
    "WHEN MAX(X.VENDA_BRUTA_Z) <> MAX(X.VENDA_BRUTA_C) + SUM(X.ACRESCIMOS_C) THEN 'BR' "
    "ELSE 'OK' END AS COD_MSG "
    "FROM ("
    "SELECT Z.NUMERO_LOJA_UK AS LOJA, Z.DATA_HORA_MOVIMENTO_UK::DATE AS DATA, "
    "Z.NUMERO_IMPRESSORA_UK AS IMPRESSORA, Z.NUMERO_PDV_UK AS CAIXA, 0 AS SERVICOS, "
    "COALESCE(MAX(Z.VALOR_ACUMULADO), 0) AS VENDA_BRUTA_Z, "
    "COALESCE(MAX(Z.CANCELAMENTOS_ICMS), 0) AS CANCELAMENTOS_Z, "
    "COALESCE(MAX(Z.DESCONTOS_ICMS), 0) AS DESCONTOS_Z, "
    "COALESCE(MAX(Z.ACRESCIMOS_ICMS), 0) AS ACRESCIMOS_Z, "
    "COALESCE(SUM(ZI.VALOR_IMPOSTO), 0) AS VALOR_ITENS_Z, 0 AS VENDA_BRUTA_C, "
    "0 AS CANCELAMENTOS_C, 0 AS DESCONTOS_C, 0 AS ACRESCIMOS_C, 0 AS VENDA_LIQUIDA_C "
    "FROM TREDUCAOZ Z LEFT JOIN TREDUCAOZ_ITEM ZI ON ZI.NUMERO_REDUCAOZ_FK_UK = Z.ID_PK "
    "WHERE Z.DATA_HORA_MOVIMENTO_UK::DATE = :DATA_BASE AND Z.NUMERO_LOJA_UK IN (:UNIDADES) "
    "GROUP BY Z.NUMERO_LOJA_UK, Z.DATA_HORA_MOVIMENTO_UK::DATE, Z.NUMERO_IMPRESSORA_UK, "
    "Z.NUMERO_PDV_UK "
    "UNION ALL "
    "SELECT C.LOJA, C.DATA, C.IMPRESSORA, C.CAIXA, SUM(C.SERVICOS), 0, 0, 0, 0, 0, "
    "SUM(C.BRUTA), SUM(C.CANC), SUM(C.DESCONTO), SUM(C.ACRESCIMO), "
    "SUM(C.BRUTA) - SUM(C.DESCONTO) "
    "FROM (SELECT T.NUMERO_LOJA_UK AS LOJA, T.DATA_HORA_TRANSACAO_UK::DATE AS DATA, "
    "T.NUMERO_IMPRESSORA AS IMPRESSORA, T.NUMERO_PDV_UK AS CAIXA, "
    "SUM(CASE WHEN T.TIPO IN ('R', 'IP', 'IR', 'SC') THEN COALESCE(T.VALOR_LIQUIDO, 0) "
    "ELSE 0 END) AS SERVICOS, "
    "SUM(CASE WHEN (T.TIPO = 'P' AND T.CANCELADA = 'N') OR T.TIPO = 'IC' THEN "
    "COALESCE(T.VALOR_BRUTO, 0) ELSE 0 END) AS BRUTA, "
    "SUM(CASE WHEN (T.TIPO = 'P' AND T.CANCELADA = 'S') OR T.TIPO = 'IC' THEN "
    "COALESCE(T.VALOR_BRUTO, 0) ELSE 0 END) AS CANC, "
    "SUM(CASE WHEN T.TIPO = 'P' AND T.CANCELADA = 'N' THEN COALESCE(T.VALOR_DESCONTO, 0) "
    "WHEN T.TIPO = 'P' AND T.CANCELADA = 'S' THEN -COALESCE(T.VALOR_DESCONTO, 0) "
    "ELSE 0 END) AS DESCONTO, "
    "SUM(CASE WHEN T.TIPO = 'P' AND T.CANCELADA = 'N' THEN COALESCE(T.VALOR_ACRESCIMO, 0) "
    "WHEN T.TIPO = 'P' AND T.CANCELADA = 'S' THEN -COALESCE(T.VALOR_ACRESCIMO, 0) "
    "ELSE 0 END) AS ACRESCIMO "
    "FROM TTRANSACAO T WHERE T.DATA_HORA_TRANSACAO_UK::DATE = :DATA_BASE AND "
    "T.NUMERO_LOJA_UK IN (:UNIDADES) AND T.TIPO IN ('P', 'IC', 'R', 'IP', 'IR', 'SC') "
    "GROUP BY T.NUMERO_LOJA_UK, T.DATA_HORA_TRANSACAO_UK::DATE, T.NUMERO_IMPRESSORA, "
    "T.NUMERO_PDV_UK) C "
    "GROUP BY C.LOJA, C.DATA, C.IMPRESSORA, C.CAIXA"
    ") X GROUP BY X.LOJA, X.DATA, X.IMPRESSORA, X.CAIXA ORDER BY X.DATA, X.LOJA, X.IMPRESSORA");

// Query field of each amount of the in-memory table.
const char *const Amounts[][2] = {{"BRUTO_CUPOM", "VENDA_BRUTA_C"},
                                  {"BRUTO_RZ", "VENDA_BRUTA_Z"},
                                  {"LIQUIDO_CUPOM", "VENDA_LIQUIDA_C"},
                                  {"LIQUIDO_RZ", "VENDA_LIQUIDA_Z"},
                                  {"CANC_CUPOM", "CANCELAMENTOS_C"},
                                  {"CANC_RZ", "CANCELAMENTOS_Z"},
                                  {"ACRESC_CUPOM", "ACRESCIMOS_C"},
                                  {"ACRESC_RZ", "ACRESCIMOS_Z"},
                                  {"DESC_CUPOM", "DESCONTOS_C"},
                                  {"DESC_RZ", "DESCONTOS_Z"},
                                  {"SERVICOS", "SERVICOS"}};

// The amounts compared with the place above.
const char *const Compared[] = {"SERVICOS",   "BRUTO_CUPOM", "BRUTO_RZ", "LIQUIDO_CUPOM",
                                "LIQUIDO_RZ", "CANC_CUPOM",  "CANC_RZ",  "ACRESC_CUPOM",
                                "ACRESC_RZ",  "DESC_CUPOM",  "DESC_RZ"};

// The colours hold red in the lowest byte and blue in the third, so 0x0000FFFF is red plus green,
// that is yellow, and 0x004242FF is a red.
constexpr quint32 ClLime = 0x0000FF00;
constexpr quint32 ClLightRed = 0x004242FF;
constexpr quint32 ClOrange = 0x004080FF;
constexpr quint32 ClYellow = 0x0000FFFF;
// Stands for "no colour of its own"; its top byte is set, which keeps it apart from the colours
// above.
constexpr quint32 ClNone = 0xFFFFFFFF;

// The whole number nearest to the amount, halves to the even neighbour.
qint64 roundHalfEven(TCurrency value)
{
    // The work is done on the scaled integer, without floating point. The sign is taken off first
    // so that quotient and remainder are those of a non-negative number, and halves behave alike
    // on both sides of zero.
    const qint64 scaled = value.Scaled();
    const qint64 sign = scaled < 0 ? -1 : 1;
    const qint64 n = scaled * sign;
    qint64 q = n / TCurrency::Scale;
    // Twice the remainder against the scale tells below, at or above one half without a fraction.
    // 2.50 gives exactly the scale with q = 2, even, so it stays 2; 3.50 has q = 3, odd, and
    // becomes 4; -2.50 becomes -2.
    const qint64 twice = 2 * (n % TCurrency::Scale);
    if (twice > TCurrency::Scale || (twice == TCurrency::Scale && q % 2 != 0))
        ++q;
    return sign * q;
}

// Gives both in-memory tables the same columns, so that copyRow and compare can address either by
// the same names. `reference` is true for the table that is only looked up.
void defineFields(TNQuery *q, bool reference)
{
    q->AddField(QStringLiteral("numero_loja_uk"), TNFieldType::Integer);
    q->AddField(QStringLiteral("NUMERO_PDV_UK"), TNFieldType::Integer);
    q->AddField(QStringLiteral("NUMERO_IMPRESSORA"), TNFieldType::Integer);
    q->AddField(QStringLiteral("DATA"), TNFieldType::Date);
    for (const auto &a : Amounts)
        q->AddField(QLatin1String(a[0]), TNFieldType::Currency);
    q->AddField(QStringLiteral("LOCAL"), TNFieldType::String, 20);
    q->AddField(QStringLiteral("STATUS"), TNFieldType::String, 20);
    q->AddField(QStringLiteral("OBSERVACAO"), TNFieldType::String, 10);
    // The reference table has neither a rule code nor a print order; writers must skip these two
    // fields there, as copyRow does with withCode and doExecQry with `main`.
    if (!reference) {
        q->AddField(QStringLiteral("COD_MSG"), TNFieldType::String, 10);
        q->AddField(QStringLiteral("ORDEM"), TNFieldType::Integer);
    }
}

QString amountText(const TNField *f)
{
    // A null stays an empty text, so a row without figures prints blank cells and cannot be
    // mistaken for one whose amounts are zero.
    if (f->IsNull())
        return QString();
    return f->AsCurrency().ToText(2, false);
}

} // namespace

// Builds the tables, the input panels and the report layout in code. The handlers capture `this`
// and read the controls and the current record when they run, not while the form is being built.
TRelIntPDV::TRelIntPDV(QWidget *owner) : TTPLReportSelectFormFastRep(owner)
{
    setObjectName(QStringLiteral("RelIntPDV"));
    setWindowTitle(SReportName);
    FLG_->FileName = QStringLiteral("relintegracaopdv.ini");

    // The table the report prints: one row per place, till and day. The TXT_ fields added below
    // are calculated texts of its amounts and date, and they are what the report cells show.
    CDS_CONSISTENCIAS_ = ManNamed(new TNQuery(this), "CDS_CONSISTENCIAS_");
    defineFields(CDS_CONSISTENCIAS_, false);
    for (const auto &a : Amounts)
        CDS_CONSISTENCIAS_->AddField(QStringLiteral("TXT_") + QLatin1String(a[0]),
                                     TNFieldType::String, 20, TNFieldKind::Calculated);
    CDS_CONSISTENCIAS_->AddField(QStringLiteral("TXT_DATA"), TNFieldType::String, 10,
                                 TNFieldKind::Calculated);
    // Derives each TXT_ field from the amount of the same name, so an entry added to Amounts gets
    // its text here without further code; it still needs a title and a cell in the report.
    CDS_CONSISTENCIAS_->OnCalcFields = [](TNQuery &q) {
        for (const auto &a : Amounts)
            q.FieldByName(QStringLiteral("TXT_") + QLatin1String(a[0]))
                ->SetValue(amountText(q.FieldByName(QLatin1String(a[0]))));
        q.FieldByName(QStringLiteral("TXT_DATA"))
            ->SetValue(q.FieldByName(QStringLiteral("DATA"))
                           ->AsDate()
                           .toString(QStringLiteral("dd/MM/yyyy")));
    };
    // Holds the central and server rows that compare looks up. Being a separate table, it can be
    // searched while a row of the printed table is still being appended, without moving that
    // table's cursor.
    CDS_CONSISTENCIAS_COPY_ = ManNamed(new TNQuery(this), "CDS_CONSISTENCIAS_COPY_");
    defineFields(CDS_CONSISTENCIAS_COPY_, true);

    // The base texts are kept apart from the queries, so every run and every store starts from a
    // text without a WHERE clause.
    FBaseLojas = SQL_LOJAS;
    FBaseCaixa = SQL_CAIXA;
    qryLojas_ = ManNamed(new TNQuery(GetDatabase(), FBaseLojas, this), "qryLojas_");
    qryCaixa_ = ManNamed(new TNQuery(GetDatabase(), FBaseCaixa, this), "qryCaixa_");
    qryConsistenciaConc_ =
        ManNamed(new TNQuery(GetDatabase(), SQL_CONC, this), "qryConsistenciaConc_");

    // Selection panel.
    auto *sel = FSelContent->layout();
    PNL_TIPO_SELECAO_UNIDADE = ManPanel(FSelContent, "PNL_TIPO_SELECAO_UNIDADE");
    auto *typeColumn = new QVBoxLayout(PNL_TIPO_SELECAO_UNIDADE);
    typeColumn->setContentsMargins(0, 0, 0, 0);
    typeColumn->addWidget(ManLabel(PNL_TIPO_SELECAO_UNIDADE, "LBL_TIPO_SELECAO_UNIDADE",
                                   QStringLiteral("Informar Unidade(s)")));
    EDT_TIPO_SELECAO_UNIDADE =
        ManNamed(new TNTagEdit(PNL_TIPO_SELECAO_UNIDADE), "EDT_TIPO_SELECAO_UNIDADE");
    // The answer is a single letter; unitsChosen tests it for "S".
    EDT_TIPO_SELECAO_UNIDADE->SetMaxLength(1);
    EDT_TIPO_SELECAO_UNIDADE->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterLetter(s, k);
    };
    EDT_TIPO_SELECAO_UNIDADE->OnValidate = [this](QWidget *s) { TPLValidateTag(s); };
    EDT_TIPO_SELECAO_UNIDADE->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TIPO_SELECAO_UNIDADE->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    // Each change of the text goes through TPLControlChange, besides the validation bound above.
    connect(EDT_TIPO_SELECAO_UNIDADE, &QLineEdit::textChanged, this,
            [this] { TPLControlChange(EDT_TIPO_SELECAO_UNIDADE); });
    typeColumn->addWidget(EDT_TIPO_SELECAO_UNIDADE);
    sel->addWidget(PNL_TIPO_SELECAO_UNIDADE);

    PNL_UNIDADE = ManPanel(FSelContent, "PNL_UNIDADE");
    auto *unitColumn = new QVBoxLayout(PNL_UNIDADE);
    unitColumn->setContentsMargins(0, 0, 0, 0);
    unitColumn->addWidget(ManLabel(PNL_UNIDADE, "LBL_UNIDADE", QStringLiteral("Unidade(s)")));
    EDT_UNIDADE = ManNamed(new TNKeyEdit(PNL_UNIDADE), "EDT_UNIDADE");
    EDT_UNIDADE->SetMaxLength(4);
    EDT_UNIDADE->SetKeyProvider(FKeyUnit);
    EDT_UNIDADE->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_UNIDADE->OnValidate = [this](QWidget *s) { EDT_UNIDADEValidate(s); };
    EDT_UNIDADE->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_UNIDADE->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    unitColumn->addWidget(EDT_UNIDADE);
    // Collects the units typed into EDT_UNIDADE; both controls use the same key provider, so a key
    // taken from the edit means the same unit in the list.
    DBS_UNIDADE = ManNamed(new TNDBSelection(PNL_UNIDADE), "DBS_UNIDADE");
    DBS_UNIDADE->SetKeyProvider(FKeyUnit);
    DBS_UNIDADE->setMinimumHeight(100);
    unitColumn->addWidget(DBS_UNIDADE);
    sel->addWidget(PNL_UNIDADE);

    sel->addWidget(ManLabel(FSelContent, "LBL_DATA_BASE", QStringLiteral("Data Base")));
    EDT_DATA_BASE = ManNamed(new TNDateEdit(FSelContent), "EDT_DATA_BASE");
    EDT_DATA_BASE->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    sel->addWidget(EDT_DATA_BASE);
    // Focus reaching this strip after the last field confirms.
    PNL_ENTER = ManNamed(new TTPLFocusStrip(FSelContent), "PNL_ENTER");
    PNL_ENTER->setFixedHeight(2);
    PNL_ENTER->OnEnter = [this] { PNL_ENTEREnter(); };
    sel->addWidget(PNL_ENTER);
    // The strip must directly follow the date in the tab order, otherwise leaving the date would
    // not confirm the form.
    setTabOrder(EDT_DATA_BASE, PNL_ENTER);

    // Local parameters.
    FCusContent->layout()->addWidget(
        ManLabel(FCusContent, "LBL_IMAGEM", QStringLiteral("Logomarca")));
    EDT_IMAGEM = ManNamed(new TNCustomEditBtn(FCusContent), "EDT_IMAGEM");
    EDT_IMAGEM->OnValidate = [this](QWidget *s) { EDT_IMAGEMValidate(s); };
    EDT_IMAGEM->OnButtonClick = [this](QWidget *) { EDT_IMAGEMButtonClick(); };
    FCusContent->layout()->addWidget(EDT_IMAGEM);

    // The report: page header, a group per store with the column titles, one line per row.
    TNBandedReport &r = *FReport;
    // Starts from an empty report, dropping whatever layout *FReport held before. `r` refers to
    // the same object, so everything below goes into FReport.
    r = TNBandedReport();
    r.MasterDataSet = CDS_CONSISTENCIAS_;
    r.MarginLeft = r.MarginRight = 5;
    r.PageWidth = 297;
    r.PageHeight = 210;
    // The logo has to remain the first memo of the header: RunQuery puts the picture into
    // memos[0].
    TReportMemo logo{QRectF(0, 0, 40, 18), QString()};
    FHeaderBand = &r.AddBand(TBandKind::PageHeader, 24, QStringLiteral("Cabecalho"));
    // The names in square brackets are filled in at print time; UNIDADES and DATA_BASE come from
    // the variables set by RunQuery.
    FHeaderBand->memos = {
        logo,
        {QRectF(45, 0, 200, 6), SReportName},
        {QRectF(45, 7, 100, 5), QStringLiteral("Data: [Date#]   Hora: [Time#]")},
        {QRectF(45, 12, 150, 5), QStringLiteral("Centros Selecionados:  [UNIDADES]")},
        {QRectF(45, 17, 150, 5), QStringLiteral("Período Selecionado: [DATA_BASE]")}};
    // Titles and Cells run in parallel, 16 entries each: four identifying columns, eleven amounts,
    // then the status. A column must be added, moved or removed in both, and the loop limit and
    // widths adjusted with them.
    static const char *const Titles[] = {"CENTRO",     "LOCAL",    "DATA",       "PDV",
                                         "BRT. CUPOM", "BRT. RZ",  "LIQ. CUPOM", "LIQ. RZ",
                                         "CAN CUPOM",  "CANC. RZ", "ACR. CUPOM", "ACR. RZ",
                                         "DSC CUPOM",  "DESC. RZ", "SERVICOS",   "STATUS"};
    static const char *const Cells[] = {
        "[numero_loja_uk]",  "[LOCAL]",        "[TXT_DATA]",          "[NUMERO_IMPRESSORA]",
        "[TXT_BRUTO_CUPOM]", "[TXT_BRUTO_RZ]", "[TXT_LIQUIDO_CUPOM]", "[TXT_LIQUIDO_RZ]",
        "[TXT_CANC_CUPOM]",  "[TXT_CANC_RZ]",  "[TXT_ACRESC_CUPOM]",  "[TXT_ACRESC_RZ]",
        "[TXT_DESC_CUPOM]",  "[TXT_DESC_RZ]",  "[TXT_SERVICOS]",      "[STATUS]"};
    // Store, place, day and PDV as wide as their longest values ("CONCENTRADOR", a date); the
    // amounts and the status share the rest. Every cell is a code or a figure: none is cut.
    const double fixed[] = {13, 26, 21, 10};
    // The four numbers subtracted are those of `fixed` and must change with them. 297 - 5 - 5 - 70
    // leaves 217 mm, about 18 mm for each of the twelve columns, which are the eleven amounts and
    // the status.
    const double amount = (r.PageWidth - r.MarginLeft - r.MarginRight - 13 - 26 - 21 - 10) / 12;
    // `group` is filled after `data` has been added, and FHeaderBand and FDataBand outlive this
    // method, so the code relies on bands keeping their address when others are added.
    TReportBand &group = r.AddBand(TBandKind::GroupHeader, 6, QStringLiteral("Loja"));
    group.groupField = QStringLiteral("numero_loja_uk");
    TReportBand &data = r.AddBand(TBandKind::MasterData, 5, QStringLiteral("Dados"));
    double x = 0;
    // Lays out title and cell of a column at the same x and width, which keeps them aligned across
    // the two bands.
    for (int i = 0; i < 16; ++i) {
        const double width = i < 4 ? fixed[i] : amount;
        group.memos.append({QRectF(x, 0, width, 5), QLatin1String(Titles[i])});
        TReportMemo cell{QRectF(x, 0, width, 5), QLatin1String(Cells[i])};
        cell.fit = TReportFit::Shrink;
        data.memos.append(cell);
        x += width;
    }
    // Applies to the last memo, so STATUS has to stay the last column. The colour is taken from
    // the current record: lime for ONLINE, light red for anything else.
    data.memos.last().onColor = [this] {
        return CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("STATUS"))->AsString() ==
                       QLatin1String("ONLINE")
                   ? ClLime
                   : ClLightRed;
    };
    // Colours the whole row from two independent findings: OBSERVACAO, the comparison with the
    // place above, and COD_MSG, the check of the record within its own place.
    data.rowColor = [this] {
        const QString observacao =
            CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("OBSERVACAO"))->AsString();
        // The central query reports only the first rule that fails: with a gross of 0 in the
        // day-close and 100 in the sales the code is RZ, even if the cancellations differ as well.
        const QString code = CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("COD_MSG"))->AsString();
        // An empty OBSERVACAO means that nothing was compared, as for placeholders and places that
        // are offline, and such rows stay uncoloured whatever their code.
        if (observacao.isEmpty() ||
            (observacao == QLatin1String("OK") && code == QLatin1String("OK")))
            return ClNone;
        // A failed rule outranks a difference between places: DIFERENÇA with code DD is orange,
        // DIFERENÇA with code OK is yellow.
        return code != QLatin1String("OK") ? ClOrange : ClYellow;
    };
    FDataBand = &data;
    r.AddBand(TBandKind::PageFooter, 6, QStringLiteral("Rodape")).memos = {
        {QRectF(0, 0, 60, 5), QStringLiteral("[Date#] [Time#]")},
        {QRectF(200, 0, 80, 5), QStringLiteral("Página [Page#] de [TotalPages#]")}};
}

void TRelIntPDV::NFormCreate()
{
    // Set ahead of the inherited call, so that the base set-up already runs with it.
    FUseLocalParams = true;
    TTPLReportSelectFormFastRep::NFormCreate();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    // A user with a single unit has nothing to choose. The hidden edit keeps the "T" from
    // InitSelection, so unitsChosen stays false and the user's own unit list is used.
    PNL_TIPO_SELECAO_UNIDADE->setVisible(!info.SingleUnit);
    // The inherited unit panel stays hidden, since this form asks for its units in PNL_UNIDADE.
    FUnitPanel->setVisible(false);
}

void TRelIntPDV::InitSelection()
{
    TTPLReportSelectFormFastRep::InitSelection();
    // Without the tag module the edit simply gets no provider; the rest of the set-up goes on.
    if (DM_TAG)
        EDT_TIPO_SELECAO_UNIDADE->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
    DBS_UNIDADE->Initialize();
    EDT_TIPO_SELECAO_UNIDADE->SetText(QStringLiteral("T"));
    EDT_DATA_BASE->SetText(Clock::today().toString(QStringLiteral("dd/MM/yyyy")));
    FLG_->RegisterControls({EDT_IMAGEM});
    // A null sender counts as a change of the selection type, which brings PNL_UNIDADE into line
    // with the initial "T".
    ControlChanged(nullptr);
}

// Only "S" means that units are picked one by one; any other text, the initial "T" included, means
// all units of the user.
bool TRelIntPDV::unitsChosen() const
{
    return EDT_TIPO_SELECAO_UNIDADE->Text().trimmed() == QLatin1String("S");
}

// Read from the edit at each call, with the form disabled during the collection so that one day
// holds for the whole run. Text that is not dd/MM/yyyy gives an invalid date, hence the date check
// in ValidaSelecaoUnidade.
QDate TRelIntPDV::day() const
{
    return QDate::fromString(EDT_DATA_BASE->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

void TRelIntPDV::ControlChanged(QObject *sender)
{
    TTPLReportSelectFormFastRep::ControlChanged(sender);
    if (!sender || sender == EDT_TIPO_SELECAO_UNIDADE) {
        // The unit list is shown only for a choice by unit. Going back to all units also clears
        // it, so units picked earlier do not reappear when the type is switched again.
        ExpandPanels({PNL_UNIDADE}, unitsChosen(), true);
        if (!unitsChosen())
            InicializaGrids();
    }
}

void TRelIntPDV::InicializaGrids()
{
    DBS_UNIDADE->Clear();
}

void TRelIntPDV::EDT_UNIDADEValidate(QWidget *edit)
{
    // An empty edit is accepted and adds nothing, so the user can leave it once the list is
    // complete.
    if (EDT_UNIDADE->Text().trimmed().isEmpty())
        return;
    // The check comes before AddKey: when it raises, the list is left as it was.
    TPLForceValidateKeyExist(edit);
    DBS_UNIDADE->AddKey(EDT_UNIDADE);
}

void TRelIntPDV::EDT_IMAGEMValidate(QWidget *)
{
    const QString file = EDT_IMAGEM->Text().trimmed();
    // No file means no logo and is valid; only a path that is filled in and does not exist is
    // refused.
    RaiseValidationIf(SArquivo, !file.isEmpty() && !QFile::exists(file), EDT_IMAGEM);
}

void TRelIntPDV::EDT_IMAGEMButtonClick()
{
    const QString file = Zemora::getOpenFileName(
        this, QStringLiteral("Selecione a imgem a ser impressa como logomarca."),
        QStringLiteral("/"), QStringLiteral("Bitmaps (*.bmp);;JPG(*.jpg)"));
    // An empty result leaves the path already in the edit untouched.
    if (!file.isEmpty())
        EDT_IMAGEM->SetText(file);
}

void TRelIntPDV::PNL_ENTEREnter()
{
    // Focus goes back to the date before confirming. Were it to stay on the strip, leaving the
    // date a second time would be needed to enter it again and a repeated confirmation could not
    // start from there.
    EDT_DATA_BASE->setFocus();
    FConfirmButtonClick();
}

// Checks in the order of the controls. An empty list matters only when units are picked one by
// one; for all units doExecuteQry takes the user's list instead.
void TRelIntPDV::ValidaSelecaoUnidade()
{
    TPLForceValidateTag(EDT_TIPO_SELECAO_UNIDADE);
    RaiseValidationIf(SNenhumaUnidade, unitsChosen() && DBS_UNIDADE->IsEmpty(), EDT_UNIDADE);
    TPLForceValidateDate(EDT_DATA_BASE);
}

void TRelIntPDV::ValidatePanel(int panel)
{
    // The inherited checks run first; panel 0 then gets the unit and date checks and panel 2 the
    // logo file.
    TTPLReportSelectFormFastRep::ValidatePanel(panel);
    if (panel == 0)
        ValidaSelecaoUnidade();
    else if (panel == 2)
        EDT_IMAGEMValidate(EDT_IMAGEM);
}

void TRelIntPDV::QueryClose(QObject *sender, bool &canClose)
{
    // The probe keeps the event loop running, so a request to close can arrive in the middle of
    // the collection, while doExecuteQry still uses the form's members. It is refused until
    // FCollecting is reset.
    if (FCollecting) {
        canClose = false;
        return;
    }
    TTPLReportSelectFormFastRep::QueryClose(sender, canClose);
}

void TRelIntPDV::Execute(bool &found)
{
    found = false;
    // Flag, disabled form and wait dialog go together and are undone on both ways out: in the
    // catch block, which passes the exception on to the caller, and after a normal end.
    FCollecting = true;
    setEnabled(false);
    Wait.Show(SAguarde, false);
    try {
        doExecuteQry();
    } catch (...) {
        Wait.Hide();
        setEnabled(true);
        FCollecting = false;
        throw;
    }
    Wait.Hide();
    setEnabled(true);
    FCollecting = false;
    // The inherited part starts only when all rows are collected and the form is enabled again.
    TTPLReportSelectFormFastRep::Execute(found);
}

bool TRelIntPDV::RunQuery()
{
    QByteArray logo;
    QFile file(EDT_IMAGEM->Text().trimmed());
    // A file that cannot be opened leaves `logo` empty. The assignment below happens in any case,
    // so a picture from an earlier run does not linger in the header.
    if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly))
        logo = file.readAll();
    FHeaderBand->memos[0].image = logo;
    FReport->Variables[QStringLiteral("UNIDADES")] =
        unitsChosen() ? FUnidades : QStringLiteral("Todos");
    FReport->Variables[QStringLiteral("DATA_BASE")] = day().toString(QStringLiteral("dd/MM/yyyy"));
    // Sorted only now, as the rows were appended by store and place. Without this order the group
    // header would not gather a store's rows as intended and a till's three places would not stand
    // together.
    CDS_CONSISTENCIAS_->SetIndexFieldNames(SOrdem);
    CDS_CONSISTENCIAS_->First();
    FPdfTitle = windowTitle();
    return !CDS_CONSISTENCIAS_->IsEmpty();
}

void TRelIntPDV::PrepareReport()
{
    TTPLReportSelectFormFastRep::PrepareReport();
    // Puts the cursor back on the first row after the inherited preparation, so that printing
    // starts at the top.
    CDS_CONSISTENCIAS_->First();
}

void TRelIntPDV::doExecuteQry()
{
    for (TNQuery *q : {CDS_CONSISTENCIAS_, CDS_CONSISTENCIAS_COPY_}) {
        // The tables are created on the first run and only emptied afterwards. This also clears
        // what a run that ended in an exception left behind.
        if (!q->Active())
            q->CreateDataSet();
        // The sort order of the last run is taken off while rows are being appended; RunQuery sets
        // it again.
        q->SetIndexFieldNames(QString());
        q->EmptyDataSet();
    }
    // Codes of the unit list, as integers only.
    QString list;
    if (unitsChosen())
        list = DBS_UNIDADE->GetValueList();
    else
        GetUserUnitList(list);
    QStringList codes;
    // The list may come with brackets around it: "(12, 7,x)" splits into "(12", " 7" and "x)", of
    // which 12 and 7 are kept and x is dropped because it is no integer. The result becomes part
    // of the SQL text, so nothing but numbers may pass.
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code =
            item.trimmed().remove(QLatin1Char('(')).remove(QLatin1Char(')')).toInt(&ok);
        if (ok)
            codes << QString::number(code);
    }
    FUnidades = QLatin1Char('(') + codes.join(QLatin1Char(',')) + QLatin1Char(')');
    // With no code left the condition would read IN (), which is not valid SQL. Returning here
    // leaves the tables empty, and RunQuery then reports that nothing was found.
    if (codes.isEmpty())
        return;
    qryLojas_->SetSQL(FBaseLojas + QStringLiteral(" WHERE") +
                      QStringLiteral(" LOJA_ZEMORA_UK IN ") + FUnidades);
    qryLojas_->Open();
    for (qryLojas_->First(); !qryLojas_->Eof(); qryLojas_->Next()) {
        FLoja = qryLojas_->FieldByName(QStringLiteral("LOJA_ZEMORA_UK"))->AsInteger();
        const QString host =
            qryLojas_->FieldByName(QStringLiteral("HOST_SERVIDOR"))->AsString().trimmed();
        // Tills without an address are left out altogether: they are neither probed nor given
        // placeholder rows.
        qryCaixa_->SetSQL(FBaseCaixa + QStringLiteral(" WHERE") +
                          QStringLiteral(" TCXA_UNIDADE_FK_PK = ") + QString::number(FLoja) +
                          QStringLiteral(" AND TCXA_IP IS NOT NULL ORDER BY TCXA_CAIXA_PK"));
        qryCaixa_->Open();
        FCaixas.clear();
        // The server and the PDVs are probed together before any of them is read.
        QList<TStorePlace> places{ParseStorePlace(host, TDM_MAPA_REDE_PDV::SrvDatabase)};
        for (qryCaixa_->First(); !qryCaixa_->Eof(); qryCaixa_->Next()) {
            // FCaixas and `places` grow in step with the query, with the server ahead in `places`:
            // the till at FCaixas[0] has its answer at FAlcance[1]. The server entry is added even
            // for a blank host, which keeps this offset.
            FCaixas << qryCaixa_->FieldByName(QStringLiteral("CAIXA"))->AsInteger();
            places << ParseStorePlace(
                qryCaixa_->FieldByName(QStringLiteral("IP_CAIXA"))->AsString(),
                TDM_MAPA_REDE_PDV::PdvDatabase);
        }
        // One call for all places makes the waits overlap: with the default 5000 ms, ten silent
        // tills cost about 5 seconds together, not 50.
        FAlcance = DM_MAPA_REDE_PDV->ClsRemote.ProbeAll(places);
        // The order of these three steps is binding. The central rows must be in the reference
        // table before the server's are compared with them, and the server's before the PDVs'.
        doExecQry();
        doConnectSRV(host);
        for (qryCaixa_->First(); !qryCaixa_->Eof(); qryCaixa_->Next())
            doConnectPDV(qryCaixa_->FieldByName(QStringLiteral("IP_CAIXA"))->AsString());
    }
    qryLojas_->Close();
}

// Fills the identifying fields and amounts of a row that the caller has appended; LOCAL, STATUS
// and the Post remain the caller's task. The source may be any of the three consistency queries,
// as they are read by the same column names.
void TRelIntPDV::copyRow(TNQuery &target, TNQuery &source, bool withCode)
{
    auto field = [&target](const char *name) { return target.FieldByName(QLatin1String(name)); };
    field("numero_loja_uk")->SetValue(source.FieldByName(QStringLiteral("LOJA"))->Value());
    // The till number goes into NUMERO_IMPRESSORA. Placeholders, both searches and the report's
    // PDV column rely on the field holding the CAIXA value.
    field("NUMERO_IMPRESSORA")->SetValue(source.FieldByName(QStringLiteral("CAIXA"))->Value());
    field("DATA")->SetValue(source.FieldByName(QStringLiteral("DATA"))->AsDate());
    for (const auto &a : Amounts) {
        const TNField *value = source.FieldByName(QLatin1String(a[1]));
        // Null is carried over as null, so the cell prints blank and not as a zero amount.
        if (value->IsNull())
            field(a[0])->SetValue(QVariant());
        else
            field(a[0])->SetAsCurrency(value->AsCurrency());
    }
    if (withCode)
        field("COD_MSG")->SetValue(
            source.FieldByName(QStringLiteral("COD_MSG"))->AsString().trimmed());
}

// Gives each till of the store a row at a place that was read but had no record for it. With tills
// 1, 2 and 3 and records for 1 and 3, only till 2 gets one. It must run after the place's rows are
// posted, or Locate would miss them.
void TRelIntPDV::addPlaceholders(const QString &local, int ordem)
{
    for (int caixa : std::as_const(FCaixas)) {
        if (CDS_CONSISTENCIAS_->Locate(
                QStringLiteral("numero_loja_uk;NUMERO_IMPRESSORA;DATA;LOCAL"),
                QVariantList{FLoja, caixa, day(), local}))
            continue;
        // Amounts, OBSERVACAO and COD_MSG stay unset, so the row prints blank and uncoloured. It
        // is not added to the reference table, where a missing record therefore still counts as
        // not found.
        CDS_CONSISTENCIAS_->Append();
        CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("numero_loja_uk"))->SetValue(FLoja);
        CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("NUMERO_IMPRESSORA"))->SetValue(caixa);
        CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("DATA"))->SetValue(day());
        CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("ORDEM"))->SetValue(ordem);
        CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("LOCAL"))->SetValue(local);
        CDS_CONSISTENCIAS_->FieldByName(QStringLiteral("STATUS"))
            ->SetValue(QStringLiteral("ONLINE"));
        CDS_CONSISTENCIAS_->Post();
    }
}

// Compares the row being appended with the same store, till and day at the place named by `above`.
// Call it after copyRow, since it reads the fields already set in `row`.
QString TRelIntPDV::compare(TNQuery &row, const QString &above, const QVariant &rowDay)
{
    TNQuery &copy = *CDS_CONSISTENCIAS_COPY_;
    const bool found = copy.Locate(
        QStringLiteral("numero_loja_uk;NUMERO_IMPRESSORA;DATA;LOCAL"),
        QVariantList{row.FieldByName(QStringLiteral("numero_loja_uk"))->Value(),
                     row.FieldByName(QStringLiteral("NUMERO_IMPRESSORA"))->Value(), rowDay, above},
        loCaseInsensitive);
    for (const char *name : Compared) {
        const TCurrency mine = row.FieldByName(QLatin1String(name))->AsCurrency();
        // A record missing above counts as zero throughout: the row is then a DIFERENÇA unless all
        // its own amounts round to zero too.
        const TCurrency theirs =
            found ? copy.FieldByName(QLatin1String(name))->AsCurrency() : TCurrency();
        // Only whole units count: 10.40 against 10.00 is equal, 10.40 against 10.60 is 10 against
        // 11 and differs. One differing amount settles the result.
        if (roundHalfEven(mine) != roundHalfEven(theirs))
            return QStringLiteral("DIFERENÇA");
    }
    return QStringLiteral("OK");
}

void TRelIntPDV::doExecQry()
{
    TNQuery &q = *qryConsistenciaConc_;
    q.Close();
    q.SetParam(QStringLiteral("DATA_BASE"), day());
    // The query accepts a list of stores but gets just the one in hand, so its rows belong to the
    // same store as the placeholders added below.
    q.SetParam(QStringLiteral("UNIDADES"), FLoja);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // Each record goes into both tables: one copy to print, one for doConnectSRV to compare
        // with.
        for (TNQuery *target : {CDS_CONSISTENCIAS_, CDS_CONSISTENCIAS_COPY_}) {
            const bool main = target == CDS_CONSISTENCIAS_;
            target->Append();
            copyRow(*target, q, main);
            // The centre has no place above it, so the comparison is OK from the start and only
            // the rule code can colour the row.
            target->FieldByName(QStringLiteral("OBSERVACAO"))->SetValue(QStringLiteral("OK"));
            target->FieldByName(QStringLiteral("LOCAL"))->SetValue(QStringLiteral("CONCENTRADOR"));
            target->FieldByName(QStringLiteral("STATUS"))->SetValue(QStringLiteral("ONLINE"));
            if (main)
                target->FieldByName(QStringLiteral("ORDEM"))->SetValue(3);
            target->Post();
        }
    }
    q.Close();
    addPlaceholders(QStringLiteral("CONCENTRADOR"), 3);
}

bool TRelIntPDV::connectPlace(TNSession &session, const TStorePlace &place, bool reachable)
{
    // Done even for an unreachable place. Target closes the session first, so it no longer points
    // at the store or till read before.
    DM_MAPA_REDE_PDV->Target(session, place);
    // Connecting is skipped when the probe got no answer, and the caller writes an OFFLINE row in
    // its place.
    if (!reachable)
        return false;
    session.Connect(); // a refusing database ends the run
    return session.Connected();
}

void TRelIntPDV::doConnectSRV(const QString &host)
{
    // A store without a server address gets no server row at all, not even an offline one. Its PDV
    // rows then find nothing to be compared with.
    if (host.trimmed().isEmpty())
        return;
    TDM_MAPA_REDE_PDV &dm = *DM_MAPA_REDE_PDV;
    const bool online = connectPlace(
        *dm.IBCSrv, ParseStorePlace(host, TDM_MAPA_REDE_PDV::SrvDatabase), FAlcance.value(0));
    TNQuery &main = *CDS_CONSISTENCIAS_;
    if (!online) {
        // One row stands for the whole server. It carries the first till's number, or 0 when the
        // store has none, so it sorts next to that till's rows.
        main.Append();
        main.FieldByName(QStringLiteral("numero_loja_uk"))->SetValue(FLoja);
        main.FieldByName(QStringLiteral("NUMERO_IMPRESSORA"))->SetValue(FCaixas.value(0, 0));
        main.FieldByName(QStringLiteral("DATA"))->SetValue(day());
        main.FieldByName(QStringLiteral("ORDEM"))->SetValue(2);
        main.FieldByName(QStringLiteral("LOCAL"))->SetValue(QStringLiteral("SRV_PDV"));
        main.FieldByName(QStringLiteral("STATUS"))->SetValue(QStringLiteral("OFFLINE"));
        main.Post();
        return;
    }
    TNQuery &q = *dm.qryConsistenciaSrv_;
    q.Close();
    q.SetParam(QStringLiteral("DATA_BASE"), day());
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TNQuery &copy = *CDS_CONSISTENCIAS_COPY_;
        // The reference copy is what doConnectPDV later compares with; it takes no rule code
        // because that table has no field for it.
        copy.Append();
        copyRow(copy, q, false);
        copy.FieldByName(QStringLiteral("LOCAL"))->SetValue(QStringLiteral("SRV_PDV"));
        copy.Post();
        main.Append();
        copyRow(main, q, true);
        main.FieldByName(QStringLiteral("ORDEM"))->SetValue(2);
        main.FieldByName(QStringLiteral("LOCAL"))->SetValue(QStringLiteral("SRV_PDV"));
        main.FieldByName(QStringLiteral("STATUS"))->SetValue(QStringLiteral("ONLINE"));
        // Set last before the Post, when the amounts and keys that compare reads are in place.
        main.FieldByName(QStringLiteral("OBSERVACAO"))
            ->SetValue(compare(main, QStringLiteral("CONCENTRADOR"), day()));
        main.Post();
    }
    q.Close();
    // Reached only when the server was read, so tills without a record there are shown as ONLINE
    // and blank.
    addPlaceholders(QStringLiteral("SRV_PDV"), 2);
}

// Works on the current record of qryCaixa_, so it may only be called from the loop over that
// query; the number and the probe answer are taken from its position.
void TRelIntPDV::doConnectPDV(const QString &ip)
{
    TDM_MAPA_REDE_PDV &dm = *DM_MAPA_REDE_PDV;
    // The second till has RecNo 2 and its answer at FAlcance[2], after the server at 0 and the
    // first till at 1. An index beyond the list would give false, that is offline.
    const int index = qryCaixa_->RecNo(); // 1-based: the server is probe 0
    const int caixa = qryCaixa_->FieldByName(QStringLiteral("CAIXA"))->AsInteger();
    const bool online = connectPlace(
        *dm.IBCPdv, ParseStorePlace(ip, TDM_MAPA_REDE_PDV::PdvDatabase), FAlcance.value(index));
    TNQuery &main = *CDS_CONSISTENCIAS_;
    TNQuery &q = *dm.qryConsistenciaPdv_;
    q.Close();
    if (online) {
        q.SetParam(QStringLiteral("DATA_BASE"), day());
        q.Open();
    }
    // IsEmpty is asked only when online, because the query is not opened otherwise. Both cases
    // give one blank row, told apart by STATUS; with OBSERVACAO unset it stays uncoloured.
    if (!online || q.IsEmpty()) {
        main.Append();
        main.FieldByName(QStringLiteral("numero_loja_uk"))->SetValue(FLoja);
        main.FieldByName(QStringLiteral("NUMERO_IMPRESSORA"))->SetValue(caixa);
        main.FieldByName(QStringLiteral("DATA"))->SetValue(day());
        main.FieldByName(QStringLiteral("COD_MSG"))->SetValue(QStringLiteral("OK"));
        main.FieldByName(QStringLiteral("ORDEM"))->SetValue(1);
        main.FieldByName(QStringLiteral("LOCAL"))->SetValue(QStringLiteral("PDV"));
        main.FieldByName(QStringLiteral("STATUS"))
            ->SetValue(online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
        main.Post();
        q.Close();
        return;
    }
    for (q.First(); !q.Eof(); q.Next()) {
        main.Append();
        copyRow(main, q, true);
        main.FieldByName(QStringLiteral("ORDEM"))->SetValue(1);
        main.FieldByName(QStringLiteral("LOCAL"))->SetValue(QStringLiteral("PDV"));
        main.FieldByName(QStringLiteral("STATUS"))->SetValue(QStringLiteral("ONLINE"));
        // The PDV's day as its text: the time of day does not count.
        const QDate pdvDay = QDate::fromString(q.FieldByName(QStringLiteral("DATA"))
                                                   ->AsDateTime()
                                                   .toString(QStringLiteral("dd/MM/yyyy")),
                                               QStringLiteral("dd/MM/yyyy"));
        // The PDV is measured against its server, not against the centre, so a difference points
        // to the step between the two. PDV rows are not put into the reference table, as nothing
        // is compared with them.
        main.FieldByName(QStringLiteral("OBSERVACAO"))
            ->SetValue(compare(main, QStringLiteral("SRV_PDV"), pdvDay));
        main.Post();
    }
    q.Close();
}
