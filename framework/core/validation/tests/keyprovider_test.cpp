#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/nkeysql.h"
#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"

#include <gtest/gtest.h>

namespace {

TEST(TNKey, ParsesLinesAndMovesTheCurrentKey)
{
    struct Case
    {
        const char *line;
        int id;
        QStringList fields;
    };
    // In the second case the text after "=" splits into " T.A", an empty piece, " T.B " and
    // another empty piece; the empty ones go and the blanks around the others stay. "1=" shows
    // that a line can have a valid id and still no fields.
    const Case cases[] = {
        {"0=TTST_SETOR.TTST_SETOR_PK", 0, {"TTST_SETOR.TTST_SETOR_PK"}},
        {" 12 = T.A:: T.B :", 12, {" T.A", " T.B "}},
        {"1=", 1, {}},
        {"A=T.A", -1, {}},
        {"-1=T.A", -1, {}},
        {"T.A", -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TNKey::ParseId(QString::fromUtf8(c.line)), c.id);
        EXPECT_EQ(TNKey::LineFields(QString::fromUtf8(c.line)), c.fields);
    }

    TNKey key;
    // Ids and positions differ on purpose: id 1 is at position 0, id 0 at position 1.
    key.Strings() = {"1=T.NOME", "0=T.PK", "2=T.A:T.B"};
    EXPECT_EQ(key.CurrentKeyId(), 1);
    EXPECT_EQ(key.FindLine(2), 2);
    EXPECT_EQ(key.FindLine(-1), -1);
    EXPECT_EQ(key.KeyInfo(2).Fields, QStringLiteral("T.A:T.B"));
    EXPECT_EQ(key.KeyInfo(7).Index, -1);
    key.MoveKeyFirst(2);
    // A swap, not a rotation: the former first line takes the place of the moved one and "0=T.PK"
    // stays where it was.
    EXPECT_EQ(key.Strings(), QStringList({"2=T.A:T.B", "0=T.PK", "1=T.NOME"}));
    // No line has id 9, so FindLine gives -1 and the order stays.
    key.MoveKeyFirst(9);
    EXPECT_EQ(key.CurrentKeyId(), 2);
}

// An in-memory dataset with the field objects of a query over TTST_SETOR.
std::unique_ptr<TNQuery> setorFields()
{
    // The query is never opened; field objects with an origin are all that CheckKeys looks at.
    auto query = std::make_unique<TNQuery>();
    query->setObjectName(QStringLiteral("FQA_SETOR"));
    query->AddField(QStringLiteral("TTST_SETOR_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TTST_SETOR.TTST_SETOR_PK"));
    TNField *name = query->AddField(QStringLiteral("TTST_NOME"), TNFieldType::String, 40);
    name->SetOrigin(QStringLiteral("TTST_SETOR.TTST_NOME"));
    return query;
}

TEST(TNKeyProvider, CheckKeysReportsEachConfigurationFault)
{
    auto query = setorFields();
    TNKeyProvider provider;
    provider.setObjectName(QStringLiteral("FKM"));

    struct Case
    {
        QStringList lines;
        const char *message;
    };
    // "1=" and "A=..." end in the same message because both give zero fields. The fourth case has
    // well-formed lines, so it gets as far as the origin check, which names the id and the field.
    // The last one passes despite lower case and blanks, since origins are compared trimmed and
    // without regard to case.
    const Case cases[] = {
        {{}, "Key definition is missing in \"FKM\""},
        {{"0=TTST_SETOR.TTST_SETOR_PK", "1="}, "Invalid key definition in \"FKM\""},
        {{"A=TTST_SETOR.TTST_NOME"}, "Invalid key definition in \"FKM\""},
        {{"0=TTST_SETOR.TTST_SETOR_PK", "3=TTST_SETOR.TTST_NOME:TTST_SETOR.TTST_SIGLA"},
         "Key \"ID:3\" defined in \"FKM\" references field \"TTST_SETOR.TTST_SIGLA\" which is "
         "not found in current dataset."},
        {{"0= ttst_setor.ttst_setor_pk ", "1=TTST_SETOR.TTST_NOME"}, nullptr},
    };
    EXPECT_THROW(provider.CheckKeys(), ENKeyException); // no query yet
    provider.SetQuery(query.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('|')).toStdString());
        provider.KeyList().Strings() = c.lines;
        try {
            provider.CheckKeys();
            // Reached only when nothing was thrown, so a case that expects a message fails here.
            // The reverse, an exception in the passing case, fails below against "(passes)".
            EXPECT_EQ(c.message, nullptr);
        } catch (const ENKeyException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message ? c.message : "(passes)"));
        }
    }

    // The key list still holds the valid lines of the last case, so the check gets past them to
    // the missing field objects. This query is destroyed before the provider, whose handler then
    // still has a live object to work on.
    TNQuery bare;
    bare.setObjectName(QStringLiteral("FQ_BARE"));
    provider.SetQuery(&bare);
    try {
        provider.CheckKeys();
        ADD_FAILURE() << "no field objects accepted";
    } catch (const ENKeyException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field objects not found in \"FQ_BARE\""));
    }
}

TEST(TNKeyProvider, BuildSQLRewritesTheQueryText)
{
    // The lower-case "order by" checks that the cut ignores case.
    const QString base = QStringLiteral("SELECT TTST_SETOR_PK, TTST_NOME\nFROM TTST_SETOR\n"
                                        "WHERE TTST_ATIVO = 'S'\norder by 2");
    struct Case
    {
        const char *name;
        TDataOrder order;
        const char *request; // OnRequestSQL's answer; nullptr: no handler
        int builds;
        QString expected;
    };
    // In "request twice" the second build first cuts at "ORDER", then at the remembered request,
    // and adds it again, so it appears once. Its line starts with two blanks, one from BuildSQL
    // and one from the request itself. The empty line at the end comes from the extra line break
    // after the sort fields. "none" builds three times to show that the text no longer changes
    // after the first.
    const Case cases[] = {
        {"ascending", TDataOrder::doAscending, nullptr, 1,
         "SELECT TTST_SETOR_PK, TTST_NOME\nFROM TTST_SETOR\nWHERE TTST_ATIVO = 'S'\n"
         "ORDER BY\nTTST_SETOR.TTST_NOME,TTST_SETOR.TTST_SETOR_PK\n\n"},
        {"request twice", TDataOrder::doAscending, " AND TTST_SETOR_PK > :MINIMO", 2,
         "SELECT TTST_SETOR_PK, TTST_NOME\nFROM TTST_SETOR\nWHERE TTST_ATIVO = 'S'\n"
         "  AND TTST_SETOR_PK > :MINIMO  \n"
         "ORDER BY\nTTST_SETOR.TTST_NOME,TTST_SETOR.TTST_SETOR_PK\n\n"},
        {"descending", TDataOrder::doDescending, nullptr, 1,
         "SELECT TTST_SETOR_PK, TTST_NOME\nFROM TTST_SETOR\nWHERE TTST_ATIVO = 'S'\n"
         "ORDER BY\nTTST_SETOR.TTST_NOME DESC,TTST_SETOR.TTST_SETOR_PK DESC\n\n"},
        {"none", TDataOrder::doNone, nullptr, 3,
         "SELECT TTST_SETOR_PK, TTST_NOME\nFROM TTST_SETOR\nWHERE TTST_ATIVO = 'S'\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNQuery query;
        query.SetSQL(base);
        TNKeyProvider provider;
        provider.SetQuery(&query);
        provider.KeyList().Strings() = {"1=TTST_SETOR.TTST_NOME:TTST_SETOR.TTST_SETOR_PK",
                                        "0=TTST_SETOR.TTST_SETOR_PK"};
        provider.DataOrder = c.order;
        int paramsCalls = 0;
        provider.OnSetParams = [&](TNKeyProvider &, TNQuery &q) {
            ++paramsCalls;
            q.SetParam(QStringLiteral("minimo"), 10);
        };
        if (c.request)
            provider.OnRequestSQL = [&](TNKeyProvider &, QString &sql) {
                sql = QString::fromUtf8(c.request);
            };
        for (int i = 0; i < c.builds; ++i)
            provider.BuildSQL(true);
        EXPECT_EQ(query.SQL(), c.expected);
        // The base text has no parameters, so the handler runs only when the request brings
        // :MINIMO, once per build.
        EXPECT_EQ(paramsCalls, c.request ? c.builds : 0);
        if (c.request) {
            // The value was set before the ORDER BY text was assigned, so this also checks that it
            // survives that second SetSQL. The names differ in case between setting and reading.
            EXPECT_EQ(query.ParamValue(QStringLiteral("MINIMO")).toInt(), 10);
        }
    }
}

TEST(TNKeyProvider, BuildSQLCutsAtTheFirstOrderEvenInsideAName)
{
    TNQuery query;
    query.SetSQL(QStringLiteral("SELECT TFIN_BORDERO, TFIN_NOME FROM TFIN_TITULO"));
    TNKeyProvider provider;
    provider.SetQuery(&query);
    provider.KeyList().Strings() = {"0=TFIN_TITULO.TFIN_NOME"};
    provider.BuildSQL(false);
    EXPECT_EQ(query.SQL(), QStringLiteral("SELECT TFIN_B\n"));
}

// TTST_SETOR in this binary's central database, opened through a session.
class KeyProviderDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The three rows afresh: a test that adds one may have failed before removing it.
        CentralDb::instance().psql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS ttst_setor (ttst_setor_pk integer PRIMARY KEY, "
            "ttst_nome varchar(40) NOT NULL, ttst_sigla varchar(3));"
            "TRUNCATE ttst_setor;"
            "INSERT INTO ttst_setor VALUES (1, 'Vendas', 'VEN'), (2, 'Compras', 'COM'), "
            "(3, 'Fiscal', 'FIS');"));
        session = std::make_unique<TNSession>(CentralParams());
        session->Connect();
        query = std::make_unique<TNQuery>(
            session.get(), QStringLiteral("SELECT TTST_SETOR_PK, TTST_NOME, TTST_SIGLA "
                                          "FROM TTST_SETOR ORDER BY 1"));
        query->setObjectName(QStringLiteral("FQA_SETOR"));
        // Counts opens of the main query only; a search query does not show up here.
        query->AfterOpen = [this](TNQuery &) { ++opens; };
        provider.setObjectName(QStringLiteral("FKA_SETOR"));
        provider.SetQuery(query.get());
        provider.KeyList().Strings() = {"1=TTST_SETOR.TTST_NOME", "0=TTST_SETOR.TTST_SETOR_PK"};
        provider.SearchField = QStringLiteral("TTST_SETOR_PK");
        provider.InfoField = QStringLiteral("TTST_NOME");
    }

    // Members are destroyed in reverse order: the provider before its query, and the query before
    // its session.
    std::unique_ptr<TNSession> session;
    std::unique_ptr<TNQuery> query;
    TNKeyProvider provider;
    int opens = 0;
};

TEST_F(KeyProviderDb, LocateFindsTypedCodesAndReadsTheirInfo)
{
    // The query is still closed, so Locate opens it through Refresh.
    EXPECT_TRUE(provider.Locate(2));
    EXPECT_TRUE(provider.Active());
    EXPECT_EQ(provider.GetInfoText(), QStringLiteral("Compras"));
    EXPECT_EQ(provider.GetSearchValues(), QStringLiteral("2"));
    EXPECT_EQ(provider.GetLocatedValue().toInt(), 2);
    EXPECT_EQ(provider.DataOrder, TDataOrder::doAscending); // restored after the lookup
    // DataOrder is ascending again, but the query was opened while it was doNone, and its own
    // "ORDER BY 1" was cut as well.
    EXPECT_FALSE(query->SQL().contains(QLatin1String("ORDER"), Qt::CaseInsensitive));
    EXPECT_FALSE(provider.Locate(99));

    // Key-list helpers on the located row.
    EXPECT_EQ(GetKeyFieldsText(provider, 1, QLatin1Char(','), true),
              QStringLiteral("TTST_SETOR_PK"));
    EXPECT_EQ(GetKeyTableName(provider), QStringLiteral("TTST_SETOR"));
    EXPECT_EQ(GetKeyFieldName(provider, 0, 0, false), QStringLiteral("TTST_SETOR.TTST_NOME"));
    EXPECT_EQ(GetKeyFieldCount(provider, 0), 1);
    ASSERT_TRUE(provider.Locate(3));
    EXPECT_EQ(GetKeyValuesText(provider, 1, QLatin1Char(';')), QStringLiteral("3"));
    EXPECT_EQ(GetKeyFieldValue(*query, provider, 0, 0), QStringLiteral("Fiscal"));
    query->Close();
    // An inactive query gives an empty text before the key is even checked.
    EXPECT_EQ(GetKeyFieldValue(*query, provider, 0, 0), QString());

    // Several search fields: one value each, read back joined by ";".
    provider.SearchField = QStringLiteral("TTST_SETOR_PK; TTST_SIGLA");
    // The query was closed directly, behind the provider's back; live search reopens it.
    EXPECT_TRUE(provider.Locate(QVariantList{2, QStringLiteral("COM")}));
    EXPECT_EQ(provider.GetSearchValues(), QStringLiteral("2;COM"));
    // Both values exist in the table but in different rows: 2 goes with COM and FIS with 3.
    EXPECT_FALSE(provider.Locate(QVariantList{2, QStringLiteral("FIS")}));
    // The blank after ";" is trimmed, and index 2 lies past the two names.
    EXPECT_EQ(provider.GetSearchFieldName(1), QStringLiteral("TTST_SIGLA"));
    EXPECT_EQ(provider.GetSearchFieldName(2), QString());
}

TEST_F(KeyProviderDb, WithLiveSearchOffLocateSearchesTheLoadedRows)
{
    provider.LiveSearch = false;
    // The first lookup opens the query even with live search off, because there are no loaded rows
    // to search yet.
    ASSERT_TRUE(provider.Locate(1));
    EXPECT_EQ(opens, 1);
    CentralDb::instance().psql(
        QStringLiteral("INSERT INTO ttst_setor VALUES (4, 'Depósito', 'DEP')"));
    // Row 4 is in the table but not among the loaded rows, and the unchanged count shows that
    // nothing was reopened.
    EXPECT_FALSE(provider.Locate(4));
    EXPECT_EQ(opens, 1);

    provider.LiveSearch = true;
    EXPECT_TRUE(provider.Locate(4));
    EXPECT_EQ(provider.GetInfoText(), QStringLiteral("Depósito"));
    EXPECT_EQ(opens, 2);
    CentralDb::instance().psql(QStringLiteral("DELETE FROM ttst_setor WHERE ttst_setor_pk = 4"));
}

TEST_F(KeyProviderDb, SearchQueryLooksUpWithItsOwnParameters)
{
    TNQuery search(session.get(), QStringLiteral("SELECT TTST_SETOR_PK, TTST_NOME FROM "
                                                 "TTST_SETOR WHERE TTST_SIGLA = :SIGLA"));
    provider.SetSearchQuery(&search);
    QString sigla = QStringLiteral("FIS");
    provider.OnSetSearchParams = [&](TNKeyProvider &, TNQuery &params) {
        params.SetParam(QStringLiteral("SIGLA"), sigla);
    };
    EXPECT_TRUE(provider.Locate(3));
    // "Fiscal" can only come from the search query, since the main one was never opened.
    EXPECT_EQ(provider.GetInfoText(), QStringLiteral("Fiscal"));
    EXPECT_FALSE(provider.Locate(1)); // the search query holds only FIS
    EXPECT_EQ(opens, 0);              // the lookup query stays closed
}

TEST_F(KeyProviderDb, ActivationSortsByTheCurrentKeyAndCaptionsItsFields)
{
    provider.SetActive(true);
    // Sorted by name the rows are Compras, Fiscal, Vendas; by primary key Vendas would come first.
    EXPECT_EQ(query->FieldByName(QStringLiteral("TTST_NOME"))->AsString(),
              QStringLiteral("Compras"));
    query->FieldByName(QStringLiteral("TTST_SETOR_PK"))->SetDisplayLabel(QStringLiteral("Código"));
    query->FieldByName(QStringLiteral("TTST_NOME"))->SetDisplayLabel(QStringLiteral("Nome"));
    provider.KeyList().Strings().append(
        QStringLiteral("2=TTST_SETOR.TTST_SETOR_PK:TTST_SETOR.TTST_NOME"));
    EXPECT_EQ(provider.GetKeyCaption(2), QStringLiteral("Código e Nome"));
    QStringList captions;
    provider.GetKeyCaptions(captions);
    // One caption per line in list order, here ids 1, 0 and 2. The last key has two fields, joined
    // by " e ".
    EXPECT_EQ(captions, QStringList({"Nome", "Código", "Código e Nome"}));
    EXPECT_EQ(provider.GetKeyIdAt(2), 2);
    EXPECT_EQ(provider.GetKeyIdAt(3), -1);

    int keyChanges = 0;
    provider.OnKeyChange = [&](TNKeyProvider &) { ++keyChanges; };
    provider.AutoRefresh = true;
    provider.DataOrder = TDataOrder::doDescending;
    provider.SetCurrentKey(0);
    // Key 0 is already current, so this call returns early and the handler has run once.
    // Descending by primary key puts row 3 first.
    provider.SetCurrentKey(0);
    EXPECT_EQ(keyChanges, 1);
    EXPECT_EQ(query->FieldByName(QStringLiteral("TTST_SETOR_PK"))->AsInteger(), 3);
}

// AutoSyncFields: the current key's fields become the first columns, on open and on a key change
// with or without a reopen; a key field matches a query field only as written (case-sensitive).
TEST_F(KeyProviderDb, AutoSyncFieldsPutsTheCurrentKeyFirst)
{
    const auto columns = [&] {
        QStringList names;
        for (const TNField *f : query->FieldList())
            names << f->FieldName();
        return names;
    };
    provider.KeyList().Strings().append(
        QStringLiteral("2=TTST_SETOR.TTST_SIGLA:TTST_SETOR.TTST_NOME"));
    // Accepted on activation, because the origin check ignores case; only the column sync is
    // strict.
    provider.KeyList().Strings().append(QStringLiteral("3=ttst_setor.ttst_sigla"));
    provider.SetActive(true);
    EXPECT_EQ(columns(), QStringList({"TTST_SETOR_PK", "TTST_NOME", "TTST_SIGLA"}))
        << "without AutoSyncFields the query's order stays";

    provider.AutoSyncFields = true;
    provider.Refresh();
    EXPECT_EQ(columns(), QStringList({"TTST_NOME", "TTST_SETOR_PK", "TTST_SIGLA"}));
    // The values move along with their columns: the first row by name is still Compras with key 2.
    EXPECT_EQ(query->FieldByName(QStringLiteral("TTST_NOME"))->AsString(),
              QStringLiteral("Compras"));
    EXPECT_EQ(query->FieldByName(QStringLiteral("TTST_SETOR_PK"))->AsInteger(), 2);

    provider.SetCurrentKey(2); // no reopen
    // The two opens are SetActive and Refresh; without AutoRefresh the key change only moves
    // columns.
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(columns(), QStringList({"TTST_SIGLA", "TTST_NOME", "TTST_SETOR_PK"}));
    provider.SetCurrentKey(3); // written in lower case: nothing moves
    EXPECT_EQ(columns(), QStringList({"TTST_SIGLA", "TTST_NOME", "TTST_SETOR_PK"}));

    provider.AutoRefresh = true;
    provider.SetCurrentKey(0); // reopened in the query's order, then synced
    // The reopen sorts by primary key, so the first row is Vendas with "VEN", and TTST_SETOR_PK
    // already stands first before the sync.
    EXPECT_EQ(opens, 3);
    EXPECT_EQ(columns(), QStringList({"TTST_SETOR_PK", "TTST_NOME", "TTST_SIGLA"}));
    EXPECT_EQ(query->FieldByName(QStringLiteral("TTST_SIGLA"))->AsString(), QStringLiteral("VEN"));
}

TEST_F(KeyProviderDb, AFailedOpenLeavesTheProviderInactive)
{
    // The table does not exist, so Open itself throws.
    query->SetSQL(QStringLiteral("SELECT TTST_SETOR_PK, TTST_NOME FROM TTST_SEM_TABELA"));
    EXPECT_THROW(provider.SetActive(true), std::exception);
    EXPECT_FALSE(provider.Active());
    EXPECT_FALSE(query->Active());

    query->SetSQL(QStringLiteral("SELECT TTST_SETOR_PK FROM TTST_SETOR"));
    // This text opens, but no field objects existed beforehand, so the origin check runs after
    // Open and the provider has to close the query again.
    EXPECT_THROW(provider.SetActive(true), ENKeyException); // TTST_NOME is not a column
    EXPECT_FALSE(provider.Active());
    EXPECT_FALSE(query->Active());
}

TEST_F(KeyProviderDb, FreeingTheQueryClearsTheProvider)
{
    provider.SetActive(true);
    // The destroyed signal of the query triggers the handler installed by SetQuery, which also
    // empties the key list.
    query.reset();
    EXPECT_EQ(provider.Query(), nullptr);
    EXPECT_FALSE(provider.Active());
    EXPECT_EQ(provider.KeyList().Count(), 0);
}

} // namespace
