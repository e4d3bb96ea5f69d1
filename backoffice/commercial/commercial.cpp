#include "commercial/commercial.h"

#include "commercial/man_associa_cliente_vendedor.h"
#include "commercial/man_clientes_varejo.h"
#include "commercial/man_fornecedor.h"
#include "commercial/man_frete_pdv.h"
#include "commercial/man_transportadores.h"
#include "commercial/rel_cnf_cliente.h"
#include "commercial/rel_cnf_fornecedor.h"
#include "shell/main/formregistry.h"

void RegisterCommercialForms(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TManFornecedor"),
                      [](QWidget *owner) -> TNForm * { return new TManFornecedor(owner); });
    registry.Register(QStringLiteral("TManFretePDV"),
                      [](QWidget *owner) -> TNForm * { return new TManFretePDV(owner); });
    registry.Register(QStringLiteral("TManTransportadores"),
                      [](QWidget *owner) -> TNForm * { return new TManTransportadores(owner); });
    registry.Register(QStringLiteral("TRelCnfCliente"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfCliente(owner); });
    registry.Register(QStringLiteral("TRelCnfFornecedor"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfFornecedor(owner); });
    registry.Register(QStringLiteral("TManAssociaClienteVendedor"), [](QWidget *owner) -> TNForm * {
        return new TManAssociaClienteVendedor(owner);
    });
    registry.Register(QStringLiteral("TManClientesVarejo"),
                      [](QWidget *owner) -> TNForm * { return new TManClientesVarejo(owner); });
}
