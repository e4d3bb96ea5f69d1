#include "commercial/commercial.h"

#include "commercial/man_condicao_venda.h"
#include "commercial/man_condicao_venda_clientes.h"
#include "commercial/man_fornecedor.h"
#include "commercial/man_frete_pdv.h"
#include "commercial/man_transportadores.h"
#include "commercial/rel_cnf_cond_venda.h"
#include "commercial/rel_cnf_fornecedor.h"
#include "shell/main/formregistry.h"

void RegisterCommercialForms(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TManCondicaoVenda"),
                      [](QWidget *owner) -> TNForm * { return new TManCondicaoVenda(owner); });
    registry.Register(QStringLiteral("TManCondicaoVendaClientes"), [](QWidget *owner) -> TNForm * {
        return new TManCondicaoVendaClientes(owner);
    });
    registry.Register(QStringLiteral("TManFornecedor"),
                      [](QWidget *owner) -> TNForm * { return new TManFornecedor(owner); });
    registry.Register(QStringLiteral("TManFretePDV"),
                      [](QWidget *owner) -> TNForm * { return new TManFretePDV(owner); });
    registry.Register(QStringLiteral("TManTransportadores"),
                      [](QWidget *owner) -> TNForm * { return new TManTransportadores(owner); });
    registry.Register(QStringLiteral("TRelCnfCondVenda"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfCondVenda(owner); });
    registry.Register(QStringLiteral("TRelCnfFornecedor"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfFornecedor(owner); });
}
