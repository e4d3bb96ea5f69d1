#pragma once

#include "shell/templates/tpl_detail_fixed_page_form.h"

#include <QStringList>

class QLabel;
class TNDBEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;

// The special accesses of one user, one row per business unit: cashier and cash-supervisor
// flags, what the user may do at the register, the supervisor's discount ceiling and access
// card. A card held by another user is transferred, on the operator's word, in the same
// transaction as the row.
class TManUsuariosEspeciais : public TTPLDetailFixedPageForm
{
public:
    explicit TManUsuariosEspeciais(QWidget *owner = nullptr);

    void NFormCreate() override;
    void UpdateButtons() override;
    void ExecuteAction(quint8 action) override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    void InitNewRecord(const QVariant &masterKey) override;
    void ControlChanged(QObject *sender) override;
    bool FillAuditInfo(TArchLogInfo &info) override;
    // The header: the user's id, name and sector name.
    void SetMasterKeys(const QStringList &values) override;

    // Whether the current user may manage the shown user.
    bool MayManage() const;
    // Whether a new row may be added for the shown user ("&Novo").
    bool MayAdd() const;
    // Whether `unit` (the current unit when 0) hands out supervisor cards.
    bool UnitUsesCards(int unit) const;

    QLabel *LBL_USUARIO_CODIGO, *LBL_USUARIO_NOME, *LBL_USUARIO_SETOR;
    TNTagDBEdit *EDT_TSYS_CAIXA, *EDT_TSYS_SUPERVISOR_CAIXA, *EDT_TSYS_ABERTURA_CAIXA,
        *EDT_TSYS_FECHAMENTO_CAIXA, *EDT_TSYS_SANGRIA_CAIXA;
    TNDBEdit *EDT_TSYS_TETO_DESCONTO_SUP_CAIXA, *EDT_TSYS_COD_CARTAO_SUP;
    TNPanel *PNL_ABERTURA_CAIXA, *PNL_FECHAMENTO_CAIXA, *PNL_SANGRIA_CAIXA, *PNL_DESCONTO,
        *PNL_COD_CARTAO;
    TNQuery *FQueryValidadeUnit_, *qry_userCard;
    TNTagProvider *TAG_INFORMA_EMITE_CUPOM, *TAG_APENAS_IMPRESSAO;

    QString SUnitInUse, STransferQuestion, STransferQuestion2, SAttention;

private:
    void updatePanels();
    void validateUnit();
    int rowUnit() const;

    int FCurrentUser = 0;
    bool FSuper = false;
    bool FEdited = false;
};
