#pragma once

#include "stores_pos/man_pos_controle_mapa.h"

// The product groups of POS CONTROLE mapped to the ERP's goods groups.
class TManPosControleProdutoGrupo : public TManPosControleMapa
{
public:
    explicit TManPosControleProdutoGrupo(QWidget *owner = nullptr);

    TNKeyEdit *EDT_CONSULTA_GRUPO;
    TNDBEdit *EDT_PRODUCTGROUPID;
    TNKeyDBEdit *EDT_GRUPOFK;
    TNKeyProvider *KP_GRUPO, *KP_GRUPO_MERCADORIA;
};
