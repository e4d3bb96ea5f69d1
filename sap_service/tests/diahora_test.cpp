// Store date columns that carry a time of day: every sale kind is selected, read, copied once and
// flagged by its day, in every extraction mode; and a store restored from an older copy that
// reuses a sale's numbers with another sale is set aside, never flagged.
#include "sap_service/tests/transacaofixture.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The sale's statements with the times `horas` (by table) on its date columns.
QString comHoras(const VendaLoja &v, const QHash<QString, QString> &horas)
{
    const QString dia = u'\'' + v.data.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    QStringList linhas = v.sql().split(u'\n');
    static const QRegularExpression tabela(QStringLiteral("^INSERT INTO (\\w+) "));
    for (QString &l : linhas) {
        const QString hora = horas.value(tabela.match(l).captured(1));
        if (!hora.isEmpty())
            l.replace(dia, dia.chopped(1) + u' ' + hora + u'\'');
    }
    return linhas.join(u'\n');
}

const QString kTodas[] = {
    QStringLiteral("TPED_PEDIDO_VENDA"),       QStringLiteral("TNOT_ECF"),
    QStringLiteral("TPED_PEDIDOS_CANCELADOS"), QStringLiteral("TPED_PEDIDO_VENDA_ITEM"),
    QStringLiteral("TNOT_ECF_ITEM"),           QStringLiteral("TNOT_ITEM_CANCELADO"),
    QStringLiteral("TCXA_MOVIMENTACAO"),       QStringLiteral("TCXA_MOVIMENTACAO_REC"),
    QStringLiteral("TPED_CONSUMIDOR_FINAL")};

QHash<QString, QString> todasAs(const QString &hora)
{
    QHash<QString, QString> h;
    for (const QString &t : kTodas)
        h.insert(t, hora);
    return h;
}

} // namespace

TEST_F(Transacao, SalesWhoseDateColumnsCarryATimeAreCopiedOnceAndFlaggedInEveryMode)
{
    struct Caso
    {
        const char *nome;
        VendaLoja venda;
        QHash<QString, QString> horas;
        int centrais;  // central sales of its number (a coupon and its item cancellations: 2)
        int itens;     // central items of its number
        QString flags; // the store flags that must read 'S'
    };
    auto cupom = [](int numero, const QString &tipo = QStringLiteral("P")) {
        return VendaLoja::cupom(numero, 10 + numero, tipo);
    };
    const QString flagVendaSql =
        QStringLiteral("SELECT TPED_INTEGRADO FROM TPED_PEDIDO_VENDA WHERE TPED_NUMERO_PEDIDO_PK");
    QVector<Caso> casos;
    casos.append({"fiscal coupon at 14:30",
                  cupom(1),
                  {{QStringLiteral("TNOT_ECF"), QStringLiteral("14:30")},
                   {QStringLiteral("TNOT_ECF_ITEM"), QStringLiteral("14:30")}},
                  1,
                  1,
                  flagVendaSql});
    casos.append(
        {"every row at 09:15", cupom(2), todasAs(QStringLiteral("09:15")), 1, 1, flagVendaSql});
    {
        QHash<QString, QString> h = todasAs(QStringLiteral("11:00"));
        h.insert(QStringLiteral("TPED_PEDIDO_VENDA"), QStringLiteral("10:00"));
        casos.append({"header at 10:00, the rest at 11:00", cupom(3), h, 1, 1, flagVendaSql});
    }
    {
        VendaLoja v = cupom(4, QStringLiteral("R"));
        v.itens.clear();
        v.nsu = QStringLiteral("77");
        casos.append(
            {"service sale at 16:45", v, todasAs(QStringLiteral("16:45")), 1, 0, flagVendaSql});
    }
    {
        VendaLoja v = cupom(5);
        v.integrado = QStringLiteral("S");
        v.cancelada = true;
        QHash<QString, QString> h;
        h.insert(QStringLiteral("TPED_PEDIDOS_CANCELADOS"), QStringLiteral("13:00"));
        // 'D' mode reads the coupon too, whatever its flag: the coupon and its cancellation.
        casos.append({"cancellation at 13:00", v, h, 2, 2,
                      QStringLiteral("SELECT TPED_INTEGRADO FROM TPED_PEDIDOS_CANCELADOS WHERE "
                                     "TPED_NUMERO_CUPOM_PK")});
    }
    {
        VendaLoja v = cupom(6);
        VendaLoja::Item cancelado;
        cancelado.sequencia = 2;
        cancelado.preco = 4.5;
        v.itensCancelados = {cancelado};
        QHash<QString, QString> h;
        h.insert(QStringLiteral("TNOT_ITEM_CANCELADO"), QStringLiteral("15:00"));
        casos.append({"item cancellation at 15:00", v, h, 2, 2,
                      QStringLiteral("SELECT MIN(TNOT_INTEGRADO) FROM TNOT_ITEM_CANCELADO WHERE "
                                     "TNOT_NUMERO_CUPOM_PK")});
    }
    {
        VendaLoja v = cupom(7, QStringLiteral("SC"));
        v.consumidor = true;
        QHash<QString, QString> h = todasAs(QStringLiteral("12:00"));
        h.insert(QStringLiteral("TPED_CONSUMIDOR_FINAL"), QStringLiteral("12:05"));
        casos.append({"insurance with its consumer at 12:05", v, h, 1, 1, flagVendaSql});
    }
    {
        VendaLoja v = cupom(8, QStringLiteral("N"));
        v.nnf = 508;
        evento(8, 508, QStringLiteral("100"));
        sqlCentral(QStringLiteral("UPDATE tfis_evento_nfce SET tfis_data = CURRENT_DATE + "
                                  "time '18:25' WHERE tfis_coo = 8"));
        casos.append({"NFC-e at 18:20, its event at 18:25", v, todasAs(QStringLiteral("18:20")), 1,
                      1, flagVendaSql});
    }
    {
        VendaLoja v = cupom(9);
        VendaLoja::Pagamento cartao;
        cartao.sequencia = 2;
        cartao.tipo = 7;
        cartao.valor = 0;
        cartao.tefNsu = QStringLiteral("4455");
        cartao.tefRede = QStringLiteral("5");
        v.pagamentos[0].valor = 10;
        cartao.valor = v.bruto - 10;
        v.pagamentos.append(cartao);
        casos.append(
            {"card payment at 20:00", v, todasAs(QStringLiteral("20:00")), 1, 1, flagVendaSql});
    }
    QStringList sql;
    for (const Caso &c : casos)
        sql << comHoras(c.venda, c.horas);
    m_loja->isql(sql.join(u'\n'));

    auto conferir = [&](const char *passo) {
        SCOPED_TRACE(passo);
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.nome);
            const int n = c.venda.numero;
            EXPECT_EQ(contar(QStringLiteral("ttransacao WHERE numero_transacao_uk = %1").arg(n)),
                      c.centrais);
            EXPECT_EQ(contar(QStringLiteral("ttransacao_item i JOIN ttransacao t ON t.id_pk = "
                                            "i.transacao_fk_uk WHERE t.numero_transacao_uk = %1")
                                 .arg(n)),
                      c.itens);
            EXPECT_EQ(flagLoja(c.flags + QStringLiteral(" = %1").arg(n)), QStringLiteral("S"));
        }
        EXPECT_EQ(valor("SELECT nsu FROM ttransacao_recebimentos r JOIN ttransacao t ON t.id_pk = "
                        "r.transacao_fk_uk WHERE t.numero_transacao_uk = 9 AND r.nsu IS NOT NULL"),
                  QStringLiteral("4455"));
        EXPECT_EQ(contar("ttransacao_cliente_segcel"), 1);
        EXPECT_EQ(contar("ttransacao_nfce"), 1);
        const QByteArray log = m_log.texto();
        EXPECT_FALSE(log.contains("Erro")) << log.toStdString();
        EXPECT_FALSE(log.contains("ainda não integrada")) << log.toStdString();
    };

    // 'D' mode over today alone selects the rows of any time of the day, and flags them.
    definirLoja(QStringLiteral("D"), m_loja->connectionString(),
                QStringLiteral("CURRENT_DATE, CURRENT_DATE"));
    m_dm->executarPasso();
    conferir("D mode");
    // Sales read again whatever their flag, then in 'F' mode: nothing doubled.
    m_loja->isql(QStringLiteral("UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'N'; UPDATE "
                                "TPED_PEDIDOS_CANCELADOS SET TPED_INTEGRADO = 'N'; UPDATE "
                                "TNOT_ITEM_CANCELADO SET TNOT_INTEGRADO = 'N';"));
    definirLoja(QStringLiteral("F"), m_loja->connectionString());
    m_dm->executarPasso();
    conferir("F mode");
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=1\n"));
    m_dm->executarPasso();
    conferir("re-integration");
}

TEST_F(Transacao, ASaleWhoseNumberAStoreRestoredFromAnOlderCopyReusesIsSetAsideNotFlagged)
{
    // Copied: a coupon, an NFC-e coupon and an item cancellation.
    VendaLoja cupom = VendaLoja::cupom(30, 12);
    cupom.hora = QStringLiteral("09:00:00");
    VendaLoja::Item cancelado;
    cancelado.sequencia = 2;
    cancelado.preco = 3;
    cupom.itensCancelados = {cancelado};
    VendaLoja nfce = VendaLoja::cupom(31, 8, QStringLiteral("N"));
    nfce.nnf = 531;
    evento(31, 531, QStringLiteral("100"));
    VendaLoja::gravar(*m_loja, {cupom, nfce, VendaLoja::cupom(32, 5)});
    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao"), 4);
    const QString antes = valor("SELECT string_agg(numero_transacao_uk || ':' || tipo || ':' || "
                                "valor_bruto, ',' ORDER BY id_pk) FROM ttransacao");

    // The store is replaced by an older copy; the same day's new sales reuse the numbers: another
    // coupon 30 (other time and value, another item cancellation), coupon 31 now a plain coupon
    // (another type, same unique key), and coupon 32 as it was.
    m_loja = std::make_unique<StoreDb>();
    definirLoja(QStringLiteral("F"), m_loja->connectionString());
    VendaLoja outro = VendaLoja::cupom(30, 20);
    outro.hora = QStringLiteral("15:00:00");
    cancelado.preco = 6;
    outro.itensCancelados = {cancelado};
    VendaLoja::gravar(*m_loja, {outro, VendaLoja::cupom(31, 9), VendaLoja::cupom(32, 5),
                                VendaLoja::cupom(33, 4)});
    for (int passo = 0; passo < 2; ++passo) {
        m_dm->executarPasso();
        // The central sales stay as they were; only the new coupon 33 joins them.
        EXPECT_EQ(valor("SELECT string_agg(numero_transacao_uk || ':' || tipo || ':' || "
                        "valor_bruto, ',' ORDER BY id_pk) FROM ttransacao WHERE "
                        "numero_transacao_uk <> 33"),
                  antes);
        EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 33"), 1);
        // Nothing flagged that the central database does not hold.
        EXPECT_EQ(flagVenda(30), QStringLiteral("N"));
        EXPECT_EQ(flagVenda(31), QStringLiteral("N"));
        EXPECT_EQ(flagLoja("SELECT TNOT_INTEGRADO FROM TNOT_ITEM_CANCELADO"), QStringLiteral("N"));
        EXPECT_EQ(flagVenda(32), QStringLiteral("S"));
        EXPECT_EQ(flagVenda(33), QStringLiteral("S"));
        // One entry per sale set aside, naming the central sale it met.
        const QByteArray log = m_log.texto();
        EXPECT_EQ(log.count("outra venda com a mesma identidade"), 3) << log.toStdString();
        EXPECT_EQ(log.count("#1 - Erro"), 3) << log.toStdString();
        EXPECT_TRUE(log.contains("hora 09:00:00, bruto 12.0000")) << log.toStdString();
    }
}

TEST_F(Transacao, TwoStoreSalesOfOneIdentityOnOneDayAreSetAsideNamingBothNeverFlagged)
{
    // Coupon 40 sold at 10:00 and again at 11:00, each with its own rows: by their day they are
    // one sale, whose rows cannot be told apart.
    VendaLoja primeira = VendaLoja::cupom(40, 10);
    primeira.hora = QStringLiteral("10:00:00");
    VendaLoja segunda = VendaLoja::cupom(40, 15);
    segunda.hora = QStringLiteral("11:00:00");
    m_loja->isql(comHoras(primeira, todasAs(QStringLiteral("10:00"))) + u'\n' +
                 comHoras(segunda, todasAs(QStringLiteral("11:00"))) + u'\n' +
                 VendaLoja::cupom(41, 5).sql());
    for (int passo = 0; passo < 2; ++passo) {
        m_dm->executarPasso();
        EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 40"), 0);
        EXPECT_EQ(flagLoja("SELECT LIST(TPED_INTEGRADO) FROM TPED_PEDIDO_VENDA WHERE "
                           "TPED_NUMERO_PEDIDO_PK = 40"),
                  QStringLiteral("N,N"));
        EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 41"), 1);
        EXPECT_EQ(flagVenda(41), QStringLiteral("S"));
        // One entry for the identity, naming both.
        const QByteArray log = m_log.texto();
        EXPECT_EQ(log.count("2 vendas com a mesma identidade no dia (a data às 10:00:00, "
                            "11:00:00)"),
                  1)
            << log.toStdString();
        EXPECT_EQ(log.count("#1 - Erro"), 1) << log.toStdString();
    }
}
