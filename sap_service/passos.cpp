/*
 * Builds the table that tells the worker threads how to create and run each kind of pass. The two
 * store passes get a factory for their data module and share one lambda that runs it, while the
 * two SAP senders come ready-made from their own functions. The lambdas capture nothing, so what a
 * pass needs reaches it through its TContextoPasso.
 */
#include "sap_service/passos.h"

#include "sap_service/dtmreducaozloja.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/rfc/passosrfc.h"
#include "sap_service/threadsintegracao.h"

RPassosServico passosServico()
{
    RPassosServico passos;
    // Each data module gets its worker's configuration and log; its pass is its own.
    const auto executar = [](TWorkerDataModule &dm, const TContextoPasso &) { dm.executarPasso(); };

    TWorkerHooks &transacao = passos.transacao;
    transacao.criarDataModule = [](const TContextoPasso &ctx) {
        auto dm = std::make_unique<TdtmTransacaoLoja>(*ctx.Ambiente->parametros, ctx.Ambiente->log);
        // This module learns its store and thread only here, after construction, so the call must
        // precede handing it over.
        dm->setInfoLoja(ctx.Loja, ctx.ThreadId);
        return std::unique_ptr<TWorkerDataModule>(std::move(dm));
    };
    transacao.executarPasso = executar;

    TWorkerHooks &reducaoZ = passos.reducaoZ;
    reducaoZ.criarDataModule = [](const TContextoPasso &ctx) {
        return std::unique_ptr<TWorkerDataModule>(std::make_unique<TdtmReducaoZLoja>(
            *ctx.Ambiente->parametros, ctx.ThreadId, ctx.Loja, ctx.Ambiente->log));
    };
    reducaoZ.executarPasso = executar;

    passos.reducaoZRFC = passoReducaoZRFC(); // the two SAP senders
    passos.usuarioRFC = passoUsuarioRFC();
    return passos;
}
