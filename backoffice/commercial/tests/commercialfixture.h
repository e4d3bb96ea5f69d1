#pragma once

#include "commercial/commercial.h"
#include "shell/modules/tests/businessfixture.h"

// The fixture of the commercial tests, opening the forms of RegisterCommercialForms.
class CommercialFixture : public BusinessFixture
{
protected:
    void RegisterForms(TFormRegistry &registry) override { RegisterCommercialForms(registry); }
};

// The fixture of the promotion tests: no promotion, nothing linked to one (items, cards,
// customers, conditions), no audit trail and no saved form choices, whatever an earlier test
// left; each test inserts the promotions it needs.
class PromotionFixture : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        if (HasFatalFailure())
            return;
        ShellSql(QStringLiteral(
            "TRUNCATE tped_promocao CASCADE; TRUNCATE tsys_usuario_audit, tsys_usuario_prefs"));
    }
};
