/*
 * Sets up the form that pairs POS CONTROLE product types with ERP goods subgroups, handing the
 * shared base a table of names and captions.
 */
#include "stores_pos/man_pos_controle_produto_tipo.h"

namespace {
// Filled by position, so a new field in TPosControleMapa must be added here at the same place; the
// base keeps a reference to it.
const TPosControleMapa Info = {
    "ManPosControleProdutoTipo",
    QStringLiteral("Cadastro de Subgrupo POS CONTROLE x ERP"),
    "TEDI_POS_CTR_PROD_TYPE",
    "PRODUCTTYPEID",
    "SUBGRUPOFK",
    "TMER_SUBGRUPO_MERCADORIA",
    "TMER_SUBGRUPO_MERCADORIA_PK",
    "TMER_DESCRICAO",
    30,
    "EDT_CONSULTA_SUBGRUPO",
    "KP_SUBGRUPO",
    "EDT_PRODUCTTYPEID",
    "EDT_SUBGRUPOFK",
    "KP_SUBGRUPO_MERCADORIA",
    QStringLiteral("Informar Subgrupo"),
    QStringLiteral("Consulta de  Subgrupo do POS CONTROLE"),
    QStringLiteral("Código Subgrupo ERP"),
    QStringLiteral("Consulta de Subgrupos de Mercadoria"),
    QStringLiteral("TRelCnfPosControleProdutoTipo"),
};
} // namespace

TManPosControleProdutoTipo::TManPosControleProdutoTipo(QWidget *owner)
    : TManPosControleMapa(Info, owner)
{
    // Second names for the base's own components, not new ones.
    EDT_CONSULTA_SUBGRUPO = FSearchEdit;
    EDT_PRODUCTTYPEID = FKeyEdit;
    EDT_SUBGRUPOFK = FErpEdit;
    KP_SUBGRUPO = FSearchProvider;
    KP_SUBGRUPO_MERCADORIA = FErpProvider;
}
