// The typed sale converted from the rows the store reader reads from a real store database.
#include "sap_service/leituraloja.h"
#include "sap_service/tests/vendaloja.h"
#include "sap_service/venda.h"
#include "testsupport/storedb.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

#include <gtest/gtest.h>

using namespace LeituraLoja;

namespace {

// The selection row of sale `numero` (its cancellation's when `cancelada`) and its store rows, as
// the pass reads them one sale at a time, converted.
RVenda lerVenda(QSqlDatabase &db, int numero, bool cancelada)
{
    QSqlQuery selecao(db);
    EXPECT_TRUE(selecao.prepare(sqlTransacaoLoja()));
    // A null QTime beside a valid date gives midnight, so the period is the single day 2000-01-01,
    // its end given as the start of the next day.
    selecao.bindValue(QStringLiteral(":DATA_INICIAL_N"), QDateTime(QDate(2000, 1, 1), QTime()));
    selecao.bindValue(QStringLiteral(":TIPO_EXTRACAO"), QStringLiteral("F"));
    selecao.bindValue(QStringLiteral(":DATA_INICIAL"), QDateTime(QDate(2000, 1, 1), QTime()));
    selecao.bindValue(QStringLiteral(":DATA_FINAL_SEGUINTE"),
                      QDateTime(QDate(2000, 1, 2), QTime()));
    // Far above the sales written here, so that the coupon limit leaves none of them out.
    selecao.bindValue(QStringLiteral(":VALOR_MAXIMO_CUPOM"), 1e9);
    EXPECT_TRUE(selecao.exec()) << selecao.lastError().text().toStdString();
    QSqlRecord linha;
    // The number alone is not enough, because a sale and its cancellation share it; the CANCELADA
    // flag tells the two rows apart.
    for (const QSqlRecord &r : todasLinhas(selecao))
        if (inteiro(r, "NUMERO_TRANSACAO_UK").toInt() == numero &&
            str(r, "CANCELADA") == (cancelada ? u"S" : u"N"))
            linha = r;
    // The function returns a value, so a fatal ASSERT cannot be used here: a missing row is
    // reported and the reading goes on with an empty record.
    EXPECT_FALSE(linha.isEmpty()) << numero;
    // Runs one of the store queries with the key taken from the selection row, so that the
    // customer, items and payments all belong to the same sale. Only the item query gets
    // :CANCELADO, hence the flag.
    auto ler = [&](const QString &sql, bool itens = false) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(sql));
        q.bindValue(QStringLiteral(":UNIDADE"), valorCampo(linha, "NUMERO_LOJA_UK"));
        q.bindValue(QStringLiteral(":NUMERO_PEDIDO"), numero);
        q.bindValue(QStringLiteral(":CAIXA"), valorCampo(linha, "NUMERO_PDV_UK"));
        q.bindValue(QStringLiteral(":NUMERO_SERIE"), str(linha, "NUMERO_SERIE_IMPRESSORA_UK"));
        const QDate dia = valorCampo(linha, "DATA_TRANSACAO_UK").toDate();
        // The sale's day is passed as a pair of midnights: 2000-01-01 gives 2000-01-01 00:00 and
        // 2000-01-02 00:00.
        q.bindValue(QStringLiteral(":DATA"), QDateTime(dia, QTime(0, 0)));
        q.bindValue(QStringLiteral(":DATA_SEGUINTE"), QDateTime(dia.addDays(1), QTime(0, 0)));
        if (itens)
            q.bindValue(QStringLiteral(":CANCELADO"), QStringLiteral("N"));
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return todasLinhas(q);
    };
    // The last argument is a lookup that answers with an empty record whatever it is asked, so
    // these cases check only what comes from the four store queries.
    return converterVenda(linha, ler(sqlConsultaCliente()), ler(sqlTransacaoItemLoja(), true),
                          ler(sqlRecebimentoLoja()), [](const QVariant &) { return QSqlRecord(); });
}

// A 44-digit key of ones, except for the emission type at index 34: '9' for offline contingency,
// '1' for normal issue.
QString chaveAcesso(QChar emissao)
{
    QString chave(44, u'1');
    chave[34] = emissao;
    return chave;
}

} // namespace

// The sales of all cases are written to one store first and then read back one by one. Each case
// needs a sale number of its own, since lerVenda finds the row by number and cancellation flag.
TEST(VendaTipada, StoreRowsConvertOnceWithAmountsToFourDecimals)
{
    struct Caso
    {
        const char *nome;
        // Called twice, once to write the sale and once for its number, so it must build the same
        // sale both times.
        std::function<VendaLoja()> venda;
        const char *ajuste; // isql run after the sale is written, or nullptr
        bool cancelada;
        std::function<void(const RVenda &)> verificar;
    };
    const Caso casos[] = {
        {"amounts beyond four decimals in the store", [] { return VendaLoja::cupom(1, 10); },
         "UPDATE TPED_PEDIDO_VENDA SET TPED_VALOR_BRUTO_PEDIDO = 10.50005, "
         "TPED_VALOR_LIQUIDO_PEDIDO = 1.23456 WHERE TPED_NUMERO_PEDIDO_PK = 1; "
         "UPDATE TPED_PEDIDO_VENDA_ITEM SET TPED_PRECO_VENDA = 10.50005 "
         "WHERE TPED_NUMERO_PEDIDO_FK_PK = 1; UPDATE TCXA_MOVIMENTACAO_REC SET TCXA_VALOR = "
         "1.23456 WHERE TCXA_SEQUENCIA_FK_PK = 1;",
         false,
         [](const RVenda &v) {
             // The fifth decimal is rounded away: 10.50005 becomes 10.5001 and 1.23456 becomes
             // 1.2346.
             EXPECT_EQ(v.bruto.ToSqlText(), QStringLiteral("10.5001"));
             EXPECT_EQ(v.liquido.ToSqlText(), QStringLiteral("1.2346"));
             ASSERT_EQ(v.itens.size(), 1);
             // The adjustment changes the item's price but not its stored TPED_VALOR_TOTAL_ITEM,
             // so 10.5001 shows that the total is worked out from the price.
             EXPECT_EQ(v.itens[0].valorTotal.ToSqlText(), QStringLiteral("10.5001"));
             // The sums must agree with the header to the last decimal, which holds because both
             // sides are rounded the same way.
             EXPECT_EQ(v.totalItens, v.bruto);
             ASSERT_EQ(v.pagamentos.size(), 1);
             EXPECT_EQ(v.pagamentos[0].recebido.ToSqlText(), QStringLiteral("1.2346"));
             EXPECT_EQ(v.totalRecebimentos, v.liquido);
         }},
        {"no final consumer and no customer", [] { return VendaLoja::cupom(2, 5); }, nullptr, false,
         [](const RVenda &v) {
             EXPECT_FALSE(v.consumidor.has_value());
             EXPECT_TRUE(v.consumidorFk.isNull());
             EXPECT_EQ(v.tipo, QStringLiteral("P"));
             EXPECT_EQ(v.cancelada, QStringLiteral("N"));
         }},
        {"final consumer read as it is",
         [] {
             // SC is not among the types for which VendaLoja writes TNOT_ECF rows, so this sale is
             // converted without them.
             auto v = VendaLoja::cupom(3, 5, QStringLiteral("SC"));
             v.consumidor = true;
             v.documentoConsumidor = QStringLiteral("11111111111");
             return v;
         },
         nullptr, false,
         [](const RVenda &v) {
             ASSERT_TRUE(v.consumidor.has_value());
             EXPECT_EQ(v.consumidor->documento.toString(), QStringLiteral("11111111111"));
             // The name is the fixed one that VendaLoja::sql writes for every final consumer.
             EXPECT_FALSE(v.consumidor->nome.isNull());
         }},
        {"cancelled NFC-e",
         [] {
             auto v = VendaLoja::cupom(4, 7, QStringLiteral("N"));
             v.nnf = 504;
             v.acrescimo = 1;
             // This marks the sale's own row as integrated; the cancellation row carries a
             // separate flag, and it is that row the case asks for.
             v.integrado = QStringLiteral("S");
             v.cancelada = true;
             return v;
         },
         nullptr, true,
         [](const RVenda &v) {
             EXPECT_EQ(v.tipo, QStringLiteral("N"));
             EXPECT_EQ(v.cancelada, QStringLiteral("S"));
             EXPECT_EQ(v.nnf.toInt(), 504);
             EXPECT_EQ(v.liquido.ToSqlText(), QStringLiteral("8.0000")); // net plus surcharge
             EXPECT_FALSE(v.contingencia());
         }},
        {"NFC-e in offline contingency",
         [] {
             auto v = VendaLoja::cupom(5, 7, QStringLiteral("N"));
             v.chave = chaveAcesso(u'9');
             return v;
         },
         nullptr, false, [](const RVenda &v) { EXPECT_TRUE(v.contingencia()); }},
        {"NFC-e issued normally",
         [] {
             auto v = VendaLoja::cupom(6, 7, QStringLiteral("N"));
             v.chave = chaveAcesso(u'1');
             return v;
         },
         nullptr, false,
         [](const RVenda &v) {
             EXPECT_FALSE(v.contingencia());
             EXPECT_EQ(v.chaveAcesso.size(), 44);
         }},
    };
    StoreDb loja;
    QVector<VendaLoja> vendas;
    QString ajustes;
    for (const Caso &c : casos) {
        vendas.append(c.venda());
        // The pieces are joined with nothing between them, so each adjustment must end with its
        // own semicolon.
        if (c.ajuste)
            ajustes += QString::fromLatin1(c.ajuste);
    }
    VendaLoja::gravar(loja, vendas);
    // The adjustments are UPDATEs, which would match no row if they ran before the sales were
    // written.
    loja.isql(ajustes);
    QSqlDatabase db = loja.open(QStringLiteral("venda_tipada"));
    for (const Caso &c : casos) {
        // An ASSERT inside `verificar` leaves only that lambda and the loop goes on to the next
        // case, so the trace is what names the failing one.
        SCOPED_TRACE(c.nome);
        c.verificar(lerVenda(db, c.venda().numero, c.cancelada));
    }
}
