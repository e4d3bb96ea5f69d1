#pragma once

#include "stores_pos/man_pos_controle_mapa.h"

// The physical units of POS CONTROLE mapped to the ERP's physical units.
class TManPosControleUnidadeTipo : public TManPosControleMapa
{
public:
    explicit TManPosControleUnidadeTipo(QWidget *owner = nullptr);

    TNKeyEdit *EDT_CONSULTA_UNIDADE;
    TNDBEdit *EDT_UNITTYPEID;
    TNKeyDBEdit *EDT_UNIDADEFISFK;
    TNKeyProvider *KP_UNIDADE, *KP_UNIDADE_FISICA;
};
