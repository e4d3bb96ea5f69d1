#include "dbtestutil.h"
#include "ndataset.h"
#include "nsession.h"

#include <gtest/gtest.h>

// The layer's Oracle-like rules on a real server: an empty text is stored as NULL, the date
// style and search path come from the database.
TEST(Session, EmptyTextIsStoredAsNull)
{
    CentralSql(QStringLiteral("CREATE TABLE tdbt_nulls (id integer PRIMARY KEY, texto varchar(20))"));
    TNSession session(CentralParams());
    session.Connect();
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_nulls VALUES (:ID, :TEXTO)"),
                    {{QStringLiteral("id"), 1}, {QStringLiteral("TEXTO"), QString()}});
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_nulls VALUES (:id, :texto)"),
                    {{QStringLiteral("ID"), 2}, {QStringLiteral("texto"), QStringLiteral("")}});
    TNQuery q(&session, QStringLiteral("SELECT count(*) AS n FROM tdbt_nulls WHERE texto IS NULL"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("n"))->AsInteger(), 2);

    TNQuery settings(&session, QStringLiteral("SELECT current_setting('DateStyle') AS ds, "
                                              "to_date('05/04/2026', 'DD/MM/YYYY') = '05/04/2026'::date AS dmy, "
                                              "nvl(NULL::int, 7) AS orafce"));
    settings.Open();
    EXPECT_EQ(settings.FieldByName(QStringLiteral("DS"))->AsString(), QStringLiteral("ISO, DMY"));
    EXPECT_TRUE(settings.FieldByName(QStringLiteral("DMY"))->AsBoolean());
    EXPECT_EQ(settings.FieldByName(QStringLiteral("ORAFCE"))->AsInteger(), 7);
}
