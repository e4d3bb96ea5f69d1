/*
 * Maintains the record of one business unit, found by the code typed into FEditUnit. The Columns
 * table drives the SELECT, the dataset fields and the update, and the constructor binds the edits
 * to FQM_, the dataset that holds the record. SearchRecord loads it, the edits validate single
 * fields, and BeforeApply checks the record as a whole before it is saved. SB_REPLICAClick hands
 * the loaded unit to the replication dialog as its target.
 */
#include "stores_pos/man_unidade.h"

#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "stores_pos/man_replica_unidades.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QLayout>

namespace {

// The columns of the record, in page order.
const TNColumnDef Columns[] = {
    {"TUND_UNIDADE_PK", TNFieldType::Integer, 0},
    {"TUND_TIPO_UNIDADE", TNFieldType::String, 1},
    {"TUND_RAZAO_SOCIAL", TNFieldType::String, 60},
    {"TUND_FANTASIA", TNFieldType::String, 25},
    {"TUND_ENDERECO", TNFieldType::String, 50},
    {"TUND_COMPLEMENTO", TNFieldType::String, 30},
    {"TUND_BAIRRO", TNFieldType::String, 50},
    {"TUND_CIDADE_CEP_FK", TNFieldType::String, 8},
    {"TUND_CNPJ", TNFieldType::String, 15},
    {"TUND_INSCRICAO_ESTADUAL", TNFieldType::String, 14},
    {"TUND_INSCRICAO_MUNICIPAL", TNFieldType::String, 14},
    {"TUND_FONE_DDD", TNFieldType::String, 4},
    {"TUND_FONE_PREFIXO", TNFieldType::String, 4},
    {"TUND_FONE_FINAL", TNFieldType::String, 5},
    {"TUND_FAX_DDD", TNFieldType::String, 4},
    {"TUND_FAX_PREFIXO", TNFieldType::String, 4},
    {"TUND_FAX_FINAL", TNFieldType::String, 5},
    {"TUND_VERSAO_COTEPE", TNFieldType::String, 15},
};

// Reads the state registrations of all units. It is the list against which a changed registration
// is tested for being unique.
const QString SQL_QS_INSCRICAO_ESTADUAL =
    QStringLiteral("SELECT TUND_INSCRICAO_ESTADUAL FROM TUND_UNIDADE");
const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
// Exempt units share this text, so it is left out of the uniqueness test.
const QString SIsento = QStringLiteral("ISENTO");

} // namespace

TManUnidade::TManUnidade(QWidget *owner) : TTPLManParamForm(owner)
{
    setObjectName(QStringLiteral("ManUnidade"));
    setWindowTitle(QStringLiteral("Cadastro de Unidade de Negócios"));

    // The column list comes from Columns, as do the fields and the update below, so a column added
    // there reaches all three. It still needs an edit of its own to appear on the page.
    FQM_->SetSQL(QStringLiteral("SELECT ") + ColumnNames(Columns) +
                 QStringLiteral(" FROM TUND_UNIDADE WHERE TUND_UNIDADE_PK = :TUND_UNIDADE_PK"));
    AddColumnFields(*FQM_, QStringLiteral("TUND_UNIDADE"), Columns);
    FUpdateQM =
        ColumnUpdates(QStringLiteral("TUND_UNIDADE"), Columns, {QStringLiteral("TUND_UNIDADE_PK")});
    FEditUnit->SetEditMask(QStringLiteral("0000;0; "));
    FEditUnit->SetMaxLength(4);
    FUnitLabel->setText(QStringLiteral("Informar Unidade"));

    QS_CIDADE_CEP = NewCepQuery(this);
    KP_CIDADE_CEP = NewCepLookup(this, QS_CIDADE_CEP, false);
    QS_INSCRICAO_ESTADUAL =
        ManNamed(new TNQuery(nullptr, SQL_QS_INSCRICAO_ESTADUAL, this), "QS_INSCRICAO_ESTADUAL");
    QS_INSCRICAO_ESTADUAL
        ->AddField(QStringLiteral("TUND_INSCRICAO_ESTADUAL"), TNFieldType::String, 14)
        ->SetOrigin(QStringLiteral("TUND_UNIDADE.TUND_INSCRICAO_ESTADUAL"));
    KP_INSCRICAO_ESTADUAL = ManNamed(new TNKeyProvider(this), "KP_INSCRICAO_ESTADUAL");
    KP_INSCRICAO_ESTADUAL->SetQuery(QS_INSCRICAO_ESTADUAL);
    KP_INSCRICAO_ESTADUAL->KeyList().Strings() = {
        QStringLiteral("0=TUND_UNIDADE.TUND_INSCRICAO_ESTADUAL")};
    KP_INSCRICAO_ESTADUAL->SearchField = QStringLiteral("TUND_INSCRICAO_ESTADUAL");

    QWidget *page = FScrollBox0->widget();
    TTPLEditBuilder edits(*this, FQM_, page);
    // Set before the first edit is bound, since the edits below are made through this builder. The
    // comparison with SIsento is case-sensitive and expects capitals.
    edits.UpperCase = true;
    // Creates and binds a plain edit. An empty caption gives no label, a length of 0 sets no limit
    // here, and required adds a check for an empty value. Fields made without required may still
    // be checked in BeforeApply.
    auto text = [this, &edits, page](const char *name, const char *field, const QString &caption,
                                     int length, bool required) {
        QLabel *label = caption.isEmpty() ? nullptr : ManLabel(page, "", caption);
        TNDBEdit *e = edits.Bind(page, new TNDBEdit, name, field, label);
        if (length)
            e->SetMaxLength(length);
        if (required)
            e->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
        return e;
    };
    EDT_TUND_UNIDADE_PK =
        text("EDT_TUND_UNIDADE_PK", "TUND_UNIDADE_PK", QStringLiteral("Código"), 4, false);
    // The code identifies the record, and SearchRecord loads by it, so it is shown but can't be
    // edited.
    EDT_TUND_UNIDADE_PK->setEnabled(false);
    // Without the DM_TAG module the edit is given a null tag list instead of reading through a
    // null pointer.
    EDT_TUND_TIPO_UNIDADE = edits.BindTag(
        page, "EDT_TUND_TIPO_UNIDADE", "TUND_TIPO_UNIDADE", QStringLiteral("Tipo de Unidade"),
        DM_TAG ? DM_TAG->TAG_TUNI_TIPO : nullptr, TTPLTagCheck::Force, 1);
    EDT_TUND_RAZAO_SOCIAL = text("EDT_TUND_RAZAO_SOCIAL", "TUND_RAZAO_SOCIAL",
                                 QStringLiteral("Razão Social"), 0, false);
    // Shown only, yet BeforeApply requires it, so a record that lacks it is not saved. The same
    // holds for the CNPJ.
    EDT_TUND_RAZAO_SOCIAL->setEnabled(false);
    EDT_TUND_FANTASIA =
        text("EDT_TUND_FANTASIA", "TUND_FANTASIA", QStringLiteral("Nome Fantasia"), 0, true);
    EDT_TUND_ENDERECO =
        text("EDT_TUND_ENDERECO", "TUND_ENDERECO", QStringLiteral("Endereço"), 50, true);
    EDT_TUND_COMPLEMENTO =
        text("EDT_TUND_COMPLEMENTO", "TUND_COMPLEMENTO", QStringLiteral("Complemento"), 30, false);
    EDT_TUND_BAIRRO = text("EDT_TUND_BAIRRO", "TUND_BAIRRO", QStringLiteral("Bairro"), 50, true);
    EDT_TUND_CIDADE_CEP_FK = edits.Bind(new TNKeyDBEdit, "EDT_TUND_CIDADE_CEP_FK",
                                        "TUND_CIDADE_CEP_FK", QStringLiteral("CEP"));
    // The mask shows nine characters while the column holds eight: 12345-678 on screen is 12345678
    // in the record.
    EDT_TUND_CIDADE_CEP_FK->SetEditMask(QStringLiteral("99999-999;0; "));
    EDT_TUND_CIDADE_CEP_FK->SetKeyProvider(KP_CIDADE_CEP);
    EDT_TUND_CIDADE_CEP_FK->OnValidate = [this](QWidget *s) { ValidateCEP(s); };
    EDT_TUND_CIDADE_CEP_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    // DM_SEARCH is tested at each request and not once at construction, so the handler does
    // nothing while the module does not exist.
    EDT_TUND_CIDADE_CEP_FK->OnRequestInfo = [](QWidget *s) {
        if (DM_SEARCH)
            DM_SEARCH->CEPRequestInfo(s);
    };
    EDT_TUND_CNPJ = text("EDT_TUND_CNPJ", "TUND_CNPJ", QStringLiteral("CNPJ"), 0, false);
    EDT_TUND_CNPJ->SetEditMask(CnpjEditMask());
    EDT_TUND_CNPJ->setEnabled(false);
    EDT_TUND_INSCRICAO_ESTADUAL =
        edits.Bind(new TNKeyDBEdit, "EDT_TUND_INSCRICAO_ESTADUAL", "TUND_INSCRICAO_ESTADUAL",
                   QStringLiteral("Inscrição Estadual"));
    EDT_TUND_INSCRICAO_ESTADUAL->SetMaxLength(14);
    EDT_TUND_INSCRICAO_ESTADUAL->SetKeyProvider(KP_INSCRICAO_ESTADUAL);
    // The key provider serves the uniqueness test here. Browsing the registrations of other units
    // is not offered.
    EDT_TUND_INSCRICAO_ESTADUAL->SetButtonVisible(false);
    EDT_TUND_INSCRICAO_ESTADUAL->OnValidate = [this](QWidget *s) { ValidateInscricaoEstadual(s); };
    EDT_TUND_INSCRICAO_MUNICIPAL = text("EDT_TUND_INSCRICAO_MUNICIPAL", "TUND_INSCRICAO_MUNICIPAL",
                                        QStringLiteral("Inscrição Municipal"), 14, false);
    EDT_TUND_FONE_DDD =
        text("EDT_TUND_FONE_DDD", "TUND_FONE_DDD", QStringLiteral("Telefone"), 3, false);
    // Without a caption, this part and the next read as a continuation of the "Telefone" field.
    // The fax parts are built the same way.
    EDT_TUND_FONE_PREFIXO = text("EDT_TUND_FONE_PREFIXO", "TUND_FONE_PREFIXO", {}, 4, false);
    EDT_TUND_FONE_FINAL = text("EDT_TUND_FONE_FINAL", "TUND_FONE_FINAL", {}, 5, false);
    EDT_TUND_FAX_DDD = text("EDT_TUND_FAX_DDD", "TUND_FAX_DDD", QStringLiteral("Fax"), 4, false);
    EDT_TUND_FAX_PREFIXO = text("EDT_TUND_FAX_PREFIXO", "TUND_FAX_PREFIXO", {}, 4, false);
    EDT_TUND_FAX_FINAL = text("EDT_TUND_FAX_FINAL", "TUND_FAX_FINAL", {}, 5, false);
    EDT_TUND_VERSAO_COTEPE = text("EDT_TUND_VERSAO_COTEPE", "TUND_VERSAO_COTEPE", {}, 15, false);

    SB_REPLICA = ManButton(FButtonsPanel, "SB_REPLICA", QStringLiteral("Re&plica"),
                           [this] { SB_REPLICAClick(); });
}

// Loads the record after the base class has done its own part. Text that is not a number, an empty
// text included, fails on ok, and the || then skips OpenQuery, so the 0 that toInt returns is
// never searched for. A false result from OpenQuery raises the same message.
void TManUnidade::SearchRecord()
{
    TTPLManParamForm::SearchRecord();
    bool ok = false;
    const int unit = FEditUnit->Text().trimmed().toInt(&ok);
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, unit), FEditUnit);
}

// The form's own settings follow the base call, which could otherwise overwrite them. The report
// button stays off in each state.
void TManUnidade::UpdateButtons()
{
    TTPLManParamForm::UpdateButtons();
    FReportButton->setEnabled(false);
    SB_REPLICA->setEnabled(GetState() == 1);
}

// Shared by the edit's OnValidate and BeforeApply, so that the field and the save apply the same
// rule.
void TManUnidade::ValidateCEP(QWidget *edit)
{
    TPLForceValidateKeyExist(edit);
}

void TManUnidade::ValidateInscricaoEstadual(QWidget *edit)
{
    // Checked only when an edit changes it to another value than "ISENTO".
    if (FQM_->State() != TNDataSetState::Edit)
        return;
    const QString registration = EDT_TUND_INSCRICAO_ESTADUAL->Text().trimmed();
    // The old value is the one from before the edit. Both texts are trimmed, so padding does not
    // count as a change.
    const QString stored = FQM_->FieldByName(QStringLiteral("TUND_INSCRICAO_ESTADUAL"))
                               ->OldValue()
                               .toString()
                               .trimmed();
    // An unchanged registration has to return here, since the list read by QS_INSCRICAO_ESTADUAL
    // holds this unit's own row too. With "123" stored, "123 " returns, while "456" goes on to the
    // checks. A registration that was blank and stays blank returns as well.
    if (registration == SIsento || registration == stored)
        return;
    TPLForceValidateEmpty(edit);
    TPLForceValidateKeyUnique(edit);
}

// Repeats the field checks, because a field the user never entered has not run its OnValidate. A
// failed check has to leave by exception to stop the save, as no result is returned.
void TManUnidade::BeforeApply(TNQuery *dataSet)
{
    TTPLManParamForm::BeforeApply(dataSet);
    TPLForceValidateTag(EDT_TUND_TIPO_UNIDADE);
    for (QWidget *e : std::initializer_list<QWidget *>{EDT_TUND_RAZAO_SOCIAL, EDT_TUND_FANTASIA,
                                                       EDT_TUND_ENDERECO, EDT_TUND_BAIRRO})
        TPLForceValidateEmpty(e);
    ValidateCEP(EDT_TUND_CIDADE_CEP_FK);
    TPLForceValidateEmpty(EDT_TUND_CNPJ);
    // Has an effect only while FQM_ is in the Edit state; in another state it returns at once.
    ValidateInscricaoEstadual(EDT_TUND_INSCRICAO_ESTADUAL);
    // Required only at this point: its edit was made without the required flag, so leaving it
    // blank raises nothing until the save.
    TPLForceValidateEmpty(EDT_TUND_INSCRICAO_MUNICIPAL);
}

// The target is taken from the loaded record and not from FEditUnit, whose text may have been
// changed since the search. It is set before ShowModal, because the dialog's own target field is
// disabled and the user could not fill it in.
void TManUnidade::SB_REPLICAClick()
{
    const TModalFormHolder<TManReplicaDadosCentros> dialog(this);
    dialog->FEditUnit->SetText(
        QString::number(FQM_->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger()));
    dialog->ShowModal();
}
