#pragma once

#include "shell/templates/tpl_data_form.h"

class QLabel;
class QVBoxLayout;
class TNDBGrid;
class TNQuery;
class TNSpeedButton;

// The forms that associate a promotion of a store with what passes their criteria: the
// promotion's heading on top, the list of what it is associated with and the buttons below.
class TPromocaoAssociacaoForm : public TTPLDataForm
{
public:
    // Store, promotion code and name; shows the form modally.
    void AbreAssociacao(const QString &unit, const QString &promotion, const QString &name);
    // BtnGravar: checks the criteria, asks and associates.
    virtual void BtnGravarClick() = 0;

    QLabel *LBL_CODIGO, *LBL_NOME;
    TNQuery *QRY_ASSOCIADOS{};
    TNDBGrid *GRD_ASSOCIADOS{};
    TNSpeedButton *BtnGravar{}, *BtnFechar{};

protected:
    // The form `name` captioned `title`, LBL_CODIGO and LBL_NOME on top of its client panel.
    TPromocaoAssociacaoForm(QWidget *owner, const QString &name, const QString &title);
    QVBoxLayout *ClientLayout() const;
    // Under the criteria: `caption` above the read-only grid GRD_ASSOCIADOS of `query` (its
    // parameters :UNIDADE, when it has it, and :PROMOCAO), then BtnGravar and BtnFechar.
    void AddAssociados(TNQuery *query, const QString &caption);
    // Reopens the list for the store and the promotion.
    void OpenAssociados();
    // Once "Os dados estão corretos?" is answered Yes: runs `procedure` for the promotion with
    // `filter` in its parameter `filterParam`, committed, while the wait message `wait` shows;
    // then reopens the list.
    void Associa(const QString &procedure, const QString &filterParam, const QString &filter,
                 const QString &wait);

    QString FUnit, FPromotion, FName;
};
