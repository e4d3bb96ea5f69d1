#include "passos.h"

#include "dtmreducaozloja.h"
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

    TWorkerHooks reducaoZ;
    reducaoZ.criarDataModule = [](const TContextoPasso &ctx) {
        return std::unique_ptr<TWorkerDataModule>(std::make_unique<TdtmReducaoZLoja>(ctx.ThreadId, ctx.Loja));
    };
    reducaoZ.executarPasso = [](TWorkerDataModule &dm, const TContextoPasso &) {
        static_cast<TdtmReducaoZLoja &>(dm).executarPasso();
    };
    TThreadReducaoZLoja::setHooks(std::move(reducaoZ));

    instalarPassosRFC(); // the two SAP senders
}
