/*
 * Maintains the fiscal benefit codes, with their description and first and last day of validity.
 * The constructor gives the record dataset FQM_ its SQL, fields and edits, and sets up a lookup
 * and two check queries beside it. SearchRecord opens FQM_ on the typed code, the edits change it,
 * and BeforeApply checks the values again ahead of a save. The check queries matter only for
 * whether they find a row: one refuses a code that exists, the other refuses to delete a code that
 * goods still use. Codes are trimmed and put in upper case before they are compared.
 */
#include "commercial/man_beneficio_fiscal.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLayout>

namespace {

// Takes the code as its single parameter, which SearchRecord supplies from the search edit.
const QString SQL_FQM = QStringLiteral(
    "SELECT TBAS_CODIGO_BENEFICO_PK, TBAS_DESCRICAO, TBAS_INICIO_VIGENCIA, TBAS_FINAL_VIGENCIA "
    "FROM TBAS_CODIGO_BENEFICIO_FISCAL WHERE TBAS_CODIGO_BENEFICO_PK = :TBAS_CODIGO_BENEFICO_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TBAS_CODIGO_BENEFICIO_FISCAL (TBAS_CODIGO_BENEFICO_PK, TBAS_DESCRICAO, "
    "TBAS_INICIO_VIGENCIA, TBAS_FINAL_VIGENCIA) VALUES (:TBAS_CODIGO_BENEFICO_PK, "
    ":TBAS_DESCRICAO, :TBAS_INICIO_VIGENCIA, :TBAS_FINAL_VIGENCIA)");
// The code stands only in the WHERE clause, through its OLD_ value, so an edit saves the
// description and the two dates while the code stays as it was inserted.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TBAS_CODIGO_BENEFICIO_FISCAL SET TBAS_DESCRICAO = :TBAS_DESCRICAO, "
    "TBAS_INICIO_VIGENCIA = :TBAS_INICIO_VIGENCIA, TBAS_FINAL_VIGENCIA = :TBAS_FINAL_VIGENCIA "
    "WHERE TBAS_CODIGO_BENEFICO_PK = :OLD_TBAS_CODIGO_BENEFICO_PK");
const QString SQL_DELETE = QStringLiteral("DELETE FROM TBAS_CODIGO_BENEFICIO_FISCAL WHERE "
                                          "TBAS_CODIGO_BENEFICO_PK = :OLD_TBAS_CODIGO_BENEFICO_PK");
// Has no WHERE clause: the lookup offers codes whose validity is over as well as current ones.
const QString SQL_QRY_BENEFICIO =
    QStringLiteral("SELECT TBAS_CODIGO_BENEFICO_PK, TBAS_DESCRICAO, TBAS_INICIO_VIGENCIA, "
                   "TBAS_FINAL_VIGENCIA FROM TBAS_CODIGO_BENEFICIO_FISCAL");
// Only the presence of a row counts here; the column it returns is not read.
const QString SQL_QS_VALIDA =
    QStringLiteral("SELECT TBAS_CODIGO_BENEFICO_PK FROM TBAS_CODIGO_BENEFICIO_FISCAL "
                   "WHERE TBAS_CODIGO_BENEFICO_PK = :TBAS_CODIGO_BENEFICO_PK");
// One row is enough to block a deletion, however many goods carry the code.
const QString SQL_QS_ASSOCIACAO =
    QStringLiteral("SELECT TMER_CODIGO_PRI_FK_PK FROM TMER_ESTOQUE "
                   "WHERE TMER_BENEFICIO_FISCAL = :TMER_BENEFICIO_FISCAL");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção.");
const QString SJaCadastrado = QStringLiteral("Código de Benefício Fical já cadastrado.");
const QString SAssociado = QStringLiteral("Código de Benefício Fiscal está associado a "
                                          "mercadoria(s) e não poderá ser excluído.");

// Shared by the record dataset and the lookup query, which select the same four columns, so
// labels, sizes and date format stay equal in both. A column added to one SELECT belongs in the
// other too, or this function no longer fits both.
void addFields(TNQuery &q)
{
    auto add = [&q](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        // The origin is spelled TABLE.COLUMN, the same form the key lists in the constructor use
        // to name their columns.
        f->SetOrigin(QStringLiteral("TBAS_CODIGO_BENEFICIO_FISCAL.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        if (type == TNFieldType::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    };
    add("TBAS_CODIGO_BENEFICO_PK", TNFieldType::String, 10,
        QStringLiteral("Código Benefício Fiscal"));
    add("TBAS_DESCRICAO", TNFieldType::String, 100, QStringLiteral("Descrição"));
    add("TBAS_INICIO_VIGENCIA", TNFieldType::Date, 0, QStringLiteral("Início Vigência"));
    add("TBAS_FINAL_VIGENCIA", TNFieldType::Date, 0, QStringLiteral("Fim Vigência"));
}

} // namespace

TManBeneficioFical::TManBeneficioFical(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManBeneficioFical"));
    setWindowTitle(QStringLiteral("Cadastro de Benefício Fiscal"));

    FQM_->SetSQL(SQL_FQM);
    addFields(*FQM_);
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    // The key of the record is the code alone, written with the same TABLE.COLUMN text that
    // addFields sets as the origin.
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_CODIGO_BENEFICO_PK")};

    QRY_BENEFICIO_FISCAL_ =
        ManNamed(new TNQuery(nullptr, SQL_QRY_BENEFICIO, this), "QRY_BENEFICIO_FISCAL_");
    addFields(*QRY_BENEFICIO_FISCAL_);
    KP_BENEFICIO_ = ManNamed(new TNKeyProvider(this), "KP_BENEFICIO_");
    KP_BENEFICIO_->SetQuery(QRY_BENEFICIO_FISCAL_);
    // The lookup lists two columns, code and description, while the record's own key list has just
    // the code.
    KP_BENEFICIO_->KeyList().Strings() = {
        QStringLiteral("0=TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_CODIGO_BENEFICO_PK"),
        QStringLiteral("1=TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_DESCRICAO")};
    KP_BENEFICIO_->SearchField = QStringLiteral("TBAS_CODIGO_BENEFICO_PK");
    KP_BENEFICIO_->InfoField = QStringLiteral("TBAS_DESCRICAO");
    KP_BENEFICIO_->Caption = QStringLiteral("Consulta de Benefício Fiscal");
    QS_VALIDA_ = ManNamed(new TNQuery(nullptr, SQL_QS_VALIDA, this), "QS_VALIDA_");
    QS_ASSOCIACAO_ = ManNamed(new TNQuery(nullptr, SQL_QS_ASSOCIACAO, this), "QS_ASSOCIACAO_");

    EDT_CONSULTA_BENEFICIO = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_BENEFICIO",
                                              QStringLiteral("Código do Benefício Fiscal"),
                                              "EDT_CONSULTA_BENEFICIO", KP_BENEFICIO_);
    // Matches the size of 10 that addFields gives the code field.
    EDT_CONSULTA_BENEFICIO->SetMaxLength(10);
    // Changes the character in place through the reference, so the edit receives the capital
    // letter: "a" arrives as "A".
    EDT_CONSULTA_BENEFICIO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };

    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TBAS_CODIGO_BENEFICO_PK =
        edits.Bind(new TNDBEdit(record), "EDT_TBAS_CODIGO_BENEFICO_PK", "TBAS_CODIGO_BENEFICO_PK",
                   QStringLiteral("Código do Benefício Fiscal"));
    EDT_TBAS_CODIGO_BENEFICO_PK->SetMaxLength(10);
    // Goes through the same method that BeforeApply calls, so the uniqueness rule is kept in one
    // place.
    EDT_TBAS_CODIGO_BENEFICO_PK->OnValidate = [this](QWidget *s) {
        EDT_TBAS_CODIGO_BENEFICO_PKValidate(s);
    };
    EDT_TBAS_DESCRICAO = edits.Bind(new TNDBEdit(record), "EDT_TBAS_DESCRICAO", "TBAS_DESCRICAO",
                                    QStringLiteral("Descrição"));
    EDT_TBAS_DESCRICAO->SetMaxLength(100);
    EDT_TBAS_DESCRICAO->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    for (TNDBEdit *e : {EDT_TBAS_CODIGO_BENEFICO_PK, EDT_TBAS_DESCRICAO})
        e->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TBAS_INICIO_VIGENCIA =
        edits.Bind(new TNDateDBEdit(record), "EDT_TBAS_INICIO_VIGENCIA", "TBAS_INICIO_VIGENCIA",
                   QStringLiteral("Data Início Vigência"));
    EDT_TBAS_FINAL_VIGENCIA =
        edits.Bind(new TNDateDBEdit(record), "EDT_TBAS_FINAL_VIGENCIA", "TBAS_FINAL_VIGENCIA",
                   QStringLiteral("Data Fim Vigência"));
    EDT_TBAS_INICIO_VIGENCIA->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    // The validity ends on or after its first day.
    EDT_TBAS_FINAL_VIGENCIA->OnValidate = [this](QWidget *s) {
        // Checked on its own first, so that the range comparison after it works on a date that has
        // passed its own test.
        TPLValidateDate(s);
        ValidateDateRange(EDT_TBAS_INICIO_VIGENCIA, EDT_TBAS_FINAL_VIGENCIA);
    };
}

// UnitScoped is set ahead of the inherited call, so it already holds when the base form sets
// itself up. AutoKeyMode comes after it, so this value is the one that stands on return.
void TManBeneficioFical::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
    Settings().AutoKeyMode = 0;
}

// Runs the inherited search step, then opens the record. OpenQuery returning false means that no
// row was found, and the message is raised on the search edit.
void TManBeneficioFical::SearchRecord()
{
    TTPLManForm::SearchRecord();
    RaiseValidationIf(SNaoAbriu,
                      !OpenQuery(*FQM_, EDT_CONSULTA_BENEFICIO->Text().trimmed().toUpper()),
                      EDT_CONSULTA_BENEFICIO);
}

// The inherited method comes first because it sets the buttons again; turned off before it, the
// print button could come back on.
void TManBeneficioFical::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    FPrintButton->setEnabled(false);
}

// Requires a code, then looks it up, but only while inserting: an existing record would find its
// own row and be refused as a duplicate.
void TManBeneficioFical::EDT_TBAS_CODIGO_BENEFICO_PKValidate(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    if (FQM_->State() == TNDataSetState::Insert)
        RaiseValidationIf(
            SJaCadastrado,
            OpenQuery(*QS_VALIDA_, EDT_TBAS_CODIGO_BENEFICO_PK->Text().trimmed().toUpper()), edit);
}

// Repeats the edits' checks on the whole record, whether or not the user has visited them. The
// range comes last, once both dates have been tested.
void TManBeneficioFical::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    EDT_TBAS_CODIGO_BENEFICO_PKValidate(EDT_TBAS_CODIGO_BENEFICO_PK);
    TPLForceValidateEmpty(EDT_TBAS_DESCRICAO);
    TPLForceValidateDate(EDT_TBAS_INICIO_VIGENCIA);
    TPLForceValidateDate(EDT_TBAS_FINAL_VIGENCIA);
    ValidateDateRange(EDT_TBAS_INICIO_VIGENCIA, EDT_TBAS_FINAL_VIGENCIA);
}

// Action 4 is the deletion. Its check stands before the inherited call, so a code in use raises
// the message and the deletion does not start. The code is read from the dataset, not from the
// edit's text.
void TManBeneficioFical::ExecuteAction(quint8 action)
{
    if (action == 4)
        RaiseValidationIf(
            SAssociado,
            OpenQuery(*QS_ASSOCIACAO_,
                      FQM_->FieldByName(QStringLiteral("TBAS_CODIGO_BENEFICO_PK"))->AsString()),
            nullptr);
    TTPLManForm::ExecuteAction(action);
}

// Names the record type and module for the audit entry; the instance is the window title, so
// changing the title changes the entry too.
bool TManBeneficioFical::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("BENEFICIO FISCAL");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    return true;
}
