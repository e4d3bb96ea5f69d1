/*
 * Lists the discounts given on a period's sales, one row per discount, and totals them by
 * description, by authorising user and by store. The row query and the totals queries share one
 * FROM and WHERE text, so they start from the same discounts. GetWhereClause turns the user's
 * choices into a string of AND conditions, adds it to the row query and keeps a copy. Confirm
 * validates, runs the row query and, if the user agrees, reuses that copy for the totals before it
 * builds and previews the layout. The period travels as parameters, so a query with these
 * conditions also needs periodParams.
 */
#include "fiscal_reports/rel_fat_vendas_desconto_sumarizado.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nbandedreport.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/report/nbandedpreview.h"

namespace {

// The discounts the report lists and totals: of sales not item cancellations, above 0, of no
// sale whose cancelled twin (same store, printer serial, coupon and day) exists.
const QString SQL_DESCONTOS = QStringLiteral(
    "FROM TTRANSACAO_DESCONTOS JOIN TTRANSACAO ON TTRANSACAO.ID_PK = "
    "TTRANSACAO_DESCONTOS.TTRANSACAO_FK_UK "
    "LEFT JOIN TPED_CONDICAO_VENDA ON TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK = "
    "TTRANSACAO.CONDICAO_VENDA AND TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = TTRANSACAO.NUMERO_LOJA_UK "
    "LEFT JOIN TUND_UNIDADE ON TUND_UNIDADE.TUND_UNIDADE_PK = TTRANSACAO.NUMERO_LOJA_UK "
    "WHERE TTRANSACAO_DESCONTOS.TOTAL > 0 AND TTRANSACAO.TIPO <> 'IN' AND NOT EXISTS (SELECT 1 "
    "FROM TTRANSACAO C WHERE C.CANCELADA = 'S' AND C.NUMERO_LOJA_UK = TTRANSACAO.NUMERO_LOJA_UK "
    "AND C.NUMERO_SERIE_IMPRESSORA_UK = TTRANSACAO.NUMERO_SERIE_IMPRESSORA_UK AND "
    "C.NUMERO_TRANSACAO_UK = TTRANSACAO.NUMERO_TRANSACAO_UK AND CAST(C.DATA_HORA_TRANSACAO_UK AS "
    "DATE) = CAST(TTRANSACAO.DATA_HORA_TRANSACAO_UK AS DATE))");

// Net value and percentage belong to the row's own discount: a gross of 200 with a discount of 15
// gives net 185 and 7.50. TRUNC cuts instead of rounding, so 20 on 300 shows 6.66, and NULLIF
// makes the percentage null for a gross of 0 where the division would fail. A sale with two
// discounts yields two rows.
const QString SQL_FQS =
    QStringLiteral(
        "SELECT TTRANSACAO.NUMERO_LOJA_UK AS RFAT_NUMERO_LOJA_UK, "
        "TTRANSACAO.NUMERO_TRANSACAO_UK AS RFAT_NUMERO_TRANSACAO_UK, "
        "TTRANSACAO.NUMERO_PDV_UK AS RFAT_NUMERO_PDV, "
        "TTRANSACAO.NUMERO_IMPRESSORA AS RFAT_NUMERO_IMPRESSORA, "
        "TTRANSACAO.NUMERO_SERIE_IMPRESSORA_UK AS RFAT_NUMERO_SERIE_IMPRESSORA, "
        "TTRANSACAO.VALOR_BRUTO - TTRANSACAO_DESCONTOS.TOTAL AS RFAT_VALOR_LIQUIDO, "
        "TTRANSACAO.VALOR_BRUTO AS RFAT_VALOR_BRUTO, TTRANSACAO_DESCONTOS.TOTAL AS "
        "RFAT_VALOR_DESCONTO, TTRANSACAO.CONSUMIDOR_FK AS RFAT_CONSUMIDOR_FK, "
        "TTRANSACAO.NOME_CONSUMIDOR AS RFAT_NOME_CONSUMIDOR, TTRANSACAO.VENDEDOR AS RFAT_VENDEDOR, "
        "TTRANSACAO.CONDICAO_VENDA AS RFAT_CONDICAO_VENDA, TPED_CONDICAO_VENDA.TPED_NOME AS "
        "RFAT_CONDICAO_VENDA_NOME, CAST(TTRANSACAO.DATA_HORA_TRANSACAO_UK AS DATE) AS RFAT_DATA, "
        "TTRANSACAO.USUARIO_FK AS RFAT_USUARIO_FK, TTRANSACAO_DESCONTOS.USUARIO_AUTORIZACAO AS "
        "RFAT_SUPERVISOR_FK, TTRANSACAO_DESCONTOS.DESCRICAO AS RFAT_DESCRICAO, "
        "TTRANSACAO_DESCONTOS.MOTIVO AS RFAT_MOTIVO, TTRANSACAO_DESCONTOS.TIPO AS TIPO_DESCONTO, "
        "TRUNC(TTRANSACAO_DESCONTOS.TOTAL * 100 / NULLIF(TTRANSACAO.VALOR_BRUTO, 0), 2) AS "
        "PERC_DESCONTO, TUND_UNIDADE.TUND_FANTASIA AS CENTRO ") +
    SQL_DESCONTOS;

// The totals' rows: the discounts the report lists, grouped per store and by `group`.
QString totalsSql(const QString &group, const QString &condition, const QString &filter)
{
    // GROUP BY and ORDER BY go by position, so LOJA and GRUPO must stay the first two columns.
    // PERC is the share of the sums, not the mean of the shares: 10 on 100 and 10 on 300 give 2000
    // / 400 = 5.00. `condition` and `filter` are appended as they come, so each must be empty or
    // begin with AND.
    return QStringLiteral("SELECT TTRANSACAO.NUMERO_LOJA_UK AS LOJA, ") + group +
           QStringLiteral(" AS GRUPO, SUM(TTRANSACAO.VALOR_BRUTO - TTRANSACAO_DESCONTOS.TOTAL) "
                          "AS VALOR_LIQUIDO, SUM(TTRANSACAO.VALOR_BRUTO) AS VALOR_BRUTO, "
                          "SUM(TTRANSACAO_DESCONTOS.TOTAL) AS VALOR, "
                          "TRUNC(SUM(TTRANSACAO_DESCONTOS.TOTAL) * 100 / "
                          "NULLIF(SUM(TTRANSACAO.VALOR_BRUTO), 0), 2) AS PERC ") +
           SQL_DESCONTOS + condition + filter + QStringLiteral(" GROUP BY 1, 2 ORDER BY 1, 2");
}

} // namespace

TRelFatVendasComDescontoSumarizado::TRelFatVendasComDescontoSumarizado(QWidget *owner)
    : TRelFatVendasDescontoBase(true, owner)
{
    setObjectName(QStringLiteral("RelFatVendasComDescontoSumarizado"));
    setWindowTitle(QStringLiteral("Relatório de Vendas com Desconto Sumarizado"));
    SNoData = QStringLiteral("Não existem dados para consulta.");
    SListar = QStringLiteral("Deseja listar o relatório?");
    SConfirmacao = QStringLiteral("Confimação");
    FQS_->SetSQL(SQL_FQS);
    struct Def
    {
        const char *name, *origin;
        TNFieldType type;
    };
    using T = TNFieldType;
    // The names must match the column aliases in SQL_FQS; a column added there needs its entry
    // here too.
    const Def defs[] = {
        {"RFAT_NUMERO_LOJA_UK", "TTRANSACAO.NUMERO_LOJA_UK", T::Integer},
        {"RFAT_NUMERO_TRANSACAO_UK", "TTRANSACAO.NUMERO_TRANSACAO_UK", T::Integer},
        {"RFAT_NUMERO_PDV", "TTRANSACAO.NUMERO_PDV_UK", T::Integer},
        {"RFAT_NUMERO_IMPRESSORA", "TTRANSACAO.NUMERO_IMPRESSORA", T::Integer},
        {"RFAT_NUMERO_SERIE_IMPRESSORA", "TTRANSACAO.NUMERO_SERIE_IMPRESSORA_UK", T::String},
        {"RFAT_VALOR_LIQUIDO", "TTRANSACAO.VALOR_LIQUIDO", T::Currency},
        {"RFAT_VALOR_BRUTO", "TTRANSACAO.VALOR_BRUTO", T::Currency},
        {"RFAT_VALOR_DESCONTO", "TTRANSACAO_DESCONTOS.TOTAL", T::Currency},
        {"RFAT_CONSUMIDOR_FK", "TTRANSACAO.CONSUMIDOR_FK", T::Integer},
        {"RFAT_NOME_CONSUMIDOR", "TTRANSACAO.NOME_CONSUMIDOR", T::String},
        {"RFAT_VENDEDOR", "TTRANSACAO.VENDEDOR", T::Integer},
        {"RFAT_CONDICAO_VENDA", "TTRANSACAO.CONDICAO_VENDA", T::Integer},
        {"RFAT_CONDICAO_VENDA_NOME", "TPED_CONDICAO_VENDA.TPED_NOME", T::String},
        {"RFAT_DATA", "TTRANSACAO.DATA_HORA_TRANSACAO_UK", T::Date},
        {"RFAT_USUARIO_FK", "TTRANSACAO.USUARIO_FK", T::Integer},
        {"RFAT_SUPERVISOR_FK", "TTRANSACAO_DESCONTOS.USUARIO_AUTORIZACAO", T::Integer},
        {"RFAT_DESCRICAO", "TTRANSACAO_DESCONTOS.DESCRICAO", T::String},
        {"RFAT_MOTIVO", "TTRANSACAO_DESCONTOS.MOTIVO", T::String},
        {"TIPO_DESCONTO", "TTRANSACAO_DESCONTOS.TIPO", T::String},
        {"PERC_DESCONTO", "TTRANSACAO_DESCONTOS.PERC_DESC", T::Currency},
        {"CENTRO", "TUND_UNIDADE.TUND_FANTASIA", T::String}};
    for (const Def &d : defs) {
        TNField *f = FQS_->AddField(QLatin1String(d.name), d.type, d.type == T::String ? 100 : 0);
        f->SetOrigin(QLatin1String(d.origin));
        if (d.type == T::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        else if (d.type == T::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
    FKO_->KeyList().Strings() = {QStringLiteral(
        "0=TTRANSACAO.NUMERO_LOJA_UK:TTRANSACAO.NUMERO_TRANSACAO_UK:TTRANSACAO.NUMERO_PDV_UK")};
    // The conditions from GetWhereClause contain :DATA_INI and :DATA_FIM, so both values must be
    // bound on the row query.
    FKO_->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        const QVariantMap params = periodParams();
        for (auto it = params.begin(); it != params.end(); ++it)
            q.SetParam(it.key(), it.value());
    };
}

QVariantMap TRelFatVendasComDescontoSumarizado::periodParams() const
{
    // Text that does not fit dd/MM/yyyy gives an invalid QDate, which is why Confirm validates the
    // panels before the period is used.
    auto date = [](const TNDateEdit *edit) {
        return QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
    };
    return {{QStringLiteral("DATA_INI"), date(EDT_DATA_INICIAL)},
            {QStringLiteral("DATA_FIM"), date(EDT_DATA_FINAL)}};
}

void TRelFatVendasComDescontoSumarizado::GetWhereClause(QString &text)
{
    TRelFatVendasDescontoBase::GetWhereClause(text);
    // Conditions start with AND because SQL_DESCONTOS already ends inside a WHERE. StoreList
    // brings its own parentheses, so the one added after it closes the outer pair, as in
    // "(TTRANSACAO.NUMERO_LOJA_UK IN(1,2))".
    const QString and_ = QStringLiteral(" AND ");
    QString w =
        and_ + QStringLiteral("(TTRANSACAO.NUMERO_LOJA_UK IN") + StoreList() + QLatin1Char(')');
    // The cast drops the time of day, so sales made at any hour of the final date are still inside
    // the range.
    w += and_ + QStringLiteral("(CAST(TTRANSACAO.DATA_HORA_TRANSACAO_UK AS DATE) BETWEEN "
                               ":DATA_INI AND :DATA_FIM)");
    if (Chosen(EDT_TIPO_SELECAO_VENDEDOR))
        w += and_ + QStringLiteral("TTRANSACAO.VENDEDOR IN (") + InList(DBS_VENDEDOR, false) +
             QLatin1Char(')');
    if (Chosen(EDT_TIPO_SELECAO_CLIENTE))
        w += and_ + QStringLiteral("TTRANSACAO.CONSUMIDOR_FK IN (") + InList(DBS_CLIENTE, false) +
             QLatin1Char(')');
    // With no kind checked the list is empty, and the condition is left out, since an empty IN()
    // is not valid SQL.
    const QString kinds = KindList();
    if (!kinds.isEmpty())
        w += and_ + QStringLiteral("TTRANSACAO_DESCONTOS.TIPO IN(") + kinds + QLatin1Char(')');
    // Typed limits of 10 and 12.5 arrive as the fractions 0.10 and 0.125; when both are 0 there is
    // no clause and no percentage filter.
    const QString percent = PercentClause();
    if (!percent.isEmpty())
        w += and_ + percent;
    // The author is the user on the sale, the authoriser the user on the discount row. The author
    // totals in Confirm are grouped by the second one.
    if (Chosen(EDT_INFORMAR_AUTOR_DESCONTO))
        w += and_ + QStringLiteral("TTRANSACAO.USUARIO_FK IN (") +
             InList(DBS_AUTOR_DESCONTO, false) + QLatin1Char(')');
    if (Chosen(EDT_INFORMAR_AUTORIZADOR_DESCONTO))
        w += and_ + QStringLiteral("TTRANSACAO_DESCONTOS.USUARIO_AUTORIZACAO IN (") +
             InList(DBS_AUTORIZADOR_DESCONTO, false) + QLatin1Char(')');
    // A sale of gross 0 has no discount share: it leaves the percentage filter.
    w.replace(QLatin1String("/TTRANSACAO.VALOR_BRUTO)"),
              QLatin1String("/NULLIF(TTRANSACAO.VALOR_BRUTO, 0))"));
    // Kept for Confirm, which appends the same conditions to the totals queries after the rows
    // have been read.
    FFilter = w;
    text += w;
}

// Returns false only when no rows were found. Answering no to the question returns true without
// totals or preview, so true does not mean that a report was shown.
bool TRelFatVendasComDescontoSumarizado::Confirm()
{
    ValidatePanelOrAbort(0);
    ValidatePanelOrAbort(1);
    ValidatePanelOrAbort(2);
    bool found = false;
    try {
        RunWithWait(QString(SWait).replace(QLatin1String("%s"), SGetting), found);
    } catch (...) {
        // The panel mode is reset on failure as well as on success, and the exception then goes on
        // to the caller.
        SetPanelMode(0, false);
        throw;
    }
    SetPanelMode(0, false);
    if (!found) {
        ShowDialog(SNoData, QString(), doOk, diInformation, dbDefault);
        return false;
    }
    if (ShowDialog(SListar, SConfirmacao, doYesNo, diQuestion, dbDefault) != drYes)
        return true;
    // The order is kinds, authors, stores, as LoadTotals expects. The kinds are grouped by the
    // discount's description, not by its type code. Discounts without an authoriser are left out
    // of the author rows only, so those rows can add up to less than the store's value. The
    // constant group of the last query gives one row per store.
    LoadTotals(totalsSql(QStringLiteral("TTRANSACAO_DESCONTOS.DESCRICAO"), QString(), FFilter),
               totalsSql(QStringLiteral("CAST(TTRANSACAO_DESCONTOS.USUARIO_AUTORIZACAO AS "
                                        "VARCHAR)"),
                         QStringLiteral(" AND TTRANSACAO_DESCONTOS.USUARIO_AUTORIZACAO IS NOT "
                                        "NULL"),
                         FFilter),
               totalsSql(QStringLiteral("''"), QString(), FFilter), periodParams());
    // LoadTotals has to come first, because the layout takes each store's totals texts from
    // FTotals.
    BuildLayout(FQS_, true);
    TNBandedPreview preview(*frxReport, this);
    preview.PdfTitle = windowTitle();
    preview.ShowModal();
    return true;
}
