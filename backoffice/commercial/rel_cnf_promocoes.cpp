/*
 * Lets the user pick units, promotions, customers, suppliers and one of eight layouts for a
 * promotion report that rests on a stored procedure. ControlChanged opens and closes the panels to
 * suit the layout, and ValidatePanel checks the choices and sets the page size. GetProcFilter
 * turns the choices into a condition text and sets the sort order, SetProcParams hands text and
 * layout to the procedure, and RunProcedure judges its answer. The rows are read from
 * RREL_CNF_PROMOCAO through FQS_.
 */
#include "commercial/rel_cnf_promocoes.h"

#include "core/clock.h"
#include "core/common/ncurrency.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nfieldtext.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/report/nreport.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"
#include "ui/prefs/nlogcontrol.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// There is no WHERE here: the user's choices reach the procedure as a filter text and are not
// applied to this statement.
const QString SQL_FQS = QStringLiteral("SELECT RREL_CNF_PROMOCAO.* FROM RREL_CNF_PROMOCAO");
// WHERE 1 = 1 gives narrowToUnits a clause to append its AND to; the two statements below have
// their join condition for that.
const QString SQL_QRY_PROMOCAO =
    QStringLiteral("SELECT TPED_PROMOCAO.TPED_PROMOCAO_PK, TPED_PROMOCAO.TPED_NOME "
                   "FROM TPED_PROMOCAO WHERE 1 = 1");
// A customer linked to several units would come up once for each link, and DISTINCT brings that
// down to one row.
const QString SQL_QRY_CLIENTES =
    QStringLiteral("SELECT DISTINCT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO "
                   "FROM TCLI_CLIENTE, TLNK_CLIENTE_UNIDADE "
                   "WHERE TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = TCLI_CLIENTE.TCLI_CLIENTE_PK");
const QString SQL_QRY_FORNECEDOR = QStringLiteral(
    "SELECT TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK, TFOR_FORNECEDOR.TFOR_NOME_RAZAO, "
    "TFOR_FORNECEDOR.TFOR_TIPO_FK, TFOR_FORNECEDOR.TFOR_GRUPO_FK "
    "FROM TFOR_FORNECEDOR, TLNK_FORNECEDOR_UNIDADE "
    "WHERE TLNK_FORNECEDOR_UNIDADE.TLNK_FORNECEDOR_FK_PK = TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK");

const QString SCaption = QStringLiteral("Relatório de Conferência de Promoções");
const QString SReportName = QStringLiteral("Relatorio de Conferencia de Promocoes");
const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade de negócios foi selecionada.");
const QString SNenhumaPromocao = QStringLiteral("Nenhuma promoção foi selecionada.");
const QString SNenhumCliente = QStringLiteral("Nenhum cliente foi selecionado.");
const QString SNenhumFornecedor = QStringLiteral("Nenhum fornecedor foi selecionado.");

// The row order of each layout (key line 0 of FKO_).
QString orderOf(const QString &layout, const QString &breakType)
{
    // The unit leads every list below, so the rows of one unit stay together in any layout. Layout
    // G depends on breakType: with N the goods of a promotion run on by name, otherwise the
    // supplier comes before the goods so that a break can fall between suppliers. H sorts by
    // supplier code and ignores breakType. An unknown or empty layout falls through to the order
    // of A.
    QStringList fields;
    if (layout == QLatin1String("B"))
        fields = {QStringLiteral("RREL_UNIDADE"), QStringLiteral("RREL_NOME_MERC"),
                  QStringLiteral("RREL_FLAG")};
    else if (layout == QLatin1String("C"))
        fields = {QStringLiteral("RREL_UNIDADE"),      QStringLiteral("RREL_NOME_PROMOCAO"),
                  QStringLiteral("RREL_NOME_CLIENTE"), QStringLiteral("RREL_DATA_INICIAL"),
                  QStringLiteral("RREL_DATA_FINAL"),   QStringLiteral("RREL_FLAG")};
    else if (layout == QLatin1String("E"))
        fields = {QStringLiteral("RREL_UNIDADE"), QStringLiteral("RREL_NOME_CLIENTE"),
                  QStringLiteral("RREL_NOME_PROMOCAO"), QStringLiteral("RREL_FLAG")};
    else if (layout == QLatin1String("G") && breakType == QLatin1String("N"))
        fields = {QStringLiteral("RREL_UNIDADE"), QStringLiteral("RREL_NOME_PROMOCAO"),
                  QStringLiteral("RREL_NOME_MERC"), QStringLiteral("RREL_FLAG")};
    else if (layout == QLatin1String("G"))
        fields = {QStringLiteral("RREL_UNIDADE"), QStringLiteral("RREL_NOME_PROMOCAO"),
                  QStringLiteral("RREL_FLAG"), QStringLiteral("RREL_NOME_RAZAO_FORNECEDOR"),
                  QStringLiteral("RREL_NOME_MERC")};
    else if (layout == QLatin1String("H"))
        fields = {QStringLiteral("RREL_UNIDADE"),
                  QStringLiteral("RREL_PROMOCAO_PK"),
                  QStringLiteral("RREL_FORNECEDOR_PRINCIPAL_FK"),
                  QStringLiteral("RREL_NOME_MERC"),
                  QStringLiteral("RREL_DATA_INICIAL"),
                  QStringLiteral("RREL_DATA_FINAL"),
                  QStringLiteral("RREL_FLAG")};
    else // A (and D, F, which print no rows): the rows of a promotion together
        fields = {QStringLiteral("RREL_UNIDADE"), QStringLiteral("RREL_PROMOCAO_PK"),
                  QStringLiteral("RREL_NOME_MERC"), QStringLiteral("RREL_FLAG")};
    // The names are written bare above and get their table here, in one place.
    for (QString &f : fields)
        f.prepend(QStringLiteral("RREL_CNF_PROMOCAO."));
    // The fields are joined by colons behind the key number. Layout B starts
    // 0=RREL_CNF_PROMOCAO.RREL_UNIDADE:RREL_CNF_PROMOCAO.RREL_NOME_MERC and ends with the flag.
    return QStringLiteral("0=") + fields.join(QLatin1Char(':'));
}

// Display format and width of the report columns ("" for no format).
struct ColumnFormat
{
    const char *name;
    const char *format;
    int width;
};
// The constructor makes one field of FQS_ from each entry, so the names must be those of the
// columns in RREL_CNF_PROMOCAO. The columns numbered 1 to 5 are not listed here; the constructor
// adds them in a loop of their own.
const ColumnFormat Formats[] = {
    {"RREL_PROMOCAO_PK", "", 4},
    {"RREL_NOME_PROMOCAO", "", 30},
    {"RREL_DATA_INICIAL", "", 12},
    {"RREL_DATA_FINAL", "", 12},
    {"RREL_VARIACOES_COND_VENDA", "", 1},
    {"RREL_PAGAMENTO_PREMIACAO", "", 1},
    {"RREL_TODAS_CONDICOES_VENDA", "", 1},
    {"RREL_TODOS_CLIENTES", "", 1},
    {"RREL_DISPENSA_RESSARC_SUBST", "", 1},
    {"RREL_VALOR_MINIMO_PEDIDO", ",0.00", 10},
    {"RREL_UNIDADES_MINIMA_PEDIDO", ",0.000", 10},
    {"RREL_TIPO_PROMOCAO", "", 2},
    {"RREL_CODIGO_PRI_FK_PK", "", 10},
    {"RREL_CODIGO_SEC_FK_PK", "", 10},
    {"RREL_CODIGO_CALC", "", 13},
    {"RREL_QTDE_MINIMA", ",0.000", 13},
    {"RREL_QTDE_MAXIMA", ",0.000", 13},
    {"RREL_NOME_MERC", "", 45},
    {"RREL_UNIDADE_FISICA_FK", "", 3},
    {"RREL_REFERENCIA", "", 20},
    {"RREL_FORNECEDOR_PRINCIPAL_FK", "", 6},
    {"RREL_NOME_RAZAO_FORNECEDOR", "", 50},
    {"RREL_PRC_PROMOCAO", ",0.00", 8},
    {"RREL_PRC_CADASTRO", ",0.00", 8},
    {"RREL_ESTOQUE", "", 10},
    {"RREL_EMB_VDA", "", 10},
    {"RREL_COD_CLIENTE", "", 12},
    {"RREL_NOME_CLIENTE", "", 50},
    {"RREL_NOME_FANTASIA_CLIENTE", "", 50},
    {"RREL_COD_VENDEDOR", "", 4},
    {"RREL_NOME_VENDEDOR", "", 50},
    {"RREL_CEP_CLIENTE", "", 8},
    {"RREL_NOME_MUNICIPIO", "", 50},
    {"RREL_UNIDADE", "", 2},
    {"RREL_FLAG", "", 10},
};

QString band(const char *column, int n)
{
    // Numbered columns share a stem: RREL_PRECO_FAIXA and 3 give RREL_PRECO_FAIXA3.
    return QLatin1String(column) + QString::number(n);
}

} // namespace

TRelCnfPromocoes::TRelCnfPromocoes(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfPromocoes"));
    setWindowTitle(SCaption);
    FUseDefault = true;
    FUseLocalParams = true;
    FUseProcedure = true;
    // SetProcParams and RunProcedure use this object without a test for null, so it has to be
    // created here.
    FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(), QStringLiteral("PREL_CNF_PROMOCAO"));
    // InitSelection registers the controls that go with this file.
    FLG_->FileName = QStringLiteral("RelCnfPromocoes.ini");

    FQS_->SetSQL(SQL_FQS);
    // Each entry becomes a String field, amounts and dates included; the table's format and width
    // go with it.
    for (const ColumnFormat &c : Formats) {
        TNField *f = FQS_->AddField(QLatin1String(c.name), TNFieldType::String);
        f->SetOrigin(QStringLiteral("RREL_CNF_PROMOCAO.") + QLatin1String(c.name));
        f->SetDisplayFormat(QLatin1String(c.format));
        f->SetDisplayWidth(c.width);
    }
    // Five bands with two quantities and three money columns each make 25 fields. Quantities show
    // three decimals and money two, which is why they are added by separate loops.
    for (int n = 1; n <= 5; ++n) {
        for (const char *name : {"RREL_QTDE_MINIMA_FAIXA", "RREL_QTDE_LIMITE_FAIXA"}) {
            TNField *f = FQS_->AddField(band(name, n), TNFieldType::Currency);
            f->SetOrigin(QStringLiteral("RREL_CNF_PROMOCAO.") + band(name, n));
            f->SetDisplayFormat(QStringLiteral(",0.000"));
            f->SetDisplayWidth(16);
        }
        const std::pair<const char *, int> money[] = {
            {"RREL_PRECO_FAIXA", 9}, {"RREL_DESCONTO_FAIXA", 6}, {"RREL_PREMIO_UNIDADE_FAIXA", 7}};
        for (const auto &[name, width] : money) {
            TNField *f = FQS_->AddField(band(name, n), TNFieldType::Currency);
            f->SetOrigin(QStringLiteral("RREL_CNF_PROMOCAO.") + band(name, n));
            f->SetDisplayFormat(QStringLiteral(",0.00"));
            f->SetDisplayWidth(width);
        }
    }
    // This is the order for the start values, layout A without a supplier break. GetProcFilter
    // replaces it with the one for the layout in force.
    FKO_->KeyList().Strings() = {orderOf(QStringLiteral("A"), QStringLiteral("N"))};

    // Lookups.
    auto lookup = [this](const char *queryName, const QString &sql, const char *providerName,
                         TNQuery *&query, TNKeyProvider *&provider) {
        // The query and provider parameters are references to the members, so the calls below fill
        // the members themselves.
        query = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        provider = ManNamed(new TNKeyProvider(this), providerName);
        provider->SetQuery(query);
    };
    auto column = [](TNQuery *query, const char *name, TNFieldType type, int size,
                     const QString &label, int width) {
        // The field name is what follows the point: TPED_PROMOCAO.TPED_NOME gives the field
        // TPED_NOME and keeps the full name as its origin. Without a point, indexOf returns -1 and
        // the whole name is used.
        TNField *f = query->AddField(QLatin1String(name).mid(QLatin1String(name).indexOf('.') + 1),
                                     type, size);
        f->SetOrigin(QLatin1String(name));
        f->SetDisplayLabel(label);
        // A width of 0 means that the field keeps its own default.
        if (width > 0)
            f->SetDisplayWidth(width);
    };
    lookup("QRY_PROMOCAO", SQL_QRY_PROMOCAO, "KP_PROMOCAO", QRY_PROMOCAO, KP_PROMOCAO);
    column(QRY_PROMOCAO, "TPED_PROMOCAO.TPED_PROMOCAO_PK", TNFieldType::Integer, 0,
           QStringLiteral("Código"), 6);
    column(QRY_PROMOCAO, "TPED_PROMOCAO.TPED_NOME", TNFieldType::String, 30, QStringLiteral("Nome"),
           30);
    KP_PROMOCAO->KeyList().Strings() = {QStringLiteral("0=TPED_PROMOCAO.TPED_PROMOCAO_PK"),
                                        QStringLiteral("1=TPED_PROMOCAO.TPED_NOME")};
    KP_PROMOCAO->SearchField = QStringLiteral("TPED_PROMOCAO_PK");
    KP_PROMOCAO->InfoField = QStringLiteral("TPED_NOME");
    KP_PROMOCAO->Caption = QStringLiteral("Seleção de Promoção");
    // The unit choice can change while the form is open, so the restriction is added when the
    // lookup asks for its SQL and not written into the statement above.
    KP_PROMOCAO->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        narrowToUnits(QStringLiteral("TPED_PROMOCAO.TPED_UNIDADE_FK"), sql);
    };

    lookup("QRY_CLIENTES", SQL_QRY_CLIENTES, "KP_CLIENTES", QRY_CLIENTES, KP_CLIENTES);
    column(QRY_CLIENTES, "TCLI_CLIENTE.TCLI_CLIENTE_PK", TNFieldType::LargeInt, 0,
           QStringLiteral("Código"), 0);
    column(QRY_CLIENTES, "TCLI_CLIENTE.TCLI_NOME_RAZAO", TNFieldType::String, 100,
           QStringLiteral("Nome"), 50);
    KP_CLIENTES->KeyList().Strings() = {QStringLiteral("0=TCLI_CLIENTE.TCLI_CLIENTE_PK"),
                                        QStringLiteral("1=TCLI_CLIENTE.TCLI_NOME_RAZAO")};
    KP_CLIENTES->SearchField = QStringLiteral("TCLI_CLIENTE_PK");
    KP_CLIENTES->InfoField = QStringLiteral("TCLI_NOME_RAZAO");
    KP_CLIENTES->Caption = QStringLiteral("Consulta de Clientes");
    // The unit is a column of the link table, not of the customer, which is why the query joins
    // TLNK_CLIENTE_UNIDADE even though it shows nothing from it.
    KP_CLIENTES->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        narrowToUnits(QStringLiteral("TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK"), sql);
    };

    lookup("QRY_FORNECEDOR_", SQL_QRY_FORNECEDOR, "KP_FORNECEDOR_", QRY_FORNECEDOR_,
           KP_FORNECEDOR_);
    column(QRY_FORNECEDOR_, "TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK", TNFieldType::LargeInt, 0,
           QStringLiteral("Código"), 7);
    column(QRY_FORNECEDOR_, "TFOR_FORNECEDOR.TFOR_NOME_RAZAO", TNFieldType::String, 50,
           QStringLiteral("Nome/Razão"), 40);
    column(QRY_FORNECEDOR_, "TFOR_FORNECEDOR.TFOR_TIPO_FK", TNFieldType::String, 3,
           QStringLiteral("Tipo"), 0);
    column(QRY_FORNECEDOR_, "TFOR_FORNECEDOR.TFOR_GRUPO_FK", TNFieldType::String, 3,
           QStringLiteral("Grupo"), 0);
    KP_FORNECEDOR_->KeyList().Strings() = {QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK"),
                                           QStringLiteral("1=TFOR_FORNECEDOR.TFOR_NOME_RAZAO")};
    KP_FORNECEDOR_->SearchField = QStringLiteral("TFOR_FORNECEDOR_PK");
    KP_FORNECEDOR_->InfoField = QStringLiteral("TFOR_NOME_RAZAO");
    KP_FORNECEDOR_->Caption = QStringLiteral("Consulta de Fornecedores");
    // Suppliers too are tied to units through a link table, so the condition goes on that table's
    // unit column.
    KP_FORNECEDOR_->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        narrowToUnits(QStringLiteral("TLNK_FORNECEDOR_UNIDADE.TLNK_UNIDADE_FK_PK"), sql);
    };

    TAG_TODOS_SELECIONADOS_EXCETO =
        ManNamed(new TNTagProvider(this), "TAG_TODOS_SELECIONADOS_EXCETO");
    TAG_TODOS_SELECIONADOS_EXCETO->SetCaption(QStringLiteral("Tipo de Seleção"));
    // GetProcFilter acts on S and E only: S keeps the listed suppliers and E leaves them out. T
    // adds no condition.
    TAG_TODOS_SELECIONADOS_EXCETO->TagList().Strings() = {QStringLiteral("T - Todos"),
                                                          QStringLiteral("S - Selecionados"),
                                                          QStringLiteral("E - Exceto")};
    TAG_TIPO_LAYOUT = ManNamed(new TNTagProvider(this), "TAG_TIPO_LAYOUT");
    TAG_TIPO_LAYOUT->SetCaption(QStringLiteral("Seleção do Tipo de Layout do Relatório"));
    // These letters are what Layout() returns, and orderOf, ControlChanged, GetProcFilter and
    // SetProcParams compare against them. A new or changed letter has to be followed through all
    // four.
    TAG_TIPO_LAYOUT->TagList().Strings() = {
        QStringLiteral("A - Por Promoção, Mercadoria"),
        QStringLiteral("B - Por Mercadoria, Promoção"),
        QStringLiteral("C - Por Promoção, Cliente(s) Associado(s)"),
        QStringLiteral("D - Por Promoção, Condição de Venda"),
        QStringLiteral("E - Por Cliente(s) Associado(s), Promoção"),
        QStringLiteral("F - Por Condição de Venda, Promoção"),
        QStringLiteral("G - Por Preço, Mercadoria, Estoque"),
        QStringLiteral("H - Por Promoção, Fornecedor, Mercadoria")};
    TAG_LINHA_PAGINA = ManNamed(new TNTagProvider(this), "TAG_LINHA_PAGINA");
    TAG_LINHA_PAGINA->SetCaption(QStringLiteral("Saltar Linha ou Página"));
    // orderOf tells only N from the rest, so L and P give the same row order.
    TAG_LINHA_PAGINA->TagList().Strings() = {QStringLiteral("N - Não quebra"),
                                             QStringLiteral("L - Quebra por Linha"),
                                             QStringLiteral("P - Quebra por Página")};

    // Edits.
    auto panel = [](QWidget *parent, const char *name) {
        TNPanel *p = ManPanel(parent, name);
        // The panel gets its layout at once because the code that fills it adds widgets through
        // parent->layout().
        auto *column = new QVBoxLayout(p);
        column->setContentsMargins(0, 0, 0, 0);
        parent->layout()->addWidget(p);
        return p;
    };
    auto keyList = [this](TNPanel *parent, const char *editName, const char *listName,
                          const QString &label, TNKeyProvider *provider, int length,
                          TNKeyEdit *&edit, TNDBSelection *&list) {
        parent->layout()->addWidget(ManLabel(parent, "", label));
        // edit and list are references to the form's members, so the new widgets are stored there
        // as they are made.
        edit = ManNamed(new TNKeyEdit(parent), editName);
        edit->SetMaxLength(length);
        edit->SetKeyProvider(provider);
        // The keys chosen in these lists are numbers, so typed characters go through the number
        // filter.
        edit->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        parent->layout()->addWidget(edit);
        list = ManNamed(new TNDBSelection(parent), listName);
        list->SetKeyProvider(provider);
        list->SetConfirmDelete(true);
        list->setMinimumHeight(100);
        parent->layout()->addWidget(list);
        // The handler runs long after this call has ended, so it keeps plain copies of the two
        // pointers.
        TNKeyEdit *e = edit;
        TNDBSelection *l = list;
        // A validated key is not left in the edit alone: it goes on into the list, which is what
        // the filters read.
        e->OnValidate = [this, e, l](QWidget *) { addToSelection(e, l); };
    };

    // The choice and the list have separate panels: InitSelection hides the first for a single
    // unit, and ControlChanged opens the second only for S.
    PNL_TIPO_SELECAO_UNIDADE = panel(FSelContent, "PNL_TIPO_SELECAO_UNIDADE");
    EDT_TIPO_SELECAO_UNIDADE = ManNotifyingChoiceEdit(
        this, PNL_TIPO_SELECAO_UNIDADE, "", QStringLiteral("Informar Unidade(s)"),
        "EDT_TIPO_SELECAO_UNIDADE", nullptr, TTPLChoiceCheck::ForceLetters);
    PNL_UNIDADE = panel(FSelContent, "PNL_UNIDADE");
    keyList(PNL_UNIDADE, "EDT_UNIDADE", "DBS_UNIDADE", QStringLiteral("Unidade(s)"), FKeyUnit, 2,
            EDT_UNIDADE, DBS_UNIDADE);
    // This edit needs no panel of its own, as the promotion choice applies to any layout.
    EDT_TIPO_SELECAO_PROMOCOES = ManNotifyingChoiceEdit(
        this, FSelContent, "", QStringLiteral("Informar Promoção(ões)"),
        "EDT_TIPO_SELECAO_PROMOCOES", nullptr, TTPLChoiceCheck::ForceLetters);
    PNL_PROMOCOES = panel(FSelContent, "PNL_PROMOCOES");
    keyList(PNL_PROMOCOES, "EDT_PROMOCOES", "DBS_PROMOCAO", QStringLiteral("Informar Promoção"),
            KP_PROMOCAO, 6, EDT_PROMOCOES, DBS_PROMOCAO);
    // The customer choice is in a panel because ControlChanged opens it for layout C only.
    PNL_TIPO_SELECAO_CLIENTES = panel(FSelContent, "PNL_TIPO_SELECAO_CLIENTES");
    EDT_TIPO_SELECAO_CLIENTES = ManNotifyingChoiceEdit(
        this, PNL_TIPO_SELECAO_CLIENTES, "", QStringLiteral("Informar Cliente(s)"),
        "EDT_TIPO_SELECAO_CLIENTES", nullptr, TTPLChoiceCheck::ForceLetters);
    PNL_CLIENTES = panel(FSelContent, "PNL_CLIENTES");
    keyList(PNL_CLIENTES, "EDT_CLIENTES", "DBS_CLIENTES", QStringLiteral("Cliente(s)"), KP_CLIENTES,
            10, EDT_CLIENTES, DBS_CLIENTES);
    PNL_TIPO_SELECAO_FORNECEDOR = panel(FSelContent, "PNL_TIPO_SELECAO_FORNECEDOR");
    EDT_TIPO_SELECAO_FORNECEDOR = ManNotifyingChoiceEdit(
        this, PNL_TIPO_SELECAO_FORNECEDOR, "", QStringLiteral("Seleção de Fornecedor(es)"),
        "EDT_TIPO_SELECAO_FORNECEDOR", nullptr, TTPLChoiceCheck::ForceLetters);
    // This choice has a third answer, E, so it uses the form's own tag list; the other three
    // choices get theirs from DM_TAG in InitSelection.
    EDT_TIPO_SELECAO_FORNECEDOR->SetTagProvider(TAG_TODOS_SELECIONADOS_EXCETO);
    PNL_FORNECEDOR = panel(FSelContent, "PNL_FORNECEDOR");
    keyList(PNL_FORNECEDOR, "EDT_FORNECEDOR", "DBS_FORNECEDOR", QStringLiteral("Fornecedor(es)"),
            KP_FORNECEDOR_, 6, EDT_FORNECEDOR, DBS_FORNECEDOR);
    // A change of the units voids the choices made within them.
    connect(EDT_UNIDADE, &QLineEdit::textChanged, this, [this] {
        DBS_PROMOCAO->Clear();
        DBS_CLIENTES->Clear();
        DBS_FORNECEDOR->Clear();
    });

    EDT_LISTAR_DADOS_ESTOQUE =
        ManNotifyingChoiceEdit(this, FDefContent, "", QStringLiteral("Deseja Listar Estoque?"),
                               "EDT_LISTAR_DADOS_ESTOQUE", nullptr, TTPLChoiceCheck::ForceLetters);

    EDT_TIPO_LAYOUT =
        ManNotifyingChoiceEdit(this, FCusContent, "", QStringLiteral("Layout do Relatório"),
                               "EDT_TIPO_LAYOUT", nullptr, TTPLChoiceCheck::ForceLetters);
    EDT_TIPO_LAYOUT->SetTagProvider(TAG_TIPO_LAYOUT);
    PNL_QUEBRAR_FORNECEDOR = panel(FCusContent, "PNL_QUEBRAR_FORNECEDOR");
    EDT_QUEBRAR_FORNECEDOR = ManNotifyingChoiceEdit(
        this, PNL_QUEBRAR_FORNECEDOR, "", QStringLiteral("Tipo de Quebra por Fornecedor"),
        "EDT_QUEBRAR_FORNECEDOR", nullptr, TTPLChoiceCheck::ForceLetters);
    EDT_QUEBRAR_FORNECEDOR->SetTagProvider(TAG_LINHA_PAGINA);
    // With S, GetProcFilter compares the end date with the database's CURRENT_DATE and not with
    // FBillingDate.
    EDT_LISTAR_PROMOCOES_VIGENTES = ManNotifyingChoiceEdit(
        this, FCusContent, "", QStringLiteral("Listar apenas promocões vigentes?"),
        "EDT_LISTAR_PROMOCOES_VIGENTES", nullptr, TTPLChoiceCheck::ForceLetters);
    // ControlChanged opens this panel for layout G only.
    PNL_PERC_DIFER_PRECOS_2_3 = panel(FCusContent, "PNL_PERC_DIFER_PRECOS_2_3");
    PNL_PERC_DIFER_PRECOS_2_3->layout()->addWidget(ManLabel(
        PNL_PERC_DIFER_PRECOS_2_3, "", QStringLiteral("Percentual de Acréscimo / Decréscimo")));
    EDT_PERC_DIFER_PRECOS_2_3 =
        ManNamed(new TNFloatEdit(PNL_PERC_DIFER_PRECOS_2_3), "EDT_PERC_DIFER_PRECOS_2_3");
    EDT_PERC_DIFER_PRECOS_2_3->SetBaseSize(2);
    EDT_PERC_DIFER_PRECOS_2_3->SetDecimalSize(2);
    // The percentage may be an increase or a decrease, so a minus sign has to be accepted.
    EDT_PERC_DIFER_PRECOS_2_3->SetNegative(true);
    PNL_PERC_DIFER_PRECOS_2_3->layout()->addWidget(EDT_PERC_DIFER_PRECOS_2_3);

    FReport->DocumentName = SReportName;
    FReport->ReportInfo.ReportName = SReportName;
    // Only the page length is fixed here. The width and the print mode depend on the layout and
    // are set in ValidatePanel.
    FReport->setLines(63);
    FReport->RemoveAccents = true;
    // The form prints its own header through the handlers below, so the built-in one is turned
    // off.
    FReport->DefaultHeader = false;
    FReport->AutoReset = true;
    FReport->OnPrintHeader = [this](TNTextReport &r) { FReportPrintHeader(r); };
    FReport->OnAfterPrintHeader = [this](TNTextReport &r) { FReportAfterPrintHeader(r); };
    FReport->OnPrintDetail = [this](TNTextReport &r) { FReportPrintDetail(r); };
}

void TRelCnfPromocoes::NFormCreate()
{
    TTPLReportSelectForm::NFormCreate();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FStoreName = info.UnitTradeName;
    FUnit = info.UnitID;
    TNQuery *billing = DM_PARAMS->QRY_FATURAMENTO_ATACADO_;
    // If the query cannot be opened, FBillingDate keeps the value it had, which is an invalid date
    // on a new form.
    if (OpenQuery(*billing, info.UnitID))
        FBillingDate = billing->FieldByName(QStringLiteral("TPAR_DATA_FATURAMENTO"))->AsDate();
}

void TRelCnfPromocoes::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    // Only the layout settings are registered; the choices of units, promotions, customers and
    // suppliers are not.
    FLG_->RegisterControls({EDT_TIPO_LAYOUT, EDT_QUEBRAR_FORNECEDOR, EDT_LISTAR_PROMOCOES_VIGENTES,
                            EDT_PERC_DIFER_PRECOS_2_3});
    // The tag lists are attached before the letters are set, so that each letter has a list to be
    // looked up in.
    EDT_TIPO_SELECAO_UNIDADE->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
    EDT_TIPO_SELECAO_PROMOCOES->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
    EDT_TIPO_SELECAO_CLIENTES->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
    EDT_LISTAR_DADOS_ESTOQUE->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    EDT_LISTAR_PROMOCOES_VIGENTES->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    // T selects everything, so the lists stay unused until the user changes a choice.
    for (TNTagEdit *e : {EDT_TIPO_SELECAO_UNIDADE, EDT_TIPO_SELECAO_PROMOCOES,
                         EDT_TIPO_SELECAO_CLIENTES, EDT_TIPO_SELECAO_FORNECEDOR})
        e->SetText(QStringLiteral("T"));
    for (TNDBSelection *s : {DBS_UNIDADE, DBS_PROMOCAO, DBS_CLIENTES, DBS_FORNECEDOR})
        s->Initialize();
    // With a single unit there is nothing to choose, and the choice stays on the T set above.
    PNL_TIPO_SELECAO_UNIDADE->setVisible(!FSingleUnit);
    EDT_LISTAR_DADOS_ESTOQUE->SetText(QStringLiteral("N"));
    EDT_TIPO_LAYOUT->SetText(QStringLiteral("A"));
    EDT_QUEBRAR_FORNECEDOR->SetText(QStringLiteral("N"));
    EDT_LISTAR_PROMOCOES_VIGENTES->SetText(QStringLiteral("N"));
    // The text is written with a decimal comma, as the user would type it.
    EDT_PERC_DIFER_PRECOS_2_3->SetText(QStringLiteral("0,00"));
    // Called directly because setting a text that is already there emits no textChanged, and the
    // panels would then keep their former state. This sender passes the test in ControlChanged,
    // and one pass arranges all the panels.
    ControlChanged(EDT_TIPO_LAYOUT);
}

QString TRelCnfPromocoes::Layout() const
{
    // Blanks and small letters are evened out here, so " g" counts as G and the callers can
    // compare with capitals.
    return EDT_TIPO_LAYOUT->Text().trimmed().toUpper();
}

void TRelCnfPromocoes::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    // Only these six edits affect the panels; for any other sender the work ends with the base
    // call.
    if (sender != EDT_TIPO_SELECAO_UNIDADE && sender != EDT_TIPO_SELECAO_PROMOCOES &&
        sender != EDT_TIPO_SELECAO_CLIENTES && sender != EDT_TIPO_SELECAO_FORNECEDOR &&
        sender != EDT_TIPO_LAYOUT && sender != EDT_QUEBRAR_FORNECEDOR)
        return;
    const QString layout = Layout();
    // G and H are the layouts that deal with suppliers, and they open the three supplier panels
    // together.
    const bool suppliers = layout == QLatin1String("G") || layout == QLatin1String("H");
    ExpandPanels({PNL_UNIDADE}, EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("S"), true);
    ExpandPanels({PNL_PROMOCOES}, EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("S"), true);
    ExpandPanels({PNL_TIPO_SELECAO_CLIENTES}, layout == QLatin1String("C"), false);
    // Both conditions are needed: a choice left on S while the layout moves away from C must not
    // keep the customer list open.
    ExpandPanels({PNL_CLIENTES},
                 EDT_TIPO_SELECAO_CLIENTES->Text() == QLatin1String("S") &&
                     layout == QLatin1String("C"),
                 false);
    // This call must come before the next supplier call, which reads isEnabled of
    // PNL_TIPO_SELECAO_FORNECEDOR and narrows the result. For layout G with T, the list panel is
    // opened here and closed again below.
    ExpandPanels({PNL_QUEBRAR_FORNECEDOR, PNL_TIPO_SELECAO_FORNECEDOR, PNL_FORNECEDOR}, suppliers,
                 false);
    const QString supplierType = EDT_TIPO_SELECAO_FORNECEDOR->Text();
    ExpandPanels({PNL_FORNECEDOR},
                 (supplierType == QLatin1String("S") || supplierType == QLatin1String("E")) &&
                     PNL_TIPO_SELECAO_FORNECEDOR->isEnabled(),
                 true);
    ExpandPanels({PNL_PERC_DIFER_PRECOS_2_3}, layout == QLatin1String("G"), false);
}

void TRelCnfPromocoes::addToSelection(TNKeyEdit *edit, TNDBSelection *selection)
{
    // Leaving the edit empty is no mistake, as the user may just be passing through, so nothing is
    // checked or added.
    if (edit->Text().trimmed().isEmpty())
        return;
    // The key is checked before AddKey, so that one which does not exist is refused and does not
    // reach the list.
    TPLForceValidateKeyExist(edit);
    selection->AddKey(edit);
}

void TRelCnfPromocoes::checkUnits()
{
    // Raises only when units are to be chosen and none is listed; with T the empty list is
    // correct. ValidatePanel and narrowToUnits share this test.
    RaiseValidationIf(SNenhumaUnidade,
                      EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("S") &&
                          DBS_UNIDADE->IsEmpty(),
                      EDT_UNIDADE);
}

void TRelCnfPromocoes::narrowToUnits(const QString &column, QString &sql)
{
    // Without chosen units the lookup's statement is left as it is.
    if (EDT_TIPO_SELECAO_UNIDADE->Text() != QLatin1String("S"))
        return;
    // An empty list would give IN (), which is not valid SQL, so the check has to come before the
    // text is built.
    checkUnits();
    // With units 1 and 3 chosen, the promotion lookup gets AND TPED_PROMOCAO.TPED_UNIDADE_FK IN
    // (1,3) at its end.
    sql += QStringLiteral(" AND ") + column + QStringLiteral(" IN (") +
           DBS_UNIDADE->GetValueList() + QLatin1Char(')');
}

void TRelCnfPromocoes::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel == 0) {
        // The checks go from units to promotions, customers and suppliers, so a missing unit is
        // reported before the choices that depend on it. Each letter is validated before its list
        // is judged by it.
        TPLForceValidateTag(EDT_TIPO_SELECAO_UNIDADE);
        checkUnits();
        TPLForceValidateTag(EDT_TIPO_SELECAO_PROMOCOES);
        RaiseValidationIf(SNenhumaPromocao,
                          EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("S") &&
                              DBS_PROMOCAO->IsEmpty(),
                          EDT_PROMOCOES);
        TPLForceValidateTag(EDT_TIPO_SELECAO_CLIENTES);
        RaiseValidationIf(SNenhumCliente,
                          EDT_TIPO_SELECAO_CLIENTES->Text() == QLatin1String("S") &&
                              DBS_CLIENTES->IsEmpty(),
                          EDT_CLIENTES);
        // An empty supplier list is refused for layout G with S. With E it may stay empty, which
        // means that no supplier is left out.
        RaiseValidationIf(SNenhumFornecedor,
                          Layout() == QLatin1String("G") &&
                              EDT_TIPO_SELECAO_FORNECEDOR->Text() == QLatin1String("S") &&
                              DBS_FORNECEDOR->IsEmpty(),
                          EDT_FORNECEDOR);
    } else if (panel == 2) {
        // The layout must be valid before the next lines derive the page from it.
        TPLForceValidateTag(EDT_TIPO_LAYOUT);
        const bool priceList = Layout() == QLatin1String("G");
        // Layout G is narrow and prints 95 columns in condensed type. The others need 156 columns
        // and so the smaller type; width and print mode have to be changed together.
        FReport->setColumns(priceList ? 95 : 156);
        FReport->PrintMode = priceList ? pmCondensed : pmSuperCondensed;
    }
}

void TRelCnfPromocoes::GetProcFilter(QString &text)
{
    // The text is built from nothing on each call, so conditions from an earlier run cannot
    // remain. Each part starts with AND, which makes the result the tail of a WHERE and not a
    // clause in itself.
    text.clear();
    const QString layout = Layout();
    if (EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("S")) {
        text += QStringLiteral(" AND (TPED_PROMOCAO.TPED_UNIDADE_FK IN (") +
                DBS_UNIDADE->GetValueList() + QStringLiteral("))");
    } else {
        // Without a choice the report is still held to the units of the user. This list brings its
        // own brackets, unlike GetValueList, so (1,2) gives IN (1,2) with none added around it.
        QString units;
        GetUserUnitList(units);
        text +=
            QStringLiteral(" AND (TPED_PROMOCAO.TPED_UNIDADE_FK IN ") + units + QLatin1Char(')');
    }
    if (EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("S"))
        text += QStringLiteral(" AND (TPED_PROMOCAO.TPED_PROMOCAO_PK IN (") +
                DBS_PROMOCAO->GetValueList() + QStringLiteral("))");
    // The customer condition names a column of TLNK_PROMOCAO_CLIENTE, so it is added for the
    // customer layouts C and E only. A list left over from another layout has no effect.
    if ((layout == QLatin1String("C") || layout == QLatin1String("E")) &&
        EDT_TIPO_SELECAO_CLIENTES->Text() == QLatin1String("S"))
        text += QStringLiteral(" AND (TLNK_PROMOCAO_CLIENTE.TLNK_CLIENTE_FK_PK IN (") +
                DBS_CLIENTES->GetValueList() + QStringLiteral("))");
    // Only the goods layouts by supplier narrow by supplier.
    const QString supplierType = EDT_TIPO_SELECAO_FORNECEDOR->Text();
    // The test for an empty list keeps IN () and NOT IN () out of the SQL. With no suppliers
    // listed, no supplier condition is added.
    if ((layout == QLatin1String("G") || layout == QLatin1String("H")) &&
        !DBS_FORNECEDOR->IsEmpty()) {
        if (supplierType == QLatin1String("S"))
            text += QStringLiteral(" AND (TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK IN (") +
                    DBS_FORNECEDOR->GetValueList() + QStringLiteral("))");
        else if (supplierType == QLatin1String("E"))
            text += QStringLiteral(" AND (TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK NOT IN (") +
                    DBS_FORNECEDOR->GetValueList() + QStringLiteral("))");
    }
    // A promotion ending today is still current.
    if (EDT_LISTAR_PROMOCOES_VIGENTES->Text() == QLatin1String("S"))
        text += QStringLiteral(" AND (TPED_PROMOCAO.TPED_DATA_FINAL >= CURRENT_DATE) ");
    // The layout and the kind of break are settled by now, so the sort order is renewed here,
    // along with the filter that belongs to it.
    FKO_->KeyList().Strings() = {orderOf(layout, EDT_QUEBRAR_FORNECEDOR->Text())};
}

void TRelCnfPromocoes::SetProcParams(const QString &filter)
{
    const QString layout = Layout();
    // The length is tested because contains() is also true for an empty text and for a run such as
    // AB. D and F are not among the letters and give false.
    const bool prepared = layout.size() == 1 && QStringLiteral("ABCEGH").contains(layout);
    // A layout outside that set is passed as null, not as its letter.
    FSP_->SetParam(QStringLiteral("PI_LAYOUT"), prepared ? QVariant(layout) : QVariant());
    FSP_->SetParam(QStringLiteral("PI_WHERE_PROCESS"), filter);
    // The message is an output of the procedure. It starts as null, so the answer to one run is
    // not taken for that of the next.
    FSP_->SetParam(QStringLiteral("PO_MENSAGEM"), QVariant());
}

bool TRelCnfPromocoes::RunProcedure()
{
    // The result of the base call is kept aside, because the message has to be judged before the
    // caller may rely on it.
    const bool found = TTPLReportSelectForm::RunProcedure();
    const QString message = FSP_->ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
    // T is the only answer taken as success. Any other text, an empty one included, is raised as
    // the error message.
    if (message != QLatin1String("T")) {
        // The wait dialog is hidden first, because raising leaves this method and the dialog would
        // otherwise stay over the message.
        Wait.Hide();
        // The condition is simply true, since the test was made above, and no control is named
        // because the failure belongs to none of the edits.
        RaiseValidationIf(message, true, nullptr);
    }
    return found;
}
