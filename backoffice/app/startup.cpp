#include "app/startup.h"

#include "commercial/commercial.h"
#include "core/common/nsys.h"
#include "core/db/nsession.h"
#include "fiscal_reports/fiscal_reports.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/modules/programblock.h"
#include "shell/users/userforms.h"
#include "stores_pos/rel_dm_mapa_rede_pdv.h"
#include "stores_pos/stores_pos.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/report/reportui.h"
#include "ui/zemoraui.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>

#include <stdexcept>

// Qt Gui's own (private) setter of the context that its OpenGL users share.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

QOpenGLContext *ownShareContext = nullptr;

void deleteShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete ownShareContext;
    ownShareContext = nullptr;
}

// What the web engine finds when it is linked into a program: the OpenGL context shared with its
// views, created the way the application creates it when asked to before it exists.
void prepareWebEngine()
{
    if (QOpenGLContext::globalShareContext())
        return;
    ownShareContext = new QOpenGLContext;
    ownShareContext->setFormat(QSurfaceFormat::defaultFormat());
    ownShareContext->create();
    qt_gl_set_global_share_context(ownShareContext);
    qAddPostRoutine(deleteShareContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The web form, from its module beside the program, loaded (with the engine) at its first use.
TNForm *createWebForm(QWidget *owner)
{
    using TCreate = TNForm *(*)(QWidget *);
    static TCreate create = nullptr;
    if (!create) {
        prepareWebEngine();
        QLibrary module(ExePath() + QStringLiteral("zemora_web"));
        // Every symbol now, so that a module that does not fit the program fails here.
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        create = reinterpret_cast<TCreate>(module.resolve("ZemoraCreateWebForm"));
        if (!create)
            throw std::runtime_error(module.errorString().toStdString());
    }
    return create(owner);
}

} // namespace

namespace ClientStartup {

void wire(TFormRegistry &registry)
{
    ReportUi::install();
    RegisterUserForms(registry);
    registry.Register(QStringLiteral("TFWEB"), createWebForm);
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
