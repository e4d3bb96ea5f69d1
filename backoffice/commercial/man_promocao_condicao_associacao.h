#pragma once

#include "commercial/promocao_criterio.h"
#include "shell/templates/tpl_data_form.h"

class QLabel;
class TNDBGrid;
class TNQuery;
class TNSpeedButton;

// Links the active sales conditions of the promotion's store, all or the chosen ones, to the
// promotion, and lists the conditions already linked.
class TManPromocaoCondicaoAssociacao : public TTPLDataForm
{
public:
    explicit TManPromocaoCondicaoAssociacao(QWidget *owner = nullptr);

    // Store, promotion code and name; shows the form modally.
    void AbreAssociacao(const QString &unit, const QString &promotion, const QString &name);
    void NFormShow() override;
    void ControlChanged(QObject *sender) override;

    // The chosen conditions' filter (no leading " AND "); empty for "T".
    QString ConditionFilter();
    void BtnGravarClick();

    TTPLCriterion Condicao;
    QLabel *LBL_CODIGO, *LBL_NOME;
    TNQuery *QRY_ASSOCIADOS;
    TNDBGrid *GRD_ASSOCIADOS;
    TNSpeedButton *BtnGravar, *BtnFechar;

private:
    QString FUnit, FPromotion, FName;
};
