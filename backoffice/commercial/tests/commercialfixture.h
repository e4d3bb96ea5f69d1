#pragma once

#include "commercial/commercial.h"
#include "shell/modules/tests/businessfixture.h"

// The fixture of the commercial tests, opening the forms of RegisterCommercialForms.
class CommercialFixture : public BusinessFixture
{
protected:
    void RegisterForms(TFormRegistry &registry) override { RegisterCommercialForms(registry); }
};
