#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_report_select_form.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TNDateEdit;
class TNDBGrid;
class TNDBSelection;
class TNEdit;
class TNKeyEdit;
class TNTagEdit;
class TNTagProvider;

// The phone-insurance export: the insurance sales of a period listed in a grid and written to
// the insurer as one fixed-width file per SAP centre, each exported sale stamped with its export
// date.
class TManExportaSegCel : public TTPLReportSelectForm
{
public:
    explicit TManExportaSegCel(QWidget *owner = nullptr);

    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;
    void SetPanelMode(int panel, bool clear) override;
    bool Confirm() override;

    void GenerateInsuranceFiles();
    QString BuildInsuranceHeader();
    // The detail records of the current selection's rows of `centre`; `sales` receives the ids
    // of their transactions, `lineBreaks` (when given), by the index of each record that had a
    // line break in a value turned into a blank, which values they were.
    QStringList BuildInsuranceDetails(const QString &centre, QList<qlonglong> &sales,
                                      QMap<qsizetype, QStringList> *lineBreaks = nullptr);
    QString BuildInsuranceTrailer();
    // Stamps the sales with the export time, in one transaction.
    void MarkInsuranceExported(const QList<qlonglong> &sales);

    TNTagEdit *EDT_SELECAO_UNIDADES, *EDT_TIPO;
    TNPanel *PNL_UNIDADE;
    TNKeyEdit *EDT_UNIDADE;
    TNDBSelection *DBS_UNIDADE;
    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FINAL;
    TNEdit *EDT_DESTINO_ARQUIVO;
    TNTagProvider *TAG_TIPO_SEGCEL;
    QLabel *LBL_QTDE_SEGURO;
    TNDBGrid *GRD_SEGUROS;
    QProgressBar *BAR_PROGRESSO_;
    QPushButton *BTN_EXPORTAR;

private:
    void unitSelectionChanged();
    void validateFolder();
    bool hasRows() const;

    QString FSequence;
    int FRecordTotal = 0;
    // Last: the list query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
