#pragma once

#include "shell/templates/tpl_detail_grid_form.h"

#include <QStringList>

class QLabel;
class TNKeyDBEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;

// The cards a promotion is valid with: rows of the user's stores, added or deleted (never
// changed), each card one of its store's cards, written in the promotion's transaction.
class TManPromocaoCartao : public TTPLDetailGridForm
{
public:
    explicit TManPromocaoCartao(QWidget *owner = nullptr);

    void NFormCreate() override;
    void UpdateButtons() override;
    void ExecuteAction(quint8 action) override;
    void BeforeApply(TNQuery *dataSet) override;
    // Code, name, store, initial and final date of the promotion.
    void SetMasterKeys(const QStringList &values) override;
    // A promotion without cards starts with a new row.
    void OpenDetail(const QVariant &masterKey, const QStringList &values) override;

    // The promotion's store, as given on opening.
    QString PromotionUnit() const { return FValues.value(2); }

    TNQuery *QS_CARTAO;
    TNKeyProvider *KP_CARTAO;
    TNKeyDBEdit *EDT_TLNK_CARTAO_CREDITO_FK_PK;
    QLabel *LBL_CODIGO_PROMOCAO, *LBL_NOME_PROMOCAO;
    TNSpeedButton *BtnFechar;

private:
    QStringList FValues;
};
