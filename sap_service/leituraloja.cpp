/*
 * Builds the Firebird statements that read a store's sales with their items, payments and final
 * consumer and update their integration flags, and turns fetched fields into typed values.
 * SelecaoLoja reads sale headers from a cursor and cuts them into stretches of one store and a
 * bounded range of sale numbers. The `lote` form of a detail statement reads such a range at once
 * and adds key columns; chaveVenda() gives equal text for a header and its detail rows, so they
 * can be paired. Without `lote` the same builders select one sale by its whole key. Column aliases
 * tie the SQL to the readers: an alias that is not found reads as NULL, not as an error.
 */
#include "sap_service/leituraloja.h"

#include "sap_service/conexaobanco.h"
#include "sap_service/transacaofirebird.h"
#include "sap_service/uutils.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>

#include <algorithm>
#include <utility>

namespace LeituraLoja {

// Every text column these selections give keeps the store's character set (WIN1252): a text cast
// or literal without one takes the attachment's UTF8, and through a union, a CASE or a COALESCE
// turns the column's bytes into UTF-8 ones (the undefined bytes into NULs) before they are read.
// Extraction condition of one branch: X is its flag column, D the sale date.
static QString extracao(const char *x, const char *d)
{
    // Mode 'F' takes rows still flagged 'N' from a start date on, with no upper limit; mode 'D'
    // takes a span of days whatever the flag says, so it can select sales again. With another mode
    // value neither half is true and the branch gives no rows. The upper date is exclusive: to
    // include a whole last day, the bound is midnight of the day after, which still admits a sale
    // at 23:59:59. Both arguments go into one arg() call, which fills every %2 in a single pass.
    return QStringLiteral(
               "((:TIPO_EXTRACAO = 'F' AND %1 = 'N' AND %2 >= :DATA_INICIAL_N) OR "
               "(:TIPO_EXTRACAO = 'D' AND %2 >= :DATA_INICIAL AND %2 < :DATA_FINAL_SEGUINTE))")
        .arg(QLatin1String(x), QLatin1String(d));
}

// A NULL hour becomes an empty text of length 0 and so takes the default, as does a short one:
// '9:15' has 4 characters and gives '00:00:00', while '09:15:00' has 8 and is kept. Needs the
// order table under the alias P.
static const char *const kHora = "CASE WHEN CHAR_LENGTH(COALESCE(P.TPED_HORA_PEDIDO, '')) < 8 THEN "
                                 "_WIN1252 '00:00:00' ELSE P.TPED_HORA_PEDIDO END";

// Columns of the branches 2 to 7 from P; the caller supplies the branch-specific ones.
static QString colunasPedidoLoja(const QString &impressora, const QString &tipo,
                                 const QString &cancelada, const QString &integrada,
                                 const QString &liquido, const QString &nnf,
                                 const QString &numeroPedido, const QString &cancelamento,
                                 const QString &segcelData, bool nfce)
{
    // UNION ALL pairs columns by position, not by alias, so the order here must stay that of
    // branch 1; a column added in one place has to be added in both. Each literal has its own
    // arg() call and its own numbering: %1 is the printer number in the first piece and the type
    // in the second. The hour expression is joined between them, outside both calls. The last
    // placeholder always expands to two columns, access key and freight, as typed NULLs when
    // `nfce` is false.
    return QStringLiteral("P.TPED_UNIDADE_FK_PK AS NUMERO_LOJA_UK, P.TPED_NUMERO_PEDIDO_PK AS "
                          "NUMERO_TRANSACAO_UK, "
                          "P.TPED_CAIXA_FK_PK AS NUMERO_PDV_UK, P.TPED_SERIAL_ECF_PK AS "
                          "NUMERO_SERIE_IMPRESSORA_UK, "
                          "P.TPED_DATA_PEDIDO AS DATA_TRANSACAO_UK, %1 AS NUMERO_IMPRESSORA_UK, ")
               .arg(impressora) +
           QString::fromLatin1(kHora) +
           QStringLiteral(
               " AS HORA_TRANSACAO_UK, CAST(%1 AS VARCHAR(2) CHARACTER SET WIN1252) AS TIPO, "
               "CAST(%2 AS CHAR(1) CHARACTER SET WIN1252) AS "
               "CANCELADA, "
               "CAST(%3 AS CHAR(1) CHARACTER SET WIN1252) AS INTEGRADA, "
               "P.TPED_OPERADOR_CAIXA_FKN AS USUARIO_FK, P.TPED_CLIENTE_FK AS CONSUMIDOR_FK, "
               "P.TPED_OBSERVACAO AS OBSERVACAO, P.TPED_CONDICAO_VENDA_FK AS CONDICAO_VENDA, "
               "P.TPED_VENDEDOR_FK AS VENDEDOR, "
               "CAST(%4 AS DOUBLE PRECISION) AS VALOR_LIQUIDO, "
               "CAST(P.TPED_VALOR_BRUTO_PEDIDO AS DOUBLE PRECISION) AS VALOR_BRUTO, "
               "CAST(P.TPED_DESC_GERAL_VALOR AS DOUBLE PRECISION) AS VALOR_DESCONTO, "
               "CAST(P.TPED_ACRESCIMO_VALOR AS DOUBLE PRECISION) AS VALOR_ACRESCIMO, "
               "P.TPED_DATA_HORA_INTEGRACAO AS DATA_HORA_INTEGRACAO_PDV, P.TPED_HOST_PDV AS "
               "HOST_PDV, "
               "P.TPED_SEGCEL_PED_ORIG AS SEGCEL_CUPOM_ORIGEM, "
               "P.TPED_HORA_DIGITACAO_INICIO AS HORA_INICIO_DIGITACAO, "
               "P.TPED_HORA_DIGITACAO_FIM AS HORA_FIM_DIGITACAO, "
               "P.TPED_ID_CONSUMIDOR_DOTZ AS ID_CONSUMIDOR_DOTZ, %5 AS NNF, "
               "P.TPED_DOC_FIDELIDADE AS DOC_FIDELIDADE, P.TPED_CODIGO_PRE_VENDA AS "
               "CODIGO_PRE_VENDA, "
               "P.TPED_PEDIDO_MARKETPLACE AS PEDIDO_MARKETPLACE, "
               "P.TPED_PARCELA_MARKETPLACE AS PARCELA_MARKETPLACE, "
               "CAST(%6 AS VARCHAR(20) CHARACTER SET WIN1252) AS NUMERO_PEDIDO, %7, "
               "P.TPED_SVC_NSU_SITEF AS NSU, %8 AS SEGCEL_DATA_ORIGEM, %9 ")
               .arg(tipo, cancelada, integrada, liquido, nnf, numeroPedido, cancelamento,
                    segcelData,
                    nfce ? QStringLiteral(
                               "P.TPED_CHAVE_ACESSO AS CHAVE_ACESSO_NFCE, "
                               "CAST(P.TPED_VALOR_FRETE AS DOUBLE PRECISION) AS VALOR_FRETE")
                         : QStringLiteral("CAST(NULL AS VARCHAR(44) CHARACTER SET WIN1252) AS "
                                          "CHAVE_ACESSO_NFCE, "
                                          "CAST(NULL AS DOUBLE PRECISION) AS VALOR_FRETE"));
}

// Ties the order P to its fiscal coupon E. The two timestamps may differ within a day, so only the
// calendar day is compared: 10:00 and 10:02 match, 23:59 and 00:01 of the next day do not. As an
// inner join it also drops orders that have no fiscal coupon.
static const char *const kJoinELoja =
    " INNER JOIN TNOT_ECF E ON E.TNOT_UNIDADE_FK_PK = P.TPED_UNIDADE_FK_PK"
    " AND E.TNOT_NUMERO_CUPOM_PK = P.TPED_NUMERO_PEDIDO_PK AND "
    "E.TNOT_CAIXA_FK_PK = P.TPED_CAIXA_FK_PK"
    " AND E.TNOT_NUMERO_SERIE_PK = P.TPED_SERIAL_ECF_PK AND "
    "DATEDIFF(DAY FROM E.TNOT_DATA_EMISSAO TO P.TPED_DATA_PEDIDO) = 0";
// Goes from a cancellation C to the order P it cancels, so the statement must start with C in its
// FROM. It has to stand before kJoinELoja and the item conditions, which refer to P.
static const char *const kJoinC =
    " INNER JOIN TPED_PEDIDO_VENDA P ON P.TPED_UNIDADE_FK_PK = C.TPED_UNIDADE_FK_PK"
    " AND P.TPED_NUMERO_PEDIDO_PK = C.TPED_NUMERO_CUPOM_PK AND P.TPED_CAIXA_FK_PK = "
    "C.TPED_CAIXA_FK_PK"
    " AND P.TPED_SERIAL_ECF_PK = C.TPED_SERIAL_ECF_PK AND "
    "DATEDIFF(DAY FROM P.TPED_DATA_PEDIDO TO C.TPED_DATA) = 0";
// Keeps an order only if at least one of its items has a fiscal item with the same sequence and
// both product codes. EXISTS is used instead of a join so that the header stays one row: an order
// with three matching items would otherwise come out three times and its value be counted three
// times.
static const char *const kTemItemFiscal =
    " AND EXISTS (SELECT 1 FROM TPED_PEDIDO_VENDA_ITEM I INNER JOIN TNOT_ECF_ITEM EI"
    " ON EI.TNOT_UNIDADE_FK_PK = I.TPED_UNIDADE_FK_PK AND EI.TNOT_NUMERO_CUPOM_FK_PK = "
    "I.TPED_NUMERO_PEDIDO_FK_PK"
    " AND EI.TNOT_CAIXA_FK_PK = I.TPED_CAIXA_FK_PK AND EI.TNOT_NUMERO_SERIE_FK_PK = "
    "I.TPED_SERIAL_ECF_FK_PK"
    " AND DATEDIFF(DAY FROM EI.TNOT_DATA_EMISSAO TO I.TPED_DATA_PEDIDO_FK_PK) = 0 AND "
    "EI.TNOT_SEQUENCIA_PK = "
    "I.TPED_SEQUENCIA_ITEM_PK"
    " AND EI.TNOT_CODIGO_PRIMARIO_PK = I.TPED_CODIGO_PRIMARIO_FK_PK"
    " AND EI.TNOT_CODIGO_SECUNDARIO_PK = I.TPED_CODIGO_SECUNDARIO_FK_PK"
    " WHERE I.TPED_UNIDADE_FK_PK = P.TPED_UNIDADE_FK_PK AND I.TPED_NUMERO_PEDIDO_FK_PK = "
    "P.TPED_NUMERO_PEDIDO_PK"
    " AND I.TPED_CAIXA_FK_PK = P.TPED_CAIXA_FK_PK AND I.TPED_SERIAL_ECF_FK_PK = "
    "P.TPED_SERIAL_ECF_PK"
    " AND DATEDIFF(DAY FROM I.TPED_DATA_PEDIDO_FK_PK TO P.TPED_DATA_PEDIDO) = 0)";
// The weaker test of branches 6 and 7: the order must have an item, but no fiscal item is asked
// for, as these branches do not join the fiscal coupon either.
static const char *const kTemItem =
    " AND EXISTS (SELECT 1 FROM TPED_PEDIDO_VENDA_ITEM I"
    " WHERE I.TPED_UNIDADE_FK_PK = P.TPED_UNIDADE_FK_PK AND "
    "I.TPED_NUMERO_PEDIDO_FK_PK = P.TPED_NUMERO_PEDIDO_PK"
    " AND I.TPED_CAIXA_FK_PK = P.TPED_CAIXA_FK_PK AND "
    "I.TPED_SERIAL_ECF_FK_PK = P.TPED_SERIAL_ECF_PK"
    " AND DATEDIFF(DAY FROM I.TPED_DATA_PEDIDO_FK_PK TO P.TPED_DATA_PEDIDO) = 0)";

// Seven selections with one column layout. Branch 1 groups cancelled items by coupon, printer and
// day, so items of 10.00, 5.00 and 2.50 give one row with net and gross 17.50. Its order columns
// go through MAX only because a grouped query needs an aggregate. The order is left-joined:
// without one the type falls to 'IN', since a NULL type is not 'P'. MIN over the flag gives 'N'
// while one of the items is pending, because 'N' sorts before 'S'. The day is grouped as a day
// count from a fixed date, so differing times do not split a coupon.
QString sqlTransacaoLoja()
{
    // NULLs are cast so that the union has a definite type at these positions, the same as the
    // real columns of the cancelled branches.
    const QString semCancelamento = QStringLiteral(
        "CAST(NULL AS INTEGER) AS MOTIVO_CANC_FKN, CAST(NULL AS INTEGER) AS USUARIO_CANC_FKN");
    // Reads from C, so it can be used only in branches that start from TPED_PEDIDOS_CANCELADOS. It
    // fills the same two positions as semCancelamento, in the same order.
    const QString comCancelamento =
        QStringLiteral("C.TPED_MOTIVO_CANCELAMENTO_FK AS MOTIVO_CANC_FKN, C.TPED_USUARIO_AUTOR AS "
                       "USUARIO_CANC_FKN");
    // Stands in for the origin date in the branches that have none; only 6 and 7 pass the real
    // column.
    const QString dataNula = QStringLiteral("CAST(NULL AS TIMESTAMP)");
    // Net value with the surcharge added back: 100.00 net and 5.00 surcharge give 105.00. Branch 2
    // passes the net value alone. In SQL the sum is NULL as soon as one of the two is NULL.
    const QString liquidoAcrescimo =
        QStringLiteral("P.TPED_VALOR_LIQUIDO_PEDIDO + P.TPED_ACRESCIMO_VALOR");
    // This list shares no type with those of branches 2 ('P', 'N', 'S', 'M') and 6 ('SC', 'GE').
    // Keep it so: UNION ALL removes no duplicates, and a type in two lists would give its sales
    // twice.
    const QString servicos =
        QStringLiteral("('R', 'IP', 'IR', 'TP', 'DP', 'SR', 'GF', 'CO', 'GP', 'PS')");

    // 1: item cancellations, one row per coupon.
    const QString b1 =
        QStringLiteral(
            "SELECT IC.TNOT_UNIDADE_FK_PK AS NUMERO_LOJA_UK, IC.TNOT_NUMERO_CUPOM_PK AS "
            "NUMERO_TRANSACAO_UK, "
            "IC.TNOT_CAIXA_FK_PK AS NUMERO_PDV_UK, IC.TNOT_NUMERO_SERIE_PK AS "
            "NUMERO_SERIE_IMPRESSORA_UK, "
            "MIN(IC.TNOT_DATA_EMISSAO_PK) AS DATA_TRANSACAO_UK, IC.TNOT_NUMERO_MAQUINA_PK AS "
            "NUMERO_IMPRESSORA_UK, "
            "MAX(CASE WHEN CHAR_LENGTH(COALESCE(P.TPED_HORA_PEDIDO, '')) < 8 THEN _WIN1252 "
            "'00:00:00' ELSE "
            "P.TPED_HORA_PEDIDO END) AS HORA_TRANSACAO_UK, "
            "CAST(MAX(CASE WHEN P.TPED_TIPO_VENDA = 'P' THEN 'IC' ELSE 'IN' END) AS VARCHAR(2) "
            "CHARACTER SET WIN1252) AS "
            "TIPO, "
            "CAST('N' AS CHAR(1) CHARACTER SET WIN1252) AS CANCELADA, CAST(MIN(IC.TNOT_INTEGRADO) "
            "AS CHAR(1) CHARACTER SET WIN1252) AS "
            "INTEGRADA, "
            "MAX(P.TPED_OPERADOR_CAIXA_FKN) AS USUARIO_FK, MAX(P.TPED_CLIENTE_FK) AS "
            "CONSUMIDOR_FK, "
            "MAX(P.TPED_OBSERVACAO) AS OBSERVACAO, MAX(P.TPED_CONDICAO_VENDA_FK) AS "
            "CONDICAO_VENDA, "
            "MAX(P.TPED_VENDEDOR_FK) AS VENDEDOR, "
            "CAST(SUM(IC.TNOT_VALOR_TOTAL) AS DOUBLE PRECISION) AS VALOR_LIQUIDO, "
            "CAST(SUM(IC.TNOT_VALOR_TOTAL) AS DOUBLE PRECISION) AS VALOR_BRUTO, "
            "CAST(0 AS DOUBLE PRECISION) AS VALOR_DESCONTO, CAST(0 AS DOUBLE PRECISION) AS "
            "VALOR_ACRESCIMO, "
            "MAX(P.TPED_DATA_HORA_INTEGRACAO) AS DATA_HORA_INTEGRACAO_PDV, MAX(P.TPED_HOST_PDV) AS "
            "HOST_PDV, "
            "MAX(P.TPED_SEGCEL_PED_ORIG) AS SEGCEL_CUPOM_ORIGEM, "
            "MAX(P.TPED_HORA_DIGITACAO_INICIO) AS HORA_INICIO_DIGITACAO, "
            "MAX(P.TPED_HORA_DIGITACAO_FIM) AS HORA_FIM_DIGITACAO, "
            "MAX(P.TPED_ID_CONSUMIDOR_DOTZ) AS ID_CONSUMIDOR_DOTZ, MAX(P.TPED_NNF) AS NNF, "
            "MAX(P.TPED_DOC_FIDELIDADE) AS DOC_FIDELIDADE, MAX(P.TPED_CODIGO_PRE_VENDA) AS "
            "CODIGO_PRE_VENDA, "
            "MAX(P.TPED_PEDIDO_MARKETPLACE) AS PEDIDO_MARKETPLACE, "
            "MAX(P.TPED_PARCELA_MARKETPLACE) AS PARCELA_MARKETPLACE, "
            "CAST('0' AS VARCHAR(20) CHARACTER SET WIN1252) AS NUMERO_PEDIDO, ") +
        semCancelamento +
        QStringLiteral(
            ", CAST(NULL AS VARCHAR(30) CHARACTER SET WIN1252) AS NSU, CAST(NULL AS TIMESTAMP) AS "
            "SEGCEL_DATA_ORIGEM, "
            "CAST(NULL AS VARCHAR(44) CHARACTER SET WIN1252) AS CHAVE_ACESSO_NFCE, "
            "CAST(NULL AS DOUBLE PRECISION) AS VALOR_FRETE "
            "FROM TNOT_ITEM_CANCELADO IC "
            "LEFT JOIN TPED_PEDIDO_VENDA P ON P.TPED_UNIDADE_FK_PK = IC.TNOT_UNIDADE_FK_PK "
            "AND P.TPED_NUMERO_PEDIDO_PK = IC.TNOT_NUMERO_CUPOM_PK AND P.TPED_CAIXA_FK_PK = "
            "IC.TNOT_CAIXA_FK_PK "
            "AND P.TPED_SERIAL_ECF_PK = IC.TNOT_NUMERO_SERIE_PK AND "
            "DATEDIFF(DAY FROM P.TPED_DATA_PEDIDO TO IC.TNOT_DATA_EMISSAO_PK) = 0 "
            "LEFT JOIN TNOT_ECF E ON E.TNOT_UNIDADE_FK_PK = IC.TNOT_UNIDADE_FK_PK "
            "AND E.TNOT_NUMERO_CUPOM_PK = IC.TNOT_NUMERO_CUPOM_PK AND E.TNOT_CAIXA_FK_PK = "
            "IC.TNOT_CAIXA_FK_PK "
            "AND E.TNOT_NUMERO_SERIE_PK = IC.TNOT_NUMERO_SERIE_PK AND "
            "DATEDIFF(DAY FROM E.TNOT_DATA_EMISSAO TO IC.TNOT_DATA_EMISSAO_PK) = 0 "
            "AND E.TNOT_NUMERO_MAQUINA_PK = IC.TNOT_NUMERO_MAQUINA_PK WHERE ") +
        extracao("IC.TNOT_INTEGRADO", "IC.TNOT_DATA_EMISSAO_PK") +
        QStringLiteral(
            " GROUP BY IC.TNOT_UNIDADE_FK_PK, IC.TNOT_NUMERO_CUPOM_PK, IC.TNOT_CAIXA_FK_PK, "
            "IC.TNOT_NUMERO_SERIE_PK, DATEDIFF(DAY FROM TIMESTAMP '1899-12-30 00:00' TO "
            "IC.TNOT_DATA_EMISSAO_PK), IC.TNOT_NUMERO_MAQUINA_PK");

    // 2: normal coupons.
    const QString b2 =
        QStringLiteral("SELECT ") +
        colunasPedidoLoja(
            QStringLiteral("E.TNOT_NUMERO_MAQUINA_PK"), QStringLiteral("TRIM(P.TPED_TIPO_VENDA)"),
            QStringLiteral("'N'"), QStringLiteral("P.TPED_INTEGRADO"),
            QStringLiteral("P.TPED_VALOR_LIQUIDO_PEDIDO"), QStringLiteral("P.TPED_NNF"),
            QStringLiteral("COALESCE(E.TNOT_NUMERO_PV, _WIN1252 '0')"), semCancelamento, dataNula,
            true) +
        QStringLiteral("FROM TPED_PEDIDO_VENDA P") + QString::fromLatin1(kJoinELoja) +
        QStringLiteral(" WHERE TRIM(P.TPED_TIPO_VENDA) IN ('P', 'N', 'S', 'M') AND "
                       "P.TPED_NUMERO_PEDIDO_PK > 0 "
                       "AND P.TPED_VALOR_LIQUIDO_PEDIDO > 0 AND ") +
        extracao("P.TPED_INTEGRADO", "P.TPED_DATA_PEDIDO") + QString::fromLatin1(kTemItemFiscal);

    // 3: cancelled coupons.
    const QString b3 =
        QStringLiteral("SELECT ") +
        colunasPedidoLoja(QStringLiteral("E.TNOT_NUMERO_MAQUINA_PK"),
                          QStringLiteral("TRIM(P.TPED_TIPO_VENDA)"), QStringLiteral("'S'"),
                          QStringLiteral("C.TPED_INTEGRADO"), liquidoAcrescimo,
                          QStringLiteral("COALESCE(P.TPED_NNF, 0)"), QStringLiteral("_WIN1252 '0'"),
                          comCancelamento, dataNula, true) +
        QStringLiteral("FROM TPED_PEDIDOS_CANCELADOS C") + QString::fromLatin1(kJoinC) +
        QString::fromLatin1(kJoinELoja) +
        QStringLiteral(
            " WHERE P.TPED_NUMERO_PEDIDO_PK > 0 AND P.TPED_VALOR_LIQUIDO_PEDIDO > 0 AND ") +
        extracao("C.TPED_INTEGRADO", "P.TPED_DATA_PEDIDO") + QString::fromLatin1(kTemItemFiscal);

    // 4: service transactions.
    const QString b4 =
        QStringLiteral("SELECT ") +
        colunasPedidoLoja(QStringLiteral("P.TPED_NUMERO_MAQUINA"),
                          QStringLiteral("TRIM(P.TPED_TIPO_VENDA)"), QStringLiteral("'N'"),
                          QStringLiteral("P.TPED_INTEGRADO"), liquidoAcrescimo,
                          QStringLiteral("P.TPED_NNF"), QStringLiteral("_WIN1252 '0'"),
                          semCancelamento, dataNula, false) +
        QStringLiteral("FROM TPED_PEDIDO_VENDA P WHERE TRIM(P.TPED_TIPO_VENDA) IN ") + servicos +
        QStringLiteral(" AND P.TPED_NUMERO_PEDIDO_PK > 0 AND ") +
        extracao("P.TPED_INTEGRADO", "P.TPED_DATA_PEDIDO");

    // 5: cancelled credit sales.
    const QString b5 =
        QStringLiteral("SELECT ") +
        colunasPedidoLoja(QStringLiteral("P.TPED_NUMERO_MAQUINA"),
                          QStringLiteral("TRIM(P.TPED_TIPO_VENDA)"), QStringLiteral("'S'"),
                          QStringLiteral("P.TPED_INTEGRADO"), liquidoAcrescimo,
                          QStringLiteral("P.TPED_NNF"), QStringLiteral("_WIN1252 '0'"),
                          comCancelamento, dataNula, true) +
        QStringLiteral("FROM TPED_PEDIDOS_CANCELADOS C") + QString::fromLatin1(kJoinC) +
        QStringLiteral(" WHERE TRIM(P.TPED_TIPO_VENDA) = 'CO' AND P.TPED_NUMERO_PEDIDO_PK > 0 "
                       "AND P.TPED_VALOR_LIQUIDO_PEDIDO > 0 AND ") +
        extracao("C.TPED_INTEGRADO", "P.TPED_DATA_PEDIDO");

    // 6: phone insurance and extended warranty.
    const QString b6 =
        QStringLiteral("SELECT ") +
        colunasPedidoLoja(QStringLiteral("P.TPED_NUMERO_MAQUINA"),
                          QStringLiteral("TRIM(P.TPED_TIPO_VENDA)"), QStringLiteral("'N'"),
                          QStringLiteral("P.TPED_INTEGRADO"), liquidoAcrescimo,
                          QStringLiteral("P.TPED_NNF"), QStringLiteral("_WIN1252 '0'"),
                          semCancelamento, QStringLiteral("P.TPED_DATA_PEDIDO_ORIGEM"), false) +
        QStringLiteral("FROM TPED_PEDIDO_VENDA P WHERE TRIM(P.TPED_TIPO_VENDA) IN ('SC', 'GE') "
                       "AND P.TPED_NUMERO_PEDIDO_PK > 0 AND ") +
        extracao("P.TPED_INTEGRADO", "P.TPED_DATA_PEDIDO") + QString::fromLatin1(kTemItem);

    // 7: cancelled insurance and warranty.
    const QString b7 =
        QStringLiteral("SELECT ") +
        colunasPedidoLoja(QStringLiteral("P.TPED_NUMERO_MAQUINA"),
                          QStringLiteral("TRIM(P.TPED_TIPO_VENDA)"), QStringLiteral("'S'"),
                          QStringLiteral("P.TPED_INTEGRADO"), liquidoAcrescimo,
                          QStringLiteral("P.TPED_NNF"), QStringLiteral("_WIN1252 '0'"),
                          comCancelamento, QStringLiteral("P.TPED_DATA_PEDIDO_ORIGEM"), false) +
        QStringLiteral("FROM TPED_PEDIDOS_CANCELADOS C") + QString::fromLatin1(kJoinC) +
        QStringLiteral(
            " WHERE TRIM(P.TPED_TIPO_VENDA) IN ('SC', 'GE') AND P.TPED_NUMERO_PEDIDO_PK > 0 AND ") +
        extracao("C.TPED_INTEGRADO", "P.TPED_DATA_PEDIDO") + QString::fromLatin1(kTemItem);

    // The ceiling on the gross value is applied once, outside the union, where the alias exists
    // for every branch; a NULL gross value fails the comparison and the row is left out. The sort
    // matters to SelecaoLoja::proximoTrecho(), which measures how far sale numbers have moved from
    // the first one and needs them rising. CANCELADA as second key puts 'N' before 'S', so a sale
    // that appears both as made and as cancelled comes out in that order within its number.
    return QStringLiteral("SELECT * FROM (") + b1 + QStringLiteral(" UNION ALL ") + b2 +
           QStringLiteral(" UNION ALL ") + b3 + QStringLiteral(" UNION ALL ") + b4 +
           QStringLiteral(" UNION ALL ") + b5 + QStringLiteral(" UNION ALL ") + b6 +
           QStringLiteral(" UNION ALL ") + b7 +
           QStringLiteral(") T WHERE T.VALOR_BRUTO <= :VALOR_MAXIMO_CUPOM "
                          "ORDER BY T.NUMERO_TRANSACAO_UK, T.CANCELADA");
}

// The whole key of one sale against the item table I. The day is a half-open range on the bare
// column, from DATA up to but not including DATA_SEGUINTE, so any time of day in the item's date
// matches and an index on the column stays usable.
static const char *const kChaveItem =
    "I.TPED_UNIDADE_FK_PK = :UNIDADE AND I.TPED_NUMERO_PEDIDO_FK_PK = :NUMERO_PEDIDO "
    "AND I.TPED_CAIXA_FK_PK = :CAIXA AND I.TPED_SERIAL_ECF_FK_PK = :NUMERO_SERIE "
    "AND I.TPED_DATA_PEDIDO_FK_PK >= :DATA AND I.TPED_DATA_PEDIDO_FK_PK < :DATA_SEGUINTE";
// Brings in the item's order, which holds what the item lacks: the sale type that separates the
// two item branches, and the gross value and surcharge that the insurance branch shares out.
static const char *const kJoinItemP =
    " INNER JOIN TPED_PEDIDO_VENDA P ON P.TPED_UNIDADE_FK_PK = I.TPED_UNIDADE_FK_PK"
    " AND P.TPED_NUMERO_PEDIDO_PK = I.TPED_NUMERO_PEDIDO_FK_PK AND P.TPED_CAIXA_FK_PK = "
    "I.TPED_CAIXA_FK_PK"
    " AND P.TPED_SERIAL_ECF_PK = I.TPED_SERIAL_ECF_FK_PK AND "
    "DATEDIFF(DAY FROM P.TPED_DATA_PEDIDO TO I.TPED_DATA_PEDIDO_FK_PK) = 0";

// The rows read for a stretch of sales: one store, a range of sale numbers and of days (the pass
// matches each sale's whole key itself).
static QString chaveLote(const char *loja, const char *numero, const char *data)
{
    // Selects more than the sales wanted: for numbers 100 to 140 it returns that range from every
    // till and printer of the store, which is why each row also carries its key. BETWEEN includes
    // both numbers, while the end date is excluded. %3 occurs twice and is filled in both places.
    return QStringLiteral("%1 = :UNIDADE AND %2 BETWEEN :NUMERO_INICIAL AND :NUMERO_FINAL AND %3 "
                          ">= :DATA_INICIAL AND %3 < :DATA_FINAL_SEGUINTE")
        .arg(QLatin1String(loja), QLatin1String(numero), QLatin1String(data));
}
// The sale key columns added at the end of the rows of a stretch.
static QString colunasChave(const char *loja, const char *numero, const char *pdv,
                            const char *serie, const char *data)
{
    // Starts with a comma because it continues a column list, and ends with a blank because FROM
    // follows directly. The aliases are the ones chaveVenda(const QSqlRecord &) reads.
    return QStringLiteral(", %1 AS CHAVE_LOJA, %2 AS CHAVE_NUMERO, %3 AS CHAVE_PDV, %4 AS "
                          "CHAVE_SERIE, %5 AS CHAVE_DATA ")
        .arg(QLatin1String(loja), QLatin1String(numero), QLatin1String(pdv), QLatin1String(serie),
             QLatin1String(data));
}

// The items of one sale or, without the cancelled items, of a stretch of sales (`lote`).
QString sqlTransacaoItemLoja(bool lote)
{
    // The two forms take different parameters: a stretch binds first and last number and date, a
    // single sale binds number, till, serial and day. The values bound must follow the same `lote`
    // choice.
    const QString chave = lote ? chaveLote("I.TPED_UNIDADE_FK_PK", "I.TPED_NUMERO_PEDIDO_FK_PK",
                                           "I.TPED_DATA_PEDIDO_FK_PK")
                               : QString::fromLatin1(kChaveItem);
    // The single blank of the other form is needed: it keeps the last alias of the list apart from
    // the FROM that follows.
    const QString colunas = lote
                                ? colunasChave("I.TPED_UNIDADE_FK_PK", "I.TPED_NUMERO_PEDIDO_FK_PK",
                                               "I.TPED_CAIXA_FK_PK", "I.TPED_SERIAL_ECF_FK_PK",
                                               "I.TPED_DATA_PEDIDO_FK_PK")
                                : QStringLiteral(" ");
    // For one sale :CANCELADO picks the side of the union: 'N' lets the normal and insurance items
    // through, 'S' only the cancelled ones, which test for 'S' themselves. The text for a stretch
    // has no cancelled branch and so no :CANCELADO parameter at all.
    const QString naoCancelado = lote ? QString() : QStringLiteral(" AND :CANCELADO = 'N'");
    // Shared by the normal and insurance branches, so their first columns cannot drift apart; the
    // cancelled branch spells out the same columns and must follow any change here. The total is
    // price times quantity before discount: 2 at 9.90 give 19.80, and an item discount of 1.50
    // with an order share of 0.30 is reported apart as 1.80.
    const QString comuns = QStringLiteral(
        "I.TPED_SEQUENCIA_ITEM_PK AS NUMERO_ITEM_UK, I.TPED_CODIGO_PRIMARIO_FK_PK AS "
        "CODIGO_PRIMARIO_UK, "
        "I.TPED_CODIGO_SECUNDARIO_FK_PK AS CODIGO_SECUNDARIO_UK, I.TPED_SITUACAO_TRIBUTARIA AS "
        "SITUACAO_TRIBUTARIA, "
        "CAST(CASE WHEN I.TPED_SERVICO = 'S' THEN 'S' ELSE 'P' END AS CHAR(1) CHARACTER SET "
        "WIN1252) AS TIPO_ITEM, "
        "I.TPED_CODIGO_BARRAS AS EAN, CAST(I.TPED_QUANTIDADE AS DOUBLE PRECISION) AS QUANTIDADE, "
        "CAST(I.TPED_PRECO_VENDA AS DOUBLE PRECISION) AS VALOR_UNITARIO, "
        "CAST(I.TPED_PRECO_VENDA * I.TPED_QUANTIDADE AS DOUBLE PRECISION) AS VALOR_TOTAL, "
        "CAST(I.TPED_DESC_ITEM_VALOR + I.TPED_DESC_PEDIDO_VALOR AS DOUBLE PRECISION) AS "
        "VALOR_DESCONTO, "
        "CAST('N' AS CHAR(1) CHARACTER SET WIN1252) AS CANCELADO, CAST(NULL AS INTEGER) AS "
        "MOTIVO_CANC_FKN, "
        "CAST(NULL AS INTEGER) AS USUARIO_CANC_FKN, "
        "I.TPED_SEGCEL_NUM_SERIE AS SEGCEL_NUM_SERIE, CAST(I.TPED_PRECO_ORIGINAL AS DOUBLE "
        "PRECISION) AS PRECO_ORIGINAL, "
        "I.TPED_SEGCEL_MARCA AS SEGCEL_MARCA, I.TPED_PROMOCAO_DOTZ AS PROMOCAO_DOTZ, "
        "I.TPED_QUANTIDADE_DOTZ AS QUANTIDADE_DOTZ, ");
    // Tax rates and codes come from the fiscal item, and an item without one is left out by the
    // inner join. The surcharge is the item's own here, whereas the insurance branch shares out
    // the order's: an item total of 80 with an order discount of 20, on an order of 200 gross with
    // a surcharge of 10, gets (80 + 20) / 100 * (10 * 100 / 200) = 5.00. The warranty columns are
    // typed NULLs that hold the places the insurance branch fills.
    const QString normais =
        QStringLiteral("SELECT ") + comuns +
        QStringLiteral(
            "CAST(I.TPED_ACRESCIMO_ITEM_VALOR AS DOUBLE PRECISION) AS VALOR_ACRESCIMO, "
            "EI.TNOT_DATA_EMISSAO AS DATA_HORA, "
            "CAST(EI.TNOT_ALIQUOTA_ICMS AS DOUBLE PRECISION) AS ALIQUOTA, "
            "CAST(EI.TNOT_ALIQUOTA_PIS AS DOUBLE PRECISION) AS ALIQUOTA_PIS, "
            "CAST(EI.TNOT_ALIQUOTA_COFINS AS DOUBLE PRECISION) AS ALIQUOTA_COFINS, EI.TNOT_CST_PIS "
            "AS CST_PIS, "
            "EI.TNOT_CST_COFINS AS CST_COFINS, "
            "EI.TNOT_CEST AS CEST, CAST(EI.TNOT_ALIQ_PERCENT_POBREZA AS DOUBLE PRECISION) AS "
            "ALIQUOTA_FCP, "
            "I.TPED_DESCR_COMPLEMENTAR AS DESCR_COMPLEMENTAR, I.TPED_FIDELIDADE_KIT AS "
            "FIDELIDADE_KIT, "
            "I.TPED_FIDELIDADE_ZPROMO AS FIDELIDADE_ZPROMO, I.TPED_ORIGEM_PREVENDA AS "
            "ORIGEM_PREVENDA, "
            "CAST(I.TPED_PROMOCAO AS DOUBLE PRECISION) AS PROMOCAO, "
            "CAST(I.TPED_VALOR_DESCONTO_PROMO AS DOUBLE PRECISION) AS VALOR_DESCONTO_PROMO, "
            "CAST(I.TPED_VALOR_FRETE AS DOUBLE PRECISION) AS VALOR_FRETE, I.TPED_CODIGO_IMEI AS "
            "CODIGO_IMEI, "
            "CAST(NULL AS VARCHAR(30) CHARACTER SET WIN1252) AS NUMERO_BILHETE, CAST(NULL AS "
            "INTEGER) AS GARANTIA_FAB, "
            "CAST(NULL AS INTEGER) AS GARANTIA_PRAZO, CAST(NULL AS VARCHAR(30) CHARACTER SET "
            "WIN1252) AS GARANTIA_PLANO, "
            "CAST(NULL AS VARCHAR(30) CHARACTER SET WIN1252) AS GARANTIA_CATEGORIA, CAST(NULL AS "
            "DOUBLE PRECISION) AS "
            "GARANTIA_PREMIO_LIQUIDO") +
        colunas +
        QStringLiteral(
            "FROM TPED_PEDIDO_VENDA_ITEM I INNER JOIN TNOT_ECF_ITEM EI "
            "ON EI.TNOT_UNIDADE_FK_PK = I.TPED_UNIDADE_FK_PK AND EI.TNOT_NUMERO_CUPOM_FK_PK = "
            "I.TPED_NUMERO_PEDIDO_FK_PK "
            "AND EI.TNOT_CAIXA_FK_PK = I.TPED_CAIXA_FK_PK AND EI.TNOT_NUMERO_SERIE_FK_PK = "
            "I.TPED_SERIAL_ECF_FK_PK "
            "AND DATEDIFF(DAY FROM EI.TNOT_DATA_EMISSAO TO I.TPED_DATA_PEDIDO_FK_PK) = 0 AND "
            "EI.TNOT_SEQUENCIA_PK = "
            "I.TPED_SEQUENCIA_ITEM_PK "
            "AND EI.TNOT_CODIGO_PRIMARIO_PK = I.TPED_CODIGO_PRIMARIO_FK_PK "
            "AND EI.TNOT_CODIGO_SECUNDARIO_PK = I.TPED_CODIGO_SECUNDARIO_FK_PK") +
        QString::fromLatin1(kJoinItemP) + QStringLiteral(" WHERE ") + chave +
        QStringLiteral(" AND TRIM(P.TPED_TIPO_VENDA) IN ('P', 'N', 'S', 'M')") + naoCancelado;
    // Cancelled items come from a table of their own that has no barcode, so it is looked up in
    // the store's sold items by the two product codes, in whatever sale they occur; FIRST 1 keeps
    // the subquery to a single value, and '0' is given when the product is not found. The total is
    // the stored one, not price times quantity. The condition is written for a single sale only.
    const QString cancelados = QStringLiteral(
        "SELECT IC.TNOT_SEQUENCIA_PK AS NUMERO_ITEM_UK, IC.TNOT_CODIGO_PRIMARIO_PK AS "
        "CODIGO_PRIMARIO_UK, "
        "IC.TNOT_CODIGO_SECUNDARIO_PK AS CODIGO_SECUNDARIO_UK, IC.TNOT_SITUACAO_TRIBUTARIA AS "
        "SITUACAO_TRIBUTARIA, "
        "CAST(CASE WHEN IC.TNOT_SITUACAO_TRIBUTARIA = 'S' THEN 'S' ELSE 'P' END AS CHAR(1) "
        "CHARACTER SET WIN1252) AS "
        "TIPO_ITEM, "
        "COALESCE((SELECT FIRST 1 I.TPED_CODIGO_BARRAS FROM TPED_PEDIDO_VENDA_ITEM I "
        "WHERE I.TPED_UNIDADE_FK_PK = IC.TNOT_UNIDADE_FK_PK AND I.TPED_CODIGO_PRIMARIO_FK_PK = "
        "IC.TNOT_CODIGO_PRIMARIO_PK "
        "AND I.TPED_CODIGO_SECUNDARIO_FK_PK = IC.TNOT_CODIGO_SECUNDARIO_PK), _WIN1252 '0') AS EAN, "
        "CAST(IC.TNOT_QUANTIDADE AS DOUBLE PRECISION) AS QUANTIDADE, "
        "CAST(IC.TNOT_PRECO_VENDA AS DOUBLE PRECISION) AS VALOR_UNITARIO, "
        "CAST(IC.TNOT_VALOR_TOTAL AS DOUBLE PRECISION) AS VALOR_TOTAL, "
        "CAST(0 AS DOUBLE PRECISION) AS VALOR_DESCONTO, CAST('S' AS CHAR(1) CHARACTER SET WIN1252) "
        "AS CANCELADO, "
        "IC.TNOT_MOTIVO_CANC_FKN AS MOTIVO_CANC_FKN, IC.TNOT_USUARIO_CANC_FKN AS USUARIO_CANC_FKN, "
        "CAST(NULL AS VARCHAR(30) CHARACTER SET WIN1252) AS SEGCEL_NUM_SERIE, CAST(NULL AS DOUBLE "
        "PRECISION) AS "
        "PRECO_ORIGINAL, "
        "CAST(NULL AS VARCHAR(30) CHARACTER SET WIN1252) AS SEGCEL_MARCA, CAST(NULL AS VARCHAR(20) "
        "CHARACTER SET WIN1252) AS PROMOCAO_DOTZ, "
        "CAST(NULL AS VARCHAR(20) CHARACTER SET WIN1252) AS QUANTIDADE_DOTZ, "
        "CAST(0 AS DOUBLE PRECISION) AS VALOR_ACRESCIMO, IC.TNOT_DATA_EMISSAO_PK AS DATA_HORA, "
        "CAST(IC.TNOT_ALIQUOTA_ICMS AS DOUBLE PRECISION) AS ALIQUOTA, CAST(NULL AS DOUBLE "
        "PRECISION) AS ALIQUOTA_PIS, "
        "CAST(NULL AS DOUBLE PRECISION) AS ALIQUOTA_COFINS, CAST(NULL AS VARCHAR(3) CHARACTER SET "
        "WIN1252) AS CST_PIS, "
        "CAST(NULL AS VARCHAR(3) CHARACTER SET WIN1252) AS CST_COFINS, CAST(NULL AS VARCHAR(10) "
        "CHARACTER SET WIN1252) AS CEST, "
        "CAST(NULL AS DOUBLE PRECISION) AS ALIQUOTA_FCP, CAST(NULL AS VARCHAR(200) CHARACTER SET "
        "WIN1252) AS "
        "DESCR_COMPLEMENTAR, "
        "CAST(NULL AS VARCHAR(20) CHARACTER SET WIN1252) AS FIDELIDADE_KIT, CAST(NULL AS "
        "VARCHAR(20) CHARACTER SET WIN1252) AS "
        "FIDELIDADE_ZPROMO, "
        "CAST(NULL AS VARCHAR(20) CHARACTER SET WIN1252) AS ORIGEM_PREVENDA, CAST(NULL AS DOUBLE "
        "PRECISION) AS PROMOCAO, "
        "CAST(NULL AS DOUBLE PRECISION) AS VALOR_DESCONTO_PROMO, CAST(NULL AS DOUBLE PRECISION) AS "
        "VALOR_FRETE, "
        "CAST(NULL AS VARCHAR(30) CHARACTER SET WIN1252) AS CODIGO_IMEI, CAST(NULL AS VARCHAR(30) "
        "CHARACTER SET WIN1252) AS NUMERO_BILHETE, "
        "CAST(NULL AS INTEGER) AS GARANTIA_FAB, CAST(NULL AS INTEGER) AS GARANTIA_PRAZO, "
        "CAST(NULL AS VARCHAR(30) CHARACTER SET WIN1252) AS GARANTIA_PLANO, CAST(NULL AS "
        "VARCHAR(30) CHARACTER SET WIN1252) AS "
        "GARANTIA_CATEGORIA, "
        "CAST(NULL AS DOUBLE PRECISION) AS GARANTIA_PREMIO_LIQUIDO "
        "FROM TNOT_ITEM_CANCELADO IC WHERE IC.TNOT_UNIDADE_FK_PK = :UNIDADE AND "
        "IC.TNOT_NUMERO_CUPOM_PK = :NUMERO_PEDIDO "
        "AND IC.TNOT_CAIXA_FK_PK = :CAIXA AND IC.TNOT_NUMERO_SERIE_PK = :NUMERO_SERIE "
        "AND IC.TNOT_DATA_EMISSAO_PK >= :DATA AND IC.TNOT_DATA_EMISSAO_PK < :DATA_SEGUINTE AND "
        ":CANCELADO = 'S'");
    // The surcharge share divides by the gross value only when it is above zero.
    const QString seguros =
        QStringLiteral("SELECT ") + comuns +
        QStringLiteral(
            "CAST(CASE WHEN P.TPED_VALOR_BRUTO_PEDIDO > 0 THEN ROUND(((I.TPED_VALOR_TOTAL_ITEM + "
            "I.TPED_DESC_PEDIDO_VALOR) / 100) "
            "* ((P.TPED_ACRESCIMO_VALOR * 100) / P.TPED_VALOR_BRUTO_PEDIDO), 2) ELSE 0 END AS "
            "DOUBLE PRECISION) AS "
            "VALOR_ACRESCIMO, "
            "I.TPED_DATA_PEDIDO_FK_PK AS DATA_HORA, CAST(0 AS DOUBLE PRECISION) AS ALIQUOTA, "
            "CAST(NULL AS DOUBLE PRECISION) AS ALIQUOTA_PIS, CAST(NULL AS DOUBLE PRECISION) AS "
            "ALIQUOTA_COFINS, "
            "CAST(NULL AS VARCHAR(3) CHARACTER SET WIN1252) AS CST_PIS, CAST(NULL AS VARCHAR(3) "
            "CHARACTER SET WIN1252) AS CST_COFINS, "
            "CAST(NULL AS VARCHAR(10) CHARACTER SET WIN1252) AS CEST, "
            "CAST(NULL AS DOUBLE PRECISION) AS ALIQUOTA_FCP, I.TPED_DESCR_COMPLEMENTAR AS "
            "DESCR_COMPLEMENTAR, "
            "I.TPED_FIDELIDADE_KIT AS FIDELIDADE_KIT, I.TPED_FIDELIDADE_ZPROMO AS "
            "FIDELIDADE_ZPROMO, "
            "I.TPED_ORIGEM_PREVENDA AS ORIGEM_PREVENDA, CAST(I.TPED_PROMOCAO AS DOUBLE PRECISION) "
            "AS PROMOCAO, "
            "CAST(I.TPED_VALOR_DESCONTO_PROMO AS DOUBLE PRECISION) AS VALOR_DESCONTO_PROMO, "
            "CAST(I.TPED_VALOR_FRETE AS DOUBLE PRECISION) AS "
            "VALOR_FRETE, "
            "I.TPED_CODIGO_IMEI AS CODIGO_IMEI, I.TPED_NUMERO_BILHETE AS NUMERO_BILHETE, "
            "I.TPED_GARANTIA_FAB AS GARANTIA_FAB, I.TPED_GARANTIA_PRAZO AS GARANTIA_PRAZO, "
            "I.TPED_GARANTIA_PLANO AS GARANTIA_PLANO, I.TPED_GARANTIA_CATEGORIA AS "
            "GARANTIA_CATEGORIA, "
            "CAST(I.TPED_GARANTIA_PREMIO_LIQUIDO AS DOUBLE PRECISION) AS GARANTIA_PREMIO_LIQUIDO") +
        colunas + QStringLiteral("FROM TPED_PEDIDO_VENDA_ITEM I") +
        QString::fromLatin1(kJoinItemP) + QStringLiteral(" WHERE ") + chave +
        QStringLiteral(" AND TRIM(P.TPED_TIPO_VENDA) IN ('SC', 'GE')") + naoCancelado;
    // In a union the sort has to name a column by position, here the item number. In a stretch
    // this puts item 1 of all the sales before item 2 of any, so rows of one sale are not adjacent
    // and must be gathered by key.
    if (lote)
        return normais + QStringLiteral(" UNION ALL ") + seguros + QStringLiteral(" ORDER BY 1");
    // All three branches are always in the text; the value of :CANCELADO and the type of the sale
    // decide which of them give rows.
    return normais + QStringLiteral(" UNION ALL ") + cancelados + QStringLiteral(" UNION ALL ") +
           seguros + QStringLiteral(" ORDER BY 1");
}

// Payment rows of a sale with the sale's change; rows without a cash movement have no
// change columns. The branches for item cancellations and sales without payments are built by
// the pass from the header.
static const char *const kRecebimentoColunas =
    "SELECT MR.TCXA_SEQ_RECEBIMENTO_PK AS NUMERO_RECEBIMENTO_UK, MR.TCXA_QTD_PARCELAS AS "
    "QTD_PARCELAS, "
    "MR.TCXA_DATA_VENCIMENTO AS DATA_VENCIMENTO, MR.TCXA_DATA_MOVIMENTO AS DATA_HORA, "
    "CAST(MR.TCXA_VALOR AS DOUBLE PRECISION) AS VALOR_RECEBIDO, MR.TCXA_CODIGO_RECEBIMENTO_PK AS "
    "TIPO_RECEBIMENTO, "
    "MR.TCXA_CARTAO_CREDITO_FKN AS CODIGO_CARTAO_ZEMORA, COALESCE(MR.TCXA_TROCA_EXTENDIDA, "
    "_WIN1252 '0') AS "
    "NUMERO_TROCA, "
    "MR.TCXA_NOVO_CONTRATO AS NOVO_CONTRATO, MR.TCXA_NUMERO_BILHETE_ORIGINAL AS "
    "NUMERO_BILHETE_ORIGINAL, "
    "MR.TCXA_CODIGO_MKT AS CODIGO_MKT, MR.TCXA_TOTALIZADOR AS TOTALIZADOR, "
    "MR.TCXA_CARTEIRA_DIGITAL AS CARTEIRA_DIGITAL, MR.TCXA_CARTEIRA_TIPO_PRODUTO AS "
    "CARTEIRA_TIPO_PRODUTO, "
    "MR.TCXA_OBSERVACAO AS OBSERVACAO, MR.TCXA_AGENCIA AS AGENCIA, MR.TCXA_CONTA AS CONTA, "
    "MR.TCXA_BANCO AS BANCO, MR.TCXA_NOME_TERCEIRO AS NOME_TERCEIRO, MR.TCXA_NUMERO AS "
    "NUMERO_CHEQUE, "
    "CAST(M.TCXA_VALOR_TROCO AS DOUBLE PRECISION) AS TROCO, M.TCXA_ORIGEM_TROCO AS ORIGEM_TROCO, "
    "CASE WHEN M.TCXA_SEQUENCIA_PK IS NULL THEN 'N' ELSE 'S' END AS TEM_MOVIMENTO";
// The left join keeps a payment whose cash movement is missing; TROCO and ORIGEM_TROCO are then
// NULL and TEM_MOVIMENTO is 'N', which tells a missing movement from one with no change. The text
// ends in WHERE, so a key condition must follow it.
static const char *const kRecebimentoDe =
    " FROM TCXA_MOVIMENTACAO_REC MR LEFT JOIN TCXA_MOVIMENTACAO M ON M.TCXA_UNIDADE_FK_PK = "
    "MR.TCXA_UNIDADE_FK_PK "
    "AND M.TCXA_SEQUENCIA_PK = MR.TCXA_SEQUENCIA_FK_PK AND M.TCXA_CAIXA_FK_PK = "
    "MR.TCXA_CAIXA_FK_PK "
    "AND M.TCXA_SERIAL_ECF_PK = MR.TCXA_SERIAL_ECF_FK_PK AND "
    "DATEDIFF(DAY FROM M.TCXA_DATA_MOVIMENTO TO MR.TCXA_DATA_MOVIMENTO) = 0 WHERE ";
// The payment table's sequence column takes the sale number, and it is also what joins a payment
// to its movement. The day range is half-open, as in kChaveItem.
static const char *const kRecebimentoChave =
    "MR.TCXA_UNIDADE_FK_PK = :UNIDADE AND MR.TCXA_SEQUENCIA_FK_PK = :NUMERO_PEDIDO "
    "AND MR.TCXA_CAIXA_FK_PK = :CAIXA AND MR.TCXA_SERIAL_ECF_FK_PK = :NUMERO_SERIE AND "
    "MR.TCXA_DATA_MOVIMENTO >= :DATA AND MR.TCXA_DATA_MOVIMENTO < :DATA_SEGUINTE";

// The card-terminal columns of kSqlDadosTefLoja, read from the payment row MR.
static QString colunasTef()
{
    // Takes the column list out of kSqlDadosTefLoja so that both reads share one set of aliases.
    const QString texto = QString::fromLatin1(kSqlDadosTefLoja);
    // The first " FROM " ends the column list, and mid(7) drops the 7 characters of "SELECT ". The
    // alias swap is case-sensitive and looks for "R.tcxa_", so that statement must keep its
    // opening word, its blanks around FROM and its lower-case column names. Its restriction to two
    // payment codes is cut off with the rest, so in a stretch these columns are read for every
    // payment.
    const qsizetype de = texto.indexOf(QLatin1String(" FROM "));
    return QStringLiteral(", ") +
           texto.left(de).mid(7).replace(QLatin1String("R.tcxa_"), QLatin1String("MR.tcxa_"));
}

// The payments of one sale or of a stretch of sales (`lote`, with the card-terminal columns).
QString sqlRecebimentoLoja(bool lote)
{
    // The order of the pieces is fixed: payment columns, card-terminal columns, key columns, then
    // FROM. The piece before FROM already ends in a blank, hence mid(1) drops the one
    // kRecebimentoDe starts with. Sorting by payment sequence and code keeps the payments of each
    // sale in order even when a stretch mixes several sales.
    return QString::fromLatin1(kRecebimentoColunas) + (lote ? colunasTef() : QString()) +
           (lote ? colunasChave("MR.TCXA_UNIDADE_FK_PK", "MR.TCXA_SEQUENCIA_FK_PK",
                                "MR.TCXA_CAIXA_FK_PK", "MR.TCXA_SERIAL_ECF_FK_PK",
                                "MR.TCXA_DATA_MOVIMENTO")
                 : QStringLiteral(" ")) +
           QString::fromLatin1(kRecebimentoDe).mid(1) +
           (lote ? chaveLote("MR.TCXA_UNIDADE_FK_PK", "MR.TCXA_SEQUENCIA_FK_PK",
                             "MR.TCXA_DATA_MOVIMENTO")
                 : QString::fromLatin1(kRecebimentoChave)) +
           QStringLiteral(" ORDER BY MR.TCXA_SEQ_RECEBIMENTO_PK, MR.TCXA_CODIGO_RECEBIMENTO_PK");
}

// A cheap question before the real selection: it gives one row with 1 or 0, since RDB$DATABASE
// holds a single row and each EXISTS can stop at its first hit. Five of the six tests look only
// from :INICIO on; the one on cancelled orders has no date limit, so a pending cancellation of any
// age answers 1.
const char *const kSqlPendentesLoja =
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TPED_PEDIDO_VENDA WHERE TPED_INTEGRADO = 'N' AND "
    "TPED_DATA_PEDIDO >= :INICIO) "
    "OR EXISTS (SELECT 1 FROM TPED_PEDIDOS_CANCELADOS WHERE TPED_INTEGRADO = 'N') "
    "OR EXISTS (SELECT 1 FROM TNOT_ITEM_CANCELADO WHERE TNOT_INTEGRADO = 'N' AND "
    "TNOT_DATA_EMISSAO_PK >= :INICIO) "
    "OR EXISTS (SELECT 1 FROM TFIS_PDV_EVENTOS WHERE TFIS_INTEGRADO = 'N' AND TFIS_MOVIMENTO >= "
    ":INICIO) "
    "OR EXISTS (SELECT 1 FROM TFIS_EVENTO_NFCE WHERE TFIS_INTEGRADO = 'N' AND TFIS_DATA >= "
    ":INICIO) "
    "OR EXISTS (SELECT 1 FROM TLOG_OPERACOES_FISCAL WHERE TLOG_INTEGRADO = 'N' AND TLOG_DATA_PK "
    ">= :INICIO) THEN 1 ELSE 0 END FROM RDB$DATABASE";

// Reads the card-terminal data of one payment, and only when its code is 7 or 18; for another code
// there is no row. colunasTef() cuts this text by position, so a change to its layout or letter
// case also affects the payments of a stretch.
const char *const kSqlDadosTefLoja =
    "SELECT R.tcxa_tef_rede_autoriza AS CODIGO_REDE, R.tcxa_tef_codigo_tipo_cartao AS TIPO_CARTAO, "
    "R.tcxa_tef_nsu_sitef AS NSU, R.tcxa_tef_nsu_host AS NSU_HOST, R.tcxa_tef_cod_autoriza_cred AS "
    "CODIGO_AUTORIZACAO, "
    "R.tcxa_tef_bin_cartao AS CODIGO_BIN_CARTAO, R.tcxa_tef_transacao AS SE_TEF FROM "
    "tcxa_movimentacao_rec R "
    "WHERE R.tcxa_unidade_fk_pk = :UNIDADE AND R.tcxa_sequencia_fk_pk = :CUPOM AND "
    "R.tcxa_caixa_fk_pk = :CAIXA "
    "AND R.tcxa_serial_ecf_fk_pk = :SERIAL AND R.tcxa_data_movimento >= :DATA AND "
    "R.tcxa_data_movimento < :DATA_SEGUINTE "
    "AND R.tcxa_seq_recebimento_pk = :SEQUENCIA AND R.tcxa_codigo_recebimento_pk IN (7,18)";

// Stops right after the last alias, without a blank: the builder adds either the key columns or a
// single blank. The telephone number is spread over three columns: area code, prefix and suffix.
static const char *const kSqlConsultaCliente =
    "SELECT CF.TPED_NUM_DOCUMENTO AS NUMERO_DOCUMENTO, CF.TPED_NOME AS NOME, CF.TPED_SC_CIDADE AS "
    "CIDADE, "
    "CF.TPED_SC_UF AS UF, CF.TPED_SC_CEP AS CEP, CF.TPED_NUMERO AS NUMERO, CF.TPED_ENDERECO AS "
    "ENDERECO, "
    "CF.TPED_BAIRRO AS BAIRRO, CF.TPED_DDD_CONSUMIDOR AS FONE_DDD, CF.TPED_PREFIXO_CONSUMIDOR AS "
    "FONE_PREFIXO, "
    "CF.TPED_FONE_CONSUMIDOR AS FONE_SUFIXO, CF.TPED_TIPO_PESSOA AS TIPO_PESSOA, CF.TPED_SC_SEXO "
    "AS SEXO, "
    "CF.TPED_SC_DATA_NASC AS DATA_NASC, CF.TPED_SC_ESTADO_CIVIL AS ESTADO_CIVIL";
// The inner join means that a sale without a final consumer gives no row, rather than a row of
// NULLs.
static const char *const kClienteDe =
    " FROM TPED_PEDIDO_VENDA P INNER JOIN TPED_CONSUMIDOR_FINAL CF ON CF.TPED_UNIDADE_FK = "
    "P.TPED_UNIDADE_FK_PK "
    "AND CF.TPED_NUMERO_PEDIDO_FK_PK = P.TPED_NUMERO_PEDIDO_PK AND CF.TPED_CAIXA_FK_PK = "
    "P.TPED_CAIXA_FK_PK "
    "AND CF.TPED_SERIAL_ECF_FK_PK = P.TPED_SERIAL_ECF_PK AND "
    "DATEDIFF(DAY FROM CF.TPED_DATA_PEDIDO TO P.TPED_DATA_PEDIDO) = 0 WHERE ";
// Filters on the order P rather than on the consumer row, whose date may hold another time of the
// same day.
static const char *const kClienteChave =
    "P.TPED_UNIDADE_FK_PK = :UNIDADE AND P.TPED_NUMERO_PEDIDO_PK = :NUMERO_PEDIDO "
    "AND P.TPED_CAIXA_FK_PK = :CAIXA AND P.TPED_SERIAL_ECF_PK = :NUMERO_SERIE AND "
    "P.TPED_DATA_PEDIDO >= :DATA AND P.TPED_DATA_PEDIDO < :DATA_SEGUINTE";

// The final consumer of one sale or of a stretch of sales (`lote`).
QString sqlConsultaCliente(bool lote)
{
    // Put together like sqlRecebimentoLoja(), with the key columns read from P. There is no ORDER
    // BY, so the consumers of a stretch come in no set order and have to be found by key.
    return QString::fromLatin1(kSqlConsultaCliente) +
           (lote ? colunasChave("P.TPED_UNIDADE_FK_PK", "P.TPED_NUMERO_PEDIDO_PK",
                                "P.TPED_CAIXA_FK_PK", "P.TPED_SERIAL_ECF_PK", "P.TPED_DATA_PEDIDO")
                 : QStringLiteral(" ")) +
           QString::fromLatin1(kClienteDe).mid(1) +
           (lote
                ? chaveLote("P.TPED_UNIDADE_FK_PK", "P.TPED_NUMERO_PEDIDO_PK", "P.TPED_DATA_PEDIDO")
                : QString::fromLatin1(kClienteChave));
}

// TPED_INTEGRADO is the new value, and the OLD_ parameters are the key of the row to change. The
// date is matched as a range of one day, so the update finds the order even if the key was cut to
// midnight.
const char *const kSqlAtualizaTransacao =
    "update TPED_PEDIDO_VENDA set TPED_INTEGRADO = :TPED_INTEGRADO where TPED_CAIXA_FK_PK = "
    ":OLD_TPED_CAIXA_FK_PK "
    "and TPED_DATA_PEDIDO >= :OLD_TPED_DATA_PEDIDO and TPED_DATA_PEDIDO < :DATA_SEGUINTE and "
    "TPED_NUMERO_PEDIDO_PK = "
    ":OLD_TPED_NUMERO_PEDIDO_PK "
    "and TPED_SERIAL_ECF_PK = :OLD_TPED_SERIAL_ECF_PK and TPED_UNIDADE_FK_PK = "
    ":OLD_TPED_UNIDADE_FK_PK";
// A cancellation carries its own flag, apart from the order's. For a sale reported both as made
// and as cancelled, each of the two rows is therefore marked by its own statement. The date
// compared is that of the cancellation table.
const char *const kSqlAtualizaCancelamento =
    "update TPED_PEDIDOS_CANCELADOS set TPED_INTEGRADO = :TPED_INTEGRADO where TPED_CAIXA_FK_PK = "
    ":OLD_TPED_CAIXA_FK_PK "
    "and TPED_DATA >= :OLD_TPED_DATA and TPED_DATA < :DATA_SEGUINTE and TPED_NUMERO_CUPOM_PK = "
    ":OLD_TPED_NUMERO_CUPOM_PK "
    "and TPED_SERIAL_ECF_PK = :OLD_TPED_SERIAL_ECF_PK and TPED_UNIDADE_FK_PK = "
    ":OLD_TPED_UNIDADE_FK_PK";
// Flags every cancelled item of the coupon in one go, matching branch 1 of sqlTransacaoLoja(),
// which reports them as one row. The printer number is part of the condition because it is part of
// that grouping.
const char *const kSqlAtualizaItemCancelado =
    "update TNOT_ITEM_CANCELADO set TNOT_INTEGRADO = :TNOT_INTEGRADO where TNOT_UNIDADE_FK_PK = "
    ":LOJA "
    "and TNOT_CAIXA_FK_PK = :CAIXA and TNOT_NUMERO_MAQUINA_PK = :NUMERO_IMPRESSORA "
    "and TNOT_NUMERO_SERIE_PK = :NUMERO_SERIE and TNOT_DATA_EMISSAO_PK >= :DATA and "
    "TNOT_DATA_EMISSAO_PK < :DATA_SEGUINTE "
    "and TNOT_NUMERO_CUPOM_PK = :NUMERO_CUPOM";

// NULLs that still carry a type: isNull() is true, yet a bound parameter keeps its text, integer
// or date type, which an empty QVariant would not have.
const QVariant kNuloTexto = QVariant(QMetaType::fromType<QString>());
const QVariant kNuloInteiro = QVariant(QMetaType::fromType<qlonglong>());
const QVariant kNuloData = QVariant(QMetaType::fromType<QDateTime>());

// A field's value by name. QSqlRecord::value(name) compares the name with every field before it;
// the index found for each name is remembered per thread and checked at every use.
QVariant valorCampo(const QSqlRecord &r, const char *nome)
{
    // The map is keyed by the address of the name, not by its text, which suits string literals.
    // The same name at two addresses merely takes two entries. Being per thread, it needs no lock.
    thread_local QHash<const char *, int> indices;
    const QLatin1StringView texto(nome);
    const auto achado = indices.constFind(nome);
    // One name is used with records of different layouts, so a remembered index may be too large
    // or point to another field. If index 20 was learned from an item row, a row of 15 fields
    // fails the count test here; a longer row fails the name test below unless the field really is
    // the one asked for.
    if (achado != indices.constEnd() && *achado < r.count()) {
        const QString campo = r.fieldName(*achado);
        // The exact comparison goes first as the cheap, usual case; the second allows for a server
        // that returns names in another letter case.
        if (campo == texto || campo.compare(texto, Qt::CaseInsensitive) == 0)
            return r.value(*achado);
    }
    // A name that is not in the record gives -1, and value(-1) is an invalid QVariant, which the
    // readers below treat as NULL. A remembered -1 does no harm: its field name is empty, fails
    // the comparison, and the search is made again.
    const int i = r.indexOf(texto);
    indices.insert(nome, i);
    return r.value(i);
}

// Text as read, trailing blanks of CHAR columns cut; an empty text is NULL.
QVariant txt(const QSqlRecord &r, const char *campo)
{
    const QVariant v = valorCampo(r, campo);
    // Checked before the conversion so that a NULL goes back as a typed NULL.
    if (v.isNull())
        return kNuloTexto;
    QString s = v.toString();
    // Only blanks at the end are cut; leading ones and other white space stay. A text of "  AB   "
    // gives "  AB", and one made of blanks alone ends up empty and so becomes NULL.
    while (s.endsWith(u' '))
        s.chop(1);
    return s.isEmpty() ? kNuloTexto : QVariant(s);
}
QString str(const QSqlRecord &r, const char *campo)
{
    // NULL and blank both come back as an empty string; use txt() where a NULL must be passed on.
    return txt(r, campo).toString();
}

QVariant inteiro(const QSqlRecord &r, const char *campo)
{
    // NULL stays NULL and is not turned into 0, so a missing code remains distinct from code zero.
    const QVariant v = valorCampo(r, campo);
    if (v.isNull())
        return kNuloInteiro;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // A text such as '12A' stops the row with an error; without the check toLongLong() would
    // quietly give 0.
    if (!ok)
        throw EServico(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return n;
}

// NUMERIC columns of a dialect-1 database are doubles: held to four decimals.
// A value that does not read as a number is the row's error, never a zero.
static double numero(const QVariant &v, const char *campo)
{
    bool ok = v.isNull();
    const double n = v.isNull() ? 0.0 : v.toDouble(&ok);
    if (!ok)
        throw EServico(QStringLiteral("'%1' is not a valid floating point value (%2)")
                           .arg(v.toString(), QLatin1String(campo)));
    return n;
}
TCurrency moeda(const QSqlRecord &r, const char *campo)
{
    // A NULL amount counts as zero here, which suits sums; moedaVar() is the one that keeps it
    // NULL.
    return TCurrency::FromDouble(numero(valorCampo(r, campo), campo));
}
QVariant moedaVar(const QSqlRecord &r, const char *campo)
{
    // The amount is handed on as text made from the currency value, not as a double, which is why
    // its NULL is a text NULL as well.
    const QVariant v = valorCampo(r, campo);
    return v.isNull() ? kNuloTexto : QVariant(TCurrency::FromDouble(numero(v, campo)).ToSqlText());
}
QVariant dataHora(const QSqlRecord &r, const char *campo)
{
    // NULL keeps the date type.
    const QVariant v = valorCampo(r, campo);
    return v.isNull() ? kNuloData : QVariant(v.toDateTime());
}
// All rows of a query (the store queries fetch everything at once). The record layout is read
// once per statement and kept in `layout`: the Firebird driver runs a catalogue query of its own,
// in a transaction of its own, for every scaled column each time a record is asked for.
QVector<QSqlRecord> todasLinhas(QSqlQuery &q, QSqlRecord *layout)
{
    QVector<QSqlRecord> linhas;
    // Used when no `layout` is given; the record is then still asked for only once per call, but
    // not kept for the next one.
    QSqlRecord local;
    QSqlRecord &modelo = layout ? *layout : local;
    while (q.next()) {
        // An empty record means the layout has not been read yet. A kept layout must belong to the
        // same statement: values are copied by position, so with another statement's layout they
        // would sit under the wrong names.
        if (modelo.isEmpty())
            modelo = q.record();
        // A copy of the layout gives the names and types, and every value is then overwritten, so
        // nothing of an earlier row is left in it.
        QSqlRecord r = modelo;
        for (int i = 0; i < r.count(); ++i)
            r.setValue(i, q.value(i));
        linhas.append(std::move(r));
    }
    if (q.lastError().isValid()) // a fetch error ends next() quietly
        throw EServico(q.lastError().text().trimmed());
    // Releases the result set while keeping the statement prepared, so that it can be executed
    // again.
    q.finish();
    return linhas;
}

QVector<QSqlRecord> linhasLoja(TConexaoBanco &loja, const QString &sql,
                               const QList<std::pair<QString, QVariant>> &valores)
{
    // Uses the selections object and the connection that belong to the store, with no other cursor
    // to go along with.
    return linhasLoja(loja.selecoes(), loja.db(), sql, valores);
}

QVector<QSqlRecord> linhasLoja(TSelecoesFirebird &selecoes, const QSqlDatabase &db,
                               const QString &sql,
                               const QList<std::pair<QString, QVariant>> &valores,
                               const TCursorFirebird *junto)
{
    QVector<QSqlRecord> linhas;
    // `junto` is optional and is followed only when it is set; the cursor it points to stays the
    // caller's. The new cursor is owned here and is released on return, also when reading a row
    // throws.
    const std::unique_ptr<TCursorFirebird> cursor =
        junto ? selecoes.abrir(db, sql, valores, *junto) : selecoes.abrir(db, sql, valores);
    // One record is reused for reading; append() stores its own copy, so the next read does not
    // alter the rows already collected.
    QSqlRecord linha;
    while (cursor->proxima(&linha))
        linhas.append(linha);
    return linhas;
}

// The first row of a query, or an empty record; the layout kept as in todasLinhas().
QSqlRecord primeiraLinha(QSqlQuery &q, QSqlRecord &layout)
{
    // Stays empty when there is no row, so isEmpty() tells the caller that nothing was found.
    QSqlRecord r;
    if (q.next()) {
        if (layout.isEmpty())
            layout = q.record();
        r = layout;
        for (int i = 0; i < r.count(); ++i)
            r.setValue(i, q.value(i));
    }
    // Any further rows are given up here, and the statement is ready for its next run.
    q.finish();
    return r;
}

// A sale's key in the store tables as the detail reads compare it: numbers, the serial without
// trailing blanks, the day (whatever time its date columns hold).
QString chaveVenda(const QVariant &loja, const QVariant &numero, const QVariant &pdv,
                   const QVariant &serie, const QVariant &data)
{
    // CHAR columns pad the serial with blanks while other sources may not; left in, the blanks
    // would make equal sales look different.
    QString s = serie.toString();
    while (s.endsWith(u' '))
        s.chop(1);
    const QDate dia = data.toDate();
    // The separators keep neighbouring numbers apart: store 1 with sale 23 gives "1|23", store 12
    // with sale 3 gives "12|3". The day is written as a Julian day number, so 08:00 and 19:30 of
    // one day give the same key. A NULL number counts as 0, and an invalid date leaves the last
    // part empty.
    return QString::number(loja.toLongLong()) + u'|' + QString::number(numero.toLongLong()) + u'|' +
           QString::number(pdv.toLongLong()) + u'|' + s + u'|' +
           (dia.isValid() ? QString::number(dia.toJulianDay()) : QString());
}
// The key of a row read for a stretch of sales.
QString chaveVenda(const QSqlRecord &r)
{
    // Works only on rows of the `lote` statements. In others the five columns are absent and read
    // as NULL, so every row would get the same key.
    return chaveVenda(valorCampo(r, "CHAVE_LOJA"), valorCampo(r, "CHAVE_NUMERO"),
                      valorCampo(r, "CHAVE_PDV"), valorCampo(r, "CHAVE_SERIE"),
                      valorCampo(r, "CHAVE_DATA"));
}
// The key of a row of the selection of pending sales.
QString chaveVendaSelecionada(const QSqlRecord &linha)
{
    // Header rows name the key columns differently but must give the same text as their details.
    // Only the day of the transaction is taken, set to midnight.
    return chaveVenda(valorCampo(linha, "NUMERO_LOJA_UK"), valorCampo(linha, "NUMERO_TRANSACAO_UK"),
                      valorCampo(linha, "NUMERO_PDV_UK"),
                      valorCampo(linha, "NUMERO_SERIE_IMPRESSORA_UK"),
                      QDateTime(valorCampo(linha, "DATA_TRANSACAO_UK").toDate(), QTime(0, 0)));
}

// Takes over the cursor; rows are read from it only as proximoTrecho() asks for them.
SelecaoLoja::SelecaoLoja(std::unique_ptr<TCursorFirebird> cursor) : m_cursor(std::move(cursor)) {}

SelecaoLoja::~SelecaoLoja() = default;

// Gives the next rows of the selection, enough for one round of detail reads. An empty result
// means the selection is exhausted; before that each call returns at least one row.
QVector<QSqlRecord> SelecaoLoja::proximoTrecho()
{
    QVector<QSqlRecord> trecho;
    QSet<QString> vendas;
    qlonglong loja = 0, primeiro = 0;
    // Takes the current size for this call and doubles it for the next, up to kVendasLote. With a
    // start of 8 and a limit of 50, for example, the sizes run 8, 16, 32, 50, 50: the first sales
    // are ready soon and the later reads are larger.
    const int tamanho = std::exchange(m_tamanho, std::min(2 * m_tamanho, kVendasLote));
    // Counts distinct sales, not rows, so a sale and its cancellation count once and a stretch can
    // hold more rows than its size. The loop ends as soon as the last sale is counted, so a second
    // row of that sale may open the next stretch.
    while (vendas.size() < tamanho) {
        // m_seguinte may still hold the row that closed the previous stretch; a new one is read
        // only when it is empty, otherwise that row would be lost.
        if (m_seguinte.isEmpty() && !ler())
            break;
        const QSqlRecord &l = m_seguinte;
        const qlonglong numero = valorCampo(l, "NUMERO_TRANSACAO_UK").toLongLong();
        // The first row sets the store and the starting number for the stretch, as the detail
        // statements take a single store and a range of numbers.
        if (trecho.isEmpty()) {
            loja = valorCampo(l, "NUMERO_LOJA_UK").toLongLong();
            primeiro = numero;
        } else if (valorCampo(l, "NUMERO_LOJA_UK").toLongLong() != loja ||
                   numero - primeiro >= 2 * kVendasLote) {
            // Closes the stretch at a change of store or when the number is 2 * kVendasLote or
            // more above the first: with a limit of 50 and a first sale 1000, sale 1100 ends it. A
            // large gap would make the detail range read many sales that were not selected. The
            // row stays in m_seguinte for the next call.
            break;
        }
        // `l` refers to m_seguinte itself, so the key has to be taken before the next line moves
        // the row out.
        vendas.insert(chaveVendaSelecionada(l));
        // Leaves an empty record behind, which is the sign that the next row must be read.
        trecho.append(std::exchange(m_seguinte, QSqlRecord()));
    }
    return trecho;
}

bool SelecaoLoja::ler()
{
    // Once the end is reached the cursor is not asked again, however often this is called.
    if (m_fim)
        return false;
    if (!m_cursor->proxima(&m_seguinte)) {
        // Remembered so that a later proximoTrecho() returns an empty stretch at once.
        m_fim = true;
        return false;
    }
    return true;
}

std::int64_t somenteDigitos(const QString &texto)
{
    // Stays 0 for a text that is empty or has no digits.
    std::int64_t n = 0;
    // Other characters are skipped: "12.345-6" gives 123456. The bound is tested before the step,
    // so n * 10 plus a digit of at most 9 still fits in 64 bits. Once n has reached it, the
    // remaining digits are dropped, so an overlong text gives its leading digits instead of an
    // overflow.
    for (QChar c : texto)
        if (c.isDigit() && n < (INT64_MAX - 9) / 10)
            n = n * 10 + c.digitValue();
    return n;
}

} // namespace LeituraLoja
