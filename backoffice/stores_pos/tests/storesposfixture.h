#pragma once

#include "shell/modules/tests/businessfixture.h"
#include "stores_pos/stores_pos.h"

// The fixture of the stores_pos tests, opening the forms of RegisterStoresPosForms.
class StoresPosFixture : public BusinessFixture
{
protected:
    void RegisterForms(TFormRegistry &registry) override { RegisterStoresPosForms(registry); }
};
