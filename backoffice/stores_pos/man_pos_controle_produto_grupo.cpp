/*
 * Sets up the form that pairs POS CONTROLE product groups with ERP goods groups, handing the
 * shared base a table of names and captions.
 */
#include "stores_pos/man_pos_controle_produto_grupo.h"

namespace {
// Filled by position, in the field order of TPosControleMapa; the base keeps a reference, so it
// must outlive the form.
const TPosControleMapa Info = {
    "ManPosControleProdutoGrupo",
    QStringLiteral("Cadastro de Grupos POS CONTROLE x ERP"),
    "TEDI_POS_CTR_PROD_GROUP",
    "PRODUCTGROUPID",
    "GRUPOFK",
    "TMER_GRUPO_MERCADORIA",
    "TMER_GRUPO_MERCADORIA_PK",
    "TMER_DESCRICAO",
    30,
    "EDT_CONSULTA_GRUPO",
    "KP_GRUPO",
    "EDT_PRODUCTGROUPID",
    "EDT_GRUPOFK",
    "KP_GRUPO_MERCADORIA",
    QStringLiteral("Informar Grupo"),
    QStringLiteral("Consulta de  Grupo do POS CONTROLE"),
    QStringLiteral("Código Grupo ERP"),
    QStringLiteral("Consulta de Grupos de Mercadoria"),
    QStringLiteral("TRelCnfPosControleProdutoGrupo"),
};
} // namespace

TManPosControleProdutoGrupo::TManPosControleProdutoGrupo(QWidget *owner)
    : TManPosControleMapa(Info, owner)
{
    // Second names for the base's own components, not new ones.
    EDT_CONSULTA_GRUPO = FSearchEdit;
    EDT_PRODUCTGROUPID = FKeyEdit;
    EDT_GRUPOFK = FErpEdit;
    KP_GRUPO = FSearchProvider;
    KP_GRUPO_MERCADORIA = FErpProvider;
}
