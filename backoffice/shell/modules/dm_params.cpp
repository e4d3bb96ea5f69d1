/*
 * Prepares two parameter queries, each selecting the row of one unit. They are only created here;
 * the user of the module binds TPAR_UNIDADE_FK_PK and opens them.
 */
#include "shell/modules/dm_params.h"

#include "core/db/ndataset.h"
#include "shell/modules/dm_system.h"

TDM_PARAMS *DM_PARAMS = nullptr;

namespace {

const QString SQL_GERAL_EMPRESA =
    QStringLiteral("SELECT * FROM TPAR_GERAL_EMPRESA TPAR_GERAL_EMPRESA "
                   "WHERE (TPAR_GERAL_EMPRESA.TPAR_UNIDADE_FK_PK = :TPAR_UNIDADE_FK_PK)");
const QString SQL_FATURAMENTO_ATACADO =
    QStringLiteral("SELECT * FROM TPAR_FATURAMENTO_ATACADO TPAR_FATURAMENTO_ATACADO "
                   "WHERE (TPAR_FATURAMENTO_ATACADO.TPAR_UNIDADE_FK_PK = :TPAR_UNIDADE_FK_PK)");

} // namespace

// Both queries work on the session of `system`, which therefore has to exist for as long as they
// are used.
TDM_PARAMS::TDM_PARAMS(TDM_SYSTEM &system, QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_PARAMS"));
    QRY_GERAL_EMPRESA_ = new TNQuery(&system.DBSession, SQL_GERAL_EMPRESA, this);
    QRY_GERAL_EMPRESA_->setObjectName(QStringLiteral("QRY_GERAL_EMPRESA_"));
    QRY_FATURAMENTO_ATACADO_ = new TNQuery(&system.DBSession, SQL_FATURAMENTO_ATACADO, this);
    QRY_FATURAMENTO_ATACADO_->setObjectName(QStringLiteral("QRY_FATURAMENTO_ATACADO_"));
}

TDM_PARAMS::~TDM_PARAMS()
{
    // Another instance's destruction must not clear the global.
    if (DM_PARAMS == this)
        DM_PARAMS = nullptr;
}
