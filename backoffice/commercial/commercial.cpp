#include "commercial/commercial.h"

#include "commercial/man_fornecedor.h"
#include "shell/main/formregistry.h"

void RegisterCommercialForms(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TManFornecedor"),
                      [](QWidget *owner) -> TNForm * { return new TManFornecedor(owner); });
}
