#pragma once

#include "stores_pos/rel_cnf_pos_controle.h"

// The check listing of the physical units of POS CONTROLE and their ERP codes.
class TRelCnfPosControleUnidadeTipo : public TRelCnfPosControle
{
public:
    explicit TRelCnfPosControleUnidadeTipo(QWidget *owner = nullptr);

    TNTagEdit *EDT_SELECAO_UNIDADE_FISICA;
    TNKeyEdit *EDT_UNIDADE_FISICA;
    TNDBSelection *DBS_UNIDADE_FISICA;
    TNKeyProvider *KP_UNIDADE_FISICA;
};
