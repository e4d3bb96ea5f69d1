#pragma once

#include "shell/modules/tests/businessfixture.h"
#include "stores_pos/stores_pos.h"

#include <QString>

#include <iosfwd>

// QString values in test failures as text.
void PrintTo(const QString &text, std::ostream *os);

// The fixture of the stores_pos tests, opening the forms of RegisterStoresPosForms.
class StoresPosFixture : public BusinessFixture
{
protected:
    void RegisterForms(TFormRegistry &registry) override { RegisterStoresPosForms(registry); }
};
