/*
 * Reuses the base form's unit, period and destination fields but runs its own procedure and work
 * table through RunStateExport. The constructor takes out the version edit, so LocalParams has to
 * leave it out of the list that the inherited InitSelection registers.
 */
#include "fiscal_reports/man_exportacao_dief.h"

#include "core/db/nstoredproc.h"
#include "fiscal_reports/exportacao_ead.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ntagctrls.h"

#include <QLayout>

TManExportacaoDIEF::TManExportacaoDIEF(QWidget *owner) : TManExportacaoNFA(owner)
{
    setObjectName(QStringLiteral("ManExportacaoDIEF"));
    setWindowTitle(QStringLiteral("Declaração de Informações Econômico-Fiscais "));
    // No validator version here: its edit and caption go.
    const int at = FCusContent->layout()->indexOf(EDT_VERSAO);
    // The caption is the layout item just before the edit, so its index is taken while both are
    // still there.
    if (QLayoutItem *caption = FCusContent->layout()->itemAt(at - 1))
        delete caption->widget();
    delete EDT_VERSAO;
    EDT_VERSAO = nullptr;
}

QList<QWidget *> TManExportacaoDIEF::LocalParams() const
{
    // EDT_VERSAO is null in this form and must not be returned here.
    return {EDT_DESTINO_ARQUIVO, EDT_ADD_HORA};
}

void TManExportacaoDIEF::Export(const QString &baseName)
{
    TNStoredProc proc(*GetDatabase(), QStringLiteral("PFIS_PROCESSA_DIEF"));
    proc.SetParam(QStringLiteral("PI_UNIDADE"), Unit());
    proc.SetParam(QStringLiteral("PI_DATA_INICIAL"), StartDate());
    proc.SetParam(QStringLiteral("PI_DATA_FINAL"), EndDate());
    proc.SetParam(QStringLiteral("PI_LANCAMENTO"), QStringLiteral("B"));
    proc.SetParam(QStringLiteral("PO_RETORNO"), QString());
    // The run keeps a pointer to the local proc, which lives only until this method returns.
    TStateExport run;
    run.Session = GetDatabase();
    run.Procedure = &proc;
    run.WorkTable = QStringLiteral("RFIS_PROCESSA_DIEF_ECF");
    run.NoDataFileMessage = false;
    run.BaseName = baseName;
    run.Unit = Unit();
    RunStateExport(this, run);
}
