#include "stores_pos/rel_dm_mapa_rede_pdv.h"

TDM_MAPA_REDE_PDV *DM_MAPA_REDE_PDV = nullptr;

TDM_MAPA_REDE_PDV::TDM_MAPA_REDE_PDV(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_MAPA_REDE_PDV"));
}

TDM_MAPA_REDE_PDV::~TDM_MAPA_REDE_PDV()
{
    if (DM_MAPA_REDE_PDV == this)
        DM_MAPA_REDE_PDV = nullptr;
}

QObject *CreateDM_MAPA_REDE_PDV(QObject *owner)
{
    DM_MAPA_REDE_PDV = new TDM_MAPA_REDE_PDV(owner);
    return DM_MAPA_REDE_PDV;
}
