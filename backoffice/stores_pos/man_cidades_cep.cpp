/*
 * Maintains the postal codes in TLOC_CIDADE_CEP, one record at a time. The constructor builds the
 * queries, the lookups and the editors bound to the record query FQM_, and SearchRecord opens that
 * query on the CEP typed in the search panel. The type code steers the rest: for CI the origin is
 * filled from the record's own CEP at post, for LO the origin panel appears and the origin must be
 * a known city of the same state. The editors validate one by one, and BeforeApply repeats the
 * checks on the whole record before it is written.
 */
#include "stores_pos/man_cidades_cep.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_mark_grids.h"
#include "stores_pos/rel_cnf_cidade_cep.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// One field of the record query is added per name, with the table name put in front as its origin.
// A new column has to go in here and in the SELECT, INSERT and UPDATE texts below, or it is
// missing from the record or not saved.
const char *const Columns[] = {
    "TLOC_CIDADE_CEP_PK",     "TLOC_NOME",       "TLOC_UF_FK", "TLOC_TIPO",
    "TLOC_CEP_CIDADE_ORIGEM", "TLOC_CODIGO_IBGE"};

const QString SQL_FQM = QStringLiteral(
    "SELECT TLOC_CIDADE_CEP_PK, TLOC_NOME, TLOC_UF_FK, TLOC_TIPO, TLOC_CEP_CIDADE_ORIGEM, "
    "TLOC_CODIGO_IBGE FROM TLOC_CIDADE_CEP WHERE TLOC_CIDADE_CEP_PK = :TLOC_CIDADE_CEP_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TLOC_CIDADE_CEP (TLOC_CIDADE_CEP_PK, TLOC_NOME, TLOC_UF_FK, TLOC_TIPO, "
    "TLOC_CEP_CIDADE_ORIGEM, TLOC_CODIGO_IBGE) VALUES (:TLOC_CIDADE_CEP_PK, :TLOC_NOME, "
    ":TLOC_UF_FK, :TLOC_TIPO, :TLOC_CEP_CIDADE_ORIGEM, :TLOC_CODIGO_IBGE)");
// The row is found by its OLD_ key and the key is not in the SET list, so this statement leaves
// the CEP as it is. BeforeApply accordingly checks the CEP on insert only.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TLOC_CIDADE_CEP SET TLOC_NOME = :TLOC_NOME, TLOC_UF_FK = :TLOC_UF_FK, TLOC_TIPO = "
    ":TLOC_TIPO, TLOC_CEP_CIDADE_ORIGEM = :TLOC_CEP_CIDADE_ORIGEM, TLOC_CODIGO_IBGE = "
    ":TLOC_CODIGO_IBGE WHERE TLOC_CIDADE_CEP_PK = :OLD_TLOC_CIDADE_CEP_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TLOC_CIDADE_CEP WHERE TLOC_CIDADE_CEP_PK = :OLD_TLOC_CIDADE_CEP_PK");
const QString SQL_QS_CIDADE_CEP =
    QStringLiteral("SELECT TLOC_CIDADE_CEP_PK, TLOC_NOME, TLOC_UF_FK FROM TLOC_CIDADE_CEP");
const QString SQL_QS_UF = QStringLiteral("SELECT TLOC_UF_PK, TLOC_NOME FROM TLOC_UF");
// Candidates for a street's origin: CI records of one state, shown as name and state, such as
// "CAMPINAS - SP". The state comes from the OnSetParams handler of KP_CEP_ORIGEM.
const QString SQL_QS_CEP_ORIGEM = QStringLiteral(
    "SELECT TLOC_CIDADE_CEP_PK, TLOC_NOME || ' - ' || TLOC_UF_FK AS TLOC_CIDADE FROM "
    "TLOC_CIDADE_CEP WHERE TLOC_TIPO = 'CI' AND TLOC_UF_FK = :TLOC_UF_FK");
const QString SQL_NOME_ORIGEM =
    QStringLiteral("SELECT TLOC_NOME FROM TLOC_CIDADE_CEP WHERE TLOC_CIDADE_CEP_PK = :CEP");
// Exact match on name and state among CI records. BeforeApply only asks whether a row exists and
// does not use the CEP it returns.
const QString SQL_CIDADE = QStringLiteral(
    "SELECT TLOC_CIDADE_CEP_PK FROM TLOC_CIDADE_CEP WHERE TLOC_TIPO = 'CI' AND TLOC_NOME = "
    ":NOME AND TLOC_UF_FK = :UF");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SOitoDigitos = QStringLiteral("O CEP precisa ter oito dígitos.");
const QString SSemCidade = QStringLiteral("Não existe a cidade para o Estado selecionado");

// Gives a lookup its query, caption and single key, which is also the search field. The key text
// is built as index=table.column: table TLOC_UF and key TLOC_UF_PK give "0=TLOC_UF.TLOC_UF_PK".
// InfoField and OnSetParams are left to the caller, since not every lookup here has them.
TNKeyProvider *keyProvider(QObject *owner, TNQuery *query, const char *name, const char *table,
                           const char *key, const QString &caption)
{
    auto *provider = ManNamed(new TNKeyProvider(owner), name);
    provider->SetQuery(query);
    provider->KeyList().Strings() = {
        QStringLiteral("0=%1.%2").arg(QLatin1String(table), QLatin1String(key))};
    provider->SearchField = QLatin1String(key);
    provider->Caption = caption;
    return provider;
}

} // namespace

// Builds in order of dependence: queries first, then the providers that use them, then the editors
// that use the providers. The member pointers have no initial value in the class, so each must be
// assigned here before anything reads it.
TManCidadesCep::TManCidadesCep(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManCidadesCep"));
    setWindowTitle(QStringLiteral("Cadastro de CEP"));

    FQM_->SetSQL(SQL_FQM);
    for (const char *c : Columns) {
        const QString name = QLatin1String(c);
        // The IBGE code is the one numeric column and gets size 0; the other five, keys included,
        // are strings of size 30.
        FQM_->AddField(name,
                       name == QLatin1String("TLOC_CODIGO_IBGE") ? TNFieldType::LargeInt
                                                                 : TNFieldType::String,
                       name == QLatin1String("TLOC_CODIGO_IBGE") ? 0 : 30)
            ->SetOrigin(QStringLiteral("TLOC_CIDADE_CEP.") + name);
    }
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK")};

    QS_CIDADE_CEP = ManNamed(new TNQuery(nullptr, SQL_QS_CIDADE_CEP, this), "QS_CIDADE_CEP");
    ManField(QS_CIDADE_CEP, "TLOC_CIDADE_CEP_PK", TNFieldType::String, 40, QStringLiteral("CEP"),
             "TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK");
    ManField(QS_CIDADE_CEP, "TLOC_NOME", TNFieldType::String, 40, QStringLiteral("Cidade"),
             "TLOC_CIDADE_CEP.TLOC_NOME");
    ManField(QS_CIDADE_CEP, "TLOC_UF_FK", TNFieldType::String, 40, QStringLiteral("UF"),
             "TLOC_CIDADE_CEP.TLOC_UF_FK");
    KP_CIDADE_CEP = keyProvider(this, QS_CIDADE_CEP, "KP_CIDADE_CEP", "TLOC_CIDADE_CEP",
                                "TLOC_CIDADE_CEP_PK", QStringLiteral("Consulta de CEPs"));
    QS_UF = ManNamed(new TNQuery(nullptr, SQL_QS_UF, this), "QS_UF");
    ManField(QS_UF, "TLOC_UF_PK", TNFieldType::String, 40, QStringLiteral("UF"),
             "TLOC_UF.TLOC_UF_PK");
    ManField(QS_UF, "TLOC_NOME", TNFieldType::String, 40, QStringLiteral("Nome"),
             "TLOC_UF.TLOC_NOME");
    KP_UF = keyProvider(this, QS_UF, "KP_UF", "TLOC_UF", "TLOC_UF_PK",
                        QStringLiteral("Consulta de Unidades Federativas"));
    KP_UF->InfoField = QStringLiteral("TLOC_NOME");
    QS_CEP_ORIGEM = ManNamed(new TNQuery(nullptr, SQL_QS_CEP_ORIGEM, this), "QS_CEP_ORIGEM");
    ManField(QS_CEP_ORIGEM, "TLOC_CIDADE_CEP_PK", TNFieldType::String, 40, QStringLiteral("CEP"),
             "TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK");
    // This column is an expression (name, dash, state) and not a table column, so its origin is
    // empty.
    ManField(QS_CEP_ORIGEM, "TLOC_CIDADE", TNFieldType::String, 40, QStringLiteral("Cidade"), "");
    KP_CEP_ORIGEM = keyProvider(this, QS_CEP_ORIGEM, "KP_CEP_ORIGEM", "TLOC_CIDADE_CEP",
                                "TLOC_CIDADE_CEP_PK", QStringLiteral("Consulta Cep de Origem"));
    KP_CEP_ORIGEM->InfoField = QStringLiteral("TLOC_CIDADE");
    // The state is read from the editor each time the lookup sets its parameters, so the list
    // follows what is typed, even before the record is saved. The editor is created further down;
    // that works because the handler reads the pointer when it runs, not here.
    KP_CEP_ORIGEM->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TLOC_UF_FK"), EDT_TLOC_UF_FK->Text().trimmed());
    };
    QS_CIDADE = ManNamed(new TNQuery(nullptr, SQL_CIDADE, this), "QS_CIDADE");

    // Search panel.
    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "LBL_CONSULTA_CIDADE_CEP", QStringLiteral("Informar CEP")));
    EDT_CONSULTA_CIDADE_CEP = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_CIDADE_CEP");
    EDT_CONSULTA_CIDADE_CEP->SetEditMask(QStringLiteral("00000-000;0; "));
    EDT_CONSULTA_CIDADE_CEP->SetKeyProvider(KP_CIDADE_CEP);
    EDT_CONSULTA_CIDADE_CEP->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    // The search edit gets its information from the DM_SEARCH module, unlike the record editors,
    // which use the form's own request methods. Without the module nothing is requested.
    EDT_CONSULTA_CIDADE_CEP->OnRequestInfo = [](QWidget *s) {
        if (DM_SEARCH)
            DM_SEARCH->CEPRequestInfo(s);
    };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_CIDADE_CEP);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_);
    edits.UpperCase = true;
    EDT_TLOC_CIDADE_CEP_PK = edits.Bind(record, new TNKeyDBEdit, "EDT_TLOC_CIDADE_CEP_PK",
                                        "TLOC_CIDADE_CEP_PK", QStringLiteral("Código"));
    // ValidateCep counts the characters of Text(), so the hyphen of the mask must stay out of it:
    // 13010-000 has to arrive as 13010000, which is 8, while a kept hyphen would make 9 and fail
    // every CEP.
    EDT_TLOC_CIDADE_CEP_PK->SetEditMask(QStringLiteral("99999-999;0; "));
    EDT_TLOC_CIDADE_CEP_PK->SetKeyProvider(KP_CIDADE_CEP);
    // No OnButtonClick is set for this editor, so its button is hidden; existing CEPs are picked
    // in the search panel.
    EDT_TLOC_CIDADE_CEP_PK->SetButtonVisible(false);
    EDT_TLOC_CIDADE_CEP_PK->OnValidate = [this](QWidget *s) { ValidateCep(s); };
    EDT_TLOC_TIPO = edits.Bind(record, new TNTagDBEdit, "EDT_TLOC_TIPO", "TLOC_TIPO",
                               QStringLiteral("Tipo de Localização"));
    if (DM_TAG)
        EDT_TLOC_TIPO->SetTagProvider(DM_TAG->TAG_TLOC_TIPO);
    EDT_TLOC_TIPO->SetMaxLength(2);
    EDT_TLOC_TIPO->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_TLOC_TIPO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TLOC_TIPO->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    // Follows every change of the text, typed or loaded with a record, so the origin panel matches
    // the type before the editor is left.
    connect(EDT_TLOC_TIPO, &QLineEdit::textChanged, this, [this] { ShowOrigem(); });
    EDT_TLOC_UF_FK =
        edits.Bind(record, new TNKeyDBEdit, "EDT_TLOC_UF_FK", "TLOC_UF_FK", QStringLiteral("UF"));
    EDT_TLOC_UF_FK->SetMaxLength(2);
    EDT_TLOC_UF_FK->SetKeyProvider(KP_UF);
    EDT_TLOC_UF_FK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TLOC_UF_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TLOC_UF_FK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TLOC_NOME =
        edits.Bind(record, new TNDBEdit, "EDT_TLOC_NOME", "TLOC_NOME", QStringLiteral("Cidade"));
    // Same 30 as the size given to the string fields of FQM_; change both together.
    EDT_TLOC_NOME->SetMaxLength(30);
    EDT_TLOC_NOME->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    // The origin editor sits in a panel of its own so that ShowOrigem can show or hide it with its
    // label. The zero margins keep it in line with the other editors.
    PNL_ORIGEM = ManPanel(record, "PNL_ORIGEM");
    PNL_ORIGEM->setLayout(new QVBoxLayout);
    PNL_ORIGEM->layout()->setContentsMargins(0, 0, 0, 0);
    record->layout()->addWidget(PNL_ORIGEM);
    EDT_TLOC_CEP_CIDADE_ORIGEM =
        edits.Bind(PNL_ORIGEM, new TNKeyDBEdit, "EDT_TLOC_CEP_CIDADE_ORIGEM",
                   "TLOC_CEP_CIDADE_ORIGEM", QStringLiteral("Código Origem"));
    EDT_TLOC_CEP_CIDADE_ORIGEM->SetEditMask(QStringLiteral("99999-999;0; "));
    EDT_TLOC_CEP_CIDADE_ORIGEM->SetKeyProvider(KP_CEP_ORIGEM);
    EDT_TLOC_CEP_CIDADE_ORIGEM->OnValidate = [this](QWidget *s) { ValidateOrigem(s); };
    EDT_TLOC_CEP_CIDADE_ORIGEM->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TLOC_CEP_CIDADE_ORIGEM->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TLOC_CODIGO_IBGE = edits.Bind(record, new TNDBEdit, "EDT_TLOC_CODIGO_IBGE",
                                      "TLOC_CODIGO_IBGE", QStringLiteral("Código IBGE"));
    EDT_TLOC_CODIGO_IBGE->SetMaxLength(10);
    EDT_TLOC_CODIGO_IBGE->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    connect(FPrintButton, &QAbstractButton::clicked, this, [this] { PrintButtonClick(); });
}

// UnitScoped is cleared before the base method, so it already holds while that runs; none of the
// statements here filters by store. AutoKeyMode is set after it, so the 0 is what remains: the CEP
// is typed by the user.
void TManCidadesCep::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    // Done at post, when the key has its final value: a CI record with CEP 13010000 gets 13010000
    // as origin too. Other types keep the origin they have.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        // A city's CEP is its own origin.
        if (kind() == QLatin1String("CI"))
            q.FieldByName(QStringLiteral("TLOC_CEP_CIDADE_ORIGEM"))
                ->SetValue(q.FieldByName(QStringLiteral("TLOC_CIDADE_CEP_PK"))->Value());
    }));
}

bool TManCidadesCep::inserting() const
{
    return FQM_->State() == TNDataSetState::Insert;
}

// Trimmed and in upper case, so " lo" counts as LO. It reads the editor and not the field, so it
// also sees a type not yet written to the record.
QString TManCidadesCep::kind() const
{
    return EDT_TLOC_TIPO->Text().trimmed().toUpper();
}

// An empty CEP skips the query and fails like an unknown one.
void TManCidadesCep::SearchRecord()
{
    TTPLManForm::SearchRecord();
    const QString cep = EDT_CONSULTA_CIDADE_CEP->Text().trimmed();
    if (!cep.isEmpty() && OpenQuery(*FQM_, cep))
        return;
    // Closed before the error is raised, so a failed search does not leave the record query open.
    // The condition is a plain true because this point is reached only on failure.
    FQM_->Close();
    RaiseValidationIf(SNaoAbriu, true, EDT_CONSULTA_CIDADE_CEP);
}

// A mode change need not alter the type's text, so the panel is brought up to date here as well.
void TManCidadesCep::SetMode(quint8 mode)
{
    TTPLManForm::SetMode(mode);
    ShowOrigem();
}

void TManCidadesCep::ShowOrigem()
{
    ExpandPanels({PNL_ORIGEM}, kind() == QLatin1String("LO"), false);
}

// Uniqueness is tested only on insert, since an existing record would find its own CEP. The length
// is tested in every state: 1301000 has 7 digits and is refused.
void TManCidadesCep::ValidateCep(QWidget *edit)
{
    if (inserting())
        TPLValidateKeyUnique(edit);
    RaiseValidationIf(SOitoDigitos, EDT_TLOC_CIDADE_CEP_PK->Text().trimmed().size() != 8, edit);
}

// Shared by ValidateOrigem and BeforeApply. The order picks the message: empty first, then the
// length, then the lookup, which accepts only cities of the typed state.
void TManCidadesCep::CheckOrigem(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    RaiseValidationIf(SOitoDigitos, EDT_TLOC_CEP_CIDADE_ORIGEM->Text().trimmed().size() != 8, edit);
    TPLForceValidateKeyExist(edit);
}

// The copied name is what lets BeforeApply find the city later: an origin named CAMPINAS puts
// CAMPINAS into TLOC_NOME. Outside an edit or insert the method stops after the checks, because
// the field may not be written then.
void TManCidadesCep::ValidateOrigem(QWidget *edit)
{
    CheckOrigem(edit);
    const QString origin = EDT_TLOC_CEP_CIDADE_ORIGEM->Text().trimmed();
    if (!FQM_->IsEditing())
        return;
    TNQuery name(GetDatabase(), SQL_NOME_ORIGEM);
    if (OpenQuery(name, origin))
        FQM_->FieldByName(QStringLiteral("TLOC_NOME"))->SetValue(name.Fields(0)->AsString());
}

// Checks every editor again, as a save can come without each one having been left. Types other
// than LO end before the origin checks.
void TManCidadesCep::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    if (inserting())
        ValidateCep(EDT_TLOC_CIDADE_CEP_PK);
    TPLForceValidateTag(EDT_TLOC_TIPO);
    TPLForceValidateEmpty(EDT_TLOC_NOME);
    TPLForceValidateKeyExist(EDT_TLOC_UF_FK);
    if (kind() != QLatin1String("LO"))
        return;
    // CheckOrigem and not ValidateOrigem, so saving does not overwrite the name; the name as it
    // stands is then tested against the cities.
    CheckOrigem(EDT_TLOC_CEP_CIDADE_ORIGEM);
    // A street's CEP needs its city's CEP (same name and state).
    const bool city = OpenQuery(*QS_CIDADE, QVariantList{EDT_TLOC_NOME->Text().trimmed(),
                                                         EDT_TLOC_UF_FK->Text().trimmed()});
    // The query is a member used again at each save, so it is closed before the error can leave
    // the method.
    QS_CIDADE->Close();
    RaiseValidationIf(SSemCidade, !city, EDT_TLOC_UF_FK);
}

// The report form lives for one click: created, shown and released, so no input carries over to
// the next print.
void TManCidadesCep::PrintButtonClick()
{
    TRelCnfCidadeCEP *report = nullptr;
    CreateModalForm(report);
    report->ShowModal();
    FreeModalForm(report);
}
