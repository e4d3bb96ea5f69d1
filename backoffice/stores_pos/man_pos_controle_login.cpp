/*
 * Keeps one POS CONTROLE login per business unit. The constructor sets up the record query, the
 * lookup providers and the edits. A search then turns the typed unit into a number and opens that
 * row in FQM_, where the bound edits work on it. Saving goes through BeforeApply, which repeats
 * the checks on the fields before the insert or update statement is used. ValidateUnidade serves
 * both the unit edit and the save of a new record, so the duplicate check is written once.
 */
#include "stores_pos/man_pos_controle_login.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_custom_select_form.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"

#include <QLayout>
#include <QPushButton>

namespace {

const QString SQL_FQM = QStringLiteral(
    "SELECT TPAR_UNIDADE_FK_PK, TPAR_USERNAME, TPAR_PASSWORD, TPAR_KEY FROM TPAR_EDI_POS_CONTROLE "
    "WHERE TPAR_UNIDADE_FK_PK = :TPAR_UNIDADE_FK_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TPAR_EDI_POS_CONTROLE (TPAR_UNIDADE_FK_PK, TPAR_USERNAME, TPAR_PASSWORD, "
    "TPAR_KEY) VALUES (:TPAR_UNIDADE_FK_PK, :TPAR_USERNAME, :TPAR_PASSWORD, :TPAR_KEY)");
// The SET list leaves out the unit, so an update cannot move a login to another unit.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TPAR_EDI_POS_CONTROLE SET TPAR_USERNAME = :TPAR_USERNAME, TPAR_PASSWORD = "
    ":TPAR_PASSWORD, TPAR_KEY = :TPAR_KEY WHERE TPAR_UNIDADE_FK_PK = :OLD_TPAR_UNIDADE_FK_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TPAR_EDI_POS_CONTROLE WHERE TPAR_UNIDADE_FK_PK = :OLD_TPAR_UNIDADE_FK_PK");
const QString SQL_QS_LOGIN = QStringLiteral(
    "SELECT TPAR_UNIDADE_FK_PK, TPAR_USERNAME, TPAR_PASSWORD, TPAR_KEY FROM TPAR_EDI_POS_CONTROLE");
// COUNT(*) without GROUP BY gives exactly one row even when nothing matches, so QTDE can be read
// with no test for an empty result.
const QString SQL_EXISTE = QStringLiteral("SELECT COUNT(*) AS QTDE FROM TPAR_EDI_POS_CONTROLE "
                                          "WHERE TPAR_UNIDADE_FK_PK = :TPAR_UNIDADE_FK_PK");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção!");
const QString SJaExiste = QStringLiteral("Unidade informada já existe um cadastro!");
const QString SExibir = QStringLiteral("Exibir Senha");
const QString SEsconder = QStringLiteral("Esconder Senha");
// 42 is the character code of the asterisk, so the masked password shows as a row of "*".
const QString SMasked = QStringLiteral("lineedit-password-character: 42");

} // namespace

// The order matters here: the queries and key providers are created first because the edits below
// receive them by pointer, and those members hold nothing usable until they are assigned.
TManPosControleLogin::TManPosControleLogin(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManPosControleLogin"));
    setWindowTitle(QStringLiteral("Cadastro de Login do POS CONTROLE"));

    FQM_->SetSQL(SQL_FQM);
    FQM_->AddField(QStringLiteral("TPAR_UNIDADE_FK_PK"), TNFieldType::Integer);
    FQM_->AddField(QStringLiteral("TPAR_USERNAME"), TNFieldType::String, 64);
    FQM_->AddField(QStringLiteral("TPAR_PASSWORD"), TNFieldType::String, 32);
    FQM_->AddField(QStringLiteral("TPAR_KEY"), TNFieldType::String, 32);
    // Each origin is the table-qualified column, for example TPAR_EDI_POS_CONTROLE.TPAR_KEY, the
    // same form the key list uses.
    for (TNField *f : FQM_->FieldList())
        f->SetOrigin(QStringLiteral("TPAR_EDI_POS_CONTROLE.") + f->FieldName());
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TPAR_EDI_POS_CONTROLE.TPAR_UNIDADE_FK_PK")};

    // Lists the logins for the search lookup with no WHERE clause. It is separate from FQM_, which
    // holds just the one record being maintained.
    QS_LOGIN = ManNamed(new TNQuery(nullptr, SQL_QS_LOGIN, this), "QS_LOGIN");
    // One row per column of the lookup. Size 0 goes with the integer, which has no text length;
    // the text sizes repeat those given to FQM_ and must change together with them.
    const struct
    {
        const char *name, *label;
        TNFieldType type;
        int size;
    } loginFields[] = {{"TPAR_UNIDADE_FK_PK", "Unidade", TNFieldType::Integer, 0},
                       {"TPAR_USERNAME", "Login", TNFieldType::String, 64},
                       {"TPAR_PASSWORD", "Senha", TNFieldType::String, 32},
                       {"TPAR_KEY", "Chave", TNFieldType::String, 32}};
    for (const auto &f : loginFields) {
        TNField *field = QS_LOGIN->AddField(QLatin1String(f.name), f.type, f.size);
        field->SetDisplayLabel(QString::fromUtf8(f.label));
        field->SetOrigin(QStringLiteral("TPAR_EDI_POS_CONTROLE.") + QLatin1String(f.name));
    }
    KP_LOGIN = ManNamed(new TNKeyProvider(this), "KP_LOGIN");
    KP_LOGIN->SetQuery(QS_LOGIN);
    KP_LOGIN->KeyList().Strings() = {QStringLiteral("0=TPAR_EDI_POS_CONTROLE.TPAR_UNIDADE_FK_PK"),
                                     QStringLiteral("1=TPAR_EDI_POS_CONTROLE.TPAR_USERNAME"),
                                     QStringLiteral("2=TPAR_EDI_POS_CONTROLE.TPAR_KEY")};
    // The unit is what gets searched for, and the login name is what is shown as its description.
    KP_LOGIN->SearchField = QStringLiteral("TPAR_UNIDADE_FK_PK");
    KP_LOGIN->InfoField = QStringLiteral("TPAR_USERNAME");
    KP_LOGIN->Caption = QStringLiteral("Consulta de  Login do POS CONTROLE");

    // The units linked to the user.
    QS_UNIDADE = new TNQuery(this);
    KP_UNIDADE = new TNKeyProvider(this);
    SetupUnitLookup(this, KP_UNIDADE, QS_UNIDADE);
    // The names are set after SetupUnitLookup, so they stand whatever names the helper may give.
    QS_UNIDADE->setObjectName(QStringLiteral("QS_UNIDADE"));
    KP_UNIDADE->setObjectName(QStringLiteral("KP_UNIDADE"));
    QRY_EXISTE_ = ManNamed(new TNQuery(nullptr, SQL_EXISTE, this), "QRY_EXISTE_");
    QRY_EXISTE_->AddField(QStringLiteral("QTDE"), TNFieldType::Integer);

    // Search panel.
    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "LBL_CONSULTA_LOGIN", QStringLiteral("Informar Unidade")));
    EDT_CONSULTA_LOGIN = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_LOGIN");
    EDT_CONSULTA_LOGIN->SetMaxLength(64);
    EDT_CONSULTA_LOGIN->SetKeyProvider(KP_LOGIN);
    EDT_CONSULTA_LOGIN->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_CONSULTA_LOGIN->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_CONSULTA_LOGIN->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_LOGIN->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_LOGIN);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    // Bind ties each edit to a column of FQM_, so what is typed goes into the record that is later
    // saved.
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TPAR_UNIDADE_FK_PK = edits.Bind(new TNKeyDBEdit(record), "EDT_TPAR_UNIDADE_FK_PK",
                                        "TPAR_UNIDADE_FK_PK", QStringLiteral("Unidade"));
    EDT_TPAR_UNIDADE_FK_PK->SetMaxLength(10);
    EDT_TPAR_UNIDADE_FK_PK->SetKeyProvider(KP_UNIDADE);
    // The key arrives by reference, so assigning to it changes the character the edit receives.
    EDT_TPAR_UNIDADE_FK_PK->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TPAR_UNIDADE_FK_PK->OnValidate = [this](QWidget *s) { ValidateUnidade(s); };
    EDT_TPAR_UNIDADE_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TPAR_UNIDADE_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TPAR_USERNAME = edits.Bind(new TNDBEdit(record), "EDT_TPAR_USERNAME", "TPAR_USERNAME",
                                   QStringLiteral("Login"));
    EDT_TPAR_USERNAME->SetMaxLength(64);
    EDT_TPAR_PASSWORD = edits.Bind(new TNDBEdit(record), "EDT_TPAR_PASSWORD", "TPAR_PASSWORD",
                                   QStringLiteral("Senha"));
    EDT_TPAR_PASSWORD->SetMaxLength(32);
    // The echo mode hides the text and the style sheet picks the mask character.
    // BtnExibirSenhaClick switches both together, and its test relies on this starting mode.
    EDT_TPAR_PASSWORD->setEchoMode(QLineEdit::Password);
    EDT_TPAR_PASSWORD->setStyleSheet(SMasked);
    BtnExibirSenha = ManNamed(new QPushButton(SExibir, record), "BtnExibirSenha");
    // Without focus on click, pressing the button leaves the cursor in the edit being filled in,
    // so no exit handling of that edit is set off.
    BtnExibirSenha->setFocusPolicy(Qt::NoFocus);
    connect(BtnExibirSenha, &QPushButton::clicked, this, [this] { BtnExibirSenhaClick(); });
    record->layout()->addWidget(BtnExibirSenha);
    EDT_TPAR_KEY =
        edits.Bind(new TNDBEdit(record), "EDT_TPAR_KEY", "TPAR_KEY", QStringLiteral("Chave"));
    EDT_TPAR_KEY->SetMaxLength(32);
}

// UnitScoped is set before the base runs, so the base already works with it. AutoKeyMode is set
// afterwards, so no value given by the base survives; the unit is typed by the user.
void TManPosControleLogin::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
}

// The open takes place inside the condition, after the number test. "12 " is trimmed and opens
// unit 12, while an empty text or "abc" leaves ok false and the query is not run. Both a bad
// number and a failed open give the same message at the search edit.
void TManPosControleLogin::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    const int unit = EDT_CONSULTA_LOGIN->Text().trimmed().toInt(&ok);
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, unit), EDT_CONSULTA_LOGIN);
}

// The checks go from cheap to costly: filled in, known to the lookup, then counted in the table.
// The number is converted without an ok flag, and text that is no number would become 0, so the
// conversion has to stay after the first two checks.
void TManPosControleLogin::ValidateUnidade(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    TPLForceValidateKeyExist(edit);
    const int unit = EDT_TPAR_UNIDADE_FK_PK->Text().trimmed().toInt();
    // A failed open is raised as an error of its own, so the count below is not read from a query
    // that did not open.
    OpenQuery(*QRY_EXISTE_, unit, [](const QString &message) { RaiseOpenError(message); });
    const int count = QRY_EXISTE_->FieldByName(QStringLiteral("QTDE"))->AsInteger();
    // The count is already copied out, so the query can be closed before a refusal is raised. A
    // count of 0 passes; 1 or more is refused.
    QRY_EXISTE_->Close();
    RaiseValidationIf(SJaExiste, count > 0, edit);
}

// The unit is checked again only for a new record. When an existing one is edited, its own row
// would be counted, giving 1, and each save would be refused as a duplicate.
void TManPosControleLogin::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    if (FQM_->State() == TNDataSetState::Insert)
        ValidateUnidade(EDT_TPAR_UNIDADE_FK_PK);
    // Login, password and key are all required, for new and for edited records alike, and are
    // checked in this order.
    for (QWidget *e :
         std::initializer_list<QWidget *>{EDT_TPAR_USERNAME, EDT_TPAR_PASSWORD, EDT_TPAR_KEY})
        TPLForceValidateEmpty(e);
}

// The info is left untouched and false is returned, since this maintenance keeps no audit.
bool TManPosControleLogin::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

// The current state is read from the edit itself, so there is no separate flag to keep in step.
// The first click finds Password, switches to Normal, clears the style sheet and changes the
// caption to "Esconder Senha"; the next click puts all three back.
void TManPosControleLogin::BtnExibirSenhaClick()
{
    const bool masked = EDT_TPAR_PASSWORD->echoMode() == QLineEdit::Password;
    EDT_TPAR_PASSWORD->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    EDT_TPAR_PASSWORD->setStyleSheet(masked ? QString() : SMasked);
    BtnExibirSenha->setText(masked ? SEsconder : SExibir);
}
