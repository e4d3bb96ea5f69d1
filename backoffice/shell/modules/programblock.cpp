/*
 * Builds the application's global modules and main window in a fixed order and takes them down in
 * reverse. Objects pass through keep as they are created, so FreeProgramBlock can work from that
 * one list, even after a start-up that stopped early.
 */
#include "shell/modules/programblock.h"

#include "shell/modules/dm_access.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/modules/dm_usrlog.h"
#include "ui/forms/nforms.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QPointer>

namespace {

// What the block created, in order of creation.
QList<QPointer<QObject>> &created()
{
    // The guarded pointers turn null when an object is destroyed elsewhere, for instance by its
    // owner, so it is not deleted twice.
    static QList<QPointer<QObject>> list;
    return list;
}

template <class T> T *keep(T *object)
{
    created() << QPointer<QObject>(object);
    return object;
}

} // namespace

bool RunProgramBlock(const TDataModuleFactory &createMapaRedePdv,
                     const TMainFormFactory &createMainForm, const QString &programFolder)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Zemora ERP Retail"));
    QObject *owner = QCoreApplication::instance();

    DM_SYSTEM = keep(new TDM_SYSTEM(programFolder, owner));
    // The modules created below take *DM_SYSTEM, so none is built until its start-up has
    // succeeded.
    if (!DM_SYSTEM->StartApplication()) {
        FreeProgramBlock();
        return false;
    }
    DM_SEARCH = keep(new TDM_SEARCH(*DM_SYSTEM, owner));
    DM_PARAMS = keep(new TDM_PARAMS(*DM_SYSTEM, owner));
    DM_TAG = keep(new TDM_TAG(*DM_SYSTEM, owner));
    DM_USRLOG = keep(new TDM_USRLOG(*DM_SYSTEM, owner));
    keep(createMapaRedePdv(owner));
    DM_ACCESS = keep(new TDM_ACCESS(owner));
    QWidget *mainForm = keep(createMainForm());
    SetMainForm(mainForm);
    if (auto *form = dynamic_cast<TNForm *>(mainForm))
        form->ShowImmediate();
    else
        mainForm->show();
    // The keyboard goes to the main window once the login dialog is gone; a display without a
    // window manager activates no window by itself.
    mainForm->activateWindow();
    return true;
}

void FreeProgramBlock()
{
    QList<QPointer<QObject>> &list = created();
    while (!list.isEmpty()) {
        QPointer<QObject> object = list.takeLast();
        // The main form is unset before its window is deleted, so MainForm does not return a
        // dangling pointer during or after the destruction.
        if (object && object.data() == MainForm())
            SetMainForm(nullptr);
        delete object.data();
    }
}
