/*
 * Maintains a store's credit cards as a single-panel form whose sections open and close with the
 * values entered. The constructor builds queries, lookups and edits from tables and small helpers,
 * and NFormCreate adds the defaults of a new record. ControlChanged, a search and an insert lead
 * to ShowSections, which derives the visible panels from the tags and the discount. BeforeApply
 * follows the same tags: it checks the values that apply and gives fixed ones to the instalment
 * fields that do not. Choosing an operator also fills in the card's customer.
 */
#include "stores_pos/man_cartao_credito.h"

#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The card's columns in the order of the main query.
const TNColumnDef Columns[] = {
    {"TTES_CARTAO_CREDITO_PK", TNFieldType::Integer, 0},
    {"TTES_UNIDADE_FK_PK", TNFieldType::Integer, 0},
    {"TTES_CLIENTE_CENTRAL_FK", TNFieldType::Integer, 0},
    {"TTES_NOME", TNFieldType::String, 20},
    {"TTES_TAXA_ADM", TNFieldType::Float, 0},
    {"TTES_TAXA_ADM_A_PRAZO", TNFieldType::Float, 0},
    {"TTES_ABATE_TAXA_ADM", TNFieldType::String, 1},
    {"TTES_JUROS", TNFieldType::Float, 0},
    {"TTES_PARCELAMENTO_ADM", TNFieldType::String, 1},
    {"TTES_DEBITO_CREDITO_AMBOS", TNFieldType::String, 1},
    {"TTES_PARCELA_SIM_NAO", TNFieldType::String, 1},
    {"TTES_PREDATA", TNFieldType::String, 1},
    {"TTES_CDC", TNFieldType::String, 1},
    {"TTES_DIA_VENCIMENTO", TNFieldType::Integer, 0},
    {"TTES_VENDEDOR_CENTRAL_FK", TNFieldType::Integer, 0},
    {"TTES_TIPO_TITULO_FK", TNFieldType::Integer, 0},
    {"TTES_USA_TEF", TNFieldType::String, 1},
    {"TTES_CODIGO_CARTAO_SITEF", TNFieldType::String, 5},
    {"TTES_CODIGO_REDE_SITEF", TNFieldType::String, 5},
    {"TTES_PARCELA_INICIAL", TNFieldType::Integer, 0},
    {"TTES_PARCELA_FINAL", TNFieldType::Integer, 0},
    {"TTES_PARCELA_MINIMA", TNFieldType::Float, 0},
    {"TTES_STATUS", TNFieldType::String, 1},
    {"TTES_PERCENTUAL_DESC_PROMO", TNFieldType::Float, 0},
    {"TTES_VIGENCIA_INICIO", TNFieldType::Date, 0},
    {"TTES_VIGENCIA_FINAL", TNFieldType::Date, 0},
    {"TTES_OPERADORA_CARTAO_FKN", TNFieldType::Integer, 0},
    {"TTES_CNPJ_CREDENCIADORA", TNFieldType::String, 14},
    {"TTES_BANDEIRA_SEFAZ", TNFieldType::String, 2},
    {"TTES_COEFICIENTE_JUROS", TNFieldType::Float, 0},
};

// Names the two key columns explicitly. The constructor hands its negation to ColumnUpdates, next
// to the same two names as the key, so a change to the key has to be made in both places.
bool isKey(const QString &name)
{
    return name == QLatin1String("TTES_CARTAO_CREDITO_PK") ||
           name == QLatin1String("TTES_UNIDADE_FK_PK");
}

const QString SQL_CONSULTA_CARTAO = QStringLiteral(
    "SELECT TTES_CARTAO_CREDITO_PK, TTES_UNIDADE_FK_PK, TTES_CLIENTE_CENTRAL_FK, TTES_NOME, "
    "TTES_TAXA_ADM, TTES_JUROS, TTES_PARCELAMENTO_ADM FROM TTES_CARTAO_CREDITO WHERE "
    "TTES_UNIDADE_FK_PK = :TTES_UNIDADE_FK_PK");
// Starts from the link table, so only customers linked to the unit are offered. The WHERE clause
// stays at the end because KP_CONSULTA_CLIENTE's OnRequestSQL supplies a further " and ..."
// condition.
const QString SQL_CONSULTA_CLIENTE = QStringLiteral(
    "SELECT TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO FROM "
    "TLNK_CLIENTE_UNIDADE INNER JOIN TCLI_CLIENTE ON TCLI_CLIENTE.TCLI_CLIENTE_PK = "
    "TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK WHERE TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = "
    ":TLNK_UNIDADE_FK_PK");
// Like the customers, sellers are limited to those linked to the unit of the record.
const QString SQL_VENDEDOR = QStringLiteral(
    "SELECT TVND_VENDEDOR.TVND_VENDEDOR_PK, TVND_VENDEDOR.TVND_NOME FROM TVND_VENDEDOR INNER "
    "JOIN TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = "
    "TVND_VENDEDOR.TVND_VENDEDOR_PK WHERE TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = "
    ":TLNK_UNIDADE_FK_PK");
// Operators are not tied to a unit, so this lookup takes no parameter. The customer column is read
// by ValidateOperadora and must stay in the list.
const QString SQL_OPERADORAS =
    QStringLiteral("SELECT TTES_OPERADORA_CARTAO_PK, TTES_NOME, TTES_CLIENTE_CENTRAL_FK FROM "
                   "TTES_OPERADORA_CARTAO");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SAtencao = QStringLiteral("Atenção");
const QString SParcelaFinal =
    QStringLiteral("A parcela final não pode ser menor que a parcela inicial! Verifique.");
const QString SDesconto =
    QStringLiteral("Percentual do desconto não pode ser maior ou igual a 100%. Verifique!");
const QString SCnpj = QStringLiteral("Informe um CNPJ válido para a Credenciadora de Cartão!");

// The number an edit shows (decimal comma, thousand dots); 0 while it holds none.
double shownNumber(const QLineEdit *edit)
{
    // The dots go first, then the comma becomes the decimal point: "1.234,50" turns into "1234.50"
    // and gives 1234.5. In the reverse order the new decimal point would be removed too, giving
    // 123450.
    QString text = edit->text().trimmed();
    text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

// Trimmed and upper-cased so that the comparisons with "S", "B" and "C" do not depend on how the
// tag was typed.
QString tagId(TNTagDBEdit *edit)
{
    return edit->Text().trimmed().toUpper();
}

} // namespace

// Builds the whole form before anything may react to it. The order counts: tag lists and lookups
// exist before the edits that take them, and each panel exists before the edits placed in it.
TManCartaoCredito::TManCartaoCredito(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManCartaoCredito"));

    // The parameters stand as unit, then card, and SearchRecord passes its values in that order.
    FQM_->SetSQL(QStringLiteral("SELECT ") + ColumnNames(Columns) +
                 QStringLiteral(" FROM TTES_CARTAO_CREDITO WHERE TTES_UNIDADE_FK_PK = "
                                ":TTES_UNIDADE_FK_PK AND TTES_CARTAO_CREDITO_PK = "
                                ":TTES_CARTAO_CREDITO_PK"));
    AddColumnFields(*FQM_, QStringLiteral("TTES_CARTAO_CREDITO"), Columns);
    // TTES_COEFICIENTE_JUROS is left out: its edit takes 8 decimals, and this format shows two.
    for (const char *name : {"TTES_TAXA_ADM", "TTES_TAXA_ADM_A_PRAZO", "TTES_JUROS",
                             "TTES_PARCELA_MINIMA", "TTES_PERCENTUAL_DESC_PROMO"})
        FQM_->FieldByName(QLatin1String(name))->SetDisplayFormat(QStringLiteral(",0.00"));
    FUpdateQM = ColumnUpdates(
        QStringLiteral("TTES_CARTAO_CREDITO"), Columns,
        {QStringLiteral("TTES_CARTAO_CREDITO_PK"), QStringLiteral("TTES_UNIDADE_FK_PK")},
        [](const QString &name) { return !isKey(name); });
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK:TTES_CARTAO_CREDITO."
                       "TTES_UNIDADE_FK_PK:TTES_CARTAO_CREDITO.TTES_CLIENTE_CENTRAL_FK")};
    FKeyInfo->InfoField = QStringLiteral("TTES_NOME");
    FKeyInfo->Caption = QStringLiteral("Manutenção de Cartões de Crédito");

    // Closed value lists.
    auto tags = [this](TNTagProvider *&provider, const char *name, const QStringList &lines) {
        // The provider comes in as a reference to the member pointer, so this assignment sets the
        // member itself.
        provider = ManNamed(new TNTagProvider(this), name);
        provider->TagList().Strings() = lines;
    };
    // The letter before " - " is the stored tag, and inactive is "B", not "I". Code that tests the
    // status has to use that letter.
    tags(TAG_SITUACAO, "TAG_SITUACAO",
         {QStringLiteral("A - Ativo"), QStringLiteral("B - Inativo")});
    tags(TAG_TIPO_CARTAO, "TAG_TIPO_CARTAO",
         {QStringLiteral("C - Crédito"), QStringLiteral("D - Débito"),
          QStringLiteral("F - Fininvest")});
    // ShowSections and BeforeApply branch on these letters: "C" leads to the minimum instalment,
    // "B" to the interest coefficient. Changing a letter here means changing it there.
    tags(TAG_ADMINISTRADORA, "TAG_ADMINISTRADORA",
         {QStringLiteral("B - Administradora"), QStringLiteral("C - Casa")});
    // The only list here with two-character codes, which is why its edit is set up with length 2
    // and the others with 1.
    tags(TAG_BANDEIRA_SEFAZ, "TAG_BANDEIRA_SEFAZ",
         {QStringLiteral("01 - Visa"), QStringLiteral("02 - Mastercard"),
          QStringLiteral("03 - American Express"), QStringLiteral("04 - Sorocred"),
          QStringLiteral("99 - Outros")});

    // Lookups.
    struct LookupField
    {
        // Describes one lookup column: field name, heading for the user and type.
        const char *name, *label;
        TNFieldType type;
    };
    // Creates a query with its fields and the key provider on top of it, storing both in the
    // members passed by reference. The search column doubles as the provider's only key, always
    // taken from keyTable, so it must be a column of that table.
    auto lookup = [this](TNQuery *&query, TNKeyProvider *&provider, const char *queryName,
                         const char *providerName, const QString &sql,
                         std::initializer_list<LookupField> fields, const QString &keyTable,
                         const char *search, const char *info, const QString &caption) {
        query = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        for (const LookupField &f : fields) {
            TNField *field = query->AddField(QLatin1String(f.name), f.type,
                                             f.type == TNFieldType::String ? 60 : 0);
            field->SetDisplayLabel(QString::fromUtf8(f.label));
            const QString name = QLatin1String(f.name);
            // A joined query has columns of two tables. With TLNK_CLIENTE_UNIDADE as key table,
            // TLNK_CLIENTE_FK_PK keeps that table, while TCLI_NOME_RAZAO gets the origin
            // TCLI_CLIENTE.TCLI_NOME_RAZAO. A column joined from another table would need its own
            // case here.
            const QString table =
                name.startsWith(QLatin1String("TCLI_")) ? QStringLiteral("TCLI_CLIENTE") : keyTable;
            field->SetOrigin(table + QLatin1Char('.') + name);
        }
        provider =
            ManLookup(this, providerName, query,
                      {QStringLiteral("0=") + keyTable + QLatin1Char('.') + QLatin1String(search)},
                      QLatin1String(search), QLatin1String(info), caption);
    };
    lookup(QRY_CONSULTA_CARTAO_CREDITO, KP_CONSULTA_CARTAO_CREDITO, "QRY_CONSULTA_CARTAO_CREDITO",
           "KP_CONSULTA_CARTAO_CREDITO", SQL_CONSULTA_CARTAO,
           {{"TTES_CARTAO_CREDITO_PK", "Código", TNFieldType::Integer},
            {"TTES_UNIDADE_FK_PK", "Unidade", TNFieldType::Integer},
            {"TTES_CLIENTE_CENTRAL_FK", "Cliente", TNFieldType::Integer},
            {"TTES_NOME", "Nome", TNFieldType::String},
            {"TTES_TAXA_ADM", "Taxa", TNFieldType::Float},
            {"TTES_JUROS", "Juros", TNFieldType::Float},
            {"TTES_PARCELAMENTO_ADM", "Parcelamento", TNFieldType::String}},
           QStringLiteral("TTES_CARTAO_CREDITO"), "TTES_CARTAO_CREDITO_PK", "TTES_NOME",
           QStringLiteral("Consulta de Cartões de Crédito"));
    // Searching uses the unit of the search panel; the customer and seller lookups below use the
    // unit of the record, because they serve its edits.
    KP_CONSULTA_CARTAO_CREDITO->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TTES_UNIDADE_FK_PK"), FEditUnit->Text().trimmed().toInt());
    };
    lookup(QRY_CONSULTA_CLIENTE, KP_CONSULTA_CLIENTE, "QRY_CONSULTA_CLIENTE", "KP_CONSULTA_CLIENTE",
           SQL_CONSULTA_CLIENTE,
           {{"TLNK_CLIENTE_FK_PK", "Código", TNFieldType::Integer},
            {"TCLI_NOME_RAZAO", "Razão Social", TNFieldType::String}},
           QStringLiteral("TLNK_CLIENTE_UNIDADE"), "TLNK_CLIENTE_FK_PK", "TCLI_NOME_RAZAO",
           QStringLiteral("Consulta de Clientes"));
    KP_CONSULTA_CLIENTE->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TLNK_UNIDADE_FK_PK"), FManEditUnit->Text().trimmed().toInt());
    };
    // Narrows the lookup to the customer code in the edit. Code 123 gives " and
    // TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = 123", with the leading space and "and" needed to
    // continue the WHERE clause. The text is converted to a number first; if that fails, sql is
    // left as it came.
    KP_CONSULTA_CLIENTE->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        bool ok = false;
        const qlonglong code = EDT_TTES_CLIENTE_CENTRAL_FK->Text().trimmed().toLongLong(&ok);
        if (ok)
            sql = QStringLiteral(" and TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = ") +
                  QString::number(code);
    };
    lookup(QRY_VENDEDOR_, KP_VENDEDOR, "QRY_VENDEDOR_", "KP_VENDEDOR", SQL_VENDEDOR,
           {{"TVND_VENDEDOR_PK", "Código", TNFieldType::Integer},
            {"TVND_NOME", "Nome", TNFieldType::String}},
           QStringLiteral("TVND_VENDEDOR"), "TVND_VENDEDOR_PK", "TVND_NOME",
           QStringLiteral("Consulta de Vendedor"));
    KP_VENDEDOR->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TLNK_UNIDADE_FK_PK"), FManEditUnit->Text().trimmed().toInt());
    };
    lookup(QRY_OPERADORAS, KP_OPERADORAS, "QRY_OPERADORAS", "KP_OPERADORAS", SQL_OPERADORAS,
           {{"TTES_OPERADORA_CARTAO_PK", "Código", TNFieldType::Integer},
            {"TTES_NOME", "Nome", TNFieldType::String},
            {"TTES_CLIENTE_CENTRAL_FK", "Cliente", TNFieldType::Integer}},
           QStringLiteral("TTES_OPERADORA_CARTAO"), "TTES_OPERADORA_CARTAO_PK", "TTES_NOME",
           QStringLiteral("Consulta de Operadoras Disponíveis"));
    // Hidden from the user but still loaded, since ValidateOperadora takes the card's customer
    // from it.
    QRY_OPERADORAS->FieldByName(QStringLiteral("TTES_CLIENTE_CENTRAL_FK"))->SetVisible(false);

    // Search panel.
    FEditUnit->SetMaxLength(4);
    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "LBL_CONSULTA_CARTAO_CREDITO", QStringLiteral("Pesquisar Cartão ")));
    EDT_CONSULTA_CARTAO_CREDITO =
        ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_CARTAO_CREDITO");
    EDT_CONSULTA_CARTAO_CREDITO->SetMaxLength(3);
    EDT_CONSULTA_CARTAO_CREDITO->SetKeyProvider(KP_CONSULTA_CARTAO_CREDITO);
    EDT_CONSULTA_CARTAO_CREDITO->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_CONSULTA_CARTAO_CREDITO->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_CARTAO_CREDITO->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_CARTAO_CREDITO);

    // Record panel, top to bottom; the dependent sections are panels of their own.
    QWidget *record = FManScrollBox->widget();
    // Each panel is appended to the record's layout when it is created, so the place of the call
    // among the Bind calls decides where the section appears. The margins are zero to keep its
    // edits in line with those around it.
    auto panel = [record](const char *name) {
        TNPanel *p = ManPanel(record, name);
        p->setLayout(new QVBoxLayout);
        p->layout()->setContentsMargins(0, 0, 0, 0);
        record->layout()->addWidget(p);
        return p;
    };
    TTPLEditBuilder edits(*this, FQM_);
    // Set before the first Bind so that it holds for all edits bound below.
    edits.NotifyChanges = true;
    // May be null when DM_TAG does not exist; the yes/no edits below are then given no provider.
    TNTagProvider *simNao = DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr;
    // Common set-up of the edits that hold a code from a lookup. OnValidate is left to the caller
    // because the operator, the customer and the seller are checked in different ways.
    auto key = [this](TNKeyDBEdit *edit, TNKeyProvider *provider, int length) {
        edit->SetKeyProvider(provider);
        edit->SetMaxLength(length);
        edit->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    };
    auto number = [](TNFloatDBEdit *edit, int base, int decimals, bool negative) {
        edit->SetBaseSize(base);
        edit->SetDecimalSize(decimals);
        edit->SetNegative(negative);
    };

    EDT_TTES_CARTAO_CREDITO_PK = edits.Bind(record, new TNDBEdit, "EDT_TTES_CARTAO_CREDITO_PK",
                                            "TTES_CARTAO_CREDITO_PK", QStringLiteral("Código"));
    EDT_TTES_CARTAO_CREDITO_PK->SetMaxLength(3);
    // The code is part of the record's key and cannot be typed here. To reach another card, the
    // user goes through the search panel.
    EDT_TTES_CARTAO_CREDITO_PK->SetReadOnly(true);
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("TTES_UNIDADE_FK_PK"));
    FManUnitLabel->setText(QStringLiteral("Código Unidade"));
    EDT_TTES_OPERADORA =
        edits.Bind(record, new TNKeyDBEdit, "EDT_TTES_OPERADORA", "TTES_OPERADORA_CARTAO_FKN",
                   QStringLiteral("Operadora do cartão"));
    key(EDT_TTES_OPERADORA, KP_OPERADORAS, 10);
    // Leaving this edit does more than check it: ValidateOperadora also overwrites the customer
    // edit further down.
    EDT_TTES_OPERADORA->OnValidate = [this](QWidget *) { ValidateOperadora(); };
    EDT_TTES_NOME =
        edits.Bind(record, new TNDBEdit, "EDT_TTES_NOME", "TTES_NOME", QStringLiteral("Nome"));
    EDT_TTES_NOME->SetMaxLength(20);
    EDT_TTES_NOME->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TTES_NOME->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TTES_CLIENTE_CENTRAL_FK =
        edits.Bind(record, new TNKeyDBEdit, "EDT_TTES_CLIENTE_CENTRAL_FK",
                   "TTES_CLIENTE_CENTRAL_FK", QStringLiteral("Código Cliente Administradora"));
    key(EDT_TTES_CLIENTE_CENTRAL_FK, KP_CONSULTA_CLIENTE, 10);
    // Checked only while the record is being edited, so that moving through the edit of a record
    // merely shown raises nothing. BeforeApply makes the check without this condition.
    EDT_TTES_CLIENTE_CENTRAL_FK->OnValidate = [this](QWidget *s) {
        if (FQM_->IsEditing())
            TPLForceValidateKeyExist(s);
    };
    EDT_TTES_STATUS = edits.Bind(record, new TNTagDBEdit, "EDT_TTES_STATUS", "TTES_STATUS",
                                 QStringLiteral("Situação do Cartão"));
    edits.Tag(EDT_TTES_STATUS, TAG_SITUACAO, TTPLTagCheck::Force, 1);
    EDT_TTES_VENDEDOR_CENTRAL_FK =
        edits.Bind(record, new TNKeyDBEdit, "EDT_TTES_VENDEDOR_CENTRAL_FK",
                   "TTES_VENDEDOR_CENTRAL_FK", QStringLiteral("Vendedor - Portador"));
    key(EDT_TTES_VENDEDOR_CENTRAL_FK, KP_VENDEDOR, 10);
    EDT_TTES_VENDEDOR_CENTRAL_FK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TTES_TAXA_ADM = edits.Bind(record, new TNFloatDBEdit, "EDT_TTES_TAXA_ADM", "TTES_TAXA_ADM",
                                   QStringLiteral("Taxa Administrativa                  A Vista:"));
    number(EDT_TTES_TAXA_ADM, 2, 2, false);
    EDT_TTES_TAXA_ADM->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TTES_TAXA_ADM_APRAZO = edits.Bind(record, new TNFloatDBEdit, "EDT_TTES_TAXA_ADM_APRAZO",
                                          "TTES_TAXA_ADM_A_PRAZO", QStringLiteral("A Prazo:"));
    number(EDT_TTES_TAXA_ADM_APRAZO, 2, 2, false);
    EDT_TTES_TAXA_ADM_APRAZO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TTES_DEBITO_CREDITO_AMBOS =
        edits.Bind(record, new TNTagDBEdit, "EDT_TTES_DEBITO_CREDITO_AMBOS",
                   "TTES_DEBITO_CREDITO_AMBOS", QStringLiteral("Tipo do Cartão"));
    edits.Tag(EDT_TTES_DEBITO_CREDITO_AMBOS, TAG_TIPO_CARTAO, TTPLTagCheck::Force, 1);
    EDT_ABATE_TAXA_ADM = edits.Bind(record, new TNTagDBEdit, "EDT_ABATE_TAXA_ADM",
                                    "TTES_ABATE_TAXA_ADM", QStringLiteral("Abate Taxa do Título"));
    edits.Tag(EDT_ABATE_TAXA_ADM, simNao, TTPLTagCheck::Force, 1);
    EDT_TTES_DIA_VENCIMENTO =
        edits.Bind(record, new TNDBEdit, "EDT_TTES_DIA_VENCIMENTO", "TTES_DIA_VENCIMENTO",
                   QStringLiteral("Dias para o Vencimento"));
    EDT_TTES_DIA_VENCIMENTO->SetMaxLength(3);
    EDT_TTES_DIA_VENCIMENTO->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_TTES_DIA_VENCIMENTO->OnValidate = [this](QWidget *s) { TPLForceValidateZero(s); };
    EDT_TTES_PARCELA_SIM_NAO =
        edits.Bind(record, new TNTagDBEdit, "EDT_TTES_PARCELA_SIM_NAO", "TTES_PARCELA_SIM_NAO",
                   QStringLiteral("Permite parcelamento"));
    edits.Tag(EDT_TTES_PARCELA_SIM_NAO, simNao, TTPLTagCheck::Force, 1);

    PNL_PARCELAMENTO = panel("PNL_PARCELAMENTO");
    EDT_TTES_PARCELAMENTO_ADM =
        edits.Bind(PNL_PARCELAMENTO, new TNTagDBEdit, "EDT_TTES_PARCELAMENTO_ADM",
                   "TTES_PARCELAMENTO_ADM", QStringLiteral("Forma de Parcelamento"));
    edits.Tag(EDT_TTES_PARCELAMENTO_ADM, TAG_ADMINISTRADORA, TTPLTagCheck::Force, 1);
    EDT_TTES_PARCELA_INICIAL =
        edits.Bind(PNL_PARCELAMENTO, new TNDBEdit, "EDT_TTES_PARCELA_INICIAL",
                   "TTES_PARCELA_INICIAL", QStringLiteral("Faixa Inicial de Parcela"));
    EDT_TTES_PARCELA_FINAL =
        edits.Bind(PNL_PARCELAMENTO, new TNDBEdit, "EDT_TTES_PARCELA_FINAL", "TTES_PARCELA_FINAL",
                   QStringLiteral("Faixa Final de Parcela"));
    for (TNDBEdit *e : {EDT_TTES_PARCELA_INICIAL, EDT_TTES_PARCELA_FINAL}) {
        e->SetMaxLength(2);
        e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    }
    EDT_TTES_PARCELA_INICIAL->OnValidate = [this](QWidget *s) { TPLForceValidateZero(s); };
    // The upper bound is checked against the lower one, so it has a method of its own. Raising
    // only the lower bound is caught by BeforeApply, which calls that method again.
    EDT_TTES_PARCELA_FINAL->OnValidate = [this](QWidget *) { ValidateParcelaFinal(); };

    PNL_PARCELA_MINIMA = panel("PNL_PARCELA_MINIMA");
    EDT_TTES_PARCELA_MINIMA =
        edits.Bind(PNL_PARCELA_MINIMA, new TNFloatDBEdit, "EDT_TTES_PARCELA_MINIMA",
                   "TTES_PARCELA_MINIMA", QStringLiteral("Valor Mínimo da Parcela"));
    number(EDT_TTES_PARCELA_MINIMA, 13, 2, false);
    EDT_TTES_PARCELA_MINIMA->OnValidate = [this](QWidget *s) { TPLForceValidateZero(s); };
    PNL_COEFICIENTE = panel("PNL_COEFICIENTE");
    EDT_TTES_COEFICIENTE_JUROS =
        edits.Bind(PNL_COEFICIENTE, new TNFloatDBEdit, "EDT_TTES_COEFICIENTE_JUROS",
                   "TTES_COEFICIENTE_JUROS", QStringLiteral("Coeficiente de Juros"));
    number(EDT_TTES_COEFICIENTE_JUROS, 2, 8, false);
    EDT_TTES_COEFICIENTE_JUROS->OnValidate = [this](QWidget *s) { TPLForceValidateNegative(s); };
    PNL_JUROS = panel("PNL_JUROS");
    EDT_TTES_JUROS = edits.Bind(PNL_JUROS, new TNFloatDBEdit, "EDT_TTES_JUROS", "TTES_JUROS",
                                QStringLiteral("Juros"));
    // Interest may be negative, unlike the fees and the coefficient, hence the different validator
    // on the next line.
    number(EDT_TTES_JUROS, 3, 2, true);
    EDT_TTES_JUROS->OnValidate = [this](QWidget *s) { TPLForceValidatePercentNegative(s); };
    PNL_PREDATA_CDC = panel("PNL_PREDATA_CDC");
    EDT_TTES_PREDATA = edits.Bind(PNL_PREDATA_CDC, new TNTagDBEdit, "EDT_TTES_PREDATA",
                                  "TTES_PREDATA", QStringLiteral("Permite pre-datado"));
    edits.Tag(EDT_TTES_PREDATA, simNao, TTPLTagCheck::Force, 1);
    EDT_TTES_CDC = edits.Bind(PNL_PREDATA_CDC, new TNTagDBEdit, "EDT_TTES_CDC", "TTES_CDC",
                              QStringLiteral("Permite CDC"));
    edits.Tag(EDT_TTES_CDC, simNao, TTPLTagCheck::Force, 1);

    EDT_TTES_USA_TEF = edits.Bind(record, new TNTagDBEdit, "EDT_TTES_USA_TEF", "TTES_USA_TEF",
                                  QStringLiteral("Usa TEF"));
    edits.Tag(EDT_TTES_USA_TEF, simNao, TTPLTagCheck::Force, 1);
    PNL_TEF = panel("PNL_TEF");
    EDT_TTES_CODIGO_CARTAO_SITEF =
        edits.Bind(PNL_TEF, new TNDBEdit, "EDT_TTES_CODIGO_CARTAO_SITEF",
                   "TTES_CODIGO_CARTAO_SITEF", QStringLiteral("Cartão no SITEF"));
    EDT_TTES_CODIGO_CARTAO_SITEF->SetMaxLength(5);
    EDT_TTES_CODIGO_REDE_SITEF =
        edits.Bind(PNL_TEF, new TNDBEdit, "EDT_TTES_CODIGO_REDE_SITEF", "TTES_CODIGO_REDE_SITEF",
                   QStringLiteral("Rede autorizada no SITEF"));
    EDT_TTES_CODIGO_REDE_SITEF->SetMaxLength(5);
    EDT_TTES_CNPJ_CREDENCIADORA =
        edits.Bind(PNL_TEF, new TNDBEdit, "EDT_TTES_CNPJ_CREDENCIADORA", "TTES_CNPJ_CREDENCIADORA",
                   QStringLiteral("CNPJ da Credenciadora de cartão"));
    EDT_TTES_CNPJ_CREDENCIADORA->SetMask(DocumentEditMask(false));
    EDT_TTES_BANDEIRA_SEFAZ =
        edits.Bind(PNL_TEF, new TNTagDBEdit, "EDT_TTES_BANDEIRA_SEFAZ", "TTES_BANDEIRA_SEFAZ",
                   QStringLiteral("Bandeira da operadora de cartão"));
    // Plain, where the other tags use Force; BeforeApply likewise calls TPLValidateTag for this
    // edit and TPLForceValidateTag for the rest.
    edits.Tag(EDT_TTES_BANDEIRA_SEFAZ, TAG_BANDEIRA_SEFAZ, TTPLTagCheck::Plain, 2);

    EDT_TTES_PERC_DESC_PROMO = edits.Bind(record, new TNFloatDBEdit, "EDT_TTES_PERC_DESC_PROMO",
                                          "TTES_PERCENTUAL_DESC_PROMO",
                                          QStringLiteral("Percentual de Desconto Promocional"));
    number(EDT_TTES_PERC_DESC_PROMO, 3, 2, true);
    EDT_TTES_PERC_DESC_PROMO->OnValidate = [this](QWidget *) { ValidateDesconto(); };
    PNL_VIGENCIA = panel("PNL_VIGENCIA");
    EDT_TTES_VIGENCIA_INICIO =
        edits.Bind(PNL_VIGENCIA, new TNDateDBEdit, "EDT_TTES_VIGENCIA_INICIO",
                   "TTES_VIGENCIA_INICIO", QStringLiteral("Vigência do Desconto:"));
    EDT_TTES_VIGENCIA_FINAL = edits.Bind(PNL_VIGENCIA, new TNDateDBEdit, "EDT_TTES_VIGENCIA_FINAL",
                                         "TTES_VIGENCIA_FINAL", QString());
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] { OpenListing(); });
    // From here on ShowSections may touch the panels. Until this point some of their pointers are
    // not yet set, so this must remain the last step of the constructor.
    m_built = true;
}

// Adds the defaults of a new record and the last correction before a post, then brings the
// sections into their first state. UnitScoped is set before the base set-up so that it is in force
// there.
void TManCartaoCredito::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLManSingleForm::NFormCreate();
    setWindowTitle(FKeyInfo->Caption);
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        // These values agree with each other: no instalments, the range 1 to 1, no discount.
        // TTES_TIPO_TITULO_FK has no edit on this form, so a new card gets it only from here.
        const struct
        {
            const char *name;
            QVariant value;
        } defaults[] = {{"TTES_JUROS", 0},
                        {"TTES_PARCELA_SIM_NAO", QStringLiteral("N")},
                        {"TTES_CDC", QStringLiteral("N")},
                        {"TTES_PARCELAMENTO_ADM", QStringLiteral("C")},
                        {"TTES_PREDATA", QStringLiteral("N")},
                        {"TTES_DEBITO_CREDITO_AMBOS", QStringLiteral("C")},
                        {"TTES_DIA_VENCIMENTO", 0},
                        {"TTES_TAXA_ADM", 0},
                        {"TTES_TAXA_ADM_A_PRAZO", 0},
                        {"TTES_ABATE_TAXA_ADM", QStringLiteral("N")},
                        {"TTES_PARCELA_INICIAL", 1},
                        {"TTES_PARCELA_FINAL", 1},
                        {"TTES_TIPO_TITULO_FK", 15},
                        {"TTES_PERCENTUAL_DESC_PROMO", 0}};
        for (const auto &d : defaults)
            q.FieldByName(QLatin1String(d.name))->SetValue(d.value);
        // With these defaults all seven conditional panels are closed: instalments are "N", the
        // form is "C", the discount is 0 and TEF is still blank.
        ShowSections();
    }));
    // BeforeApply requires this tag only when there is a fee. A card without one can therefore
    // arrive here with the tag blank, and it is stored as "N".
    FMan.After(&TNQuery::BeforePost, FHandlers.Guard([](TNQuery &q) {
        if (q.FieldByName(QStringLiteral("TTES_ABATE_TAXA_ADM"))->AsString().trimmed().isEmpty())
            q.FieldByName(QStringLiteral("TTES_ABATE_TAXA_ADM"))->SetValue(QStringLiteral("N"));
    }));
    ShowSections();
}

// Writes to the record's field and not to an edit, so it also serves fields whose section is
// closed.
void TManCartaoCredito::SetField(const char *name, const QVariant &value)
{
    FQM_->FieldByName(QLatin1String(name))->SetValue(value);
}

// Opens the card typed in the search panel for the unit typed there, then updates what depends on
// the record now shown.
void TManCartaoCredito::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    TPLForceValidateKeyExist(EDT_CONSULTA_CARTAO_CREDITO);
    const int unit = FEditUnit->Text().trimmed().toInt();
    const int card = EDT_CONSULTA_CARTAO_CREDITO->Text().trimmed().toInt();
    if (!OpenQuery(*FQM_, QVariantList{unit, card})) {
        // Closed before the failure is raised, so that no query from the failed attempt stays open
        // behind the message.
        FQM_->Close();
        FailValidation(EDT_CONSULTA_CARTAO_CREDITO, SNaoAbriu, SAtencao);
    }
    // The seller lookup takes its unit from the record's unit edit, which shows the new record
    // only after the open. Refreshing it earlier would use the previous unit.
    KP_VENDEDOR->Refresh();
    ShowSections();
}

void TManCartaoCredito::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
}

// Opens the card listing through the main window that holds this form; without one the button does
// nothing.
void TManCartaoCredito::OpenListing()
{
    // A task of the main window of its own.
    if (TTPLMainForm *main = MainFormOf(this))
        main->OpenForm(QStringLiteral("TRelCnfCartaoCredito"), this);
}

// Recomputes all sections whichever edit changed, so there is no list of triggering edits to keep
// up to date.
void TManCartaoCredito::ControlChanged(QObject *sender)
{
    TTPLManSingleForm::ControlChanged(sender);
    ShowSections();
}

// Derives every section from what the edits show now and keeps no state, so it can be called at
// any time and in any number. With instalments "S" and form "C", the instalment, pre-dated,
// minimum value and interest panels open. With "S" and "B", the coefficient panel takes the place
// of the last two.
void TManCartaoCredito::ShowSections()
{
    // Changes can be reported while the constructor is still creating edits and panels.
    if (!m_built)
        return;
    const bool parcela = tagId(EDT_TTES_PARCELA_SIM_NAO) == QLatin1String("S");
    const QString forma = tagId(EDT_TTES_PARCELAMENTO_ADM);
    // In-house financing counts only when instalments are allowed: a new card has form "C" but
    // instalments "N", so this is false.
    const bool casa = parcela && forma == QLatin1String("C");
    const double desconto = shownNumber(EDT_TTES_PERC_DESC_PROMO);
    ExpandPanels({PNL_PREDATA_CDC, PNL_PARCELAMENTO}, parcela, false);
    ExpandPanels({PNL_PARCELA_MINIMA, PNL_JUROS}, casa, false);
    ExpandPanels({PNL_TEF}, tagId(EDT_TTES_USA_TEF) == QLatin1String("S"), false);
    // Rounded to a whole number first: 0,50 becomes 1 and opens the validity dates, 0,49 becomes 0
    // and leaves them closed.
    ExpandPanels({PNL_VIGENCIA}, std::round(desconto) > 0, false);
    // Depends on the form alone. When instalments are not allowed, BeforeApply stores "A" as the
    // form, which closes this panel as well.
    ExpandPanels({PNL_COEFICIENTE}, forma == QLatin1String("B"), false);
}

// Checks the operator and, while the record is being edited, takes over its customer. An operator
// that cannot be located leaves the customer as it was.
void TManCartaoCredito::ValidateOperadora()
{
    TPLForceValidateKeyExist(EDT_TTES_OPERADORA);
    if (!FQM_->IsEditing())
        return;
    // The operator's customer stands for the card administrator.
    if (!KP_OPERADORAS->Locate(EDT_TTES_OPERADORA->Text().trimmed()))
        return;
    // Locate above has placed the operator query on the chosen row, so this must be read after it.
    const QVariant customer =
        QRY_OPERADORAS->FieldByName(QStringLiteral("TTES_CLIENTE_CENTRAL_FK"))->Value();
    // Both the edit and the field are set, so that what is shown and what will be stored agree. An
    // operator without a customer empties the edit and makes the field null.
    EDT_TTES_CLIENTE_CENTRAL_FK->setText(customer.isNull() ? QString() : customer.toString());
    SetField("TTES_CLIENTE_CENTRAL_FK", customer);
}

// The range may consist of one number: 1 to 1 passes, 3 to 2 is refused. The message is tied to
// the final bound even when the initial one was changed.
void TManCartaoCredito::ValidateParcelaFinal()
{
    TPLForceValidateZero(EDT_TTES_PARCELA_FINAL);
    RaiseValidationIf(SParcelaFinal,
                      EDT_TTES_PARCELA_FINAL->Text().trimmed().toInt() <
                          EDT_TTES_PARCELA_INICIAL->Text().trimmed().toInt(),
                      EDT_TTES_PARCELA_FINAL);
}

// The limit is tested on the rounded value: 99,49 becomes 99 and passes, 99,50 becomes 100 and is
// refused. ShowSections rounds in the same way.
void TManCartaoCredito::ValidateDesconto()
{
    TPLValidatePercentNegative(EDT_TTES_PERC_DESC_PROMO);
    RaiseValidationIf(SDesconto, std::round(shownNumber(EDT_TTES_PERC_DESC_PROMO)) >= 100,
                      EDT_TTES_PERC_DESC_PROMO);
}

// The full check of the record before it is applied. A failing check ends the method at that
// point, so the order of the steps is also the order in which the user meets the messages. The
// tags are checked before the branches that read them.
void TManCartaoCredito::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    // 1. The record's identity and its mandatory values.
    TPLForceValidateKeyExist(FManEditUnit);
    TPLForceValidateEmpty(EDT_TTES_NOME);
    TPLForceValidateKeyExist(EDT_TTES_CLIENTE_CENTRAL_FK);
    TPLForceValidateKeyExist(EDT_TTES_VENDEDOR_CENTRAL_FK);
    TPLForceValidateEmpty(EDT_TTES_TAXA_ADM);
    TPLForceValidateEmpty(EDT_TTES_TAXA_ADM_APRAZO);
    TPLForceValidateEmpty(EDT_TTES_JUROS);
    TPLForceValidateTag(EDT_TTES_DEBITO_CREDITO_AMBOS);
    TPLForceValidateTag(EDT_TTES_PARCELA_SIM_NAO);
    // Both branches leave the instalment fields consistent: values of the option not chosen are
    // overwritten, so nothing typed before a change of mind is stored in them.
    if (tagId(EDT_TTES_PARCELA_SIM_NAO) != QLatin1String("S")) {
        // 2. No instalments: the instalment values take their fixed values.
        SetField("TTES_PARCELA_MINIMA", 0);
        // Range 1 to 1 stands for payment in one part. It is written before step 7 checks both
        // bounds, so a range left behind in the closed panel does not block the apply.
        SetField("TTES_PARCELA_FINAL", 1);
        SetField("TTES_PARCELA_INICIAL", 1);
        // "A" is neither "B" nor "C", so a card without instalments matches no form of financing
        // in the tests made here.
        SetField("TTES_PARCELAMENTO_ADM", QStringLiteral("A"));
    } else {
        // 3. Who finances the instalments decides between minimum value and coefficient.
        TPLForceValidateTag(EDT_TTES_PARCELAMENTO_ADM);
        // The tag has just been checked, so the else branch stands for "B". The house asks for a
        // minimum instalment and has no coefficient; the administrator is the reverse.
        if (tagId(EDT_TTES_PARCELAMENTO_ADM) == QLatin1String("C")) {
            TPLForceValidateZero(EDT_TTES_PARCELA_MINIMA);
            SetField("TTES_COEFICIENTE_JUROS", 0);
        } else {
            SetField("TTES_PARCELA_MINIMA", 0);
            TPLForceValidateEmpty(EDT_TTES_COEFICIENTE_JUROS);
        }
    }
    // 4.
    TPLForceValidateTag(EDT_TTES_PREDATA);
    TPLForceValidateTag(EDT_TTES_CDC);
    // 5. The fee deduction matters only when there is a fee.
    if (shownNumber(EDT_TTES_TAXA_ADM) + shownNumber(EDT_TTES_TAXA_ADM_APRAZO) > 0)
        TPLForceValidateTag(EDT_ABATE_TAXA_ADM);
    // 6.
    TPLForceValidateTag(EDT_TTES_USA_TEF);
    // The codes of this section matter only with TEF, so they are not checked while its panel is
    // closed.
    if (tagId(EDT_TTES_USA_TEF) == QLatin1String("S")) {
        const QString cnpj = EDT_TTES_CNPJ_CREDENCIADORA->Text().trimmed();
        // The CNPJ may be left out: the test refuses only one that is filled in and not valid.
        RaiseValidationIf(SCnpj, !cnpj.isEmpty() && !IsValidCNPJ(cnpj),
                          EDT_TTES_CNPJ_CREDENCIADORA);
        TPLValidateTag(EDT_TTES_BANDEIRA_SEFAZ);
    }
    // 7.
    TPLForceValidateZero(EDT_TTES_PARCELA_INICIAL);
    TPLForceValidateZero(EDT_TTES_PARCELA_FINAL);
    // The checks of the edits' own exits, so that a value typed just before the apply cannot
    // bypass them.
    ValidateParcelaFinal();
    // Last of the checks; the discount is tested for all cards, as it does not depend on
    // instalments or TEF.
    ValidateDesconto();
}

// Supplies fixed texts and the window title, then returns true to have the entry used. NFormCreate
// takes that title from FKeyInfo's caption, so a new caption also changes what the audit shows.
bool TManCartaoCredito::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("CARTAO DE CREDITO");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    return true;
}
