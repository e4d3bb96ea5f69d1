#pragma once

#include "commercial/commercial.h"
#include "shell/modules/tests/businessfixture.h"

// Another body for a server procedure while the object lives (one that writes, then reports an
// error); the stand-in's own definition is put back afterwards.
class ReplacedProcedure
{
public:
    ReplacedProcedure(const QString &name, const QString &definition)
        : m_original(
              ShellValue(QStringLiteral("SELECT pg_get_functiondef('%1'::regproc)").arg(name)))
    {
        ShellSql(definition);
    }
    ~ReplacedProcedure() { ShellSql(m_original); }
    ReplacedProcedure(const ReplacedProcedure &) = delete;
    ReplacedProcedure &operator=(const ReplacedProcedure &) = delete;

private:
    QString m_original;
};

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
