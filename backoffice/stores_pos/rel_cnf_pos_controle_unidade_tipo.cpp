/*
 * Sets up the shared POS CONTROLE listing for physical units through a constant record.
 */
#include "stores_pos/rel_cnf_pos_controle_unidade_tipo.h"

namespace {
// The closing true makes the code edit turn typed letters into capitals. The order of the values
// must follow the fields of TRelPosControleInfo.
const TRelPosControleInfo Info = {
    "RelCnfPosControleUnidadeTipo",
    QStringLiteral("Listagem de Conferência da Unidade Física POS CONTROLE x ERP"),
    "TEDI_POS_CTR_UNIT_TYPE",
    "UNITTYPEID",
    "UNIDADEFISFK",
    "TBAS_UNIDADE_FISICA",
    "TBAS_UNIDADE_FISICA_PK",
    "TBAS_DESCRICAO",
    "",
    "EDT_SELECAO_UNIDADE_FISICA",
    "EDT_UNIDADE_FISICA",
    "DBS_UNIDADE_FISICA",
    "KP_UNIDADE_FISICA",
    "PNL_UNIDADE_FISICA",
    QStringLiteral("Selecionar Unidade Física"),
    QStringLiteral("Unidade Física"),
    QStringLiteral("Nenhuma unidade física foi selecionada."),
    true,
};
} // namespace

TRelCnfPosControleUnidadeTipo::TRelCnfPosControleUnidadeTipo(QWidget *owner)
    : TRelCnfPosControle(Info, owner)
{
    // Both names point to the same control, so neither owns a separate copy.
    EDT_SELECAO_UNIDADE_FISICA = FTypeEdit;
    EDT_UNIDADE_FISICA = FCodeEdit;
    DBS_UNIDADE_FISICA = FSelection;
    KP_UNIDADE_FISICA = FProvider;
}
