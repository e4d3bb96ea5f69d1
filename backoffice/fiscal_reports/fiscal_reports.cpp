#include "fiscal_reports/fiscal_reports.h"

#include "fiscal_reports/man_exporta_segcel.h"
#include "fiscal_reports/man_monitoracao_envios_seg.h"
#include "fiscal_reports/man_registro60m.h"
#include "fiscal_reports/man_tabela_enquadramento.h"
#include "fiscal_reports/rel_bilhete_seguro.h"
#include "shell/main/formregistry.h"

void RegisterFiscalReportsForms(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TManRegistro60M"),
                      [](QWidget *owner) -> TNForm * { return new TManRegistro60M(owner); });
    registry.Register(QStringLiteral("TManExportaSegCel"),
                      [](QWidget *owner) -> TNForm * { return new TManExportaSegCel(owner); });
    registry.Register(QStringLiteral("TManMonitoracaoEnviosSeg"), [](QWidget *owner) -> TNForm * {
        return new TManMonitoracaoEnviosSeg(owner);
    });
    registry.Register(QStringLiteral("TManTabelaEnquadramento"), [](QWidget *owner) -> TNForm * {
        return new TManTabelaEnquadramento(owner);
    });
    registry.Register(QStringLiteral("TRelBilheteSeguro"),
                      [](QWidget *owner) -> TNForm * { return new TRelBilheteSeguro(owner); });
}
