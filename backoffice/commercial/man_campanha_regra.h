#pragma once

#include "shell/templates/tpl_detail_grid_form.h"

class QLabel;
class QPushButton;
class TNDBEdit;
class TNFloatDBEdit;
class TNKeyDBEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagEdit;
class TNTagProvider;

// The rules of a discount campaign: added and deleted (never changed), each written at once
// by the form's own statements; a rule joins a group of the campaign or starts a new one.
class TManCampanhaRegra : public TTPLDetailGridForm
{
public:
    explicit TManCampanhaRegra(QWidget *owner = nullptr);

    void NFormCreate() override;
    void UpdateButtons() override;
    void ExecuteAction(quint8 action) override;
    void ControlChanged(QObject *sender) override;
    void SetMasterKeys(const QStringList &values) override;
    void OpenDetail(const QVariant &masterKey, const QStringList &values) override;

    void BtnSugestaoClick();
    void ValidateRegra(QWidget *edit);
    // The group the new rule goes to; empty when it must be typed and was not.
    QString RuleGroup();
    // Distinct groups of the campaign and the next group number.
    int GroupCount();
    int NextGroup();

    QLabel *LBL_CODIGO_CAMPANHA, *LBL_TITULO_CAMPANHA;
    TNDBEdit *EDT_TCAM_CAMPANHA_PK, *EDT_TCAM_REGRA_PK, *EDT_TCAM_QTD_MINIMA;
    TNFloatDBEdit *EDT_TCAM_VALOR_MINIMO;
    TNTagDBEdit *EDT_TCAM_TIPO, *EDT_TCAM_VALOR_TIPO_A;
    TNKeyDBEdit *EDT_TCAM_VALOR_TIPO_B, *EDT_TCAM_VALOR_TIPO_C, *EDT_GRUPO_REGRA;
    TNTagEdit *EDT_NOVO_GRUPO;
    TNPanel *PNL_TIPO_A, *PNL_TIPO_B, *PNL_TIPO_C, *PNL_GRUPO;
    QPushButton *btnSugestao;
    TNTagProvider *TAG_TIPOS, *TAG_MEIO_PG, *TAG_YES_NO;
    TNKeyProvider *KP_GRUPOS_MERC, *KP_CARTAO, *KP_GRUPO_REGRA;
    TNQuery *QRY_GRUPOS_MERC, *QRY_CARTAO, *QRY_GRUPO_REGRA;

private:
    void readRules();
    void backToBrowse();
    QWidget *valueEdit() const;
    qlonglong m_campaign = 0;
};
