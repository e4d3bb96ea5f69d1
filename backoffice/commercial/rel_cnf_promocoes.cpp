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

const QString SQL_FQS = QStringLiteral("SELECT RREL_CNF_PROMOCAO.* FROM RREL_CNF_PROMOCAO");
const QString SQL_QRY_PROMOCAO =
    QStringLiteral("SELECT TPED_PROMOCAO.TPED_PROMOCAO_PK, TPED_PROMOCAO.TPED_NOME "
                   "FROM TPED_PROMOCAO WHERE 1 = 1");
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
const QString SBlockCaption =
    QStringLiteral("Qtde.Min.Ped Vlr.Min.Ped. *---- Virgencia ----* Tipo             Val.Cli. "
                   "Val.C.Venda Ap.Var.Prc Dis.ICMS.Subst Pg.Pr.Und.");

// The column titles of each layout.
const QString STitleA = QStringLiteral(
    "F Cod.Merc  Descricao                              Uf Referencia                 Qtde.Min  "
    "      Qtde.Max Prc.Cad. Prc.Prom  %Desc Pre.Un Fornecedor       ");
const QString STitleB = QStringLiteral(
    "F Cod.Merc  Descricao            Uf  Refere. Fornecedor   Promocao            Qtde.Min     "
    "   Qtde.Max Prc.Cad. Prc.Prom  %Desc Pre.Un *---- Virgencia ----*");
const QString STitleC = QStringLiteral(
    "Cod.Cliente Nome Razao                             Nome Fantasia                            "
    "Vend Nome Vendedor             Cep.Cid. Municipio               ");
const QString STitleD = QStringLiteral(
    "Cod.   Nome Condicao Venda              Dt.Vencimento V.Normal Prevenda V.Prom. Ativa");
const QString STitleE = QStringLiteral(
    "Cod.Cliente Nome Razao                    Nome Fantasia          Vend Nome             "
    "Cep.Cid. Municipio   Promocao                   *---- Virgencia ----*");
const QString STitleF = QStringLiteral(
    "Cod.   Nome Condicao Venda              Dt.Vencimento V.Normal Prevenda V.Prom. Ativa "
    "Promocao                                         *---- Virgencia ----*");
const QString STitleG1 = QStringLiteral(
    "                                                                 Preco    Preco");
const QString STitleG2 = QStringLiteral(
    "Descrição Mercadoria                        UnF        Cod.Merc  Unit.    Venda");
const QString STitleG2Stock =
    QStringLiteral("Descrição Mercadoria                        UnF        Cod.Merc  Unit.    "
                   "Venda       Estoque");
const QString STitleH = QStringLiteral(
    "Un Cod.Merc  Descricao                                      Unf Referencia                "
    "Prc. Cad         Prc. Prom   ");

// The row order of each layout (key line 0 of FKO_).
QString orderOf(const QString &layout, const QString &breakType)
{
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
    for (QString &f : fields)
        f.prepend(QStringLiteral("RREL_CNF_PROMOCAO."));
    return QStringLiteral("0=") + fields.join(QLatin1Char(':'));
}

// Display format and width of the report columns ("" for no format).
struct ColumnFormat
{
    const char *name;
    const char *format;
    int width;
};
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
    return QLatin1String(column) + QString::number(n);
}

// `amount` / `divisor` rounded half away from zero to four decimals; 0 for a zero divisor.
TCurrency divided(TCurrency amount, TCurrency divisor)
{
    if (divisor.Scaled() == 0)
        return TCurrency();
    const __int128 num = __int128(amount.Scaled()) * TCurrency::Scale;
    const __int128 den = divisor.Scaled();
    __int128 q = num / den;
    const __int128 r = num % den;
    if ((r < 0 ? -r : r) * 2 >= (den < 0 ? -den : den))
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    return TCurrency::FromScaled(qint64(q));
}

// Two decimals with the decimal comma, at least `width` wide ("%6.2f").
QString fixed2(TCurrency value, int width)
{
    return value.Round(2).ToText(2, false).rightJustified(width);
}

QString aligned(const QString &text, int width)
{
    QString out;
    AlignText(text, width, 1, out, false);
    return out;
}

} // namespace

TRelCnfPromocoes::TRelCnfPromocoes(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfPromocoes"));
    setWindowTitle(SCaption);
    FUseDefault = true;
    FUseLocalParams = true;
    FUseProcedure = true;
    FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(), QStringLiteral("PREL_CNF_PROMOCAO"));
    FLG_->FileName = QStringLiteral("RelCnfPromocoes.ini");

    FQS_->SetSQL(SQL_FQS);
    for (const ColumnFormat &c : Formats) {
        TNField *f = FQS_->AddField(QLatin1String(c.name), TNFieldType::String);
        f->SetOrigin(QStringLiteral("RREL_CNF_PROMOCAO.") + QLatin1String(c.name));
        f->SetDisplayFormat(QLatin1String(c.format));
        f->SetDisplayWidth(c.width);
    }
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
    FKO_->KeyList().Strings() = {orderOf(QStringLiteral("A"), QStringLiteral("N"))};

    // Lookups.
    auto lookup = [this](const char *queryName, const QString &sql, const char *providerName,
                         TNQuery *&query, TNKeyProvider *&provider) {
        query = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        provider = ManNamed(new TNKeyProvider(this), providerName);
        provider->SetQuery(query);
    };
    auto column = [](TNQuery *query, const char *name, TNFieldType type, int size,
                     const QString &label, int width) {
        TNField *f = query->AddField(QLatin1String(name).mid(QLatin1String(name).indexOf('.') + 1),
                                     type, size);
        f->SetOrigin(QLatin1String(name));
        f->SetDisplayLabel(label);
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
    KP_FORNECEDOR_->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        narrowToUnits(QStringLiteral("TLNK_FORNECEDOR_UNIDADE.TLNK_UNIDADE_FK_PK"), sql);
    };

    TAG_TODOS_SELECIONADOS_EXCETO =
        ManNamed(new TNTagProvider(this), "TAG_TODOS_SELECIONADOS_EXCETO");
    TAG_TODOS_SELECIONADOS_EXCETO->SetCaption(QStringLiteral("Tipo de Seleção"));
    TAG_TODOS_SELECIONADOS_EXCETO->TagList().Strings() = {QStringLiteral("T - Todos"),
                                                          QStringLiteral("S - Selecionados"),
                                                          QStringLiteral("E - Exceto")};
    TAG_TIPO_LAYOUT = ManNamed(new TNTagProvider(this), "TAG_TIPO_LAYOUT");
    TAG_TIPO_LAYOUT->SetCaption(QStringLiteral("Seleção do Tipo de Layout do Relatório"));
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
    TAG_LINHA_PAGINA->TagList().Strings() = {QStringLiteral("N - Não quebra"),
                                             QStringLiteral("L - Quebra por Linha"),
                                             QStringLiteral("P - Quebra por Página")};

    // Edits.
    auto panel = [](QWidget *parent, const char *name) {
        TNPanel *p = ManPanel(parent, name);
        auto *column = new QVBoxLayout(p);
        column->setContentsMargins(0, 0, 0, 0);
        parent->layout()->addWidget(p);
        return p;
    };
    auto tagEdit = [this](QWidget *parent, const char *name, const QString &label) {
        parent->layout()->addWidget(ManLabel(parent, "", label));
        auto *e = ManNamed(new TNTagEdit(parent), name);
        e->SetMaxLength(1);
        e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterLetter(s, k); };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
        e->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
        e->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
        connect(e, &QLineEdit::textChanged, this, [this, e] { TPLControlChange(e); });
        parent->layout()->addWidget(e);
        return e;
    };
    auto keyList = [this](TNPanel *parent, const char *editName, const char *listName,
                          const QString &label, TNKeyProvider *provider, int length,
                          TNKeyEdit *&edit, TNDBSelection *&list) {
        parent->layout()->addWidget(ManLabel(parent, "", label));
        edit = ManNamed(new TNKeyEdit(parent), editName);
        edit->SetMaxLength(length);
        edit->SetKeyProvider(provider);
        edit->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        parent->layout()->addWidget(edit);
        list = ManNamed(new TNDBSelection(parent), listName);
        list->SetKeyProvider(provider);
        list->SetConfirmDelete(true);
        list->setMinimumHeight(100);
        parent->layout()->addWidget(list);
        TNKeyEdit *e = edit;
        TNDBSelection *l = list;
        e->OnValidate = [this, e, l](QWidget *) { addToSelection(e, l); };
    };

    PNL_TIPO_SELECAO_UNIDADE = panel(FSelContent, "PNL_TIPO_SELECAO_UNIDADE");
    EDT_TIPO_SELECAO_UNIDADE = tagEdit(PNL_TIPO_SELECAO_UNIDADE, "EDT_TIPO_SELECAO_UNIDADE",
                                       QStringLiteral("Informar Unidade(s)"));
    PNL_UNIDADE = panel(FSelContent, "PNL_UNIDADE");
    keyList(PNL_UNIDADE, "EDT_UNIDADE", "DBS_UNIDADE", QStringLiteral("Unidade(s)"), FKeyUnit, 2,
            EDT_UNIDADE, DBS_UNIDADE);
    EDT_TIPO_SELECAO_PROMOCOES = tagEdit(FSelContent, "EDT_TIPO_SELECAO_PROMOCOES",
                                         QStringLiteral("Informar Promoção(ões)"));
    PNL_PROMOCOES = panel(FSelContent, "PNL_PROMOCOES");
    keyList(PNL_PROMOCOES, "EDT_PROMOCOES", "DBS_PROMOCAO", QStringLiteral("Informar Promoção"),
            KP_PROMOCAO, 6, EDT_PROMOCOES, DBS_PROMOCAO);
    PNL_TIPO_SELECAO_CLIENTES = panel(FSelContent, "PNL_TIPO_SELECAO_CLIENTES");
    EDT_TIPO_SELECAO_CLIENTES = tagEdit(PNL_TIPO_SELECAO_CLIENTES, "EDT_TIPO_SELECAO_CLIENTES",
                                        QStringLiteral("Informar Cliente(s)"));
    PNL_CLIENTES = panel(FSelContent, "PNL_CLIENTES");
    keyList(PNL_CLIENTES, "EDT_CLIENTES", "DBS_CLIENTES", QStringLiteral("Cliente(s)"), KP_CLIENTES,
            10, EDT_CLIENTES, DBS_CLIENTES);
    PNL_TIPO_SELECAO_FORNECEDOR = panel(FSelContent, "PNL_TIPO_SELECAO_FORNECEDOR");
    EDT_TIPO_SELECAO_FORNECEDOR =
        tagEdit(PNL_TIPO_SELECAO_FORNECEDOR, "EDT_TIPO_SELECAO_FORNECEDOR",
                QStringLiteral("Seleção de Fornecedor(es)"));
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
        tagEdit(FDefContent, "EDT_LISTAR_DADOS_ESTOQUE", QStringLiteral("Deseja Listar Estoque?"));

    EDT_TIPO_LAYOUT =
        tagEdit(FCusContent, "EDT_TIPO_LAYOUT", QStringLiteral("Layout do Relatório"));
    EDT_TIPO_LAYOUT->SetTagProvider(TAG_TIPO_LAYOUT);
    PNL_QUEBRAR_FORNECEDOR = panel(FCusContent, "PNL_QUEBRAR_FORNECEDOR");
    EDT_QUEBRAR_FORNECEDOR = tagEdit(PNL_QUEBRAR_FORNECEDOR, "EDT_QUEBRAR_FORNECEDOR",
                                     QStringLiteral("Tipo de Quebra por Fornecedor"));
    EDT_QUEBRAR_FORNECEDOR->SetTagProvider(TAG_LINHA_PAGINA);
    EDT_LISTAR_PROMOCOES_VIGENTES = tagEdit(FCusContent, "EDT_LISTAR_PROMOCOES_VIGENTES",
                                            QStringLiteral("Listar apenas promocões vigentes?"));
    PNL_PERC_DIFER_PRECOS_2_3 = panel(FCusContent, "PNL_PERC_DIFER_PRECOS_2_3");
    PNL_PERC_DIFER_PRECOS_2_3->layout()->addWidget(ManLabel(
        PNL_PERC_DIFER_PRECOS_2_3, "", QStringLiteral("Percentual de Acréscimo / Decréscimo")));
    EDT_PERC_DIFER_PRECOS_2_3 =
        ManNamed(new TNFloatEdit(PNL_PERC_DIFER_PRECOS_2_3), "EDT_PERC_DIFER_PRECOS_2_3");
    EDT_PERC_DIFER_PRECOS_2_3->SetBaseSize(2);
    EDT_PERC_DIFER_PRECOS_2_3->SetDecimalSize(2);
    EDT_PERC_DIFER_PRECOS_2_3->SetNegative(true);
    PNL_PERC_DIFER_PRECOS_2_3->layout()->addWidget(EDT_PERC_DIFER_PRECOS_2_3);

    FReport->DocumentName = SReportName;
    FReport->ReportInfo.ReportName = SReportName;
    FReport->setLines(63);
    FReport->RemoveAccents = true;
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
    if (OpenQuery(*billing, info.UnitID))
        FBillingDate = billing->FieldByName(QStringLiteral("TPAR_DATA_FATURAMENTO"))->AsDate();
}

void TRelCnfPromocoes::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    FLG_->RegisterControls({EDT_TIPO_LAYOUT, EDT_QUEBRAR_FORNECEDOR, EDT_LISTAR_PROMOCOES_VIGENTES,
                            EDT_PERC_DIFER_PRECOS_2_3});
    EDT_TIPO_SELECAO_UNIDADE->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
    EDT_TIPO_SELECAO_PROMOCOES->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
    EDT_TIPO_SELECAO_CLIENTES->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
    EDT_LISTAR_DADOS_ESTOQUE->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    EDT_LISTAR_PROMOCOES_VIGENTES->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    for (TNTagEdit *e : {EDT_TIPO_SELECAO_UNIDADE, EDT_TIPO_SELECAO_PROMOCOES,
                         EDT_TIPO_SELECAO_CLIENTES, EDT_TIPO_SELECAO_FORNECEDOR})
        e->SetText(QStringLiteral("T"));
    for (TNDBSelection *s : {DBS_UNIDADE, DBS_PROMOCAO, DBS_CLIENTES, DBS_FORNECEDOR})
        s->Initialize();
    PNL_TIPO_SELECAO_UNIDADE->setVisible(!FSingleUnit);
    EDT_LISTAR_DADOS_ESTOQUE->SetText(QStringLiteral("N"));
    EDT_TIPO_LAYOUT->SetText(QStringLiteral("A"));
    EDT_QUEBRAR_FORNECEDOR->SetText(QStringLiteral("N"));
    EDT_LISTAR_PROMOCOES_VIGENTES->SetText(QStringLiteral("N"));
    EDT_PERC_DIFER_PRECOS_2_3->SetText(QStringLiteral("0,00"));
    ControlChanged(EDT_TIPO_LAYOUT);
}

QString TRelCnfPromocoes::Layout() const
{
    return EDT_TIPO_LAYOUT->Text().trimmed().toUpper();
}

void TRelCnfPromocoes::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    if (sender != EDT_TIPO_SELECAO_UNIDADE && sender != EDT_TIPO_SELECAO_PROMOCOES &&
        sender != EDT_TIPO_SELECAO_CLIENTES && sender != EDT_TIPO_SELECAO_FORNECEDOR &&
        sender != EDT_TIPO_LAYOUT && sender != EDT_QUEBRAR_FORNECEDOR)
        return;
    const QString layout = Layout();
    const bool suppliers = layout == QLatin1String("G") || layout == QLatin1String("H");
    ExpandPanels({PNL_UNIDADE}, EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("S"), true);
    ExpandPanels({PNL_PROMOCOES}, EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("S"), true);
    ExpandPanels({PNL_TIPO_SELECAO_CLIENTES}, layout == QLatin1String("C"), false);
    ExpandPanels({PNL_CLIENTES},
                 EDT_TIPO_SELECAO_CLIENTES->Text() == QLatin1String("S") &&
                     layout == QLatin1String("C"),
                 false);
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
    if (edit->Text().trimmed().isEmpty())
        return;
    TPLForceValidateKeyExist(edit);
    selection->AddKey(edit);
}

void TRelCnfPromocoes::checkUnits()
{
    RaiseValidationIf(SNenhumaUnidade,
                      EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("S") &&
                          DBS_UNIDADE->IsEmpty(),
                      EDT_UNIDADE);
}

void TRelCnfPromocoes::narrowToUnits(const QString &column, QString &sql)
{
    if (EDT_TIPO_SELECAO_UNIDADE->Text() != QLatin1String("S"))
        return;
    checkUnits();
    sql += QStringLiteral(" AND ") + column + QStringLiteral(" IN (") +
           DBS_UNIDADE->GetValueList() + QLatin1Char(')');
}

void TRelCnfPromocoes::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel == 0) {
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
        RaiseValidationIf(SNenhumFornecedor,
                          Layout() == QLatin1String("G") &&
                              EDT_TIPO_SELECAO_FORNECEDOR->Text() == QLatin1String("S") &&
                              DBS_FORNECEDOR->IsEmpty(),
                          EDT_FORNECEDOR);
    } else if (panel == 2) {
        TPLForceValidateTag(EDT_TIPO_LAYOUT);
        const bool priceList = Layout() == QLatin1String("G");
        FReport->setColumns(priceList ? 95 : 156);
        FReport->PrintMode = priceList ? pmCondensed : pmSuperCondensed;
    }
}

void TRelCnfPromocoes::GetProcFilter(QString &text)
{
    text.clear();
    const QString layout = Layout();
    if (EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("S")) {
        text += QStringLiteral(" AND (TPED_PROMOCAO.TPED_UNIDADE_FK IN (") +
                DBS_UNIDADE->GetValueList() + QStringLiteral("))");
    } else {
        QString units;
        GetUserUnitList(units);
        text +=
            QStringLiteral(" AND (TPED_PROMOCAO.TPED_UNIDADE_FK IN ") + units + QLatin1Char(')');
    }
    if (EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("S"))
        text += QStringLiteral(" AND (TPED_PROMOCAO.TPED_PROMOCAO_PK IN (") +
                DBS_PROMOCAO->GetValueList() + QStringLiteral("))");
    if ((layout == QLatin1String("C") || layout == QLatin1String("E")) &&
        EDT_TIPO_SELECAO_CLIENTES->Text() == QLatin1String("S"))
        text += QStringLiteral(" AND (TLNK_PROMOCAO_CLIENTE.TLNK_CLIENTE_FK_PK IN (") +
                DBS_CLIENTES->GetValueList() + QStringLiteral("))");
    // Only the goods layouts by supplier narrow by supplier.
    const QString supplierType = EDT_TIPO_SELECAO_FORNECEDOR->Text();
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
    FKO_->KeyList().Strings() = {orderOf(layout, EDT_QUEBRAR_FORNECEDOR->Text())};
}

void TRelCnfPromocoes::SetProcParams(const QString &filter)
{
    const QString layout = Layout();
    const bool prepared = layout.size() == 1 && QStringLiteral("ABCEGH").contains(layout);
    FSP_->SetParam(QStringLiteral("PI_LAYOUT"), prepared ? QVariant(layout) : QVariant());
    FSP_->SetParam(QStringLiteral("PI_WHERE_PROCESS"), filter);
    FSP_->SetParam(QStringLiteral("PO_MENSAGEM"), QVariant());
}

bool TRelCnfPromocoes::RunProcedure()
{
    const bool found = TTPLReportSelectForm::RunProcedure();
    const QString message = FSP_->ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
    if (message != QLatin1String("T")) {
        Wait.Hide();
        RaiseValidationIf(message, true, nullptr);
    }
    return found;
}

QString TRelCnfPromocoes::field(const char *name) const
{
    return FQS_->FieldByName(QLatin1String(name))->AsString();
}

QString TRelCnfPromocoes::fieldText(const char *name) const
{
    return FieldText(*FQS_->FieldByName(QLatin1String(name)), true);
}

QString TRelCnfPromocoes::goodsCode() const
{
    return FormatMercCode(FQS_->FieldByName(QStringLiteral("RREL_CODIGO_PRI_FK_PK"))->AsInteger(),
                          FQS_->FieldByName(QStringLiteral("RREL_CODIGO_SEC_FK_PK"))->AsInteger(),
                          FUnit);
}

void TRelCnfPromocoes::FReportPrintHeader(TNTextReport &report)
{
    const int columns = report.Columns();
    const QString rule(columns, QLatin1Char('-'));
    const QString title =
        FStoreName + QStringLiteral(" - ") + SReportName.toUpper() + QStringLiteral(" - ") +
        QStringLiteral("DATA: ") + FBillingDate.toString(QStringLiteral("dd/MM/yyyy")) +
        QStringLiteral("  HORA: ") + Clock::now().toString(QStringLiteral("HH:mm:ss")) +
        QStringLiteral("  PAGINA: ") + QString::number(report.PageNumber());
    report.WriteText(report.CurrentLine(), 0, rule);
    report.WriteText(report.CurrentLine() + 1, 0, CenterText(title, columns));
    report.WriteText(report.CurrentLine() + 1, 0, rule);

    const bool units = EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("S");
    const bool promotions = EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("S");
    if (EDT_TIPO_SELECAO_UNIDADE->Text() == QLatin1String("T") &&
        EDT_TIPO_SELECAO_PROMOCOES->Text() == QLatin1String("T"))
        return;
    QString selection;
    if (units)
        selection +=
            QStringLiteral("Unidade(s): ") + DBS_UNIDADE->GetValueList() + QStringLiteral(" - ");
    if (promotions)
        selection += QStringLiteral("Promocao(oes): ") + DBS_PROMOCAO->GetValueList() +
                     QStringLiteral(" - ");
    selection.chop(3);
    TArrayFormat lines;
    WrapText(selection, 130, 3, lines);
    for (const QString &line : std::as_const(lines)) {
        report.WriteText(report.CurrentLine() + 1, 0, line);
        report.WriteText(report.CurrentLine() + 1, 0, QString());
    }
}

void TRelCnfPromocoes::FReportAfterPrintHeader(TNTextReport &report)
{
    const QString layout = Layout();
    const auto next = [&report](const QString &text) {
        report.WriteText(report.CurrentLine() + 1, 0, text);
    };
    if (layout == QLatin1String("A"))
        next(STitleA);
    else if (layout == QLatin1String("B"))
        next(STitleB);
    else if (layout == QLatin1String("C"))
        next(STitleC);
    else if (layout == QLatin1String("D"))
        next(STitleD), next(QString(84, QLatin1Char('-')));
    else if (layout == QLatin1String("E"))
        next(STitleE);
    else if (layout == QLatin1String("F"))
        next(STitleF);
    else if (layout == QLatin1String("G"))
        next(STitleG1),
            next(EDT_LISTAR_DADOS_ESTOQUE->Text() == QLatin1String("S") ? STitleG2Stock : STitleG2);
    else if (layout == QLatin1String("H"))
        next(STitleH);
    if (layout != QLatin1String("D"))
        next(QString(report.Columns(), QLatin1Char('-')));
}

void TRelCnfPromocoes::printPromotionBlock(TNTextReport &report, bool first)
{
    if (!first)
        report.WriteText(report.CurrentLine() + 1, 0, QString(report.Columns(), QLatin1Char('-')));
    report.WriteText(report.CurrentLine() + 2, 2,
                     QStringLiteral("Promocao: ") + field("RREL_PROMOCAO_PK") +
                         QStringLiteral(" - ") + field("RREL_NOME_PROMOCAO"));
    report.WriteText(report.CurrentLine() + 1, 5, SBlockCaption);
    const int line = report.CurrentLine() + 1;
    const std::pair<const char *, int> values[] = {{"RREL_UNIDADES_MINIMA_PEDIDO", 8},
                                                   {"RREL_VALOR_MINIMO_PEDIDO", 21},
                                                   {"RREL_DATA_INICIAL", 31},
                                                   {"RREL_DATA_FINAL", 42},
                                                   {"RREL_TIPO_PROMOCAO", 53},
                                                   {"RREL_TODOS_CLIENTES", 70},
                                                   {"RREL_TODAS_CONDICOES_VENDA", 79},
                                                   {"RREL_VARIACOES_COND_VENDA", 91},
                                                   {"RREL_DISPENSA_RESSARC_SUBST", 102},
                                                   {"RREL_PAGAMENTO_PREMIACAO", 117}};
    for (const auto &[name, column] : values)
        report.WriteText(line, column, fieldText(name));
    report.WriteText(report.CurrentLine() + 1, 0, QString());
}

// Bands 2 to 5 of the current row, each on a line of its own when its limit (rounded) reaches 1,
// numbered on from the band-1 line; `columns`: minimum, limit, price, discount, award.
void TRelCnfPromocoes::printBands(TNTextReport &report, const QList<int> &columns)
{
    int number = 1;
    for (int n = 2; n <= 5; ++n) {
        const TCurrency limit =
            FQS_->FieldByName(band("RREL_QTDE_LIMITE_FAIXA", n))->AsCurrency().Round(0);
        if (limit < TCurrency::FromUnits(1))
            continue;
        const int line = report.CurrentLine() + 1;
        report.WriteText(line, 0, QString::number(++number));
        const char *names[] = {"RREL_QTDE_MINIMA_FAIXA", "RREL_QTDE_LIMITE_FAIXA",
                               "RREL_PRECO_FAIXA", "RREL_DESCONTO_FAIXA",
                               "RREL_PREMIO_UNIDADE_FAIXA"};
        for (int i = 0; i < 5; ++i)
            report.WriteText(line, columns.at(i),
                             FieldText(*FQS_->FieldByName(band(names[i], n)), true));
    }
}

void TRelCnfPromocoes::FReportPrintDetail(TNTextReport &report)
{
    const QString layout = Layout();
    if (layout == QLatin1String("G")) {
        printLayoutG(report);
    } else if (layout == QLatin1String("H")) {
        printLayoutH(report);
    } else if (layout != QLatin1String("D") && layout != QLatin1String("F")) {
        QString previousPromotion, previousGoods;
        bool first = true;
        for (; !FQS_->Eof(); FQS_->Next()) {
            const QString promotion = field("RREL_PROMOCAO_PK");
            const QString goods = field("RREL_CODIGO_PRI_FK_PK");
            if (field("RREL_FLAG") == QLatin1String("0")) {
                if ((layout == QLatin1String("A") || layout == QLatin1String("C")) &&
                    promotion != previousPromotion)
                    printPromotionBlock(report, first);
                const int line = report.CurrentLine() + 1;
                if (layout == QLatin1String("A")) {
                    report.WriteText(line, 0, QStringLiteral("1"));
                    report.WriteText(line, 2, AlignRightText(goodsCode(), 9));
                    report.WriteText(line, 12, fieldText("RREL_NOME_MERC"));
                    report.WriteText(line, 51, fieldText("RREL_UNIDADE_FISICA_FK"));
                    report.WriteText(line, 54, fieldText("RREL_REFERENCIA"));
                    report.WriteText(line, 138, fieldText("RREL_FORNECEDOR_PRINCIPAL_FK"));
                    report.WriteText(line, 143,
                                     QLatin1Char('-') + field("RREL_NOME_RAZAO_FORNECEDOR"));
                    report.WriteText(line, 74, fieldText("RREL_QTDE_MINIMA_FAIXA1"));
                    report.WriteText(line, 90, fieldText("RREL_QTDE_LIMITE_FAIXA1"));
                    report.WriteText(line, 107, fieldText("RREL_PRC_CADASTRO"));
                    report.WriteText(line, 115, fieldText("RREL_PRECO_FAIXA1"));
                    report.WriteText(line, 125, fieldText("RREL_DESCONTO_FAIXA1"));
                    report.WriteText(line, 131, fieldText("RREL_PREMIO_UNIDADE_FAIXA1"));
                    printBands(report, {74, 90, 115, 125, 131});
                } else if (layout == QLatin1String("B")) {
                    report.WriteText(line, 0, QStringLiteral("1"));
                    if (goods != previousGoods) {
                        report.WriteText(line, 2, AlignRightText(goodsCode(), 9));
                        report.WriteText(line, 12, fieldText("RREL_NOME_MERC"), 19);
                        report.WriteText(line, 33, fieldText("RREL_UNIDADE_FISICA_FK"));
                        report.WriteText(line, 37, fieldText("RREL_REFERENCIA"), 7);
                        report.WriteText(line, 45, fieldText("RREL_FORNECEDOR_PRINCIPAL_FK"));
                        report.WriteText(line, 50,
                                         QLatin1Char('-') + field("RREL_NOME_RAZAO_FORNECEDOR"), 7);
                    }
                    report.WriteText(line, 59, fieldText("RREL_PROMOCAO_PK"));
                    report.WriteText(line, 63, QLatin1Char('-') + field("RREL_NOME_PROMOCAO"), 7);
                    report.WriteText(line, 135, fieldText("RREL_DATA_INICIAL"));
                    report.WriteText(line, 146, fieldText("RREL_DATA_FINAL"));
                    report.WriteText(line, 104, fieldText("RREL_PRC_CADASTRO"));
                    report.WriteText(line, 71, fieldText("RREL_QTDE_MINIMA_FAIXA1"));
                    report.WriteText(line, 87, fieldText("RREL_QTDE_LIMITE_FAIXA1"));
                    report.WriteText(line, 112, fieldText("RREL_PRECO_FAIXA1"));
                    report.WriteText(line, 122, fieldText("RREL_DESCONTO_FAIXA1"));
                    report.WriteText(line, 128, fieldText("RREL_PREMIO_UNIDADE_FAIXA1"));
                    printBands(report, {71, 87, 112, 122, 128});
                } else if (layout == QLatin1String("C")) {
                    report.WriteText(line, 0, fieldText("RREL_COD_CLIENTE"));
                    report.WriteText(line, 12, fieldText("RREL_NOME_CLIENTE"), 40);
                    report.WriteText(line, 51, fieldText("RREL_NOME_FANTASIA_CLIENTE"), 40);
                    report.WriteText(line, 93, fieldText("RREL_COD_VENDEDOR"), 4);
                    report.WriteText(line, 98, fieldText("RREL_NOME_VENDEDOR"), 24);
                    report.WriteText(line, 123, fieldText("RREL_CEP_CLIENTE"), 8);
                    report.WriteText(line, 132, fieldText("RREL_NOME_MUNICIPIO"), 25);
                } else if (layout == QLatin1String("E")) {
                    report.WriteText(line, 0, fieldText("RREL_COD_CLIENTE"));
                    report.WriteText(line, 12, fieldText("RREL_NOME_CLIENTE"), 29);
                    report.WriteText(line, 42, fieldText("RREL_NOME_FANTASIA_CLIENTE"), 22);
                    report.WriteText(line, 65, fieldText("RREL_COD_VENDEDOR"), 4);
                    report.WriteText(line, 70, QLatin1Char('-') + field("RREL_NOME_VENDEDOR"), 16);
                    report.WriteText(line, 87, fieldText("RREL_CEP_CLIENTE"), 8);
                    report.WriteText(line, 96, fieldText("RREL_NOME_MUNICIPIO"), 12);
                    report.WriteText(line, 109, fieldText("RREL_PROMOCAO_PK"));
                    report.WriteText(line, 112, QLatin1Char('-') + field("RREL_NOME_PROMOCAO"), 22);
                    report.WriteText(line, 135, fieldText("RREL_DATA_INICIAL"));
                    report.WriteText(line, 146, fieldText("RREL_DATA_FINAL"));
                }
            }
            previousPromotion = promotion;
            previousGoods = goods;
            first = false;
        }
    }
    report.WriteText(report.CurrentLine() + 2, 0,
                     QStringLiteral("-----Fim") +
                         QString(layout == QLatin1String("E") ? 100 : 50, QLatin1Char('-')));
}

void TRelCnfPromocoes::printLayoutG(TNTextReport &report)
{
    const bool stock = EDT_LISTAR_DADOS_ESTOQUE->Text() == QLatin1String("S");
    const QString breakType = EDT_QUEBRAR_FORNECEDOR->Text();
    TCurrency percent;
    const bool adjust = TCurrency::TryFromText(EDT_PERC_DIFER_PRECOS_2_3->Text(), &percent);
    QString promotion, supplier;
    int count = 0;
    for (; !FQS_->Eof(); FQS_->Next()) {
        const QString flag = field("RREL_FLAG");
        if (flag == QLatin1String("9")) {
            report.WriteText(report.CurrentLine() + 2, 0,
                             QStringLiteral("Total de Mercadorias.: ") + QString::number(count));
            continue;
        }
        if (flag != QLatin1String("0"))
            continue;
        const QString name = field("RREL_NOME_PROMOCAO");
        if (name != promotion) {
            if (!promotion.isEmpty())
                report.NewPage();
            report.WriteDoubleStrike(report.CurrentLine() + 2, 0,
                                     QStringLiteral("Promocao : ") + name);
            promotion = name;
            report.WriteText(report.CurrentLine() + 1, 0, QString());
            supplier.clear();
            count = 0; // each promotion counts its own goods
        }
        ++count;
        const QString supplierName = field("RREL_NOME_RAZAO_FORNECEDOR");
        if (supplierName != supplier &&
            (breakType == QLatin1String("L") || breakType == QLatin1String("P"))) {
            if (breakType == QLatin1String("P") && !supplier.isEmpty())
                report.NewPage();
            report.WriteText(report.CurrentLine() + 2, 0,
                             QStringLiteral("Fornecedor: ") +
                                 field("RREL_FORNECEDOR_PRINCIPAL_FK") + QLatin1Char('-') +
                                 supplierName);
            supplier = supplierName;
            report.WriteText(report.CurrentLine() + 1, 0, QString());
        }
        TCurrency price = FQS_->FieldByName(QStringLiteral("RREL_PRECO_FAIXA1"))->AsCurrency();
        if (adjust)
            price += price.Percent(percent);
        const TCurrency pack = FQS_->FieldByName(QStringLiteral("RREL_EMB_VDA"))->AsCurrency();
        const int line = report.CurrentLine() + 1;
        report.WriteText(line, 0, fieldText("RREL_NOME_MERC"), 43);
        report.WriteText(
            line, 44,
            FieldText(*FQS_->FieldByName(QStringLiteral("RREL_UNIDADE_FISICA_FK")), false));
        report.WriteText(line, 55, aligned(goodsCode(), 8));
        if (stock)
            report.WriteText(line, 86, aligned(field("RREL_ESTOQUE"), 7));
        report.WriteText(line, 71, aligned(fixed2(price, 6), 8));
        report.WriteText(line, 64, aligned(fixed2(divided(price, pack), 4), 6));
    }
}

void TRelCnfPromocoes::printLayoutH(TNTextReport &report)
{
    QString promotion, supplier;
    while (!FQS_->Eof()) {
        const QString code = field("RREL_PROMOCAO_PK");
        const QString supplierCode = field("RREL_FORNECEDOR_PRINCIPAL_FK");
        if (field("RREL_FLAG") == QLatin1String("0")) {
            if (code != promotion) {
                if (!promotion.isEmpty())
                    report.WriteText(report.CurrentLine() + 1, 0,
                                     QString(report.Columns(), QLatin1Char('-')));
                report.WriteText(report.CurrentLine() + 2, 2,
                                 QStringLiteral("Promocao: ") + code + QStringLiteral(" - ") +
                                     field("RREL_NOME_PROMOCAO"));
                supplier.clear(); // every promotion names its first supplier
            }
            if (supplierCode != supplier) {
                report.WriteText(report.CurrentLine() + 1, 5,
                                 QStringLiteral("Fornecedor: ") + supplierCode +
                                     QStringLiteral(" - ") + field("RREL_NOME_RAZAO_FORNECEDOR"));
                report.WriteText(report.CurrentLine() + 1, 0, QString());
            }
            const int line = report.CurrentLine() + 1;
            report.WriteText(line, 0, QStringLiteral("1"));
            report.WriteText(line, 2, AlignRightText(goodsCode(), 9));
            report.WriteText(line, 12, fieldText("RREL_NOME_MERC"));
            report.WriteText(line, 60, fieldText("RREL_UNIDADE_FISICA_FK"));
            report.WriteText(line, 64, fieldText("RREL_REFERENCIA"));
            report.WriteText(line, 88, fieldText("RREL_PRC_CADASTRO"));
            report.WriteText(line, 103, fieldText("RREL_PRECO_FAIXA1"));
        }
        promotion = code;
        supplier = supplierCode;
        FQS_->Next();
        if (!FQS_->Eof() && field("RREL_FORNECEDOR_PRINCIPAL_FK") != supplier)
            report.WriteText(report.CurrentLine() + 1, 0, QString());
    }
}
