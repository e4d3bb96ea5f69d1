/*
 * Sets up the shared POS CONTROLE listing for product groups through a constant record, and gives
 * the inherited controls their own names.
 */
#include "stores_pos/rel_cnf_pos_controle_produto_grupo.h"

namespace {
// The extra columns begin with a comma because they are joined directly to the end of the select
// list.
const TRelPosControleInfo Info = {
    "RelCnfPosControleProdutoGrupo",
    QStringLiteral("Listagem de Conferência do Grupo POS CONTROLE x ERP"),
    "TEDI_POS_CTR_PROD_GROUP",
    "PRODUCTGROUPID",
    "GRUPOFK",
    "TMER_GRUPO_MERCADORIA",
    "TMER_GRUPO_MERCADORIA_PK",
    "TMER_DESCRICAO",
    ", TEDI_POS_CTR_PROD_GROUP.STATUSID, TEDI_POS_CTR_PROD_GROUP.IMAGEBASE64",
    "EDT_SELECAO_GRUPO",
    "EDT_GRUPO",
    "DBS_GRUPO",
    "KP_GRUPO",
    "PNL_GRUPO",
    QStringLiteral("Selecionar Grupo"),
    QStringLiteral("Grupo"),
    QStringLiteral("Nenhum grupo foi selecionada."),
    false,
};
} // namespace

TRelCnfPosControleProdutoGrupo::TRelCnfPosControleProdutoGrupo(QWidget *owner)
    : TRelCnfPosControle(Info, owner)
{
    EDT_SELECAO_GRUPO = FTypeEdit;
    EDT_GRUPO = FCodeEdit;
    DBS_GRUPO = FSelection;
    KP_GRUPO = FProvider;
}
