#pragma once

#include "fiscal_reports/fiscal_reports.h"
#include "shell/modules/tests/businessfixture.h"

// The fixture of the fiscal_reports tests, opening the forms of RegisterFiscalReportsForms.
class FiscalReportsFixture : public BusinessFixture
{
protected:
    void RegisterForms(TFormRegistry &registry) override { RegisterFiscalReportsForms(registry); }
};
