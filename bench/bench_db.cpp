// The data-access layer against a bare QSqlQuery on the same connection: open and walk 100,000
// rows, locate a key near the end, apply 1,000 cached inserts. Server from ZEMORA_PG_* (the
// local defaults of scripts/servers.sh otherwise); the rows live in TEMP tables.
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "testsupport/benchdb.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {
// The one connection that all the benchmarks here share. TEMP tables are visible only to the
// connection that created them, so the bare variants must also go through session().database().
TNSession &session()
{
    // Built on the first call, which each benchmark makes outside its timed section, so filling
    // the table is not measured.
    static TNSession *s = [] {
        auto *created = new TNSession(BenchConnectParams());
        created->ExecSQL(QStringLiteral(
            "CREATE TEMP TABLE rbench (id integer PRIMARY KEY, nome varchar(40), "
            "valor numeric(12,2), dia date);"
            "INSERT INTO rbench SELECT g, 'Nome ' || g, g * 0.25, DATE '2026-01-01' + g % 365 "
            "FROM generate_series(1, 100000) g;"
            "CREATE TEMP TABLE rbench_ins (id integer PRIMARY KEY, nome varchar(40), valor "
            "numeric(12,2));"));
        // PostgreSQL refuses VACUUM inside a transaction block, so it is kept apart from the
        // commands above. Autovacuum does not process TEMP tables, so the planner's statistics
        // have to be gathered here.
        created->ExecSQL(QStringLiteral("VACUUM ANALYZE rbench"));
        return created;
    }();
    return *s;
}

// The order by id puts 'Nome 99990' at row 99,990 of 100,000, and the loops read the columns by
// their position in this list.
const QString kSelect = QStringLiteral("SELECT id, nome, valor, dia FROM rbench ORDER BY id");

void clearInserts()
{
    // Every round inserts ids 1 to 1000, which the primary key would reject if the previous
    // round's rows were still there.
    session().ExecSQL(QStringLiteral("TRUNCATE rbench_ins"));
}
} // namespace

static void BM_OpenWalk_Layer(benchmark::State &state)
{
    TNQuery q(&session(), kSelect);
    for (auto _ : state) {
        q.Close();
        q.Open();
        qint64 sum = 0;
        for (q.First(); !q.Eof(); q.Next())
            for (int c = 0; c < 4; ++c)
                sum += q.Fields(c)->Value().isValid();
        // Using the sum keeps the compiler from dropping the cell reads.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OpenWalk_Layer)->Unit(benchmark::kMillisecond);

static void BM_OpenWalk_Bare(benchmark::State &state)
{
    QSqlQuery q(session().database());
    for (auto _ : state) {
        q.exec(kSelect);
        qint64 sum = 0;
        while (q.next())
            for (int c = 0; c < 4; ++c)
                sum += q.value(c).isValid();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OpenWalk_Bare)->Unit(benchmark::kMillisecond);

static void BM_LocateNearEnd_Layer(benchmark::State &state)
{
    TNQuery q(&session(), kSelect);
    q.Open();
    for (auto _ : state) {
        q.First();
        // The key is in lower case while the stored text is 'Nome 99990', so only a
        // case-insensitive comparison finds it.
        benchmark::DoNotOptimize(
            q.Locate(QStringLiteral("NOME"), QStringLiteral("nome 99990"), loCaseInsensitive));
    }
}
BENCHMARK(BM_LocateNearEnd_Layer)->Unit(benchmark::kMillisecond);

// The bare driver on a fetched result: seek back to the start, compare row by row.
static void BM_LocateNearEnd_Bare(benchmark::State &state)
{
    QSqlQuery q(session().database());
    q.exec(kSelect);
    const QString key = QStringLiteral("nome 99990");
    for (auto _ : state) {
        bool found = false;
        q.seek(-1);
        // Testing found first stops the walk on the matching row, after 99,990 comparisons.
        while (!found && q.next())
            found = q.value(1).toString().compare(key, Qt::CaseInsensitive) == 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocateNearEnd_Bare)->Unit(benchmark::kMillisecond);

static void BM_Apply1000Inserts_Layer(benchmark::State &state)
{
    TNUpdateSQL sql;
    sql.InsertSQL =
        QStringLiteral("INSERT INTO rbench_ins (id, nome, valor) VALUES (:ID, :NOME, :VALOR)");
    for (auto _ : state) {
        // Emptying the table and opening the query are left out; filling the 1,000 rows and
        // applying them are both timed.
        state.PauseTiming();
        clearInserts();
        TNQuery q(&session(), QStringLiteral("SELECT id, nome, valor FROM rbench_ins"));
        q.SetCachedUpdates(true);
        q.SetUpdateObject(&sql);
        q.Open();
        state.ResumeTiming();
        for (int i = 1; i <= 1000; ++i) {
            q.Append();
            q.Fields(0)->SetValue(i);
            q.Fields(1)->SetValue(QStringLiteral("Nome %1").arg(i));
            q.Fields(2)->SetValue(i * 0.5);
            q.Post();
        }
        ApplyUpdatesInTransaction(session(), {&q});
    }
}
BENCHMARK(BM_Apply1000Inserts_Layer)->Unit(benchmark::kMillisecond);

static void BM_Apply1000Inserts_Bare(benchmark::State &state)
{
    QSqlDatabase db = session().database();
    for (auto _ : state) {
        state.PauseTiming();
        clearInserts();
        state.ResumeTiming();
        // One transaction around all the inserts, to match the layer's variant; without it each
        // insert would commit by itself.
        db.transaction();
        QSqlQuery q(db);
        // Prepared once per round, inside the timed part, then executed 1,000 times with new
        // values.
        q.prepare(QStringLiteral("INSERT INTO rbench_ins (id, nome, valor) VALUES (?, ?, ?)"));
        for (int i = 1; i <= 1000; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QStringLiteral("Nome %1").arg(i));
            q.bindValue(2, i * 0.5);
            q.exec();
        }
        db.commit();
    }
}
BENCHMARK(BM_Apply1000Inserts_Bare)->Unit(benchmark::kMillisecond);
