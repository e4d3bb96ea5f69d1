#pragma once

#include "shell/templates/tpl_detail_grid_form.h"
#include "shell/templates/tpl_handler_scope.h"

#include <QDate>
#include <QVector>

class QLabel;
class TNDateDBEdit;
class TNDBEdit;
class TNFloatDBEdit;
class TNSpeedButton;

// The instalments of a sales condition: one row per instalment, edited one after another and
// written with the condition. A working copy of the plan (share in 0.0001 units, days, due
// date per instalment) backs the plan checks; PlanValid holds the result of the last close.
class TManCondicaoVendaPrazo : public TTPLDetailGridForm
{
public:
    explicit TManCondicaoVendaPrazo(QWidget *owner = nullptr);

    void NFormCreate() override;
    void QueryClose(QObject *sender, bool &canClose) override;
    void SetMasterKeys(const QStringList &values) override;
    void ShowDetail() override;
    void ExecuteAction(quint8 action) override;
    void UpdateButtons() override;
    void SetMode(quint8 mode) override;
    void BeforeApply(TNQuery *dataSet) override;

    void FCloseButtonClick();
    bool PlanValid() const { return FPlanValid; }

    // One entry of the working copy.
    struct TEntry
    {
        qint64 Share = 0; // in 0.0001 %
        int Days = 0;
        QDate Due;
    };
    const QVector<TEntry> &Entries() const { return FEntries; }
    // Sum of the shares in 0.0001 % (1000000 is 100 %).
    qint64 ShareSum() const;
    bool DaysAscending() const;
    bool DatesAscending() const;

    void ValidatePrazo(QWidget *edit);
    void ValidateShare(QWidget *edit);
    void ValidateDescFinanc(QWidget *edit);
    void ValidateAntecipacao(QWidget *edit);
    void ValidateVencimento(QWidget *edit);

    QLabel *LBL_CONDICAO, *LBL_NOME, *LBL_TIPO_PRAZO, *LBL_QTDE_PARCELAS;
    TNDBEdit *DBT_TPED_NUMERO_PARCELA_PK, *EDT_TPED_PRAZO_PARCELA, *EDT_TPED_ANTEC_DESC_PARCELA;
    TNFloatDBEdit *EDT_TPED_PERCENT_PARCELA, *EDT_TPED_DESC_FINANC_PARCELA;
    TNDateDBEdit *EDT_TPED_VENCIMENTO_FIXO_PARCELA;
    TNPanel *PNL_TPED_PRAZO_PARCELA, *PNL_TPED_PERCENT_PARCELA, *PNL_TPED_DESC_FINANC_PARCELA,
        *PNL_TPED_ANTEC_DESC_PARCELA, *PNL_TPED_VENCIMENTO_FIXO_PARCELA;
    TNSpeedButton *FCloseButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int currentNumber() const;
    // Copies the current row into its entry of the working copy.
    void copyRow();
    bool masterInserting() const;
    QString FKind;
    int FCount = 0;
    bool FPlanValid = true;
    QVector<TEntry> FEntries;
    // Last: this form's handlers on the detail query (the template's FHandlers are the
    // template's) end before its other members.
    TTPLHandlerScope FFormHandlers;
};
