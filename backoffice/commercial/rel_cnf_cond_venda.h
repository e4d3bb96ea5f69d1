#pragma once

#include "commercial/cliente_criterio.h"
#include "shell/templates/tpl_report_select_form.h"

#include <QDate>
#include <QString>

class TNTagProvider;

// The check report of the sales conditions in five layouts (conditions with their plans, the
// conditions of each customer, the customers or sellers of each condition, the conditions of
// each customer by seller), from the rows PREL_CONDICAO_VENDA prepares.
class TRelCnfCondVenda : public TTPLReportSelectForm
{
public:
    explicit TRelCnfCondVenda(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetProcFilter(QString &text) override;
    void SetProcParams(const QString &filter) override;

    void FReportPrintHeader(TNTextReport &report);
    void FReportAfterPrintHeader(TNTextReport &report);
    void FReportPrintDetail(TNTextReport &report);
    void ValidateLayout(QWidget *edit);

    TNTagProvider *TAG_ORDEM, *TAG_CONDICAO_VENDA, *TAG_TIPO_PRAZO;
    TNTagEdit *EDT_TIPO_SELECAO_UNIDADE, *EDT_LAYOUT, *EDT_SELECAO_COND_VENDA, *EDT_SELECAO_CLIENTE,
        *EDT_SELECAO_TIPO_VENDEDOR, *EDT_SELECIONA_PRAZO, *EDT_LISTA_COND_VENDA;
    TNKeyEdit *EDT_UNIDADE, *EDT_COND_VENDA, *EDT_CLIENTE, *EDT_VENDEDOR;
    TNDBSelection *DBS_UNIDADE, *DBS_COND_VENDA, *DBS_CLIENTE, *DBS_VENDEDOR;
    TNPanel *PNL_UNIDADE, *PNL_COND_VENDA, *PNL_SELECAO_CLIENTE, *PNL_CLIENTE,
        *PNL_SELECAO_TIPO_VENDEDOR, *PNL_VENDEDOR, *PNL_SELECIONA_PRAZO;
    TNKeyProvider *KP_CONDICAO_VENDA, *KP_CLIENTES, *KP_VENDEDOR;
    TNQuery *FQS_CONDICOES, *QRY_CLIENTES, *QRY_VENDEDOR, *QRY_PRAZOS_PC;
    QDate ReportDate;

private:
    QString layout() const;
    QString unitRestriction(const QString &column) const;
    void printDetailA(TNTextReport &report);
    void printDetailB(TNTextReport &report);
    void printDetailCD(TNTextReport &report, bool sellers);
    void printDetailE(TNTextReport &report);
    // The condition line of layouts A, B and E at `line`.
    void printCondition(TNTextReport &report, int line, bool general);
    TClienteCriterio FClienteCriterio;
};
