#pragma once

#include "shell/templates/tpl_report_select_form.h"

#include <QDate>
#include <QString>

class TNFloatEdit;
class TNTagProvider;

// The check report of the promotions: PREL_CNF_PROMOCAO prepares RREL_CNF_PROMOCAO for the
// chosen units, promotions, customers and suppliers, and one of the layouts prints it (goods and
// bands, goods by promotion, customers, a price list with an adjusted price, goods by supplier).
class TRelCnfPromocoes : public TTPLReportSelectForm
{
public:
    explicit TRelCnfPromocoes(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetProcFilter(QString &text) override;
    void SetProcParams(const QString &filter) override;
    bool RunProcedure() override;

    void FReportPrintHeader(TNTextReport &report);
    void FReportAfterPrintHeader(TNTextReport &report);
    void FReportPrintDetail(TNTextReport &report);

    // The layout letter of EDT_TIPO_LAYOUT.
    QString Layout() const;

    TNPanel *PNL_TIPO_SELECAO_UNIDADE, *PNL_UNIDADE, *PNL_PROMOCOES, *PNL_TIPO_SELECAO_CLIENTES,
        *PNL_CLIENTES, *PNL_TIPO_SELECAO_FORNECEDOR, *PNL_FORNECEDOR, *PNL_QUEBRAR_FORNECEDOR,
        *PNL_PERC_DIFER_PRECOS_2_3;
    TNTagEdit *EDT_TIPO_SELECAO_UNIDADE, *EDT_TIPO_SELECAO_PROMOCOES, *EDT_TIPO_SELECAO_CLIENTES,
        *EDT_TIPO_SELECAO_FORNECEDOR, *EDT_LISTAR_DADOS_ESTOQUE, *EDT_TIPO_LAYOUT,
        *EDT_QUEBRAR_FORNECEDOR, *EDT_LISTAR_PROMOCOES_VIGENTES;
    TNKeyEdit *EDT_UNIDADE, *EDT_PROMOCOES, *EDT_CLIENTES, *EDT_FORNECEDOR;
    TNDBSelection *DBS_UNIDADE, *DBS_PROMOCAO, *DBS_CLIENTES, *DBS_FORNECEDOR;
    TNFloatEdit *EDT_PERC_DIFER_PRECOS_2_3;
    TNKeyProvider *KP_CLIENTES, *KP_FORNECEDOR_, *KP_PROMOCAO;
    TNQuery *QRY_CLIENTES, *QRY_FORNECEDOR_, *QRY_PROMOCAO;
    TNTagProvider *TAG_TODOS_SELECIONADOS_EXCETO, *TAG_TIPO_LAYOUT, *TAG_LINHA_PAGINA;

private:
    void addToSelection(TNKeyEdit *edit, TNDBSelection *selection);
    void checkUnits();
    void narrowToUnits(const QString &column, QString &sql);
    void printPromotionBlock(TNTextReport &report, bool first);
    void printBands(TNTextReport &report, const QList<int> &columns);
    void printLayoutG(TNTextReport &report);
    void printLayoutH(TNTextReport &report);
    QString field(const char *name) const;
    QString fieldText(const char *name) const;
    QString goodsCode() const;

    QString FStoreName;
    QDate FBillingDate;
    int FUnit = 0;
};
