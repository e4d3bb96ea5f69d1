#include "sap_service/passos.h"

#include "sap_service/dtmreducaozloja.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/rfc/passosrfc.h"
#include "sap_service/threadsintegracao.h"

void instalarPassos()
{
    // Each data module gets its worker's configuration and log; its pass is its own.
    const auto executar = [](TWorkerDataModule &dm, const TContextoPasso &) { dm.executarPasso(); };

    TWorkerHooks transacao;
    transacao.criarDataModule = [](const TContextoPasso &ctx) {
        auto dm = std::make_unique<TdtmTransacaoLoja>(*ctx.Ambiente->parametros, ctx.Ambiente->log);
        dm->setInfoLoja(ctx.Loja, ctx.ThreadId);
        return std::unique_ptr<TWorkerDataModule>(std::move(dm));
    };
    transacao.executarPasso = executar;
    TThreadTransacaoLoja::setHooks(std::move(transacao));

    TWorkerHooks reducaoZ;
    reducaoZ.criarDataModule = [](const TContextoPasso &ctx) {
        return std::unique_ptr<TWorkerDataModule>(std::make_unique<TdtmReducaoZLoja>(
            *ctx.Ambiente->parametros, ctx.ThreadId, ctx.Loja, ctx.Ambiente->log));
    };
    reducaoZ.executarPasso = executar;
    TThreadReducaoZLoja::setHooks(std::move(reducaoZ));

    instalarPassosRFC(); // the two SAP senders
}
