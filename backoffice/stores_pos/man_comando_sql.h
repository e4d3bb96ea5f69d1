#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

class TManComandoSQLAcesso;
class TNDBEdit;
class TNDBMemo;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;

// The stored SQL commands of the SQL command tool (generated code, not scoped by store, no
// audit); "Aces&sos" opens the users allowed to run the command on screen.
class TManComandoSQL : public TTPLManForm
{
public:
    explicit TManComandoSQL(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void BeforeApply(TNQuery *dataSet) override;
    void UpdateButtons() override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void BtnAcessosClick();

    TNKeyEdit *EDT_CONSULTA_COMANDO;
    TNKeyProvider *KP_COMANDO_;
    TNQuery *QS_COMANDO_, *QS_VALIDA_CHAVE_;
    TNDBEdit *EDT_TSYS_COMANDO_PK, *EDT_TSYS_TITULO, *EDT_TSYS_CHAVE_UK;
    TNDBMemo *EDT_TSYS_OBSERVACAO, *EDT_TSYS_COMANDO;
    TNSpeedButton *BtnAcessos;
    TManComandoSQLAcesso *FAcesso = nullptr;

private:
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
