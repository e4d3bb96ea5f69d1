#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

#include <QDate>

class TNDateDBEdit;
class TNDBGrid;
class TNDBMemo;
class TNFloatDBEdit;
class TNFloatEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;

// The sales periods of a unit (typed title, date range, message, billing target) and, in browse,
// the grid of all units that carry the same title with their own targets.
class TManPeriodoVenda : public TTPLManForm
{
public:
    explicit TManPeriodoVenda(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void ValidateDateEdit(QWidget *edit);
    void BtnAssociarClick();
    void BtnAlterarMetaClick();
    void BtndesaSsociarClick();
    void EDT_METAValidate(QWidget *edit);
    void FPrintButtonClick();

    TNKeyEdit *EDT_PESQUISAR_PERIODO;
    TNKeyDBEdit *EDT_TVND_PERIODO_PK;
    TNDateDBEdit *EDT_TVND_DATA_INICIAL, *EDT_TVND_DATA_FINAL;
    TNDBMemo *MEM_TVND_MENSAGEM;
    TNFloatDBEdit *EDT_VALOR_META;
    TNPanel *PNL_SELE_UNIDADE, *NPanel1;
    TNDBGrid *GRID_SELECAO_UNIDADES;
    TNSpeedButton *BtnAssociar, *BtnAlterarMeta, *BtndesaSsociar;
    TNFloatEdit *EDT_META;
    TNKeyProvider *KP_PESQUISA_PERIODO, *KP_LOCALIZA_CHAVE;
    TNQuery *QRY_PESQUISA_PERIODO, *QS_LOCALIZA_CHAVE, *QS_VALIDA_DATA, *CDS_UNIDADES_SELE;

private:
    enum class MetaAction { None, Associate, Change };
    void showMeta(MetaAction action);
    void hideMeta();
    void reopenUnits();
    bool inserting() const;

    MetaAction m_metaAction = MetaAction::None;
    QDate m_firstDay, m_lastDay; // the stored range when the edit began
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
