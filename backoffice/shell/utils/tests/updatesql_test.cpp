/*
 * Checks the update statements that BuildUpdateSQL derives from an edited row, and their effect in
 * the database. The fixture inserts user 7001 and opens it in a cached query; Edit and Post then
 * trigger BeforePost, which writes the statement, and ApplyUpdatesInTransaction sends it. Results
 * are read through a second connection, so a change still waiting in the cache does not count as
 * stored.
 */
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "shell/utils/conversions.h"
#include "testsupport/dbtestutil.h"

#include <gtest/gtest.h>

using Conversions::BuildUpdateSQL;

namespace {

// A user row edited through a cached query whose modify statement BuildUpdateSQL writes before
// each post, as the maintenance forms do.
class UpdateSQLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both keys are removed because one test moves the row from 7001 to 7002; a row left from
        // an earlier run would make the insert or the move collide.
        CentralSql(QStringLiteral(
            "DELETE FROM tsys_usuario WHERE tsys_usuario_pk IN (7001, 7002);"
            "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, tsys_nome, tsys_senha) "
            "VALUES (7001, 1, 'TESTE', 'velha');"));
        session.Connect();
        other = session.NewSession();
        other->Connect();
        query.SetSession(&session);
        query.SetSQL(QStringLiteral("SELECT * FROM TSYS_USUARIO WHERE TSYS_USUARIO_PK = :PK"));
        query.SetCachedUpdates(true);
        query.SetUpdateObject(&updateSql);
        // The statement depends on which fields changed, so it is built anew for each post, while
        // the edited values are at hand.
        query.BeforePost = [this](TNQuery &q) {
            BuildUpdateSQL(q, {QStringLiteral("TSYS_USUARIO_PK")}, updateSql.ModifySQL);
        };
        ASSERT_TRUE(OpenQuery(query, 7001));
    }

    // "nome|senha" of a user as the other connection reads it; empty when there is no row.
    QString stored(int user)
    {
        TNQuery q(other.get(),
                  QStringLiteral("SELECT tsys_nome || '|' || tsys_senha FROM tsys_usuario "
                                 "WHERE tsys_usuario_pk = :PK"));
        q.SetParam(0, user);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0)->AsString();
    }

    void set(const char *field, const QVariant &value)
    {
        query.FieldByName(QString::fromLatin1(field))->SetValue(value);
    }

    // Members are destroyed in reverse order, so the query goes before both sessions.
    TNSession session{CentralParams()};
    std::unique_ptr<TNSession> other;
    TNQuery query;
    TNUpdateSQL updateSql;
};

TEST_F(UpdateSQLTest, WritesOnlyTheChangedColumns)
{
    query.Edit();
    set("TSYS_NOME", QStringLiteral("NOVO NOME"));
    query.Post();
    // The key column is in the set list although it did not change; of the others only the edited
    // name appears.
    EXPECT_EQ(
        updateSql.ModifySQL,
        QStringLiteral("update TSYS_USUARIO set TSYS_USUARIO_PK = :TSYS_USUARIO_PK,"
                       "TSYS_NOME = :TSYS_NOME where TSYS_USUARIO_PK = :OLD_TSYS_USUARIO_PK"));

    // The cached row still holds the password "velha". A statement that set every column would
    // write it back over "nova".
    other->ExecSQL(QStringLiteral("UPDATE tsys_usuario SET tsys_senha = 'nova' "
                                  "WHERE tsys_usuario_pk = 7001"));
    ApplyUpdatesInTransaction(session, {&query});
    EXPECT_EQ(stored(7001), QStringLiteral("NOVO NOME|nova"))
        << "the password changed meanwhile stays";
}

TEST_F(UpdateSQLTest, ChangedKeyIsSetOnceAndMovesTheRow)
{
    query.Edit();
    set("TSYS_USUARIO_PK", 7002);
    set("TSYS_NOME", QStringLiteral("MOVIDO"));
    set("TSYS_NUM_DOCUMENTO", QStringLiteral("123"));
    query.Post();
    // The key is both a key and a changed field, yet appears once in the set list. The where
    // clause uses its OLD_ value, 7001, since the new key 7002 matches no row yet.
    EXPECT_EQ(updateSql.ModifySQL,
              QStringLiteral("update TSYS_USUARIO set TSYS_USUARIO_PK = :TSYS_USUARIO_PK,"
                             "TSYS_NOME = :TSYS_NOME,TSYS_NUM_DOCUMENTO = :TSYS_NUM_DOCUMENTO "
                             "where TSYS_USUARIO_PK = :OLD_TSYS_USUARIO_PK"));
    ApplyUpdatesInTransaction(session, {&query});
    EXPECT_EQ(stored(7001), QString());
    EXPECT_EQ(stored(7002), QStringLiteral("MOVIDO|velha"));

    // A value cleared is a change too; the alias and the quotes of the table name are dropped.
    query.SetSQL(QStringLiteral("SELECT u.* FROM \"tsys_usuario\" u WHERE tsys_usuario_pk = :PK"));
    // Continues with the row moved above, whose document number "123" is what gets cleared.
    ASSERT_TRUE(OpenQuery(query, 7002));
    query.Edit();
    set("TSYS_NUM_DOCUMENTO", QVariant());
    query.Post();
    EXPECT_EQ(updateSql.ModifySQL,
              QStringLiteral("update tsys_usuario set TSYS_USUARIO_PK = :TSYS_USUARIO_PK,"
                             "TSYS_NUM_DOCUMENTO = :TSYS_NUM_DOCUMENTO "
                             "where TSYS_USUARIO_PK = :OLD_TSYS_USUARIO_PK"));
    ApplyUpdatesInTransaction(session, {&query});
    // Asks for IS NULL, so an empty string stored in place of the null would not pass on a
    // database that tells them apart.
    EXPECT_EQ(SelectCount(*other, QStringLiteral("tsys_usuario"),
                          QStringLiteral("tsys_usuario_pk = 7002 AND tsys_num_documento IS NULL")),
              1);
}

TEST_F(UpdateSQLTest, NeedsATableAndKeys)
{
    QString sql;
    // The query has a table here, so the empty key list alone causes the exception; the next case
    // has a key but no table.
    EXPECT_THROW(BuildUpdateSQL(query, {}, sql), std::invalid_argument);
    TNQuery noTable(&session, QStringLiteral("SELECT 1"));
    EXPECT_THROW(BuildUpdateSQL(noTable, {QStringLiteral("ID")}, sql), std::runtime_error);
}

} // namespace
