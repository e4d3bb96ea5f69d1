#include "app/startup.h"

#include "commercial/commercial.h"
#include "core/db/nsession.h"
#include "fiscal_reports/fiscal_reports.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/modules/programblock.h"
#include "shell/users/userforms.h"
#include "shell/web/fweb.h"
#include "stores_pos/rel_dm_mapa_rede_pdv.h"
#include "stores_pos/stores_pos.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/report/reportui.h"
#include "ui/zemoraui.h"

namespace ClientStartup {

void prepareApplication()
{
    TFWEB::PrepareEngine();
}

void wire(TFormRegistry &registry)
{
    ReportUi::install();
    RegisterUserForms(registry);
    RegisterWebForm(registry);
    RegisterCommercialForms(registry);
    RegisterStoresPosForms(registry);
    RegisterFiscalReportsForms(registry);
}

int run(ZemoraApplication &app)
{
    ZemoraUi::applyApplicationDefaults(app);
    // Statements the server refused go to the log beside the error the user sees.
    SetFailedStatementHook([](const EDatabaseError &e) {
        qWarning("statement refused (SQLSTATE %s): %s\n%s", qPrintable(e.nativeCode()),
                 qPrintable(e.message()), qPrintable(e.sql()));
    });
    TFormRegistry registry;
    wire(registry);
    if (!RunProgramBlock(CreateDM_MAPA_REDE_PDV, [&registry]() -> QWidget * {
            auto *form = new TMainForm(&registry);
            form->AfterConstruction();
            return form;
        }))
        return 0;
    const int result = app.exec();
    FreeProgramBlock();
    return result;
}

} // namespace ClientStartup
