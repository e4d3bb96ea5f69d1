/*
 * Maintains files stored in TPDV_UTILITS_FILES, where one file is a set of rows sharing a code and
 * numbered by TPDV_SEQUENCIA. LoadFile() checks a chosen file, has convert() turn it into base64
 * through an outside library and keeps the pieces in FContent with FLoaded set; nothing reaches
 * the database yet. apply() then either writes all rows anew from FContent or, with FLoaded false,
 * updates the active flag alone. Both apply() and deleteFile() write by direct SQL in a
 * transaction, while the dataset FQM_ serves the screen. SearchRecord() and SetMode() drop FLoaded
 * so that content loaded for one record is not saved under another.
 */
#include "stores_pos/man_pdv_utilits_files.h"

#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QLibrary>
#include <QPushButton>

#include <stdexcept>

namespace {

// Every piece row repeats the unit, name, MD5, extension and flag, so the row with sequence 1 is
// enough to show a file. The content column is not read, which is why apply() can rebuild the rows
// only from FContent.
const QString SQL_FQM = QStringLiteral(
    "SELECT TPDV_CODIGO, TPDV_UNIDADE, TPDV_SEQUENCIA, TPDV_DESCRICAO, TPDV_MD5, TPDV_EXTENSAO, "
    "TPDV_ATIVO FROM TPDV_UTILITS_FILES WHERE TPDV_CODIGO = :TPDV_CODIGO AND TPDV_SEQUENCIA = 1");
const QString SQL_QS_ARQUIVO = QStringLiteral(
    "SELECT TPDV_CODIGO, TPDV_DESCRICAO FROM TPDV_UTILITS_FILES WHERE TPDV_SEQUENCIA = 1");
// Runs once per piece. The code travels as text and is cast by the database: up to 20 digits can
// be typed, while the largest signed 64-bit integer has 19.
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO tpdv_utilits_files (tpdv_codigo, tpdv_unidade, tpdv_sequencia, tpdv_md5, "
    "tpdv_conteudo, tpdv_extensao, tpdv_ativo, tpdv_descricao) VALUES (CAST(:CODIGO AS numeric), "
    ":UNIDADE, :SEQUENCIA, :MD5, :CONTEUDO, :EXTENSAO, :ATIVO, :DESCRICAO)");
// Takes every row of the code, whatever its sequence. A reloaded file may have fewer pieces: if an
// eight-piece file became five and only those were replaced, rows 6 to 8 would remain as a false
// tail.
const QString SQL_DELETE =
    QStringLiteral("delete from tpdv_utilits_files where tpdv_codigo = CAST(:CODIGO AS numeric)");
const QString SQL_UPDATE_ATIVO = QStringLiteral(
    "update tpdv_utilits_files set tpdv_ativo = :ATIVO where tpdv_codigo = CAST(:CODIGO AS "
    "numeric)");
// Counts rows, not files: a file of three pieces gives 3, so the result is only good for a test
// against zero.
const QString SQL_COUNT = QStringLiteral(
    "SELECT count(*) FROM tpdv_utilits_files WHERE tpdv_codigo = CAST(:CODIGO AS numeric)");

const QString LibraryName = QStringLiteral("base64dll.dll");
const QString InFile = QStringLiteral("inConvert64.txt");
const QString OutFile = QStringLiteral("outConvert64.txt");
constexpr qint64 MaxKB = 4096;
constexpr int PieceSize = 250;

const QString SAbrir = QStringLiteral("Não foi possível abrir a manutenção");
const QString SCodigoCadastrado =
    QStringLiteral("Código informado já está cadastrado no sistema! Verifique.");
const QString SCodigoInvalido = QStringLiteral("Digite um código válido para o arquivo.");
const QString SNaoEncontrado = QStringLiteral("Arquivo não Encontrado !");
const QString SSemDll =
    QStringLiteral("DLL (base64dll.dll) não encontrada no contexto do sistema.");
const QString SNaoCarregado =
    QStringLiteral("Verifique se o arquivo desejado já foi carregado pelo sistema.");
const QString SConfirma = QStringLiteral("Os dados estão corretos ?");
const QString SConfirmaExclusao = QStringLiteral("Confirmar a exclusão ?");
const QString SConfirmacao = QStringLiteral("Confirmação");
const QString SAtencao = QStringLiteral("Atenção");
const QString SExecutando = QStringLiteral("Executando...");
const QString SInserido = QStringLiteral("Arquivo inserido com sucesso !");
const QString SAlterado = QStringLiteral("Arquivo alterado com sucesso !");
const QString SFalha = QStringLiteral("Não foi possível realizar a operação solicitada. ");

// Reads a Windows-1252 text file into lines without their line ends. Blank lines at the end are
// dropped so that last() is the last line with content: "1\r\n\r\n" splits into "1\r", "\r" and
// "", loses the carriage returns, and ends as the single line "1". A file that cannot be opened
// and an empty one both give an empty list, so callers must test before using last().
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = FromWindows1252(file.readAll()).split(QStringLiteral("\n"));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Walks the text in steps of PieceSize and stops while up to one character more than a full piece
// remains, so the last piece can be 251 long. 251 characters give one piece, 252 give 250 and 2,
// 501 give 250 and 251. An empty text still gives one empty piece. Joining the pieces in order
// restores the text, and the stored sequence numbers depend on that order.
QStringList SplitPdvFilePieces(const QString &text)
{
    QStringList pieces;
    qsizetype at = 0;
    while (text.size() - at > PieceSize + 1) {
        pieces << text.mid(at, PieceSize);
        at += PieceSize;
    }
    pieces << text.mid(at);
    return pieces;
}

TManPdvUtilitsFiles::TManPdvUtilitsFiles(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManPdvUtilitsFiles"));
    setWindowTitle(QStringLiteral("Manutenção de Arquivos para o PDV"));

    FQM_->SetSQL(SQL_FQM);
    auto field = [this](const char *name, TNFieldType type, int size) {
        TNField *f = FQM_->AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TPDV_UTILITS_FILES.") + QLatin1String(name));
        return f;
    };
    field("TPDV_CODIGO", TNFieldType::String, 20);
    field("TPDV_UNIDADE", TNFieldType::Integer, 0);
    field("TPDV_SEQUENCIA", TNFieldType::Integer, 0);
    field("TPDV_DESCRICAO", TNFieldType::String, 100);
    // An MD5 is 16 bytes, two hex digits each, hence 32 characters.
    field("TPDV_MD5", TNFieldType::String, 32);
    field("TPDV_EXTENSAO", TNFieldType::String, 8);
    field("TPDV_ATIVO", TNFieldType::String, 1);
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TPDV_UTILITS_FILES.TPDV_CODIGO:TPDV_UTILITS_FILES.TPDV_UNIDADE:"
                       "TPDV_UTILITS_FILES.TPDV_SEQUENCIA")};

    QS_ARQUIVO = ManNamed(new TNQuery(nullptr, SQL_QS_ARQUIVO, this), "QS_ARQUIVO");
    QS_ARQUIVO->AddField(QStringLiteral("TPDV_CODIGO"), TNFieldType::String, 20)
        ->SetOrigin(QStringLiteral("TPDV_UTILITS_FILES.TPDV_CODIGO"));
    QS_ARQUIVO->AddField(QStringLiteral("TPDV_DESCRICAO"), TNFieldType::String, 100)
        ->SetOrigin(QStringLiteral("TPDV_UTILITS_FILES.TPDV_DESCRICAO"));
    KP_ARQUIVO = ManNamed(new TNKeyProvider(this), "KP_ARQUIVO");
    KP_ARQUIVO->SetQuery(QS_ARQUIVO);
    KP_ARQUIVO->KeyList().Strings() = {QStringLiteral("0=TPDV_UTILITS_FILES.TPDV_CODIGO")};
    KP_ARQUIVO->SearchField = QStringLiteral("TPDV_CODIGO");
    KP_ARQUIVO->InfoField = QStringLiteral("TPDV_DESCRICAO");
    KP_ARQUIVO->Caption = QStringLiteral("Consulta de Arquivos");

    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "", QStringLiteral("Informar Arquivo")));
    EDT_CONSULTA_ARQUIVO = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_ARQUIVO");
    EDT_CONSULTA_ARQUIVO->SetMaxLength(20);
    EDT_CONSULTA_ARQUIVO->SetKeyProvider(KP_ARQUIVO);
    EDT_CONSULTA_ARQUIVO->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_ARQUIVO);

    TAG_ATIVO = ManNamed(new TNTagProvider(this), "TAG_ATIVO");
    TAG_ATIVO->TagList().Strings() = {QStringLiteral("S - SIM"), QStringLiteral("N - NÃO")};

    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TPDV_UNIDADE = edits.Bind(new TNDBEdit, "EDT_TPDV_UNIDADE", "TPDV_UNIDADE",
                                  QStringLiteral("Código Unidade"));
    EDT_TPDV_CODIGO =
        edits.Bind(new TNDBEdit, "EDT_TPDV_CODIGO", "TPDV_CODIGO", QStringLiteral("Código"));
    EDT_TPDV_CODIGO->SetMaxLength(20);
    // Swallows printable characters other than digits by replacing them with a null character.
    // Control characters such as Backspace are not printable and pass, otherwise the edit could
    // not be corrected from the keyboard.
    EDT_TPDV_CODIGO->OnKeyPress = [](QWidget *, QChar &k) {
        if (k.isPrint() && !k.isDigit())
            k = QChar();
    };
    // The duplicate test runs only while inserting; on an existing record its own rows would be
    // counted and the code refused. apply() repeats the test, since another user may have taken
    // the code in the meantime.
    EDT_TPDV_CODIGO->OnValidate = [this](QWidget *) {
        if (FQM_->State() == TNDataSetState::Insert)
            checkCode(true);
    };
    EDT_TPDV_MD5 = edits.Bind(new TNDBEdit, "EDT_TPDV_MD5", "TPDV_MD5", QStringLiteral("MD5"));
    EDT_TPDV_DESCRICAO = edits.Bind(new TNDBEdit, "EDT_TPDV_DESCRICAO", "TPDV_DESCRICAO",
                                    QStringLiteral("Descrição"));
    EDT_TPDV_EXTENSAO =
        edits.Bind(new TNDBEdit, "EDT_TPDV_EXTENSAO", "TPDV_EXTENSAO", QStringLiteral("Extensão"));
    EDT_TPDV_ATIVO =
        edits.Bind(new TNTagDBEdit, "EDT_TPDV_ATIVO", "TPDV_ATIVO", QStringLiteral("Ativo"));
    EDT_TPDV_ATIVO->SetTagProvider(TAG_ATIVO);
    EDT_TPDV_ATIVO->SetMaxLength(1);
    // The tags are the capitals S and N, so a typed "s" has to become "S" before the tag check
    // sees it.
    EDT_TPDV_ATIVO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TPDV_ATIVO->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_TPDV_ATIVO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TPDV_ATIVO->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };

    FLoadButton = ManNamed(new QPushButton(QStringLiteral("Carre&gar Arquivo"), FButtonsPanel),
                           "FLoadButton");
    FButtonsPanel->layout()->addWidget(FLoadButton);
    connect(FLoadButton, &QPushButton::clicked, this, [this] { LoadFile(); });
}

void TManPdvUtilitsFiles::NFormCreate()
{
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    FPrintButton->setVisible(false);
}

QString TManPdvUtilitsFiles::code() const
{
    return EDT_TPDV_CODIGO->Text().trimmed();
}

void TManPdvUtilitsFiles::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    TPLForceValidateEmpty(EDT_CONSULTA_ARQUIVO);
    const QString wanted = EDT_CONSULTA_ARQUIVO->Text().trimmed();
    // Content loaded for the record shown before must not be written under the code now searched
    // for.
    FLoaded = false;
    if (OpenQuery(*FQM_, QVariantList{wanted}))
        return;
    FQM_->Close();
    RaiseValidationIf(SAbrir, true, EDT_CONSULTA_ARQUIVO);
}

void TManPdvUtilitsFiles::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    const int state = GetState();
    // Loading writes into fields of FQM_, so the button follows the form's state and is open only
    // in these two.
    FLoadButton->setEnabled(state == 2 || state == 3);
}

// Runs after the base so that its enabling of the edits has the last word. Mode 0 leaves only the
// code open, since the other values come from LoadFile(); mode 3 leaves only the active flag. Any
// other mode opens all edits. The focus goes to the one open edit.
void TManPdvUtilitsFiles::SetMode(quint8 mode)
{
    TTPLManSingleForm::SetMode(mode);
    const QList<QWidget *> edits{EDT_TPDV_UNIDADE,   EDT_TPDV_CODIGO,   EDT_TPDV_MD5,
                                 EDT_TPDV_DESCRICAO, EDT_TPDV_EXTENSAO, EDT_TPDV_ATIVO};
    for (QWidget *e : edits) {
        bool enabled = true;
        if (mode == 0)
            enabled = e == EDT_TPDV_CODIGO;
        else if (mode == 3)
            enabled = e == EDT_TPDV_ATIVO;
        e->setEnabled(enabled);
    }
    if (mode == 0)
        EDT_TPDV_CODIGO->setFocus();
    else if (mode == 3)
        EDT_TPDV_ATIVO->setFocus();
    // Modes 0 and 3 keep a loaded file because they are the ones in which it can still be saved.
    if (mode != 0 && mode != 3)
        FLoaded = false;
    UpdateButtons();
}

// Refuses an empty code and, when `unique` is set, one that already has rows. The failure is
// raised as an exception tied to the code edit, so callers simply go on after it returns.
void TManPdvUtilitsFiles::checkCode(bool unique)
{
    TPLForceValidateEmpty(EDT_TPDV_CODIGO);
    if (!unique)
        return;
    TNQuery count(GetDatabase(), SQL_COUNT);
    count.SetParam(QStringLiteral("CODIGO"), code());
    count.Open();
    RaiseValidationIf(SCodigoCadastrado, count.Fields(0)->AsInteger() != 0, EDT_TPDV_CODIGO);
}

// Takes over saving and deleting, because the base knows one record while a file here spans many
// rows. Action 6 outside an edit still goes to the base, as does every other number.
void TManPdvUtilitsFiles::ExecuteAction(quint8 action)
{
    if (action == 6 && FQM_->IsEditing()) {
        apply();
        return;
    }
    if (action == 4) {
        deleteFile();
        return;
    }
    TTPLManSingleForm::ExecuteAction(action);
}

// Talks to the library through two files in the program's folder. The path goes into InFile,
// Execute() takes no arguments, and afterwards OutFile holds a status while InFile is read again
// for the result. Status 1 makes that text the base64, 0 makes it an error message to show, any
// other number returns false and leaves `base64` untouched. A missing library or an unreadable
// status raises instead.
bool TManPdvUtilitsFiles::convert(const QString &path, QString &base64)
{
    const QString folder = ExePath();
    const QString library = FindFileIgnoringCase(folder, LibraryName);
    RaiseValidationIf(SSemDll, library.isEmpty(), FLoadButton);

    QString error;
    if (!WriteWholeFile(folder + InFile, ToWindows1252(QDir::toNativeSeparators(path)) + "\r\n",
                        &error))
        throw std::runtime_error(error.toStdString());
    // A status left by an earlier run must not be read as this one's.
    QFile::remove(folder + OutFile);

    QLibrary lib(library);
    // resolve() loads the library if needed and gives null when loading fails or the symbol is
    // absent; both cases end in the same message.
    auto execute = reinterpret_cast<void (*)()>(lib.resolve("Execute"));
    if (!execute) {
        lib.unload();
        RaiseValidationIf(SSemDll, true, FLoadButton);
    }
    // An exception from the library is dropped here, since the status file alone decides the
    // outcome. If the call broke off before writing it, the number test below fails and reports
    // that.
    try {
        execute();
    } catch (...) {
    }
    lib.unload();

    // No status file reads as an empty status.
    const QStringList out = readLines(folder + OutFile);
    const QString last = out.isEmpty() ? QString() : out.last();
    bool ok = false;
    const int value = last.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("'%1' is not a valid integer value").arg(last).toStdString());
    // Lines are joined without a separator, so base64 wrapped over several lines becomes one
    // unbroken text.
    const QString text = readLines(folder + InFile).join(QString());
    RaiseValidationIf(text, value == 0, FLoadButton);
    if (value != 1)
        return false;
    base64 = text;
    return true;
}

// Goes through all checks and the conversion before it touches FContent or the dataset, so a
// refused or cancelled file leaves an earlier load as it was. The code must be filled in first.
void TManPdvUtilitsFiles::LoadFile()
{
    RaiseValidationIf(SCodigoInvalido, code().isEmpty(), EDT_TPDV_CODIGO);
    const QString path = Zemora::getOpenFileName(
        this, QStringLiteral("Selecione o Arquivo"), QString(),
        QStringLiteral("MP3 File (*.mp3);;Windows Media Audio  (*.wma);;Bitmap (*.bmp);;WAV "
                       "(*.wav);;Fast Report (*.fr3);;PNG (*.png)"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A folder or anything else that is no file is not found either.
    RaiseValidationIf(SNaoEncontrado, !info.isFile(), FLoadButton);
    // Whole kilobytes, rounded down: 4,195,327 bytes count as 4096 and pass, 4,195,328 count as
    // 4097 and are refused.
    const qint64 kb = info.size() / 1024;
    RaiseValidationIf(QStringLiteral("Arquivo maior que o esperado (%1KB). Tamanho do Arquivo "
                                     "(%2KB)")
                          .arg(MaxKB)
                          .arg(kb),
                      kb > MaxKB, FLoadButton);

    QString base64;
    if (!convert(info.absoluteFilePath(), base64))
        return;
    QFile file(info.absoluteFilePath());
    RaiseValidationIf(SNaoEncontrado, !file.open(QIODevice::ReadOnly), FLoadButton);
    TInstanceUserInfo user;
    GetInstanceUserInfo(user);
    FContent.Name = info.fileName();
    // The part from the last dot on, dot included: "a.b.wav" gives ".wav". A name without a dot
    // gives an empty extension.
    const qsizetype dot = FContent.Name.lastIndexOf(QLatin1Char('.'));
    FContent.Extension = dot < 0 ? QString() : FContent.Name.mid(dot);
    // Taken from the file's own bytes, not from the base64 text, so it can be compared with the
    // file on disk.
    FContent.Md5 = QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex().toUpper());
    FContent.Pieces = SplitPdvFilePieces(base64);
    FLoaded = true;
    FQM_->FieldByName(QStringLiteral("TPDV_DESCRICAO"))->SetValue(FContent.Name);
    FQM_->FieldByName(QStringLiteral("TPDV_UNIDADE"))->SetValue(user.UnitID);
    FQM_->FieldByName(QStringLiteral("TPDV_MD5"))->SetValue(FContent.Md5);
    FQM_->FieldByName(QStringLiteral("TPDV_EXTENSAO"))->SetValue(FContent.Extension);
    FQM_->FieldByName(QStringLiteral("TPDV_ATIVO"))->SetValue(QStringLiteral("S"));
}

// Validates, asks for confirmation and writes in one transaction. Without a loaded file only the
// flag is updated and no message follows; with one, an edit deletes the old rows before inserting,
// and an insert has none to delete. A failure leaves FLoaded set, so the user can save again
// without picking the file anew.
void TManPdvUtilitsFiles::apply()
{
    const bool inserting = FQM_->State() == TNDataSetState::Insert;
    checkCode(inserting);
    RaiseValidationIf(SNaoCarregado, inserting && EDT_TPDV_DESCRICAO->Text().trimmed().isEmpty(),
                      EDT_TPDV_DESCRICAO);
    TPLForceValidateEmpty(EDT_TPDV_DESCRICAO);
    TPLForceValidateEmpty(EDT_TPDV_MD5);
    TPLForceValidateEmpty(EDT_TPDV_EXTENSAO);
    TPLForceValidateTag(EDT_TPDV_ATIVO);
    if (ShowDialog(SConfirma, SConfirmacao, doYesNo, diQuestion, dbNo) != drYes) {
        FocusActiveControl(this);
        return;
    }
    // Kept in a local because the edit is bound to FQM_, whose Cancel() below discards what was
    // typed, while the reload still needs the code.
    const QString fileCode = code();
    TNSession &session = *GetDatabase();
    Wait.Show(SExecutando, false);
    QString message;
    try {
        TNTransaction transaction(session);
        if (!FLoaded) {
            // Only the active flag changed: every row of the code takes it.
            session.ExecSQL(SQL_UPDATE_ATIVO,
                            {{QStringLiteral("ATIVO"), EDT_TPDV_ATIVO->Text().trimmed()},
                             {QStringLiteral("CODIGO"), fileCode}});
        } else {
            if (!inserting)
                session.ExecSQL(SQL_DELETE, {{QStringLiteral("CODIGO"), fileCode}});
            QVariantMap values{{QStringLiteral("CODIGO"), fileCode},
                               {QStringLiteral("UNIDADE"),
                                FQM_->FieldByName(QStringLiteral("TPDV_UNIDADE"))->AsInteger()},
                               {QStringLiteral("MD5"), FContent.Md5},
                               {QStringLiteral("EXTENSAO"), FContent.Extension},
                               {QStringLiteral("ATIVO"), QStringLiteral("S")},
                               {QStringLiteral("DESCRICAO"), FContent.Name}};
            // Sequences start at 1, the number SQL_FQM looks for. At 4096 KB the base64 has
            // 5,592,408 characters, which makes 22,370 inserts.
            for (qsizetype i = 0; i < FContent.Pieces.size(); ++i) {
                values[QStringLiteral("SEQUENCIA")] = int(i + 1);
                values[QStringLiteral("CONTEUDO")] = FContent.Pieces.at(i);
                session.ExecSQL(SQL_INSERT, values);
            }
            message = inserting ? SInserido : SAlterado;
        }
        transaction.commit();
    } catch (const EAValidate &) {
        // A validation error already carries its own text and control, so it passes on unchanged
        // instead of being wrapped in SFalha like the others below.
        Wait.Hide();
        throw;
    } catch (const std::exception &e) {
        Wait.Hide();
        RaiseValidationIf(SFalha + QString::fromUtf8(e.what()), true, FLoadButton);
    }
    if (!message.isEmpty())
        ShowDialog(message, SAtencao, doOk, diInformation, dbOk);
    FLoaded = false;
    // The rows are already stored, so the dataset's own edit is thrown away and the record read
    // afresh. The flag is restored to its former value rather than cleared, in case the form was
    // in transition already.
    const bool transition = InTransition();
    SetInTransition(true);
    FQM_->Cancel();
    SetInTransition(transition);
    OpenQuery(*FQM_, QVariantList{fileCode});
    Wait.Hide();
}

// Deletes all pieces of the code after a confirmation whose default answer is no. The closing
// action is sent straight to the base, past this class's ExecuteAction().
void TManPdvUtilitsFiles::deleteFile()
{
    if (ShowDialog(SConfirmaExclusao, SConfirmacao, doYesNo, diQuestion, dbNo) != drYes) {
        FocusActiveControl(this);
        return;
    }
    TNTransaction transaction(*GetDatabase());
    GetDatabase()->ExecSQL(SQL_DELETE, {{QStringLiteral("CODIGO"), code()}});
    transaction.commit();
    TTPLManSingleForm::ExecuteAction(1);
}
