#pragma once

#include "shell/templates/tpl_man_form.h"

class QPushButton;
class TNDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// The POS CONTROLE portal credentials of one business unit (typed key, not scoped by store,
// no audit): at most one login per unit, among the user's units.
class TManPosControleLogin : public TTPLManSingleForm
{
public:
    explicit TManPosControleLogin(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Required, one of the user's units, and without a login yet.
    void ValidateUnidade(QWidget *edit);
    void BtnExibirSenhaClick();

    TNKeyEdit *EDT_CONSULTA_LOGIN;
    TNKeyDBEdit *EDT_TPAR_UNIDADE_FK_PK;
    TNDBEdit *EDT_TPAR_USERNAME, *EDT_TPAR_PASSWORD, *EDT_TPAR_KEY;
    QPushButton *BtnExibirSenha;
    TNKeyProvider *KP_LOGIN, *KP_UNIDADE;
    TNQuery *QS_LOGIN, *QS_UNIDADE, *QRY_EXISTE_;
};
