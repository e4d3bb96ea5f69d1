#include "core/clock.h"
#include "sap_service/rfc/dtmcadastrousuariorfc.h"
#include "sap_service/rfc/tests/sapstandin.h"
#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <thread>

using namespace SapStandIn;

namespace {

// Compared with startsWith(), because the cause of the failure follows it in the log.
const QString ErroCadastro = QStringLiteral(
    "Erro ao tentar enviar um cadastro de usuário para a RFC.\r\nMensagem de Erro: ");

// Operator 10 (code 4711) works in stores 1021 (active) and 1030 (inactive link); operator 11
// (code 4712) has no link.
class CadastroUsuarioRFC : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name has a non-ASCII letter and the password has markup characters, so the tests
        // also cover encoding and escaping. 'S' in `alterado` marks the operator as pending.
        exec(QStringLiteral(R"(
            TRUNCATE tcadastro_usuario_loja, tcadastro_usuario CASCADE;
            INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro,
                                           proprietario, alterado)
                 VALUES (10, 4711, 'JOÃO DA SILVA', 3, 'S3nh@<1>', '2026-11-02', 98, 'S');
            INSERT INTO tcadastro_usuario_loja (id_pk, cadastro_usuario_fk, loja_fk,
                                                data_associacao, inativo)
                 VALUES (1, 10, 1021, '2026-11-03', 'N'), (2, 10, 1030, '2026-11-04', 'S');)"));
        // The fixed day turns up in the envelope as DT_ALTERACAO, 20261211.
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 11), QTime(9, 30)); });
    }
    // Drops the fixed source, which would otherwise outlast the test.
    void TearDown() override { Clock::setSource({}); }

    // Reads the flag back from the database: 'S' while the operator waits to be sent, 'N' once it
    // is settled.
    static QString alterado(int id)
    {
        return valor(QStringLiteral("SELECT alterado FROM tcadastro_usuario WHERE id_pk = %1")
                         .arg(id))
            .toString();
    }
    // Child texts in document order, so that they line up with the names nomesFilhos() returns.
    static QStringList textos(pugi::xml_node item)
    {
        QStringList values;
        for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling())
            values << QString::fromUtf8(c.text().get());
        return values;
    }

    // Pairs of log number and message; the sender's environment holds its address.
    Log m_log;
};

} // namespace

TEST_F(CadastroUsuarioRFC, SendsOperatorWithStoreLinksAndClearsTheFlag)
{
    // Operator 11 adds a NULL profile and no store link; operator 12 is not pending and must not
    // be sent, hence two requests below.
    exec(QStringLiteral(
        "INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro, "
        "proprietario, alterado) VALUES (11, 4712, 'MARIA', NULL, 'x', '2026-10-01', 98, 'S'),"
        " (12, 4713, 'JÁ ENVIADO', 1, 'y', '2026-10-01', 98, 'N');"));
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoUsuario("S")});
    TdtmCadastroUsuarioRFC dm(env(sap, &m_log));
    dm.integrarUsuario();

    const auto requests = sap.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The order in which the operators are sent is not fixed here, so operator 10's request is
    // found by its code.
    const bool firstIs10 = requests[0].body.find("4711") != std::string::npos;
    const auto &r10 = requests[firstIs10 ? 0 : 1];
    EXPECT_EQ(r10.header("SOAPAction"), "\"http://sap.com/ZPDV_RFC_I001\"");
    // The space, "?" and "=" would break the query string if the password were not
    // percent-encoded.
    EXPECT_EQ(r10.query.find("sap-password")->second, "p@ss wörd?=1");

    pugi::xml_document doc;
    const pugi::xml_node f = funcao(doc, r10.body, "urn:ZPDV_RFC_I001");
    EXPECT_EQ(nomesFilhos(f), QStringList({"TG_CENTRO", "TG_OPERADOR", "TG_RETORNO"}));
    EXPECT_EQ(nomesFilhos(f.child("TG_OPERADOR")), QStringList({"item"}));
    const pugi::xml_node o = f.child("TG_OPERADOR").child("item");
    EXPECT_EQ(nomesFilhos(o), QStringList({"MANDT", "CODIGO", "NOME", "COD_PERFIL", "LOGIN_PDV",
                                           "SENHA_PDV", "DT_INICIO", "US_INCLUSAO", "DT_INCLUSAO",
                                           "US_ALTERACAO", "DT_ALTERACAO"}));
    // Read against the names above: CODIGO and LOGIN_PDV both carry the code, DT_INICIO and
    // DT_INCLUSAO both carry data_cadastro, and 98 is the owner. Dates are written as yyyymmdd.
    EXPECT_EQ(textos(o), QStringList({"300", "4711", "JOÃO DA SILVA", "3", "4711", "S3nh@<1>",
                                      "20261102", "98", "20261102", "98", "20261211"}));
    const pugi::xml_node centros = f.child("TG_CENTRO");
    EXPECT_EQ(nomesFilhos(centros), QStringList({"item", "item"}));
    EXPECT_EQ(nomesFilhos(centros.first_child()),
              QStringList({"MANDT", "WERKS", "CODIGO_OPERADOR", "DT_ASSOCIACAO", "INATIVO",
                           "US_INCLUSAO", "DT_INCLUSAO", "US_ALTERACAO"}));
    // The link's 'N' is sent as a blank in INATIVO. DT_ASSOCIACAO comes from the link, DT_INCLUSAO
    // from the operator.
    EXPECT_EQ(textos(centros.first_child()),
              QStringList({"300", "1021", "4711", "20261103", " ", "98", "20261102", "98"}));
    // An inactive link is sent too, marked "S", rather than left out.
    EXPECT_EQ(textos(centros.last_child()),
              QStringList({"300", "1030", "4711", "20261104", "S", "98", "20261102", "98"}));
    EXPECT_TRUE(nomesFilhos(f.child("TG_RETORNO")).isEmpty());

    pugi::xml_document doc11;
    const pugi::xml_node f11 = funcao(doc11, requests[firstIs10 ? 1 : 0].body, "urn:ZPDV_RFC_I001");
    // Without links the part holds no items, and the NULL profile goes out as "0".
    EXPECT_TRUE(nomesFilhos(f11.child("TG_CENTRO")).isEmpty());
    EXPECT_EQ(texto(f11.child("TG_OPERADOR").child("item"), "COD_PERFIL"), QStringLiteral("0"));

    EXPECT_EQ(alterado(10), QStringLiteral("N"));
    EXPECT_EQ(alterado(11), QStringLiteral("N"));
    EXPECT_EQ(valor(QStringLiteral("SELECT xml_envio FROM tcadastro_usuario WHERE id_pk = 10"))
                  .toString()
                  .toStdString(),
              r10.body);
    EXPECT_EQ(valor(QStringLiteral("SELECT xml_retorno FROM tcadastro_usuario WHERE id_pk = 10"))
                  .toString()
                  .toStdString(),
              retornoUsuario("S"));
    EXPECT_TRUE(m_log.empty());

    // Both flags are now 'N', so a second pass finds nothing to send and the count stays at 2.
    dm.integrarUsuario();
    EXPECT_EQ(sap.requests().size(), 2u);
}

TEST_F(CadastroUsuarioRFC, OutcomeOfEachKindOfAnswer)
{
    // One answer of SAP with the flag, log text and stored answer it must lead to.
    struct Case
    {
        const char *name;
        HttpStandIn::Response response;
        const char *alterado;
        QString logStart; // "" when nothing is logged
        bool xmlRetorno;
    };
    const Case cases[] = {
        {"rejected", {200, retornoUsuario("E")}, "N", ErroCadastro, true},
        // A fault is no verdict: the operator stays pending with what was exchanged.
        {"fault",
         {500, falha("Operador inválido", "ERRO", "Inválido", "5")},
         "S",
         ErroCadastro,
         true},
        {"http 500 without answer", {500, ""}, "S", ErroCadastro, false},
    };
    for (const Case &c : cases) {
        // Called again by hand for each case: it refills the tables, which puts the flag back to
        // 'S' and removes the answer stored by the case before.
        SetUp();
        m_log.clear();
        HttpStandIn sap;
        sap.setResponse(Path, c.response);
        TdtmCadastroUsuarioRFC dm(env(sap, &m_log));
        dm.integrarUsuario();
        // A rejection is a verdict, so it clears the flag although it is logged; the fault and the
        // empty 500 leave the operator pending.
        EXPECT_EQ(alterado(10), QLatin1String(c.alterado)) << c.name;
        // The fault's body is stored although the call failed; an empty body leaves the column
        // NULL.
        EXPECT_EQ(valor(QStringLiteral("SELECT xml_retorno IS NOT NULL FROM tcadastro_usuario "
                                       "WHERE id_pk = 10"))
                      .toBool(),
                  c.xmlRetorno)
            << c.name;
        ASSERT_FALSE(m_log.empty()) << c.name;
        EXPECT_EQ(m_log[0].first, 0) << c.name;
        EXPECT_TRUE(m_log[0].second.startsWith(c.logStart))
            << c.name << ": " << m_log[0].second.toStdString();
    }
}

TEST_F(CadastroUsuarioRFC, TheSqlToolsRoleReadsTheAnswerButNoPassword)
{
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoUsuario("S")});
    TdtmCadastroUsuarioRFC dm(env(sap, &m_log));
    dm.integrarUsuario();
    ASSERT_EQ(sap.requests().size(), 1u);
    // Makes sure the password really is in the envelope, escaped; otherwise the refusals below
    // would prove nothing.
    ASSERT_NE(sap.requests()[0].body.find("<SENHA_PDV>S3nh@&lt;1&gt;</SENHA_PDV>"),
              std::string::npos);
    // The service's own reading of the envelope is unchanged.
    ASSERT_EQ(valor(QStringLiteral("SELECT xml_envio FROM tcadastro_usuario WHERE id_pk = 10"))
                  .toString()
                  .toStdString(),
              sap.requests()[0].body);

    // Runs the statement through psql as the query role; a refused one surfaces as
    // std::runtime_error.
    const auto asTool = [](const QString &sql) {
        return QString::fromUtf8(
            TestRoles::psqlAs(TestEnv::pgConsultaUser(), TestEnv::pgConsultaPassword(), sql));
    };
    // Three routes to the same column: by name, through the whole row, and through a function that
    // runs a query given as text. PostgreSQL must apply the column's permission to each.
    const char *const refused[] = {
        "SELECT xml_envio FROM tcadastro_usuario",
        "SELECT u FROM tcadastro_usuario u",
        "SELECT query_to_xml('select xml_envio from tcadastro_usuario', true, false, '')",
    };
    for (const char *sql : refused) {
        try {
            const QString out = asTool(QString::fromUtf8(sql));
            // Records the failure without leaving the test, so the remaining statements are still
            // tried.
            ADD_FAILURE() << sql << " was answered: " << out.toStdString();
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("permission denied"), std::string::npos)
                << sql << ": " << e.what();
        }
    }
    // Everything else of the row, the answer included, is there for the diagnosis.
    const QString readable =
        asTool(QStringLiteral("SELECT concat_ws('|', id_pk, codigo, nome, perfil, data_cadastro, "
                              "proprietario, alterado, xml_retorno) FROM tcadastro_usuario "
                              "WHERE id_pk = 10"))
            .trimmed();
    // The values follow the order of concat_ws(), with the answer last; the check on the end
    // relies on that.
    EXPECT_TRUE(readable.startsWith(QStringLiteral("10|4711|JOÃO DA SILVA|3|2026-11-02|98|N|")))
        << readable.toStdString();
    EXPECT_TRUE(readable.endsWith(QString::fromStdString(retornoUsuario("S")).trimmed()))
        << readable.toStdString();
    EXPECT_FALSE(readable.contains(QStringLiteral("S3nh"))) << readable.toStdString();
}

TEST_F(CadastroUsuarioRFC, TransportFailureKeepsTheOperatorPending)
{
    TdtmCadastroUsuarioRFC dm(env(urlSemServidor(), &m_log));
    dm.integrarUsuario();
    EXPECT_EQ(alterado(10), QStringLiteral("S"));
    // Nothing reached SAP, so no envelope is recorded and the flag stays 'S' for the next pass.
    EXPECT_TRUE(
        valor(QStringLiteral("SELECT xml_envio FROM tcadastro_usuario WHERE id_pk = 10")).isNull());
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].first, 0);
    EXPECT_TRUE(m_log[0].second.startsWith(ErroCadastro)) << m_log[0].second.toStdString();
}

TEST_F(CadastroUsuarioRFC, OperatorChangedDuringTheCallIsSentAgain)
{
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoUsuario("S")});
    sap.hold(); // the answer waits while the operator is changed
    TdtmCadastroUsuarioRFC dm(env(sap, &m_log));

    std::thread change([&sap] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (sap.waiting() == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        {
            // Qt ties a connection to the thread that opened it, and removeDatabase() needs every
            // object using it gone first, hence the connection of its own and the inner block.
            QSqlDatabase db = CentralDb::instance().open(QStringLiteral("changer"));
            QSqlQuery(db).exec(QStringLiteral("UPDATE tcadastro_usuario SET nome = "
                                              "'JOÃO S. SILVA', alterado = 'S' WHERE id_pk = 10"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("changer"));
        // Lets the held answer go only after the update is in the database.
        sap.release();
    });
    dm.integrarUsuario();
    change.join();
    // SAP accepted the older data, yet the flag set during the call must survive; clearing it
    // would lose the new name.
    EXPECT_EQ(alterado(10), QStringLiteral("S"));

    sap.setResponse(Path, {200, retornoUsuario("S")});
    dm.integrarUsuario();
    const auto requests = sap.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The second pass reads the row afresh, sends the new name and, with no change in between,
    // clears the flag.
    EXPECT_NE(requests[1].body.find("JOÃO S. SILVA"), std::string::npos);
    EXPECT_EQ(alterado(10), QStringLiteral("N"));
}

TEST_F(CadastroUsuarioRFC, SelectionAndConnectionErrorsUseTheirLogNumbers)
{
    RfcSenderEnv e = env(urlSemServidor(), &m_log);
    // Replaces only the database settings, with a port where no database is expected, so the pass
    // fails while connecting.
    e.conexaoOracle = [] {
        RConexaoOracle c = conexaoOracle();
        c.HostOracle = QStringLiteral("127.0.0.1:1");
        c.InstanceOracle = QStringLiteral("central");
        return c;
    };
    TdtmCadastroUsuarioRFC unreachable(e);
    unreachable.integrarUsuario();
    // ASSERT rather than EXPECT, since the lines below read the first entry.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].first, 777);
    EXPECT_TRUE(m_log[0].second.startsWith(QStringLiteral("Erro ao tentar conectar em: ")));

    // The selection fails: its column is gone.
    m_log.clear();
    exec(QStringLiteral("ALTER TABLE tcadastro_usuario RENAME COLUMN alterado TO alterado_x"));
    TdtmCadastroUsuarioRFC dm(env(urlSemServidor(), &m_log));
    dm.integrarUsuario();
    // Restored before the checks: a failed ASSERT leaves the test at once, and later tests would
    // miss the column.
    exec(QStringLiteral("ALTER TABLE tcadastro_usuario RENAME COLUMN alterado_x TO alterado"));
    ASSERT_EQ(m_log.size(), 1u);
    // The failed selection has its own number, apart from the 777 of a failed connection and the 0
    // of a failed operator.
    EXPECT_EQ(m_log[0].first, 555);
    EXPECT_TRUE(m_log[0].second.startsWith(
        QStringLiteral("Erro ao tentar enviar um usuário para a RFC.\r\nMensagem de Erro: ")));
}
