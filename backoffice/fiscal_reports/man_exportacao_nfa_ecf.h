/*
 * Declares the state export form that narrows the inherited run to chosen printers by overriding
 * EquipmentList.
 */
#pragma once

#include "fiscal_reports/man_exportacao_nfa.h"
#include "shell/templates/tpl_criterion.h"

class TNDBSelection;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;

// The REDF export: all fiscal printers or the ones chosen.
class TManExportacaoNFAECF : public TManExportacaoNFA
{
public:
    explicit TManExportacaoNFAECF(QWidget *owner = nullptr);

    void InitSelection() override;
    void ValidatePanel(int panel) override;

    TNKeyProvider *KP_CONSULTA_EQUIP_ECF;
    TNQuery *QS_CONSULTA_EQUIP_ECF;

protected:
    QString EquipmentList() override;

private:
    // Set up in the constructor, given its tags in InitSelection and read by EquipmentList during
    // the export.
    TTPLKeyListChoice FEquipamento;
};
