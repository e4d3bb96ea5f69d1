#include "passos.h"

#include "dtmtransacaoloja.h"
#include "passosrfc.h"
#include "threadsintegracao.h"

void instalarPassos()
{
    TWorkerHooks transacao;
    transacao.criarDataModule = [](const TContextoPasso &ctx) {
        auto dm = std::make_unique<TdtmTransacaoLoja>();
        dm->setInfoLoja(ctx.Loja, ctx.ThreadId);
        return std::unique_ptr<TWorkerDataModule>(std::move(dm));
    };
    transacao.executarPasso = [](TWorkerDataModule &dm, const TContextoPasso &) {
        static_cast<TdtmTransacaoLoja &>(dm).executarPasso();
    };
    TThreadTransacaoLoja::setHooks(std::move(transacao));

    instalarPassosRFC(); // the two SAP senders
}
