// The query export's execute step over 100,000 rows of 10 columns (accents, quotes, numerics,
// dates, nulls), as the wizard runs it: a snapshot of the open query written by
// ExportQueryToFile with the wizard's default options. Beside it a bare QSqlQuery loop writing
// the same bytes through a Windows-1252 QStringEncoder; the bare run checks that the two files
// are equal. Counters: the peak resident memory (run each in a process of its own with
// --benchmark_filter for its own peak).
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "testsupport/benchdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// VmHWM of this process in MiB.
double peakResidentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

TNSession &session()
{
    static TNSession *s = [] {
        auto *created = new TNSession(BenchConnectParams());
        created->ExecSQL(QStringLiteral(
            "CREATE TEMP TABLE rexport (id integer PRIMARY KEY, codigo varchar(20), "
            "nome varchar(60), preco numeric(15,4), custo numeric(15,2), peso double precision, "
            "estoque integer, cadastro date, alteracao timestamp, obs varchar(80));"
            "INSERT INTO rexport SELECT g, 'M' || lpad(g::text, 8, '0'), "
            "CASE WHEN g % 7 = 0 THEN 'Pão d''Água ' ELSE 'Mercadoria ção é ' END || g, "
            "g * 1.2345, CASE WHEN g % 5 = 0 THEN NULL ELSE g * 0.5 END, g / 7.0, "
            "CASE WHEN g % 3 = 0 THEN NULL ELSE g % 1000 END, DATE '2026-01-01' + g % 365, "
            "TIMESTAMP '2026-01-01 08:00:00' + g * INTERVAL '37 seconds', "
            "CASE WHEN g % 2 = 0 THEN NULL ELSE 'Observação nº ' || g END "
            "FROM generate_series(1, 100000) g;"));
        created->ExecSQL(QStringLiteral("VACUUM ANALYZE rexport"));
        return created;
    }();
    return *s;
}

const QString kSelect =
    QStringLiteral("SELECT id, codigo, nome, preco, custo, peso, estoque, cadastro, alteracao, obs "
                   "FROM rexport ORDER BY id");

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The execute step: the wizard's snapshot of the open query and its default options (every
// field, ';', day first, no quotes, a header line).
void exportThroughLayer(TNQuery &query, const QString &fileName)
{
    const std::unique_ptr<TNQuery> snapshot = query.CloneSnapshot();
    TNExportFieldList fields;
    ListQueryFields(query, QLatin1Char(','), fields);
    ExportQueryToFile(fileName, *snapshot, fields, QLatin1Char(';'), true, false, 0, {}, true, 2,
                      false);
}

// A text as the export writes it: no line breaks, trimmed, quotes doubled.
QString textCell(const QVariant &v)
{
    QString s = v.toString();
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    s = s.trimmed();
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return s;
}

// A NUMERIC's text ("12.3450") with a decimal comma and without the zeros after its last
// significant decimal.
QString numericCell(const QVariant &v)
{
    QString s = v.toString();
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

void exportBare(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QStringEncoder encoder("windows-1252");
    QSqlQuery q(session().database());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(kSelect);
    QString line =
        QStringLiteral("ID;CODIGO;NOME;PRECO;CUSTO;PESO;ESTOQUE;CADASTRO;ALTERACAO;OBS\n");
    QByteArray pending;
    const QChar sep(QLatin1Char(';'));
    while (q.next()) {
        pending += encoder.encode(line);
        if (pending.size() >= 64 * 1024) {
            file.write(pending);
            pending.clear();
        }
        line.clear();
        line += q.value(0).toString() + sep + textCell(q.value(1)) + sep + textCell(q.value(2)) +
                sep + numericCell(q.value(3)) + sep;
        if (!q.isNull(4))
            line += numericCell(q.value(4));
        line += sep +
                QString::number(q.value(5).toDouble(), 'g', 15)
                    .replace(QLatin1Char('.'), QLatin1Char(',')) +
                sep;
        if (!q.isNull(6))
            line += q.value(6).toString();
        line += sep + q.value(7).toDate().toString(QStringLiteral("dd/MM/yyyy")) + sep +
                q.value(8).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + sep;
        if (!q.isNull(9))
            line += textCell(q.value(9));
        line += QLatin1Char('\n');
    }
    pending += encoder.encode(line);
    file.write(pending);
}

QByteArray contents(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Open query in the grid (not timed), then the execute step.
static void BM_Export_Layer(benchmark::State &state)
{
    TNQuery q(&session(), kSelect);
    q.Open();
    const QString file = folder().filePath(QStringLiteral("layer.txt"));
    for (auto _ : state)
        exportThroughLayer(q, file);
    state.counters["rows"] = q.RecordCount();
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_Export_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bare query and loop, timed from the query's execution; then its file compared with the
// execute step's.
static void BM_Export_Bare(benchmark::State &state)
{
    const QString file = folder().filePath(QStringLiteral("bare.txt"));
    for (auto _ : state)
        exportBare(file);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    TNQuery q(&session(), kSelect);
    q.Open();
    const QString layer = folder().filePath(QStringLiteral("layer_check.txt"));
    exportThroughLayer(q, layer);
    const QByteArray a = contents(file), b = contents(layer);
    state.counters["file_MiB"] = double(a.size()) / (1024 * 1024);
    if (a.isEmpty() || a != b) {
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        state.SkipWithError(qPrintable(QStringLiteral("the files differ at byte %1: '%2' / '%3'")
                                           .arg(at)
                                           .arg(QString::fromLatin1(a.mid(at - 40, 80)),
                                                QString::fromLatin1(b.mid(at - 40, 80)))));
    }
}
BENCHMARK(BM_Export_Bare)->Unit(benchmark::kMillisecond)->Iterations(3);
