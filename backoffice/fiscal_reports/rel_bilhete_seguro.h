#pragma once

#include "shell/templates/tpl_data_form.h"

#include <QHash>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class TNBandedReport;
class TNDateEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TTPLFocusStrip;

// The ticket's fixed texts, read from "BilheteSeguro.ini" of the "../INI/" folder: values by
// "Section/Key"; a file that cannot be read leaves them empty.
class TBilheteSeguroConfig
{
public:
    static QString DefaultFileName();
    bool Load(const QString &fileName);
    QString Value(const QString &key) const { return FValues.value(key); }
    QString Folder() const { return FFolder; }

private:
    QHash<QString, QString> FValues;
    QString FFolder;
};

// The insurance ticket of a phone-insurance sale: one page per insured item, printed from the
// sale found by store, day, fiscal printer and coupon.
class TRelBilheteSeguro : public TTPLDataForm
{
public:
    explicit TRelBilheteSeguro(QWidget *owner = nullptr);
    ~TRelBilheteSeguro() override;

    void NFormCreate() override;
    void NFormShow() override;

    void BtnConfirmarClick();
    // The ticket of QRY_SEGURO's rows, prepared.
    void BuildTicket();

    TNPanel *PNL_SELECAO;
    TNPanel *FUnitPanel;
    TNKeyEdit *FEditUnit, *EDT_NUMERO_ECF, *EDT_CONSULTA_COO;
    TNDateEdit *EDT_DATA_EMISSAO;
    QPushButton *BtnConfirmar;
    TTPLFocusStrip *FConfirmStrip;
    TNKeyProvider *FKeyUnit, *KP_CONSULTA_ECF, *KP_CONSULTA_COO;
    TNQuery *FQA_, *QS_CONSULTA_ECF, *QS_CONSULTA_COO, *QRY_SEGURO;
    std::unique_ptr<TNBandedReport> frSeguro;

private:
    void calcFields(TNQuery &query);
    void focusFirst();
    QVariant dateParam() const;

    bool FSingleUnit = false;
    TBilheteSeguroConfig FConfig;
};
