/*
 * Sets up the form that pairs POS CONTROLE unit types with ERP physical units, handing the shared
 * base a table of names and captions.
 */
#include "stores_pos/man_pos_controle_unidade_tipo.h"

namespace {
// Filled by position, in the field order of TPosControleMapa; the base keeps a reference, so it
// must outlive the form.
const TPosControleMapa Info = {
    "ManPosControleUnidadeTipo",
    QStringLiteral("Cadastro de Unidade Física POS CONTROLE x ERP"),
    "TEDI_POS_CTR_UNIT_TYPE",
    "UNITTYPEID",
    "UNIDADEFISFK",
    "TBAS_UNIDADE_FISICA",
    "TBAS_UNIDADE_FISICA_PK",
    "TBAS_DESCRICAO",
    15,
    "EDT_CONSULTA_UNIDADE",
    "KP_UNIDADE",
    "EDT_UNITTYPEID",
    "EDT_UNIDADEFISFK",
    "KP_UNIDADE_FISICA",
    QStringLiteral("Informar Unidade Fís."),
    QStringLiteral("Consulta de  Unidade Física do POS CONTROLE"),
    QStringLiteral("Código Unidade Fís."),
    QStringLiteral("Consulta de Unidades Físicas"),
    QStringLiteral("TRelCnfPosControleUnidadeTipo"),
};
} // namespace

TManPosControleUnidadeTipo::TManPosControleUnidadeTipo(QWidget *owner)
    : TManPosControleMapa(Info, owner)
{
    // Copies of the base's pointers, valid once its constructor has run.
    EDT_CONSULTA_UNIDADE = FSearchEdit;
    EDT_UNITTYPEID = FKeyEdit;
    EDT_UNIDADEFISFK = FErpEdit;
    KP_UNIDADE = FSearchProvider;
    KP_UNIDADE_FISICA = FErpProvider;
}
