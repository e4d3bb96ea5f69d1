/*
 * Shows the rules of one discount campaign in a grid, adds new ones and deletes existing ones.
 * OpenDetail takes the campaign from the calling form, stores it in m_campaign and reads the
 * rules, and the queries on TCAM_REGRA that are specific to a campaign are bound to that number. A
 * new rule is typed into an appended record of FQD_, but that record is never posted:
 * ExecuteAction checks the edits, writes the rule with its own INSERT, cancels the record and
 * reads the list again. The rule type decides which of three edits supplies the value, and the
 * group number comes from RuleGroup. OpenDetail or SetMasterKeys must run before an insert,
 * because a campaign of 0 is refused on saving.
 */
#include "commercial/man_campanha_regra.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_man_page_form.h"
#include "shell/templates/tpl_record_owner.h"
#include "shell/templates/tpl_save_refusal.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The order keeps rules of one group next to each other in the grid, sorted by rule code inside
// the group. The column names must stay equal to the field names added in the constructor.
const QString SQL_FQD = QStringLiteral(
    "SELECT TCAM_CAMPANHA_FK_PK, TCAM_REGRA_PK, TCAM_QTD_MINIMA, TCAM_VALOR_MINIMO, TCAM_TIPO, "
    "TCAM_VALOR_TIPO, TCAM_ID_PARENT FROM TCAM_REGRA WHERE TCAM_CAMPANHA_FK_PK = "
    ":TCAM_CAMPANHA_FK_PK ORDER BY TCAM_ID_PARENT, TCAM_REGRA_PK");
// The values are bound, never pasted into the statement.
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TCAM_REGRA (TCAM_REGRA_PK, TCAM_CAMPANHA_FK_PK, TCAM_QTD_MINIMA, "
    "TCAM_VALOR_MINIMO, TCAM_TIPO, TCAM_VALOR_TIPO, TCAM_ID_PARENT) VALUES (:REGRA, :CAMPANHA, "
    ":QTD_MINIMA, :VALOR_MINIMO, :TIPO, :VALOR_TIPO, :GRUPO)");
// The campaign in the condition keeps a delete from reaching a rule of another campaign, even if
// the rule code were to match.
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TCAM_REGRA WHERE TCAM_REGRA_PK = :REGRA AND TCAM_CAMPANHA_FK_PK = :CAMPANHA");
// The maximum is taken over the whole table, not per campaign, which agrees with ValidateRegra,
// where a code used by another campaign is also taken. With codes 1 to 7 in one campaign and 8 in
// another, the result is 9; with an empty table NVL makes it 1.
const QString SQL_ID_SUGESTAO =
    QStringLiteral("SELECT NVL(MAX(TCAM_REGRA.TCAM_REGRA_PK), 0) + 1 AS NOVO FROM TCAM_REGRA");
// Counts groups, not rules: five rules spread over groups 1 and 2 give 2. COUNT DISTINCT leaves
// out rows whose group is null.
const QString SQL_COUNT_REGRA = QStringLiteral(
    "SELECT COUNT(DISTINCT TCAM_ID_PARENT) FROM TCAM_REGRA WHERE TCAM_CAMPANHA_FK_PK = :CAMPANHA");
// Group numbers are counted per campaign, so the first group of any campaign is 1. Gaps are not
// filled: with groups 1 and 3 the next is 4.
const QString SQL_NEWID_PARENT = QStringLiteral(
    "SELECT NVL(MAX(TCAM_ID_PARENT), 0) + 1 FROM TCAM_REGRA WHERE TCAM_CAMPANHA_FK_PK = :CAMPANHA");
const QString SQL_GRUPOS_MERC = QStringLiteral(
    "SELECT TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK, TMER_GRUPO_MERCADORIA.TMER_DESCRICAO "
    "FROM TMER_GRUPO_MERCADORIA");
const QString SQL_CARTAO = QStringLiteral(
    "SELECT DISTINCT TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK, TTES_CARTAO_CREDITO.TTES_NOME "
    "FROM TTES_CARTAO_CREDITO");
// DISTINCT lists a group once in the lookup, however many rules it holds.
const QString SQL_GRUPO_REGRA =
    QStringLiteral("SELECT DISTINCT TCAM_REGRA.TCAM_ID_PARENT FROM TCAM_REGRA WHERE "
                   "TCAM_REGRA.TCAM_CAMPANHA_FK_PK = :CAMPANHA");

const QString SConfirmar = QStringLiteral("Confirmar");
const QString SCodigoExiste = QStringLiteral("O código informado já existe. Informe outro.");
const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SObrigatorio = QStringLiteral("O preenchimento deste campo é obrigatório.");

// Runs a query with its parameters bound by name and returns the first column of the first row as
// text. No row gives an empty string, which toInt in GroupCount and NextGroup turns into 0 and
// BtnSugestaoClick treats as a failure.
QString scalar(TNSession &session, const QString &sql, const QVariantMap &params)
{
    TNQuery q(&session, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.SetParam(it.key(), it.value());
    q.Open();
    return q.Eof() ? QString() : q.Fields(0)->AsString();
}

} // namespace

// Builds the fields, lookups and edits without touching the database. The queries are created
// before the key providers that use them, and the providers before the edits they are attached to.
TManCampanhaRegra::TManCampanhaRegra(QWidget *owner) : TTPLDetailGridForm(owner)
{
    setObjectName(QStringLiteral("ManCampanhaRegra"));
    setWindowTitle(QStringLiteral("Cadastro de Regras da Campanha"));

    FQD_->SetSQL(SQL_FQD);
    // The field name doubles as the column part of the origin, so TCAM_TIPO gets the origin
    // TCAM_REGRA.TCAM_TIPO. The field is returned so that a caller can go on configuring it, as
    // the minimum value does with its display format.
    auto add = [this](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = FQD_->AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TCAM_REGRA.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        return f;
    };
    add("TCAM_CAMPANHA_FK_PK", TNFieldType::LargeInt, 0, QStringLiteral("Campanha"));
    add("TCAM_REGRA_PK", TNFieldType::Integer, 0, QStringLiteral("Código"));
    add("TCAM_QTD_MINIMA", TNFieldType::LargeInt, 0, QStringLiteral("Qtd. Mínima"));
    add("TCAM_VALOR_MINIMO", TNFieldType::Currency, 0, QStringLiteral("Val. Mínimo"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    add("TCAM_TIPO", TNFieldType::String, 5, QStringLiteral("Tipo"));
    add("TCAM_VALOR_TIPO", TNFieldType::String, 50, QStringLiteral("Valor Tipo"));
    add("TCAM_ID_PARENT", TNFieldType::Integer, 0, QStringLiteral("Grupo"));
    // A rule is identified by campaign and rule code together, written here with the same
    // table.column names that the fields have as origins.
    FKD->KeyList().Strings() = {
        QStringLiteral("0=TCAM_REGRA.TCAM_CAMPANHA_FK_PK:TCAM_REGRA.TCAM_REGRA_PK")};

    auto tags = [this](const char *name, const QStringList &lines) {
        auto *t = ManNamed(new TNTagProvider(this), name);
        t->TagList().Strings() = lines;
        return t;
    };
    // The leading codes 1, 2 and 3 are compared as literal text in valueEdit and ControlChanged. A
    // new type needs a line here, a value edit with its panel, and a branch in both methods.
    TAG_TIPOS = tags("TAG_TIPOS", {QStringLiteral("1 - Meio de Pagamento"),
                                   QStringLiteral("2 - Grupo de Mercadoria"),
                                   QStringLiteral("3 - Código do Cartão")});
    // Some of these codes are letters, which is why the payment edit below turns typed keys into
    // upper case.
    TAG_MEIO_PG =
        tags("TAG_MEIO_PG", {QStringLiteral("1 - Dinheiro"), QStringLiteral("2 - Cheque à Vista"),
                             QStringLiteral("3 - Cheque Pré"), QStringLiteral("4 - Cartão"),
                             QStringLiteral("5 - Ticket"), QStringLiteral("6 - Troca"),
                             QStringLiteral("7 - Boleto"), QStringLiteral("N - Nota de Crédito"),
                             QStringLiteral("P - Promissória")});
    TAG_YES_NO = tags("TAG_YES_NO", {QStringLiteral("0 - NÃO"), QStringLiteral("1 - SIM")});

    // Splits the origin at the first dot to get the field name: TTES_CARTAO_CREDITO.TTES_NOME
    // yields the field TTES_NOME and keeps the full text as origin.
    auto field = [](TNQuery *q, const char *origin, TNFieldType type, int size,
                    const QString &label) {
        const QString full = QLatin1String(origin);
        TNField *f = q->AddField(full.section(QLatin1Char('.'), 1), type, size);
        f->SetOrigin(full);
        f->SetDisplayLabel(label);
    };
    // The lookup queries start with a null session because the form's database is first used in
    // NFormCreate, where they are bound.
    QRY_GRUPOS_MERC = ManNamed(new TNQuery(nullptr, SQL_GRUPOS_MERC, this), "QRY_GRUPOS_MERC");
    field(QRY_GRUPOS_MERC, "TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK", TNFieldType::String, 3,
          QStringLiteral("Código"));
    field(QRY_GRUPOS_MERC, "TMER_GRUPO_MERCADORIA.TMER_DESCRICAO", TNFieldType::String, 30,
          QStringLiteral("Descrição"));
    KP_GRUPOS_MERC = ManLookup(this, "KP_GRUPOS_MERC", QRY_GRUPOS_MERC,
                               {QStringLiteral("0=TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK"),
                                QStringLiteral("1=TMER_GRUPO_MERCADORIA.TMER_DESCRICAO")},
                               "TMER_GRUPO_MERCADORIA_PK", "TMER_DESCRICAO",
                               QStringLiteral("Consulta Grupos de Mercadoria"));
    QRY_CARTAO = ManNamed(new TNQuery(nullptr, SQL_CARTAO, this), "QRY_CARTAO");
    field(QRY_CARTAO, "TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK", TNFieldType::Integer, 0,
          QStringLiteral("Código"));
    field(QRY_CARTAO, "TTES_CARTAO_CREDITO.TTES_NOME", TNFieldType::String, 20,
          QStringLiteral("Nome"));
    KP_CARTAO =
        ManLookup(this, "KP_CARTAO", QRY_CARTAO,
                  {QStringLiteral("0=TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK"),
                   QStringLiteral("1=TTES_CARTAO_CREDITO.TTES_NOME")},
                  "TTES_CARTAO_CREDITO_PK", "TTES_NOME", QStringLiteral("Consulta de Cartões"));
    QRY_GRUPO_REGRA = ManNamed(new TNQuery(nullptr, SQL_GRUPO_REGRA, this), "QRY_GRUPO_REGRA");
    field(QRY_GRUPO_REGRA, "TCAM_REGRA.TCAM_ID_PARENT", TNFieldType::Integer, 0,
          QStringLiteral("Grupo"));
    KP_GRUPO_REGRA = ManLookup(this, "KP_GRUPO_REGRA", QRY_GRUPO_REGRA,
                               {QStringLiteral("0=TCAM_REGRA.TCAM_ID_PARENT")}, "TCAM_ID_PARENT",
                               "TCAM_ID_PARENT", QStringLiteral("Códigos de Grupos de Regra"));
    // The campaign is read when the lookup asks for its parameters, not when the form is built,
    // since m_campaign is still 0 here and changes with each OpenDetail.
    KP_GRUPO_REGRA->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        params.SetParam(QStringLiteral("CAMPANHA"), m_campaign);
    };

    // Header.
    LBL_CODIGO_CAMPANHA =
        ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Código da Campanha"),
                      "LBL_CODIGO_CAMPANHA");
    LBL_TITULO_CAMPANHA =
        ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Título da Campanha"),
                      "LBL_TITULO_CAMPANHA");

    // Record.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQD_);
    EDT_TCAM_CAMPANHA_PK = edits.Bind(record, new TNDBEdit(record), "EDT_TCAM_CAMPANHA_PK",
                                      "TCAM_CAMPANHA_FK_PK", QStringLiteral("Campanha"));
    // The user can't type a campaign; ExecuteAction fills the field from m_campaign when a rule is
    // added.
    EDT_TCAM_CAMPANHA_PK->setEnabled(false);
    EDT_TCAM_REGRA_PK = edits.Bind(record, new TNDBEdit(record), "EDT_TCAM_REGRA_PK",
                                   "TCAM_REGRA_PK", QStringLiteral("Código Regra"));
    // Nine digits at most, so the largest entry, 999999999, still fits the int that ValidateRegra
    // converts it to. The group edit has the same limit because its text also ends in toInt.
    EDT_TCAM_REGRA_PK->SetMaxLength(9);
    EDT_TCAM_REGRA_PK->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_TCAM_REGRA_PK->OnValidate = [this](QWidget *s) { ValidateRegra(s); };
    btnSugestao =
        ManNamed(new QPushButton(QStringLiteral("Sugerir Código"), record), "btnSugestao");
    // Without a focus policy a click on the button leaves the focus in the edit that had it.
    btnSugestao->setFocusPolicy(Qt::NoFocus);
    connect(btnSugestao, &QPushButton::clicked, this, [this] { BtnSugestaoClick(); });
    record->layout()->addWidget(btnSugestao);
    EDT_TCAM_QTD_MINIMA = edits.Bind(record, new TNDBEdit(record), "EDT_TCAM_QTD_MINIMA",
                                     "TCAM_QTD_MINIMA", QStringLiteral("Qtd. Mínima"));
    EDT_TCAM_QTD_MINIMA->SetMaxLength(9);
    EDT_TCAM_QTD_MINIMA->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_TCAM_VALOR_MINIMO = edits.Bind(record, new TNFloatDBEdit(record), "EDT_TCAM_VALOR_MINIMO",
                                       "TCAM_VALOR_MINIMO", QStringLiteral("Val. Mínimo"));
    EDT_TCAM_VALOR_MINIMO->SetBaseSize(13);
    EDT_TCAM_VALOR_MINIMO->SetDecimalSize(2);
    EDT_TCAM_TIPO = edits.Bind(record, new TNTagDBEdit(record), "EDT_TCAM_TIPO", "TCAM_TIPO",
                               QStringLiteral("Tipo"));
    EDT_TCAM_TIPO->SetTagProvider(TAG_TIPOS);
    EDT_TCAM_TIPO->SetMaxLength(1);
    EDT_TCAM_TIPO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TCAM_TIPO->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    // A change of type must switch the value panel at once, so the text change is passed on as a
    // control change and not left until the edit is exited.
    connect(EDT_TCAM_TIPO, &QLineEdit::textChanged, this,
            [this] { TPLControlChange(EDT_TCAM_TIPO); });

    // A panel wraps an edit so that the edit and its caption can be hidden together. The margins
    // are zero to keep its content in line with the edits placed directly on the record.
    auto panel = [this, record](const char *name) {
        TNPanel *p = ManPanel(record, name);
        auto *box = new QVBoxLayout(p);
        box->setContentsMargins(0, 0, 0, 0);
        record->layout()->addWidget(p);
        return p;
    };
    // The edits in panels A, B and C are all bound to TCAM_VALOR_TIPO, since a rule has one value
    // whose meaning depends on its type. ControlChanged shows the panel that fits, and valueEdit
    // picks the same edit for the checks.
    PNL_TIPO_A = panel("PNL_TIPO_A");
    EDT_TCAM_VALOR_TIPO_A =
        edits.Bind(PNL_TIPO_A, new TNTagDBEdit(PNL_TIPO_A), "EDT_TCAM_VALOR_TIPO_A",
                   "TCAM_VALOR_TIPO", QStringLiteral("Meio de Pagamento"));
    EDT_TCAM_VALOR_TIPO_A->SetTagProvider(TAG_MEIO_PG);
    EDT_TCAM_VALOR_TIPO_A->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TCAM_VALOR_TIPO_A->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    PNL_TIPO_B = panel("PNL_TIPO_B");
    EDT_TCAM_VALOR_TIPO_B =
        edits.Bind(PNL_TIPO_B, new TNKeyDBEdit(PNL_TIPO_B), "EDT_TCAM_VALOR_TIPO_B",
                   "TCAM_VALOR_TIPO", QStringLiteral("Grupo de Mercadoria"));
    EDT_TCAM_VALOR_TIPO_B->SetKeyProvider(KP_GRUPOS_MERC);
    EDT_TCAM_VALOR_TIPO_B->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    PNL_TIPO_C = panel("PNL_TIPO_C");
    EDT_TCAM_VALOR_TIPO_C =
        edits.Bind(PNL_TIPO_C, new TNKeyDBEdit(PNL_TIPO_C), "EDT_TCAM_VALOR_TIPO_C",
                   "TCAM_VALOR_TIPO", QStringLiteral("Código do Cartão"));
    EDT_TCAM_VALOR_TIPO_C->SetKeyProvider(KP_CARTAO);
    EDT_TCAM_VALOR_TIPO_C->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    for (TNKeyDBEdit *e : {EDT_TCAM_VALOR_TIPO_B, EDT_TCAM_VALOR_TIPO_C}) {
        e->SetMaxLength(5);
        e->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        e->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    }
    EDT_TCAM_VALOR_TIPO_A->SetMaxLength(5);

    record->layout()->addWidget(
        ManLabel(record, "LBL_NOVO_GRUPO", QStringLiteral("Novo Grupo de Regra")));
    // This edit is not bound to a field: the answer is not stored with the rule and only steers
    // RuleGroup and the visibility of the group panel. That is why its text has to be reset by
    // hand when a rule is started and when the form goes back to browsing.
    EDT_NOVO_GRUPO = ManNamed(new TNTagEdit(record), "EDT_NOVO_GRUPO");
    EDT_NOVO_GRUPO->SetTagProvider(TAG_YES_NO);
    EDT_NOVO_GRUPO->SetMaxLength(1);
    EDT_NOVO_GRUPO->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_NOVO_GRUPO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    connect(EDT_NOVO_GRUPO, &QLineEdit::textChanged, this,
            [this] { TPLControlChange(EDT_NOVO_GRUPO); });
    record->layout()->addWidget(EDT_NOVO_GRUPO);
    PNL_GRUPO = panel("PNL_GRUPO");
    // Bound to the group column, so browsing shows the group of the current rule. On insert its
    // text counts only when RuleGroup finds two or more groups and no new one was asked for.
    EDT_GRUPO_REGRA = edits.Bind(PNL_GRUPO, new TNKeyDBEdit(PNL_GRUPO), "EDT_GRUPO_REGRA",
                                 "TCAM_ID_PARENT", QStringLiteral("Grupo de Regra"));
    EDT_GRUPO_REGRA->SetKeyProvider(KP_GRUPO_REGRA);
    EDT_GRUPO_REGRA->SetMaxLength(9);
    EDT_GRUPO_REGRA->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_GRUPO_REGRA->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    resize(640, 560);
}

void TManCampanhaRegra::NFormCreate()
{
    TTPLDetailGridForm::NFormCreate();
    // The save action asks its own question before writing.
    Settings.ConfirmApply = false;
    // Gives the queries built in the constructor the session they were created without, so it has
    // to run before a lookup is opened.
    BindSessionQueries(this, *GetDatabase());
}

// Expects the campaign code first and the title second. Missing entries give empty labels, and a
// code that is empty or not a number leaves m_campaign at 0.
void TManCampanhaRegra::SetMasterKeys(const QStringList &values)
{
    LBL_CODIGO_CAMPANHA->setText(values.value(0));
    LBL_TITULO_CAMPANHA->setText(values.value(1));
    m_campaign = values.value(0).toLongLong();
}

void TManCampanhaRegra::OpenDetail(const QVariant &masterKey, const QStringList &values)
{
    SetMasterKeys(values);
    // The key handed over as a value replaces the number SetMasterKeys parsed from the display
    // text. It must be set before readRules, which binds it.
    m_campaign = masterKey.toLongLong();
    readRules();
    ShowDetail();
}

void TManCampanhaRegra::readRules()
{
    // The query is closed first so that opening it again fetches the rules for the parameter just
    // set, including rows written or deleted by the form's own statements.
    FQD_->Close();
    FQD_->SetParam(QStringLiteral("TCAM_CAMPANHA_FK_PK"), m_campaign);
    FQD_->Open();
}

int TManCampanhaRegra::GroupCount()
{
    return scalar(*GetDatabase(), SQL_COUNT_REGRA, {{QStringLiteral("CAMPANHA"), m_campaign}})
        .toInt();
}

int TManCampanhaRegra::NextGroup()
{
    return scalar(*GetDatabase(), SQL_NEWID_PARENT, {{QStringLiteral("CAMPANHA"), m_campaign}})
        .toInt();
}

void TManCampanhaRegra::UpdateButtons()
{
    TTPLDetailGridForm::UpdateButtons();
    // Rules can't be changed, so Edit is switched off after the inherited method has set the
    // buttons. Calling the inherited method later could turn it on again.
    FEditButton->setEnabled(false);
    btnSugestao->setEnabled(FQD_->State() == TNDataSetState::Insert);
    // The code identifies an existing rule, so it can be typed only while a new one is being
    // added.
    EDT_TCAM_REGRA_PK->setEnabled(FQD_->State() == TNDataSetState::Insert);
}

QWidget *TManCampanhaRegra::valueEdit() const
{
    const QString kind = EDT_TCAM_TIPO->Text().trimmed();
    if (kind == QLatin1String("2"))
        return EDT_TCAM_VALOR_TIPO_B;
    if (kind == QLatin1String("3"))
        return EDT_TCAM_VALOR_TIPO_C;
    // Any other type, an empty one included, falls back to the payment edit so that the result is
    // never null. On saving, the type has already been checked against its list before this method
    // is called.
    return EDT_TCAM_VALOR_TIPO_A;
}

void TManCampanhaRegra::ControlChanged(QObject *sender)
{
    TTPLDetailGridForm::ControlChanged(sender);
    // Only the type and the new group answer affect the panels. A null sender stands for no
    // particular control and forces the refresh, as when a rule is started.
    if (sender != EDT_TCAM_TIPO && sender != EDT_NOVO_GRUPO && sender != nullptr)
        return;
    const QString kind = EDT_TCAM_TIPO->Text().trimmed();
    // Type 2 shows panel B and hides A and C; an empty type hides all three.
    PNL_TIPO_A->setVisible(kind == QLatin1String("1"));
    PNL_TIPO_B->setVisible(kind == QLatin1String("2"));
    PNL_TIPO_C->setVisible(kind == QLatin1String("3"));
    // While inserting, the group is asked for only if the rule joins an existing group and there
    // are at least two to choose from, the same condition under which RuleGroup reads the edit.
    // The answer is tested first, so GroupCount queries the database only when it is 0. Outside an
    // insert the panel stays visible to show the stored group.
    if (FQD_->State() == TNDataSetState::Insert)
        PNL_GRUPO->setVisible(EDT_NOVO_GRUPO->Text().trimmed() == QLatin1String("0") &&
                              GroupCount() > 1);
    else
        PNL_GRUPO->setVisible(true);
}

void TManCampanhaRegra::BtnSugestaoClick()
{
    // The suggestion reserves nothing: the code goes through ValidateRegra again when the rule is
    // saved.
    const QString next = scalar(*GetDatabase(), SQL_ID_SUGESTAO, {});
    RaiseValidationIf(SNaoAbriu, next.isEmpty(), EDT_TCAM_REGRA_PK);
    FQD_->FieldByName(QStringLiteral("TCAM_REGRA_PK"))->SetAsString(next);
}

void TManCampanhaRegra::ValidateRegra(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    bool ok = false;
    const int code = EDT_TCAM_REGRA_PK->Text().trimmed().toInt(&ok);
    // Text that does not convert to an int is given a count of 1, so it is refused like a code
    // already in use. Since the code is formatted from an int, the condition can hold nothing but
    // a number. The count covers all campaigns.
    const int count = ok ? SelectCount(*GetDatabase(), QStringLiteral("TCAM_REGRA"),
                                       QStringLiteral("TCAM_REGRA_PK = %1").arg(code))
                         : 1;
    RaiseValidationIf(SCodigoExiste, count != 0, edit);
}

// The answer 1 always opens the next group. Otherwise the number of existing groups decides: with
// two or more the typed group is used and must exist, with one the rule joins it without asking,
// and with none it starts group 1.
QString TManCampanhaRegra::RuleGroup()
{
    const int groups = GroupCount();
    const int next = NextGroup();
    if (EDT_NOVO_GRUPO->Text().trimmed() == QLatin1String("1"))
        return QString::number(next);
    if (groups >= 2) {
        const QString typed = EDT_GRUPO_REGRA->Text().trimmed();
        if (!typed.isEmpty())
            TPLForceValidateKeyExist(EDT_GRUPO_REGRA);
        return typed;
    }
    // With a single group the highest number is that group's own, so next - 1 finds it even when
    // it is not 1: if the only group is 3, next is 4 and the result is 3.
    return QString::number(groups == 1 ? next - 1 : 1);
}

// Common end of delete, cancel and save. The rules are read again before the buttons are updated,
// because the button states depend on the state of FQD_.
void TManCampanhaRegra::backToBrowse()
{
    readRules();
    EDT_NOVO_GRUPO->SetText(QStringLiteral("0"));
    EDT_TCAM_REGRA_PK->setEnabled(false);
    // The campaign form's pending edit is dropped.
    if (TTPLManPageForm *master = GetMaster(); master && master->FQM_->IsEditing())
        master->FQM_->Cancel();
    UpdateButtons();
}

void TManCampanhaRegra::ExecuteAction(quint8 action)
{
    TNSession &session = *GetDatabase();
    // A refusal of the database is the user's: a rule whose values it refuses names the field,
    // a rule in use is not deleted.
    auto run = [this, &session](const QString &sql, const QVariantMap &params, bool deleting) {
        // The statement runs in a transaction of its own and is committed at once, so a rule is
        // stored independently of the campaign form. Database errors are turned into validation
        // failures, which must leave by exception: the callers go straight on to backToBrowse and
        // would otherwise drop the typed rule.
        try {
            TNTransaction transaction(session);
            session.ExecSQL(sql, params);
            transaction.commit();
        } catch (const std::exception &e) {
            // The exception is captured while its handler is active, so that the helpers can
            // examine the original error and not just its text.
            const std::exception_ptr error = std::current_exception();
            if (deleting && IsSaveRefusal(error))
                FailValidation(nullptr, SCannotDelete, SAlertHeader);
            if (!deleting)
                FailOnSaveRefusal(this, FQD_, &session, error, SAlertHeader);
            // Reached by errors that the two branches above did not turn into a message of their
            // own; the text of the error itself is shown.
            RaiseValidationIf(QString::fromUtf8(e.what()), true, nullptr);
        }
    };
    // Action 0 starts a rule, 3 deletes the current one, 4 abandons the entry and 5 saves it. The
    // rest is left to the inherited form.
    switch (action) {
    case 0: {
        // The dataset must be open before a record can be appended to it.
        if (!FQD_->Active())
            readRules();
        FQD_->Append();
        FQD_->FieldByName(QStringLiteral("TCAM_CAMPANHA_FK_PK"))->SetValue(m_campaign);
        FQD_->FieldByName(QStringLiteral("TCAM_TIPO"))->SetAsString(QStringLiteral("1"));
        EDT_NOVO_GRUPO->SetText(QStringLiteral("0"));
        // The order matters: the code edit is enabled here because the dataset is now in insert
        // state, and a disabled edit could not take the focus below. ControlChanged is called
        // explicitly because setting a text that was already there need not signal a change.
        UpdateButtons();
        ControlChanged(nullptr);
        EDT_TCAM_REGRA_PK->setFocus();
        break;
    }
    case 3: {
        // Nothing is deleted from an empty list or while a rule is being entered, as the current
        // record would not be a stored rule.
        if (IsEmpty() || FQD_->IsEditing())
            return;
        // Written at once: only as the campaign's own Edit may change it.
        CheckMasterAllowsChange(this);
        if (ShowDialog(QStringLiteral("Confirmar a exclusão ?"), SConfirmar, doYesNo, diQuestion,
                       dbNo) != drYes)
            return;
        run(SQL_DELETE,
            {{QStringLiteral("REGRA"), FQD_->FieldByName(QStringLiteral("TCAM_REGRA_PK"))->Value()},
             {QStringLiteral("CAMPANHA"), m_campaign}},
            true);
        backToBrowse();
        break;
    }
    case 4:
        // No is the default button, and any answer but Yes keeps the entry open with what was
        // typed.
        if (ShowDialog(QStringLiteral("Esta transação será cancelada. Deseja continuar ?"),
                       QStringLiteral("Atenção"), doYesNo, diQuestion, dbNo) != drYes)
            return;
        FQD_->Cancel();
        backToBrowse();
        break;
    case 5: {
        if (FQD_->State() != TNDataSetState::Insert)
            return;
        // Comes before everything else because the checks look at the edits while the INSERT takes
        // its values from the fields, and both must hold the same data.
        emit FQD_->updateRecordRequested();
        // The group is worked out once and kept; an empty result is reported further down, after
        // the other edits have been checked.
        const QString group = RuleGroup();
        RaiseValidationIf(SObrigatorio, m_campaign == 0, EDT_TCAM_CAMPANHA_PK);
        ValidateRegra(EDT_TCAM_REGRA_PK);
        TPLForceValidateEmpty(EDT_TCAM_QTD_MINIMA);
        TPLForceValidateNegative(EDT_TCAM_QTD_MINIMA);
        TPLForceValidateEmpty(EDT_TCAM_VALOR_MINIMO);
        TPLForceValidateNegative(EDT_TCAM_VALOR_MINIMO);
        TPLForceValidateTag(EDT_TCAM_TIPO);
        // Taken after the type has been checked, so the payment edit here really means type 1.
        // Payment methods are checked against the fixed list, goods groups and cards against their
        // lookup.
        QWidget *value = valueEdit();
        TPLForceValidateEmpty(value);
        if (value == EDT_TCAM_VALOR_TIPO_A)
            TPLForceValidateTag(value);
        else
            TPLForceValidateKeyExist(value);
        TPLForceValidateTag(EDT_NOVO_GRUPO);
        RaiseValidationIf(SObrigatorio, group.isEmpty(), EDT_GRUPO_REGRA);
        if (ShowDialog(QStringLiteral("Os dados estão corretos ?"), SConfirmar, doYesNo, diQuestion,
                       dbNo) != drYes)
            return;
        auto valueOf = [this](const char *name) {
            return FQD_->FieldByName(QLatin1String(name))->Value();
        };
        // The group is bound from the result of RuleGroup and not from TCAM_ID_PARENT, because the
        // field is not filled when a new group is opened or the only group is chosen
        // automatically.
        run(SQL_INSERT,
            {{QStringLiteral("REGRA"), valueOf("TCAM_REGRA_PK")},
             {QStringLiteral("CAMPANHA"), m_campaign},
             {QStringLiteral("QTD_MINIMA"), valueOf("TCAM_QTD_MINIMA")},
             {QStringLiteral("VALOR_MINIMO"), valueOf("TCAM_VALOR_MINIMO")},
             {QStringLiteral("TIPO"), valueOf("TCAM_TIPO")},
             {QStringLiteral("VALOR_TIPO"), valueOf("TCAM_VALOR_TIPO")},
             {QStringLiteral("GRUPO"), group.toInt()}},
            false);
        // The rule is already in the table, so the appended record is discarded, not posted, which
        // would write it a second time. The read in backToBrowse then brings the stored row into
        // the grid.
        FQD_->Cancel();
        backToBrowse();
        break;
    }
    default:
        TTPLDetailGridForm::ExecuteAction(action);
        break;
    }
}
