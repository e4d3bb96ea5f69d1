#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNDBSelection;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// The stand-alone card terminals of a unit and the card networks each one works with; the
// terminal and its network links are saved in one transaction.
class TManMaquinetaPos : public TTPLManSingleForm
{
public:
    explicit TManMaquinetaPos(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ExecuteAction(quint8 action) override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;

    // A new terminal's code: filled and not used in the unit of the search panel.
    void ValidateCodigo();
    // The networks of the terminal typed in the search panel, into the selection grid.
    void LoadRedes();

    TNKeyEdit *EDT_CONSULTA_POS, *EDT_ADQUIRENTE;
    TNKeyProvider *KP_MAQUINETA, *KP_REDE;
    TNQuery *QS_MAQUINETA, *QS_REDE;
    TNDBEdit *EDT_TPOS_POS_PK, *EDT_TPOS_NOME, *EDT_TPOS_SERIAL;
    TNDBSelection *DBS_ADQUIRENTE;

private:
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
