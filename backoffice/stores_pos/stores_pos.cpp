#include "stores_pos/stores_pos.h"

#include "shell/main/formregistry.h"
#include "stores_pos/man_comando_sql.h"
#include "stores_pos/mov_execucao_sql.h"

void RegisterStoresPosForms(TFormRegistry &registry)
{
    // SQL command tool and its stored commands.
    registry.Register(QStringLiteral("TManComandoSQL"),
                      [](QWidget *owner) -> TNForm * { return new TManComandoSQL(owner); });
    registry.Register(QStringLiteral("TMovExecucaoSQL"),
                      [](QWidget *owner) -> TNForm * { return new TMovExecucaoSQL(owner); });
}
