/*
 * Maintains DOTZ promotions one record at a time: a code typed in the search panel opens a row,
 * bound edits change it, and fixed statements insert, update or delete it. The constructor wires
 * the queries, the lookup and the edits, and NFormCreate then adjusts the template settings. The
 * edits' OnValidate handlers and BeforeApply share the same validators, so a save repeats the
 * checks made while typing. FillAuditInfo builds the audit line from the texts shown in the edits
 * at that moment.
 */
#include "commercial/man_promocao_dotz.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLayout>

namespace {

// Loads a single promotion by its key. The list offered by the lookup comes from SQL_QRY_PROMOCAO
// instead.
const QString SQL_FQM = QStringLiteral(
    "SELECT TMER_PROMOCAO_DOTZ_PK, TMER_DESCRICAO, TMER_FATOR_BONIFICACAO, "
    "TMER_BONIFICACAO_EXTRA, TMER_QTDE_BONIFICAO_EXTRA, TMER_DATA_INICIO, TMER_DATA_FIM "
    "FROM TMER_PROMOCAO_DOTZ WHERE TMER_PROMOCAO_DOTZ_PK = :TMER_PROMOCAO_DOTZ_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TMER_PROMOCAO_DOTZ (TMER_PROMOCAO_DOTZ_PK, TMER_DESCRICAO, "
    "TMER_FATOR_BONIFICACAO, TMER_BONIFICACAO_EXTRA, TMER_QTDE_BONIFICAO_EXTRA, TMER_DATA_INICIO, "
    "TMER_DATA_FIM) VALUES (:TMER_PROMOCAO_DOTZ_PK, :TMER_DESCRICAO, :TMER_FATOR_BONIFICACAO, "
    ":TMER_BONIFICACAO_EXTRA, :TMER_QTDE_BONIFICAO_EXTRA, :TMER_DATA_INICIO, :TMER_DATA_FIM)");
// The code is absent from the SET list, so an update leaves the key as it was. The row is found
// through the OLD_ parameter, which stands for the key value before editing.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TMER_PROMOCAO_DOTZ SET TMER_DESCRICAO = :TMER_DESCRICAO, TMER_FATOR_BONIFICACAO = "
    ":TMER_FATOR_BONIFICACAO, TMER_BONIFICACAO_EXTRA = :TMER_BONIFICACAO_EXTRA, "
    "TMER_QTDE_BONIFICAO_EXTRA = :TMER_QTDE_BONIFICAO_EXTRA, TMER_DATA_INICIO = "
    ":TMER_DATA_INICIO, TMER_DATA_FIM = :TMER_DATA_FIM WHERE TMER_PROMOCAO_DOTZ_PK = "
    ":OLD_TMER_PROMOCAO_DOTZ_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TMER_PROMOCAO_DOTZ WHERE TMER_PROMOCAO_DOTZ_PK = :OLD_TMER_PROMOCAO_DOTZ_PK");
const QString SQL_QRY_PROMOCAO =
    QStringLiteral("SELECT TMER_PROMOCAO_DOTZ_PK, TMER_DESCRICAO FROM TMER_PROMOCAO_DOTZ");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SJaCadastrada = QStringLiteral("Código de promoção já cadastrada!");

// Declares the fields for both queries of the form. With all false it stops after code and
// description, the two columns SQL_QRY_PROMOCAO selects; with true it goes on to the other five of
// SQL_FQM. A column added to either SELECT needs its field on the matching side of the early
// return.
void addFields(TNQuery &q, bool all)
{
    auto add = [&q](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        // The table-qualified origin has the same form as the KeyList entries, for example
        // TMER_PROMOCAO_DOTZ.TMER_DESCRICAO in entry 1 of the lookup, so the two spellings must
        // stay in step.
        f->SetOrigin(QStringLiteral("TMER_PROMOCAO_DOTZ.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        return f;
    };
    add("TMER_PROMOCAO_DOTZ_PK", TNFieldType::Integer, 0, QStringLiteral("Código"));
    add("TMER_DESCRICAO", TNFieldType::String, 30, QStringLiteral("Descrição"));
    if (!all)
        return;
    // The lambda returns the new field so that a format can be chained on. Four decimals here
    // match SetDecimalSize(4) on the edit bound to this column.
    add("TMER_FATOR_BONIFICACAO", TNFieldType::Float, 0, QStringLiteral("Fator Bonificação"))
        ->SetDisplayFormat(QStringLiteral(",0.0000"));
    add("TMER_BONIFICACAO_EXTRA", TNFieldType::LargeInt, 0, QStringLiteral("Bonificação Extra"));
    add("TMER_QTDE_BONIFICAO_EXTRA", TNFieldType::LargeInt, 0,
        QStringLiteral("Qtde. Bonificação Extra"));
    for (const char *date : {"TMER_DATA_INICIO", "TMER_DATA_FIM"})
        add(date, TNFieldType::Date, 0,
            QLatin1String(date) == QLatin1String("TMER_DATA_INICIO") ? QStringLiteral("Data Início")
                                                                     : QStringLiteral("Data Fim"))
            ->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
}

} // namespace

TManPromocaoDOTZ::TManPromocaoDOTZ(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoDOTZ"));
    setWindowTitle(QStringLiteral("Cadastro de Promoção DOTZ"));

    FQM_->SetSQL(SQL_FQM);
    addFields(*FQM_, true);
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK")};

    QRY_PROMOCAO_ = ManNamed(new TNQuery(nullptr, SQL_QRY_PROMOCAO, this), "QRY_PROMOCAO_");
    addFields(*QRY_PROMOCAO_, false);
    KP_PROMOCAO_ = ManNamed(new TNKeyProvider(this), "KP_PROMOCAO_");
    KP_PROMOCAO_->SetQuery(QRY_PROMOCAO_);
    KP_PROMOCAO_->KeyList().Strings() = {
        QStringLiteral("0=TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK"),
        QStringLiteral("1=TMER_PROMOCAO_DOTZ.TMER_DESCRICAO")};
    KP_PROMOCAO_->SearchField = QStringLiteral("TMER_PROMOCAO_DOTZ_PK");
    KP_PROMOCAO_->InfoField = QStringLiteral("TMER_DESCRICAO");

    EDT_CONSULTA_PROMOCAO = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_PROMOCAO",
                                             QStringLiteral("Informar Promoção"),
                                             "EDT_CONSULTA_PROMOCAO", KP_PROMOCAO_);
    // Four characters limit the search to codes up to 9999. The record's code edit copies this
    // length further down, so changing it here changes both.
    EDT_CONSULTA_PROMOCAO->SetMaxLength(4);
    EDT_CONSULTA_PROMOCAO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TMER_PROMOCAO_DOTZ_PK = edits.Bind(new TNDBEdit(record), "EDT_TMER_PROMOCAO_DOTZ_PK",
                                           "TMER_PROMOCAO_DOTZ_PK", QStringLiteral("Código "));
    // As long as the search takes, so that every stored code can be found again.
    EDT_TMER_PROMOCAO_DOTZ_PK->SetMaxLength(EDT_CONSULTA_PROMOCAO->MaxLength());
    EDT_TMER_PROMOCAO_DOTZ_PK->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_TMER_PROMOCAO_DOTZ_PK->OnValidate = [this](QWidget *s) { ValidateCodigo(s); };
    EDT_TMER_DESCRICAO = edits.Bind(new TNDBEdit(record), "EDT_TMER_DESCRICAO", "TMER_DESCRICAO",
                                    QStringLiteral("Descrição"));
    EDT_TMER_DESCRICAO->SetMaxLength(30);
    // The key arrives by reference, so overwriting it is what puts capitals into the edit as the
    // user types.
    EDT_TMER_DESCRICAO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TMER_DESCRICAO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TMER_FATOR_BONIFICACAO =
        edits.Bind(new TNFloatDBEdit(record), "EDT_TMER_FATOR_BONIFICACAO",
                   "TMER_FATOR_BONIFICACAO", QStringLiteral("Fator Bonificação"));
    EDT_TMER_FATOR_BONIFICACAO->SetBaseSize(4);
    EDT_TMER_FATOR_BONIFICACAO->SetDecimalSize(4);
    EDT_TMER_FATOR_BONIFICACAO->OnValidate = [this](QWidget *s) { TPLForceValidateZero(s); };
    EDT_TMER_BONIFICACAO_EXTRA =
        edits.Bind(new TNDBEdit(record), "EDT_TMER_BONIFICACAO_EXTRA", "TMER_BONIFICACAO_EXTRA",
                   QStringLiteral("Bonificação Extra"));
    EDT_TMER_QTDE_BONIFICAO_EXTRA =
        edits.Bind(new TNDBEdit(record), "EDT_TMER_QTDE_BONIFICAO_EXTRA",
                   "TMER_QTDE_BONIFICAO_EXTRA", QStringLiteral("Qtde. Bonificação Extra"));
    for (TNDBEdit *e : {EDT_TMER_BONIFICACAO_EXTRA, EDT_TMER_QTDE_BONIFICAO_EXTRA}) {
        // Ten digits reach 9999999999, beyond the 2147483647 of a 32-bit integer, so both fields
        // have to stay LargeInt.
        e->SetMaxLength(10);
        // Digits and the editing keys only.
        e->OnKeyPress = [](QWidget *, QChar &k) {
            // 8, 9 and 13 are the ASCII codes of backspace, tab and carriage return. Other
            // characters are dropped by replacing them with a null one.
            if (!k.isDigit() && k != QChar(8) && k != QChar(9) && k != QChar(13))
                k = QChar();
        };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateZero(s); };
    }
    EDT_TMER_DATA_INICIO = edits.Bind(new TNDateDBEdit(record), "EDT_TMER_DATA_INICIO",
                                      "TMER_DATA_INICIO", QStringLiteral("Data Início"));
    EDT_TMER_DATA_INICIO->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_TMER_DATA_FIM = edits.Bind(new TNDateDBEdit(record), "EDT_TMER_DATA_FIM", "TMER_DATA_FIM",
                                   QStringLiteral("Data Fim"));
    // The end date has its own validator because it is also compared with the start date. The
    // start edit checks just its own value, so a start date changed last is compared when
    // BeforeApply runs.
    EDT_TMER_DATA_FIM->OnValidate = [this](QWidget *s) { ValidateDataFim(s); };

    // The report is opened by name through the main form; if MainFormOf finds none, the click does
    // nothing.
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] {
        if (TTPLMainForm *main = MainFormOf(this))
            main->OpenForm(QStringLiteral("TRelCnfPromocaoDotz"), FPrintButton);
    });
}

// UnitScoped is already false when the template's own creation code runs, while AutoKeyMode is set
// afterwards so that 0 replaces whatever the template left there. The user types the code, which
// ValidateCodigo then checks.
void TManPromocaoDOTZ::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
}

void TManPromocaoDOTZ::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    const int code = EDT_CONSULTA_PROMOCAO->Text().trimmed().toInt(&ok);
    // The conversion is tested first, so empty or non-numeric text is refused without running the
    // query. A code with no row ends in the same message.
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, code), EDT_CONSULTA_PROMOCAO);
}

// Checks the code when its edit is validated and again from BeforeApply.
void TManPromocaoDOTZ::ValidateCodigo(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    // The duplicate check is for new rows only: an existing record would find itself in the count
    // and could not be saved.
    if (FQM_->State() != TNDataSetState::Insert)
        return;
    bool ok = false;
    const int code = EDT_TMER_PROMOCAO_DOTZ_PK->Text().trimmed().toInt(&ok);
    // The condition is built from the converted number, not from the typed text; code 12 gives
    // TMER_PROMOCAO_DOTZ_PK = 12. Text that does not convert is refused before the count is run.
    const bool exists =
        !ok || SelectCount(*GetDatabase(), QStringLiteral("TMER_PROMOCAO_DOTZ"),
                           QStringLiteral("TMER_PROMOCAO_DOTZ_PK = %1").arg(code)) > 0;
    RaiseValidationIf(SJaCadastrada, exists, edit);
}

// The end date is checked by itself first, then both dates together as a range.
void TManPromocaoDOTZ::ValidateDataFim(QWidget *edit)
{
    TPLForceValidateDate(edit);
    ValidateDateRange(EDT_TMER_DATA_INICIO, EDT_TMER_DATA_FIM);
}

// OnValidate belongs to single edits, so the save runs the whole set again in record order and
// also covers an edit the user did not visit. A new mandatory field needs its check both here and
// on its edit.
void TManPromocaoDOTZ::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    ValidateCodigo(EDT_TMER_PROMOCAO_DOTZ_PK);
    TPLForceValidateEmpty(EDT_TMER_DESCRICAO);
    TPLForceValidateZero(EDT_TMER_FATOR_BONIFICACAO);
    TPLForceValidateZero(EDT_TMER_BONIFICACAO_EXTRA);
    TPLForceValidateZero(EDT_TMER_QTDE_BONIFICAO_EXTRA);
    TPLForceValidateDate(EDT_TMER_DATA_INICIO);
    ValidateDataFim(EDT_TMER_DATA_FIM);
}

bool TManPromocaoDOTZ::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("Promoção Dotz");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    const QString code = QStringLiteral(" Cod: ") + EDT_TMER_PROMOCAO_DOTZ_PK->Text() +
                         QStringLiteral(", FB: ") + EDT_TMER_FATOR_BONIFICACAO->Text() +
                         QStringLiteral(", BE: ") + EDT_TMER_BONIFICACAO_EXTRA->Text() +
                         QStringLiteral(", QBE: ") + EDT_TMER_QTDE_BONIFICAO_EXTRA->Text() +
                         QStringLiteral(", DTI: ") + EDT_TMER_DATA_INICIO->Text() +
                         QStringLiteral(", DTF: ") + EDT_TMER_DATA_FIM->Text() +
                         QStringLiteral(", Desc: ") + EDT_TMER_DESCRICAO->Text();
    // The audit code is cut at 200 characters. The description stands last, so it is the first
    // part to be shortened, and the code and the bonus values stay readable.
    info.Code = code.left(200);
    return true;
}
