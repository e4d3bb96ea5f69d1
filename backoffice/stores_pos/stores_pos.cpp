#include "stores_pos/stores_pos.h"

#include "shell/main/formregistry.h"
#include "stores_pos/man_loja_sap.h"

void RegisterStoresPosForms(TFormRegistry &registry)
{
    // Store registers.
    registry.Register(QStringLiteral("TManLojaSap"),
                      [](QWidget *owner) -> TNForm * { return new TManLojaSap(owner); });
}
