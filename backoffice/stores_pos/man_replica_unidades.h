#pragma once

#include "shell/templates/tpl_data_form.h"

class QPushButton;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TTPLFocusStrip;

// Copies the registers of an origin store to a new store through PCON_REPLICA_DADOS, with a
// customer code suggested by the database.
class TManReplicaDadosCentros : public TTPLDataForm
{
public:
    explicit TManReplicaDadosCentros(QWidget *owner = nullptr);

    void NFormCreate() override;

    void ValidateOrigem(QWidget *edit);
    void btnConfirmarClick();

    TNPanel *PNL_NOVO_CENTRO;
    TNKeyEdit *FEditUnit, *EDT_UNIDADE_ORIGEM;
    TNKeyProvider *KP_UNIDADE;
    TNQuery *QS_UNIDADE;
    TTPLFocusStrip *PNL_FIM;
    QPushButton *btnConfirmar, *btnClose;
};
