#pragma once

#include "shell/templates/tpl_report_select_form_fast_rep_ex.h"

// What tells one POS CONTROLE class listing from another: the class table, its ERP table and
// the names and texts of the selection.
struct TRelPosControleInfo
{
    const char *ObjectName;
    QString Caption;
    const char *Table, *KeyColumn, *ErpColumn, *ErpTable, *ErpKey, *ErpDescription;
    const char *ExtraColumns; // read with the row, not printed ("" for none)
    const char *TypeEdit, *CodeEdit, *Selection, *Provider, *Panel;
    QString TypeLabel, CodeLabel, NoneSelected;
    bool UpperCase;
};

// The check listing of a POS CONTROLE class table with the ERP code and description of each
// class: every class or the chosen ones, in code order.
class TRelCnfPosControle : public TTPLReportSelectFormFastRepEx
{
public:
    TRelCnfPosControle(const TRelPosControleInfo &info, QWidget *owner);

    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;

    TNTagEdit *FTypeEdit;
    TNPanel *FCodePanel;
    TNKeyEdit *FCodeEdit;
    TNDBSelection *FSelection;
    TNKeyProvider *FProvider;
    TNQuery *FProviderQuery;

private:
    bool selected() const;
    const TRelPosControleInfo &FInfo;
};
