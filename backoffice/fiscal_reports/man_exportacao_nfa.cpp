/*
 * Collects a unit, a period and a destination folder, then runs a stored procedure whose output
 * RunStateExport turns into files. Confirm drives the sequence: it validates the panels, asks the
 * user, builds the base name and calls the virtual Export. Derived forms change the procedure, the
 * printer list or the stored parameters by overriding Export, EquipmentList and LocalParams. The
 * dates and the unit are read from the edits at each call, so they are meaningful only after panel
 * 0 has been validated.
 */
#include "fiscal_reports/man_exportacao_nfa.h"

#include "core/clock.h"
#include "core/db/nstoredproc.h"
#include "fiscal_reports/exportacao_ead.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/prefs/nlogcontrol.h"

#include <QFileInfo>
#include <QLabel>
#include <QLayout>

namespace {

const QString SDiretorio = QStringLiteral("Diretório não Encontrado.");
const QString SConfirma = QStringLiteral("Confirma a exportação agora ?");
const QString SPronto = QStringLiteral("Pronto para gerar a exportação");

// Gives an invalid QDate when the text is blank or not a full day/month/year date; StartDate
// relies on this to detect a blank start.
QDate editDate(const TNDateEdit *edit)
{
    return QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

TManExportacaoNFA::TManExportacaoNFA(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("ManExportacaoNFA"));
    setWindowTitle(QStringLiteral("Exportação de Dados - Nota Fiscal Alagoana"));
    FUseUnit = true;
    FUseLocalParams = true;

    TTPLEditBuilder edits(*this, nullptr);
    EDT_DATA_INICIAL = edits.Labelled(FSelContent, new TNDateEdit(FSelContent), "EDT_DATA_INICIAL",
                                      QStringLiteral("Período de"));
    // Leaving the start edit checks only the date itself. A start moved past the end is caught by
    // the end edit's check or by ValidatePanel.
    EDT_DATA_INICIAL->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    EDT_DATA_FINAL = edits.Labelled(FSelContent, new TNDateEdit(FSelContent), "EDT_DATA_FINAL",
                                    QStringLiteral("até"));
    EDT_DATA_FINAL->OnValidate = [this](QWidget *s) {
        TPLForceValidateDate(s);
        CheckDateRange(EDT_DATA_INICIAL, EDT_DATA_FINAL);
    };

    EDT_DESTINO_ARQUIVO =
        edits.Labelled(FCusContent, new TNEdit(FCusContent), "EDT_DESTINO_ARQUIVO",
                       QStringLiteral("Diretório de Destino do Arquivo de Exportação"));
    EDT_DESTINO_ARQUIVO->OnValidate = [this](QWidget *s) { ForceValidateDirectory(s); };
    // TManExportacaoDIEF removes this edit together with the layout item just before it, so
    // nothing may come between the caption and the edit.
    EDT_VERSAO = edits.Labelled(FCusContent, new TNEdit(FCusContent), "EDT_VERSAO",
                                QStringLiteral("Versão do Programa de Validação"));
    EDT_ADD_HORA = edits.Labelled(FCusContent, new TNTagEdit(FCusContent), "EDT_ADD_HORA",
                                  QStringLiteral("Adicionar o horário ao nome do Arquivo gerado?"));
    EDT_ADD_HORA->SetMaxLength(1);
    // The key is changed through its reference, so a typed "s" arrives as "S", the exact text
    // Confirm compares with.
    EDT_ADD_HORA->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_ADD_HORA->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_ADD_HORA->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_ADD_HORA->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
}

QList<QWidget *> TManExportacaoNFA::LocalParams() const
{
    return {EDT_DESTINO_ARQUIVO, EDT_VERSAO, EDT_ADD_HORA};
}

void TManExportacaoNFA::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FEditUnit->SetText(QString::number(info.UnitID));
    EDT_ADD_HORA->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    EDT_ADD_HORA->SetText(QStringLiteral("N"));
    // LocalParams is virtual, so it is called here and not in the constructor, where the base
    // version would run even for a derived form.
    FLG_->RegisterControls(LocalParams());
}

void TManExportacaoNFA::ForceValidateDirectory(QWidget *edit)
{
    // The emptiness check uses the edit passed in, while the folder test reads
    // EDT_DESTINO_ARQUIVO. A path that exists but is a plain file is refused too.
    TPLForceValidateEmpty(edit);
    // Paths keep their case: the folder is found as typed.
    RaiseValidationIf(SDiretorio, !QFileInfo(EDT_DESTINO_ARQUIVO->Text().trimmed()).isDir(), edit);
}

void TManExportacaoNFA::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel == 0) {
        TPLForceValidateKeyExist(FEditUnit);
        TPLValidateDate(EDT_DATA_INICIAL);
        TPLForceValidateDate(EDT_DATA_FINAL);
        CheckDateRange(EDT_DATA_INICIAL, EDT_DATA_FINAL);
    } else if (panel == 2) {
        ForceValidateDirectory(EDT_DESTINO_ARQUIVO);
        const QString folder = EDT_DESTINO_ARQUIVO->Text().trimmed();
        // The base name is built from this text, so the folder must end in a slash: "/exp" becomes
        // "/exp/", and a second validation leaves it unchanged.
        if (!folder.endsWith(QLatin1Char('/')))
            EDT_DESTINO_ARQUIVO->SetText(folder + QLatin1Char('/'));
        TPLForceValidateTag(EDT_ADD_HORA);
    }
}

QDate TManExportacaoNFA::StartDate() const
{
    const QDate start = editDate(EDT_DATA_INICIAL);
    // A blank start still gives the procedure a real date, early enough to leave the period open
    // at its beginning.
    return start.isValid() ? start : QDate(1899, 12, 30);
}

QDate TManExportacaoNFA::EndDate() const
{
    return editDate(EDT_DATA_FINAL);
}

int TManExportacaoNFA::Unit() const
{
    // Text that is not a number gives 0.
    return FEditUnit->Text().trimmed().toInt();
}

bool TManExportacaoNFA::Confirm()
{
    // Panel 2 has to be validated before the base name is built, because that step adds the
    // folder's trailing slash.
    ValidatePanelOrAbort(0);
    if (FUseDefault)
        ValidatePanelOrAbort(1);
    ValidatePanelOrAbort(2);
    // Any answer but yes goes back to panel 0 and returns false, with nothing exported.
    if (ShowDialog(SConfirma, SPronto, doYesNo, diQuestion, dbDefault) != drYes) {
        SetPanelMode(0, false);
        return false;
    }
    // Read once, after the user has confirmed, so the time spent in the dialog does not count.
    const QTime runTime = Clock::now().time();
    try {
        Export(ExportBaseName(EDT_DESTINO_ARQUIVO->Text().trimmed(), Unit(), StartDate(),
                              EDT_ADD_HORA->Text().trimmed() == QLatin1String("S"), runTime));
    } catch (...) {
        // The panel is restored on failure as well, and the exception goes on to the caller.
        SetPanelMode(0, false);
        throw;
    }
    SetPanelMode(0, false);
    return true;
}

QString TManExportacaoNFA::EquipmentList()
{
    return QString();
}

void TManExportacaoNFA::Export(const QString &baseName)
{
    TNStoredProc proc(*GetDatabase(), QStringLiteral("PFIS_PROCESSA_NF_ALAGOANA"));
    proc.SetParam(QStringLiteral("PI_UNIDADE"), Unit());
    proc.SetParam(QStringLiteral("PI_DATA_INICIAL"), StartDate());
    proc.SetParam(QStringLiteral("PI_DATA_FINAL"), EndDate());
    proc.SetParam(QStringLiteral("PI_VERSAO"), 1);
    proc.SetParam(QStringLiteral("PI_LANCAMENTO"), QStringLiteral("B"));
    // The virtual call lets a derived form limit the printers without repeating this method.
    proc.SetParam(QStringLiteral("PI_EQUIPAMENTOS"), EquipmentList());
    proc.SetParam(QStringLiteral("PO_RETORNO"), QString());
    TStateExport run;
    run.Session = GetDatabase();
    run.Procedure = &proc;
    run.WorkTable = QStringLiteral("RFIS_NF_ALAGOANA_ECF");
    run.NoDataFileMessage = true;
    run.BaseName = baseName;
    run.Unit = Unit();
    RunStateExport(this, run);
}
