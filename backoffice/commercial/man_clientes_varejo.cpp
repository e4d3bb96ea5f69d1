/*
 * Searches, inserts, edits and deletes customers on a two-page form, along with the rows that tie
 * a customer to a unit. The constructor builds the queries, lookups and edits, and NFormCreate
 * hangs handlers before and after the template's own dataset events. On a post these prepare the
 * extra SQL for the link and condition rows, and a new customer is then replicated. FWasInsert
 * carries the kind of post from BeforePost to AfterPost. FQM_UNIDADE_ holds the link row from
 * which the payment types are shown and against which they are compared.
 */
#include "commercial/man_clientes_varejo.h"

#include "commercial/man_cliente_ativacao.h"
#include "commercial/man_clientes_codigo.h"
#include "commercial/man_clientes_varejo_unidade.h"
#include "core/clock.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/utils/conversions.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ntagselection.h"
#include "ui/helpers/nprocsui.h"
#include "ui/prefs/nlogcontrol.h"

#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One table feeds the SELECT list, the dataset fields and both lists of the INSERT, so a column
// added here reaches them in the same order. Entries of type Date also get their display format by
// it. A size of 0 goes with the types that need no length.
const TNColumnDef Columns[] = {
    {"TCLI_CLIENTE_PK", TNFieldType::LargeInt, 0},
    {"TCLI_TIPO_CLIENTE_FK", TNFieldType::String, 3},
    {"TCLI_CLIENTE_GRUPO_FK", TNFieldType::String, 3},
    {"TCLI_REDE_LOJA_FKN", TNFieldType::Integer, 0},
    {"TCLI_CLASSE", TNFieldType::String, 1},
    {"TCLI_NOME_RAZAO", TNFieldType::String, 50},
    {"TCLI_FANTASIA", TNFieldType::String, 30},
    {"TCLI_ENDERECO", TNFieldType::String, 40},
    {"TCLI_BAIRRO", TNFieldType::String, 20},
    {"TCLI_CIDADE_CEP_FK", TNFieldType::String, 8},
    {"TCLI_PONTO_REFERENCIA", TNFieldType::String, 30},
    {"TCLI_ENDERECO_COBRANCA", TNFieldType::String, 40},
    {"TCLI_BAIRRO_COBRANCA", TNFieldType::String, 20},
    {"TCLI_CIDADE_CEP_COBR_FK", TNFieldType::String, 8},
    {"TCLI_FONE1_DDD", TNFieldType::String, 4},
    {"TCLI_FONE1_PREFIXO", TNFieldType::String, 4},
    {"TCLI_FONE1_FINAL", TNFieldType::String, 5},
    {"TCLI_FONE2_DDD", TNFieldType::String, 4},
    {"TCLI_FONE2_PREFIXO", TNFieldType::String, 4},
    {"TCLI_FONE2_FINAL", TNFieldType::String, 5},
    {"TCLI_FAX_DDD", TNFieldType::String, 4},
    {"TCLI_FAX_PREFIXO", TNFieldType::String, 4},
    {"TCLI_FAX_FINAL", TNFieldType::String, 5},
    {"TCLI_EMAIL", TNFieldType::String, 60},
    {"TCLI_HOMEPAGE", TNFieldType::String, 50},
    {"TCLI_TIPO_PESSOA", TNFieldType::String, 1},
    {"TCLI_NUM_DOCUMENTO", TNFieldType::String, 15},
    {"TCLI_INSCRICAO_ESTADUAL", TNFieldType::String, 20},
    {"TCLI_INSCRICAO_MUNICIPAL", TNFieldType::String, 20},
    {"TCLI_DATA_CADASTRAMENTO", TNFieldType::Date, 0},
    {"TCLI_DATA_FUNDACAO", TNFieldType::Date, 0},
    {"TCLI_DESCONTO_NOTA", TNFieldType::Currency, 0},
    {"TCLI_PRIMEIRO_CONTATO", TNFieldType::String, 20},
    {"TCLI_SEGUNDO_CONTATO", TNFieldType::String, 20},
    {"TCLI_ALVARA", TNFieldType::String, 10},
    {"TCLI_ALVARA_VENCIMENTO", TNFieldType::Date, 0},
    {"TCLI_OBSERVACAO", TNFieldType::String, 200},
    {"TCLI_CLASSIFICACAO_FISCAL", TNFieldType::String, 2},
    {"TCLI_EMITE_DUPLICATA", TNFieldType::String, 1},
    {"TCLI_CONCEITO", TNFieldType::String, 1},
    {"TCLI_SITUACAO", TNFieldType::String, 1},
    {"TCLI_ALVARA_PERMITE_CONTROLADO", TNFieldType::String, 1},
    {"TCLI_COLIGADO", TNFieldType::String, 1},
    {"TCLI_INSCRICAO_ANVISA", TNFieldType::String, 1},
    {"TCLI_EMITE_PROMISSORIA", TNFieldType::String, 1},
    {"TCLI_NUMERO_CHECKOUTS", TNFieldType::Integer, 0},
};

// The inner join limits the lookup to customers linked to the given unit; one without a link row
// there is not found.
const QString SQL_QS_CLIENTE = QStringLiteral(
    "SELECT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO, "
    "TCLI_CLIENTE.TCLI_FANTASIA, "
    "TCLI_CLIENTE.TCLI_NUM_DOCUMENTO, TCLI_CLIENTE.TCLI_INSCRICAO_ESTADUAL, "
    "TCLI_CLIENTE.TCLI_CLIENTE_GRUPO_FK, TCLI_CLIENTE.TCLI_TIPO_CLIENTE_FK, "
    "TCLI_CLIENTE.TCLI_ENDERECO, TCLI_CLIENTE.TCLI_BAIRRO, TCLI_CLIENTE.TCLI_CIDADE_CEP_FK "
    "FROM TCLI_CLIENTE JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK WHERE TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE");
// Run only to learn whether a row comes back. It has no unit filter, so a customer of another unit
// with the same document counts too.
const QString SQL_QS_DOCUMENTO = QStringLiteral(
    "SELECT TCLI_NUM_DOCUMENTO FROM TCLI_CLIENTE WHERE TCLI_NUM_DOCUMENTO = :DOCUMENTO");
const QString SQL_QS_INSC =
    QStringLiteral("SELECT TCLI_CLIENTE.TCLI_INSCRICAO_ESTADUAL FROM TCLI_CLIENTE WHERE "
                   "TCLI_CLIENTE.TCLI_CLIENTE_PK <> :CODIGO");
// Finds which customer holds a registration, whereas SQL_QS_INSC lists the registrations of the
// other customers for the key lookup.
const QString SQL_INSC_OWNER =
    QStringLiteral("SELECT nvl(TCLI_CLIENTE_PK, 0) FROM TCLI_CLIENTE WHERE "
                   "tcli_cliente.tcli_inscricao_estadual = :INSCRICAO");
// The payment types are stored in the link row, not in the customer row, so they belong to one
// customer in one unit.
const QString SQL_FQM_UNIDADE = QStringLiteral(
    "SELECT TLNK_CLIENTE_FK_PK, TLNK_UNIDADE_FK_PK, TLNK_TIPO_PAGAMENTO FROM "
    "TLNK_CLIENTE_UNIDADE WHERE TLNK_UNIDADE_FK_PK = :UNIDADE AND TLNK_CLIENTE_FK_PK = :CODIGO");
const QString STR_REPLICA =
    QStringLiteral("CALL PGER_REPLICA_CLIENTE(pi_Unidade => :UNIDADE, pi_codigo => :CODIGO)");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SDocumentoExiste =
    QStringLiteral("Já existe um cliente com esse documento. Deseja continuar?");
const QString SAltereDocumento = QStringLiteral("Altere o número do documento.");
const QString SCpfInvalido =
    QStringLiteral("CPF Inválido. Verifique suas anotações e tente novamente.");
const QString SCnpjInvalido =
    QStringLiteral("CNPJ/CGC Inválido. Verifique suas anotações e tente novamente.");
const QString SInscricaoOutro =
    QStringLiteral("Essa Incrição Estadual já está inserida em outro registro!");
const QString SCodigoNaoGerado = QStringLiteral("Código do cliente não foi gerado com sucesso!");
const QString SReplica = QStringLiteral("Atenção: O cliente foi gravado com sucesso, mas não foi "
                                        "possível replicar para outras unidades.");
// ValidateInscricao accepts this word without looking for duplicates, so many customers may carry
// it. New customers start with it.
const QString SIsento = QStringLiteral("ISENTO");

// Blanks removed, upper case: the comparison of the billing address.
QString squeeze(const QString &text)
{
    // "Rua A 10" and "RUA A10" both become "RUAA10" and so count as the same address. Only the
    // space character is removed; tabs stay.
    QString s = text;
    s.remove(QLatin1Char(' '));
    return s.toUpper();
}

} // namespace

TManClientesVarejo::TManClientesVarejo(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManClientesVarejo"));
    setWindowTitle(QStringLiteral("Cadastro de Cliente"));
    FLG_->FileName = QStringLiteral("manclientesvarejo.ini");

    // The join opens a customer only when he has a link row in the searched unit. SearchRecord
    // fills the parameters from a list without names, unit first and code second, so their order
    // here matters.
    FQM_->SetSQL(QStringLiteral("SELECT ") + ColumnNames(Columns, QStringLiteral("TCLI_CLIENTE.")) +
                 QStringLiteral(" FROM TCLI_CLIENTE JOIN TLNK_CLIENTE_UNIDADE ON "
                                "TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
                                "TCLI_CLIENTE.TCLI_CLIENTE_PK WHERE "
                                "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :TLNK_UNIDADE_FK_PK "
                                "AND TCLI_CLIENTE.TCLI_CLIENTE_PK = :TCLI_CLIENTE_PK"));
    AddColumnFields(*FQM_, QStringLiteral("TCLI_CLIENTE"), Columns);
    for (const TNColumnDef &c : Columns)
        if (c.type == TNFieldType::Date)
            FQM_->FieldByName(QLatin1String(c.name))
                ->SetDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Column names and parameters come from the same table, the second time with a colon in front:
    // TCLI_CLIENTE_PK is matched by :TCLI_CLIENTE_PK. There is no fixed UPDATE beside it; that
    // statement is built before each post of an edit.
    FUpdateQM.InsertSQL = QStringLiteral("INSERT INTO TCLI_CLIENTE (") + ColumnNames(Columns) +
                          QStringLiteral(") VALUES (") + ColumnNames(Columns, QStringLiteral(":")) +
                          QLatin1Char(')');
    FUpdateQM.DeleteSQL =
        QStringLiteral("DELETE FROM TCLI_CLIENTE WHERE TCLI_CLIENTE_PK = :OLD_TCLI_CLIENTE_PK");
    FKM->KeyList().Strings() = {QStringLiteral("0=TCLI_CLIENTE.TCLI_CLIENTE_PK")};

    // Opened by hand after the customer is opened or posted, and closed on insert, when there is
    // no link row yet.
    FQM_UNIDADE_ = ManNamed(new TNQuery(nullptr, SQL_FQM_UNIDADE, this), "FQM_UNIDADE_");
    FQM_UNIDADE_->AddField(QStringLiteral("TLNK_CLIENTE_FK_PK"), TNFieldType::LargeInt);
    FQM_UNIDADE_->AddField(QStringLiteral("TLNK_UNIDADE_FK_PK"), TNFieldType::Integer);
    FQM_UNIDADE_->AddField(QStringLiteral("TLNK_TIPO_PAGAMENTO"), TNFieldType::String, 200);

    // Lookups.
    QS_CLIENTE = ManNamed(new TNQuery(nullptr, SQL_QS_CLIENTE, this), "QS_CLIENTE");
    // Adds a column of the customer lookup. The origin is the name qualified with its table, in
    // the same form as the entries of the key list below.
    auto look = [this](const char *name, TNFieldType type, int size, const QString &caption) {
        TNField *f = QS_CLIENTE->AddField(QLatin1String(name), type, size);
        f->SetDisplayLabel(caption);
        f->SetOrigin(QStringLiteral("TCLI_CLIENTE.") + QLatin1String(name));
    };
    look("TCLI_CLIENTE_PK", TNFieldType::LargeInt, 0, QStringLiteral("Código"));
    look("TCLI_NOME_RAZAO", TNFieldType::String, 50, QStringLiteral("Nome/Razão Social"));
    look("TCLI_FANTASIA", TNFieldType::String, 30, QStringLiteral("Apelido/Fantasia"));
    look("TCLI_NUM_DOCUMENTO", TNFieldType::String, 15, QStringLiteral("CPF/CNPJ"));
    look("TCLI_INSCRICAO_ESTADUAL", TNFieldType::String, 20, QStringLiteral("Inscrição Estadual"));
    look("TCLI_CLIENTE_GRUPO_FK", TNFieldType::String, 3, QStringLiteral("Grupo"));
    look("TCLI_TIPO_CLIENTE_FK", TNFieldType::String, 3, QStringLiteral("Tipo"));
    look("TCLI_ENDERECO", TNFieldType::String, 40, QStringLiteral("Endereço"));
    look("TCLI_BAIRRO", TNFieldType::String, 20, QStringLiteral("Bairro"));
    look("TCLI_CIDADE_CEP_FK", TNFieldType::String, 8, QStringLiteral("CEP"));
    KP_CLIENTE = ManNamed(new TNKeyProvider(this), "KP_CLIENTE");
    KP_CLIENTE->SetQuery(QS_CLIENTE);
    KP_CLIENTE->KeyList().Strings() = {QStringLiteral("0=TCLI_CLIENTE.TCLI_NOME_RAZAO"),
                                       QStringLiteral("1=TCLI_CLIENTE.TCLI_FANTASIA"),
                                       QStringLiteral("2=TCLI_CLIENTE.TCLI_CLIENTE_PK"),
                                       QStringLiteral("3=TCLI_CLIENTE.TCLI_NUM_DOCUMENTO"),
                                       QStringLiteral("4=TCLI_CLIENTE.TCLI_INSCRICAO_ESTADUAL"),
                                       QStringLiteral("5=TCLI_CLIENTE.TCLI_CLIENTE_GRUPO_FK"),
                                       QStringLiteral("6=TCLI_CLIENTE.TCLI_TIPO_CLIENTE_FK"),
                                       QStringLiteral("7=TCLI_CLIENTE.TCLI_ENDERECO"),
                                       QStringLiteral("8=TCLI_CLIENTE.TCLI_BAIRRO"),
                                       QStringLiteral("9=TCLI_CLIENTE.TCLI_CIDADE_CEP_FK")};
    // The code is what the user types and searches by; the name is what the lookup gives back as
    // information.
    KP_CLIENTE->SearchField = QStringLiteral("TCLI_CLIENTE_PK");
    KP_CLIENTE->InfoField = QStringLiteral("TCLI_NOME_RAZAO");
    KP_CLIENTE->Caption = QStringLiteral("Consulta de Clientes");
    // The unit is read at each lookup, so a unit typed after the form was built counts. A blank
    // unit becomes 0.
    KP_CLIENTE->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
    };

    // Without the shared search module the lookup gets a null query; the two postal code edits
    // share this one provider.
    KP_CIDADE_CEP = NewCepLookup(this, DM_SEARCH ? DM_SEARCH->QRY_CIDADE_CEP : nullptr, false);

    QS_DOCUMENTO = ManNamed(new TNQuery(nullptr, SQL_QS_DOCUMENTO, this), "QS_DOCUMENTO");
    QS_INSC_ESTADUAL = ManNamed(new TNQuery(nullptr, SQL_QS_INSC, this), "QS_INSC_ESTADUAL");
    QS_INSC_ESTADUAL->AddField(QStringLiteral("TCLI_INSCRICAO_ESTADUAL"), TNFieldType::String, 20)
        ->SetOrigin(QStringLiteral("TCLI_CLIENTE.TCLI_INSCRICAO_ESTADUAL"));
    KP_INSC_ESTADUAL = ManNamed(new TNKeyProvider(this), "KP_INSC_ESTADUAL");
    KP_INSC_ESTADUAL->SetQuery(QS_INSC_ESTADUAL);
    KP_INSC_ESTADUAL->KeyList().Strings() = {
        QStringLiteral("0=TCLI_CLIENTE.TCLI_INSCRICAO_ESTADUAL")};
    KP_INSC_ESTADUAL->SearchField = QStringLiteral("TCLI_INSCRICAO_ESTADUAL");
    // On insert every customer counts; on edit every other one.
    KP_INSC_ESTADUAL->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("CODIGO"), inserting() ? qint64(-1) : customerCode());
    };

    // Search panel.
    EDT_CONSULTA_CLIENTE =
        ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_CLIENTE",
                         QStringLiteral("Pesquisar Código"), "EDT_CONSULTA_CLIENTE", KP_CLIENTE);
    EDT_CONSULTA_CLIENTE->SetMaxLength(10);
    EDT_CONSULTA_CLIENTE->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CONSULTA_CLIENTE->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };

    // Page "Seção (A)".
    FPageControl->setTabText(0, QStringLiteral("Seção (A)"));
    QWidget *a = FScrollBox0->widget();
    TTPLEditBuilder edits(*this, FQM_);
    auto upper = [](TNLineEdit *e) {
        e->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    };
    // Builds a labelled edit bound to a dataset field. A typed limit above 0 restricts the
    // keyboard input and may be narrower than the column: the DDD edits take 3 characters where
    // the field holds 4. With 0 no limit is set here. Required edits refuse an empty text when
    // validated.
    auto text = [this, &edits, upper](QWidget *page, const char *name, const char *field,
                                      const QString &caption, int typed, bool required) {
        TNDBEdit *e =
            edits.Bind(page, new TNDBEdit(page), name, field, ManLabel(page, "", caption));
        if (typed > 0)
            e->setMaxLength(typed);
        upper(e);
        if (required)
            e->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
        return e;
    };
    // Builds a postal code edit, used for the main and the billing address. The code must exist in
    // the lookup, and the button opens the browse list.
    auto cep = [this, &edits](QWidget *page, const char *name, const char *field,
                              const QString &caption) {
        TNKeyDBEdit *e =
            edits.Bind(page, new TNKeyDBEdit(page), name, field, ManLabel(page, "", caption));
        e->SetKeyProvider(KP_CIDADE_CEP);
        e->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
        e->OnRequestInfo = [](QWidget *s) {
            if (DM_SEARCH)
                DM_SEARCH->CEPRequestInfo(s);
        };
        e->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        return e;
    };
    EDT_TCLI_CLIENTE_PK =
        text(a, "EDT_TCLI_CLIENTE_PK", "TCLI_CLIENTE_PK", QStringLiteral("Código"), 0, false);
    // The code is not typed here. On insert it comes from the dialog that ValidateCustomKey opens.
    EDT_TCLI_CLIENTE_PK->setEnabled(false);
    EDT_TCLI_CLIENTE_PK->setToolTip(QStringLiteral(
        "Código do cliente. Possui digito de controle e é gerado automaticamente pelo sistema."));
    EDT_TCLI_TIPO_PESSOA =
        edits.Bind(a, new TNTagDBEdit(a), "EDT_TCLI_TIPO_PESSOA", "TCLI_TIPO_PESSOA",
                   ManLabel(a, "", QStringLiteral("Tipo Pessoa")));
    if (DM_TAG)
        EDT_TCLI_TIPO_PESSOA->SetTagProvider(DM_TAG->TAG_TIPO_PESSOA);
    upper(EDT_TCLI_TIPO_PESSOA);
    EDT_TCLI_TIPO_PESSOA->OnValidate = [this](QWidget *s) { TPLValidateTag(s); };
    EDT_TCLI_TIPO_PESSOA->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TCLI_TIPO_PESSOA->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    // textEdited fires for the user's typing, not for a text set by the program, which is why
    // SearchRecord applies type and layout itself. The field is written at each keystroke instead
    // of on leaving the edit, and mask, captions and hints follow at once.
    connect(EDT_TCLI_TIPO_PESSOA, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (FQM_->Active() && FQM_->IsEditing())
            FQM_->FieldByName(QStringLiteral("TCLI_TIPO_PESSOA"))->SetValue(t.trimmed());
        ApplyPersonType();
        ApplyLayout();
    });
    // Kept as a member, like the two name labels below, because ApplyPersonType changes the
    // caption with the person type.
    LBL_TCLI_NUM_DOCUMENTO = ManLabel(a, "LBL_TCLI_NUM_DOCUMENTO", QStringLiteral("CPF"));
    EDT_TCLI_NUM_DOCUMENTO = edits.Bind(a, new TNDBEdit(a), "EDT_TCLI_NUM_DOCUMENTO",
                                        "TCLI_NUM_DOCUMENTO", LBL_TCLI_NUM_DOCUMENTO);
    EDT_TCLI_NUM_DOCUMENTO->OnValidate = [this](QWidget *s) { ValidateDocumento(s); };
    LBL_TCLI_NOME_RAZAO = ManLabel(a, "LBL_TCLI_NOME_RAZAO", QStringLiteral("Nome"));
    EDT_TCLI_NOME_RAZAO = edits.Bind(a, new TNDBEdit(a), "EDT_TCLI_NOME_RAZAO", "TCLI_NOME_RAZAO",
                                     LBL_TCLI_NOME_RAZAO);
    // Input stops at 40 characters although the field holds 50.
    EDT_TCLI_NOME_RAZAO->setMaxLength(40);
    upper(EDT_TCLI_NOME_RAZAO);
    EDT_TCLI_NOME_RAZAO->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    LBL_TCLI_NOME_FANTASIA = ManLabel(a, "LBL_TCLI_NOME_FANTASIA", QStringLiteral("Apelido"));
    EDT_TCLI_NOME_FANTASIA = edits.Bind(a, new TNDBEdit(a), "EDT_TCLI_NOME_FANTASIA",
                                        "TCLI_FANTASIA", LBL_TCLI_NOME_FANTASIA);
    upper(EDT_TCLI_NOME_FANTASIA);
    EDT_TCLI_NOME_FANTASIA->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    EDT_TCLI_ENDERECO =
        text(a, "EDT_TCLI_ENDERECO", "TCLI_ENDERECO", QStringLiteral("Endereço"), 0, true);
    EDT_TCLI_BAIRRO = text(a, "EDT_TCLI_BAIRRO", "TCLI_BAIRRO", QStringLiteral("Bairro"), 0, true);
    EDT_TCLI_CEP = cep(a, "EDT_TCLI_CEP", "TCLI_CIDADE_CEP_FK", QStringLiteral("CEP"));
    PNL_PONTO_REFERENCIA = ManPanel(a, "PNL_PONTO_REFERENCIA");
    PNL_PONTO_REFERENCIA->setLayout(new QVBoxLayout);
    a->layout()->addWidget(PNL_PONTO_REFERENCIA);
    EDT_TCLI_PONTO_REFERENCIA =
        text(PNL_PONTO_REFERENCIA, "EDT_TCLI_PONTO_REFERENCIA", "TCLI_PONTO_REFERENCIA",
             QStringLiteral("Ponto de Referência"), 0, false);
    a->layout()->addWidget(ManLabel(a, "", QStringLiteral("Mesmo Endereço de Cobrança?")));
    // Not bound to a field: the answer is not stored but worked out in SetMode by comparing the
    // two addresses.
    EDT_ENDERECO_COBRANCA = ManNamed(new TNTagEdit(a), "EDT_ENDERECO_COBRANCA");
    if (DM_TAG)
        EDT_ENDERECO_COBRANCA->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    upper(EDT_ENDERECO_COBRANCA);
    EDT_ENDERECO_COBRANCA->setMaxLength(1);
    // textChanged also fires when SetMode sets the text, so the billing panel follows both the
    // user and the program.
    connect(EDT_ENDERECO_COBRANCA, &QLineEdit::textChanged, this,
            [this] { ApplyBillingAddress(); });
    a->layout()->addWidget(EDT_ENDERECO_COBRANCA);
    PNL_COBRANCA = ManPanel(a, "PNL_COBRANCA");
    PNL_COBRANCA->setLayout(new QVBoxLayout);
    a->layout()->addWidget(PNL_COBRANCA);
    EDT_TCLI_ENDERECO_COBRANCA =
        text(PNL_COBRANCA, "EDT_TCLI_ENDERECO_COBRANCA", "TCLI_ENDERECO_COBRANCA",
             QStringLiteral("Endereço de Cobrança"), 0, true);
    EDT_TCLI_BAIRRO_COBRANCA = text(PNL_COBRANCA, "EDT_TCLI_BAIRRO_COBRANCA",
                                    "TCLI_BAIRRO_COBRANCA", QStringLiteral("Bairro"), 0, true);
    EDT_TCLI_CEP_COBRANCA = cep(PNL_COBRANCA, "EDT_TCLI_CEP_COBRANCA", "TCLI_CIDADE_CEP_COBR_FK",
                                QStringLiteral("CEP"));
    EDT_TCLI_FONE1_DDD =
        text(a, "EDT_TCLI_FONE1_DDD", "TCLI_FONE1_DDD", QStringLiteral("DDD"), 3, true);
    EDT_TCLI_FONE1_PREFIXO =
        text(a, "EDT_TCLI_FONE1_PREFIXO", "TCLI_FONE1_PREFIXO", QStringLiteral("Prefixo"), 4, true);
    EDT_TCLI_FONE1_FINAL =
        text(a, "EDT_TCLI_FONE1_FINAL", "TCLI_FONE1_FINAL", QStringLiteral("Final"), 4, true);
    PNL_FONE2 = ManPanel(a, "PNL_FONE2");
    PNL_FONE2->setLayout(new QVBoxLayout);
    a->layout()->addWidget(PNL_FONE2);
    EDT_TCLI_FONE2_DDD =
        text(PNL_FONE2, "EDT_TCLI_FONE2_DDD", "TCLI_FONE2_DDD", QStringLiteral("DDD"), 3, false);
    EDT_TCLI_FONE2_PREFIXO = text(PNL_FONE2, "EDT_TCLI_FONE2_PREFIXO", "TCLI_FONE2_PREFIXO",
                                  QStringLiteral("Prefixo"), 4, false);
    EDT_TCLI_FONE2_FINAL = text(PNL_FONE2, "EDT_TCLI_FONE2_FINAL", "TCLI_FONE2_FINAL",
                                QStringLiteral("Final"), 4, false);
    PNL_EMAIL = ManPanel(a, "PNL_EMAIL");
    PNL_EMAIL->setLayout(new QVBoxLayout);
    a->layout()->addWidget(PNL_EMAIL);
    EDT_TCLI_EMAIL =
        text(PNL_EMAIL, "EDT_TCLI_EMAIL", "TCLI_EMAIL", QStringLiteral("E-mail"), 30, false);
    // Replaces the upper-case filter that text() has just installed, so it has to come after that
    // call.
    EDT_TCLI_EMAIL->OnKeyPress = [](QWidget *, QChar &k) { k = k.toLower(); };

    // Page "Seção (B)".
    auto *boxB = new QScrollArea;
    boxB->setWidgetResizable(true);
    QWidget *b = new QWidget;
    b->setLayout(new QVBoxLayout);
    boxB->setWidget(b);
    FPageControl->addTab(boxB, QStringLiteral("Seção (B)"));
    TAB_SECAO_B = boxB;
    BindScrollBoxExit(boxB);
    b->layout()->addWidget(ManLabel(b, "", QStringLiteral("Informações Adicionais")));
    EDT_TCLI_DATA_CADASTRAMENTO =
        edits.Bind(b, new TNDateDBEdit(b), "EDT_TCLI_DATA_CADASTRAMENTO", "TCLI_DATA_CADASTRAMENTO",
                   ManLabel(b, "", QStringLiteral("Data de Cadastramento")));
    EDT_TCLI_DATA_CADASTRAMENTO->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    EDT_TCLI_EMITE_DUPLICATA =
        edits.Bind(b, new TNTagDBEdit(b), "EDT_TCLI_EMITE_DUPLICATA", "TCLI_EMITE_DUPLICATA",
                   ManLabel(b, "", QStringLiteral("Emite Duplicata")));
    if (DM_TAG)
        EDT_TCLI_EMITE_DUPLICATA->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    upper(EDT_TCLI_EMITE_DUPLICATA);
    EDT_TCLI_EMITE_DUPLICATA->OnValidate = [this](QWidget *s) { TPLValidateTag(s); };
    b->layout()->addWidget(ManLabel(b, "", QStringLiteral("Tipos de Pagamento")));
    // Not bound to the dataset: LoadPaymentTypes sets the checks from the link row, and
    // buildPostSQL reads them back as one text.
    EDT_TLNK_TIPO_PAGAMENTO = ManNamed(new TNTagSelection(b), "EDT_TLNK_TIPO_PAGAMENTO");
    if (DM_TAG)
        EDT_TLNK_TIPO_PAGAMENTO->SetTagProvider(DM_TAG->TAG_TIPO_PAGAMENTO);
    EDT_TLNK_TIPO_PAGAMENTO->SetQuoteValue(true);
    // The tags come from the provider, so it must be set before they are loaded. Without the tag
    // module the list stays empty.
    if (DM_TAG)
        EDT_TLNK_TIPO_PAGAMENTO->LoadTags();
    b->layout()->addWidget(EDT_TLNK_TIPO_PAGAMENTO);
    EDT_TCLI_INSCRICAO_ESTADUAL =
        edits.Bind(b, new TNKeyDBEdit(b), "EDT_TCLI_INSCRICAO_ESTADUAL", "TCLI_INSCRICAO_ESTADUAL",
                   ManLabel(b, "", QStringLiteral("Inscrição Estadual")));
    EDT_TCLI_INSCRICAO_ESTADUAL->SetKeyProvider(KP_INSC_ESTADUAL);
    EDT_TCLI_INSCRICAO_ESTADUAL->SetButtonVisible(false);
    // Accepts digits, the letters of "ISENTO" in either case, and backspace, tab and return (8, 9
    // and 13). Letters are turned to upper case, so a typed "isento" equals SIsento; other keys
    // are dropped.
    EDT_TCLI_INSCRICAO_ESTADUAL->OnKeyPress = [](QWidget *, QChar &k) {
        static const QString allowed = QStringLiteral("EINOSTeinost");
        if (k == QChar(8) || k == QChar(9) || k == QChar(13) || k.isDigit() || allowed.contains(k))
            k = k.toUpper();
        else
            k = QChar();
    };
    EDT_TCLI_INSCRICAO_ESTADUAL->OnValidate = [this](QWidget *s) { ValidateInscricao(s); };
    // The caption for a person; ApplyLayout changes it to the founding date for other types.
    LBL_TCLI_DATA_FUNDACAO =
        ManLabel(b, "LBL_TCLI_DATA_FUNDACAO", QStringLiteral("Data de Nascimento"));
    EDT_TCLI_DATA_FUNDACAO = edits.Bind(b, new TNDateDBEdit(b), "EDT_TCLI_DATA_FUNDACAO",
                                        "TCLI_DATA_FUNDACAO", LBL_TCLI_DATA_FUNDACAO);
    EDT_TCLI_DATA_FUNDACAO->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };

    // Local parameters.
    QWidget *custom = FCusScrollBox->widget();
    FLABEL_0->setText(QStringLiteral("Definição de Campos Disponíveis para Digitação:"));
    FLABEL_1->setText(
        QStringLiteral("Marque com 'S' os campos que deseja tornar disponíveis para digitação."));
    FLABEL_2->setText(QStringLiteral(
        "Observe que os campos que você tornar disponíveis não serão obrigatórios."));
    // Builds a yes/no edit on the parameter page. ApplyLayout reads these edits by comparing them
    // with an upper-case "S", hence the upper-case filter and the limit of one character.
    auto param = [this, custom, upper](const char *name, const QString &caption) {
        custom->layout()->addWidget(ManLabel(custom, "", caption));
        auto *e = ManNamed(new TNTagEdit(custom), name);
        if (DM_TAG)
            e->SetTagProvider(DM_TAG->TAG_SIM_NAO);
        e->setMaxLength(1);
        upper(e);
        e->OnValidate = [this](QWidget *s) { TPLValidateTag(s); };
        custom->layout()->addWidget(e);
        return e;
    };
    EDT_CUSTOM_TELEFONE_SEC = param("EDT_CUSTOM_TELEFONE_SEC",
                                    QStringLiteral("Número do Telefone Secundário (Contato)?"));
    EDT_CUSTOM_EMAIL =
        param("EDT_CUSTOM_EMAIL", QStringLiteral("Endereço de  Correio Eletrônico (e-mail) ?"));

    // Detail buttons.
    btnUnidade = ManButton(FButtonsPanel, "btnUnidade", QStringLiteral("Uni&dades"),
                           [this] { BtnUnidadeClick(); });
    BTNATIVAR_DESATIVAR =
        ManButton(FButtonsPanel, "BTNATIVAR_DESATIVAR", QStringLiteral("Ati&var/Desavitar"),
                  [this] { BtnAtivarClick(); });
    // Opens the report form through the main window; when this form has none, the button does
    // nothing.
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] {
        if (TTPLMainForm *main = MainFormOf(this))
            main->OpenForm(QStringLiteral("TRelCnfCliente"), FPrintButton);
    });
}

void TManClientesVarejo::NFormCreate()
{
    Settings().UnitScoped = true;
    LocalParams = true;
    TTPLManPageForm::NFormCreate();
    Settings().AutoKeyMode = 2;
    Settings().CheckDigit = true;
    FManUnitPanel->setVisible(false);
    // Taken once, when the form is created; the registration date of new customers is filled from
    // it.
    FCreated = Clock::now();
    CreateDetail(FUnidadeForm); // its rows are applied with the customer

    // After a customer is opened, fetches his link row for the searched unit and shows its payment
    // types. This must follow the open, because customerCode reads the key from the row just
    // loaded.
    FMan.After(&TNQuery::AfterOpen, FHandlers.Guard([this](TNQuery &) {
        FQM_UNIDADE_->Close();
        FQM_UNIDADE_->SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
        FQM_UNIDADE_->SetParam(QStringLiteral("CODIGO"), customerCode());
        FQM_UNIDADE_->Open();
        LoadPaymentTypes();
    }));
    // Fills the columns that have a fixed starting value. The person type gets none, so the user
    // has to choose it before page A validates.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        auto set = [&q](const char *name, const QVariant &value) {
            q.FieldByName(QLatin1String(name))->SetValue(value);
        };
        set("TCLI_INSCRICAO_ESTADUAL", SIsento);
        set("TCLI_CLASSE", QStringLiteral("C"));
        set("TCLI_DATA_CADASTRAMENTO", FCreated.date());
        set("TCLI_CONCEITO", QStringLiteral("C"));
        set("TCLI_SITUACAO", QStringLiteral("N"));
        set("TCLI_EMITE_DUPLICATA", QStringLiteral("N"));
        set("TCLI_COLIGADO", QStringLiteral("N"));
        set("TCLI_CLASSIFICACAO_FISCAL", QStringLiteral("CO"));
        set("TCLI_ALVARA_PERMITE_CONTROLADO", QStringLiteral("N"));
        set("TCLI_INSCRICAO_ANVISA", QStringLiteral("N"));
        set("TCLI_NUMERO_CHECKOUTS", QVariant());
        set("TCLI_EMITE_PROMISSORIA", QStringLiteral("N"));
        set("TCLI_CLIENTE_GRUPO_FK", QStringLiteral("CAD"));
        set("TCLI_TIPO_CLIENTE_FK", QStringLiteral("CAD"));
        // Closing the link query drops the row of the customer shown before, and LoadPaymentTypes
        // then finds nothing stored and clears the checks.
        FQM_UNIDADE_->Close();
        LoadPaymentTypes();
    }));
    // Around the template's own (on insert: the code dialog).
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        // Noted before the post, since afterwards the dataset is no longer in insert state.
        // buildPostSQL and the AfterPost handler both depend on it.
        FWasInsert = IsPendingInsert(q);
        // The UPDATE is built anew for each edit, with TCLI_CLIENTE_PK as the key, and must be in
        // place before the post writes the row.
        if (q.State() == TNDataSetState::Edit) {
            QString sql;
            Conversions::BuildUpdateSQL(q, {QStringLiteral("TCLI_CLIENTE_PK")}, sql);
            FUpdateQM.ModifySQL = sql;
        }
    }));
    // Runs after the template's handler, because on insert the code dialog has given the customer
    // his key only by then, and the statements contain that key as a number.
    FMan.After(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &) { buildPostSQL(); }));
    // After the template's: customer, link and condition rows in one transaction.
    FMan.After(&TNQuery::AfterPost, FHandlers.Guard([this](TNQuery &) {
        // The link query and the replication below both need the code, so an empty one stops here.
        RaiseValidationIf(SCodigoNaoGerado, EDT_TCLI_CLIENTE_PK->Text().trimmed().isEmpty(),
                          EDT_TCLI_CLIENTE_PK);
        const qint64 code = customerCode();
        const int unit = currentUnit();
        // The way after an insert, where the AfterInsert handler closed the query. The login unit
        // is used because buildPostSQL wrote the link row for that unit.
        if (FQM_UNIDADE_->IsEmpty() || !FQM_UNIDADE_->Active()) {
            FQM_UNIDADE_->Close();
            FQM_UNIDADE_->SetParam(QStringLiteral("UNIDADE"), unit);
            FQM_UNIDADE_->SetParam(QStringLiteral("CODIGO"), code);
            FQM_UNIDADE_->Open();
        } else {
            // After an edit the query is simply run again with the parameters it already has, to
            // read back the payment types just written.
            OpenQuery(*FQM_UNIDADE_);
        }
        // Only a new customer is replicated. By now he is saved, so a failure brings a warning and
        // does not undo the post.
        if (FWasInsert && !replicate(unit, code))
            ShowDialog(SReplica, SAlertHeader, doOk, diWarning, dbOk);
        LoadPaymentTypes();
    }));
    FMan.After(&TNQuery::BeforeDelete, FHandlers.Guard([this](TNQuery &) {
        // The unit searched, or the login unit a customer was just created in.
        const QString searched = FEditUnit->Text().trimmed();
        // For customer 1234 and unit 2 this gives "1234 AND TLNK_UNIDADE_FK_PK = 2", which
        // completes the WHERE clause of both deletes below. Both parts are formatted from
        // integers, so no quoting is needed.
        const QString keys = QString::number(customerCode()) +
                             QStringLiteral(" AND TLNK_UNIDADE_FK_PK = ") +
                             QString::number(searched.isEmpty() ? currentUnit() : searched.toInt());
        // The condition link the insert wrote goes with the unit's link row.
        PreSQL() = {
            QStringLiteral("DELETE FROM TLNK_CLIENTE_CONDICAO WHERE TLNK_CLIENTE_FK_PK = ") + keys,
            QStringLiteral("DELETE FROM TLNK_CLIENTE_UNIDADE WHERE TLNK_CLIENTE_FK_PK = ") + keys};
    }));
    // The detail buttons depend on whether a code is shown, so they are refreshed whenever that
    // text changes.
    connect(EDT_TCLI_CLIENTE_PK, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

// Both optional panels, second phone and e-mail, start as available. Registering the edits makes
// them local parameters of this form.
void TManClientesVarejo::AfterCreate()
{
    EDT_CUSTOM_TELEFONE_SEC->SetText(QStringLiteral("S"));
    EDT_CUSTOM_EMAIL->SetText(QStringLiteral("S"));
    RegisterLocalParams({EDT_CUSTOM_TELEFONE_SEC, EDT_CUSTOM_EMAIL});
}

// Checks both edits even if the user never entered them, so that a value outside the yes/no tags
// is not saved.
void TManClientesVarejo::BeforeSaveParams()
{
    TTPLManPageForm::BeforeSaveParams();
    TPLForceValidateTag(EDT_CUSTOM_TELEFONE_SEC);
    TPLForceValidateTag(EDT_CUSTOM_EMAIL);
}

// The unit of the logged-in user, which may differ from the unit typed in the search panel. New
// customers are linked to this one.
int TManClientesVarejo::currentUnit()
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    return info.UnitID;
}

// Returns 0 while no customer is open, so callers need not check the dataset first.
qint64 TManClientesVarejo::customerCode() const
{
    return FQM_->Active() ? FQM_->FieldByName(QStringLiteral("TCLI_CLIENTE_PK"))->AsLargeInt() : 0;
}

bool TManClientesVarejo::inserting() const
{
    return FQM_->State() == TNDataSetState::Insert;
}

// Opens the customer typed in the search panel for the searched unit. A failure is reported on the
// search edit, and the type and layout are then applied only to a record that was found.
void TManClientesVarejo::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    bool ok = false;
    const qint64 code = EDT_CONSULTA_CLIENTE->Text().trimmed().toLongLong(&ok);
    // Unit first, then code, in the order of the parameters in the SELECT of FQM_.
    const QVariantList params{FEditUnit->Text().trimmed().toInt(), code};
    // A blank or non-numeric code leaves ok false, and the message is raised without running the
    // query.
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, params), EDT_CONSULTA_CLIENTE);
    ApplyPersonType();
    ApplyLayout();
}

// The accepted document is cleared after the action, not before: a "Sim" given on leaving the edit
// still holds while the action validates the pages again. The destructor clears it also when the
// action ends in an exception.
void TManClientesVarejo::ExecuteAction(quint8 action)
{
    // After any toolbar action a repeated document is asked about again.
    struct Forget
    {
        QString &accepted;
        ~Forget() { accepted.clear(); }
    } forget{FDocumentAccepted};
    TTPLManPageForm::ExecuteAction(action);
}

// Prepares the statements that go with the customer's own INSERT or UPDATE. An insert adds a link
// row and a condition row for the login unit; an edit adds one UPDATE, and only if the payment
// types changed.
void TManClientesVarejo::buildPostSQL()
{
    PreSQL().clear(); // a failed delete may have left its statement
    PostSQL().clear();
    const qint64 code = customerCode();
    // One text with the checked types, in the same form in which it is stored, so it can be
    // compared directly with the link row.
    const QString payments = EDT_TLNK_TIPO_PAGAMENTO->GetValueList();
    if (FWasInsert) {
        const QString unit = QString::number(currentUnit());
        const QString customer = QString::number(code);
        // The values stand in the order of the column list, so a new column needs its value at the
        // same place. The customer starts active in the unit (TLNK_ATIVO 'S'), with most totals at
        // 0. QuoteSQL turns the payment list, which carries quotes of its own, into a single
        // literal. In the second statement min() without GROUP BY would yield a null row for a
        // unit without conditions; the HAVING removes it.
        PostSQL()
            << QStringLiteral(
                   " insert into TLNK_CLIENTE_UNIDADE (TLNK_CLIENTE_FK_PK, TLNK_UNIDADE_FK_PK, "
                   "TLNK_REGIAO_FK, TLNK_GRUPO_COMISSAO_FK, TLNK_TIPO_COBRANCA, "
                   "TLNK_PORTADOR_CARTEIRA_FKN, TLNK_VENDEDOR_PADRAO_FK, "
                   "TLNK_NATUREZA_MOVIMENTACAO, TLNK_TIPO_VENDA_PADRAO, TLNK_ATIVO, "
                   "TLNK_BLOQUEIO_VENDA, TLNK_CLIENTE_ESPECIAL, TLNK_DESC_COND_VENDA_LOJA_ENTR, "
                   "TLNK_DESC_PROMOCIONAL, TLNK_VALOR_COMPRAS_MES, TLNK_VALOR_TOTAL_COMPRAS_MES, "
                   "TLNK_QTDE_COMPRAS_MES, TLNK_POSICAO_ABC, TLNK_QTDE_CHEQUES_SEMFUNDO, "
                   "TLNK_QTDE_TITULOS_ABERTO, TLNK_VALOR_ULTIMA_COMPRA, TLNK_ATRASO_MEDIO, "
                   "TLNK_SALDO_DEVEDOR, TLNK_VALOR_ULTIMO_PAGAMENTO, TLNK_VALOR_TITULOS_ABERTO, "
                   "TLNK_LIMITE_CREDITO, TLNK_LIMITE_ANTERIOR, TLNK_DESCONTOS_TOTALIZADOS, "
                   "TLNK_JUROS_TOTALIZADOS, TLNK_VALOR_MAIOR_COMPRA, "
                   "TLNK_RECEBIMENTOS_TOTALIZADOS, TLNK_VALOR_MEDIO_TITULO, "
                   "TLNK_MAIOR_ACUMULO_ABERTO, TLNK_CLASSE_ABC, tlnk_rota_padrao_fkn, "
                   "TLNK_TIPO_ENTREGA_PADRAO, TLNK_TIPO_PAGAMENTO) values (") +
                   customer + QStringLiteral(", ") + unit +
                   QStringLiteral(", '001', 1, 'CA', (select min(tvnd_vendedor.tvnd_vendedor_pk) "
                                  "from tvnd_vendedor), (select "
                                  "min(tvnd_vendedor.tvnd_vendedor_pk) from tvnd_vendedor), "
                                  "'VM', 'P', 'S', 'C', 'N', 'S', 0, 0, 0, 0, 999999, 0, 0, 0, 0, "
                                  "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'C', 1, 'A', ") +
                   QuoteSQL(payments) + QLatin1Char(')')
            // Nothing is inserted when the unit has no sales condition.
            << QStringLiteral("INSERT INTO  tlnk_cliente_condicao (tlnk_unidade_fk_pk, "
                              "tlnk_cliente_fk_pk, tlnk_condicao_venda_fk_pk) SELECT ") +
                   unit + QStringLiteral(", ") + customer +
                   QStringLiteral(", min(tped_condicao_venda.tped_condicao_venda_pk) FROM "
                                  "tped_condicao_venda WHERE tped_condicao_venda.tped_unidade_fk "
                                  "= ") +
                   unit +
                   QStringLiteral(" HAVING min(tped_condicao_venda.tped_condicao_venda_pk) "
                                  "IS NOT NULL");
        return;
    }
    // Without a loaded link row there is nothing to compare or update.
    if (!FQM_UNIDADE_->Active() || FQM_UNIDADE_->IsEmpty())
        return;
    const QString stored =
        FQM_UNIDADE_->FieldByName(QStringLiteral("TLNK_TIPO_PAGAMENTO"))->AsString();
    // An edit that leaves the payment types alone sends no statement for the link row.
    if (stored == payments)
        return;
    // The unit is taken from the loaded link row, not from the login, so the change goes to the
    // row whose types were shown.
    PostSQL() << QStringLiteral("UPDATE TLNK_CLIENTE_UNIDADE SET TLNK_TIPO_PAGAMENTO = ") +
                     QuoteSQL(payments) + QStringLiteral(" WHERE TLNK_CLIENTE_FK_PK = ") +
                     QString::number(code) + QStringLiteral(" AND TLNK_UNIDADE_FK_PK = ") +
                     QString::number(FQM_UNIDADE_->FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"))
                                         ->AsInteger());
}

// Runs in a transaction of its own, after the customer has been saved. An exception is turned into
// false and its text is dropped; the caller shows a general warning instead.
bool TManClientesVarejo::replicate(int unit, qint64 code)
{
    TNSession &session = *GetDatabase();
    try {
        TNTransaction transaction(session);
        TNQuery call(&session, STR_REPLICA);
        call.SetParam(QStringLiteral("UNIDADE"), unit);
        call.SetParam(QStringLiteral("CODIGO"), code);
        call.ExecSQL();
        transaction.commit();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Sets the check of each payment type from the link row. With the query closed or empty the stored
// text is empty and the checks are cleared, which is how a new customer starts with none.
void TManClientesVarejo::LoadPaymentTypes()
{
    const QString stored =
        FQM_UNIDADE_->Active() && !FQM_UNIDADE_->IsEmpty()
            ? FQM_UNIDADE_->FieldByName(QStringLiteral("TLNK_TIPO_PAGAMENTO"))->AsString()
            : QString();
    // Without a provider there are no tags to match the rows of the list against.
    TNTagProvider *tags = EDT_TLNK_TIPO_PAGAMENTO->TagProvider();
    if (!tags)
        return;
    for (int i = 0; i < EDT_TLNK_TIPO_PAGAMENTO->Count(); ++i) {
        // Row i of the list belongs to tag i of the provider. value(i) gives an empty text beyond
        // the end, and an empty id must be ruled out because contains() finds it in each string.
        const QString id = TNTag::ExtractId(tags->TagList().Strings().value(i));
        EDT_TLNK_TIPO_PAGAMENTO->SetChecked(i, !id.isEmpty() && stored.contains(id));
    }
}

// Fits the document mask, its width and the captions to the person type: "F" for CPF, "J" for
// CNPJ. With a blank or other type the last mask and captions remain. Nothing changes while no
// customer is open.
void TManClientesVarejo::ApplyPersonType()
{
    if (!FQM_->Active())
        return;
    const QString type = EDT_TCLI_TIPO_PESSOA->Text().trimmed().toUpper();
    if (type == QLatin1String("F")) {
        EDT_TCLI_NUM_DOCUMENTO->SetMask(DocumentEditMask(true));
        EDT_TCLI_NUM_DOCUMENTO->setFixedWidth(110);
        LBL_TCLI_NUM_DOCUMENTO->setText(QStringLiteral("CPF"));
        LBL_TCLI_NOME_RAZAO->setText(QStringLiteral("Nome"));
        LBL_TCLI_NOME_FANTASIA->setText(QStringLiteral("Apelido"));
    } else if (type == QLatin1String("J")) {
        EDT_TCLI_NUM_DOCUMENTO->SetMask(DocumentEditMask(false));
        EDT_TCLI_NUM_DOCUMENTO->setFixedWidth(135);
        LBL_TCLI_NUM_DOCUMENTO->setText(QStringLiteral("CNPJ"));
        LBL_TCLI_NOME_RAZAO->setText(QStringLiteral("Razão Social"));
        LBL_TCLI_NOME_FANTASIA->setText(QStringLiteral("Fantasia"));
    }
}

// Applies the local parameters and the person type to the panels and hints. It runs after a search
// and on each keystroke in the type edit, so it must not move the focus or the current page.
void TManClientesVarejo::ApplyLayout()
{
    ExpandPanels({PNL_FONE2}, EDT_CUSTOM_TELEFONE_SEC->Text() == QLatin1String("S"), true);
    ExpandPanels({PNL_EMAIL}, EDT_CUSTOM_EMAIL->Text() == QLatin1String("S"), true);
    // Anything but "F" gets the founding date, also a type still blank, whereas ApplyPersonType
    // leaves its captions alone in that case.
    const bool person = EDT_TCLI_TIPO_PESSOA->Text().trimmed().toUpper() == QLatin1String("F");
    LBL_TCLI_DATA_FUNDACAO->setText(person ? QStringLiteral("Data de Nascimento")
                                           : QStringLiteral("Data de Fundação"));
    EDT_TCLI_DATA_FUNDACAO->setToolTip(
        person ? QStringLiteral("Digite a data de nascimento do cliente.")
               : QStringLiteral("Digite a data de fundação da empresa/organização."));
    // Page B is shown (its tab visible), not made current: this runs on every person-type
    // keystroke, and the user stays on the page he types in.
    FPageControl->setTabVisible(FPageControl->indexOf(TAB_SECAO_B), true);
    ExpandPanels({PNL_PONTO_REFERENCIA}, true, false);
}

// Acts on the answer to whether the billing address is the same. "S" copies the address and hides
// the billing panel, "N" shows the panel for typing, and another text hides it without copying.
void TManClientesVarejo::ApplyBillingAddress()
{
    const QString same = EDT_ENDERECO_COBRANCA->Text().trimmed().toUpper();
    if (same == QLatin1String("S")) {
        // In browse mode the panel is only hidden: the fields can be written only while the
        // dataset is being edited or inserted.
        if (FQM_->Active() && FQM_->IsEditing()) {
            auto copy = [this](const char *from, const char *to) {
                FQM_->FieldByName(QLatin1String(to))
                    ->SetValue(FQM_->FieldByName(QLatin1String(from))->Value());
            };
            // Street, district and postal code are the three fields that SetMode compares, so an
            // address copied here is recognised as the same when the record is shown again.
            copy("TCLI_ENDERECO", "TCLI_ENDERECO_COBRANCA");
            copy("TCLI_BAIRRO", "TCLI_BAIRRO_COBRANCA");
            copy("TCLI_CIDADE_CEP_FK", "TCLI_CIDADE_CEP_COBR_FK");
        }
        ExpandPanels({PNL_COBRANCA}, false, false);
    } else if (same == QLatin1String("N")) {
        ExpandPanels({PNL_COBRANCA}, true, false);
    } else {
        ExpandPanels({PNL_COBRANCA}, false, false);
    }
}

// Brings the edits that are not bound to the dataset in line with the form's state: 1 is browse, 2
// is edit and 3 is insert. The template goes first, and what it sets for these edits is then
// overridden.
void TManClientesVarejo::SetMode(quint8 mode)
{
    TTPLManPageForm::SetMode(mode);
    FManUnitPanel->setVisible(false);
    const int state = GetState();
    // A new customer has no addresses to compare, so the question starts unanswered.
    if (state == 3) {
        EDT_ENDERECO_COBRANCA->SetText(QString());
    } else if (state == 1 || state == 2) {
        auto equal = [this](const char *a, const char *b) {
            return squeeze(FQM_->FieldByName(QLatin1String(a))->AsString()) ==
                   squeeze(FQM_->FieldByName(QLatin1String(b))->AsString());
        };
        // The three parts must match apart from spaces and case. A closed dataset is not compared
        // and gives "N".
        const bool same = FQM_->Active() && equal("TCLI_ENDERECO", "TCLI_ENDERECO_COBRANCA") &&
                          equal("TCLI_BAIRRO", "TCLI_BAIRRO_COBRANCA") &&
                          equal("TCLI_CIDADE_CEP_FK", "TCLI_CIDADE_CEP_COBR_FK");
        EDT_ENDERECO_COBRANCA->SetText(same ? QStringLiteral("S") : QStringLiteral("N"));
    }
    EDT_ENDERECO_COBRANCA->setEnabled(state == 2 || state == 3);
    // The registration date can be set on insert but not changed on edit.
    EDT_TCLI_DATA_CADASTRAMENTO->setEnabled(state != 2);
    EDT_TLNK_TIPO_PAGAMENTO->setEnabled(state == 2 || state == 3);
    // Called directly as well, because textChanged stays silent when the text does not change:
    // going from browse to edit with "S" in both would otherwise not copy the address.
    ApplyBillingAddress();
}

// Both detail buttons work on an existing code, so they stay off while no customer is open or a
// new one has no code yet.
void TManClientesVarejo::UpdateButtons()
{
    TTPLManPageForm::UpdateButtons();
    const bool hasCode = FQM_->Active() && !EDT_TCLI_CLIENTE_PK->Text().trimmed().isEmpty();
    btnUnidade->setEnabled(hasCode);
    BTNATIVAR_DESATIVAR->setEnabled(hasCode);
}

// Checks for a repeated document first and then for its form. A repeated one is allowed after a
// "Sim", whereas an invalid CPF or CNPJ is refused outright.
void TManClientesVarejo::ValidateDocumento(QWidget *edit)
{
    const QString document = EDT_TCLI_NUM_DOCUMENTO->Text().trimmed();
    // Compared with the value before the edit, so an unchanged document that already has a double
    // does not bring up the question at each save. On insert it always counts as changed.
    const bool changed =
        inserting() || document != FQM_->FieldByName(QStringLiteral("TCLI_NUM_DOCUMENTO"))
                                       ->OldValue()
                                       .toString()
                                       .trimmed();
    // A "Sim" holds for that document until the next toolbar action; "Não" asks again next time.
    if (changed && document != FDocumentAccepted && OpenQuery(*QS_DOCUMENTO, document)) {
        const bool accepted = ShowDialog(SDocumentoExiste, QStringLiteral("Responda"), doYesNo,
                                         diQuestion, dbNo) == drYes;
        RaiseValidationIf(SAltereDocumento, !accepted, edit);
        // Reached only after a "Sim", since a "Não" raises on the line before. The page validation
        // of the same action then does not ask a second time.
        FDocumentAccepted = document;
    }
    const QString type = EDT_TCLI_TIPO_PESSOA->Text().trimmed().toUpper();
    // With a type other than "F" or "J" neither check applies; ValidatePage checks the type itself
    // just before calling this method.
    if (type == QLatin1String("F"))
        RaiseValidationIf(SCpfInvalido, !IsValidCPF(document), edit);
    else if (type == QLatin1String("J"))
        RaiseValidationIf(SCnpjInvalido, !IsValidCNPJ(document), edit);
}

// Makes sure that no other customer has the same state registration. "ISENTO" passes at once;
// otherwise the key lookup runs if needed, and then the holder of the number is compared with the
// customer on screen.
void TManClientesVarejo::ValidateInscricao(QWidget *edit)
{
    QString registration = EDT_TCLI_INSCRICAO_ESTADUAL->Text();
    while (registration.startsWith(QLatin1Char(' ')))
        registration.remove(0, 1);
    if (registration == SIsento)
        return;
    const QString old =
        FQM_->FieldByName(QStringLiteral("TCLI_INSCRICAO_ESTADUAL"))->OldValue().toString();
    // On insert the uniqueness check runs in each case; on edit only for a number that is filled
    // in and differs from the stored one.
    if (inserting() || (!registration.isEmpty() && registration != old.trimmed()))
        TPLForceValidateKeyUnique(edit);
    TNQuery owner(GetDatabase(), SQL_INSC_OWNER);
    owner.SetParam(QStringLiteral("INSCRICAO"), registration);
    owner.Open();
    const QString code = owner.IsEmpty() ? QString() : owner.Fields(0)->AsString();
    // The codes are compared as text. A holder with the code shown in the edit is this customer
    // himself and passes; when the code edit is blank, a holder found is always somebody else.
    RaiseValidationIf(SInscricaoOutro,
                      !code.isEmpty() && code != EDT_TCLI_CLIENTE_PK->Text().trimmed(), edit);
}

// Repeats the checks of the single edits for a whole page, since an edit the user never entered
// has not been validated. Page 0 is section A and page 1 section B; a check that fails raises and
// skips the rest.
void TManClientesVarejo::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex == 0) {
        TPLForceValidateTag(EDT_TCLI_TIPO_PESSOA);
        // Comes after the type check, because the type decides between the CPF and the CNPJ test.
        ValidateDocumento(EDT_TCLI_NUM_DOCUMENTO);
        for (QWidget *e : std::initializer_list<QWidget *>{
                 EDT_TCLI_NOME_RAZAO, EDT_TCLI_NOME_FANTASIA, EDT_TCLI_ENDERECO, EDT_TCLI_BAIRRO})
            TPLForceValidateEmpty(e);
        TPLForceValidateKeyExist(EDT_TCLI_CEP);
        // Required even while the billing panel is hidden. With "S" the fields hold the copied
        // main address; with the question unanswered on a new customer they are still empty, and
        // the check stops the save.
        TPLForceValidateEmpty(EDT_TCLI_ENDERECO_COBRANCA);
        TPLForceValidateEmpty(EDT_TCLI_BAIRRO_COBRANCA);
        TPLForceValidateKeyExist(EDT_TCLI_CEP_COBRANCA);
        for (QWidget *e : std::initializer_list<QWidget *>{
                 EDT_TCLI_FONE1_DDD, EDT_TCLI_FONE1_PREFIXO, EDT_TCLI_FONE1_FINAL})
            TPLForceValidateEmpty(e);
    } else if (pageIndex == 1) {
        // When the page is validated, the registration is checked for companies only; leaving the
        // edit itself checks it for other types as well.
        if (EDT_TCLI_TIPO_PESSOA->Text().trimmed().toUpper() == QLatin1String("J"))
            ValidateInscricao(EDT_TCLI_INSCRICAO_ESTADUAL);
        TPLForceValidateTag(EDT_TCLI_EMITE_DUPLICATA);
        TPLForceValidateDate(EDT_TCLI_DATA_CADASTRAMENTO);
        TPLForceValidateDate(EDT_TCLI_DATA_FUNDACAO);
    }
}

// The template's way to get the key of a new customer: the dialog writes it into dataSet, and
// false means that the user cancelled.
bool TManClientesVarejo::ValidateCustomKey(bool checkDigit, TNQuery *dataSet)
{
    return AskCustomerCode(checkDigit, dataSet, this);
}

bool TManClientesVarejo::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("CLIENTE VAREJO");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    return true;
}

// Opens the unit rows of the customer. When the form was only browsing, changes made there are
// saved straight away; when it was already in edit or insert, they wait for the user's own save.
void TManClientesVarejo::BtnUnidadeClick()
{
    if (!FUnidadeForm || !FQM_->Active())
        return;
    // The pages must be valid before the detail opens, as the customer is still being edited. In
    // browse there is nothing to check.
    if (GetState() == 2 || GetState() == 3)
        ValidatePages();
    // Noted before the detail opens, since a change made there can move this form from browse to
    // edit.
    FBrowseOnUnits = GetState() == 1;
    FUnidadeForm->OpenDetail(
        customerCode(),
        {EDT_TCLI_CLIENTE_PK->Text(), EDT_TCLI_NOME_RAZAO->Text(), EDT_TCLI_NOME_FANTASIA->Text()});
    // Changes made from browse are applied at once, without the question.
    if (FBrowseOnUnits && GetState() == 2) {
        Settings().ConfirmApply = false;
        // The question is switched on again when the block ends, also if the save raises an
        // exception; otherwise later saves would go without it.
        struct Restore
        {
            TTPLManSettings &settings;
            ~Restore() { settings.ConfirmApply = true; }
        } restore{Settings()};
        ExecuteAction(6);
    }
}

// The dialog reads and writes the link rows itself, apart from this form's dataset and its pending
// changes.
void TManClientesVarejo::BtnAtivarClick()
{
    ExecuteClienteAtivacao(EDT_TCLI_CLIENTE_PK->Text().trimmed(), this);
}
