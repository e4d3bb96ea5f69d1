/*
 * Confirms with the user, has a server procedure prepare EDI lines, writes them to text files in a
 * local folder and optionally uploads those files by FTP. Confirm() drives the whole path: the
 * procedure and QRY_INTEGRACAO feed ExportEdiLines, whose returned file list is exactly what the
 * upload loop sends. The export is finished before the FTP question is asked, so the answer
 * affects only the sending.
 */
#include "commercial/man_edi_exportacao_esphera.h"

#include "commercial/ftpupload.h"
#include "commercial/man_edi_exportacao_dotz.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/kernel/backgroundworker.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"

#include <QDir>
#include <QLayout>

namespace {

// Ordering by file first and sequence second keeps the rows of one file together and its lines in
// order.
const QString SQL_INTEGRACAO =
    QStringLiteral("SELECT REDI_LOJA, REDI_SEQUENCIA, REDI_LINHA, REDI_ARQUIVO FROM "
                   "REDI_INTEGRACAO_ESPHERA ORDER BY REDI_ARQUIVO, REDI_SEQUENCIA");

const QString SAtencao = QStringLiteral("Atenção");
const QString SExportar = QStringLiteral("Deseja exportar os dados?");
const QString SExportando = QStringLiteral("Exportando dados...");
const QString SEnviarFtp = QStringLiteral("Deseja enviar os dados via FTP?");
const QString SErroFtp = QStringLiteral("Erro no envio FTP : ");
const QString SEnviados = QStringLiteral("Dados enviados via FTP com sucesso!");

} // namespace

TManEdiExportacaoEsphera::TManEdiExportacaoEsphera(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("ManEdiExportacaoEsphera"));
    setWindowTitle(QStringLiteral("Exportação de Dados Esphera"));
    FUseUnit = false;

    QRY_INTEGRACAO = ManNamed(new TNQuery(GetDatabase(), SQL_INTEGRACAO, this), "QRY_INTEGRACAO");

    FSelContent->layout()->addWidget(
        ManLabel(FSelContent, "LBL_SALVAR", QStringLiteral("Local do Arquivo")));
    EDT_SALVAR = ManNamed(new TNEdit(FSelContent), "EDT_SALVAR");
    // Display only: Confirm() fills it with the folder it writes to.
    EDT_SALVAR->setEnabled(false);
    FSelContent->layout()->addWidget(EDT_SALVAR);
}

QString TManEdiExportacaoEsphera::SettingsFile()
{
    return QDir::current().filePath(QStringLiteral("../INI/kernel.ini"));
}

bool TManEdiExportacaoEsphera::Confirm()
{
    if (ShowDialog(SExportar, SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return false;
    const QString folder = ExePath() + QStringLiteral("temp_esphera/");
    // mkpath also succeeds when the folder already exists, so repeated exports reuse it.
    QDir().mkpath(folder);
    EDT_SALVAR->SetText(folder);

    TNSession &session = *GetDatabase();
    TNStoredProc proc(session, QStringLiteral("PEDI_INTEGRACAO_ESPHERA"));
    // All three parameters go as null, so this screen imposes no period of its own.
    proc.SetParam(QStringLiteral("PI_DATA_INI"), QVariant());
    proc.SetParam(QStringLiteral("PI_DATA_FIM"), QVariant());
    proc.SetParam(QStringLiteral("PI_INTERVAL_DAYS"), QVariant());
    const QStringList files = ExportEdiLines(session, proc, *QRY_INTEGRACAO, folder);

    // Declining the upload still returns true, because the files are already written.
    if (ShowDialog(SEnviarFtp, SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return true;
    const TFtpSettings settings = ReadFtpSettings(SettingsFile());
    // The upload runs beside the interface, which stays painted behind the wait window with
    // the form disabled; the first failure ends it.
    TFtpResult failure;
    TNBackgroundWorker upload;
    // The lambda holds references to locals of Confirm(), so the method must not return before the
    // worker ends; RunAndWait keeps them alive. Files sent before a failure stay sent, and the
    // ones after it are not tried.
    upload.OnExecute = [&settings, &files, &failure](TNBackgroundWorker &) {
        for (const QString &file : files) {
            const TFtpResult result = FtpUploadFile(settings, file);
            if (result.Result != TFtpResult::Ok) {
                failure = result;
                return;
            }
        }
    };
    Wait.Show(SExportando, false);
    setEnabled(false);
    upload.RunAndWait(true);
    setEnabled(true);
    Wait.Hide();
    // Raised only after the wait window is hidden and the form enabled again, as raising skips the
    // rest of the method. Only a connection failure gets the FTP prefix; other failures show their
    // own text.
    RaiseValidationIf(failure.Result == TFtpResult::ConnectFailed ? SErroFtp + failure.ErrorText
                                                                  : failure.ErrorText,
                      failure.Result != TFtpResult::Ok, nullptr);
    ShowDialog(SEnviados, SAtencao, doOk, diInformation, dbOk);
    return true;
}
