/*
 * Maintains the card networks: a record is found by its code, edited through bound fields and
 * written with the SQL statements below. The constructor builds the dataset, the lookup and the
 * edits, and the overrides add their own steps around the template form's search, actions, buttons
 * and save. Validation happens twice, in the edits' handlers and again in BeforeApply. A deletion
 * leaves its code and name in two members, which FillAuditInfo reads later, when the record itself
 * can no longer supply them. A button opens the dialog with the request keys per unit.
 */
#include "stores_pos/man_rede_cartao.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "shell/utils/zemorautils.h"
#include "stores_pos/man_rede_unidade.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>

namespace {

const QString SQL_FQM =
    QStringLiteral("SELECT TTES_REDE_CARTAO_PK, TTES_NOME, TTES_NSU_INTEGRACAO, TTES_CNPJ, "
                   "TTES_ID_ESTABELECIMENTO FROM TTES_REDE_CARTAO WHERE TTES_REDE_CARTAO_PK = "
                   ":TTES_REDE_CARTAO_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TTES_REDE_CARTAO (TTES_REDE_CARTAO_PK, TTES_NOME, TTES_NSU_INTEGRACAO, "
    "TTES_CNPJ, TTES_ID_ESTABELECIMENTO) VALUES (:TTES_REDE_CARTAO_PK, :TTES_NOME, "
    ":TTES_NSU_INTEGRACAO, :TTES_CNPJ, :TTES_ID_ESTABELECIMENTO)");
// The code is not in the SET list: an update finds its row by the OLD_ value of the key and leaves
// the code as it is.
const QString SQL_MODIFY =
    QStringLiteral("UPDATE TTES_REDE_CARTAO SET TTES_NOME = :TTES_NOME, TTES_NSU_INTEGRACAO = "
                   ":TTES_NSU_INTEGRACAO, TTES_CNPJ = :TTES_CNPJ, TTES_ID_ESTABELECIMENTO = "
                   ":TTES_ID_ESTABELECIMENTO WHERE TTES_REDE_CARTAO_PK = :OLD_TTES_REDE_CARTAO_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TTES_REDE_CARTAO WHERE TTES_REDE_CARTAO_PK = :OLD_TTES_REDE_CARTAO_PK");
// It has no WHERE clause of its own, since it only feeds the lookup behind the search edit.
const QString SQL_QS_REDE =
    QStringLiteral("SELECT TTES_REDE_CARTAO_PK, TTES_CNPJ, TTES_ID_ESTABELECIMENTO, TTES_NOME FROM "
                   "TTES_REDE_CARTAO");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SCodigoExiste = QStringLiteral("O código informa já existe. Informe outro.");
const QString SCnpjInvalido = QStringLiteral("CNPJ Inválido! Verifique.");
const QString SModulo = QStringLiteral("Controle do Sistema");

} // namespace

// Builds the form in dependency order: the dataset and its fields first, then the providers, then
// the edits that are bound to both.
TManRedeCartao::TManRedeCartao(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManRedeCartao"));
    setWindowTitle(QStringLiteral("Manutenção de Redes de Cartões"));

    FQM_->SetSQL(SQL_FQM);
    // The sizes follow what each column holds, such as 14 for a CNPJ, which has 14 characters
    // without punctuation. The names must match the columns of SQL_FQM and the parameters of the
    // statements.
    const struct
    {
        const char *name;
        int size;
        const char *label;
    } fields[] = {{"TTES_REDE_CARTAO_PK", 20, "Código"},
                  {"TTES_NOME", 50, "Nome"},
                  {"TTES_NSU_INTEGRACAO", 1, "NSU para Integração"},
                  {"TTES_CNPJ", 14, "CNPJ"},
                  {"TTES_ID_ESTABELECIMENTO", 2, "Estabelecimento"}};
    for (const auto &f : fields) {
        TNField *field = FQM_->AddField(QLatin1String(f.name), TNFieldType::String, f.size);
        field->SetOrigin(QStringLiteral("TTES_REDE_CARTAO.") + QLatin1String(f.name));
        // Labels are decoded as UTF-8 because they hold accents, as in "Código"; the column names
        // are plain ASCII, so Latin-1 is enough for them.
        field->SetDisplayLabel(QString::fromUtf8(f.label));
    }
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TTES_REDE_CARTAO.TTES_REDE_CARTAO_PK")};

    TAG_NSU_INTEGRACAO = ManNamed(new TNTagProvider(this), "TAG_NSU_INTEGRACAO");
    // The letter before the dash is what the one-character column TTES_NSU_INTEGRACAO stores, so
    // changing a letter here would orphan the values already saved.
    TAG_NSU_INTEGRACAO->TagList().Strings() = {QStringLiteral("A - NSU Autorização"),
                                               QStringLiteral("B - NSU Host")};

    QS_REDE = ManNamed(new TNQuery(nullptr, SQL_QS_REDE, this), "QS_REDE");
    // The members are in another order than in the table above: here the label comes before the
    // size.
    const struct
    {
        const char *name, *label;
        int size;
    } lookup[] = {{"TTES_REDE_CARTAO_PK", "Código", 20},
                  {"TTES_CNPJ", "CNPJ", 14},
                  {"TTES_ID_ESTABELECIMENTO", "Estabelecimento", 2},
                  {"TTES_NOME", "Nome", 50}};
    for (const auto &l : lookup) {
        TNField *f = QS_REDE->AddField(QLatin1String(l.name), TNFieldType::String, l.size);
        f->SetDisplayLabel(QString::fromUtf8(l.label));
        f->SetOrigin(QStringLiteral("TTES_REDE_CARTAO.") + QLatin1String(l.name));
    }
    KP_REDE = ManNamed(new TNKeyProvider(this), "KP_REDE");
    KP_REDE->SetQuery(QS_REDE);
    KP_REDE->KeyList().Strings() = {QStringLiteral("0=TTES_REDE_CARTAO.TTES_REDE_CARTAO_PK"),
                                    QStringLiteral("1=TTES_REDE_CARTAO.TTES_NOME")};
    KP_REDE->SearchField = QStringLiteral("TTES_REDE_CARTAO_PK");
    KP_REDE->InfoField = QStringLiteral("TTES_NOME");
    KP_REDE->Caption = QStringLiteral("Consulta de Redes");

    // Search panel.
    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "LBL_CONSULTA_REDE", QStringLiteral("Informar Rede")));
    EDT_CONSULTA_REDE = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_REDE");
    EDT_CONSULTA_REDE->SetMaxLength(20);
    EDT_CONSULTA_REDE->SetKeyProvider(KP_REDE);
    EDT_CONSULTA_REDE->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CONSULTA_REDE->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_REDE->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_REDE);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TTES_REDE_CARTAO_PK = edits.Bind(new TNDBEdit, "EDT_TTES_REDE_CARTAO_PK",
                                         "TTES_REDE_CARTAO_PK", QStringLiteral("Código"));
    EDT_TTES_REDE_CARTAO_PK->SetMaxLength(20);
    EDT_TTES_REDE_CARTAO_PK->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    // The code has its own check because, besides being filled, it must not be in use yet; the
    // other text edits only need a value.
    EDT_TTES_REDE_CARTAO_PK->OnValidate = [this](QWidget *) { ValidateCodigo(); };
    EDT_TTES_NOME = edits.Bind(new TNDBEdit, "EDT_TTES_NOME", "TTES_NOME", QStringLiteral("Nome"));
    EDT_TTES_NOME->SetMaxLength(50);
    EDT_TTES_NOME->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TTES_NSU_INTEGRACAO =
        edits.Bind(new TNTagDBEdit, "EDT_TTES_NSU_INTEGRACAO", "TTES_NSU_INTEGRACAO",
                   QStringLiteral("NSU para Integração"));
    EDT_TTES_NSU_INTEGRACAO->SetMaxLength(1);
    EDT_TTES_NSU_INTEGRACAO->SetTagProvider(TAG_NSU_INTEGRACAO);
    // The tags are capital letters, so a typed "a" becomes "A" before it is matched with the tag
    // list.
    EDT_TTES_NSU_INTEGRACAO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TTES_NSU_INTEGRACAO->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_TTES_NSU_INTEGRACAO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TTES_NSU_INTEGRACAO->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    EDT_TTES_CNPJ = edits.Bind(new TNDBEdit, "EDT_TTES_CNPJ", "TTES_CNPJ", QStringLiteral("CNPJ"));
    EDT_TTES_CNPJ->SetMask(DocumentEditMask(false));
    EDT_TTES_CNPJ->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    // The edit's name lacks the "ID" of its column, TTES_ID_ESTABELECIMENTO, so the one cannot be
    // derived from the other.
    EDT_TTES_ESTABELECIMENTO =
        edits.Bind(new TNDBEdit, "EDT_TTES_ESTABELECIMENTO", "TTES_ID_ESTABELECIMENTO",
                   QStringLiteral("Estabelecimento"));
    EDT_TTES_ESTABELECIMENTO->SetMaxLength(2);
    EDT_TTES_ESTABELECIMENTO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };

    BtnChaveMfe = ManNamed(new TNSpeedButton(FStatusPanel), "BtnChaveMfe");
    BtnChaveMfe->setText(QStringLiteral("C&have MFE"));
    BtnChaveMfe->setFocusPolicy(Qt::NoFocus);
    FStatusPanel->layout()->addWidget(BtnChaveMfe);
    connect(BtnChaveMfe, &QAbstractButton::clicked, this, [this] { BtnChaveMfeClick(); });
}

// Creates a new dialog at each click, with this form as its parent, and blocks until it is closed;
// nothing is read back from it.
void TManRedeCartao::BtnChaveMfeClick()
{
    const TModalFormHolder<TTPLCustomForm> dialog(
        this, [](QWidget *owner) -> TTPLCustomForm * { return new TManRedeUnidade(owner); });
    dialog->ShowModal();
}

void TManRedeCartao::NFormCreate()
{
    // Set before the base runs, so that the base's own setup already sees a register that is not
    // kept per unit.
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    // Set after the base call, so that this value stands whatever the base put there; the user
    // types the code.
    Settings().AutoKeyMode = 0;
}

// Works only while inserting: an existing record would find its own code in the table and be
// refused. The comparison is on text, so "12" and "012" are different codes, while " 12 " is
// trimmed and matches "12". A count of 1 for '12' raises SCodigoExiste on the code edit.
void TManRedeCartao::ValidateCodigo()
{
    if (FQM_->State() != TNDataSetState::Insert)
        return;
    TPLForceValidateEmpty(EDT_TTES_REDE_CARTAO_PK);
    // The code is text: compared as text, so that PostgreSQL accepts the condition.
    const int used = SelectCount(*GetDatabase(), QStringLiteral("TTES_REDE_CARTAO"),
                                 QStringLiteral(" TTES_REDE_CARTAO_PK = ") +
                                     QuoteSQL(EDT_TTES_REDE_CARTAO_PK->Text().trimmed()));
    RaiseValidationIf(SCodigoExiste, used != 0, EDT_TTES_REDE_CARTAO_PK);
}

// Action 4 is the deletion. Its values must be copied before the base runs it, because afterwards
// the dataset no longer stands on the deleted row.
void TManRedeCartao::ExecuteAction(quint8 action)
{
    // The deleted network's code and name, for its audit entry.
    if (action == 4 && FQM_->Active()) {
        m_deletedCode = FQM_->FieldByName(QStringLiteral("TTES_REDE_CARTAO_PK"))->AsString();
        m_deletedName = FQM_->FieldByName(QStringLiteral("TTES_NOME"))->AsString();
    }
    TTPLManSingleForm::ExecuteAction(action);
}

// Opens the record whose code is in the search edit. An empty edit is refused before the query
// runs; a code that opens nothing closes the dataset, so no earlier record stays on screen, and
// puts the error on the search edit.
void TManRedeCartao::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    TPLForceValidateEmpty(EDT_CONSULTA_REDE);
    if (OpenQuery(*FQM_, EDT_CONSULTA_REDE->Text().trimmed()))
        return;
    FQM_->Close();
    RaiseValidationIf(SNaoAbriu, true, EDT_CONSULTA_REDE);
}

void TManRedeCartao::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    // Comes after the base call, which would otherwise have the last word on the button; this
    // register offers no printing.
    FPrintButton->setEnabled(false);
}

// Last check before the record is written. It repeats the edits' own checks, so that saving does
// not depend on their handlers having run.
void TManRedeCartao::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    // A dataset that is not being edited, as when a row is deleted, has no typed values to check.
    if (!FQM_->IsEditing())
        return;
    TPLForceValidateEmpty(EDT_TTES_NOME);
    TPLForceValidateEmpty(EDT_TTES_REDE_CARTAO_PK);
    TPLForceValidateTag(EDT_TTES_NSU_INTEGRACAO);
    TPLForceValidateEmpty(EDT_TTES_CNPJ);
    TPLForceValidateEmpty(EDT_TTES_ESTABELECIMENTO);
    // Comes after the check for an empty CNPJ, so a blank edit gets the message about a missing
    // value and not the one about an invalid number.
    RaiseValidationIf(SCnpjInvalido, !IsValidCNPJ(EDT_TTES_CNPJ->Text().trimmed()), EDT_TTES_CNPJ);
}

// Describes the change for the audit log and returns true to have it recorded. Kind 2 is a
// deletion and takes the values saved by ExecuteAction; the other kinds read the current record.
// For code 7 named X, a deletion gives the old value "7 - X", while kind 1 gives the new value
// "X".
bool TManRedeCartao::FillAuditInfo(TArchLogInfo &info)
{
    info.Module = SModulo;
    info.Instance = windowTitle();
    info.Code.clear();
    if (info.Kind == 2) {
        info.ObjectText = QStringLiteral(" dados referente a Rede de cartão ") + m_deletedCode +
                          QStringLiteral(" - : ") + m_deletedName;
        info.OldValue = m_deletedCode + QStringLiteral(" - ") + m_deletedName;
        return true;
    }
    const QString name = FQM_->FieldByName(QStringLiteral("TTES_NOME"))->AsString();
    info.ObjectText = QStringLiteral(" dados da rede de Cartão ") +
                      FQM_->FieldByName(QStringLiteral("TTES_REDE_CARTAO_PK"))->AsString() +
                      QStringLiteral(" - ") + name;
    if (info.Kind == 1)
        info.NewValue = name;
    return true;
}
