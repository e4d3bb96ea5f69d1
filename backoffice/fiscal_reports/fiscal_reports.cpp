#include "fiscal_reports/fiscal_reports.h"

#include "fiscal_reports/man_registro60m.h"
#include "shell/main/formregistry.h"

void RegisterFiscalReportsForms(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TManRegistro60M"),
                      [](QWidget *owner) -> TNForm * { return new TManRegistro60M(owner); });
}
