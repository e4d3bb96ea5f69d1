/*
 * Runs the upkeep of TBAS_ALIQUOTA_GRUPO, which holds one rate for each pair of state and group
 * code. The constructor ties the record query to its statements, then builds two lookup providers
 * and the edits that use them. A search binds the text of the two search edits to the record query
 * and refuses when no row comes back. The checks hung on the record's edits are repeated in
 * BeforeApply, so a save depends on them even if an edit was not visited.
 */
#include "fiscal_reports/man_grupo_aliquota.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLayout>

namespace {

// SearchRecord gives the values by position, state first and group second, so the order of these
// two parameters must match its list.
const QString SQL_FQM =
    QStringLiteral("SELECT TBAS_UF_PK, TBAS_GRUPO_PK, TBAS_ALIQUOTA FROM TBAS_ALIQUOTA_GRUPO "
                   "WHERE TBAS_UF_PK = :TBAS_UF_PK AND TBAS_GRUPO_PK = :TBAS_GRUPO_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TBAS_ALIQUOTA_GRUPO (TBAS_UF_PK, TBAS_GRUPO_PK, TBAS_ALIQUOTA) VALUES "
    "(:TBAS_UF_PK, :TBAS_GRUPO_PK, :TBAS_ALIQUOTA)");
// Only the rate is written, and the row is found by its OLD_ key values. State and group are
// therefore fixed once a row exists; another pair means another row.
const QString SQL_MODIFY =
    QStringLiteral("UPDATE TBAS_ALIQUOTA_GRUPO SET TBAS_ALIQUOTA = :TBAS_ALIQUOTA "
                   "WHERE TBAS_UF_PK = :OLD_TBAS_UF_PK AND TBAS_GRUPO_PK = :OLD_TBAS_GRUPO_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TBAS_ALIQUOTA_GRUPO "
                   "WHERE TBAS_UF_PK = :OLD_TBAS_UF_PK AND TBAS_GRUPO_PK = :OLD_TBAS_GRUPO_PK");
// Reads the same three columns as SQL_FQM; a column added to one belongs in the other.
const QString SQL_REFRESH =
    QStringLiteral("SELECT TBAS_UF_PK, TBAS_GRUPO_PK, TBAS_ALIQUOTA FROM TBAS_ALIQUOTA_GRUPO "
                   "WHERE TBAS_UF_PK = :OLD_TBAS_UF_PK AND TBAS_GRUPO_PK = :OLD_TBAS_GRUPO_PK");
const QString SQL_QS_UF = QStringLiteral("SELECT TLOC_UF_PK, TLOC_NOME FROM TLOC_UF");
// A group has one row per state, so DISTINCT is needed: a group with rates for SP and RJ is two
// rows but must be one line in the lookup.
const QString SQL_QS_GRUPO =
    QStringLiteral("SELECT DISTINCT TBAS_GRUPO_PK FROM TBAS_ALIQUOTA_GRUPO");
const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");

} // namespace

TManGrupoAliquota::TManGrupoAliquota(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManGrupoAliquota"));
    setWindowTitle(QStringLiteral("Cadastro de Grupo de Alíquotas"));

    FQM_->SetSQL(SQL_FQM);
    FQM_->AddField(QStringLiteral("TBAS_UF_PK"), TNFieldType::String, 2)
        ->SetOrigin(QStringLiteral("TBAS_ALIQUOTA_GRUPO.TBAS_UF_PK"));
    FQM_->AddField(QStringLiteral("TBAS_GRUPO_PK"), TNFieldType::String, 3)
        ->SetOrigin(QStringLiteral("TBAS_ALIQUOTA_GRUPO.TBAS_GRUPO_PK"));
    TNField *rate = FQM_->AddField(QStringLiteral("TBAS_ALIQUOTA"), TNFieldType::Currency);
    rate->SetOrigin(QStringLiteral("TBAS_ALIQUOTA_GRUPO.TBAS_ALIQUOTA"));
    rate->SetDisplayFormat(QStringLiteral(",0.00"));
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FUpdateQM.RefreshSQL = SQL_REFRESH;
    // The key is spelled with the same table and column strings that the two key fields carry as
    // origins above; change them together.
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TBAS_ALIQUOTA_GRUPO.TBAS_UF_PK:TBAS_ALIQUOTA_GRUPO.TBAS_GRUPO_PK")};

    QS_UF = ManNamed(new TNQuery(nullptr, SQL_QS_UF, this), "QS_UF");
    QS_UF->AddField(QStringLiteral("TLOC_UF_PK"), TNFieldType::String, 2)
        ->SetDisplayLabel(QStringLiteral("UF"));
    QS_UF->AddField(QStringLiteral("TLOC_NOME"), TNFieldType::String, 30)
        ->SetDisplayLabel(QStringLiteral("Nome "));
    // Builds each origin from the field's own name, so TLOC_NOME gets TLOC_UF.TLOC_NOME. A field
    // added to this lookup must be a real column of TLOC_UF.
    for (TNField *f : QS_UF->FieldList())
        f->SetOrigin(QStringLiteral("TLOC_UF.") + f->FieldName());
    // One provider serves both the state search edit and the state edit of the record, so a change
    // here affects both.
    KP_UF = ManNamed(new TNKeyProvider(this), "KP_UF");
    KP_UF->SetQuery(QS_UF);
    KP_UF->KeyList().Strings() = {QStringLiteral("0=TLOC_UF.TLOC_UF_PK")};
    KP_UF->SearchField = QStringLiteral("TLOC_UF_PK");
    KP_UF->InfoField = QStringLiteral("TLOC_NOME");
    KP_UF->Caption = QStringLiteral("Consulta de Unidades Federativas");

    QS_GRUPO = ManNamed(new TNQuery(nullptr, SQL_QS_GRUPO, this), "QS_GRUPO");
    QS_GRUPO->AddField(QStringLiteral("TBAS_GRUPO_PK"), TNFieldType::String, 3)
        ->SetDisplayLabel(QStringLiteral("Grupo"));
    QS_GRUPO->FieldByName(QStringLiteral("TBAS_GRUPO_PK"))
        ->SetOrigin(QStringLiteral("TBAS_ALIQUOTA_GRUPO.TBAS_GRUPO_PK"));
    KP_GRUPO = ManNamed(new TNKeyProvider(this), "KP_GRUPO");
    KP_GRUPO->SetQuery(QS_GRUPO);
    KP_GRUPO->KeyList().Strings() = {QStringLiteral("0=TBAS_ALIQUOTA_GRUPO.TBAS_GRUPO_PK")};
    KP_GRUPO->SearchField = QStringLiteral("TBAS_GRUPO_PK");
    KP_GRUPO->Caption = QStringLiteral("Grupo de Alíquotas para Difusão");

    // Replaces the typed character through the reference, so "sp" is entered as "SP". Search and
    // record edits share it, which keeps both sides spelling a key alike.
    auto upper = [](QWidget *, QChar &k) { k = k.toUpper(); };
    // Adds a label and a key edit to the search panel, with the handlers both searches share. It
    // returns the edit so the caller can add what differs, such as the description request that
    // only the state has.
    auto searchEdit = [this](const char *name, const QString &caption, TNKeyProvider *provider,
                             int length) {
        FSearchPanel->layout()->addWidget(ManLabel(FSearchPanel, "", caption));
        auto *edit = ManNamed(new TNKeyEdit(FSearchPanel), name);
        edit->SetMaxLength(length);
        edit->SetKeyProvider(provider);
        edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        edit->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
        FSearchPanel->layout()->addWidget(edit);
        return edit;
    };
    EDT_SEARCH_UF = searchEdit("EDT_SEARCH_UF", QStringLiteral("Pesquisar UF"), KP_UF, 2);
    EDT_SEARCH_UF->OnKeyPress = upper;
    EDT_SEARCH_UF->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_SEARCH_GRUPO =
        searchEdit("EDT_SEARCH_GRUPO", QStringLiteral("Pesquisar Grupo"), KP_GRUPO, 3);
    EDT_SEARCH_GRUPO->OnKeyPress = upper;

    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TBAS_UF_PK = edits.Bind(new TNKeyDBEdit(record), "EDT_TBAS_UF_PK", "TBAS_UF_PK",
                                QStringLiteral("Unidade da Federação"));
    EDT_TBAS_UF_PK->SetMaxLength(2);
    EDT_TBAS_UF_PK->SetKeyProvider(KP_UF);
    EDT_TBAS_UF_PK->OnKeyPress = upper;
    EDT_TBAS_UF_PK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TBAS_UF_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TBAS_UF_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    // A plain edit without a provider: the group lookup lists only codes already in the table, so
    // demanding an existing one would make the first row of a new group impossible. It is only
    // required not to be empty.
    EDT_TBAS_GRUPO_PK = edits.Bind(new TNDBEdit(record), "EDT_TBAS_GRUPO_PK", "TBAS_GRUPO_PK",
                                   QStringLiteral("Grupo de Alíquota"));
    EDT_TBAS_GRUPO_PK->SetMaxLength(3);
    EDT_TBAS_GRUPO_PK->OnKeyPress = upper;
    EDT_TBAS_GRUPO_PK->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TBAS_ALIQUOTA = edits.Bind(new TNFloatDBEdit(record), "EDT_TBAS_ALIQUOTA", "TBAS_ALIQUOTA",
                                   QStringLiteral("Percentual da Alíquota"));
    EDT_TBAS_ALIQUOTA->OnValidate = [this](QWidget *s) { TPLValidateNegative(s); };
}

void TManGrupoAliquota::NFormCreate()
{
    // The table has no unit column. This is set ahead of the base call so that the base set-up
    // already works with it.
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
    // Set after the base call, so that nothing assigned there replaces it.
    Settings().AutoKeyMode = 0;
}

void TManGrupoAliquota::SearchRecord()
{
    TTPLManForm::SearchRecord();
    // The values go in the order of SQL_FQM's parameters. Blanks around them are dropped, so "SP "
    // finds the row of "SP".
    const bool found = OpenQuery(
        *FQM_, QVariantList{EDT_SEARCH_UF->Text().trimmed(), EDT_SEARCH_GRUPO->Text().trimmed()});
    // An empty record is no record: the form stays searching.
    if (!found)
        FQM_->Close();
    // Comes after the close because a raised failure leaves the method at once; the state edit is
    // passed as the one at fault.
    RaiseValidationIf(SNaoAbriu, !found, EDT_SEARCH_UF);
}

void TManGrupoAliquota::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    // Must follow the base call, which may set the button's state itself.
    FPrintButton->setEnabled(false);
}

// Repeats the checks of the three record edits, since a save can start while one of them has not
// been left and so not validated.
void TManGrupoAliquota::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    TPLForceValidateKeyExist(EDT_TBAS_UF_PK);
    TPLForceValidateEmpty(EDT_TBAS_GRUPO_PK);
    TPLValidateNegative(EDT_TBAS_ALIQUOTA);
}
