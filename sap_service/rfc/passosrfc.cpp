#include "sap_service/rfc/passosrfc.h"

#include "sap_service/rfc/dtmcadastrousuariorfc.h"
#include "sap_service/rfc/dtmreducaozrfc.h"

namespace {

// A sender's hooks: created on the worker's configuration and log, its calls cut short by the
// worker's stop; a pass is the sender's own.
template <typename Sender> TWorkerHooks hooksSender()
{
    TWorkerHooks hooks;
    hooks.criarDataModule = [](const TContextoPasso &ctx) -> std::unique_ptr<TWorkerDataModule> {
        auto sender = std::make_unique<Sender>(RfcSenderEnv::servico(*ctx.Ambiente));
        sender->soapClient().setStopToken(ctx.Parada);
        return sender;
    };
    hooks.executarPasso = [](TWorkerDataModule &dm, const TContextoPasso &) { dm.executarPasso(); };
    return hooks;
}

} // namespace

TWorkerHooks passoReducaoZRFC()
{
    return hooksSender<TdtmReducaoZRFC>();
}

TWorkerHooks passoUsuarioRFC()
{
    return hooksSender<TdtmCadastroUsuarioRFC>();
}
