#pragma once

#include "shell/templates/tpl_detail_grid_form.h"

#include <QStringList>

class QLabel;
class TNKeyDBEdit;
class TNKeyProvider;
class TNQuery;

// The units a user may work in: the rows of TLNK_USUARIO_UNIDADE of the master's user, added or
// deleted (never edited), a unit already linked refused, written in the master's transaction.
class TManUsuariosUnidades : public TTPLDetailGridForm
{
public:
    explicit TManUsuariosUnidades(QWidget *owner = nullptr);

    void NFormCreate() override;
    void UpdateButtons() override;
    void ExecuteAction(quint8 action) override;
    void BeforeApply(TNQuery *dataSet) override;
    // The header: the user's id, name, sector name and owner name.
    void SetMasterKeys(const QStringList &values) override;

    TNQuery *QRY_UNIDADE_NEGOCIO;
    TNKeyProvider *KP_UNIDADE_NEGOCIO;
    TNKeyDBEdit *EDT_TLNK_UNIDADE_FK;
    QLabel *LBL_TSYS_USUARIO_PK_A, *LBL_TSYS_NOME_A, *LBL_TSYS_SETOR_FK_A,
        *LBL_TSYS_PROPRIETARIO_FK_A;

private:
    void calcFields();
};
