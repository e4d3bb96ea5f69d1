// The demo sets of scripts/run.sh, loaded as it loads them into a database of their own: what the
// client's registers ask of their records holds for every demo record.
#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class DemoSet : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const QString source = TestEnv::sourceDir() + QStringLiteral("/db/central");
        const QString tpl = CentralDb::ensureTemplate(source);
        db = CentralDb::instance().name() + QStringLiteral("_demo");
        run(QStringLiteral("postgres"),
            {QStringLiteral("-c"), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db)});
        CentralDb::createFromTemplate(db, tpl);
        CentralDb::loadDemoSets(db, source);
    }
    static void TearDownTestSuite()
    {
        QByteArray out;
        CentralDb::runPsql(QStringLiteral("postgres"),
                           {QStringLiteral("-c"),
                            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db)},
                           &out);
    }
    static QByteArray run(const QString &database, const QStringList &args)
    {
        QByteArray out;
        if (CentralDb::runPsql(database, args, &out) != 0)
            throw std::runtime_error(args.join(u' ').toStdString() + ": " + out.toStdString());
        return out;
    }
    // The rows of `sql` on the demo database, one line each.
    static std::string rows(const QString &sql)
    {
        return run(db, {QStringLiteral("-c"), sql}).trimmed().toStdString();
    }

    static QString db;
};

QString DemoSet::db;

TEST_F(DemoSet, UsersAndUnitsPassTheirRegistersRules)
{
    // Users: a password of 6 to 10 characters ("Senha deve ter no mínimo 6 caracteres!").
    EXPECT_EQ(rows(QStringLiteral("SELECT string_agg(tsys_usuario_pk || '=' || "
                                  "coalesce(tsys_senha, ''), ', ') FROM tsys_usuario WHERE "
                                  "length(coalesce(tsys_senha, '')) NOT BETWEEN 6 AND 10")),
              "");
    // Units: a type of the unit types' list, company and trade names, address, district, a
    // known postal code, CNPJ and both registrations.
    EXPECT_EQ(
        rows(QStringLiteral(
            "SELECT string_agg(tund_unidade_pk::text, ', ') FROM tund_unidade u WHERE "
            "coalesce(tund_tipo_unidade, '') NOT IN ('O', 'C', 'F', 'I', 'S', 'D', 'E') "
            "OR coalesce(trim(tund_razao_social), '') = '' OR coalesce(trim(tund_fantasia), '') "
            "= '' OR coalesce(trim(tund_endereco), '') = '' OR coalesce(trim(tund_bairro), '') = "
            "'' OR NOT EXISTS (SELECT 1 FROM tloc_cidade_cep c WHERE c.tloc_cidade_cep_pk = "
            "u.tund_cidade_cep_fk) OR coalesce(tund_cnpj, '') = '' OR "
            "coalesce(tund_inscricao_estadual, '') = '' OR coalesce(tund_inscricao_municipal, "
            "'') = ''")),
        "");
    // Every unit's billing date is the day the set was loaded.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FILTER (WHERE tpar_data_faturamento = "
                                  "CURRENT_DATE) || '/' || count(*) FROM tund_unidade LEFT JOIN "
                                  "tpar_faturamento_atacado ON tpar_unidade_fk_pk = "
                                  "tund_unidade_pk")),
              "5/5");
    // Loyalty promotions: factor, extra bonus and its quantity above zero, the end not before
    // the start, a code the register's search (4 digits) finds.
    EXPECT_EQ(rows(QStringLiteral("SELECT string_agg(tmer_promocao_dotz_pk::text, ', ') FROM "
                                  "tmer_promocao_dotz WHERE tmer_fator_bonificacao <= 0 OR "
                                  "tmer_bonificacao_extra <= 0 OR tmer_qtde_bonificao_extra <= 0 "
                                  "OR tmer_data_fim < tmer_data_inicio OR "
                                  "tmer_promocao_dotz_pk > 9999")),
              "");
}

TEST_F(DemoSet, MarketplaceAndOperatorFormsHaveWhatTheyList)
{
    // The stores the marketplace and loyalty-association forms list: units of signed SAP stores.
    EXPECT_EQ(rows(QStringLiteral("SELECT string_agg(s.loja_sap_pk || ':' || "
                                  "coalesce(u.tund_fantasia, '-'), ', ' ORDER BY s.loja_sap_pk) "
                                  "FROM tloja_sap s LEFT JOIN tund_unidade u ON "
                                  "u.tund_unidade_pk = s.loja_zemora_uk WHERE s.assinatura IS "
                                  "NOT NULL")),
              "1002:LOJA CENTRO, 1021:LOJA SUL, 1030:LOJA LESTE");
    // "Imagem Filipeta": an active report layout of the repository; each file's pieces, in
    // order, decode to bytes of the stored MD5.
    EXPECT_EQ(rows(QStringLiteral("SELECT string_agg(tpdv_descricao, ', ') FROM "
                                  "tpdv_utilits_files WHERE tpdv_ativo = 'S' AND tpdv_sequencia "
                                  "= 1 AND upper(tpdv_extensao) = '.FR3'")),
              "FILIPETA_ENTREGA.fr3");
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT string_agg(tpdv_codigo::text, ', ') FROM (SELECT tpdv_codigo, "
                  "max(tpdv_md5) AS md5, decode(string_agg(tpdv_conteudo, '' ORDER BY "
                  "tpdv_sequencia), 'base64') AS bytes, count(*) AS pieces, max(tpdv_sequencia) "
                  "AS last FROM tpdv_utilits_files GROUP BY tpdv_codigo) f WHERE upper(md5(bytes)) "
                  "<> md5 OR pieces <> last")),
              "");
    // Card networks: a code of up to 4 digits (as the network edits take it), the NSU of the
    // form's list, a name, an establishment and the operators accepted.
    EXPECT_EQ(rows(QStringLiteral("SELECT string_agg(ttes_rede_cartao_pk, ', ') FROM "
                                  "ttes_rede_cartao WHERE ttes_rede_cartao_pk !~ '^[0-9]{1,4}$' "
                                  "OR coalesce(ttes_nsu_integracao, '') NOT IN ('A', 'B') OR "
                                  "coalesce(trim(ttes_nome), '') = '' OR "
                                  "coalesce(trim(ttes_id_estabelecimento), '') = '' OR "
                                  "coalesce(ttes_operadoras_aceitas, '') !~ '^[0-9]+(,[0-9]+)*$'")),
              "");
    // Card operators, linked to stores through known networks.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM ttes_operadora_cartao")), "3");
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT count(*) || '/' || count(o.ttes_operadora_cartao_pk) || '/' || "
                  "count(r.ttes_rede_cartao_pk) || '/' || count(u.tund_unidade_pk) FROM "
                  "tlnk_operadora_cartao_unid l LEFT JOIN ttes_operadora_cartao o ON "
                  "o.ttes_operadora_cartao_pk = l.tlnk_oper_cartao_fk_pk LEFT JOIN "
                  "ttes_rede_cartao r ON r.ttes_rede_cartao_pk = l.tlnk_rede_cartao_fk_pk LEFT "
                  "JOIN tund_unidade u ON u.tund_unidade_pk = l.tlnk_unidade_fk_pk")),
              "3/3/3/3");
}

} // namespace
