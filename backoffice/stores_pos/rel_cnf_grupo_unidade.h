#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

class TNDBSelection;
class TNKeyEdit;
class TNQuery;
class TNTagEdit;
class TNTagProvider;
class TNTagSelection;

// The check listing of the store groups of the chosen kinds, all or the typed ones, with their
// stores when asked.
class TRelCnfGrupoUnidades : public TTPLReportSelectForm
{
public:
    explicit TRelCnfGrupoUnidades(QWidget *owner = nullptr);

    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;

    void PrintHeader(TNTextReport &report);
    void PrintDetail(TNTextReport &report);

    TNTagProvider *TAG_TIPO_GRUPO;
    TNTagEdit *EDT_LISTA_UNIDADES;
    TNTagSelection *SEL_TIPO_GRUPO;
    TNKeyProvider *KP_GRUPO;
    TNQuery *QS_GRUPO, *QRY_UNIDADES;

private:
    TTPLKeyListChoice FSelecao;
};
