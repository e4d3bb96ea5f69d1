#pragma once

#include "shell/modules/tests/businessfixture.h"
#include "stores_pos/stores_pos.h"

#include <QString>

#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The fixture of the stores_pos tests, opening the forms of RegisterStoresPosForms.
class StoresPosFixture : public BusinessFixture
{
protected:
    void RegisterForms(TFormRegistry &registry) override { RegisterStoresPosForms(registry); }
};
