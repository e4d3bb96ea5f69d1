/*
 * A sale described in memory is turned into a script of INSERTs that fills the store's tables as a
 * point of sale would leave them. cupom gives a minimal balanced sale for a test to alter, sql
 * writes its statements, and the two gravar functions run them through isql, for one sale or for
 * several at once. The rows of a sale are tied together by the same store, number, register,
 * serial and date, so these must be repeated alike in each statement.
 */
#include "sap_service/tests/vendaloja.h"

#include "testsupport/storedb.h"

#include <QStringList>

namespace {

// Turns a text into an SQL literal, quotes included, so the result goes into a statement as it is.
// A null string becomes NULL while an empty one becomes '', and tests can therefore write either.
QString q(const QString &s)
{
    if (s.isNull())
        return QStringLiteral("NULL");
    // A text with control characters or bytes the code page leaves undefined goes as its bytes.
    for (QChar c : s)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return QStringLiteral("_OCTETS x'%1'").arg(QString::fromLatin1(s.toLatin1().toHex()));
    // An inner quote is doubled: D'Agua is written as 'D''Agua'.
    return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\'';
}
// Always a point and four decimals, never an exponent, whatever the locale: 5 gives 5.0000. A
// fifth decimal is lost here, so a test that needs one must update the row afterwards.
QString n(double v)
{
    return QString::number(v, 'f', 4);
}

} // namespace

// Gross, net, the only item's price and the only payment all take `valor`, so the sale balances as
// long as the item's quantity is 1. Everything else keeps the defaults of the structures, for the
// caller to change before writing.
VendaLoja VendaLoja::cupom(int numero, double valor, const QString &tipo)
{
    VendaLoja v;
    v.numero = numero;
    v.tipo = tipo;
    v.bruto = valor;
    v.liquido = valor;
    Item i;
    i.preco = valor;
    v.itens = {i};
    Pagamento p;
    p.valor = valor;
    v.pagamentos = {p};
    return v;
}

void VendaLoja::gravar(StoreDb &db) const
{
    db.isql(sql());
}

// The statements of all the sales go in a single isql run, in the order of the list, instead of
// one run for each sale.
void VendaLoja::gravar(StoreDb &db, const QVector<VendaLoja> &vendas)
{
    QStringList sql;
    for (const VendaLoja &v : vendas)
        sql << v.sql();
    db.isql(sql.join(u'\n'));
}

// Header rows come before the item and payment rows that repeat their key. Optional parts are left
// out altogether when the sale lacks them, with no empty row in their place.
QString VendaLoja::sql() const
{
    // Already quoted by q, so it is passed to the statements without quoting it again.
    const QString d = q(data.toString(QStringLiteral("yyyy-MM-dd")));
    // These four types also get rows in TNOT_ECF and TNOT_ECF_ITEM; any other, such as SC, is
    // written to the TPED tables alone.
    const bool fiscal = QStringList{QStringLiteral("P"), QStringLiteral("N"), QStringLiteral("S"),
                                    QStringLiteral("M")}
                            .contains(tipo);
    QStringList sql;
    // Each arg call fills the lowest markers still open, so the calls must follow the order of the
    // columns: store, number and register take %1 to %3, the next four texts %4 to %7, the machine
    // %8 and the last call %9 to %18. The free texts are in that last call, where a percent sign
    // followed by digits inside them is no longer replaced. A customer of 0 is written as NULL,
    // but an nnf of 0 stays 0.
    sql << QStringLiteral("INSERT INTO TPED_PEDIDO_VENDA (TPED_UNIDADE_FK_PK, "
                          "TPED_NUMERO_PEDIDO_PK, TPED_CAIXA_FK_PK, "
                          "TPED_SERIAL_ECF_PK, TPED_DATA_PEDIDO, TPED_TIPO_VENDA, TPED_INTEGRADO, "
                          "TPED_NUMERO_MAQUINA, "
                          "TPED_HORA_PEDIDO, TPED_VALOR_BRUTO_PEDIDO, TPED_VALOR_LIQUIDO_PEDIDO, "
                          "TPED_DESC_GERAL_VALOR, "
                          "TPED_ACRESCIMO_VALOR, TPED_NNF, TPED_CHAVE_ACESSO, TPED_SVC_NSU_SITEF, "
                          "TPED_CLIENTE_FK, "
                          "TPED_OBSERVACAO) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, "
                          "%12, %13, %14, %15, %16, %17, %18);")
               .arg(loja)
               .arg(numero)
               .arg(pdv)
               .arg(q(serie), d, q(tipo), q(integrado))
               .arg(maquina)
               .arg(q(hora), n(bruto), n(liquido), n(desconto), n(acrescimo), QString::number(nnf),
                    q(chave), q(nsu), cliente ? QString::number(cliente) : QStringLiteral("NULL"),
                    q(observacao));
    if (fiscal)
        sql << QStringLiteral("INSERT INTO TNOT_ECF (TNOT_UNIDADE_FK_PK, TNOT_NUMERO_CUPOM_PK, "
                              "TNOT_CAIXA_FK_PK, "
                              "TNOT_NUMERO_SERIE_PK, TNOT_DATA_EMISSAO, TNOT_NUMERO_MAQUINA_PK, "
                              "TNOT_NUMERO_PV) "
                              "VALUES (%1, %2, %3, %4, %5, %6, '77');")
                   .arg(loja)
                   .arg(numero)
                   .arg(pdv)
                   .arg(q(serie), d)
                   .arg(maquina);
    // The cancellation is a row beside the sale, which itself stays as written. It has its own
    // integration flag, so a test can have the sale integrated and its cancellation still to come.
    if (cancelada)
        sql << QStringLiteral(
                   "INSERT INTO TPED_PEDIDOS_CANCELADOS (TPED_UNIDADE_FK_PK, TPED_NUMERO_CUPOM_PK, "
                   "TPED_CAIXA_FK_PK, TPED_SERIAL_ECF_PK, TPED_DATA, TPED_INTEGRADO, "
                   "TPED_MOTIVO_CANCELAMENTO_FK, TPED_USUARIO_AUTOR) VALUES (%1, %2, %3, %4, %5, "
                   "%6, 9, 8);")
                   .arg(loja)
                   .arg(numero)
                   .arg(pdv)
                   .arg(q(serie), d, q(integradoCancelamento));
    for (const Item &i : itens) {
        // The sequence is taken from the item, not counted here, so a sale with several items must
        // number them differently. The line total is price times quantity: 2.5 by 3 gives 7.5000.
        sql << QStringLiteral(
                   "INSERT INTO TPED_PEDIDO_VENDA_ITEM (TPED_UNIDADE_FK_PK, "
                   "TPED_NUMERO_PEDIDO_FK_PK, "
                   "TPED_CAIXA_FK_PK, TPED_SERIAL_ECF_FK_PK, TPED_DATA_PEDIDO_FK_PK, "
                   "TPED_SEQUENCIA_ITEM_PK, "
                   "TPED_CODIGO_PRIMARIO_FK_PK, TPED_CODIGO_SECUNDARIO_FK_PK, TPED_CODIGO_BARRAS, "
                   "TPED_SITUACAO_TRIBUTARIA, TPED_QUANTIDADE, TPED_PRECO_VENDA, "
                   "TPED_VALOR_TOTAL_ITEM) "
                   "VALUES (%1, %2, %3, %4, %5, %6, %7, 0, %8, %9, %10, %11, %12);")
                   .arg(loja)
                   .arg(numero)
                   .arg(pdv)
                   .arg(q(serie), d)
                   .arg(i.sequencia)
                   .arg(i.codigo)
                   .arg(q(i.ean), q(i.situacao), n(i.quantidade), n(i.preco),
                        n(i.preco * i.quantidade));
        // The same item again on the fiscal side, matched by sequence and code; the tax rate is
        // written only here.
        if (fiscal)
            sql << QStringLiteral(
                       "INSERT INTO TNOT_ECF_ITEM (TNOT_UNIDADE_FK_PK, TNOT_NUMERO_CUPOM_FK_PK, "
                       "TNOT_CAIXA_FK_PK, TNOT_NUMERO_SERIE_FK_PK, TNOT_DATA_EMISSAO, "
                       "TNOT_SEQUENCIA_PK, "
                       "TNOT_CODIGO_PRIMARIO_PK, TNOT_CODIGO_SECUNDARIO_PK, TNOT_ALIQUOTA_ICMS) "
                       "VALUES (%1, %2, %3, %4, %5, %6, %7, 0, %8);")
                       .arg(loja)
                       .arg(numero)
                       .arg(pdv)
                       .arg(q(serie), d)
                       .arg(i.sequencia)
                       .arg(i.codigo)
                       .arg(n(i.aliquota));
    }
    // Cancelled items go to a table of their own and are independent of `itens`: they add nothing
    // to the sale's totals, and they are written for any sale type. The register and machine come
    // before the number in this key, so the arguments follow a different order from the statements
    // above.
    for (const Item &i : itensCancelados)
        sql << QStringLiteral(
                   "INSERT INTO TNOT_ITEM_CANCELADO (TNOT_UNIDADE_FK_PK, TNOT_CAIXA_FK_PK, "
                   "TNOT_NUMERO_MAQUINA_PK, TNOT_NUMERO_SERIE_PK, TNOT_DATA_EMISSAO_PK, "
                   "TNOT_NUMERO_CUPOM_PK, "
                   "TNOT_SEQUENCIA_PK, TNOT_CODIGO_PRIMARIO_PK, TNOT_CODIGO_SECUNDARIO_PK, "
                   "TNOT_INTEGRADO, "
                   "TNOT_SITUACAO_TRIBUTARIA, TNOT_QUANTIDADE, TNOT_PRECO_VENDA, TNOT_VALOR_TOTAL) "
                   "VALUES (%1, %2, %3, %4, %5, %6, %7, %8, 0, 'N', %9, %10, %11, %12);")
                   .arg(loja)
                   .arg(pdv)
                   .arg(maquina)
                   .arg(q(serie), d)
                   .arg(numero)
                   .arg(i.sequencia)
                   .arg(i.codigo)
                   .arg(q(i.situacao), n(i.quantidade), n(i.preco), n(i.preco * i.quantidade));
    // One cash movement holds all the payments, and its sequence is the sale number. The change
    // belongs to the movement, so a sale without payments writes no change either.
    if (!pagamentos.isEmpty())
        sql << QStringLiteral(
                   "INSERT INTO TCXA_MOVIMENTACAO (TCXA_UNIDADE_FK_PK, TCXA_SEQUENCIA_PK, "
                   "TCXA_CAIXA_FK_PK, "
                   "TCXA_SERIAL_ECF_PK, TCXA_DATA_MOVIMENTO, TCXA_VALOR_TROCO, TCXA_ORIGEM_TROCO) "
                   "VALUES (%1, %2, %3, %4, %5, %6, %7);")
                   .arg(loja)
                   .arg(numero)
                   .arg(pdv)
                   .arg(q(serie), d, n(troco))
                   .arg(origemTroco);
    // The payments point to that movement through the sale number and are told apart by their own
    // sequence and type. Texts left null become NULL columns.
    for (const Pagamento &p : pagamentos)
        sql << QStringLiteral(
                   "INSERT INTO TCXA_MOVIMENTACAO_REC (TCXA_UNIDADE_FK_PK, TCXA_SEQUENCIA_FK_PK, "
                   "TCXA_CAIXA_FK_PK, TCXA_SERIAL_ECF_FK_PK, TCXA_DATA_MOVIMENTO, "
                   "TCXA_SEQ_RECEBIMENTO_PK, "
                   "TCXA_CODIGO_RECEBIMENTO_PK, TCXA_VALOR, TCXA_TOTALIZADOR, TCXA_BANCO, "
                   "TCXA_AGENCIA, "
                   "TCXA_CONTA, TCXA_NOME_TERCEIRO, TCXA_OBSERVACAO, TCXA_TEF_NSU_SITEF, "
                   "TCXA_TEF_REDE_AUTORIZA) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, "
                   "%12, %13, "
                   "%14, %15, %16);")
                   .arg(loja)
                   .arg(numero)
                   .arg(pdv)
                   .arg(q(serie), d)
                   .arg(p.sequencia)
                   .arg(p.tipo)
                   .arg(n(p.valor), q(p.totalizador), q(p.banco), q(p.agencia), q(p.conta),
                        q(p.nomeTerceiro), q(p.observacao), q(p.tefNsu), q(p.tefRede));
    // Only the document varies between tests; name and address are fixed. A null document is
    // written as NULL, which gives a consumer row without one.
    if (consumidor)
        sql << QStringLiteral(
                   "INSERT INTO TPED_CONSUMIDOR_FINAL (TPED_UNIDADE_FK, TPED_NUMERO_PEDIDO_FK_PK, "
                   "TPED_CAIXA_FK_PK, TPED_SERIAL_ECF_FK_PK, TPED_DATA_PEDIDO, TPED_NUM_DOCUMENTO, "
                   "TPED_NOME, "
                   "TPED_SC_CIDADE, TPED_SC_UF, TPED_SC_CEP) VALUES (%1, %2, %3, %4, %5, %6, "
                   "'Maria', "
                   "'Recife', 'PE', '50000-100');")
                   .arg(loja)
                   .arg(numero)
                   .arg(pdv)
                   .arg(q(serie), d, q(documentoConsumidor));
    // Each statement already ends with its semicolon, so the line break only separates them for
    // reading.
    return sql.join(u'\n');
}
