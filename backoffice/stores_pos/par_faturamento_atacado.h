#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_param_form.h"

#include <QHash>

class QFrame;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNSpeedButton;
class TNTagProvider;
class TNTagSelection;

// A store's billing and point-of-sale parameters as the PDVs read them; "Replicar &Parâmetros"
// gives every store without parameters a copy of the shown store's row.
class TParFaturamentoAtacado : public TTPLManParamForm
{
public:
    explicit TParFaturamentoAtacado(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;

    // The edit of a column ("EDT_" + the column's name).
    QWidget *Edit(const QString &column) const { return FEdits.value(column); }
    void ShowTiposPagamento();
    void ShowDependentPanels();
    int UnitsWithoutParameters();
    void btnReplicarClick();

    TNKeyProvider *KP_CLIENTE_ASERV, *KP_VENDEDOR, *KEY_TMER_GRUPO_MERCADORIA, *KP_CUPOM_DESC,
        *KP_BEEP_MERC, *KP_ARQUIVO_FILIPETA, *KP_ARQUIVO_SEM_FILIPETA, *KP_REDE_CARTAO_,
        *KP_CONSULTA_CARTAO_CREDITO;
    TNTagProvider *TAG_IDENT_CONSUMIDOR_ECF, *TAG_TIPO_CODMERC_ECF, *TAG_EXPORTACAO_ESPHERA;
    TNTagSelection *EDT_TPAR_TIPO_PAGAMENTO;
    TNPanel *PNL_TEMPO_ENVIO_MONITORACAO, *PNL_VENDA_IMEI;
    TNSpeedButton *btnReplicar;

private:
    // Runs one apply check; a failure shows the page of the control first.
    template <class F> void checkOnPage(QWidget *control, F check);

    QHash<QString, QWidget *> FEdits;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
