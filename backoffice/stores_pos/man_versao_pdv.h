#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

class TNDateDBEdit;
class TNDBEdit;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;

// The versions of the PDV program registered with the state tax authority (TSYS_CONTROLE): the
// whole key (product, version, release) is typed and may be changed on an existing row.
class TManVersaoPDV : public TTPLManSingleForm
{
public:
    explicit TManVersaoPDV(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ExecuteAction(quint8 action) override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void SetMode(quint8 mode) override;
    void BeforeApply(TNQuery *dataSet) override;

    TNKeyEdit *EDT_CONSULTA_PRODUTO, *EDT_CONSULTA_VERSAO, *EDT_CONSULTA_RELEASE;
    TNKeyProvider *KP_PRODUTO, *KP_VERSAO, *KP_RELEASE;
    TNQuery *QS_PRODUTO, *QS_VERSAO, *QS_RELEASE;
    TNDateDBEdit *EDT_TSYS_DATA_VERSAO, *EDT_TSYS_DATA_VALIDA_MD5;
    TNDBEdit *EDT_TSYS_MD5, *EDT_TSYS_RELEASE, *EDT_TSYS_PRODUTO;
    TNTagDBEdit *EDT_TSYS_ATIVA;
    TNFloatDBEdit *EDT_TSYS_NUMERO_VERSAO;

private:
    // The version typed in the search panel as a number (decimal comma); false when none.
    bool searchVersion(double &value) const;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
