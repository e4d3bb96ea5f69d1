#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// Creates a data module owned by `owner` (the PDV network module of the stores library).
using TDataModuleFactory = std::function<QObject *(QObject *owner)>;
// Creates the main window.
using TMainFormFactory = std::function<QWidget *()>;

// The program block of ZemoraRetail: sets the title, creates DM_SYSTEM (with the connection
// properties in `programFolder`, empty: the executable's folder) and runs the start-up. When it
// fails DM_SYSTEM is freed and false returned: nothing else was created. Otherwise creates, in
// this order, DM_SEARCH, DM_PARAMS, DM_TAG, DM_USRLOG, DM_MAPA_REDE_PDV, DM_ACCESS and the main
// window (MainForm), shows the window at once and returns true; the caller runs the event loop.
bool RunProgramBlock(const TDataModuleFactory &createMapaRedePdv,
                     const TMainFormFactory &createMainForm, const QString &programFolder = {});

// Frees the main window and the data modules, last created first.
void FreeProgramBlock();
