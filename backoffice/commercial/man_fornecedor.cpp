/*
 * Maintains suppliers one at a time and imports them in bulk from a pipe-separated text file. By
 * hand, SearchRecord() or a new record fills FQM_, the edits validate as the user leaves them, and
 * BeforeApply() repeats every check before saving. The import bypasses FQM_: BtnImportarClick()
 * picks the file and reports, while ImportFile() parses, checks and inserts line by line. Both
 * paths share the insert statement and the CNPJ query, so a change to either statement affects
 * typed and imported suppliers alike. A rule changed in the edits must also be changed in
 * ImportFile(), which has its own copy of the checks.
 */
#include "commercial/man_fornecedor.h"

#include "core/common/nencoding.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"

#include <QFile>
#include <QLayout>
#include <QRegularExpression>

#include <exception>

namespace {

const QString SQL_FQM =
    QStringLiteral("SELECT TFOR_FORNECEDOR_PK, TFOR_NOME_RAZAO, TFOR_FANTASIA, TFOR_NUM_DOCUMENTO "
                   "FROM TFOR_FORNECEDOR WHERE TFOR_FORNECEDOR_PK = :TFOR_FORNECEDOR_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TFOR_FORNECEDOR (TFOR_FORNECEDOR_PK, TFOR_NOME_RAZAO, TFOR_FANTASIA, "
    "TFOR_NUM_DOCUMENTO) VALUES (:TFOR_FORNECEDOR_PK, :TFOR_NOME_RAZAO, :TFOR_FANTASIA, "
    ":TFOR_NUM_DOCUMENTO)");
// The key is not in the SET list: a supplier keeps its code once stored.
const QString SQL_MODIFY =
    QStringLiteral("UPDATE TFOR_FORNECEDOR SET TFOR_NOME_RAZAO = :TFOR_NOME_RAZAO, "
                   "TFOR_FANTASIA = :TFOR_FANTASIA, TFOR_NUM_DOCUMENTO = :TFOR_NUM_DOCUMENTO "
                   "WHERE TFOR_FORNECEDOR_PK = :OLD_TFOR_FORNECEDOR_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TFOR_FORNECEDOR WHERE TFOR_FORNECEDOR_PK = :OLD_TFOR_FORNECEDOR_PK");
const QString SQL_QS_FORNECEDOR =
    QStringLiteral("SELECT TFOR_FORNECEDOR_PK, TFOR_NOME_RAZAO, TFOR_FANTASIA, TFOR_NUM_DOCUMENTO "
                   "FROM TFOR_FORNECEDOR");
// Returns a row only when the code is already taken; the key provider of the code edit runs it.
const QString SQL_QS_LOCALIZA_CHAVE =
    QStringLiteral("SELECT TFOR_FORNECEDOR_PK FROM TFOR_FORNECEDOR WHERE TFOR_FORNECEDOR_PK = "
                   ":TFOR_FORNECEDOR_PK");
// A returned row means the document is taken. ValidateDocumento() and the import both rely on
// this.
const QString SQL_QS_CNPJ =
    QStringLiteral("SELECT TFOR_NUM_DOCUMENTO FROM TFOR_FORNECEDOR WHERE TFOR_NUM_DOCUMENTO = "
                   ":TFOR_NUM_DOCUMENTO");
// The import binds the code as a number and the texts as values (the specified statements
// pasted the file's text into both).
const QString SQL_IMPORT_COUNT = QStringLiteral(
    "SELECT COUNT(*) FROM TFOR_FORNECEDOR WHERE TFOR_FORNECEDOR_PK = :TFOR_FORNECEDOR_PK");

const QString SCnpjInvalido = QStringLiteral("CNPJ inválido!");
const QString SCnpjCadastrado = QStringLiteral("CNPJ já cadastrado!");
const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SImportando = QStringLiteral("Importando arquivo de dados");
const QString SImportacaoFinalizada = QStringLiteral("Importação finalizada!");
const QString SFormatoInvalido =
    QStringLiteral("Arquivo não corresponde ao formato esperado ou informações já existem.");
const QString SCodigoCadastrado = QStringLiteral("Código já cadastrado.");
const QString SObrigatorio = QStringLiteral("O preenchimento deste campo é obrigatório.");
// The lengths the record's edits take, and how many refused lines the import's report lists.
constexpr int MaxCodeLength = 10;
// These limits repeat the field sizes in addFields(), and MaxCodeLength repeats the code edit's
// limit; change them together, or the import and the screen will accept different data.
constexpr int MaxNameLength = 50;
constexpr int MaxFantasyLength = 30;
constexpr int MaxRefusedListed = 20;

void addFields(TNQuery &q)
{
    auto add = [&q](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TFOR_FORNECEDOR.") + QLatin1String(name));
        f->SetDisplayLabel(label);
    };
    // LargeInt because a code may have ten digits: 9999999999 does not fit a 32-bit integer, whose
    // maximum is 2147483647.
    add("TFOR_FORNECEDOR_PK", TNFieldType::LargeInt, 0, QStringLiteral("Código"));
    add("TFOR_NOME_RAZAO", TNFieldType::String, 50, QStringLiteral("Razão Social"));
    add("TFOR_FANTASIA", TNFieldType::String, 30, QStringLiteral("Fantasia"));
    add("TFOR_NUM_DOCUMENTO", TNFieldType::String, 15, QStringLiteral("CNPJ"));
    // Typed with or without its punctuation; the value keeps the 14 characters.
    q.FieldByName(QStringLiteral("TFOR_NUM_DOCUMENTO"))->SetEditMask(CnpjEditMask());
}

// The text before the first "|" (trimmed); `rest` keeps what follows it. Without "|" the field is
// empty and the rest unchanged.
QString cutField(QString &rest)
{
    const qsizetype bar = rest.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return QString();
    // With rest = "12| ACME |X" this returns "12" and leaves " ACME |X"; the next call returns
    // "ACME" and leaves "X".
    const QString field = rest.left(bar).trimmed();
    rest = rest.mid(bar + 1);
    return field;
}

} // namespace

TManFornecedor::TManFornecedor(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManFornecedor"));
    setWindowTitle(QStringLiteral("Cadastro de Fornecedor"));

    FQM_->SetSQL(SQL_FQM);
    addFields(*FQM_);
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK")};

    QS_FORNECEDOR_ = ManNamed(new TNQuery(nullptr, SQL_QS_FORNECEDOR, this), "QS_FORNECEDOR_");
    addFields(*QS_FORNECEDOR_);
    KP_FORNECEDOR_ = ManNamed(new TNKeyProvider(this), "KP_FORNECEDOR_");
    KP_FORNECEDOR_->SetQuery(QS_FORNECEDOR_);
    KP_FORNECEDOR_->KeyList().Strings() = {QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK"),
                                           QStringLiteral("1=TFOR_FORNECEDOR.TFOR_NOME_RAZAO"),
                                           QStringLiteral("2=TFOR_FORNECEDOR.TFOR_FANTASIA")};
    KP_FORNECEDOR_->SearchField = QStringLiteral("TFOR_FORNECEDOR_PK");
    KP_FORNECEDOR_->InfoField = QStringLiteral("TFOR_FANTASIA");
    KP_FORNECEDOR_->Caption = QStringLiteral("Consulta de Forncedor");

    QS_LOCALIZA_CHAVE =
        ManNamed(new TNQuery(nullptr, SQL_QS_LOCALIZA_CHAVE, this), "QS_LOCALIZA_CHAVE");
    QS_LOCALIZA_CHAVE->AddField(QStringLiteral("TFOR_FORNECEDOR_PK"), TNFieldType::LargeInt)
        ->SetOrigin(QStringLiteral("TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK"));
    KP_LOCALIZA_CHAVE = ManNamed(new TNKeyProvider(this), "KP_LOCALIZA_CHAVE");
    KP_LOCALIZA_CHAVE->SetQuery(QS_LOCALIZA_CHAVE);
    KP_LOCALIZA_CHAVE->KeyList().Strings() = {
        QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK")};
    KP_LOCALIZA_CHAVE->SearchField = QStringLiteral("TFOR_FORNECEDOR_PK");
    // Binds the code as it stands in the edit when the check runs. Text that is not a number is
    // bound as null, and since comparing with null is never true in SQL, no row is found. The edit
    // is created further down, so the provider must not be queried before then.
    KP_LOCALIZA_CHAVE->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        bool ok = false;
        const qlonglong code = EDT_TFOR_FORNECEDOR_PK->Text().trimmed().toLongLong(&ok);
        params.SetParam(QStringLiteral("TFOR_FORNECEDOR_PK"), ok ? QVariant(code) : QVariant());
    };
    QS_CNPJ_ = ManNamed(new TNQuery(nullptr, SQL_QS_CNPJ, this), "QS_CNPJ_");

    // Search panel.
    EDT_CONSULTA_FORNECEDOR = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_FORNECEDOR",
                                               QStringLiteral("Informar Fornecedor"),
                                               "EDT_CONSULTA_FORNECEDOR", KP_FORNECEDOR_);
    // 10 characters like the codes (the specified 4 could never reach a five-digit supplier).
    EDT_CONSULTA_FORNECEDOR->SetMaxLength(10);
    // Lets the template's number filter handle each key, since SearchRecord() accepts only a
    // numeric code.
    EDT_CONSULTA_FORNECEDOR->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TFOR_FORNECEDOR_PK = edits.Bind(new TNKeyDBEdit(record), "EDT_TFOR_FORNECEDOR_PK",
                                        "TFOR_FORNECEDOR_PK", QStringLiteral("Código "));
    EDT_TFOR_FORNECEDOR_PK->SetMaxLength(10);
    EDT_TFOR_FORNECEDOR_PK->SetKeyProvider(KP_LOCALIZA_CHAVE);
    // New codes are typed, not picked from a list; the provider is there to tell whether a code
    // exists.
    EDT_TFOR_FORNECEDOR_PK->SetButtonVisible(false);
    EDT_TFOR_FORNECEDOR_PK->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_TFOR_FORNECEDOR_PK->OnValidate = [this](QWidget *s) { ValidateCodigo(s); };
    EDT_TFOR_NOME_RAZAO = edits.Bind(new TNDBEdit(record), "EDT_TFOR_NOME_RAZAO", "TFOR_NOME_RAZAO",
                                     QStringLiteral("Razão Social"));
    EDT_TFOR_NOME_RAZAO->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    EDT_TFOR_FANTASIA = edits.Bind(new TNDBEdit(record), "EDT_TFOR_FANTASIA", "TFOR_FANTASIA",
                                   QStringLiteral("Fantasia"));
    EDT_TFOR_FANTASIA->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    EDT_TFOR_NUM_DOCUMENTO = edits.Bind(new TNDBEdit(record), "EDT_TFOR_NUM_DOCUMENTO",
                                        "TFOR_NUM_DOCUMENTO", QStringLiteral("CNPJ"));
    EDT_TFOR_NUM_DOCUMENTO->OnValidate = [this](QWidget *s) { ValidateDocumento(s); };
    for (TNLineEdit *e : {static_cast<TNLineEdit *>(EDT_TFOR_NOME_RAZAO),
                          static_cast<TNLineEdit *>(EDT_TFOR_FANTASIA),
                          static_cast<TNLineEdit *>(EDT_TFOR_NUM_DOCUMENTO)})
        e->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };

    BtnImportar = ManButton(FButtonsPanel, "BtnImportar", QStringLiteral("&Importar"),
                            [this] { BtnImportarClick(); });
    // The report is opened by its class name through the main form; when no main form is found,
    // the click does nothing.
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] {
        if (TTPLMainForm *main = MainFormOf(this))
            main->OpenForm(QStringLiteral("TRelCnfFornecedor"), FPrintButton);
    });
}

void TManFornecedor::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    // Mode 0 goes with the typed key: the code comes from the user and is checked by
    // ValidateCodigo().
    Settings().AutoKeyMode = 0;
}

// Decides whether the duplicate checks run. A stored record being edited would find its own row
// and be refused as a duplicate of itself.
bool TManFornecedor::inserting() const
{
    return FQM_->State() == TNDataSetState::Insert;
}

void TManFornecedor::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    // Read as 64 bits to cover ten-digit codes. Text that does not convert raises without running
    // the query, with the same message as a code that cannot be opened.
    const qlonglong code = EDT_CONSULTA_FORNECEDOR->Text().trimmed().toLongLong(&ok);
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, code), EDT_CONSULTA_FORNECEDOR);
}

// Runs both when the edit is validated and from BeforeApply(). The empty check comes first, so the
// uniqueness check has a code to look for.
void TManFornecedor::ValidateCodigo(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    if (inserting())
        TPLForceValidateKeyUnique(edit);
}

// The checks go from cheap to costly: filled in, valid CNPJ, and only then the database search for
// a duplicate. The text always comes from the document edit; the parameter only tells where the
// error is shown.
void TManFornecedor::ValidateDocumento(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    const QString document = EDT_TFOR_NUM_DOCUMENTO->Text();
    RaiseValidationIf(SCnpjInvalido, !IsValidCNPJ(document), edit);
    if (inserting())
        RaiseValidationIf(SCnpjCadastrado, OpenQuery(*QS_CNPJ_, document), edit);
}

// Repeats the edits' checks in screen order, so a field whose own validation never ran is still
// checked, and the first failure raised is the topmost one.
void TManFornecedor::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    ValidateCodigo(EDT_TFOR_FORNECEDOR_PK);
    TPLForceValidateEmpty(EDT_TFOR_NOME_RAZAO);
    TPLForceValidateEmpty(EDT_TFOR_FANTASIA);
    ValidateDocumento(EDT_TFOR_NUM_DOCUMENTO);
}

bool TManFornecedor::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    // False with info untouched: this register supplies no audit data.
    return false;
}

void TManFornecedor::ImportFile(const QString &fileName, int &imported, QStringList &refused)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("arquivo ilegível");
    QString text = FromWindows1252(file.readAll());
    // "\r\n" must come first in the alternation. Otherwise a Windows line break would match as two
    // breaks, adding an empty line after each real one and shifting the fixed start line below.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line break that ends the last line starts no line
    // Data starts on the ninth line, so a shorter file has none. It returns without an error, and
    // the caller reports zero imported.
    if (lines.size() < 9)
        return;
    TNSession *session = GetDatabase();
    TNQuery count(session, SQL_IMPORT_COUNT);
    TNQuery sameDocument(session, SQL_QS_CNPJ);
    TNQuery insert(session, SQL_INSERT);
    // Serves two kinds of query. The COUNT query always returns one row, so "0" means not found;
    // the CNPJ query returns no row when the document is free. Closing first allows the same query
    // to be rebound for each line.
    const auto exists = [](TNQuery &query, const QString &param, const QVariant &value) {
        query.Close();
        query.SetParam(param, value);
        query.Open();
        const bool found = !query.IsEmpty() && query.Fields(0)->AsString() != QLatin1String("0");
        query.Close();
        return found;
    };
    // Index 8 is the ninth line; the eight before it are skipped unread. The first line without a
    // "|" ends the data, and whatever follows it is ignored.
    for (qsizetype i = 8; i < lines.size(); ++i) {
        QString rest = lines.at(i);
        if (!rest.contains(QLatin1Char('|')))
            break;
        // Drops the first and last characters, the outer bars. "|12|ACME|AC|DOC|" becomes
        // "12|ACME|AC|DOC"; three cuts then take code, name and fantasy name, leaving "DOC" as the
        // document. The cuts must stay in column order.
        rest = rest.mid(1, rest.size() - 2);
        const QString codeText = cutField(rest);
        const QString name = cutField(rest);
        const QString fantasy = cutField(rest);
        // Typed as the document edit takes it: with or without its punctuation, upper-cased.
        const QString document =
            rest.trimmed().remove(QRegularExpression(QStringLiteral("[./-]"))).toUpper();
        // A code that is empty or holds anything but digits means the layout is not the expected
        // one, so the whole import stops instead of refusing one line. Lines committed earlier
        // remain stored.
        if (codeText.isEmpty() || DigitsOnly(codeText) != codeText)
            throw std::runtime_error("código inválido");
        // A code too long for 64 bits converts to 0, but the length check below refuses it before
        // the number is used.
        const qlonglong code = codeText.toLongLong();
        // The checks of the record's edits, in their order.
        QString reason;
        // The first rule broken gives the reason, and later ones are not evaluated, so the
        // database is asked only when needed. The length counts characters, not value:
        // "00000000012" has eleven and is refused although it is 12.
        if (codeText.size() > MaxCodeLength)
            reason = QStringLiteral("Código com mais de %1 dígitos.").arg(MaxCodeLength);
        else if (exists(count, QStringLiteral("TFOR_FORNECEDOR_PK"), code))
            reason = SCodigoCadastrado;
        else if (name.isEmpty() || fantasy.isEmpty())
            reason =
                (name.isEmpty() ? QStringLiteral("Razão Social: ") : QStringLiteral("Fantasia: ")) +
                SObrigatorio;
        else if (name.size() > MaxNameLength)
            reason = QStringLiteral("Razão Social com mais de %1 caracteres.").arg(MaxNameLength);
        else if (fantasy.size() > MaxFantasyLength)
            reason = QStringLiteral("Fantasia com mais de %1 caracteres.").arg(MaxFantasyLength);
        else if (!IsValidCNPJ(document))
            reason = SCnpjInvalido;
        else if (exists(sameDocument, QStringLiteral("TFOR_NUM_DOCUMENTO"), document))
            reason = SCnpjCadastrado;
        if (reason.isEmpty()) {
            insert.SetParam(QStringLiteral("TFOR_FORNECEDOR_PK"), code);
            insert.SetParam(QStringLiteral("TFOR_NOME_RAZAO"), name);
            insert.SetParam(QStringLiteral("TFOR_FANTASIA"), fantasy);
            insert.SetParam(QStringLiteral("TFOR_NUM_DOCUMENTO"), document);
            try {
                // Each line has its own transaction, so one refused insert does not undo the
                // others. Since a line is committed before the next is checked, a code or CNPJ
                // repeated within the file is refused the second time.
                TNTransaction transaction(*session);
                insert.ExecSQL();
                transaction.commit();
                // Counted only after the commit, so the total never includes a line that failed to
                // store.
                ++imported;
            } catch (const std::exception &e) {
                // A database error becomes this line's reason, and the loop goes on with the next
                // line.
                reason = QString::fromUtf8(e.what());
            }
        }
        // i + 1 is the line number as a text editor shows it, so the first data line is "Linha 9".
        // Code and reason are filled in by one arg call, so a "%" sequence inside the code text is
        // not taken for a placeholder.
        if (!reason.isEmpty())
            refused << QStringLiteral("Linha %1 (código %2): %3").arg(i + 1).arg(codeText, reason);
        Wait.SetTextInfo(SImportando + QLatin1Char(' ') + QString::number(i - 7) +
                         QLatin1Char('/') + QString::number(lines.size()));
    }
}

void TManFornecedor::BtnImportarClick()
{
    // Imported suppliers are new records: the right of "&Novo".
    UpdateButtons();
    // isEnabledTo looks at the button and its parents only up to the panel, so a panel or window
    // disabled as a whole does not count as a missing right.
    if (!FNewButton->isEnabledTo(FButtonsPanel))
        return;
    bool failed = false;
    int imported = 0;
    QStringList refused;
    try {
        const QString fileName = Zemora::getOpenFileName(
            this, QStringLiteral("Selecionar arquivo de importação de fornecedores..."), {},
            QStringLiteral("Texto (*.txt)"));
        // Cancelling the file choice leaves before the wait window is shown, and without a report.
        if (fileName.isEmpty())
            return;
        Wait.Show(SImportando, false);
        // Both results are passed by reference, so what was counted before an exception is still
        // there for the report.
        ImportFile(fileName, imported, refused);
    } catch (const std::exception &) {
        // Only remembered here, so that the report of what was already stored is shown before the
        // error is raised at the end.
        failed = true;
    }
    // Reached after success and failure alike, so the wait window does not stay open over the
    // report.
    Wait.Hide();
    // What was stored, and each line left out with its reason (the first ones, and how many
    // more).
    QString report = SImportacaoFinalizada + QLatin1Char('\n') +
                     QStringLiteral("Fornecedores importados: %1.").arg(imported);
    if (!refused.isEmpty()) {
        report += QLatin1Char('\n') + QStringLiteral("Linhas recusadas: %1.").arg(refused.size());
        // With 25 refused lines, the first 20 are listed and the closing line says 5 more; with 20
        // or fewer there is no closing line.
        report += QLatin1Char('\n') + refused.mid(0, MaxRefusedListed).join(QLatin1Char('\n'));
        if (refused.size() > MaxRefusedListed)
            report += QLatin1Char('\n') + QStringLiteral("... e mais %1 linha(s) recusada(s).")
                                              .arg(refused.size() - MaxRefusedListed);
    }
    ShowDialog(report, SInfoHeader, doOk, diInformation, dbOk);
    // Last on purpose: raising earlier would skip the report, and the user would not learn which
    // suppliers were stored.
    RaiseValidationIf(SFormatoInvalido, failed, nullptr);
}
