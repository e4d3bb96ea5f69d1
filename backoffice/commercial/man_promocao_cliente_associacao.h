#pragma once

#include "commercial/promocao_criterio.h"
#include "shell/templates/tpl_data_form.h"

class QLabel;
class TNDBGrid;
class TNQuery;
class TNSpeedButton;

// Links the customers of the promotion's store that pass the chosen criteria to the promotion,
// and lists the customers already linked.
class TManPromocaoClienteAssociacao : public TTPLDataForm
{
public:
    explicit TManPromocaoClienteAssociacao(QWidget *owner = nullptr);

    // Store, promotion code and name; shows the form modally.
    void AbreAssociacao(const QString &unit, const QString &promotion, const QString &name);
    void NFormShow() override;
    void ControlChanged(QObject *sender) override;

    // The customer filter: " AND " + each chosen list's filter, rewritten onto the customer
    // tables; empty when nothing is chosen.
    QString CustomerFilter();
    void BtnGravarClick();

    TTPLCriterion Rede, Tipo, Grupo, Cliente, Vendedor, Rota, Regiao, Cidade, Estado;
    QLabel *LBL_CODIGO, *LBL_NOME;
    TNQuery *QRY_ASSOCIADOS;
    TNDBGrid *GRD_ASSOCIADOS;
    TNSpeedButton *BtnGravar, *BtnFechar;

private:
    QList<TTPLCriterion *> criteria();
    QString FUnit, FPromotion, FName;
};
