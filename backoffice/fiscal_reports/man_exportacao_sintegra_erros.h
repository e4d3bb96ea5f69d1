#pragma once

#include "shell/templates/tpl_modal_data_form.h"

#include <memory>

class QLabel;
class QPushButton;
class TNDBGrid;
class TNQuery;
class TNTextReport;

// The inconsistencies a state export's procedure left in RFIS_EXPORTACAO_SINTEGRA: listed, and
// printable, before the export goes on.
class TManExportacaoSintegraErros : public TTPLModalDataForm
{
public:
    explicit TManExportacaoSintegraErros(QWidget *owner = nullptr);
    ~TManExportacaoSintegraErros() override;

    // Opens the list; false when it is empty.
    bool OpenList();
    // The header text by the number of error rows; that number.
    int ErrorCount() const;
    void BtnImprimirClick();

    void FReportPrintHeader(TNTextReport &report);
    void FReportPrintDetail(TNTextReport &report);
    void FReportPrintFooter(TNTextReport &report);

    QLabel *LBL_TITULO, *IMG_CABECALHO, *LBL_MENSAGEM;
    TNDBGrid *GRD_MSG;
    QPushButton *BTN_SAIR, *BTN_IMPRIMIR;
    TNQuery *QRY_MSG_;
    std::unique_ptr<TNTextReport> FReport;
    // The unit the run reports, whose name heads the print.
    int Unit = 0;

private:
    QString FStoreName;
};

// Shows the inconsistencies of the run of `unit` modally (nothing when there are none); true when
// any of them is an error that stops the export.
bool ShowExportInconsistencies(QWidget *owner, int unit);
