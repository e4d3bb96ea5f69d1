// The store's texts and values as the sale pass copies them: exactly, or the sale set aside; and a
// failure of the central server itself, which ends the pass instead of failing every sale.
#include "sap_service/tests/transacaofixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// Renders a text as the lowercase hex of its UTF-8 bytes, the same form PostgreSQL's
// encode(convert_to(..., 'UTF8'), 'hex') gives, so invisible characters can be compared and read
// in a failure message. QChar(0x81), for example, becomes "c281".
QString hex(const QString &texto)
{
    return QString::fromLatin1(texto.toUtf8().toHex());
}

} // namespace

// Each byte WIN1252 leaves undefined, in a free text and in the printer serial (part of the sale's
// key), among good sales; a NUL, which the central columns cannot hold, in either.
TEST_F(Transacao, StoreTextsArriveExactlyAndATextWithANulIsSetAsideWithItsEntry)
{
    struct Caso
    {
        int numero;
        QString serie, observacao;
    };
    // The plain sales 300 and 309 stand at either end of the odd ones. Sale 305 carries 0x9D in
    // its serial, while its free text has a euro sign, which WIN1252 does define, so ordinary
    // conversion is checked next to the undefined bytes.
    const QVector<Caso> copiadas{
        {300, QStringLiteral("ECA"), QStringLiteral("simples")},
        {301, QStringLiteral("EC") + QChar(0x81) + u'F', u'x' + QString(QChar(0x81)) + u'y'},
        // Two sales 302 told apart only by the byte of their serial.
        {302, QStringLiteral("EC") + QChar(0x8D) + u'G', u'x' + QString(QChar(0x8D)) + u'y'},
        {302, QStringLiteral("EC") + QChar(0x8F) + u'H', u'x' + QString(QChar(0x8F)) + u'y'},
        {304, QStringLiteral("EC") + QChar(0x90) + u'J', u'x' + QString(QChar(0x90)) + u'y'},
        {305, QStringLiteral("EC") + QChar(0x9D) + u'L', QStringLiteral("a€b")},
        {309, QStringLiteral("ECZ"), QStringLiteral("simples")}};
    // Here coluna is the central column that the sale's log entry must name. Sale 303 has the NUL
    // in its serial and sale 306 in its free text, so the two entries must name different columns.
    const struct
    {
        int numero;
        QString serie, observacao;
        const char *coluna;
    } recusadas[] = {
        {303, QStringLiteral("EC") + QChar(0) + u'K', QStringLiteral("obs"),
         "TTRANSACAO.NUMERO_SERIE_IMPRESSORA_UK"},
        {306, QStringLiteral("ECN"), u'x' + QString(QChar(0)) + u'y', "TTRANSACAO.OBSERVACAO"}};
    QVector<VendaLoja> vendas;
    for (const Caso &c : copiadas) {
        VendaLoja v = VendaLoja::cupom(c.numero, 5);
        v.serie = c.serie;
        v.observacao = c.observacao;
        vendas << v;
    }
    for (const auto &r : recusadas) {
        VendaLoja v = VendaLoja::cupom(r.numero, 5);
        v.serie = r.serie;
        v.observacao = r.observacao;
        vendas << v;
    }
    VendaLoja::gravar(*m_loja, vendas);

    // Both passes must meet the same expectations. The second one shows that copied sales are not
    // doubled and that the refused ones, still flagged 'N' and met again, add nothing to the log.
    for (int passo = 0; passo < 2; ++passo) {
        SCOPED_TRACE(passo);
        m_dm->executarPasso();
        QStringList esperadas;
        for (const Caso &c : copiadas)
            esperadas
                << QStringLiteral("%1:%2:%3").arg(c.numero).arg(hex(c.serie), hex(c.observacao));
        esperadas.sort();
        EXPECT_EQ(valor(QStringLiteral(
                      "SELECT string_agg(numero_transacao_uk || ':' || "
                      "encode(convert_to(numero_serie_impressora_uk, 'UTF8'), 'hex') || ':' || "
                      "encode(convert_to(observacao, 'UTF8'), 'hex'), ',' ORDER BY 1) FROM "
                      "ttransacao")),
                  esperadas.join(u','));
        // A copied sale here brings one item and one payment, so both counts must equal the seven
        // copied sales. A higher count would mean child rows left behind by a refused sale or
        // written twice.
        EXPECT_EQ(contar(QStringLiteral("ttransacao_item")), copiadas.size());
        EXPECT_EQ(contar(QStringLiteral("ttransacao_recebimentos")), copiadas.size());
        EXPECT_EQ(flagLoja(QStringLiteral("SELECT COUNT(*) FROM TPED_PEDIDO_VENDA WHERE "
                                          "TPED_INTEGRADO = 'S'")),
                  QString::number(copiadas.size()));
        for (const auto &r : recusadas)
            EXPECT_EQ(flagVenda(r.numero), QStringLiteral("N"));
        // One entry per sale set aside, however many passes meet it.
        const QString log = QString::fromUtf8(m_log.texto());
        // The log accumulates over both passes, so the count is still 2 after the second one: one
        // entry for sale 303 and one for sale 306.
        EXPECT_EQ(log.count(QStringLiteral("#1 - Erro ao tentar enviar transação")), 2)
            << log.toStdString();
        for (const auto &r : recusadas) {
            // The search key is store, sale number and PDV, such as "|21|303|2|". It stops before
            // the serial because the serial of sale 303 holds the NUL and is not written to the
            // log as it stands.
            const qsizetype i = log.indexOf(QStringLiteral("|21|%1|2|").arg(r.numero));
            ASSERT_GE(i, 0) << log.toStdString();
            // Takes the text between the last "#1 - " before the key and the key itself, which is
            // this sale's own message. Searching the whole log instead would let the other refused
            // sale's entry satisfy the checks.
            const QString entrada = log.left(i).section(QStringLiteral("#1 - "), -1);
            EXPECT_TRUE(entrada.contains(QLatin1String(r.coluna))) << entrada.toStdString();
            EXPECT_TRUE(entrada.contains(QStringLiteral("caractere nulo")))
                << entrada.toStdString();
        }
        EXPECT_FALSE(log.contains(QChar(0))) << "the entry names the serial legibly";
    }
}

// A value that does not read as its type is the sale's error, not a zero.
TEST_F(Transacao, ATimeThatDoesNotReadIsTheSalesErrorNotMidnight)
{
    QVector<VendaLoja> vendas{VendaLoja::cupom(310, 5), VendaLoja::cupom(311, 5),
                              VendaLoja::cupom(312, 5)};
    // Hour 25 and minute 61 are both out of range. Sales 310 and 312 keep a good time, so the test
    // also shows that the bad value stops neither neighbour.
    vendas[1].hora = QStringLiteral("25:61:00");
    VendaLoja::gravar(*m_loja, vendas);
    m_dm->executarPasso();
    EXPECT_EQ(valor(QStringLiteral("SELECT string_agg(numero_transacao_uk || ' ' || "
                                   "to_char(data_hora_transacao_uk, 'HH24:MI:SS'), ',' ORDER BY 1) "
                                   "FROM ttransacao")),
              QStringLiteral("310 10:11:12,312 10:11:12"));
    EXPECT_EQ(flagVenda(311), QStringLiteral("N"));
    const QString log = QString::fromUtf8(m_log.texto());
    EXPECT_EQ(log.count(QStringLiteral("#1 - Erro ao tentar enviar transação")), 1)
        << log.toStdString();
    // The entry must quote the column and the raw store value, so the bad value can be found
    // without opening the store's database.
    EXPECT_TRUE(log.contains(QStringLiteral("HORA_TRANSACAO_UK: '25:61:00'"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("|21|311|2|SER001|"))) << log.toStdString();
}

// The central server refuses every write (a full disk: SQLSTATE 53100) while a flag row says so.
TEST_F(Transacao, AFailingCentralServerEndsThePassWithOneEntryUntilWritingWorksAgain)
{
    // The row in teste_disco_cheio is the switch: the trigger refuses inserts while it exists.
    // Clearing the table before the insert leaves exactly one row even if the table was already
    // there. The GRANT is needed because the trigger function runs with the rights of whichever
    // role does the insert.
    sqlCentral(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS teste_disco_cheio (cheio boolean); "
        "GRANT SELECT ON teste_disco_cheio TO PUBLIC; DELETE FROM teste_disco_cheio; "
        "INSERT INTO teste_disco_cheio VALUES (true); "
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF EXISTS (SELECT 1 FROM teste_disco_cheio) THEN RAISE EXCEPTION USING ERRCODE = "
        "'53100', MESSAGE = 'could not extend file: No space left on device'; END IF; "
        "RETURN NEW; END $$; "
        "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
        "f_teste()"));
    QVector<VendaLoja> vendas;
    for (int numero = 320; numero < 325; ++numero)
        vendas << VendaLoja::cupom(numero, 5);
    VendaLoja::gravar(*m_loja, vendas);
    // Counts occurrences of a text in the whole log, not entries; the number of entries is checked
    // separately through m_log.entradas().
    const auto entradas = [&](const char *texto) {
        return QString::fromUtf8(m_log.texto()).count(QString::fromUtf8(texto));
    };
    // Five waiting sales over three passes could give fifteen failures. A single entry is
    // expected, so the fault must be remembered between passes as well as ending the current one.
    for (int passo = 0; passo < 3; ++passo)
        m_dm->executarPasso();
    EXPECT_EQ(m_log.entradas().size(), 1) << m_log.texto().data();
    EXPECT_EQ(entradas("No space left on device"), 1);
    EXPECT_EQ(contar(QStringLiteral("ttransacao")), 0);

    sqlCentral(QStringLiteral("DELETE FROM teste_disco_cheio"));
    // The first pass after the repair can write the five sales. The second shows that the recovery
    // is not announced again.
    for (int passo = 0; passo < 2; ++passo)
        m_dm->executarPasso();
    // The two entries are the original failure and the notice that writing works again.
    EXPECT_EQ(m_log.entradas().size(), 2) << m_log.texto().data();
    EXPECT_EQ(entradas("Gravação restabelecida em: "), 1) << m_log.texto().data();
    EXPECT_EQ(valor(QStringLiteral("SELECT string_agg(numero_transacao_uk::text, ',' ORDER BY 1) "
                                   "FROM ttransacao")),
              QStringLiteral("320,321,322,323,324"));
    for (int numero = 320; numero < 325; ++numero)
        EXPECT_EQ(flagVenda(numero), QStringLiteral("S"));
}
