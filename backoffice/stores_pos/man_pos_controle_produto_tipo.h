#pragma once

#include "stores_pos/man_pos_controle_mapa.h"

// The product subgroups of POS CONTROLE mapped to the ERP's goods subgroups.
class TManPosControleProdutoTipo : public TManPosControleMapa
{
public:
    explicit TManPosControleProdutoTipo(QWidget *owner = nullptr);

    TNKeyEdit *EDT_CONSULTA_SUBGRUPO;
    TNDBEdit *EDT_PRODUCTTYPEID;
    TNKeyDBEdit *EDT_SUBGRUPOFK;
    TNKeyProvider *KP_SUBGRUPO, *KP_SUBGRUPO_MERCADORIA;
};
