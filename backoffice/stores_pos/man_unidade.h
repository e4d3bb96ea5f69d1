#pragma once

#include "shell/templates/tpl_man_param_form.h"

class TNDBEdit;
class TNKeyDBEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;
class TNTagDBEdit;

// The data of a business unit the user reaches: address, registrations, type and telephones;
// its code, company name and CNPJ are only shown. "Re&plica" copies a store's registers to it.
class TManUnidade : public TTPLManParamForm
{
public:
    explicit TManUnidade(QWidget *owner = nullptr);

    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;

    void ValidateInscricaoEstadual(QWidget *edit);
    void ValidateCEP(QWidget *edit);
    void SB_REPLICAClick();

    TNDBEdit *EDT_TUND_UNIDADE_PK, *EDT_TUND_RAZAO_SOCIAL, *EDT_TUND_FANTASIA, *EDT_TUND_ENDERECO,
        *EDT_TUND_COMPLEMENTO, *EDT_TUND_BAIRRO, *EDT_TUND_CNPJ, *EDT_TUND_INSCRICAO_MUNICIPAL,
        *EDT_TUND_FONE_DDD, *EDT_TUND_FONE_PREFIXO, *EDT_TUND_FONE_FINAL, *EDT_TUND_FAX_DDD,
        *EDT_TUND_FAX_PREFIXO, *EDT_TUND_FAX_FINAL, *EDT_TUND_VERSAO_COTEPE;
    TNTagDBEdit *EDT_TUND_TIPO_UNIDADE;
    TNKeyDBEdit *EDT_TUND_CIDADE_CEP_FK, *EDT_TUND_INSCRICAO_ESTADUAL;
    TNKeyProvider *KP_CIDADE_CEP, *KP_INSCRICAO_ESTADUAL;
    TNQuery *QS_CIDADE_CEP, *QS_INSCRICAO_ESTADUAL;
    TNSpeedButton *SB_REPLICA;
};
