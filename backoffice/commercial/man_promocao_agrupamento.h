#pragma once

#include "shell/templates/tpl_data_form.h"

class QLabel;
class TCurrency;
class TNDBGrid;
class TNFloatEdit;
class TNQuery;
class TNSpeedButton;

// The goods passing a selection, to be put into a promotion (or taken out of it) at once with
// the same limits, quantity bands, discounts and prizes; single goods may be dropped first.
class TManPromocaoAgrupamento : public TTPLDataForm
{
public:
    explicit TManPromocaoAgrupamento(QWidget *owner = nullptr);

    // Promotion code and goods filter; shows the form modally. True when the goods were
    // included or excluded.
    bool AbreAgrupamento(const QString &promotion, const QString &filter);

    void BtnAssociarClick();
    void BtnConfirmarClick();
    void BtnExcluirClick();
    // Drops the current goods from the selection, after the question.
    void DropCurrentGoods();
    // Shown minimums and visible bands from the limits typed.
    void UpdateBands();

    TNQuery *QRY_MERCADORIAS, *QRY_PROMOCAO;
    TNDBGrid *GRD_MERCADORIAS;
    TNFloatEdit *EDT_QTDE_MIN, *EDT_QTDE_MAX;
    TNFloatEdit *EDT_QTDE_MAX_N[5]; // EDT_QTDE_MAX_1..5; the fifth is filled by the form
    TNFloatEdit *EDT_DESCONTO_N[5];
    TNFloatEdit *EDT_PREMIO_N[5];
    QLabel *LBL_MINIMO_N[5];
    QWidget *PNL_FAIXA_N[5];
    QLabel *LBL_DESCONTO;
    TNSpeedButton *BtnAssociar, *BtnExcluir, *BtnConfirmar, *BtnFechar;

private:
    void openGoods();
    void checkBand(int band);
    void checkDiscount(int band);
    void run(const QString &mode, const QString &waitText);
    TCurrency value(TNFloatEdit *edit) const;
    QString FPromotion, FFilter, FExclusion, FPrizeFlag;
    int FUnit = 0;
    bool FDone = false;
};
