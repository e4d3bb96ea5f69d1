// The day-close sender: 1,000 pending day-closes sent to a local SAP stand-in that accepts each;
// requests per second of one sender pass.
#include "sap_service/rfc/dtmreducaozrfc.h"
#include "sap_service/rfc/tests/sapstandin.h"
#include "testsupport/centraldb.h"
#include "testsupport/httpstandin.h"
#include "testsupport/testenv.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

void BM_DayCloseSender(benchmark::State &state)
{
    const int n = int(state.range(0));
    HttpStandIn sap;
    HttpStandIn::Response ok;
    ok.body = SapStandIn::retornoReducaoZ("000", "S", "gravado");
    sap.setResponse(SapStandIn::Path, ok);
    SapStandIn::Log log;
    double taxa = 0;
    for (auto _ : state) {
        // The TRUNCATE lets every iteration insert ids 1 to n again. Item ids are g * 10 + s, so
        // day-close 7 owns items 71 and 72 and no two collide. The totals agree: gt_final 2235.06
        // less gt_inicial 1000.5 is the valor_acumulado of 1234.56.
        SapStandIn::exec(QStringLiteral(R"(
            TRUNCATE treducaoz_item, treducaoz, tcxa_caixa, tloja_sap CASCADE;
            INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, ativa_reducaoz_rfc) VALUES (1021, 21, 'S');
            INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk) VALUES (21, 3);
            INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk,
                numero_serie_impressora_uk, data_hora_movimento_uk, coo, data_hora_gravacao, coo_inicial,
                coo_final, gt_inicial, gt_final, contador_reducao_z, cro, valor_acumulado, descontos_icms,
                acrescimos_icms, cancelamentos_icms, sangria, suprimento, integrado)
            SELECT g, 21, 3, 7, 'BE0512SC56', TIMESTAMP '2026-01-01 22:15:07' + g * INTERVAL '1 day', 950,
                   TIMESTAMP '2026-01-02 08:01:02' + g * INTERVAL '1 day', 100, 950, 1000.5, 2235.06, g, 3,
                   1234.56, 1.5, 0.25, 0.5, 40, 100.1, 'N'
              FROM generate_series(1, %1) g;
            INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, coo_uk, sequencia_uk, codigo_imposto_sap,
                aliquota, direito_fiscal, situacao_tributaria, valor_imposto)
            SELECT g * 10 + s, g, 950, s, 'ICM' || s, 17, 'C1', '00', CASE s WHEN 1 THEN 1232.11 ELSE 0.45 END
              FROM generate_series(1, %1) g CROSS JOIN generate_series(1, 2) s;)")
                             .arg(n));
        sap.clearRequests();
        TdtmReducaoZRFC sender(SapStandIn::env(sap, &log));
        QElapsedTimer t;
        t.start();
        sender.integrarReducoesZ();
        const double segundos = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(segundos);
        const int enviados =
            SapStandIn::valor(
                QStringLiteral("SELECT count(*) FROM treducaoz WHERE integrado = 'S'"))
                .toInt();
        // Both counts are needed: 1,000 marked rows with 1,001 requests would mean a repeated
        // send, which the marks alone cannot show.
        if (enviados != n || int(sap.requests().size()) != n) {
            state.SkipWithError("not every day-close was sent once and marked");
            break;
        }
        // Overwritten each time, so the counter reports the last good iteration: 1,000 in 2.5 s
        // gives 400.
        taxa = n / segundos;
    }
    state.counters["requests_per_s"] = taxa;
}

} // namespace

// Manual time keeps the table rebuild and the checks out of the result.
BENCHMARK(BM_DayCloseSender)
    ->Arg(1000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
