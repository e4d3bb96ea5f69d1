#pragma once

#include "stores_pos/rel_cnf_pos_controle.h"

// The check listing of the product groups of POS CONTROLE and their ERP codes.
class TRelCnfPosControleProdutoGrupo : public TRelCnfPosControle
{
public:
    explicit TRelCnfPosControleProdutoGrupo(QWidget *owner = nullptr);

    TNTagEdit *EDT_SELECAO_GRUPO;
    TNKeyEdit *EDT_GRUPO;
    TNDBSelection *DBS_GRUPO;
    TNKeyProvider *KP_GRUPO;
};
