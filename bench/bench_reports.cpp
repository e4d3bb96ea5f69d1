// The sales-with-discount report over a month of a large store: N discount rows in the session's
// RFAT_VENDAS_COM_DESCONTO (what the procedure leaves there), read by the form's query with the
// store totals, the page model built from them, and preview pages drawn one at a time. The form
// runs in the shell of the back-office tests (central test database, user 701 of units 1 and 2).
// Counters: rows, pages, the peak resident memory.
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/report/nbandedreport.h"
#include "fiscal_reports/rel_fat_vendas_desconto.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "shell/modules/dm_system.h"
#include "testsupport/benchrun.h"
#include "testsupport/testenv.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/report/nbandedpreview.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// VmHWM of this process in KiB.
long peakResident()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The shell and the report form, opened once; `rows` discounts of unit 1 in March 2024 (the
// five shown kinds in turn, 3 per sale) and its 'GERAL' row.
class DiscountReport : public FiscalReportsFixture
{
public:
    void TestBody() override {}

    static DiscountReport &open(int rows)
    {
        static int loaded = -1;
        if (!shell) {
            shell = std::make_unique<DiscountReport>();
            shell->SetUp();
            shell->form = shell->openRegistered<TRelFatVendasComDesconto>(
                QStringLiteral("TRelFatVendasComDesconto"));
            shell->form->EDT_LAYOUT->SetText(QStringLiteral("A"));
            shell->form->EDT_IMAGEM->SetText(QString());
        }
        if (loaded != rows) {
            TNSession &session = DM_SYSTEM->DBSession;
            session.ExecSQL(QStringLiteral("DELETE FROM rfat_vendas_com_desconto"));
            session.ExecSQL(
                QStringLiteral(
                    "INSERT INTO rfat_vendas_com_desconto (rfat_numero_loja_uk, "
                    "rfat_numero_transacao_uk, rfat_numero_pdv, rfat_numero_impressora, "
                    "rfat_numero_serie_impressora, rfat_valor_liquido, rfat_valor_bruto, "
                    "rfat_valor_desconto, rfat_consumidor_fk, rfat_nome_consumidor, "
                    "rfat_vendedor, rfat_condicao_venda, rfat_condicao_venda_nome, "
                    "rfat_data_hora_transacao, rfat_usuario_fk, rfat_supervisor_fk, "
                    "rfat_descricao, rfat_motivo, rfat_tipo) "
                    "SELECT 1, 100000 + g / 3, 1 + g % 30, 1 + g % 30, 'SER' || (g % 30), "
                    "90 + g % 7, 100 + g % 7, 10, 5000 + g % 900, 'CLIENTE ' || (g % 900), "
                    "1 + g % 40, 1 + g % 5, 'CONDICAO ' || (g % 5), TIMESTAMP '2024-03-01' + "
                    "(g * INTERVAL '26 seconds'), 700 + g % 25, 800 + g % 6, 'DESCONTO', "
                    "'MOTIVO ' || (g % 11), (ARRAY['DC', 'DS', 'DP', 'DV', 'IS'])[1 + g % 5] "
                    "FROM generate_series(1, %1) g")
                    .arg(rows));
            session.ExecSQL(QStringLiteral(
                "INSERT INTO rfat_vendas_com_desconto (rfat_numero_loja_uk, rfat_valor_bruto, "
                "rfat_valor_desconto, rfat_valor_liquido, rfat_tipo) SELECT 1, "
                "sum(rfat_valor_bruto), sum(rfat_valor_desconto), sum(rfat_valor_liquido), "
                "'GERAL' FROM rfat_vendas_com_desconto"));
            session.ExecSQL(QStringLiteral("ANALYZE rfat_vendas_com_desconto"));
            loaded = rows;
        }
        return *shell;
    }

    // Closes the form and the shell while the application object is alive.
    static void close()
    {
        if (!shell)
            return;
        shell->form.reset();
        shell->TearDown();
        shell.reset();
    }

    std::unique_ptr<TRelFatVendasComDesconto> form;

private:
    static inline std::unique_ptr<DiscountReport> shell;
};

} // namespace

// The form's query of the rows and the three totals queries.
static void BM_DiscountReportRead(benchmark::State &state)
{
    DiscountReport &r = DiscountReport::open(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(r.form->ReadResult());
    state.counters["rows"] = double(r.form->FQS_->RecordCount());
    state.counters["peak_rss_MiB"] = double(peakResident()) / 1024;
}
BENCHMARK(BM_DiscountReportRead)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The layout and its page model over the rows read.
static void BM_DiscountReportPageModel(benchmark::State &state)
{
    DiscountReport &r = DiscountReport::open(int(state.range(0)));
    r.form->ReadResult();
    for (auto _ : state)
        r.form->BuildLayout(r.form->FQS_, true);
    state.counters["rows"] = double(r.form->frxReport->DataRowCount());
    state.counters["pages"] = r.form->frxReport->PageCount();
    state.counters["peak_rss_MiB"] = double(peakResident()) / 1024;
}
BENCHMARK(BM_DiscountReportPageModel)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The preview opened on the page model (its first page drawn), then one page further on drawn.
static void BM_DiscountReportPreviewPage(benchmark::State &state)
{
    DiscountReport &r = DiscountReport::open(int(state.range(0)));
    r.form->ReadResult();
    r.form->BuildLayout(r.form->FQS_, true);
    TNBandedReport &report = *r.form->frxReport;
    for (auto _ : state) {
        TNBandedPreview preview(report);
        preview.ShowPage(report.PageCount() / 2);
        benchmark::DoNotOptimize(preview.PagePixmap().cacheKey());
    }
    state.counters["pages"] = report.PageCount();
}
BENCHMARK(BM_DiscountReportPreviewPage)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every page of the model written as a PDF.
static void BM_DiscountReportPdf(benchmark::State &state)
{
    DiscountReport &r = DiscountReport::open(int(state.range(0)));
    r.form->ReadResult();
    r.form->BuildLayout(r.form->FQS_, true);
    const TNBandedReport &report = *r.form->frxReport;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vendas.pdf"));
    for (auto _ : state) {
        if (!ExportBandedPDF(report, file, report.Title))
            state.SkipWithError("PDF not written");
    }
    state.counters["pages"] = report.PageCount();
    state.counters["pdf_MiB"] = double(QFileInfo(file).size()) / (1024 * 1024);
    state.counters["peak_rss_MiB"] = double(peakResident()) / 1024;
}
BENCHMARK(BM_DiscountReportPdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv, [] { DiscountReport::close(); });
}
