#include "sap_service/passos.h"

#include "sap_service/dtmparametros.h"
#include "sap_service/dtmreducaozloja.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/rfc/passosrfc.h"
#include "sap_service/threadsintegracao.h"

void instalarPassos()
{
    TWorkerHooks transacao;
    transacao.criarDataModule = [](const TContextoPasso &ctx) {
        auto dm = std::make_unique<TdtmTransacaoLoja>(*dtmParametros, LogArquivo);
        dm->setInfoLoja(ctx.Loja, ctx.ThreadId);
        return std::unique_ptr<TWorkerDataModule>(std::move(dm));
    };
    transacao.executarPasso = [](TWorkerDataModule &dm, const TContextoPasso &) {
        dm.executarPasso();
    };
    TThreadTransacaoLoja::setHooks(std::move(transacao));

    TWorkerHooks reducaoZ;
    reducaoZ.criarDataModule = [](const TContextoPasso &ctx) {
        return std::unique_ptr<TWorkerDataModule>(
            std::make_unique<TdtmReducaoZLoja>(*dtmParametros, ctx.ThreadId, ctx.Loja, LogArquivo));
    };
    reducaoZ.executarPasso = [](TWorkerDataModule &dm, const TContextoPasso &) {
        dm.executarPasso();
    };
    TThreadReducaoZLoja::setHooks(std::move(reducaoZ));

    instalarPassosRFC(); // the two SAP senders
}
