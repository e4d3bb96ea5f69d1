#pragma once

#include <QObject>

// The PDV network data module: store database connections, consistency queries and the network
// probe.
class TDM_MAPA_REDE_PDV : public QObject
{
public:
    explicit TDM_MAPA_REDE_PDV(QObject *owner = nullptr);
    ~TDM_MAPA_REDE_PDV() override;
};

extern TDM_MAPA_REDE_PDV *DM_MAPA_REDE_PDV;

// The program block's factory: creates the module into DM_MAPA_REDE_PDV.
QObject *CreateDM_MAPA_REDE_PDV(QObject *owner);
