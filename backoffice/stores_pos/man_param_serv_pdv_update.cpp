/*
 * Stores a new DBUPDATE.GDB for the stores and releases it: the file is packed into an encrypted
 * zip and saved, with its time and MD5, in TSYS_EXPORT_PARAMETRO. SetMode steers the form through
 * three modes: Empty when the table has no row, Browse, and New while a file is being chosen.
 * SaveClick and DeployClick both go through run, which disables the form and has Worker call
 * execute with process 0 to upload or 1 to release. execute uses a session of its own and takes
 * only the process number and FSourcePath from the form, so SaveClick must set that path before
 * calling run. After a success run reloads the data through openQm.
 */
#include "stores_pos/man_param_serv_pdv_update.h"

#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/kernel/backgroundworker.h"
#include "shell/modules/dm_usrlog.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"

#include <zip.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString SQL_QM = QStringLiteral("SELECT * FROM TSYS_EXPORT_PARAMETRO");
// There is no WHERE, so every row of the table receives the same archive, time and MD5.
const QString SQL_UPDATE = QStringLiteral(
    "UPDATE TSYS_EXPORT_PARAMETRO SET TSYS_DBUPDATE = :TSYS_DBUPDATE, TSYS_DBUPDATE_DATA = "
    ":TSYS_DBUPDATE_DATA, TSYS_DBUPDATE_MD5 = :TSYS_DBUPDATE_MD5");
const QString SQL_STATUS =
    QStringLiteral("UPDATE TSYS_EXPORT_PARAMETRO SET TSYS_DB_STATUS = 'S', TSYS_DBUPDATE_MD5 = "
                   ":TSYS_DBUPDATE_MD5");
const QString SQL_RELEASE_L =
    QStringLiteral("UPDATE TSYS_EXPORT_PARAMETRO SET TSYS_DB_STATUS = 'L'");
const QString SQL_RELEASE_N =
    QStringLiteral("UPDATE TSYS_EXPORT_PARAMETRO SET TSYS_DB_STATUS = 'N'");
const QString SQL_COUNT = QStringLiteral("SELECT count(*) FROM TSYS_EXPORT_PARAMETRO");

const QString SCancelar = QStringLiteral("A operação será cancelada. Confirma?");
const QString SAtencao = QStringLiteral("ATENÇÃO");
const QString SNaoExiste = QStringLiteral("O arquivo informado não existe.");
const QString SNomeInvalido =
    QStringLiteral("O nome arquivo informado é inválido. Esperado DBUPDATE.GDB.");
const QString SSemServidor = QStringLiteral(
    "Nenhum servidor de PDV está cadastrado. É necessário que pelo menos um servidor esteja "
    "disponível para que a liberação  do DBUPDATE seja habilitada.");
const QString SConfirma = QStringLiteral("Os dados estão corretos?");
const QString SConfirmar = QStringLiteral("CONFIRMAR");
const QString SEmpacotando =
    QStringLiteral("Empacotando o arquivo DBUPDATE e subindo para o banco de dados...");
const QString SLiberar = QStringLiteral("Liberar a atualização do DBUPDATE para as lojas?");
const QString SLiberando = QStringLiteral("Liberando arquivo para as lojas...");
const QString SSemPastaTemporaria =
    QStringLiteral("Não foi possível criar a pasta temporária em: ");
const QString SConcluido = QStringLiteral("Processo concluído com sucesso.");
const QString SConcluidoHeader = QStringLiteral("CONCLUÍDO");
const QString SFalha = QStringLiteral("Falha ao executar o processo devido ao seguinte erro: %1");
const QString SSemServidorTela =
    QStringLiteral("Necessário cadastrar um Servidor de PDV antes de usar esta manutenção.");

// Gives the 16 bytes of the digest as 32 uppercase hexadecimal digits; a comparison that respects
// case has to use uppercase too.
QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper();
}

// `source` as the only entry of a new archive `target`, under its bare name, encrypted with the
// traditional PKWARE method.
void pack(const QString &source, const QString &target, const char *password)
{
    int code = 0;
    // ZIP_EXCL makes the call fail if the target already exists, so an old archive is never added
    // to. On failure there is no archive object to ask for the reason, only the number in code.
    zip_t *archive = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text is copied before zip_error_fini releases the error object that owns it.
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(text);
    }
    // Shared way out once the archive is open. It copies the message first, since zip_discard
    // frees the archive holding it, and then throws, so no call to it returns. It also fits a
    // failed zip_close, which leaves the archive still allocated.
    auto fail = [archive]() {
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(text);
    };
    // Start 0 and length -1 take the whole file. The content is read only when zip_close writes
    // the archive, so the source has to stay in place until then.
    zip_source_t *file = zip_source_file(archive, QFile::encodeName(source).constData(), 0, -1);
    if (!file)
        fail();
    // The entry gets the file name without its folder: /dados/DBUPDATE.GDB is stored as
    // DBUPDATE.GDB.
    const zip_int64_t index = zip_file_add(
        archive, QFileInfo(source).fileName().toUtf8().constData(), file, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the source only if the add succeeds, so it is freed here and must
        // not be freed on the later paths.
        zip_source_free(file);
        fail();
    }
    if (zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password) < 0)
        fail();
    // The real work happens here: reading, compressing, encrypting and writing. Errors such as a
    // full disk therefore appear at this point and not at the add.
    if (zip_close(archive) < 0)
        fail();
}

} // namespace

const char *const TManParamServPdvUpdate::PackagePassword = "kqrmtz5e";

TManParamServPdvUpdate::TManParamServPdvUpdate(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManParamServPdvUpdate"));
    setWindowTitle(QStringLiteral("Liberação de Versão do Banco de Dados do PDV"));

    Qm = new TNQuery(GetDatabase(), SQL_QM, this);
    Qm->setObjectName(QStringLiteral("Qm"));

    auto *client = FClientConteinerPanel->layout();
    auto *subtitle = new QLabel(QStringLiteral("Envia uma nova versão do banco de dados "
                                               "(DBUPDATE) que será baixado pelas lojas."),
                                FClientConteinerPanel);
    client->addWidget(subtitle);

    auto *buttons = new QWidget(FClientConteinerPanel);
    auto *row = new QHBoxLayout(buttons);
    auto button = [buttons, row](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, buttons);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        return b;
    };
    BtnNew = button("BtnNew", QStringLiteral("&Novo"));
    BtnSave = button("BtnSave", QStringLiteral("Gr&avar"));
    BtnDeploy = button("BtnDeploy", QStringLiteral("&Liberar Atualização Para Lojas"));
    BtnCancel = button("BtnCancel", QStringLiteral("&Cancelar"));
    row->addStretch();
    client->addWidget(buttons);

    PNL_REGISTRO = new QWidget(FClientConteinerPanel);
    PNL_REGISTRO->setObjectName(QStringLiteral("PNL_REGISTRO"));
    auto *record = new QVBoxLayout(PNL_REGISTRO);
    // Makes a caption and an edit bound to Qm for display only; the edit is disabled here and
    // SetMode never enables it.
    auto shown = [this, record](const char *name, const char *fieldName, const QString &caption) {
        record->addWidget(new QLabel(caption, PNL_REGISTRO));
        auto *e = new TNDBEdit(PNL_REGISTRO);
        e->setObjectName(QLatin1String(name));
        e->SetDataSet(Qm);
        e->SetDataField(QLatin1String(fieldName));
        e->setEnabled(false);
        record->addWidget(e);
        return e;
    };
    EDT_TSYS_DBUPDATE_DATA = shown("EDT_TSYS_DBUPDATE_DATA", "TSYS_DBUPDATE_DATA",
                                   QStringLiteral("Data / Hora da atualização"));
    EDT_TSYS_DBUPDATE_MD5 = shown("EDT_TSYS_DBUPDATE_MD5", "TSYS_DBUPDATE_MD5",
                                  QStringLiteral("MD5 do arquivo (DBUPDATE)"));
    record->addWidget(new QLabel(QStringLiteral("Caminho (pasta) para o arquivo"), PNL_REGISTRO));
    auto *fileRow = new QHBoxLayout;
    EDT_FILE = new TNEdit(PNL_REGISTRO);
    EDT_FILE->setObjectName(QStringLiteral("EDT_FILE"));
    fileRow->addWidget(EDT_FILE);
    BtnFile = new QPushButton(QStringLiteral("..."), PNL_REGISTRO);
    BtnFile->setObjectName(QStringLiteral("BtnFile"));
    fileRow->addWidget(BtnFile);
    record->addLayout(fileRow);
    client->addWidget(PNL_REGISTRO);

    // Counterpart of PNL_REGISTRO: SetMode shows one of the two, this one when the table has no
    // row.
    LBL_SEM_SERVIDOR = new QLabel(SSemServidorTela, FClientConteinerPanel);
    LBL_SEM_SERVIDOR->setObjectName(QStringLiteral("LBL_SEM_SERVIDOR"));
    client->addWidget(LBL_SEM_SERVIDOR);

    connect(BtnNew, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(BtnDeploy, &QPushButton::clicked, this, [this] { DeployClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(BtnFile, &QPushButton::clicked, this, [this] { FileClick(); });

    Worker = new TNBackgroundWorker(this);
    Worker->OnExecute = [this](TNBackgroundWorker &w) { execute(w.ProcessID()); };
}

TManParamServPdvUpdate::~TManParamServPdvUpdate() = default;

void TManParamServPdvUpdate::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    openQm();
}

void TManParamServPdvUpdate::NFormShow()
{
    TTPLDataForm::NFormShow();
    // Reloading would end New mode and clear the chosen path, so a form that is shown again while
    // a file is being picked keeps its state.
    if (FMode != Mode::New)
        openQm();
}

// Reloads the table and derives the mode from the result: Browse with at least one row, Empty
// otherwise. It is also the way out of New, both after a cancel and after a successful save.
void TManParamServPdvUpdate::openQm()
{
    OpenQuery(*Qm, {}, RaiseOpenError);
    SetMode(Qm->Active() && !Qm->IsEmpty() ? Mode::Browse : Mode::Empty);
}

// The one place that sets the mode and the widgets that follow from it. New enables save, cancel
// and the file choice; Browse enables new and release; Empty disables all of them and swaps the
// record panel for the notice. Each call clears the file path, even when the mode stays the same.
void TManParamServPdvUpdate::SetMode(Mode mode)
{
    FMode = mode;
    EDT_FILE->SetText(QString());
    const bool browse = mode == Mode::Browse, isNew = mode == Mode::New;
    BtnNew->setEnabled(browse);
    BtnSave->setEnabled(isNew);
    BtnDeploy->setEnabled(browse);
    BtnCancel->setEnabled(isNew);
    EDT_FILE->setEnabled(isNew);
    BtnFile->setEnabled(isNew);
    PNL_REGISTRO->setVisible(mode != Mode::Empty);
    LBL_SEM_SERVIDOR->setVisible(mode == Mode::Empty);
    // Comes after the edit has been enabled and its panel shown, because a disabled or hidden edit
    // can't take the focus.
    if (isNew)
        EDT_FILE->setFocus();
}

void TManParamServPdvUpdate::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    // While a file is being chosen, a close request only offers to cancel. Even after a yes the
    // window stays open, now out of New mode, and a second request is needed to close it.
    if (FMode == Mode::New) {
        canClose = false;
        CancelClick();
    }
}

void TManParamServPdvUpdate::NewClick()
{
    SetMode(Mode::New);
}

void TManParamServPdvUpdate::CancelClick()
{
    // Any answer but yes keeps New mode and the typed path, and No is the default button.
    if (ShowDialog(SCancelar, SAtencao, doYesNo, diQuestion, dbNo) != drYes) {
        FocusActiveControl(this);
        return;
    }
    openQm();
}

void TManParamServPdvUpdate::FileClick()
{
    const QString path = Zemora::getOpenFileName(
        this, QString(), QString(), QStringLiteral("Arquivos de dados PDV (Firebird) (*.gdb)"));
    // An empty result means the file dialog was cancelled, in which case the path already entered
    // is kept.
    if (!path.isEmpty())
        EDT_FILE->SetText(QDir::toNativeSeparators(path));
}

void TManParamServPdvUpdate::SaveClick()
{
    const QString path = EDT_FILE->Text().trimmed();
    TPLForceValidateEmpty(EDT_FILE);
    const QFileInfo info(path);
    RaiseValidationIf(SNaoExiste, !info.isFile(), EDT_FILE);
    RaiseValidationIf(SNomeInvalido, info.fileName().toUpper() != QLatin1String("DBUPDATE.GDB"),
                      EDT_FILE);
    // Counted afresh and not taken from Qm, whose rows may be out of date. With no row the update
    // would change nothing and still look like a success.
    TNQuery count(GetDatabase(), SQL_COUNT);
    count.Open();
    RaiseValidationIf(SSemServidor, count.Fields(0)->AsInteger() == 0, EDT_FILE);
    if (ShowDialog(SConfirma, SConfirmar, doYesNo, diQuestion, dbNo) != drYes)
        return;
    // Kept in a member because execute runs on the worker's thread and must not read the edit. It
    // is stored as an absolute path, so it doesn't depend on the current folder.
    FSourcePath = info.absoluteFilePath();
    run(0, SEmpacotando);
}

void TManParamServPdvUpdate::DeployClick()
{
    if (ShowDialog(SLiberar, SConfirmar, doYesNo, diQuestion, dbNo) != drYes) {
        FocusActiveControl(this);
        return;
    }
    run(1, SLiberando);
}

// Runs one process on the worker and waits for it, with the form disabled so that no second one
// can be started from its buttons. The form is enabled again before the result is looked at, so it
// is usable after a failure too.
void TManParamServPdvUpdate::run(int process, const QString &waitText)
{
    Wait.Show(waitText, false);
    setEnabled(false);
    Worker->RunAndWait(process, true);
    setEnabled(true);
    Wait.Hide();
    // A failure returns before openQm, so after a failed upload the form stays in New mode with
    // the path still filled in, ready for another try.
    if (!Worker->IsProcessOk()) {
        ShowDialog(SFalha.arg(Worker->LastError()), SAtencao, doOk, diStop, dbOk);
        return;
    }
    ShowDialog(SConcluido, SConcluidoHeader, doOk, diInformation, dbOk);
    // The audit entry is written only after a success and only if the log module exists. Upload
    // and release produce the same text.
    if (DM_USRLOG) {
        TInstanceUserInfo user;
        GetInstanceUserInfo(user);
        TArchLogInfo audit;
        audit.Kind = 1;
        audit.ObjectText = QStringLiteral("Usuário ") + user.UserName +
                           QStringLiteral(" atualizou a versão do banco de dados.");
        audit.Module = QStringLiteral("Configurações");
        audit.Instance = windowTitle();
        DM_USRLOG->WriteAudit(audit);
    }
    openQm();
}

// On the worker's thread, with a connection of its own.
void TManParamServPdvUpdate::execute(int process)
{
    std::unique_ptr<TNSession> session = GetDatabase()->NewSession();
    session->Connect();
    // Both branches work inside this one transaction, and the commit is the last statement, so an
    // exception on the way leaves before anything is committed.
    TNTransaction transaction(*session);
    if (process == 0) {
        // The work file in a folder of this run's own (made anew, mode 0700, removed at the
        // end): a folder of the shared temporary folder that another account made beforehand is
        // never written to nor read back from.
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zemora-dbupdate-XXXXXX"));
        // Checked first because every later step writes into this folder. The message adds the
        // temporary path and the system's reason, for instance a lack of permission.
        if (!folder.isValid())
            throw std::runtime_error(QString(SSemPastaTemporaria + QDir::tempPath() +
                                             QStringLiteral(": ") + folder.errorString())
                                         .toStdString());
        // The folder is new and empty, so this name can't exist yet, as pack requires.
        const QString work = folder.filePath(QStringLiteral("DBUPDATE.ZIP"));
        pack(FSourcePath, work, PackagePassword);
        // Declared after the folder and so closed before the folder is removed, which matters on
        // Windows, where an open file can't be deleted.
        QFile file(work);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(SNaoExiste.toStdString());
        // The whole archive is held in memory, as it is passed to the database as a single value.
        const QByteArray archive = file.readAll();
        // The MD5 is taken over the finished encrypted zip, not over the .gdb inside it, so it has
        // to be compared with the archive's bytes before unpacking.
        const QString md5 = QString::fromLatin1(md5Hex(archive));
        session->ExecSQL(SQL_UPDATE, {{QStringLiteral("TSYS_DBUPDATE"), archive},
                                      {QStringLiteral("TSYS_DBUPDATE_DATA"), Clock::now()},
                                      {QStringLiteral("TSYS_DBUPDATE_MD5"), md5}});
        session->ExecSQL(SQL_STATUS, {{QStringLiteral("TSYS_DBUPDATE_MD5"), md5}});
    } else {
        session->ExecSQL(SQL_RELEASE_L);
        session->ExecSQL(SQL_RELEASE_N);
    }
    transaction.commit();
}
