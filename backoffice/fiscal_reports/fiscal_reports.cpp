#include "fiscal_reports/fiscal_reports.h"

#include "shell/main/formregistry.h"

void RegisterFiscalReportsForms(TFormRegistry &registry)
{
    (void)registry;
}
