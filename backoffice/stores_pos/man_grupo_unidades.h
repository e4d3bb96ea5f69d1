#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

class TNCustomDBEditBtn;
class TNDBEdit;
class TNDBGrid;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;

// Groups of business units of four kinds; a store belongs to at most one group of each kind.
// An opened group lists every store, and a click on a store's "Sel." cell links or unlinks it.
class TManGrupoUnidades : public TTPLManSingleForm
{
public:
    explicit TManGrupoUnidades(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void SetMode(quint8 mode) override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Reopens the store list for the group's code and kind.
    void LoadSelecao();
    // Links the current store of the list to the group, or unlinks it.
    void ToggleUnidade();
    void ShowCor();
    void EDT_TUND_COR_PADRAOButtonClick();
    void PaintCor();
    void PrintButtonClick();

    TNTagProvider *TAG_TIPO_GRUPO;
    TNKeyEdit *EDT_CONSULTA_GRUPO;
    TNKeyProvider *KP_GRUPO_UNIDADES;
    TNQuery *QS_GRUPO_UNIDADES, *CDS_SELECAO_UNIDADES;
    TNDBEdit *EDT_TUND_GRUPO_UNIDADE_PK, *EDT_TUND_DESCRICAO;
    TNTagDBEdit *EDT_TUND_TIPO_GRUPO;
    TNPanel *PNL_SELECAO, *PNL_COR;
    TNDBGrid *GRD_SELECAO_UNIDADES;
    TNCustomDBEditBtn *EDT_TUND_COR_PADRAO;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int groupCode() const;
    QString groupKind() const;
    QString FDeletedAudit; // the audit code of the group being deleted
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
