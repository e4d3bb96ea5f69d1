/*
 * Exports the rows that a stored procedure lays out as text files, and marks the exported records
 * as sent in the same database transaction. Confirm validates the form, asks the user, fills the
 * procedure's parameters and hands everything to ExportEdiLines. That function runs the procedure,
 * opens the query, lets WriteEdiExportFiles split the rows into files, and then calls back into
 * Confirm's lambda for the log and the sent marks before committing. The order matters: files come
 * first, marks second and the commit last, so a failure on the way leaves the records unmarked,
 * though files already written remain on disk.
 */
#include "commercial/man_edi_exportacao_dotz.h"

#include "core/clock.h"
#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/prefs/nlogcontrol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The order is part of the file splitting: WriteEdiExportFiles starts a new file whenever
// REDI_ARQUIVO changes. If the rows of one name were not adjacent, the later group would replace
// the file written from the earlier one.
const QString SQL_INTEGRACAO =
    QStringLiteral("SELECT REDI_LOJA, REDI_SEQUENCIA, REDI_LINHA, REDI_ARQUIVO, REDI_REGISTRO FROM "
                   "REDI_INTEGRACAO_DOTZ ORDER BY REDI_ARQUIVO, REDI_SEQUENCIA");
// The lines whose values had their "|" turned into a blank, and which values.
const QString SQL_OBSERVACOES = QStringLiteral(
    "SELECT REDI_ARQUIVO, REDI_SEQUENCIA, REDI_OBSERVACAO FROM REDI_INTEGRACAO_DOTZ WHERE "
    "REDI_OBSERVACAO IS NOT NULL ORDER BY REDI_ARQUIVO, REDI_SEQUENCIA");
// Every record the export carried, marked in the export's transaction.
const QString SQL_MARCA_ENVIADOS = QStringLiteral(
    "INSERT INTO TEDI_DOTZ_ENVIADO (TEDI_REGISTRO) SELECT DISTINCT REDI_REGISTRO FROM "
    "REDI_INTEGRACAO_DOTZ WHERE REDI_REGISTRO IS NOT NULL ON CONFLICT (TEDI_REGISTRO) DO NOTHING");

const QString SAtencao = QStringLiteral("Atenção");
const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade de negócios foi selecionada.");
const QString SDiretorio = QStringLiteral("Diretório não existe!");
const QString SNomeInvalido = QStringLiteral("Nome de arquivo inválido: ");
const QString SExportar = QStringLiteral("Deseja exportar os dados?");
const QString SExportando = QStringLiteral("Exportando dados...");
const QString SSemDados = QStringLiteral("Não existem dados para seleção atual!");
const QString SExportados = QStringLiteral("Dados exportados com sucesso!");
const QString SSeparador = QStringLiteral(
    "Exportação Dotz: %1, linha %2: \"|\" ou quebra de linha trocado por espaço em %3");

// Appends `lines` to the client's log.
void appendClientLog(const QStringList &lines)
{
    // A failed append raises, and inside the export callback that means neither the sent marks nor
    // the commit is reached.
    QString error;
    RaiseValidationIf(error, !AppendClientLog(lines, &error), nullptr);
}

} // namespace

QStringList WriteEdiExportFiles(TNQuery &lines, const QString &folder)
{
    QStringList written;
    QString current;
    QByteArray bytes;
    // Each file put in place whole once its lines are all read; an earlier file of that name
    // stays as it was when it cannot be.
    const auto save = [&] {
        // No name has been taken yet on the first row, or at the end when the query had no rows,
        // so there is nothing to write.
        if (current.isEmpty())
            return;
        QString error;
        RaiseValidationIf(error, !WriteWholeFile(folder + current, bytes, &error), nullptr);
        // Recorded only after the write succeeded, so the returned list holds no file that failed.
        written << folder + current;
        // The buffer is shared by all files; without this the next one would begin with the
        // previous file's lines.
        bytes.clear();
    };
    TNField *name = lines.FieldByName(QStringLiteral("REDI_ARQUIVO"));
    TNField *text = lines.FieldByName(QStringLiteral("REDI_LINHA"));
    for (lines.First(); !lines.Eof(); lines.Next()) {
        // For rows named A, A, B, the first row only sets the name, the third writes A with two
        // lines and switches to B, and the call after the loop writes B. The save must come before
        // the name changes, because it writes under the current one.
        if (current.isEmpty() || name->AsString() != current) {
            save();
            current = name->AsString();
            // The name comes from the procedure: a file of the folder itself, or nothing.
            RaiseValidationIf(SNomeInvalido + current, !IsBareFileName(current), nullptr);
        }
        bytes += ToWindows1252(text->AsString()) + "\r\n";
    }
    // The last file has no following name change to trigger its write.
    save();
    return written;
}

QStringList ExportEdiLines(TNSession &session, TNStoredProc &proc, TNQuery &lines,
                           const QString &folder, const std::function<void()> &written)
{
    QStringList files;
    Wait.Show(SExportando, false);
    try {
        TNTransaction transaction(session);
        // The query object outlives a single export, so it is closed first and the later Open
        // reads what the procedure has just produced.
        lines.Close();
        proc.ExecProc();
        lines.Open();
        // Taken before the rows are walked, because the writer leaves the query at its end and Eof
        // would then be true even for a full result.
        const bool found = !lines.Eof();
        if (found) {
            files = WriteEdiExportFiles(lines, folder);
            // Runs after the files are written and before the commit; an exception here skips the
            // commit.
            if (written)
                written();
        }
        lines.Close();
        transaction.commit();
        Wait.Hide();
        // Raised after the commit, so an empty result still commits what the procedure did. The
        // exception passes through the handler below, which closes the query and hides the wait
        // window again.
        RaiseValidationIf(SSemDados, !found, nullptr);
    } catch (...) {
        // The transaction object is local to the try block, so it has already been destroyed when
        // this handler runs.
        lines.Close();
        Wait.Hide();
        throw;
    }
    ShowDialog(SExportados, SAtencao, doOk, diInformation, dbOk);
    return files;
}

TManEdiExportacaoDotz::TManEdiExportacaoDotz(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("ManEdiExportacaoDotz"));
    setWindowTitle(QStringLiteral("Exportação de Dados Dotz"));
    FUseUnit = false;
    FUseLocalParams = true;

    QRY_INTEGRACAO = ManNamed(new TNQuery(GetDatabase(), SQL_INTEGRACAO, this), "QRY_INTEGRACAO");
    TAG_ENVIO = ManNamed(new TNTagProvider(this), "TAG_ENVIO");
    // The leading letter is the value in use: InitSelection puts a bare "B" in the edit, and
    // Confirm passes the edit's text to the procedure as PI_OPCAO.
    TAG_ENVIO->TagList().Strings() = {QStringLiteral("A - Todos os Registros"),
                                      QStringLiteral("B - Apenas os NÃO enviados"),
                                      QStringLiteral("C - Apenas os Enviados")};

    QWidget *content = FSelContent;
    ManKeyListChoice(this, content, FUnidade,
                     {.Names = KeyListChoiceNames("UNIDADE", QStringLiteral("Informar Unidade(s)"),
                                                  QStringLiteral("Unidade(s)")),
                      .Lookup = FKeyUnit,
                      .Tags = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr,
                      .MaxLength = 4,
                      .ConfirmDelete = true,
                      .ListHeight = 80,
                      .Shows = TTPLChoicePanel::Hide,
                      .None = SNenhumaUnidade});

    auto dateEdit = [this, content](const char *name, const QString &caption) {
        content->layout()->addWidget(ManLabel(content, "", caption));
        auto *e = ManNamed(new TNDateEdit(content), name);
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        content->layout()->addWidget(e);
        return e;
    };
    EDT_DATA_INICIAL = dateEdit("EDT_DATA_INICIAL", QStringLiteral("Data Inicial"));
    EDT_DATA_INICIAL->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_DATA_FINAL = dateEdit("EDT_DATA_FINAL", QStringLiteral("Data Final"));
    // Only the end date checks the range on leaving the field; a start date changed afterwards is
    // compared again when panel 0 is validated.
    EDT_DATA_FINAL->OnValidate = [this](QWidget *s) {
        TPLForceValidateDate(s);
        ValidateDateRange(EDT_DATA_INICIAL, EDT_DATA_FINAL);
    };
    EDT_ENVIO = ManChoiceEdit(this, content, "LBL_ENVIO", QStringLiteral("Tipo de Envio"),
                              "EDT_ENVIO", TAG_ENVIO);

    FCusContent->layout()->addWidget(
        ManLabel(FCusContent, "LBL_SALVAR", QStringLiteral("Local do Arquivo")));
    EDT_SALVAR = ManNamed(new TNEdit(FCusContent), "EDT_SALVAR");
    EDT_SALVAR->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_SALVAR->OnValidate = [this](QWidget *s) { EDT_SALVARValidate(s); };
    FCusContent->layout()->addWidget(EDT_SALVAR);
}

void TManEdiExportacaoDotz::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    FLG_->RegisterControls({EDT_SALVAR});
    FUnidade.Init();
    const QString today = Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    // Both ends start at today, so the default period is one day.
    EDT_DATA_INICIAL->SetText(today);
    EDT_DATA_INICIAL->ValidateDate();
    EDT_DATA_FINAL->SetText(today);
    EDT_DATA_FINAL->ValidateDate();
    EDT_ENVIO->SetText(QStringLiteral("B"));
}

bool TManEdiExportacaoDotz::unitsChosen() const
{
    return FUnidade.Chosen();
}

void TManEdiExportacaoDotz::EDT_SALVARValidate(QWidget *edit)
{
    // Must precede the slash handling, which would turn an empty field into "/", the root folder.
    TPLForceValidateEmpty(edit);
    QString folder = EDT_SALVAR->Text().trimmed();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Written back because Confirm passes this text on and the writer joins folder and file name
    // without a separator: "/saida" has to become "/saida/".
    EDT_SALVAR->SetText(folder);
    RaiseValidationIf(SDiretorio, !QDir(folder).exists(), edit);
}

void TManEdiExportacaoDotz::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    // Panel 2 holds the target folder and panel 0 the units, dates and sending type; other panels
    // get only the base class checks.
    if (panel == 2) {
        EDT_SALVARValidate(EDT_SALVAR);
        return;
    }
    if (panel != 0)
        return;
    FUnidade.Validate(this);
    TPLForceValidateDate(EDT_DATA_INICIAL);
    TPLForceValidateDate(EDT_DATA_FINAL);
    ValidateDateRange(EDT_DATA_INICIAL, EDT_DATA_FINAL);
    TPLForceValidateTag(EDT_ENVIO);
}

bool TManEdiExportacaoDotz::Confirm()
{
    // Both panels are checked before the question, and the second check also leaves the folder
    // text in the form the export needs.
    ValidatePanelOrAbort(0);
    ValidatePanelOrAbort(2);
    if (ShowDialog(SExportar, SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return false;
    // Both stay empty when no unit is chosen, so the procedure then receives no unit condition.
    QString where, whereEstoque;
    if (unitsChosen()) {
        const QString units = FUnidade.List->GetValueList();
        where = QStringLiteral(" and ttransacao.numero_loja_uk in (") + units + QLatin1Char(')');
        whereEstoque =
            QStringLiteral(" and tmer_estoque.tmer_unidade_fk_pk in (") + units + QLatin1Char(')');
    }
    TNSession &session = *GetDatabase();
    TNStoredProc proc(session, QStringLiteral("PEDI_INTEGRACAO_DOTZ"));
    proc.SetParam(QStringLiteral("PI_WHERE"), where);
    proc.SetParam(QStringLiteral("PI_WHERE_ESTOQUE"), whereEstoque);
    proc.SetParam(QStringLiteral("PI_DATA_INI"), NDateText::Parse(EDT_DATA_INICIAL->Text()));
    proc.SetParam(QStringLiteral("PI_DATA_FIM"), NDateText::Parse(EDT_DATA_FINAL->Text()));
    proc.SetParam(QStringLiteral("PI_OPCAO"), EDT_ENVIO->Text().trimmed());
    // The sent marks are committed only once every file is on disk; the values that lost a
    // "|" or a line break are named in the client's log.
    ExportEdiLines(session, proc, *QRY_INTEGRACAO, EDT_SALVAR->Text(), [&session] {
        // Uses the export's own session while its transaction is still open, so it reads the rows
        // this run laid out.
        TNQuery notes(&session, SQL_OBSERVACOES);
        notes.Open();
        QStringList lines;
        for (notes.First(); !notes.Eof(); notes.Next())
            lines << SSeparador.arg(notes.Fields(0)->AsString(), notes.Fields(1)->AsString(),
                                    notes.Fields(2)->AsString());
        notes.Close();
        appendClientLog(lines);
        // Follows the log, so a log failure leaves nothing marked. Records sent before are skipped
        // by the conflict clause, which lets them be exported again without an error.
        session.ExecSQL(SQL_MARCA_ENVIADOS);
    });
    return true;
}
