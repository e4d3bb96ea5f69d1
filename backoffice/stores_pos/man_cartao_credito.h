#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

class TNDateDBEdit;
class TNDBEdit;
class TNFloatDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;

// The credit and debit cards a business unit accepts: fees, instalment rules, TEF data. The
// card code is generated over the whole table.
class TManCartaoCredito : public TTPLManSingleForm
{
public:
    explicit TManCartaoCredito(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;
    void ControlChanged(QObject *sender) override;

    // Shows or collapses the sections that depend on the instalment, TEF and discount edits.
    void ShowSections();
    // The print button: the card check listing.
    void OpenListing();

    TNKeyEdit *EDT_CONSULTA_CARTAO_CREDITO;
    TNKeyProvider *KP_CONSULTA_CARTAO_CREDITO, *KP_CONSULTA_CLIENTE, *KP_VENDEDOR, *KP_OPERADORAS;
    TNQuery *QRY_CONSULTA_CARTAO_CREDITO, *QRY_CONSULTA_CLIENTE, *QRY_VENDEDOR_, *QRY_OPERADORAS;
    TNTagProvider *TAG_SITUACAO, *TAG_TIPO_CARTAO, *TAG_ADMINISTRADORA, *TAG_BANDEIRA_SEFAZ;
    TNDBEdit *EDT_TTES_CARTAO_CREDITO_PK, *EDT_TTES_NOME, *EDT_TTES_CODIGO_CARTAO_SITEF,
        *EDT_TTES_CODIGO_REDE_SITEF, *EDT_TTES_CNPJ_CREDENCIADORA, *EDT_TTES_DIA_VENCIMENTO,
        *EDT_TTES_PARCELA_INICIAL, *EDT_TTES_PARCELA_FINAL;
    TNKeyDBEdit *EDT_TTES_OPERADORA, *EDT_TTES_CLIENTE_CENTRAL_FK, *EDT_TTES_VENDEDOR_CENTRAL_FK;
    TNTagDBEdit *EDT_TTES_STATUS, *EDT_TTES_DEBITO_CREDITO_AMBOS, *EDT_ABATE_TAXA_ADM,
        *EDT_TTES_PARCELA_SIM_NAO, *EDT_TTES_PARCELAMENTO_ADM, *EDT_TTES_PREDATA, *EDT_TTES_CDC,
        *EDT_TTES_USA_TEF, *EDT_TTES_BANDEIRA_SEFAZ;
    TNFloatDBEdit *EDT_TTES_TAXA_ADM, *EDT_TTES_TAXA_ADM_APRAZO, *EDT_TTES_PARCELA_MINIMA,
        *EDT_TTES_COEFICIENTE_JUROS, *EDT_TTES_JUROS, *EDT_TTES_PERC_DESC_PROMO;
    TNDateDBEdit *EDT_TTES_VIGENCIA_INICIO, *EDT_TTES_VIGENCIA_FINAL;
    TNPanel *PNL_PARCELAMENTO, *PNL_PARCELA_MINIMA, *PNL_COEFICIENTE, *PNL_JUROS, *PNL_PREDATA_CDC,
        *PNL_TEF, *PNL_VIGENCIA;

private:
    bool m_built = false; // every edit exists
    void ValidateOperadora();
    void ValidateParcelaFinal();
    void ValidateDesconto();
    void SetField(const char *name, const QVariant &value);
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
