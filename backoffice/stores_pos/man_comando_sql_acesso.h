#pragma once

#include "shell/templates/tpl_detail_fixed_form.h"

class QLabel;
class TNDBEdit;
class TNKeyDBEdit;
class TNKeyProvider;
class TNQuery;

// The users allowed to run one stored SQL command: one row per user of the logged-in unit,
// typed by the user (no generated key), added one after the other.
class TManComandoSQLAcesso : public TTPLDetailFixedForm
{
public:
    explicit TManComandoSQLAcesso(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SetMasterKeys(const QStringList &values) override;
    void InitNewRecord(const QVariant &masterKey) override;
    void BeforeApply(TNQuery *dataSet) override;
    void SetMode(quint8 mode) override;

    TNKeyProvider *KP_USUARIOS_;
    TNQuery *QS_USUARIOS_, *QS_VALIDA_;
    TNDBEdit *EDT_TLNK_COMANDO_FK_PK;
    TNKeyDBEdit *EDT_TLNK_USUARIO_FK_PK;
    QLabel *LBL_CODIGO, *LBL_TITULO;
};
