/*
 * Maintains the table TTES_CARTEIRA_DIGITAL through one form: a search by code opens a record, and
 * the edits bound to it are saved with the insert, update and delete statements below. The COLUMNS
 * table drives the constructor, which derives the dataset fields, labels and edits from it. FQM_
 * holds the current record, while separate queries serve the lookup list and the duplicate check.
 * Validation runs when an edit validates and again in BeforeApply.
 */
#include "stores_pos/man_carteira_digital.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>

namespace {

// One row for each column. The constructor pairs the rows by index with its list of edit members,
// so the order must be the same in both. A new column also needs a place in the SQL texts, an edit
// member and a higher loop bound.
const struct
{
    const char *name, *caption;
    // Used twice: as the size of the dataset field and as the maximum length of its edit.
    int size;
} COLUMNS[] = {{"TTES_CODIGO_PK", "Código", 20},
               {"TTES_DESCRICAO", "Descrição da Carteira Digital", 50},
               {"TTES_FINALIZADORA_SAP", "Finalizadora SAP", 10},
               {"TTES_INSTITUICAO_SAP", "Código Instituição SAP", 4},
               {"TTES_COD_PAGTO_APLI_SAP", "Código Pagamento Aplic. SAP", 4}};

const QString SQL_FQM = QStringLiteral(
    "SELECT TTES_CODIGO_PK, TTES_DESCRICAO, TTES_FINALIZADORA_SAP, TTES_INSTITUICAO_SAP, "
    "TTES_COD_PAGTO_APLI_SAP FROM TTES_CARTEIRA_DIGITAL WHERE TTES_CODIGO_PK = :TTES_CODIGO_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TTES_CARTEIRA_DIGITAL (TTES_CODIGO_PK, TTES_DESCRICAO, TTES_FINALIZADORA_SAP, "
    "TTES_INSTITUICAO_SAP, TTES_COD_PAGTO_APLI_SAP) VALUES (:TTES_CODIGO_PK, :TTES_DESCRICAO, "
    ":TTES_FINALIZADORA_SAP, :TTES_INSTITUICAO_SAP, :TTES_COD_PAGTO_APLI_SAP)");
// The code is missing from the SET list, so an update leaves the stored key as it is.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TTES_CARTEIRA_DIGITAL SET TTES_DESCRICAO = :TTES_DESCRICAO, TTES_FINALIZADORA_SAP = "
    ":TTES_FINALIZADORA_SAP, TTES_INSTITUICAO_SAP = :TTES_INSTITUICAO_SAP, "
    "TTES_COD_PAGTO_APLI_SAP = :TTES_COD_PAGTO_APLI_SAP WHERE TTES_CODIGO_PK = "
    ":OLD_TTES_CODIGO_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TTES_CARTEIRA_DIGITAL WHERE TTES_CODIGO_PK = :OLD_TTES_CODIGO_PK");
// Returns the same five columns as SQL_FQM, because the constructor adds the same fields to both
// queries.
const QString SQL_CONSULTA = QStringLiteral(
    "SELECT TTES_CODIGO_PK, TTES_DESCRICAO, TTES_FINALIZADORA_SAP, TTES_INSTITUICAO_SAP, "
    "TTES_COD_PAGTO_APLI_SAP FROM TTES_CARTEIRA_DIGITAL");
const QString SQL_EXISTE = QStringLiteral(
    "SELECT TTES_CODIGO_PK FROM TTES_CARTEIRA_DIGITAL WHERE TTES_CODIGO_PK = :TTES_CODIGO_PK");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção.");
const QString SCodigoExiste =
    QStringLiteral("Informe outro código, pois esse já existe em uma outra carteira digital.");

} // namespace

TManCarteiraDigital::TManCarteiraDigital(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManCarteiraDigital"));
    setWindowTitle(QStringLiteral("Cadastro de Carteira Digital"));

    FQM_->SetSQL(SQL_FQM);
    QS_CONSULTA_CARTEIRA_DIGITAL_ =
        ManNamed(new TNQuery(nullptr, SQL_CONSULTA, this), "QS_CONSULTA_CARTEIRA_DIGITAL_");
    for (const auto &c : COLUMNS)
        for (TNQuery *q : {FQM_, QS_CONSULTA_CARTEIRA_DIGITAL_}) {
            // Every column is text, so a code such as 0012 keeps its leading zeros.
            TNField *f = q->AddField(QLatin1String(c.name), TNFieldType::String, c.size);
            f->SetOrigin(QStringLiteral("TTES_CARTEIRA_DIGITAL.") + QLatin1String(c.name));
            f->SetDisplayLabel(QString::fromUtf8(c.caption));
        }
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TTES_CARTEIRA_DIGITAL.TTES_CODIGO_PK")};
    // A query of its own, so that the duplicate check does not disturb the record being entered in
    // FQM_.
    QRY_EXISTE_ = ManNamed(new TNQuery(nullptr, SQL_EXISTE, this), "QRY_EXISTE_");

    KP_CONSULTA_CARTEIRA_DIGITAL_ =
        ManNamed(new TNKeyProvider(this), "KP_CONSULTA_CARTEIRA_DIGITAL_");
    KP_CONSULTA_CARTEIRA_DIGITAL_->SetQuery(QS_CONSULTA_CARTEIRA_DIGITAL_);
    KP_CONSULTA_CARTEIRA_DIGITAL_->KeyList().Strings() = {
        QStringLiteral("0=TTES_CARTEIRA_DIGITAL.TTES_CODIGO_PK"),
        QStringLiteral("1=TTES_CARTEIRA_DIGITAL.TTES_DESCRICAO")};
    KP_CONSULTA_CARTEIRA_DIGITAL_->SearchField = QStringLiteral("TTES_CODIGO_PK");
    KP_CONSULTA_CARTEIRA_DIGITAL_->InfoField = QStringLiteral("TTES_DESCRICAO");
    KP_CONSULTA_CARTEIRA_DIGITAL_->Caption = QStringLiteral("Consulta de Carteira Digitak");

    // Search panel.
    FSearchPanel->layout()->addWidget(ManLabel(FSearchPanel, "LBL_CONSULTA_CARTEIRA_DIGITAL",
                                               QStringLiteral("Código da Carteira Digital")));
    EDT_CONSULTA_CARTEIRA_DIGITAL =
        ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_CARTEIRA_DIGITAL");
    EDT_CONSULTA_CARTEIRA_DIGITAL->SetMaxLength(20);
    EDT_CONSULTA_CARTEIRA_DIGITAL->SetKeyProvider(KP_CONSULTA_CARTEIRA_DIGITAL_);
    EDT_CONSULTA_CARTEIRA_DIGITAL->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_CARTEIRA_DIGITAL->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_CARTEIRA_DIGITAL);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    // Addresses of the member pointers, so that the loop can fill them in. For i = 2 it creates
    // EDT_TTES_FINALIZADORA_SAP, bound to the field of that name and limited to 10 characters.
    TNDBEdit **edits[] = {&EDT_TTES_CODIGO_PK, &EDT_TTES_DESCRICAO, &EDT_TTES_FINALIZADORA_SAP,
                          &EDT_TTES_INSTITUICAO_SAP, &EDT_TTES_COD_PAGTO_APLI_SAP};
    for (int i = 0; i < 5; ++i) {
        record->layout()->addWidget(ManLabel(record, "", QString::fromUtf8(COLUMNS[i].caption)));
        auto *edit = new TNDBEdit(record);
        edit->setObjectName(QStringLiteral("EDT_") + QLatin1String(COLUMNS[i].name));
        edit->SetDataSet(FQM_);
        edit->SetDataField(QLatin1String(COLUMNS[i].name));
        edit->SetMaxLength(COLUMNS[i].size);
        edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        edit->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
        record->layout()->addWidget(edit);
        *edits[i] = edit;
    }
    // Must follow the loop, which creates this edit and gives it the general handler replaced
    // here. ValidateCodigo makes the empty check itself, so nothing is lost.
    EDT_TTES_CODIGO_PK->OnValidate = [this](QWidget *s) { ValidateCodigo(s); };
}

void TManCarteiraDigital::NFormCreate()
{
    // Set before the base method so that it runs with this value. None of the SQL statements
    // filters by unit.
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
    SetAutoKey(false);
}

void TManCarteiraDigital::SearchRecord()
{
    TTPLManForm::SearchRecord();
    const QString code = EDT_CONSULTA_CARTEIRA_DIGITAL->Text().trimmed();
    // An empty code stops the condition before the query is opened. An empty code and a failed
    // open give the same message.
    RaiseValidationIf(SNaoAbriu, code.isEmpty() || !OpenQuery(*FQM_, code),
                      EDT_CONSULTA_CARTEIRA_DIGITAL);
}

void TManCarteiraDigital::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    // Comes after the base method, so the button stays disabled whatever the base decided.
    FPrintButton->setEnabled(false);
}

void TManCarteiraDigital::ValidateCodigo(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    // Outside an insert the record's own row would be found and reported as a duplicate.
    if (FQM_->State() != TNDataSetState::Insert)
        return;
    // A failing lookup counts as a free code.
    const bool exists = OpenQuery(*QRY_EXISTE_, EDT_TTES_CODIGO_PK->Text());
    // Closed before the check below, which can leave the method; the result is already held in
    // exists.
    QRY_EXISTE_->Close();
    RaiseValidationIf(SCodigoExiste, exists, edit);
}

// Checks all five edits again, including those the user never entered. On an insert the duplicate
// query also runs again, which catches a code that was stored by someone else after the edit was
// validated.
void TManCarteiraDigital::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    ValidateCodigo(EDT_TTES_CODIGO_PK);
    for (TNDBEdit *edit : {EDT_TTES_DESCRICAO, EDT_TTES_FINALIZADORA_SAP, EDT_TTES_INSTITUICAO_SAP,
                           EDT_TTES_COD_PAGTO_APLI_SAP})
        TPLForceValidateEmpty(edit);
}

bool TManCarteiraDigital::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("Carteira Digital");
    info.Module = QStringLiteral("Faturamento");
    // Takes the window title as it stands, so changing the title changes the audit entry too.
    info.Instance = windowTitle();
    return true;
}
