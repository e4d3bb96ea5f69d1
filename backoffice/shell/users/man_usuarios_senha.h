#pragma once

#include "shell/templates/tpl_man_page_form.h"

class TNDBEdit;
class TNEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;

// A user's password change: the user of the unit typed in FEditUnit, edited only (never added or
// deleted), the password typed twice under the register's rules; each change audited.
class TManUsuariosSenha : public TTPLManPageForm
{
public:
    explicit TManUsuariosSenha(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void SetMode(quint8 mode) override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    TNKeyEdit *EDT_CONSULTA_USUARIO;
    TNKeyProvider *KP_USUARIO;
    TNQuery *QRY_USUARIO;
    TNDBEdit *EDT_TSYS_USUARIO_PK, *EDT_TSYS_NOME;
    TNEdit *EDT_TSYS_SENHA, *EDT_CONFIRMA_SENHA;
    TNPanel *PNL_CONFIRMA_SENHA;
};
