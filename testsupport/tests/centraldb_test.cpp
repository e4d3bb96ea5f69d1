/*
 * Checks that test binaries running at once get separate databases that are gone afterwards, that
 * Oracle-style SQL works unqualified, and that a failing script is reported by file and line. For
 * the first, the parent test starts this same binary twice, filtered to the child test.
 * Environment variables carry each child's mark and a shared meeting folder; one line on stdout
 * brings back its database name and rows.
 */
#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// Run as a child by CentralDb.ParallelBinariesHaveTheirOwnDatabase: writes its mark into its
// own database while the other child does the same, then reports what its database holds.
TEST(CentralDbChild, WritesItsOwnRow)
{
    // In an ordinary run of the whole binary the mark is unset and this test skips itself.
    const QString mark = qEnvironmentVariable("ZEMORA_CHILD_MARK");
    if (mark.isEmpty())
        GTEST_SKIP() << "only run as a child process";
    QSqlDatabase db = CentralDb::instance().open(QStringLiteral("child"));
    QSqlQuery q(db);
    // Were the database shared, the second child would fail here because the table already exists.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE probe (mark text)")));
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO probe VALUES (:m)")));
    q.bindValue(QStringLiteral(":m"), mark);
    ASSERT_TRUE(q.exec());
    // Both children hold their rows at the same time: each marks a file once its row is in,
    // then waits for the other's.
    const QDir meeting(qEnvironmentVariable("ZEMORA_CHILD_DIR"));
    QFile mine(meeting.filePath(mark));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    QElapsedTimer waited;
    waited.start();
    // Without this meeting, one child could finish and drop its database before the other had
    // begun, and the test would prove nothing about parallel runs. The limit of 120 seconds ends
    // the wait if the other child died; the assertion after it then fails.
    while (!(meeting.exists(QStringLiteral("A")) && meeting.exists(QStringLiteral("B"))) &&
           waited.elapsed() < 120000)
        QThread::msleep(10);
    ASSERT_TRUE(meeting.exists(QStringLiteral("A")) && meeting.exists(QStringLiteral("B")));
    // One row gives "A" or "B"; rows of both children would give a joined list such as "A,B".
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT string_agg(mark, ',') FROM probe")));
    ASSERT_TRUE(q.next());
    printf("DB=%s ROWS=%s\n", qPrintable(CentralDb::instance().name()),
           qPrintable(q.value(0).toString()));
    fflush(stdout);
}

TEST(CentralDb, ParallelBinariesHaveTheirOwnDatabase)
{
    QProcess a, b;
    QTemporaryDir meeting;
    ASSERT_TRUE(meeting.isValid());
    const QStringList args = {QStringLiteral("--gtest_filter=CentralDbChild.*")};
    for (QProcess *p : {&a, &b}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMORA_CHILD_MARK"),
                   p == &a ? QStringLiteral("A") : QStringLiteral("B"));
        env.insert(QStringLiteral("ZEMORA_CHILD_DIR"), meeting.path());
        p->setProcessEnvironment(env);
        // Both must be started before either is waited for, since each child waits for the other's
        // file.
        p->start(QCoreApplication::applicationFilePath(), args);
    }
    QString dbs[2];
    std::string errors;
    for (QProcess *p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        errors += p->readAllStandardError().toStdString();
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit) << out.toStdString() << errors;
        ASSERT_EQ(p->exitCode(), 0) << out.toStdString();
        const QString mark = p == &a ? QStringLiteral("A") : QStringLiteral("B");
        // The newline is part of the match: "ROWS=A,B" contains "ROWS=A" but not "ROWS=A" followed
        // by a line end.
        EXPECT_TRUE(out.contains(QStringLiteral("ROWS=") + mark + QLatin1Char('\n')))
            << "a child saw rows that are not its own: " << out.toStdString();
        const int at = out.indexOf(QStringLiteral("DB="));
        ASSERT_GE(at, 0) << out.toStdString();
        // Skips the three characters of "DB=" and cuts at the first blank, so "DB=x ROWS=A" gives
        // "x"; GoogleTest's own output around the line does not matter.
        dbs[p == &a ? 0 : 1] = out.mid(at + 3).section(QLatin1Char(' '), 0, 0);
    }
    EXPECT_NE(dbs[0], dbs[1]);
    EXPECT_NE(dbs[0], CentralDb::instance().name());

    // Each child dropped its database when it ended.
    const QByteArray left = CentralDb::instance().psql(
        QStringLiteral("SELECT count(*) FROM pg_database WHERE datname IN ('%1', '%2')")
            .arg(dbs[0], dbs[1]));
    // The children's stderr is shown on failure, as it may tell why a database was left behind.
    EXPECT_EQ(left.trimmed(), "0") << errors;
}

TEST(CentralDb, OracleCompatibilityWithoutSchemaPrefix)
{
    QSqlDatabase db = CentralDb::instance().open(QStringLiteral("orafce"));
    QSqlQuery q(db);
    // decode compares 2 with 1, then with 2, and so gives 'two'. The date literal is accepted only
    // if the session reads day before month, as there is no month 31.
    ASSERT_TRUE(q.exec(
        QStringLiteral("SELECT nvl(NULL::text, 'x'), decode(2, 1, 'one', 2, 'two', 'other'), "
                       "'31/12/2026'::date, (SELECT count(*) FROM dual)")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("x"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("two"));
    EXPECT_EQ(q.value(2).toDate(), QDate(2026, 12, 31));
    EXPECT_EQ(q.value(3).toInt(), 1);
}

TEST(CentralDb, FailingScriptNamesFileAndLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A failed ASSERT_TRUE in here leaves only the lambda; the test itself goes on.
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("000_ok.sql"), "CREATE TABLE t_ok (id integer);\n");
    write(QStringLiteral("001_bad.sql"),
          "-- broken\nCREATE TABLE t_a (id integer);\nCREATE TABLE (;\n");
    try {
        CentralDb::ensureTemplate(dir.path());
        FAIL() << "a broken script built a template";
    } catch (const std::runtime_error &e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("001_bad.sql:3:"), std::string::npos) << msg;
    }
}
