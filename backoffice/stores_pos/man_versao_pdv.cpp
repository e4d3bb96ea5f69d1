/*
 * Finds one row of TSYS_CONTROLE by product, version and release, and lets it be added, changed or
 * deleted. The constructor sets up the query, its update statements, the three lookups and both
 * panels; NFormCreate then adds the handler that runs before a post. SearchRecord opens FQM_ with
 * the key typed in the search panel, and the record edits are bound to that same query. On saving,
 * BeforeApply checks the edits and the post handler fills in defaults. The version is typed with a
 * decimal comma, so the search and the release lookup both read it through searchVersion.
 */
#include "stores_pos/man_versao_pdv.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QRegularExpression>

namespace {

// The order of the parameters counts: SearchRecord hands OpenQuery a plain list of values without
// names, in the order product, version, release.
const QString SQL_FQM = QStringLiteral(
    "SELECT TSYS_PRODUTO, TSYS_NUMERO_VERSAO, TSYS_RELEASE, TSYS_DATA_VERSAO, TSYS_ATIVA, "
    "TSYS_MD5, TSYS_DATA_VALIDA_MD5, TSYS_SP FROM TSYS_CONTROLE WHERE TSYS_PRODUTO = :PRODUTO "
    "AND TSYS_NUMERO_VERSAO = :VERSAO AND TSYS_RELEASE = :RELEASE");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TSYS_CONTROLE (TSYS_PRODUTO, TSYS_NUMERO_VERSAO, TSYS_RELEASE, "
    "TSYS_DATA_VERSAO, TSYS_ATIVA, TSYS_MD5, TSYS_DATA_VALIDA_MD5, TSYS_SP) VALUES "
    "(:TSYS_PRODUTO, :TSYS_NUMERO_VERSAO, :TSYS_RELEASE, :TSYS_DATA_VERSAO, :TSYS_ATIVA, "
    ":TSYS_MD5, :TSYS_DATA_VALIDA_MD5, :TSYS_SP)");
// SET writes the new key while WHERE looks for the old one. Changing release "1" to "2" finds the
// row by :OLD_TSYS_RELEASE = "1" and stores "2"; with the new values in WHERE the edited row would
// not be found.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TSYS_CONTROLE SET TSYS_PRODUTO = :TSYS_PRODUTO, TSYS_NUMERO_VERSAO = "
    ":TSYS_NUMERO_VERSAO, TSYS_RELEASE = :TSYS_RELEASE, TSYS_DATA_VERSAO = :TSYS_DATA_VERSAO, "
    "TSYS_ATIVA = :TSYS_ATIVA, TSYS_MD5 = :TSYS_MD5, TSYS_DATA_VALIDA_MD5 = "
    ":TSYS_DATA_VALIDA_MD5, TSYS_SP = :TSYS_SP WHERE TSYS_PRODUTO = :OLD_TSYS_PRODUTO AND "
    "TSYS_NUMERO_VERSAO = :OLD_TSYS_NUMERO_VERSAO AND TSYS_RELEASE = :OLD_TSYS_RELEASE");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TSYS_CONTROLE WHERE TSYS_PRODUTO = :OLD_TSYS_PRODUTO AND TSYS_NUMERO_VERSAO = "
    ":OLD_TSYS_NUMERO_VERSAO AND TSYS_RELEASE = :OLD_TSYS_RELEASE");
// The three lookups narrow step by step: products are listed without a condition, versions by
// product, releases by product and version.
const QString SQL_QS_PRODUTO = QStringLiteral("SELECT DISTINCT TSYS_PRODUTO FROM TSYS_CONTROLE");
const QString SQL_QS_VERSAO = QStringLiteral(
    "SELECT DISTINCT TSYS_NUMERO_VERSAO FROM TSYS_CONTROLE WHERE TSYS_PRODUTO = :PRODUTO");
const QString SQL_QS_RELEASE =
    QStringLiteral("SELECT DISTINCT TSYS_RELEASE FROM TSYS_CONTROLE WHERE TSYS_PRODUTO = "
                   ":PRODUTO AND TSYS_NUMERO_VERSAO = :VERSAO");
const QString KeyFields = QStringLiteral("TSYS_PRODUTO,TSYS_NUMERO_VERSAO,TSYS_RELEASE");

const QString SSemDados = QStringLiteral("Não existem dados disponíveis para consulta.");
const QString SConcluido = QStringLiteral("Processo concluído com sucesso.");
const QString SConcluidoHeader = QStringLiteral("CONCLUÍDO");

// The pattern names the characters to remove, so callers pass a negated class: "[^0-9,]" turns
// "v2,1b" into "2,1". Text that consists only of such characters ends up empty.
void keepOnly(TNLineEdit *edit, const QString &pattern)
{
    QString text = edit->Text();
    edit->SetText(text.remove(QRegularExpression(pattern)));
}

} // namespace

TManVersaoPDV::TManVersaoPDV(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManVersaoPDV"));
    setWindowTitle(QStringLiteral("Cadastro de Versões do Zemora PDV"));

    FQM_->SetSQL(SQL_FQM);
    // Returns the new field so that a call can go on to set its display format. The origin is
    // "TSYS_CONTROLE." plus the column name, the same form the key lists below use.
    auto field = [this](const char *name, TNFieldType type, int size) {
        TNField *f = FQM_->AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TSYS_CONTROLE.") + QLatin1String(name));
        return f;
    };
    // These fields follow the columns of SQL_FQM, and the insert and update statements use the
    // same names as parameters. A new column has to be added here and in all three statements.
    field("TSYS_PRODUTO", TNFieldType::String, 20);
    field("TSYS_NUMERO_VERSAO", TNFieldType::Float, 0)->SetDisplayFormat(QStringLiteral(",0.0"));
    field("TSYS_RELEASE", TNFieldType::String, 2);
    field("TSYS_DATA_VERSAO", TNFieldType::Date, 0);
    field("TSYS_ATIVA", TNFieldType::String, 1);
    field("TSYS_MD5", TNFieldType::String, 32);
    field("TSYS_DATA_VALIDA_MD5", TNFieldType::Date, 0);
    field("TSYS_SP", TNFieldType::Integer, 0);
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TSYS_CONTROLE.TSYS_PRODUTO:TSYS_CONTROLE.TSYS_NUMERO_VERSAO:"
                       "TSYS_CONTROLE.TSYS_RELEASE")};
    FKeyInfo->Caption = QStringLiteral("Manutenção de Versão do Zemora PDV");

    // Lookups of the search panel.
    auto lookup = [this](TNQuery *&query, TNKeyProvider *&provider, const char *queryName,
                         const char *providerName, const QString &sql, const char *column,
                         TNFieldType type, const QString &label, const QString &caption) {
        // The query and provider arrive as references to the member pointers, so this assignment
        // sets QS_PRODUTO, QS_VERSAO or QS_RELEASE itself. The form is passed as parent to both
        // objects.
        query = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        TNField *f =
            query->AddField(QLatin1String(column), type, type == TNFieldType::String ? 20 : 0);
        f->SetOrigin(QStringLiteral("TSYS_CONTROLE.") + QLatin1String(column));
        f->SetDisplayLabel(label);
        provider = ManNamed(new TNKeyProvider(this), providerName);
        provider->SetQuery(query);
        provider->KeyList().Strings() = {QStringLiteral("0=TSYS_CONTROLE.") +
                                         QLatin1String(column)};
        provider->SearchField = QLatin1String(column);
        provider->Caption = caption;
    };
    lookup(QS_PRODUTO, KP_PRODUTO, "QS_PRODUTO", "KP_PRODUTO", SQL_QS_PRODUTO, "TSYS_PRODUTO",
           TNFieldType::String, QStringLiteral("Produto"), QStringLiteral("Consulta de Produtos"));
    lookup(QS_VERSAO, KP_VERSAO, "QS_VERSAO", "KP_VERSAO", SQL_QS_VERSAO, "TSYS_NUMERO_VERSAO",
           TNFieldType::Float, QStringLiteral("Versão"), QStringLiteral("Consulta de Versões"));
    lookup(QS_RELEASE, KP_RELEASE, "QS_RELEASE", "KP_RELEASE", SQL_QS_RELEASE, "TSYS_RELEASE",
           TNFieldType::String, QStringLiteral("Release"), QStringLiteral("Consulta de Releases"));
    // The handler reads the product edit when it is called, not now; EDT_CONSULTA_PRODUTO is only
    // created further down in this constructor.
    KP_VERSAO->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("PRODUTO"), EDT_CONSULTA_PRODUTO->Text().trimmed());
    };
    KP_RELEASE->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        double version = 0;
        q.SetParam(QStringLiteral("PRODUTO"), EDT_CONSULTA_PRODUTO->Text().trimmed());
        // Without a readable version a null is passed instead of the 0 that searchVersion leaves
        // in the variable. An SQL comparison with NULL matches no row, whereas 0 could match a
        // version numbered 0.
        q.SetParam(QStringLiteral("VERSAO"),
                   searchVersion(version) ? QVariant(version) : QVariant());
    };

    // Search panel.
    auto searchEdit = [this](const char *name, const QString &caption, int length,
                             TNKeyProvider *provider) {
        FSearchPanel->layout()->addWidget(ManLabel(FSearchPanel, "", caption));
        auto *e = ManNamed(new TNKeyEdit(FSearchPanel), name);
        e->SetMaxLength(length);
        e->SetKeyProvider(provider);
        e->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
        FSearchPanel->layout()->addWidget(e);
        return e;
    };
    EDT_CONSULTA_PRODUTO =
        searchEdit("EDT_CONSULTA_PRODUTO", QStringLiteral("Informar Produto"), 20, KP_PRODUTO);
    // The record edit turns typed letters to upper case, so the searched product is brought to the
    // same form before it is compared.
    EDT_CONSULTA_PRODUTO->OnExit = [this](QWidget *) {
        EDT_CONSULTA_PRODUTO->SetText(EDT_CONSULTA_PRODUTO->Text().toUpper());
    };
    EDT_CONSULTA_VERSAO =
        searchEdit("EDT_CONSULTA_VERSAO", QStringLiteral("Informar Versão"), 5, KP_VERSAO);
    // The comma stays because searchVersion reads it as the decimal separator; a typed point is
    // removed, so "2.1" becomes "21".
    EDT_CONSULTA_VERSAO->OnExit = [this](QWidget *) {
        keepOnly(EDT_CONSULTA_VERSAO, QStringLiteral("[^0-9,]"));
    };
    EDT_CONSULTA_RELEASE =
        searchEdit("EDT_CONSULTA_RELEASE", QStringLiteral("Informar Release"), 2, KP_RELEASE);
    EDT_CONSULTA_RELEASE->OnExit = [this](QWidget *) {
        keepOnly(EDT_CONSULTA_RELEASE, QStringLiteral("[^0-9]"));
    };

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TSYS_DATA_VERSAO = edits.Bind(new TNDateDBEdit, "EDT_TSYS_DATA_VERSAO", "TSYS_DATA_VERSAO",
                                      QStringLiteral("Data de Cadastro da Versão"));
    EDT_TSYS_DATA_VERSAO->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_TSYS_DATA_VALIDA_MD5 =
        edits.Bind(new TNDateDBEdit, "EDT_TSYS_DATA_VALIDA_MD5", "TSYS_DATA_VALIDA_MD5",
                   QStringLiteral("Data Válida MD5"));
    // This date is checked on leaving the edit only; BeforeApply repeats the check for the version
    // date but not for this one.
    EDT_TSYS_DATA_VALIDA_MD5->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    EDT_TSYS_MD5 =
        edits.Bind(new TNDBEdit, "EDT_TSYS_MD5", "TSYS_MD5", QStringLiteral("MD5 do IdentPAF"));
    EDT_TSYS_MD5->SetMaxLength(32);
    EDT_TSYS_ATIVA =
        edits.Bind(new TNTagDBEdit, "EDT_TSYS_ATIVA", "TSYS_ATIVA", QStringLiteral("Ativa"));
    // The tag provider belongs to a shared module, which is tested first because the form can be
    // built while DM_TAG is null.
    if (DM_TAG)
        EDT_TSYS_ATIVA->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    EDT_TSYS_ATIVA->SetMaxLength(1);
    EDT_TSYS_ATIVA->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TSYS_ATIVA->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_TSYS_ATIVA->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TSYS_ATIVA->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    EDT_TSYS_RELEASE =
        edits.Bind(new TNDBEdit, "EDT_TSYS_RELEASE", "TSYS_RELEASE", QStringLiteral("Release"));
    EDT_TSYS_RELEASE->SetMaxLength(2);
    // Shows the default "0" as soon as an empty release is left. The state is tested first so that
    // passing through the edit while browsing does not write to the field.
    EDT_TSYS_RELEASE->OnExit = [this](QWidget *) {
        if (FQM_->IsEditing() && EDT_TSYS_RELEASE->Text().trimmed().isEmpty())
            FQM_->FieldByName(QStringLiteral("TSYS_RELEASE"))->SetValue(QStringLiteral("0"));
    };
    EDT_TSYS_NUMERO_VERSAO = edits.Bind(new TNFloatDBEdit, "EDT_TSYS_NUMERO_VERSAO",
                                        "TSYS_NUMERO_VERSAO", QStringLiteral("Número Versão"));
    EDT_TSYS_NUMERO_VERSAO->SetBaseSize(3);
    EDT_TSYS_NUMERO_VERSAO->SetDecimalSize(1);
    EDT_TSYS_NUMERO_VERSAO->OnValidate = [this](QWidget *s) { TPLValidateNegative(s); };
    EDT_TSYS_PRODUTO =
        edits.Bind(new TNDBEdit, "EDT_TSYS_PRODUTO", "TSYS_PRODUTO", QStringLiteral("Produto"));
    EDT_TSYS_PRODUTO->SetMaxLength(20);
    EDT_TSYS_PRODUTO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
}

void TManVersaoPDV::NFormCreate()
{
    // Set ahead of the base call so that it is already in force while the base class creates the
    // form.
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    // Set after the base call, so that this value stands whatever the base call has put there. The
    // key is typed by the user.
    Settings().AutoKeyMode = 0;
    // Repeats the release default of the edit's exit handler, because a post can come without the
    // edit having been left. SearchRecord asks for a release, so a row stored with an empty one
    // could not be looked up by its key.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([](TNQuery &q) {
        TNField *release = q.FieldByName(QStringLiteral("TSYS_RELEASE"));
        if (release->AsString().trimmed().isEmpty())
            release->SetValue(QStringLiteral("0"));
        // Each post writes 0 here, on new and changed rows alike; no edit of this form is bound to
        // the field.
        q.FieldByName(QStringLiteral("TSYS_SP"))->SetValue(0);
    }));
}

bool TManVersaoPDV::searchVersion(double &value) const
{
    bool ok = false;
    value = QString(EDT_CONSULTA_VERSAO->Text().trimmed())
                .replace(QLatin1Char(','), QLatin1Char('.'))
                .toDouble(&ok);
    return ok;
}

// All three parts of the key are required before the query is opened. A version that cannot be
// read and a key without a row take the same way out: the query is closed and the message points
// to the version edit.
void TManVersaoPDV::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    for (QWidget *e : std::initializer_list<QWidget *>{EDT_CONSULTA_PRODUTO, EDT_CONSULTA_VERSAO,
                                                       EDT_CONSULTA_RELEASE})
        TPLForceValidateEmpty(e);
    double version = 0;
    const bool ok = searchVersion(version);
    if (ok && OpenQuery(*FQM_, QVariantList{EDT_CONSULTA_PRODUTO->Text().trimmed(), version,
                                            EDT_CONSULTA_RELEASE->Text().trimmed()}))
        return;
    // Closed before the message is raised, so that no row of an earlier search stays in the record
    // panel.
    FQM_->Close();
    RaiseValidationIf(SSemDados, true, EDT_CONSULTA_VERSAO);
}

// Whether this is a save has to be noted before the base call, since that call changes the query's
// state. The success message appears only if the query is back in Browse afterwards; a save that
// leaves it in edit shows none.
void TManVersaoPDV::ExecuteAction(quint8 action)
{
    const bool saving = action == 6 && FQM_->IsEditing();
    TTPLManSingleForm::ExecuteAction(action);
    if (saving && FQM_->State() == TNDataSetState::Browse)
        ShowDialog(SConcluido, SConcluidoHeader, doOk, diInformation, dbOk);
}

// The base call comes first because it sets the buttons again each time; disabling the print
// button before it could be undone.
void TManVersaoPDV::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    FPrintButton->setEnabled(false);
}

// The key edits are opened after the base call, so that this setting is the last one made for mode
// 3.
void TManVersaoPDV::SetMode(quint8 mode)
{
    TTPLManSingleForm::SetMode(mode);
    // The whole key may change on an existing row (it is updated by the old key).
    if (mode == 3)
        EnableFieldEdits(KeyFields, FManScrollBox->widget(), true, false);
}

// Checks the edits again at saving time, as an edit that was never entered has not run its own
// OnValidate. An empty version is tested before a negative one. The release is not checked here
// because the post handler gives it a default.
void TManVersaoPDV::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    TPLForceValidateDate(EDT_TSYS_DATA_VERSAO);
    TPLForceValidateEmpty(EDT_TSYS_PRODUTO);
    TPLForceValidateEmpty(EDT_TSYS_NUMERO_VERSAO);
    TPLForceValidateNegative(EDT_TSYS_NUMERO_VERSAO);
    TPLForceValidateTag(EDT_TSYS_ATIVA);
}
