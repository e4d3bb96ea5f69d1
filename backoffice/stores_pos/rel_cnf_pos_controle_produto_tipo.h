#pragma once

#include "stores_pos/rel_cnf_pos_controle.h"

// The check listing of the product subgroups of POS CONTROLE and their ERP codes.
class TRelCnfPosControleProdutoTipo : public TRelCnfPosControle
{
public:
    explicit TRelCnfPosControleProdutoTipo(QWidget *owner = nullptr);

    TNTagEdit *EDT_SELECAO_SUBGRUPO;
    TNKeyEdit *EDT_SUBGRUPO;
    TNDBSelection *DBS_SUBGRUPO;
    TNKeyProvider *KP_SUBGRUPO;
};
