#pragma once

#include "core/common/ncurrency.h"
#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

#include <QDate>
#include <QList>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class TNDateDBEdit;
class TNDateEdit;
class TNDBEdit;
class TNDBGrid;
class TNEdit;
class TNFloatDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;

// The day-close register: the fiscal printers' day-closes of the central register (read only),
// checked against the printer's day-close before and after, with their partial totalizers kept
// in memory; a saved or deleted day-close is written into the SAP day-close tables.
class TManRegistro60M : public TTPLManSingleForm
{
public:
    // The previous or next day-close of the same unit, printer number and serial.
    struct TNeighbour
    {
        qint64 CooInicial = 0, CooFinal = 0, Cro = 0, Crz = 0;
        TCurrency GrandTotal;
        QDate Date; // invalid when there is no such day-close
    };
    // What identifies a day-close in the SAP tables: its store, printer, serial and day.
    struct TIdentity
    {
        int Unit = 0;
        QDate Date;
        QString Serial;
        qint64 Printer = 0;
        qint64 Counter = 0;
    };
    // One statement of the mirror transaction with its typed values.
    struct TStatement
    {
        QString SQL;
        QVariantMap Params;
    };

    explicit TManRegistro60M(QWidget *owner = nullptr);

    void NFormCreate() override;
    void QueryClose(QObject *sender, bool &canClose) override;
    void SetMode(quint8 mode) override;
    void SearchRecord() override;
    void BeforeApply(TNQuery *dataSet) override;
    void ExecuteAction(quint8 action) override;
    void CheckRecordExists() override;
    void DataChanged() override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Totalizers.
    QString BuildTotalizerCodes();
    void AddTotalizerCodes(const QString &codes);
    void LoadTotalizers();
    static QString TotalizerDescription(const QString &code);
    void UpdateTotals();
    TCurrency TotalizerSum() const;

    // Neighbours and the checks of the counters.
    void LoadNeighbour(bool previous, TNeighbour &neighbour);
    void LoadNeighbours();
    void CheckCooInicial();
    void CheckCooFinal();
    void CheckCro();
    void CheckGrandTotal();
    // `reload`: the counter edit was left, the totalizers of the new key are loaded.
    void CheckReducao(bool reload);

    // The SAP day-close tables.
    QVariant FindIdentity(const TIdentity &identity);
    void ApplyMirror();
    void ApplyMirrorDelete();
    void WriteDayCloseAudit(quint8 kind);

    // Totalizer maintenance on the grid.
    void InsertTotalizer();
    void EditTotalizer();
    void DeleteTotalizer();
    void FinishTotalizer(QWidget *edit);
    // Checks the open totalizer row as leaving its panel does and posts it.
    void PostTotalizer();
    void CancelTotalizer();

    void FPrintButtonClick();

    TNDateEdit *EDT_DATA_EMISSAO_INI_, *EDT_DATA_EMISSAO_FIN_;
    TNKeyEdit *EDT_NUM_MAQUINA, *EDT_NUM_ECF, *EDT_NUM_REDUCAO;
    TNPanel *PNL_NUM_ECF, *PNL_NUM_REDUCAO;
    TNKeyProvider *KP_R60M_SERIE, *KP_R60M_ECF, *KP_R60M_CNT, *KP_UNIDADES, *KP_ECF, *KP_CAIXA;
    TNQuery *QS_R60M_SERIE, *QS_R60M_ECF, *QS_R60M_CNT, *QS_UNIDADES, *QS_ECF, *QS_CAIXA;
    TNQuery *QRY_TOTALIZADORES_, *QRY_ALIQUOTAS_, *QRY_REDUCAOZ_ANT_, *QRY_REDUCAOZ_POS_,
        *QRY_LANCAMENTO_;
    TNQuery *CDS_TOTALIZADORES_;
    TNKeyDBEdit *EDT_TFIS_UNIDADE_FK_PK, *EDT_TFIS_NUMERO_SERIE_PK, *EDT_TFIS_CAIXA_FK;
    TNDateDBEdit *EDT_TFIS_DATA_EMISSAO_PK;
    TNDBEdit *EDT_TFIS_NUMERO_MAQUINA_PK, *EDT_TFIS_CONTADOR_REDUCAO_Z, *EDT_TFIS_CONTADOR_REINICIO,
        *EDT_TFIS_PRIMEIRO_DOCUMENTO, *EDT_TFIS_ULTIMO_DOCUMENTO;
    TNFloatDBEdit *EDT_TFIS_VENDA_BRUTA, *EDT_TFIS_VALOR_TOTALIZADOR, *EDT_TFIS_VALOR_ACRESCIMO,
        *EDT_TFIS_VALOR_SANGRIA, *EDT_TFIS_VALOR_SUPRIMENTO;
    TNPanel *PNL_ANTERIOR;
    TNEdit *EDT_COO_ANTERIOR, *EDT_GT_ANTERIOR;
    QLabel *LBL_INTEGRADA, *LBL_DIGITADA, *LBL_DATA_INTEGRACAO, *LBL_DATA_INTEGRACAO_PDV;
    TNPanel *PNL_TOTALIZADORES, *PNL_MANUT_TOTALIZADOR, *PNL_TOTAIS;
    TNDBGrid *FGrid;
    TNFloatDBEdit *EDT_TOT_VALOR;
    TNTagDBEdit *EDT_TOT_TIPO;
    TNTagProvider *TAG_TOTALIZADORES, *TAG_TIPO_TOTALIZADOR;
    QLabel *LBL_VENDA_BRUTA, *LBL_TOTALIZADORES, *LBL_DIFERENCA;

    TNeighbour FPrevious, FNext;

private:
    void CreateSearchLists();
    void CreateRecordLookups();
    void CreateTotalizerTable();
    void CreateSearchPanel();
    void CreateTotalizerPanel(QWidget *record);
    static qint64 editInt(const QLineEdit *edit);
    static QVariant nullIfInvalid(const QDate &date);
    bool inserting() const;
    int recordUnit() const;
    TIdentity recordIdentity() const;
    QVariantMap keyParams(const TIdentity &identity) const;
    void warn(const QString &text);
    QString previousLines(qint64 value) const;
    QString nextLines(const QString &value) const;
    void ensureEditing();
    void showTotalizerPanel(bool newRow);
    // The checks of a totalizer row typed in the grid, run when it is posted.
    void checkTotalizer();
    void runStatements();
    void beforePost();
    void afterPost();
    void beforeDelete();
    void afterDelete();
    void showIntegration();

    QList<TStatement> FPreStatements, FPostStatements;
    bool FSavingEdit = false;
    TIdentity FSavedIdentity; // of an edit being saved: the day-close as it was read
    TIdentity FDeleteIdentity;
    QString FAuditObject;
    bool FNewTotalizer = false;
    bool FRowOpen = false; // a row opened in the grid, checked when posted
    quint8 FAuditKind = 0;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
