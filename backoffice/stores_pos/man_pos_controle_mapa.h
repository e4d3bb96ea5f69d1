#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// What tells one POS CONTROLE class register from another: its class table, the ERP table its
// code maps to, and the names and captions of its components.
struct TPosControleMapa
{
    const char *ObjectName;
    QString Caption;
    const char *Table, *KeyColumn, *ErpColumn; // class table, POS CONTROLE code, ERP code
    const char *ErpTable, *ErpKey, *ErpDescription;
    int ErpDescriptionSize;
    const char *SearchEdit, *SearchProvider, *KeyEdit, *ErpEdit, *ErpProvider;
    QString SearchLabel, SearchCaption, ErpLabel, ErpCaption;
    QString Listing; // class opened by "&Relatório"
};

// A register that maps the classes of POS CONTROLE, filled outside the system, to the codes of
// the ERP catalogue: rows are only searched and edited, and an edit sets the ERP code alone.
class TManPosControleMapa : public TTPLManSingleForm
{
public:
    TManPosControleMapa(const TPosControleMapa &info, QWidget *owner);

    void NFormCreate() override;
    void SearchRecord() override;
    void ExecuteAction(quint8 action) override;
    void SetMode(quint8 mode) override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // An ERP code, when given, must exist; empty leaves the class unmapped.
    void ValidateErp(QWidget *edit);

    TNKeyEdit *FSearchEdit;
    TNDBEdit *FKeyEdit, *EDT_NAME;
    TNKeyDBEdit *FErpEdit;
    TNKeyProvider *FSearchProvider, *FErpProvider;
    TNQuery *FSearchQuery, *FErpQuery;

private:
    const TPosControleMapa &FInfo;
};
