/*
 * Edits one promotion of a store: its name, validity period, order minimums, yes/no tags and sale
 * channels, with buttons to its items, cards, clients and conditions. The constructor builds the
 * queries, then the providers, then the controls bound to the record query FQM_; NFormCreate hooks
 * the dataset events on top of that. SearchRecord opens a record by store and code, SetMode
 * decides what can be touched, and ValidatePage checks each page, including that card promotions
 * of one store do not overlap. A post runs a stored procedure and, for a new record, leads on to
 * the items form. The other buttons read the open record through recordUnit() and code(), so they
 * act on what is loaded and not on what the search panel says.
 */
#include "commercial/man_promocao.h"

#include "commercial/man_promocao_cartao.h"
#include "commercial/man_promocao_cliente_associacao.h"
#include "commercial/man_promocao_condicao_associacao.h"
#include "commercial/man_promocao_itens.h"
#include "commercial/man_promocao_replicada_info.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"
#include "ui/prefs/nlogcontrol.h"

#include <QDate>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Yes/no columns of page A that AfterInsert starts at "N". columns() also appends them to the
// record's SELECT, so a name added here must exist in TPED_PROMOCAO.
const char *const Flags[] = {"TPED_VARIACOES_COND_VENDA",   "TPED_PAGAMENTO_PREMIACAO",
                             "TPED_TODAS_CONDICOES_VENDA",  "TPED_TODOS_CLIENTES",
                             "TPED_DISPENSA_RESSARC_SUBST", "TPED_PRECO_CADASTRO"};
// Yes/no columns of page B, one per sale channel. The position matters: entry i takes its caption
// from ChannelCaptions[i], and the loop that builds page B runs over exactly nine entries.
const char *const Channels[] = {
    "TPED_VENDA_INTERNA_WEB",    "TPED_VENDA_EXTERNA_PALMTOP",  "TPED_VENDA_EXTERNA_MANUAL",
    "TPED_VENDA_BALCAO_VAREJO",  "TPED_VENDA_INTERNA_TELEMARK", "TPED_VENDA_INTERNA_TELEVEND",
    "TPED_VENDA_CLIENTE_INFORM", "TPED_VENDA_INTERNA_VAREJO",   "TPED_VENDA_BALCAO_ATACADO"};
// Parallel to Channels, in the same order. Index 2, for example, shows "Venda Pedido Externo" for
// TPED_VENDA_EXTERNA_MANUAL, so an entry inserted in one array alone would label the later
// channels wrongly.
const char *const ChannelCaptions[] = {"Venda Interna Web (E-Commerce)",
                                       "Venda Externa Palmtop",
                                       "Venda Pedido Externo",
                                       "Venda Balcão Varejo",
                                       "Venda Interna TeleMarketing",
                                       "Venda Interna Televendas",
                                       "Venda Cliente Informatizado",
                                       "Venda Interna Varejo",
                                       "Venda Balcão Atacado"};

// The one column list behind the record: the constructor uses it for the SELECT, for the field
// definitions and for the update statements, which keeps the three in step. A new column that the
// typing rules in the constructor do not name becomes a one-character string.
QStringList columns()
{
    QStringList list = {QStringLiteral("TPED_UNIDADE_FK"),
                        QStringLiteral("TPED_PROMOCAO_PK"),
                        QStringLiteral("TPED_NOME"),
                        QStringLiteral("TPED_DATA_INICIAL"),
                        QStringLiteral("TPED_DATA_FINAL"),
                        QStringLiteral("TPED_UNIDADES_MINIMA_PEDIDO"),
                        QStringLiteral("TPED_VALOR_MINIMO_PEDIDO"),
                        QStringLiteral("TPED_TIPO_PROMOCAO"),
                        QStringLiteral("TPED_TIPO_SELECAO"),
                        QStringLiteral("TPED_DESC_PROMO_GRP_PRAZO")};
    for (const char *c : Flags)
        list << QLatin1String(c);
    for (const char *c : Channels)
        list << QLatin1String(c);
    return list;
}

// Rows of the promotion lookup, limited to one store. PERIODO_VIGENCIA is text put together by the
// query, such as "01/03/2024 á 31/03/2024", and not a column of the table.
const QString SQL_QRY_PROMOCAO = QStringLiteral(
    "SELECT TPED_UNIDADE_FK, TPED_PROMOCAO_PK, TPED_NOME, to_char(TPED_DATA_INICIAL, "
    "'DD/MM/YYYY') || ' á ' || to_char(TPED_DATA_FINAL, 'DD/MM/YYYY') AS PERIODO_VIGENCIA "
    "FROM TPED_PROMOCAO WHERE TPED_UNIDADE_FK = :UNIDADE");
// Another card promotion of the store whose period meets the typed one.
const QString SQL_QRY_EXISTE_PROM = QStringLiteral(
    "SELECT COUNT(*) AS QTDE FROM TPED_PROMOCAO T WHERE T.TPED_UNIDADE_FK = :UNIDADE "
    "AND T.TPED_PROMOCAO_PK <> COALESCE(CAST(:PROMOCAO AS integer), 0) "
    "AND EXISTS (SELECT 1 FROM TLNK_PROMOCAO_CARTAO C WHERE C.TLNK_PROMOCAO_FK_PK = "
    "T.TPED_PROMOCAO_PK) AND T.TPED_DATA_INICIAL <= :DATA_FINAL "
    "AND T.TPED_DATA_FINAL >= :DATA_INICIAL");
// Counts the card links already stored for a promotion; HasCards needs only to know whether the
// count is above zero.
const QString SQL_QRY_PROM_CAR =
    QStringLiteral("SELECT COUNT(*) AS QTDE FROM TLNK_PROMOCAO_CARTAO WHERE TLNK_PROMOCAO_FK_PK "
                   "= :promocao");
const QString SQL_FQA = QStringLiteral(
    "SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TUND_UNIDADE.TUND_RAZAO_SOCIAL, "
    "TUND_UNIDADE.TUND_CNPJ, TUND_UNIDADE.TUND_FANTASIA, TLOJA_SAP.LOJA_SAP_PK\n"
    "FROM TLNK_USUARIO_UNIDADE TLNK_USUARIO_UNIDADE, TUND_UNIDADE TUND_UNIDADE, TLOJA_SAP\n"
    "WHERE TUND_UNIDADE.TUND_UNIDADE_PK = TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK\n"
    "AND TLOJA_SAP.LOJA_ZEMORA_UK = TUND_UNIDADE.TUND_UNIDADE_PK\n"
    "AND TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK");

// The three deletes below clear the rows that hang on a promotion. BeforeDelete fills in the code
// and queues them in PreSQL.
const QString STR_DELETE_ITENS =
    QStringLiteral("DELETE FROM TPED_PROMOCAO_ITEM WHERE TPED_PROMOCAO_ITEM_FK_PK = %s");
const QString STR_DELETE_CLIENTES =
    QStringLiteral("DELETE FROM TLNK_PROMOCAO_CLIENTE WHERE TLNK_PROMOCAO_FK_PK = %s");
const QString STR_DELETE_CONDICAO =
    QStringLiteral("DELETE FROM TLNK_PROMOCAO_CONDICAO WHERE TLNK_PROMOCAO_FK_PK = %s");

const QString SReplicaPergunta =
    QStringLiteral("A Promoção < %1-%2 > será Replicada. Confirma o processo?");
const QString SReplicaAguarde = QStringLiteral("Aguarde...Processando dados...");
const QString SReplicaSemCopia =
    QStringLiteral("Houve algum problema no processo, a promoção não pôde ser Replicada.");
const QString SReplicaErro =
    QStringLiteral("Houve Algum problema no processo de replicação de Promoção.");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SPeriodoCartao = QStringLiteral("Já existe uma Promoção de Cartão neste periodo.");
const QString SHintSelecao = QStringLiteral(
    "Digite o tipo de selecao da Promoção. Se M-Manual, o usuário necessitará selecionar durante "
    "a digitação de pedidos. Se A-Automática, não será necessário seleciona-la para que os "
    "preços promocionais sejam considerados e não estará no grid de seleção de promoções. Apenas "
    "as promoções manuais. em caso de existir nestas mercadorias comuns à promoção de seleção "
    "automática, será dado prioridade à Promoção  Manual.");

// Builds a provider for a fixed list of choices. Each item has the form "code - text", as in "PR -
// Preço". The provider is created with the form as its owner, so nobody has to delete it.
TNTagProvider *tagList(QObject *owner, const char *name, const QString &caption,
                       const QStringList &items)
{
    auto *p = new TNTagProvider(owner);
    p->setObjectName(QLatin1String(name));
    p->SetCaption(caption);
    p->TagList().Strings() = items;
    return p;
}

// Adds a scrollable tab and returns the scroll area, whose widget() is the parent for the page's
// controls. The tab widget takes over the scroll area, which in turn owns the client widget.
QScrollArea *addPage(QTabWidget *pages, const QString &caption)
{
    auto *scroll = new QScrollArea;
    // Lets the client widget follow the width of the tab; otherwise it would keep its own size
    // hint.
    scroll->setWidgetResizable(true);
    auto *client = new QWidget;
    // The layout has to be in place before setWidget, since Qt does not show the contents of a
    // layout added to the client afterwards.
    client->setLayout(new QVBoxLayout);
    scroll->setWidget(client);
    pages->addTab(scroll, caption);
    return scroll;
}

} // namespace

// The order of the blocks matters: FQM_ gets its fields before the edits are bound to them, and
// the tag and key providers exist before the edits that take them.
TManPromocao::TManPromocao(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManPromocao"));
    setWindowTitle(QStringLiteral("Manutenção de Promoção"));

    const QStringList cols = columns();
    FQM_->SetSQL(QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM TPED_PROMOCAO WHERE TPED_UNIDADE_FK = :TPED_UNIDADE_FK "
                                "AND TPED_PROMOCAO_PK = :TPED_PROMOCAO_PK"));
    // Types each column by its name. The default, a string of size 1, fits the one-letter tags;
    // the two keys are integers, names starting with TPED_DATA_ are dates, and the two minimums
    // are currency with three and two decimals.
    for (const QString &name : cols) {
        TNFieldType type = TNFieldType::String;
        int size = 1;
        QString format;
        if (name == QLatin1String("TPED_UNIDADE_FK") || name == QLatin1String("TPED_PROMOCAO_PK"))
            type = TNFieldType::Integer;
        else if (name.startsWith(QLatin1String("TPED_DATA_")))
            type = TNFieldType::Date;
        else if (name == QLatin1String("TPED_UNIDADES_MINIMA_PEDIDO"))
            type = TNFieldType::Currency, format = QStringLiteral(",0.000");
        else if (name == QLatin1String("TPED_VALOR_MINIMO_PEDIDO"))
            type = TNFieldType::Currency, format = QStringLiteral(",0.00");
        else if (name == QLatin1String("TPED_NOME"))
            size = 30;
        else if (name == QLatin1String("TPED_TIPO_PROMOCAO"))
            size = 2;
        // The size counts only for strings: TPED_NOME gets 30, TPED_TIPO_PROMOCAO 2 and a date 0.
        TNField *f = FQM_->AddField(name, type, type == TNFieldType::String ? size : 0);
        f->SetOrigin(QStringLiteral("TPED_PROMOCAO.") + name);
        if (!format.isEmpty())
            f->SetDisplayFormat(format);
    }
    // Store and code together identify the row in the generated updates, just as they do in the
    // WHERE of the SELECT above.
    FUpdateQM =
        ColumnUpdates(QStringLiteral("TPED_PROMOCAO"), cols,
                      {QStringLiteral("TPED_UNIDADE_FK"), QStringLiteral("TPED_PROMOCAO_PK")});
    // The name after "0=" is spelled like the origin given to the key field above, table and
    // column joined by a dot. Keep the two alike when either changes.
    FKM->KeyList().Strings() = {QStringLiteral("0=TPED_PROMOCAO.TPED_PROMOCAO_PK")};

    // The stores of the user that have a SAP link.
    FQA_->SetSQL(SQL_FQA);
    FQA_->AddField(QStringLiteral("TUND_FANTASIA"), TNFieldType::String, 60)
        ->SetDisplayLabel(QStringLiteral("Fantasia"));
    FQA_->AddField(QStringLiteral("LOJA_SAP_PK"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Centro"));

    TAG_TIPO_PROMOCAO = tagList(this, "TAG_TIPO_PROMOCAO", QStringLiteral("Tipo de Promoção"),
                                {QStringLiteral("PR - Preço"), QStringLiteral("DS - Desconto")});
    TAG_TIPO_SELECAO = tagList(this, "TAG_TIPO_SELECAO", QStringLiteral("Tipo de Seleção"),
                               {QStringLiteral("A - Manual"), QStringLiteral("B - Automática")});

    QRY_PROMOCAO = ManNamed(new TNQuery(nullptr, SQL_QRY_PROMOCAO, this), "QRY_PROMOCAO");
    // Declares one lookup column. Strings get size 30, the same as TPED_NOME in the record; the
    // other types get 0.
    auto promo = [this](const char *name, TNFieldType type, const QString &caption) {
        TNField *f =
            QRY_PROMOCAO->AddField(QLatin1String(name), type, type == TNFieldType::String ? 30 : 0);
        f->SetDisplayLabel(caption);
        // PERIODO_VIGENCIA is computed in the SELECT, so there is no table column to give as its
        // origin.
        if (QLatin1String(name) != QLatin1String("PERIODO_VIGENCIA"))
            f->SetOrigin(QStringLiteral("TPED_PROMOCAO.") + QLatin1String(name));
    };
    promo("TPED_UNIDADE_FK", TNFieldType::Integer, QStringLiteral("Unidade"));
    promo("TPED_PROMOCAO_PK", TNFieldType::Integer, QStringLiteral("Código"));
    promo("TPED_NOME", TNFieldType::String, QStringLiteral("Nome"));
    promo("PERIODO_VIGENCIA", TNFieldType::String, QStringLiteral("Período de Vigência"));
    KP_PROMOCAO = ManNamed(new TNKeyProvider(this), "KP_PROMOCAO");
    KP_PROMOCAO->SetQuery(QRY_PROMOCAO);
    KP_PROMOCAO->KeyList().Strings() = {QStringLiteral("0=TPED_PROMOCAO.TPED_PROMOCAO_PK"),
                                        QStringLiteral("1=TPED_PROMOCAO.TPED_NOME")};
    KP_PROMOCAO->SearchField = QStringLiteral("TPED_PROMOCAO_PK");
    KP_PROMOCAO->InfoField = QStringLiteral("TPED_NOME");
    KP_PROMOCAO->Caption = QStringLiteral("Seleção de Promoção");
    // Reads the store from the search panel each time the parameters are set, so the lookup
    // follows the store typed there. Text that is not a number, including none at all, becomes
    // store 0.
    KP_PROMOCAO->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
    };
    QRY_EXISTE_PROM = ManNamed(new TNQuery(nullptr, SQL_QRY_EXISTE_PROM, this), "QRY_EXISTE_PROM");
    QRY_EXISTE_PROM->AddField(QStringLiteral("QTDE"), TNFieldType::Integer);
    QRY_PROM_CAR = ManNamed(new TNQuery(nullptr, SQL_QRY_PROM_CAR, this), "QRY_PROM_CAR");
    QRY_PROM_CAR->AddField(QStringLiteral("QTDE"), TNFieldType::Integer);

    // Search panel: the template's store, then the promotion.
    EDT_CONSULTA_PROMOCAO =
        ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_PROMOCAO",
                         QStringLiteral("Informar Promoção"), "EDT_CONSULTA_PROMOCAO", KP_PROMOCAO);
    // Six digits at most, so the highest code that can be typed is 999999.
    EDT_CONSULTA_PROMOCAO->SetMaxLength(6);
    EDT_CONSULTA_PROMOCAO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    // Page A: the record.
    FPageControl->setTabText(0, QStringLiteral("Página (A)"));
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("TPED_UNIDADE_FK"));
    TTPLEditBuilder edits(*this, FQM_);
    // Makes a tag edit bound to a record column. The allowed length follows the codes of the
    // provider: two letters for TPED_TIPO_PROMOCAO (PR, DS), one for the rest, which matches the
    // field sizes set above.
    auto tag = [&edits](QWidget *page, const char *field, const QString &caption,
                        TNTagProvider *provider) {
        const int length = QLatin1String(field) == QLatin1String("TPED_TIPO_PROMOCAO") ? 2 : 1;
        return edits.Tag(edits.BindField(page, new TNTagDBEdit(page), field, caption), provider,
                         TTPLTagCheck::Plain, length);
    };
    // Without DM_TAG the yes/no edits are built with a null provider, so the form can still be
    // constructed.
    TNTagProvider *simNao = DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr;
    QWidget *a = FScrollBox0->widget();
    EDT_TPED_PROMOCAO_PK =
        edits.BindField(a, new TNDBEdit(a), "TPED_PROMOCAO_PK", QStringLiteral("Código"));
    // The code is shown but cannot be typed. Until the record has one, code() returns an empty
    // string.
    EDT_TPED_PROMOCAO_PK->setEnabled(false);
    EDT_TPED_TIPO_SELECAO =
        tag(a, "TPED_TIPO_SELECAO", QStringLiteral("Tipo de Seleção"), TAG_TIPO_SELECAO);
    EDT_TPED_NOME = edits.BindField(a, new TNDBEdit(a), "TPED_NOME", QStringLiteral("Nome"));
    EDT_TPED_NOME->SetMaxLength(30);
    // The key arrives by reference, so changing it here puts the upper-case letter in the edit.
    EDT_TPED_NOME->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TPED_DATA_INICIAL = edits.BindField(a, new TNDateDBEdit(a), "TPED_DATA_INICIAL",
                                            QStringLiteral("Data Inicial"));
    EDT_TPED_DATA_INICIAL->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    EDT_TPED_DATA_FINAL =
        edits.BindField(a, new TNDateDBEdit(a), "TPED_DATA_FINAL", QStringLiteral("Data Final"));
    // Compares the dates only once both are filled, so a user who types the final date first is
    // not stopped by the empty initial one. ValidatePage compares them again without this
    // condition.
    EDT_TPED_DATA_FINAL->OnValidate = [this](QWidget *s) {
        TPLValidateDate(s);
        if (!EDT_TPED_DATA_INICIAL->IsEmpty() && !EDT_TPED_DATA_FINAL->IsEmpty())
            ValidateDateRange(EDT_TPED_DATA_INICIAL, EDT_TPED_DATA_FINAL);
    };
    // Makes an edit for a number that may not be negative. The handler left in the edit captures
    // only the form: edits is a local of the constructor and is gone by the time the user types.
    auto number = [this, a, &edits](const char *field, const QString &caption, int base,
                                    int decimals) {
        TNFloatDBEdit *e = edits.BindField(a, new TNFloatDBEdit(a), field, caption);
        e->SetBaseSize(base);
        e->SetDecimalSize(decimals);
        e->SetNegative(false);
        e->OnValidate = [this](QWidget *s) { TPLValidateNegative(s); };
        return e;
    };
    // Three decimals here and two in the next edit, the same as the display formats ",0.000" and
    // ",0.00" given to the fields.
    EDT_TPED_UNIDADES_MINIMA_PEDIDO =
        number("TPED_UNIDADES_MINIMA_PEDIDO",
               QStringLiteral("Quantidade de Unidades Mínima no Pedido"), 10, 3);
    EDT_TPED_VALOR_MINIMO_PEDIDO =
        number("TPED_VALOR_MINIMO_PEDIDO", QStringLiteral("Valor Mínimo do Pedido"), 10, 2);
    EDT_TPED_VARIACOES_COND_VENDA =
        tag(a, "TPED_VARIACOES_COND_VENDA",
            QStringLiteral("Aplicar Variações da Condição de Venda"), simNao);
    EDT_TPED_PAGAMENTO_PREMIACAO =
        tag(a, "TPED_PAGAMENTO_PREMIACAO", QStringLiteral("Pagamento de Premiação"), simNao);
    EDT_TPED_TODAS_CONDICOES_VENDA =
        tag(a, "TPED_TODAS_CONDICOES_VENDA", QStringLiteral("Todas as Condições de Venda"), simNao);
    EDT_TPED_TODOS_CLIENTES =
        tag(a, "TPED_TODOS_CLIENTES", QStringLiteral("Todos os Clientes"), simNao);
    EDT_TPED_TIPO_PROMOCAO =
        tag(a, "TPED_TIPO_PROMOCAO", QStringLiteral("Tipo de Promoção"), TAG_TIPO_PROMOCAO);
    EDT_TPED_DISPENSA_RESSARC_SUBST =
        tag(a, "TPED_DISPENSA_RESSARC_SUBST",
            QStringLiteral("Dispensa Ressarcimento ICMS Substituto"), simNao);
    EDT_TPED_PRECO_CADASTRO =
        tag(a, "TPED_PRECO_CADASTRO", QStringLiteral("Preço Promocional = Cadastro"), simNao);
    EDT_TPED_DESC_PROMO_GRP_PRAZO =
        tag(a, "TPED_DESC_PROMO_GRP_PRAZO",
            QStringLiteral("Maior Desconto entre Promoção e Grupo de Prazo"), simNao);
    EDT_TPED_TIPO_SELECAO->setToolTip(SHintSelecao);

    // Page B: the sale channels.
    QScrollArea *boxB = addPage(FPageControl, QStringLiteral("Página (B)"));
    TAB_PAGINA_B = boxB;
    QWidget *b = boxB->widget();
    b->layout()->addWidget(ManLabel(b, "LBL_INFORMACOES", QStringLiteral("Informações Adcionais")));
    // Builds the edits in array order and keeps them in ChannelEdits, which ValidatePage walks for
    // page 1. The captions hold accented letters in UTF-8, hence fromUtf8 where the plain column
    // names can do with Latin-1.
    for (int i = 0; i < 9; ++i)
        ChannelEdits << tag(b, Channels[i], QString::fromUtf8(ChannelCaptions[i]), simNao);
    BindScrollBoxExit(boxB);

    // The local parameter.
    QWidget *custom = FCusScrollBox->widget();
    custom->layout()->addWidget(ManLabel(custom, "", QStringLiteral("Sugerir preço de venda")));
    // Not bound to FQM_: this is a setting of the form and not a column of the promotion.
    // AfterCreate registers it as a local parameter, and BtnMercadoriasClick hands its text to the
    // items form.
    EDT_INFORMAR_PRECO_VENDA = ManNamed(new TNTagEdit(custom), "EDT_INFORMAR_PRECO_VENDA");
    EDT_INFORMAR_PRECO_VENDA->SetTagProvider(simNao);
    EDT_INFORMAR_PRECO_VENDA->SetMaxLength(1);
    EDT_INFORMAR_PRECO_VENDA->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_INFORMAR_PRECO_VENDA->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    custom->layout()->addWidget(EDT_INFORMAR_PRECO_VENDA);

    // Buttons.
    BtnMercadorias = ManButton(FDetailButtonsPanel, "BtnMercadorias",
                               QStringLiteral("Merca&dorias"), [this] { BtnMercadoriasClick(); });
    BtnClientes = ManButton(FDetailButtonsPanel, "BtnClientes", QStringLiteral("C&lientes"),
                            [this] { BtnClientesClick(); });
    BtnCondicao = ManButton(FDetailButtonsPanel, "BtnCondicao", QStringLiteral("Condição &Venda"),
                            [this] { BtnCondicaoClick(); });
    BtnCartoes = ManButton(FDetailButtonsPanel, "BtnCartoes", QStringLiteral("Car&tões"),
                           [this] { BtnCartoesClick(); });
    BtnCasada = ManButton(FButtonsPanel, "BtnCasada", QStringLiteral("Ca&sada"),
                          [this] { BtnCasadaClick(); });
    BtnCascata = ManButton(FButtonsPanel, "BtnCascata", QStringLiteral("&w Cascata"),
                           [this] { BtnCascataClick(); });
    BtnUnidades = ManButton(FButtonsPanel, "BtnUnidades", QStringLiteral("Un&idades"),
                            [this] { BtnUnidadesClick(); });
    BtnReplica = ManButton(FButtonsPanel, "BtnReplica", QStringLiteral("Re&plica"),
                           [this] { BtnReplicaClick(); });
    // The report opens by class name through the main form and receives no promotion. With no main
    // form the click does nothing.
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] {
        if (TTPLMainForm *main = MainFormOf(this))
            main->OpenForm(QStringLiteral("TRelCnfPromocoes"), nullptr);
    });
}

// FItens is the modal form that BtnMercadoriasClick creates into a member and does not free
// itself, so it is released here.
TManPromocao::~TManPromocao()
{
    FreeModalForm(FItens);
}

void TManPromocao::NFormCreate()
{
    // Both settings are made before the base NFormCreate runs, so that the template finds them
    // when it sets the form up.
    Settings().UnitScoped = true;
    LocalParams = true;
    TTPLManPageForm::NFormCreate();
    // Creates the cards detail that HasCards and BtnCartoesClick use. Both still test it for null.
    CreateDetail(FCartao);

    // Starting values of a new promotion: the user's current store, type PR, and "N" in the
    // columns of Flags and Channels, so the user has to change only the ones that apply.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        q.FieldByName(QStringLiteral("TPED_UNIDADE_FK"))->SetValue(info.UnitID);
        q.FieldByName(QStringLiteral("TPED_TIPO_PROMOCAO"))->SetValue(QStringLiteral("PR"));
        for (const char *c : Flags)
            q.FieldByName(QLatin1String(c))->SetValue(QStringLiteral("N"));
        for (const char *c : Channels)
            q.FieldByName(QLatin1String(c))->SetValue(QStringLiteral("N"));
    }));
    // Notes whether this post is an insert while the dataset can still tell. By AfterPost the
    // state has moved on, and a new record would look like a changed one.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        FNewRecord = q.State() == TNDataSetState::Insert;
    }));
    // The procedure runs after inserts and changes alike; only an insert goes on to the items. If
    // the procedure throws, the items form is not opened.
    FMan.After(&TNQuery::AfterPost, FHandlers.Guard([this](TNQuery &) {
        callMovVenPromocao();
        if (FNewRecord) {
            // Cleared before the click, so that a handler run from inside the items form does not
            // still see a new record. The click goes through the button, and a disabled Qt button
            // ignores click(), so it relies on SetMode having enabled BtnMercadorias again.
            FNewRecord = false;
            BtnMercadorias->click();
        }
    }));
    // Copies the code and name while the row still exists, since FillAuditInfo needs them once it
    // is gone. The lists are cleared first, so statements queued for an earlier record are not run
    // again with this one.
    FQM_->BeforeDelete = FHandlers.Guard([this](TNQuery &q) {
        const QString promotion =
            QString::number(q.FieldByName(QStringLiteral("TPED_PROMOCAO_PK"))->AsInteger());
        FDeletedCode = promotion;
        FDeletedName = q.FieldByName(QStringLiteral("TPED_NOME"))->AsString();
        ClearSQLLists();
        PreSQL() << FormatQuoted(STR_DELETE_ITENS, {promotion})
                 << FormatQuoted(STR_DELETE_CLIENTES, {promotion})
                 << FormatQuoted(STR_DELETE_CONDICAO, {promotion});
    });
}

void TManPromocao::AfterCreate()
{
    // Names the file of the form's local settings, then registers the price suggestion edit as the
    // one parameter; this goes with LocalParams being set in NFormCreate.
    FLG_->FileName = QStringLiteral("ManPromocao.ini");
    RegisterLocalParams({EDT_INFORMAR_PRECO_VENDA});
}

// The store of the loaded record, or 0 when the query is closed. It can differ from the store in
// the search panel.
int TManPromocao::recordUnit() const
{
    return FQM_->Active() ? FQM_->FieldByName(QStringLiteral("TPED_UNIDADE_FK"))->AsInteger() : 0;
}

// The code of the loaded record as text. Empty means there is none to work with, because the query
// is closed or the record has no code yet; callers test for that instead of for 0.
QString TManPromocao::code() const
{
    if (!FQM_->Active())
        return {};
    const TNField *f = FQM_->FieldByName(QStringLiteral("TPED_PROMOCAO_PK"));
    return f->IsNull() ? QString() : QString::number(f->AsInteger());
}

void TManPromocao::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    bool ok = false;
    // ok turns false for empty or non-numeric text. The check below then fails before OpenQuery is
    // reached, so no search is made for code 0.
    const int promotion = EDT_CONSULTA_PROMOCAO->Text().trimmed().toInt(&ok);
    // Store first, then code: the order in which the parameters appear in the SELECT of FQM_.
    const QVariantList params{FEditUnit->Text().trimmed().toInt(), promotion};
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, params), FEditUnit);
}

// Applies the form's own rules after the template's. In mode 0 (insert) the four detail buttons
// are off while store and type can be edited; in mode 3 (edit) it is the reverse. Modes 1 and 7
// keep what the base has set.
void TManPromocao::SetMode(quint8 mode)
{
    TTPLManPageForm::SetMode(mode);
    if (mode == 1 || mode == 7)
        return;
    const bool inserting = mode == 0;
    const bool editing = mode == 3;
    for (TNSpeedButton *b : {BtnMercadorias, BtnClientes, BtnCondicao, BtnCartoes})
        b->setEnabled(!inserting);
    // The store is half of the record's key, so it can be chosen on insert but not changed while
    // editing.
    FManEditUnit->setEnabled(!editing);
    EDT_TPED_TIPO_PROMOCAO->setEnabled(!editing);
    // Copying is offered in mode 2 alone, so not during an insert or an edit, when the record may
    // hold values that are not stored yet.
    BtnReplica->setEnabled(mode == 2);
}

// Checks one page at a time: index 0 is the record, 1 the channels, and other pages get only the
// base checks. On page 0 each date is checked alone before the range, and the range before the
// card period, because each step parses what the one before has accepted.
void TManPromocao::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex == 1) {
        for (TNTagDBEdit *e : std::as_const(ChannelEdits))
            TPLForceValidateTag(e);
        return;
    }
    if (pageIndex != 0)
        return;
    TPLForceValidateKeyExist(FManEditUnit);
    TPLForceValidateEmpty(EDT_TPED_TIPO_SELECAO);
    TPLForceValidateEmpty(EDT_TPED_NOME);
    TPLForceValidateDate(EDT_TPED_DATA_INICIAL);
    TPLForceValidateDate(EDT_TPED_DATA_FINAL);
    ValidateDateRange(EDT_TPED_DATA_INICIAL, EDT_TPED_DATA_FINAL);
    // Only promotions with cards must not share a period, so the overlap query is skipped for the
    // others.
    if (HasCards())
        CheckCardPeriod();
    TPLForceValidateEmpty(EDT_TPED_UNIDADES_MINIMA_PEDIDO);
    TPLForceValidateEmpty(EDT_TPED_VALOR_MINIMO_PEDIDO);
    for (TNTagDBEdit *e :
         {EDT_TPED_VARIACOES_COND_VENDA, EDT_TPED_PAGAMENTO_PREMIACAO,
          EDT_TPED_TODAS_CONDICOES_VENDA, EDT_TPED_TODOS_CLIENTES, EDT_TPED_TIPO_PROMOCAO,
          EDT_TPED_DISPENSA_RESSARC_SUBST, EDT_TPED_PRECO_CADASTRO, EDT_TPED_DESC_PROMO_GRP_PRAZO})
        TPLForceValidateTag(e);
}

// Tells whether the promotion has cards, asking the cards detail first, since it may hold rows
// that the table does not. Otherwise it counts the stored links; a promotion with no code cannot
// have any, so no query is made for it.
bool TManPromocao::HasCards()
{
    if (FCartao && !FCartao->IsEmpty())
        return true;
    const QString promotion = code();
    if (promotion.isEmpty())
        return false;
    OpenQuery(*QRY_PROM_CAR, promotion.toInt(), RaiseOpenError);
    const bool cards = QRY_PROM_CAR->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0;
    QRY_PROM_CAR->Close();
    return cards;
}

// Refuses the typed period if another card promotion of the same store touches it. Both ends
// count: against a stored 10 to 20 March, a typed 20 to 25 March is refused, because 10 <= 25 and
// 20 >= 20, while 21 to 25 March passes, because 20 >= 21 is false.
void TManPromocao::CheckCardPeriod()
{
    const QString promotion = code();
    // The values follow the order of the parameters in SQL_QRY_EXISTE_PROM, where the final date
    // comes before the initial one. A record with no code sends null, which the SQL turns into 0;
    // a bare comparison with null would match no row and hide every overlap.
    const QVariantList params{recordUnit(), promotion.isEmpty() ? QVariant() : promotion.toInt(),
                              NDateText::Parse(EDT_TPED_DATA_FINAL->Text()),
                              NDateText::Parse(EDT_TPED_DATA_INICIAL->Text())};
    OpenQuery(*QRY_EXISTE_PROM, params, RaiseOpenError);
    const bool found = QRY_EXISTE_PROM->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0;
    // Closed before the check below, which leaves the method when an overlap was found.
    QRY_EXISTE_PROM->Close();
    RaiseValidationIf(SPeriodoCartao, found, EDT_TPED_DATA_INICIAL);
}

// Opens the items of the promotion. During an edit the pages are validated first, so the items
// form does not start from values that the checks refuse.
void TManPromocao::BtnMercadoriasClick()
{
    if (!FQM_->Active() || FQM_->IsEmpty())
        return;
    if (IsEditing())
        ValidatePages();
    CreateModalForm(FItens);
    auto field = [this](const char *name) { return FQM_->FieldByName(QLatin1String(name)); };
    const int promotion = field("TPED_PROMOCAO_PK")->AsInteger();
    const int unit = recordUnit();
    // The first list holds the query keys, code before store. The second holds the header texts,
    // which are read by position, so its order must match what the items form expects.
    FItens->OpenDetail(QVariantList{promotion, unit},
                       {QString::number(promotion), field("TPED_NOME")->AsString(),
                        field("TPED_PAGAMENTO_PREMIACAO")->AsString(), QString::number(unit),
                        field("TPED_TIPO_PROMOCAO")->AsString(),
                        EDT_INFORMAR_PRECO_VENDA->Text().trimmed()});
}

// Opens the cards detail. It calls CheckCardPeriod without asking HasCards, because a promotion
// that has no cards yet may be about to get its first one here.
void TManPromocao::BtnCartoesClick()
{
    if (!FCartao || !FQM_->Active())
        return;
    if (IsEditing())
        ValidatePages();
    CheckCardPeriod();
    const QString promotion = code();
    const int user = DM_SYSTEM ? DM_SYSTEM->Connection.UserID : 0;
    // Name and dates come from the edits and not from the fields, so the detail shows the period
    // that was just checked. A record with no code passes a null key.
    FCartao->OpenDetail(QVariantList{promotion.isEmpty() ? QVariant() : promotion.toInt(), user},
                        {promotion, EDT_TPED_NOME->Text(), QString::number(recordUnit()),
                         EDT_TPED_DATA_INICIAL->Text(), EDT_TPED_DATA_FINAL->Text()});
}

// Runs a form known only by its registered class name. The holder is a local that lasts until the
// modal run has ended; when it holds no form, nothing is shown.
void TManPromocao::showRegisteredModal(const QString &className, TTPLCustomForm *&reference)
{
    const TModalFormHolder<TTPLCustomForm> form(this, RegisteredModalForm(this, className),
                                                reference);
    if (form.get())
        form->ShowModal();
}

void TManPromocao::BtnCasadaClick()
{
    showRegisteredModal(QStringLiteral("TManProVendaCasada"), FCasada);
}

void TManPromocao::BtnCascataClick()
{
    showRegisteredModal(QStringLiteral("TManProVendaCascata"), FCascata);
}

// The association form `T` for the open promotion, run modally and freed.
template <class T>
static void openAssociation(TManPromocao *form, int unit, const QString &code, const QString &name)
{
    const TModalFormHolder<T> child(form);
    child->AbreAssociacao(QString::number(unit), code, name);
}

// Does nothing while the promotion has no code, since the association rows refer to it.
// BtnCondicaoClick keeps the same rule.
void TManPromocao::BtnClientesClick()
{
    if (!code().isEmpty())
        openAssociation<TManPromocaoClienteAssociacao>(
            this, recordUnit(), code(), FQM_->FieldByName(QStringLiteral("TPED_NOME"))->AsString());
}

void TManPromocao::BtnCondicaoClick()
{
    if (!code().isEmpty())
        openAssociation<TManPromocaoCondicaoAssociacao>(
            this, recordUnit(), code(), FQM_->FieldByName(QStringLiteral("TPED_NOME"))->AsString());
}

void TManPromocao::BtnUnidadesClick()
{
    if (TTPLMainForm *main = MainFormOf(this))
        main->ShowModalForm(QStringLiteral("TManPromocaoUnidade"), this);
}

// A copy of the open promotion in its own store, then opened for editing; with no promotion
// open, the copy form.
void TManPromocao::BtnReplicaClick()
{
    if (!FQM_->Active() || FQM_->IsEmpty()) {
        if (TTPLMainForm *main = MainFormOf(this))
            main->OpenForm(QStringLiteral("TManPromocaoReplicada"), this);
        return;
    }
    // The record's store and code: the search panel may name another promotion by now.
    const int unit = recordUnit();
    const int promotion = code().toInt();
    auto field = [this](const char *name) { return FQM_->FieldByName(QLatin1String(name)); };
    // The number is filled in first and the name last, so a "%1" inside a name is left as it is.
    // Promotion 12 named NATAL gives "A Promoção < 12-NATAL > será Replicada. Confirma o
    // processo?". The preset answer is No, and anything but Yes ends here with nothing changed.
    if (ShowDialog(SReplicaPergunta.arg(promotion).arg(field("TPED_NOME")->AsString()),
                   QStringLiteral("Responda"), doYesNo, diQuestion, dbNo) != drYes)
        return;
    TNSession &session = *GetDatabase();
    bool failed = false;
    try {
        Wait.Show(SReplicaAguarde, false);
        TNStoredProc proc(session, QStringLiteral("PGER_PROMOCAO_REPLICADA"));
        proc.SetParam(QStringLiteral("PI_UNIDADE"), unit);
        proc.SetParam(QStringLiteral("PI_PROMOCAO"), promotion);
        // The target store is the source store, so the copy stays beside its original. Copies set
        // up in the separate form start from the branch above, when no promotion is open.
        proc.SetParam(QStringLiteral("PI_UNIDADEDESTINO"), unit);
        proc.SetParam(QStringLiteral("PI_TODOSCLIENTES"), field("TPED_TODOS_CLIENTES")->AsString());
        proc.SetParam(QStringLiteral("PI_TODASCONDICOES"),
                      field("TPED_TODAS_CONDICOES_VENDA")->AsString());
        proc.SetParam(QStringLiteral("PI_USUARIO"), DM_SYSTEM ? DM_SYSTEM->Connection.UserID : 0);
        proc.SetParam(QStringLiteral("PI_WHERE_CLIENTE"), QString());
        proc.SetParam(QStringLiteral("PI_WHERE_CONDICAO"), QString());
        proc.SetParam(QStringLiteral("PI_WHERE_CARTAO"), QString());
        // The transaction covers only the procedure call and is committed before any dialog comes
        // up, so it is not held open while the user reads.
        TNTransaction transaction(session);
        proc.ExecProc();
        transaction.commit();
        Wait.Hide();
        // Receives the code of the copy. It stays 0 when no copy is reported, and the warning
        // below is shown in place of the new record.
        int copy = 0;
        ShowReplicationResultCode(this, copy);
        if (copy) {
            // Replaces the loaded original with its copy, in the same store. From here on field()
            // and code() refer to the copy, and the edit that follows changes the copy alone.
            OpenQuery(*FQM_, QVariantList{unit, copy}, RaiseOpenError);
            ExecuteAction(3);
        } else {
            ShowDialog(SReplicaSemCopia, QStringLiteral("Atenção"), doOk, diWarning, dbOk);
        }
    } catch (...) {
        // Only marks the failure; the message is raised after the handler has ended. The wait
        // window is hidden again there, because the exception may have come before the Hide above.
        failed = true;
    }
    if (failed) {
        Wait.Hide();
        RaiseValidationIf(SReplicaErro, true, nullptr);
    }
}

// Runs PMOV_VEN_PROMOCAO for the record just posted, in a transaction of its own. It is called
// from AfterPost, so the fields of FQM_ already hold the saved values. Exceptions are not caught
// here and reach the code that posted.
void TManPromocao::callMovVenPromocao()
{
    TNSession &session = *GetDatabase();
    auto field = [this](const char *name) { return FQM_->FieldByName(QLatin1String(name)); };
    TNStoredProc proc(session, QStringLiteral("PMOV_VEN_PROMOCAO"));
    proc.SetParam(QStringLiteral("PI_USUARIO"), DM_SYSTEM ? DM_SYSTEM->Connection.UserID : 0);
    proc.SetParam(QStringLiteral("PI_UNIDADE"), recordUnit());
    proc.SetParam(QStringLiteral("PI_PROMOCAO"), field("TPED_PROMOCAO_PK")->AsInteger());
    proc.SetParam(QStringLiteral("PI_TODOS_CLIENTES"), field("TPED_TODOS_CLIENTES")->AsString());
    proc.SetParam(QStringLiteral("PI_TODAS_CONDICOES"),
                  field("TPED_TODAS_CONDICOES_VENDA")->AsString());
    TNTransaction transaction(session);
    proc.ExecProc();
    transaction.commit();
}

// Describes the record for the audit log, as in " Código: 12, Promoção: NATAL". After a delete
// FQM_ may have no row left, so the code and name kept by BeforeDelete are used instead.
bool TManPromocao::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("MANUTENCAO DE PROMOCAO");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    const bool open = FQM_->Active() && !FQM_->IsEmpty();
    info.Code = QStringLiteral(" Código: ") + (open ? code() : FDeletedCode) +
                QStringLiteral(", Promoção: ") +
                (open ? FQM_->FieldByName(QStringLiteral("TPED_NOME"))->AsString() : FDeletedName);
    return true;
}
