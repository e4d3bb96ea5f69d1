#include "sap_service/rfc/passosrfc.h"

#include "sap_service/rfc/dtmcadastrousuariorfc.h"
#include "sap_service/rfc/dtmreducaozrfc.h"

void instalarPassosRFC()
{
    TThreadReducaoZRFC::setHooks({[](const TContextoPasso &) -> std::unique_ptr<TWorkerDataModule> {
                                      return std::make_unique<TdtmReducaoZRFC>(
                                          RfcSenderEnv::servico());
                                  },
                                  [](TWorkerDataModule &dm, const TContextoPasso &ctx) {
                                      auto &sender = static_cast<TdtmReducaoZRFC &>(dm);
                                      sender.soapClient().setStopToken(ctx.Parada);
                                      sender.integrarReducoesZ();
                                  }});
    TThreadUsuarioRFC::setHooks({[](const TContextoPasso &) -> std::unique_ptr<TWorkerDataModule> {
                                     return std::make_unique<TdtmCadastroUsuarioRFC>(
                                         RfcSenderEnv::servico());
                                 },
                                 [](TWorkerDataModule &dm, const TContextoPasso &ctx) {
                                     auto &sender = static_cast<TdtmCadastroUsuarioRFC &>(dm);
                                     sender.soapClient().setStopToken(ctx.Parada);
                                     sender.integrarUsuario();
                                 }});
}
