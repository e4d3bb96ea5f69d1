/*
 * Builds a throwaway table in a test store, checks the database's own dialect and character set,
 * then writes one row through Qt SQL and reads it back to compare text, padding and stored byte
 * count.
 */
#include "testsupport/storedb.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

// Server, dialect, character sets and driver together: an accented text survives the round trip
// WIN1252 storage <-> UTF8 connection, and CHAR fields come back blank-padded.
TEST(StoreDb, Dialect1Win1252RoundTripThroughQibase)
{
    StoreDb store;
    store.isql(QStringLiteral("CREATE TABLE T_PROBE (ID INTEGER NOT NULL PRIMARY KEY, "
                              "TEXTO VARCHAR(40), FLAG CHAR(1));"));
    QSqlDatabase db = store.open(QStringLiteral("store"));
    // Locals die in reverse order, so the query and then the connection handle are released before
    // the store.
    QSqlQuery q(db);

    ASSERT_TRUE(q.exec(QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")));
    ASSERT_TRUE(q.next());
    // System names are blank-padded CHAR columns, hence the trim before comparing.
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("WIN1252"));

    ASSERT_TRUE(
        q.prepare(QStringLiteral("INSERT INTO T_PROBE (ID, TEXTO, FLAG) VALUES (?, ?, ?)")));
    q.addBindValue(1);
    q.addBindValue(QStringLiteral("ação"));
    q.addBindValue(QStringLiteral("S"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();

    ASSERT_TRUE(q.exec(QStringLiteral("SELECT TEXTO, FLAG, OCTET_LENGTH(TEXTO) FROM T_PROBE")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ação"));
    const QString flag = q.value(1).toString();
    EXPECT_EQ(flag.trimmed(), QStringLiteral("S"));
    EXPECT_GT(flag.size(), 1) << "CHAR(1) under UTF8 is delivered blank-padded to its byte width";
    // Separates real WIN1252 storage from UTF8 bytes merely passed through: "ação" takes 4 bytes
    // in WIN1252 but 6 in UTF8, where ç and ã need two each.
    EXPECT_EQ(q.value(2).toInt(), 4) << "stored as WIN1252, one byte per character";
}
