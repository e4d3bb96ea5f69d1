#pragma once

#include "shell/templates/tpl_modal_data_form.h"

class QLabel;
class TNDBGrid;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNSpeedButton;

// Copies a promotion into other stores: the stores are listed with their mark ("T" a promotion
// of the same name is there, "S" to be copied, "N" not), the chosen ones are copied at once, and
// the customers, conditions and cards a store lacks are listed.
class TManPromocaoUnidade : public TTPLModalDataForm
{
public:
    explicit TManPromocaoUnidade(QWidget *owner = nullptr);

    void QueryClose(QObject *sender, bool &canClose) override;

    // The promotion typed, checked: the store list for it.
    void ChoosePromotion();
    // Toggles the mark of the current store ("N" is tested first).
    void ToggleMark();
    void BtnConfirmarClick();

    TNPanel *PNL_SELECAO, *PNL_GRID, *PNL_ERROS;
    TNKeyEdit *EDT_UNIDADE, *EDT_PROMOCAO;
    TNKeyProvider *FKeyUnit, *KP_PROMOCAO;
    TNQuery *FQA_, *QRY_PROMOCAO, *CDS_UNIDADES, *QRY_ERROS;
    QLabel *LBL_PROMOCAO, *LBL_PROMOCAO_ERROS;
    TNDBGrid *GRD_UNIDADES, *GRD_ERROS;
    TNSpeedButton *BtnConfirmar, *BtnFechar;

private:
    QString runProcedure(int action, const QString &stores);
    void loadStores();
    void showErrors();
    void message(const QString &text);
    int FUnit = 0;
    int FPromotion = 0;
    QString FName;
};
