#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNFloatDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// Tax-rate groups: one rate per state (UF) and group code, the key typed by the user.
class TManGrupoAliquota : public TTPLManForm
{
public:
    explicit TManGrupoAliquota(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;

    TNKeyEdit *EDT_SEARCH_UF, *EDT_SEARCH_GRUPO;
    TNKeyDBEdit *EDT_TBAS_UF_PK;
    TNDBEdit *EDT_TBAS_GRUPO_PK;
    TNFloatDBEdit *EDT_TBAS_ALIQUOTA;
    TNKeyProvider *KP_UF, *KP_GRUPO;
    TNQuery *QS_UF, *QS_GRUPO;
};
