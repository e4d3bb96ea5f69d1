/*
 * Sets up the shared POS CONTROLE listing for product subgroups through a constant record.
 */
#include "stores_pos/rel_cnf_pos_controle_produto_tipo.h"

namespace {
// The form keeps a reference to this record, so it has to stay at namespace scope.
const TRelPosControleInfo Info = {
    "RelCnfPosControleProdutoTipo",
    QStringLiteral("Listagem de Conferência do Subgrupo POS CONTROLE x ERP"),
    "TEDI_POS_CTR_PROD_TYPE",
    "PRODUCTTYPEID",
    "SUBGRUPOFK",
    "TMER_SUBGRUPO_MERCADORIA",
    "TMER_SUBGRUPO_MERCADORIA_PK",
    "TMER_DESCRICAO",
    "",
    "EDT_SELECAO_SUBGRUPO",
    "EDT_SUBGRUPO",
    "DBS_SUBGRUPO",
    "KP_SUBGRUPO",
    "PNL_SUBGRUPO",
    QStringLiteral("Selecionar Subgrupo"),
    QStringLiteral("Subgrupo"),
    QStringLiteral("Nenhum subgrupo foi selecionada."),
    false,
};
} // namespace

TRelCnfPosControleProdutoTipo::TRelCnfPosControleProdutoTipo(QWidget *owner)
    : TRelCnfPosControle(Info, owner)
{
    // These are second names for controls the base constructor has already created, not new
    // controls.
    EDT_SELECAO_SUBGRUPO = FTypeEdit;
    EDT_SUBGRUPO = FCodeEdit;
    DBS_SUBGRUPO = FSelection;
    KP_SUBGRUPO = FProvider;
}
