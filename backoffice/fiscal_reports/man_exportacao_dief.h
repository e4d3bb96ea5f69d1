#pragma once

#include "fiscal_reports/man_exportacao_nfa.h"

// The DIEF export: the day-closes of every fiscal printer of the unit.
class TManExportacaoDIEF : public TManExportacaoNFA
{
public:
    explicit TManExportacaoDIEF(QWidget *owner = nullptr);

protected:
    void Export(const QString &baseName) override;
    QList<QWidget *> LocalParams() const override;
};
