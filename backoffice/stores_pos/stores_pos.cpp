#include "stores_pos/stores_pos.h"

#include "shell/main/formregistry.h"

void RegisterStoresPosForms(TFormRegistry &registry)
{
    (void)registry;
}
