#include "shell/modules/dm_access.h"

TDM_ACCESS *DM_ACCESS = nullptr;

TDM_ACCESS::TDM_ACCESS(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_ACCESS"));
}

TDM_ACCESS::~TDM_ACCESS()
{
    if (DM_ACCESS == this)
        DM_ACCESS = nullptr;
}
