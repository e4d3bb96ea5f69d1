#pragma once

#include "shell/templates/tpl_report_select_form_fast_rep.h"

#include <QDate>
#include <QList>
#include <QString>

class TNCustomEditBtn;
class TNDBSelection;
class TNDateEdit;
class TNKeyEdit;
class TNPanel;
class TNQuery;
class TNSession;
class TNTagEdit;
class TTPLFocusStrip;
struct TStorePlace;

// The PDV network map: for one day and a set of stores, whether each store server and PDV
// answers, and their sales and day-close figures beside the central database's.
class TRelIntPDV : public TTPLReportSelectFormFastRep
{
public:
    explicit TRelIntPDV(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void Execute(bool &found) override;
    bool RunQuery() override;
    void PrepareReport() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    void doExecuteQry();
    void doExecQry();
    void doConnectSRV(const QString &host);
    void doConnectPDV(const QString &ip);
    void ValidaSelecaoUnidade();
    void InicializaGrids();
    void EDT_UNIDADEValidate(QWidget *edit);
    void EDT_IMAGEMValidate(QWidget *edit);
    void EDT_IMAGEMButtonClick();
    void PNL_ENTEREnter();

    TNPanel *PNL_TIPO_SELECAO_UNIDADE, *PNL_UNIDADE;
    TNTagEdit *EDT_TIPO_SELECAO_UNIDADE;
    TNKeyEdit *EDT_UNIDADE;
    TNDBSelection *DBS_UNIDADE;
    TNDateEdit *EDT_DATA_BASE;
    TNCustomEditBtn *EDT_IMAGEM;
    TTPLFocusStrip *PNL_ENTER;
    TNQuery *CDS_CONSISTENCIAS_, *CDS_CONSISTENCIAS_COPY_;
    TNQuery *qryLojas_, *qryCaixa_, *qryConsistenciaConc_;
    // The unit list of the last collection, e.g. "(3,7)".
    QString FUnidades;
    // The page header, whose first memo is the logo IMG_LOGO.
    TReportBand *FHeaderBand = nullptr;

private:
    bool unitsChosen() const;
    QDate day() const;
    // Probes the place and, when it answers, connects `session` to it.
    bool connectPlace(TNSession &session, const TStorePlace &place, bool reachable);
    // Copies the query's row into the current row of `target`.
    void copyRow(TNQuery &target, TNQuery &source, bool withCode);
    void addPlaceholders(const QString &local, int ordem);
    QString compare(TNQuery &row, const QString &above, const QVariant &day);
    QString FBaseLojas, FBaseCaixa;
    int FLoja = 0;
    QList<int> FCaixas;
    // Reachability of the current store's server and PDVs, probed together.
    QList<bool> FAlcance;
    bool FCollecting = false;
};
