// The sale pass of the POS-data worker: kinds, mappings, totals, errors and switches.
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/leituraloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/transacaofixture.h"
#include "sap_service/tests/vendaloja.h"
#include "sap_service/transacaofirebird.h"
#include "sap_service/uutils.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

// Runs thirteen sales through one pass and compares each with its row in a table of cases. To add
// a kind, add a row with an unused sale number, since the checks find a sale by its number.
TEST_F(Transacao, EachSaleKindIsCommittedOnlyWhenItsTotalsAndFiscalEventAllowIt)
{
    struct Caso
    {
        const char *nome;
        // Called once to store the sale and again during the checks to read its number and
        // cancelled state, so it must build the same sale each time.
        std::function<VendaLoja()> venda;
        // Stores the fiscal events the sale depends on. Null means the sale has none, and the loop
        // below tests for that before calling.
        std::function<void(Transacao &)> eventos;
        bool copiada;
        // Read only for copied sales, which is why the waiting cases can leave it null.
        const char *tipoCentral;
        const char *filhos; // child table expected to hold one row, or nullptr
    };
    const Caso casos[] = {
        {"P matching", [] { return VendaLoja::cupom(1, 10.5); }, nullptr, true, "P", nullptr},
        {"P item off by 0.0001",
         [] {
             // The header total stays at 10.5 while the item adds up to 10.5001. One
             // ten-thousandth of difference is enough to hold a 'P' sale back.
             auto v = VendaLoja::cupom(2, 10.5);
             v.itens[0].preco = 10.5001;
             return v;
         },
         nullptr, false, nullptr, nullptr},
        {"N without event",
         [] {
             auto v = VendaLoja::cupom(3, 7, QStringLiteral("N"));
             v.nnf = 503;
             return v;
         },
         nullptr, false, nullptr, nullptr},
        {"N authorised",
         [] {
             auto v = VendaLoja::cupom(4, 7, QStringLiteral("N"));
             v.nnf = 504;
             return v;
         },
         [](Transacao &t) { t.evento(4, 504, QStringLiteral("100")); }, true, "N",
         "ttransacao_nfce"},
        {"N voided number 102",
         [] {
             // Status 102 turns the sale into type "NI" in the central database, and no
             // ttransacao_nfce row is expected for it.
             auto v = VendaLoja::cupom(5, 7, QStringLiteral("N"));
             v.nnf = 505;
             return v;
         },
         [](Transacao &t) { t.evento(5, 505, QStringLiteral("102")); }, true, "NI", nullptr},
        {"N cancelled needs 135",
         [] {
             // A cancelled sale already flagged 'S' is still copied, because its cancellation has
             // a flag of its own. It gets both the authorisation (100) and the cancellation (135),
             // and the copy must carry 135.
             auto v = VendaLoja::cupom(6, 7, QStringLiteral("N"));
             v.nnf = 506;
             v.integrado = QStringLiteral("S");
             v.cancelada = true;
             return v;
         },
         [](Transacao &t) {
             t.evento(6, 506, QStringLiteral("100"));
             t.evento(6, 506, QStringLiteral("135"));
         },
         true, "N", "ttransacao_nfce"},
        {"N offline contingency",
         [] {
             // With a contingency key the sale is copied although no event exists, so it has no
             // ttransacao_nfce row either.
             auto v = VendaLoja::cupom(7, 7, QStringLiteral("N"));
             v.nnf = 507;
             v.chave = chaveContingencia();
             return v;
         },
         nullptr, true, "N", nullptr},
        {"SAT authorised", [] { return VendaLoja::cupom(8, 3, QStringLiteral("S")); },
         [](Transacao &t) { t.eventoSat(8, QStringLiteral("A")); }, true, "S", "ttransacao_cfesat"},
        {"SAT cancelled",
         [] {
             auto v = VendaLoja::cupom(9, 3, QStringLiteral("S"));
             v.integrado = QStringLiteral("S");
             v.cancelada = true;
             return v;
         },
         [](Transacao &t) {
             t.eventoSat(9, QStringLiteral("A"));
             t.eventoSat(9, QStringLiteral("C"));
         },
         true, "S", "ttransacao_cfesat"},
        {"SAT voided", [] { return VendaLoja::cupom(10, 3, QStringLiteral("M")); },
         [](Transacao &t) { t.eventoSat(10, QStringLiteral("I")); }, true, "NI", nullptr},
        {"SAT without event", [] { return VendaLoja::cupom(11, 3, QStringLiteral("S")); }, nullptr,
         false, nullptr, nullptr},
        {"R wrong totals",
         [] {
             // The sale has no items and its net value of 99 disagrees with its total of 20, yet
             // it is copied: type 'R' is not held back by the totals check that stops sale 2.
             auto v = VendaLoja::cupom(12, 20, QStringLiteral("R"));
             v.itens.clear();
             v.liquido = 99;
             v.nsu = QStringLiteral("NSU-1");
             return v;
         },
         nullptr, true, "R", nullptr},
        {"SC with consumer",
         [] {
             auto v = VendaLoja::cupom(13, 50, QStringLiteral("SC"));
             v.consumidor = true;
             return v;
         },
         nullptr, true, "SC", "ttransacao_cliente_segcel"},
    };
    QVector<VendaLoja> vendas;
    for (const Caso &c : casos) {
        vendas.append(c.venda());
        if (c.eventos)
            c.eventos(*this);
    }
    VendaLoja::gravar(*m_loja, vendas);
    // One pass handles all thirteen sales together, so the waiting ones must not stop those that
    // can be copied.
    m_dm->executarPasso();
    for (const Caso &c : casos) {
        const int numero = c.venda().numero;
        SCOPED_TRACE(c.nome);
        const QString onde =
            QStringLiteral("ttransacao WHERE numero_transacao_uk = %1").arg(numero);
        EXPECT_EQ(contar(onde), c.copiada ? 1 : 0);
        // For a cancelled sale the flag to check is the one in TPED_PEDIDOS_CANCELADOS. The sale's
        // own flag was 'S' from the start and would prove nothing.
        const bool cancelada = c.venda().cancelada;
        EXPECT_EQ(cancelada ? flagLoja(QStringLiteral(
                                           "SELECT TPED_INTEGRADO FROM TPED_PEDIDOS_CANCELADOS "
                                           "WHERE TPED_NUMERO_CUPOM_PK = %1")
                                           .arg(numero))
                            : flagVenda(numero),
                  c.copiada ? QStringLiteral("S") : QStringLiteral("N"));
        if (!c.copiada)
            continue;
        EXPECT_EQ(valor(QStringLiteral("SELECT tipo FROM ") + onde),
                  QString::fromLatin1(c.tipoCentral));
        // Looks in all three child tables for each copied sale: the expected one must hold one row
        // and the others none. A case with null filhos must therefore have no row in any of them.
        for (const char *filho :
             {"ttransacao_nfce", "ttransacao_cfesat", "ttransacao_cliente_segcel"})
            EXPECT_EQ(contar(QStringLiteral("%1 f JOIN ttransacao t ON t.id_pk = f.transacao_fk_uk "
                                            "WHERE t.numero_transacao_uk = %2")
                                 .arg(QString::fromLatin1(filho))
                                 .arg(numero)),
                      c.filhos && qstrcmp(c.filhos, filho) == 0 ? 1 : 0)
                << filho;
    }
    // The service number belongs to the 'R' sale that supplied it. An ordinary sale must hold NULL
    // there, not an empty text.
    EXPECT_EQ(valor("SELECT nsu_servico FROM ttransacao WHERE numero_transacao_uk = 12"),
              QStringLiteral("NSU-1"));
    EXPECT_EQ(valor("SELECT nsu_servico IS NULL FROM ttransacao WHERE numero_transacao_uk = 1"),
              QStringLiteral("t"));
    EXPECT_EQ(valor("SELECT cidade || '/' || cep FROM ttransacao_cliente_segcel"),
              QStringLiteral("Recife/50000100"));
    // Sale 6 has events 100 and 135, and the stored status must be that of the cancellation.
    EXPECT_EQ(
        valor("SELECT ver_nfe || '|' || cod_status_nfe FROM ttransacao_nfce n JOIN ttransacao t "
              "ON t.id_pk = n.transacao_fk_uk WHERE t.numero_transacao_uk = 6"),
        QStringLiteral("4.0000|135"));

    // No error entry for the waiting sales, one notice each, and none again the same day.
    const QByteArray log = m_log.texto();
    EXPECT_FALSE(log.contains("#1 -")) << log.toStdString();
    // The three notices are for sale 2 (totals differ), sale 3 (no NFC-e event) and sale 11 (no
    // SAT event).
    EXPECT_EQ(log.count("Transação ainda não integrada"), 3) << log.toStdString();
    m_dm->executarPasso();
    EXPECT_EQ(m_log.texto().count("Transação ainda não integrada"), 3);
}

TEST_F(Transacao, HeaderItemsAndPaymentsFollowTheMappings)
{
    // The only tax mapping added here is for situation 'T' at 17 percent. Item a matches it and
    // takes its CFOP and ICMS codes; item b, with situation 'X9', finds no match and must still be
    // copied, with those columns NULL.
    sqlCentral(QStringLiteral(
        "INSERT INTO ttransacao_item_imposto (situacao_tributaria_zemora, aliquota, situacao_icms, "
        "situacao_ipi, cfop, situacao_tributaria) VALUES ('T', 17.00, '00', 'IP1', '5102', "
        "'T17')"));
    VendaLoja v;
    v.numero = 40;
    // A time in this short form is expected to arrive as 00:00:00.
    v.hora = QStringLiteral("9:5");
    v.bruto = 150;
    v.liquido = 150;
    // Discount and surcharge are netted: 5 less 2 leaves a discount of 3.0000 and a surcharge of
    // 0.0000.
    v.desconto = 5;
    v.acrescimo = 2;
    // The change of 10 comes from payment type 1, which occurs twice, as payments 1 and 2. It must
    // be booked once, on payment 2, and leave payment 1 at zero.
    v.troco = 10;
    v.origemTroco = 1;
    v.consumidor = true;
    // A document made of one repeated digit is not copied, so the column stays NULL while the
    // consumer's name is kept.
    v.documentoConsumidor = QStringLiteral("11111111111");
    VendaLoja::Item a;
    a.preco = 100;
    a.aliquota = 17;
    // Two units at 25 give a line total of 50. The missing EAN must arrive as 0 and not as NULL.
    VendaLoja::Item b;
    b.sequencia = 2;
    b.codigo = 2000;
    b.preco = 25;
    b.quantidade = 2;
    b.situacao = QStringLiteral("X9");
    b.ean = QString();
    v.itens = {a, b};
    auto pag = [](int seq, int tipo, double valor) {
        VendaLoja::Pagamento p;
        p.sequencia = seq;
        p.tipo = tipo;
        p.valor = valor;
        return p;
    };
    // For type 7 the card data comes from the bank fields: the digits of "1-2/345" form the NSU
    // 12345, and the agency 33 becomes the network code.
    VendaLoja::Pagamento cartao = pag(3, 7, 20);
    cartao.banco = QStringLiteral("1-2/345");
    cartao.agencia = QStringLiteral("33");
    cartao.conta = QStringLiteral("4111");
    // For type 18 the NSU and the network code come from the TEF fields instead, here 999 and 5.
    VendaLoja::Pagamento tef = pag(4, 18, 20);
    tef.tefNsu = QStringLiteral("999");
    tef.tefRede = QStringLiteral("5");
    v.pagamentos = {pag(1, 1, 50), pag(2, 1, 70), cartao, tef, pag(5, 13, 5)};
    v.gravar(*m_loja);

    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao"), 1) << m_log.texto().toStdString();
    // The trailing 'N' is the central row's own integrada column. It is separate from the store's
    // flag, which the same pass sets to 'S' and which is checked at the end.
    EXPECT_EQ(valor("SELECT to_char(data_hora_transacao_uk, 'HH24:MI:SS') || '|' || valor_desconto "
                    "|| '|' || "
                    "valor_acrescimo || '|' || coalesce(documento_consumidor, '-') || '|' || "
                    "nome_consumidor || '|' || "
                    "versao_interface || '|' || integrada FROM ttransacao"),
              QStringLiteral("00:00:00|3.0000|0.0000|-|Maria|") +
                  TdtmParametros::versaoInterface() + QStringLiteral("|N"));
    // The coalesce calls matter because joining a NULL with || gives NULL, and string_agg skips
    // NULL values. Without them item 2 would vanish from the result instead of showing "-".
    EXPECT_EQ(valor("SELECT string_agg(numero_item_uk || ':' || valor_total || ':' || "
                    "coalesce(cfop, '-') || ':' || "
                    "coalesce(situacao_icms, '-') || ':' || ean, ',' ORDER BY numero_item_uk) FROM "
                    "ttransacao_item"),
              QStringLiteral("1:100.0000:5102:00:7891234567890,2:50.0000:-:-:0"));
    EXPECT_EQ(
        valor(
            "SELECT string_agg(numero_recebimento_uk || ':' || tipo_recebimento || ':' || "
            "valor_recebido || ':' "
            "|| valor_troco || ':' || coalesce(nsu, '-') || ':' || coalesce(codigo_rede, '-'), ',' "
            "ORDER BY numero_recebimento_uk) FROM ttransacao_recebimentos"),
        QStringLiteral("1:1:50.0000:0.0000:-:-,2:1:70.0000:10.0000:-:-,3:7:20.0000:0.0000:12345:33,"
                       "4:18:20.0000:0.0000:999:5,5:13:5.0000:0.0000:-:-"));
    EXPECT_EQ(flagVenda(40), QStringLiteral("S"));
}

// Covers the two cases where the pass must supply a payment itself: an item cancelled within a
// sale, and a sale that has no payment rows.
TEST_F(Transacao, ItemCancellationAndSaleWithoutPaymentsGetTheirSinglePayment)
{
    VendaLoja v = VendaLoja::cupom(50, 30);
    // The sale of 30 is already flagged, so it is not copied again. What arrives under number 50
    // is the cancelled item, as a transaction of type "IC" worth 4.5.
    v.integrado = QStringLiteral("S");
    VendaLoja::Item cancelado;
    cancelado.sequencia = 2;
    cancelado.preco = 4.5;
    v.itensCancelados = {cancelado};
    v.gravar(*m_loja);
    VendaLoja semPagamento = VendaLoja::cupom(51, 12);
    semPagamento.pagamentos.clear();
    semPagamento.gravar(*m_loja);

    m_dm->executarPasso();
    EXPECT_EQ(
        valor("SELECT tipo || '|' || valor_bruto FROM ttransacao WHERE numero_transacao_uk = 50"),
        QStringLiteral("IC|4.5000"));
    // The payment made up for the cancellation has type 99 and the item's value. The join also
    // proves that the item row hangs on the same transaction and is marked as cancelled.
    EXPECT_EQ(
        valor(
            "SELECT r.tipo_recebimento || '|' || r.valor_recebido || '|' || i.cancelado FROM "
            "ttransacao t "
            "JOIN ttransacao_recebimentos r ON r.transacao_fk_uk = t.id_pk JOIN ttransacao_item i "
            "ON i.transacao_fk_uk = t.id_pk WHERE t.numero_transacao_uk = 50"),
        QStringLiteral("99|4.5000|S"));
    // The write-back for a cancelled item goes to its own row in TNOT_ITEM_CANCELADO, since the
    // sale's flag was already 'S'.
    EXPECT_EQ(flagLoja("SELECT TNOT_INTEGRADO FROM TNOT_ITEM_CANCELADO"), QStringLiteral("S"));
    // Without payment rows the sale gets one payment of type 1 for its full value, 12.
    EXPECT_EQ(valor("SELECT r.tipo_recebimento || '|' || r.valor_recebido FROM ttransacao t "
                    "JOIN ttransacao_recebimentos r ON r.transacao_fk_uk = t.id_pk WHERE "
                    "t.numero_transacao_uk = 51"),
              QStringLiteral("1|12.0000"));
}

// Sales sharing a number (other PDV, other day) and a sale far from the others, next to rows of a
// sale already flagged: each copy gets only its own items, payments, card data and consumer.
TEST_F(Transacao, EachSaleGetsOnlyItsOwnStoreRowsAmongSalesSharingItsNumber)
{
    // Payment type 18 is chosen because its NSU reaches the central row, so a distinct NSU shows
    // which sale a payment came from. The distinct totals do the same for the items.
    auto venda = [](int numero, int pdv, int diasAtras, double valor, const QString &nsu) {
        VendaLoja v = VendaLoja::cupom(numero, valor);
        v.pdv = pdv;
        v.data = QDate::currentDate().addDays(-diasAtras);
        v.pagamentos[0].tipo = 18;
        v.pagamentos[0].tefNsu = nsu;
        return v;
    };
    VendaLoja comConsumidor = venda(7, 3, 0, 20, QStringLiteral("222"));
    comConsumidor.consumidor = true;
    // This sale is already flagged, so it must not be copied, but its rows lie between the others
    // in the store and would show up if the reads were matched too loosely.
    VendaLoja copiada = venda(8, 2, 0, 99, QStringLiteral("888"));
    copiada.integrado = QStringLiteral("S");
    VendaLoja::gravar(*m_loja, {venda(7, 2, 0, 10, QStringLiteral("111")), comConsumidor,
                                venda(7, 2, 1, 30, QStringLiteral("333")), copiada,
                                venda(5000, 2, 0, 40, QStringLiteral("444"))});

    m_dm->executarPasso();
    // Both joins yield one line per matching item and payment, so a row attached to the wrong sale
    // would appear as an extra or altered line. The third field is the sale's age in days, which
    // tells apart the two sales 7 of PDV 2.
    EXPECT_EQ(valor("SELECT string_agg(t.numero_transacao_uk || ':' || t.numero_pdv_uk || ':' || "
                    "(current_date - t.data_hora_transacao_uk::date) || ':' || i.valor_total || "
                    "':' || r.nsu || ':' || coalesce(t.nome_consumidor, '-'), ',' ORDER BY "
                    "t.numero_transacao_uk, t.numero_pdv_uk, t.data_hora_transacao_uk) FROM "
                    "ttransacao t JOIN ttransacao_item i ON i.transacao_fk_uk = t.id_pk JOIN "
                    "ttransacao_recebimentos r ON r.transacao_fk_uk = t.id_pk"),
              QStringLiteral("7:2:1:30.0000:333:-,7:2:0:10.0000:111:-,7:3:0:20.0000:222:Maria,"
                             "5000:2:0:40.0000:444:-"))
        << m_log.texto().toStdString();
}

TEST_F(Transacao, PassesAreIdempotentInEveryExtractionMode)
{
    VendaLoja::gravar(*m_loja,
                      {VendaLoja::cupom(60, 5), VendaLoja::cupom(61, 5), VendaLoja::cupom(62, 5)});
    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao"), 3);
    // Keeps the item count of the first pass, so the end of the test can show that re-reading
    // sales did not add child rows to existing ones.
    const int itens = contar("ttransacao_item");
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 3);

    // Central already, store still 'N' (a lost write-back): only flagged.
    m_loja->isql(QStringLiteral(
        "UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'N' WHERE TPED_NUMERO_PEDIDO_PK = 61;"));
    // The pass finds sale 61 already in the central database. It must repair the store's flag
    // without inserting the sale again.
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 3);
    EXPECT_EQ(flagVenda(61), QStringLiteral("S"));

    // 'D' mode re-reads flagged sales of the range.
    definirLoja(QStringLiteral("D"), m_loja->connectionString(),
                QStringLiteral("CURRENT_DATE - 1, CURRENT_DATE + 1"));
    // These sales are flagged 'S' by now, so this pass meets them again only because of the mode
    // and its date range.
    m_dm->executarPasso();
    // The re-integration pass re-reads today's sales whatever their flag.
    definirLoja(QStringLiteral("F"), m_loja->connectionString());
    // The mode goes back to 'F' before this setting is applied, so the next pass re-reads flagged
    // sales because of the re-integration and not because of 'D'.
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=1\n"));
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 3);
    EXPECT_EQ(contar("ttransacao_item"), itens);
    // Sales already present must be recognised without a logged error. If duplicates were reported
    // as failures, the counts above could still be right, but this line would fail.
    EXPECT_FALSE(m_log.texto().contains("Erro"));
}

TEST_F(Transacao, ACentralErrorOnOneSaleIsLoggedAndTheNextSaleIsStillCopied)
{
    // The trigger rejects sale 70 alone, whatever its content, so the failure comes from the
    // central database and not from a check made on the store's data.
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 70 THEN RAISE EXCEPTION 'falha forçada'; END IF; RETURN NEW; "
        "END $$; "
        "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
        "f_teste()"));
    VendaLoja::cupom(70, 5).gravar(*m_loja);
    VendaLoja::cupom(71, 5).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 71"), 1);
    EXPECT_EQ(flagVenda(70), QStringLiteral("N"));
    EXPECT_EQ(flagVenda(71), QStringLiteral("S"));
    const QString log = QString::fromUtf8(m_log.texto());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Mensagem: #1 - Erro ao tentar enviar transação para o Oracle.\r\n"
                       "Mensagem de Erro: ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("falha forçada")));
    // The entry ends with a line that identifies the sale: store 21, number 70, PDV 2, serial,
    // date as dd/MM/yyyy and type. The line breaks on both sides are part of the expected layout.
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nSeq1Par30 p1|F||21|70|2|SER001|") +
                             QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                             QStringLiteral("|P|N tp:P\r\n")))
        << log.toStdString();
    ASSERT_FALSE(m_log.entradas().isEmpty());
    // The entry carries the numbers given to the worker. The 1021 here is the store's central key,
    // while the 21 in the text above is the store number kept with the sale.
    EXPECT_EQ(m_log.entradas().value(0).loja, 1021);
    EXPECT_EQ(m_log.entradas().value(0).thread, 77);
}

// The statement's rows are accepted but its commit fails: the sale is neither central nor flagged.
TEST_F(Transacao, ASaleWhoseCommitFailsIsLoggedAndNotFlagged)
{
    // A deferred constraint trigger runs at COMMIT, so the insert itself succeeds and the error
    // appears only when the transaction ends. Returning NULL is harmless, as PostgreSQL ignores
    // the result of an AFTER row trigger.
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 72 THEN RAISE EXCEPTION 'falha no commit'; END IF; "
        "RETURN NULL; END $$; "
        "CREATE CONSTRAINT TRIGGER tr_teste AFTER INSERT ON ttransacao DEFERRABLE INITIALLY "
        "DEFERRED FOR EACH ROW EXECUTE FUNCTION f_teste()"));
    // Sales 73 and 74 show that the connection can still be used after a failed commit and that
    // the failure is not carried over to them.
    for (int numero : {72, 73, 74})
        VendaLoja::cupom(numero, 5).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 72"), 0);
    // The store flag may be set only once the central commit has succeeded. Flagging sale 72
    // earlier would lose it, since an ordinary pass does not read flagged sales again.
    EXPECT_EQ(flagVenda(72), QStringLiteral("N"));
    for (int numero : {73, 74}) {
        EXPECT_EQ(contar(QStringLiteral("ttransacao WHERE numero_transacao_uk = %1").arg(numero)),
                  1);
        EXPECT_EQ(flagVenda(numero), QStringLiteral("S"));
    }
    const QString log = QString::fromUtf8(m_log.texto());
    EXPECT_EQ(log.count(QStringLiteral("#1 - Erro ao tentar enviar transação")), 1)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("falha no commit")));
    EXPECT_TRUE(log.contains(QStringLiteral("|21|72|2|SER001|"))) << log.toStdString();
}

TEST_F(Transacao, GrossAboveTheMaximumAndAnUnreachableStoreCopyNothing)
{
    // The limit is written with a decimal comma and is inclusive: 100.01 is left in the store and
    // 100 is copied.
    configurar(QStringLiteral("[Centralizador]\nValorMaximoCupom=100,00\n"));
    VendaLoja::cupom(80, 100.01).gravar(*m_loja);
    VendaLoja::cupom(81, 100).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 80"), 0);
    EXPECT_EQ(flagVenda(80), QStringLiteral("N"));
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 81"), 1);

    // Sale 82 is stored in the reachable database before the address is changed, so it would be
    // ready to copy if the worker used the old address.
    VendaLoja::cupom(82, 1).gravar(*m_loja);
    definirLoja(QStringLiteral("F"), QStringLiteral("127.0.0.1/1:/nada.gdb"));
    // m_dm has already run a pass against the reachable store, so a new worker is used, which has
    // to open its connections at the new address.
    auto outro = std::make_unique<TdtmTransacaoLoja>(*m_parametros, m_log.escrita());
    outro->setInfoLoja(1021, 78);
    // This call and the pass below both meet the unreachable server, and together they may leave
    // only one log entry.
    EXPECT_FALSE(outro->abrirConexoes());
    outro->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 82"), 0);
    // The unreachable server is logged once, however often it was tried.
    ASSERT_EQ(m_log.entradas().size(), 1) << m_log.texto().toStdString();
    EXPECT_TRUE(m_log.entradas()[0].mensagem.startsWith(
        "Erro ao tentar conectar em: 127.0.0.1/1:/nada.gdb\r\nMensagem de Erro: O servidor "
        "127.0.0.1 não pôde ser alcançado na porta 1"))
        << m_log.texto().toStdString();
}

// Two workers side by side in one process, each on its own configuration and log: each selects
// by its own settings and its entries go to its own log only.
TEST_F(Transacao, TwoWorkersSideBySideUseTheirOwnConfigurationAndLog)
{
    // The second store has its own database and is registered under central key 1022 and store
    // number 22, so the two workers share the central database but no store.
    StoreDb outra;
    sqlCentral(
        QStringLiteral(
            "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, "
            "tipo_extracao, assinatura) VALUES (1022, 22, '%1', 'S', 'F', 'b')")
            .arg(outra.connectionString()));
    // The trigger looks at the sale number alone, so sale 70 fails for both stores and gives each
    // worker one error to log.
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 70 THEN RAISE EXCEPTION 'falha forçada'; END IF; RETURN NEW; "
        "END $$; "
        "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
        "f_teste()"));
    // Both stores get the same two sales, told apart only by the store number. Sale 71 is worth
    // 150, above the second worker's limit of 100, and the first worker must not apply that limit.
    for (const auto &[banco, loja] : {std::pair{m_loja.get(), 21}, std::pair{&outra, 22}}) {
        for (const auto &[numero, total] : {std::pair{70, 5.0}, std::pair{71, 150.0}}) {
            VendaLoja v = VendaLoja::cupom(numero, total);
            v.loja = loja;
            v.gravar(*banco);
        }
    }
    // The second worker's configuration caps the coupon at 100.
    QTemporaryDir pasta;
    escreverArquivo(pasta.path() + "/ParametrosSistema.ini",
                    (secaoOracle() + "[Loja]\nAtivaTransacao=1\n[Centralizador]\n"
                                     "ValorMaximoCupom=100,00\n")
                        .toUtf8());
    TdtmParametros::Opcoes o;
    o.pasta = pasta.path();
    o.timer = false;
    // The configuration and the second log are declared before the threads, which are joined
    // within this scope, so both outlive the workers that use them.
    const TdtmParametros limitada(o);
    LogMemoria outroLog;

    // Each worker is created, run and destroyed inside its own thread, because a Qt SQL connection
    // may be used only by the thread that created it.
    std::thread primeiro([&] {
        TdtmTransacaoLoja dm(*m_parametros, m_log.escrita());
        dm.setInfoLoja(1021, 1);
        dm.executarPasso();
    });
    std::thread segundo([&] {
        TdtmTransacaoLoja dm(limitada, outroLog.escrita());
        dm.setInfoLoja(1022, 2);
        dm.executarPasso();
    });
    primeiro.join();
    segundo.join();

    // Of the four sales one arrives: both sales 70 are rejected by the trigger, and sale 71 of
    // store 22 exceeds that worker's limit.
    EXPECT_EQ(valor("SELECT string_agg(numero_loja_uk || ':' || numero_transacao_uk, ',' "
                    "ORDER BY numero_loja_uk) FROM ttransacao"),
              QStringLiteral("21:71"));
    const struct
    {
        const LogMemoria &log;
        std::int32_t loja, thread;
        const char *venda;
    } casos[] = {{m_log, 1021, 1, "||21|70|"}, {outroLog, 1022, 2, "||22|70|"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.loja);
        const QByteArray texto = c.log.texto();
        // Exactly one error in each log means that neither worker lost its entry and neither
        // received the other's.
        EXPECT_EQ(texto.count("#1 - Erro ao tentar enviar"), 1) << texto.data();
        EXPECT_TRUE(texto.contains(c.venda)) << texto.data();
        // Checks the store and thread numbers of all entries, so a notice of another kind sent to
        // the wrong log would be caught too.
        for (const LogMemoria::Entrada &e : c.log.entradas()) {
            EXPECT_EQ(e.loja, c.loja);
            EXPECT_EQ(e.thread, c.thread);
        }
    }
}

TEST_F(Transacao, SwitchingTheStoreOffBetweenTwoSalesEndsThePass)
{
    // Sale 90's insert waits on an advisory lock this test holds: the store is switched off while
    // the pass is inside sale 90, and only then is the lock released.
    QSqlDatabase trava = CentralDb::instance().open(QStringLiteral("trava"));
    // A session-level advisory lock belongs to the connection that took it, so this query must
    // stay open and be the one that releases it.
    QSqlQuery q(trava);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT pg_advisory_lock(4290)")));
    // The trigger takes the lock for its transaction, so it is freed by itself when sale 90
    // commits or rolls back.
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 90 THEN PERFORM pg_advisory_xact_lock(4290); END IF; "
        "RETURN NEW; END $$; "
        "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
        "f_teste()"));
    VendaLoja::cupom(90, 5).gravar(*m_loja);
    VendaLoja::cupom(91, 5).gravar(*m_loja);
    std::thread passo([&] {
        m_dm->executarPasso();
        m_dm.reset(); // its connections belong to this thread
    });
    // Polls until some session is waiting for the lock, which proves that the pass is inside the
    // insert of sale 90. The database filter is needed because pg_locks lists the locks of the
    // whole server.
    const bool esperando = aguardar(
        [&] {
            return q.exec(QStringLiteral(
                       "SELECT 1 FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                       "WHERE l.locktype = 'advisory' AND l.objid = 4290 AND NOT l.granted "
                       "AND d.datname = current_database()")) &&
                   q.next();
        },
        20000);
    // This must not be an ASSERT: leaving the test here would destroy a thread that has not been
    // joined, which ends the whole process.
    EXPECT_TRUE(esperando) << "the pass never reached sale 90";
    // The switch is changed in the central table and the parameters are reloaded before the lock
    // is released. Releasing first would let the pass go on to sale 91 while the store still
    // counted as active.
    sqlCentral(QStringLiteral("UPDATE tloja_sap SET ativa_transacao = 'N'"));
    m_parametros->carregarParametrosSistema();
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT pg_advisory_unlock(4290)")));
    passo.join();
    // The query and the database handle must be let go before removeDatabase, as Qt warns about a
    // connection still in use and leaves its queries invalid.
    q = QSqlQuery();
    trava = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("trava"));
    // The sale in progress is completed, not abandoned. The switch takes effect before the next
    // one, which stays in the store with its flag at 'N'.
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 90"), 1);
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 91"), 0);
    EXPECT_EQ(flagVenda(91), QStringLiteral("N"));
}

// Separators are dropped and the remaining digits are read in order as one number. A text without
// digits gives 0, so the result alone does not tell "abc" from "0".
TEST(TransacaoUtil, DigitsOfATextFormTheNumber)
{
    EXPECT_EQ(TdtmTransacaoLoja::somenteDigitos(QStringLiteral("1-2/345")), 12345);
    EXPECT_EQ(TdtmTransacaoLoja::somenteDigitos(QStringLiteral("abc")), 0);
}

// ---- store event flows ------------------------------------------------------------------------
