#include "shell/mainwindow.h"
#include "shell/modules/programblock.h"
#include "stores_pos/rel_dm_mapa_rede_pdv.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/zemoraui.h"

int main(int argc, char **argv)
{
    ZemoraApplication qapp(argc, argv);
    ZemoraUi::applyApplicationDefaults(qapp);

    if (!RunProgramBlock(CreateDM_MAPA_REDE_PDV, [] { return new MainWindow; }))
        return 0;
    const int result = qapp.exec();
    FreeProgramBlock();
    return result;
}
