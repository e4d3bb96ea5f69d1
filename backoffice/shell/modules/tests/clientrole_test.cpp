#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/shellfixture.h"

#include <gtest/gtest.h>

namespace {

// The main session as a workstation opens it, under the client's role (zemora_app).
class ClientRole : public ShellFixture
{
protected:
    // Runs `sql` in a transaction that is rolled back; the server's refusal, or empty.
    QString refusal(const QString &sql)
    {
        TNTransaction transaction(DM_SYSTEM->DBSession);
        try {
            DM_SYSTEM->DBSession.ExecSQL(sql);
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(ClientRole, WritesWhatTheClientWritesAndNoUpdatePackage)
{
    TNQuery member(&DM_SYSTEM->DBSession,
                   QStringLiteral("SELECT pg_has_role(current_user, 'zemora_app', 'MEMBER') AS "
                                  "app, r.rolsuper AS su FROM pg_roles r WHERE r.rolname = "
                                  "current_user"));
    member.Open();
    ASSERT_TRUE(member.FieldByName(QStringLiteral("APP"))->AsBoolean());
    ASSERT_FALSE(member.FieldByName(QStringLiteral("SU"))->AsBoolean());
    member.Close();

    struct Case
    {
        const char *sql;
        bool allowed;
    };
    const Case cases[] = {
        // The update packages are read, stored only by the schema owner.
        {"SELECT tsys_versao FROM tsys_update", true},
        {"INSERT INTO tsys_update (tsys_update_pk, tsys_versao) VALUES ('OUTRO', 1)", false},
        {"UPDATE tsys_update SET tsys_liberado = 'S', tsys_binarios = NULL", false},
        {"DELETE FROM tsys_update", false},
        // Tables the forms and the login write, one of each area.
        {"UPDATE tund_unidade SET tund_fantasia = tund_fantasia WHERE false", true},
        {"DELETE FROM tcli_cliente WHERE false", true},
        {"DELETE FROM ttes_operadora_cartao WHERE false", true},
        {"DELETE FROM tfis_equipamento_ecf WHERE false", true},
        {"UPDATE tsys_usuario_sessao SET tsys_usuario_fk = tsys_usuario_fk WHERE false", true},
        // A table only the service writes; no table is emptied or altered.
        {"DELETE FROM ttransacao_nfce WHERE false", false},
        {"TRUNCATE tsys_usuario_audit", false},
        {"TRUNCATE tund_unidade", false},
        {"CREATE TRIGGER tr_cliente BEFORE INSERT ON tcli_cliente FOR EACH ROW EXECUTE "
         "FUNCTION suppress_redundant_updates_trigger()",
         false},
    };
    for (const Case &c : cases) {
        const QString error = refusal(QString::fromUtf8(c.sql));
        if (c.allowed)
            EXPECT_TRUE(error.isEmpty()) << c.sql << ": " << error.toStdString();
        else
            EXPECT_TRUE(error.contains(QLatin1String("permission denied")) ||
                        error.contains(QLatin1String("must be owner")))
                << c.sql << ": " << error.toStdString();
    }

    // No table of the schema may be emptied, referenced or given a trigger by the role.
    TNQuery rights(&DM_SYSTEM->DBSession,
                   QStringLiteral("SELECT string_agg(c.relname, ' ') AS t FROM pg_class c "
                                  "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE n.nspname IN ('public', 'work') AND c.relkind = 'r' AND "
                                  "has_table_privilege(c.oid, 'TRUNCATE, REFERENCES, TRIGGER')"));
    rights.Open();
    EXPECT_EQ(rights.FieldByName(QStringLiteral("T"))->AsString(), QString());
}

} // namespace
