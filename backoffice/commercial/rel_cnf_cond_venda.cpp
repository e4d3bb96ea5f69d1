/*
 * Asks for a layout, units, sales conditions, customers and sellers, hands the answers to a stored
 * procedure as a filter, and prints the rows of RREL_COND_VENDA in the chosen layout. The layout
 * letter, read through layout(), steers nearly everything: which panels are open, the sort key,
 * the form of the filter, the column headings and the print method. Four of the five layouts print
 * groups with totals by comparing each row with the one before, so the sort key set in
 * ControlChanged has to match the print method. Unit, condition, customer and seller choices use
 * the answer S to mean that the list below them counts.
 */
#include "commercial/rel_cnf_cond_venda.h"

#include "core/clock.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nfieldtext.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/report/nreport.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_listing_header.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QVBoxLayout>

namespace {

const QString SReportName = QStringLiteral("Relatório de Conferência das Condições de Venda");
const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade de negócios foi selecionada.");
const QString SNenhumVendedor = QStringLiteral("Nenhum Vendedor foi selecionado.");
const QString SNenhumCliente = QStringLiteral("Nenhum Cliente foi selecionado.");
const QString SNenhumaCondicao = QStringLiteral("Nenhuma Condição de Venda foi selecionado.");
// The captions are fixed text over the columns written by the print methods; whoever moves a
// column there has to move its heading here.
const QString SCaptionA = QStringLiteral(
    "Und. Cod.    Descricao           Tipo Prazo           Grp Com  Val Mínimo  Desc. Geral  "
    "Acrec. Geral Conceito     Concs Acresc Ativa");
// Shared by layouts B and E, which both print their rows through printCondition with `general`
// off.
const QString SCaptionBE = QStringLiteral(
    "Und. Cod.   Descricao           Tipo Prazo            Valor Minimo Desc. Geral Acresc. "
    "Geral Conceito   Ativa");
// Heads the customer rows of printDetailCD, as SCaptionD heads its seller rows.
const QString SCaptionC =
    QStringLiteral("Und. Codigo    Nome do Cliente                  Cidade            Ativa");
const QString SCaptionD = QStringLiteral("Und. Codigo     Vendedor                     Ativa");
// Heads the instalments of one condition in layout A, while SGrupos heads the rows by goods group.
const QString SPrazos =
    QStringLiteral("Parcela  Prz Parcel  Perc Parcel  Desc Finc Par  Ant Desc Par");
const QString SGrupos = QStringLiteral(
    "Prz. Grupo  Desc. Grupo  Grupo Prazo                            Desc. Financeiro");
// The group headers are written first as a whole line, and the code and name are then laid over
// their blanks. The code of a customer goes to column 8, right behind the eight characters of
// "Cliente:".
const QString SClienteHeader =
    QStringLiteral("Cliente:             Descricao:                                        ");
const QString SVendedorHeader =
    QStringLiteral("Vendedor:            Descricao:                                        ");
const QString SCondicaoHeader =
    QStringLiteral("Cond. Venda:        Descricao:                                 ");
// Also the length of the dashed rules and of the units line in the page header, so these follow a
// change of the width.
constexpr int Columns = 132;

// The SELECT is built from this list, and the constructor declares a field for each name in it. A
// column added here needs its `field` line there, and the reverse.
const char *const ReportColumns[] = {"RREL_FLAG",
                                     "NOME_CLIENTE",
                                     "NOME_FANTASIA",
                                     "COD_CLIENTE",
                                     "COD_VENDEDOR",
                                     "NOME_VENDEDOR",
                                     "COD_COND_VENDA",
                                     "DESCRICAO",
                                     "TIPO_PRAZO",
                                     "VALOR_MINIMO",
                                     "DESCONTO_GERAL",
                                     "ACRESC_GERAL",
                                     "CONCEITO",
                                     "CIDADE",
                                     "GRUPO_COMISSAO",
                                     "CONCESSAO_ACRESCIMO",
                                     "DIAS_ACRESCIMO",
                                     "UNIDADE",
                                     "EXISTE_PRAZO",
                                     "NUMERO_PARCELA",
                                     "PRAZO_PARCELA",
                                     "PERCENT_PARCELA",
                                     "DESC_FINANC_PARCELA",
                                     "ANTEC_DESC_FINANC",
                                     "RREL_PRAZO_GRUPO",
                                     "RREL_DESCONTO_GRUPO",
                                     "RREL_GRUPO_PRAZO_FKN",
                                     "RREL_GRUPO_PRAZO_DESC",
                                     "RREL_DESCONTO_FIN_CRUPO",
                                     "RREL_TOTAL",
                                     "RREL_ATIVA"};

// The closing line shared by all layouts.
QString end()
{
    return QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-'));
}

// The order of each layout, key 0 of FKO_.
QString layoutKey(const QString &layout)
{
    // Puts the table name before each field and joins them with colons. B gives
    // "0=RREL_COND_VENDA.COD_CLIENTE:RREL_COND_VENDA.COD_COND_VENDA", which keeps the rows of one
    // customer together for printDetailB.
    auto key = [](std::initializer_list<const char *> fields) -> QString {
        QStringList list;
        for (const char *f : fields)
            list << QStringLiteral("RREL_COND_VENDA.") + QLatin1String(f);
        return QStringLiteral("0=") + list.join(QLatin1Char(':'));
    };
    if (layout == QLatin1String("B"))
        return key({"COD_CLIENTE", "COD_COND_VENDA"});
    if (layout == QLatin1String("D"))
        return key({"COD_COND_VENDA", "NOME_VENDEDOR"});
    // The seller comes before the customer because printDetailE prints customers as groups within
    // a seller.
    if (layout == QLatin1String("E"))
        return key({"COD_VENDEDOR", "COD_CLIENTE", "COD_COND_VENDA"});
    // Serves A and C, and also an empty or unknown letter. For A the flag comes last, so that
    // within one condition and customer name the row with flag 001 stands before those with 002.
    return key({"COD_COND_VENDA", "NOME_CLIENTE", "RREL_FLAG"});
}

} // namespace

// The work goes from data to screen: report query, tag providers, lookups, then the edits and
// panels that take the lookups as arguments. The lookup callbacks read edits such as
// EDT_LISTA_COND_VENDA that do not exist yet at that point; this works because they read them when
// a lookup asks for its SQL.
TRelCnfCondVenda::TRelCnfCondVenda(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfCondVenda"));
    setWindowTitle(QStringLiteral("Relatório de Conferência de Condições de Venda"));

    QStringList columns;
    for (const char *c : ReportColumns)
        columns << QLatin1String(c);
    // There is no WHERE here: the user's restrictions travel to the stored procedure through
    // GetProcFilter and SetProcParams instead.
    FQS_->SetSQL(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM RREL_COND_VENDA"));
    // Width and format are optional: a width of -1 or an empty format leaves the field's own
    // setting untouched. The width matters where the print methods go through FieldText or
    // DisplayText.
    auto field = [this](const char *name, TNFieldType type, int size, int width = -1,
                        const QString &format = {}) {
        TNField *f = FQS_->AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("RREL_COND_VENDA.") + QLatin1String(name));
        if (width >= 0)
            f->SetDisplayWidth(width);
        if (!format.isEmpty())
            f->SetDisplayFormat(format);
    };
    const QString money = QStringLiteral(",0.00");
    field("RREL_FLAG", TNFieldType::String, 4);
    field("NOME_CLIENTE", TNFieldType::String, 50);
    field("NOME_FANTASIA", TNFieldType::String, 50);
    field("COD_CLIENTE", TNFieldType::LargeInt, 0, 11); // ten digits
    field("COD_VENDEDOR", TNFieldType::Integer, 0, 4);
    field("NOME_VENDEDOR", TNFieldType::String, 50);
    field("COD_COND_VENDA", TNFieldType::Integer, 0, 6);
    field("DESCRICAO", TNFieldType::String, 50);
    field("TIPO_PRAZO", TNFieldType::String, 10);
    field("VALOR_MINIMO", TNFieldType::Currency, 0, -1, money);
    field("DESCONTO_GERAL", TNFieldType::Currency, 0, -1, money);
    field("ACRESC_GERAL", TNFieldType::Currency, 0, -1, money);
    field("CONCEITO", TNFieldType::String, 10);
    field("CIDADE", TNFieldType::String, 30);
    field("GRUPO_COMISSAO", TNFieldType::String, 10);
    field("CONCESSAO_ACRESCIMO", TNFieldType::String, 1);
    field("DIAS_ACRESCIMO", TNFieldType::Integer, 0);
    field("UNIDADE", TNFieldType::Integer, 0, 3);
    field("EXISTE_PRAZO", TNFieldType::String, 2);
    field("NUMERO_PARCELA", TNFieldType::Integer, 0);
    field("PRAZO_PARCELA", TNFieldType::Integer, 0);
    field("PERCENT_PARCELA", TNFieldType::Currency, 0);
    field("DESC_FINANC_PARCELA", TNFieldType::Currency, 0);
    field("ANTEC_DESC_FINANC", TNFieldType::Integer, 0);
    field("RREL_PRAZO_GRUPO", TNFieldType::Integer, 0, 4);
    field("RREL_DESCONTO_GRUPO", TNFieldType::Currency, 0, 9, money);
    field("RREL_GRUPO_PRAZO_FKN", TNFieldType::String, 3);
    field("RREL_GRUPO_PRAZO_DESC", TNFieldType::String, 30);
    field("RREL_DESCONTO_FIN_CRUPO", TNFieldType::Currency, 0, 9, money);
    field("RREL_TOTAL", TNFieldType::Integer, 0, 6, QStringLiteral(",0"));
    field("RREL_ATIVA", TNFieldType::String, 7);
    // Layout A is the default answer of InitSelection; ControlChanged replaces the key when
    // another layout is chosen.
    FKO_->KeyList().Strings() = {layoutKey(QStringLiteral("A"))};

    // These letters are compared as literals throughout the class and are also sent to the
    // procedure as PI_OPCAO, so renaming one here means changing layoutKey, the print methods and
    // the procedure together.
    TAG_ORDEM = ManNamed(new TNTagProvider(this), "TAG_ORDEM");
    TAG_ORDEM->TagList().Strings() = {
        QStringLiteral("A - Geral"), QStringLiteral("B - Condição por Cliente"),
        QStringLiteral("C - Cliente por Condição"), QStringLiteral("D - Vendedor por Condição"),
        QStringLiteral("E - Condição por Vendedor e Cliente")};
    TAG_ORDEM->SetCaption(QStringLiteral("Tipo de Layout"));
    // Turns the code in TIPO_PRAZO into readable text in printCondition. The code PC has a second
    // role: in printDetailA it makes a condition print its instalments.
    TAG_TIPO_PRAZO = ManNamed(new TNTagProvider(this), "TAG_TIPO_PRAZO_COND_VENDA");
    TAG_TIPO_PRAZO->TagList().Strings() = {
        QStringLiteral("PO - Prazo Ponderado"),
        QStringLiteral("PC - Prazo Parcelado Normal"),
        QStringLiteral("ME - Prazo Informado no Cadastro da Mercadoria"),
        QStringLiteral("PG - Prazo Ponderado por Grupo de Mercadoria"),
        QStringLiteral("MG - Prazo Parcelado pelo Prazo dos Grupos de Mercadorias"),
        QStringLiteral("DI - Prazo Diferenciado "),
        QStringLiteral("PF - Prazo Fixo")};
    // The answer is used twice: A and B restrict the condition lookup, and the letter itself goes
    // to the procedure as PI_LISTA_COND_VENDA.
    TAG_CONDICAO_VENDA = ManNamed(new TNTagProvider(this), "TAG_CONDICAO_VENDA");
    TAG_CONDICAO_VENDA->TagList().Strings() = {QStringLiteral("A - Apenas Ativas"),
                                               QStringLiteral("B - Apenas Inativas"),
                                               QStringLiteral("C - Todas")};
    TAG_CONDICAO_VENDA->SetCaption(QStringLiteral("Condições de Vendas?"));

    // Lookups.
    auto lookup = [this](const char *queryName, const QString &sql, const char *providerName,
                         const QString &caption) {
        auto *q = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        auto *kp = ManNamed(new TNKeyProvider(this), providerName);
        kp->SetQuery(q);
        kp->Caption = caption;
        return std::make_pair(q, kp);
    };
    std::tie(FQS_CONDICOES, KP_CONDICAO_VENDA) = lookup(
        "FQS_CONDICOES",
        QStringLiteral("SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, "
                       "TPED_CONDICAO_VENDA.TPED_NOME, TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO, "
                       "TPED_CONDICAO_VENDA.TPED_VENDA_NORMAL, TPED_CONDICAO_VENDA.TPED_PREVENDA, "
                       "TPED_CONDICAO_VENDA.TPED_ATIVA FROM TPED_CONDICAO_VENDA"),
        "KP_CONDICAO_VENDA", QStringLiteral("Consulta de Condições de Venda"));
    ManField(FQS_CONDICOES, "TPED_CONDICAO_VENDA_PK", TNFieldType::Integer, 0,
             QStringLiteral("Código"), "TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK");
    ManField(FQS_CONDICOES, "TPED_NOME", TNFieldType::String, 50, QStringLiteral("Descrição"),
             "TPED_CONDICAO_VENDA.TPED_NOME");
    ManField(FQS_CONDICOES, "TPED_DATA_VENCIMENTO", TNFieldType::Date, 0,
             QStringLiteral("Vencimento"), "TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO");
    ManField(FQS_CONDICOES, "TPED_VENDA_NORMAL", TNFieldType::String, 50,
             QStringLiteral("Venda Normal"), "TPED_CONDICAO_VENDA.TPED_VENDA_NORMAL");
    ManField(FQS_CONDICOES, "TPED_PREVENDA", TNFieldType::String, 50, QStringLiteral("Pré-Venda"),
             "TPED_CONDICAO_VENDA.TPED_PREVENDA");
    ManField(FQS_CONDICOES, "TPED_ATIVA", TNFieldType::String, 50, QStringLiteral("Ativa"),
             "TPED_CONDICAO_VENDA.TPED_ATIVA");
    KP_CONDICAO_VENDA->KeyList().Strings() = {
        QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK"),
        QStringLiteral("1=TPED_CONDICAO_VENDA.TPED_NOME")};
    KP_CONDICAO_VENDA->SearchField = QStringLiteral("TPED_CONDICAO_VENDA_PK");
    KP_CONDICAO_VENDA->InfoField = QStringLiteral("TPED_NOME");
    // This query has no WHERE of its own, so the callback opens one with the unit restriction. The
    // customer and seller queries already have a join condition there and are extended with AND.
    KP_CONDICAO_VENDA->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        sql += QStringLiteral(" WHERE ") +
               unitRestriction(QStringLiteral("TPED_CONDICAO_VENDA.TPED_UNIDADE_FK"));
        // Keeps the lookup in line with the kind of condition to be printed. C, or an empty
        // answer, adds no clause and offers active and inactive conditions alike.
        const QString list = EDT_LISTA_COND_VENDA->Text().trimmed().toUpper();
        if (list == QLatin1String("A"))
            sql +=
                QStringLiteral(" AND ") + QStringLiteral(" TPED_CONDICAO_VENDA.TPED_ATIVA = 'S' ");
        else if (list == QLatin1String("B"))
            sql +=
                QStringLiteral(" AND ") + QStringLiteral(" TPED_CONDICAO_VENDA.TPED_ATIVA = 'N' ");
    };

    std::tie(QRY_CLIENTES, KP_CLIENTES) = lookup(
        "QRY_CLIENTES",
        QStringLiteral("SELECT DISTINCT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO "
                       "FROM TCLI_CLIENTE, TLNK_CLIENTE_UNIDADE WHERE "
                       "TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = TCLI_CLIENTE.TCLI_CLIENTE_PK"),
        "KP_CLIENTES", QStringLiteral("Consulta de Clientes"));
    ManField(QRY_CLIENTES, "TCLI_CLIENTE_PK", TNFieldType::LargeInt, 0, QStringLiteral("Código"),
             "TCLI_CLIENTE.TCLI_CLIENTE_PK");
    ManField(QRY_CLIENTES, "TCLI_NOME_RAZAO", TNFieldType::String, 50, QStringLiteral("Nome"),
             "TCLI_CLIENTE.TCLI_NOME_RAZAO");
    KP_CLIENTES->KeyList().Strings() = {QStringLiteral("0=TCLI_CLIENTE.TCLI_CLIENTE_PK"),
                                        QStringLiteral("1=TCLI_CLIENTE.TCLI_NOME_RAZAO")};
    KP_CLIENTES->SearchField = QStringLiteral("TCLI_CLIENTE_PK");
    KP_CLIENTES->InfoField = QStringLiteral("TCLI_NOME_RAZAO");
    // The restriction of FClienteCriterio is appended as it stands, directly behind the join
    // condition, so it has to bring its own AND. The unit clause follows it.
    KP_CLIENTES->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        sql += FClienteCriterio.Restricao();
        sql += QStringLiteral(" AND ") +
               unitRestriction(QStringLiteral("TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK"));
    };

    std::tie(QRY_VENDEDOR, KP_VENDEDOR) = lookup(
        "QRY_VENDEDOR",
        QStringLiteral("SELECT DISTINCT TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK, "
                       "TVND_VENDEDOR.TVND_NOME FROM TLNK_CLIENTE_UNIDADE, TVND_VENDEDOR WHERE "
                       "TVND_VENDEDOR.TVND_VENDEDOR_PK = "
                       "TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK"),
        "KP_VENDEDOR", QStringLiteral("Consulta de Vendedores"));
    ManField(QRY_VENDEDOR, "TLNK_VENDEDOR_PADRAO_FK", TNFieldType::Integer, 0,
             QStringLiteral("Código"), "TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK");
    ManField(QRY_VENDEDOR, "TVND_NOME", TNFieldType::String, 50, QStringLiteral("Nome"),
             "TVND_VENDEDOR.TVND_NOME");
    // Here key 0 is the name and key 1 the code, the other way round from the two lookups above.
    KP_VENDEDOR->KeyList().Strings() = {
        QStringLiteral("0=TVND_VENDEDOR.TVND_NOME"),
        QStringLiteral("1=TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK")};
    KP_VENDEDOR->SearchField = QStringLiteral("TLNK_VENDEDOR_PADRAO_FK");
    KP_VENDEDOR->InfoField = QStringLiteral("TVND_NOME");
    KP_VENDEDOR->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        sql += QStringLiteral(" AND ") +
               unitRestriction(QStringLiteral("TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK"));
        // Chosen customers: only their sellers.
        if (EDT_SELECAO_CLIENTE->Text().trimmed().toUpper() == QLatin1String("S") &&
            !DBS_CLIENTE->IsEmpty())
            sql += QStringLiteral(" AND TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK IN (SELECT "
                                  "TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK FROM "
                                  "TLNK_CLIENTE_VENDEDOR WHERE "
                                  "TLNK_CLIENTE_VENDEDOR.TLNK_CLIENTE_FK_PK IN (") +
                   DBS_CLIENTE->GetValueList() + QStringLiteral("))");
    };

    // The instalments of a single condition, in the order of their number. printDetailA opens it
    // for one condition at a time with that condition's code as the parameter value.
    QRY_PRAZOS_PC = ManNamed(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT TPED_NUMERO_PARCELA_PK, TPED_PRAZO_PARCELA, "
                                   "TPED_PERCENT_PARCELA, TPED_DESC_FINANC_PARCELA, "
                                   "TPED_ANTEC_DESC_PARCELA FROM TPED_CONDICAO_VENDA_PRAZO WHERE "
                                   "TPED_CONDICAO_VENDA_FK_PK = :PED_CONDICAO_VENDA_FK_PK ORDER BY "
                                   "TPED_NUMERO_PARCELA_PK"),
                    this),
        "QRY_PRAZOS_PC");
    // The widths and formats matter for the printed columns, since printDetailA takes these values
    // through FieldText.
    auto term = [this](const char *name, TNFieldType type, int width, const QString &format) {
        TNField *f = QRY_PRAZOS_PC->AddField(QLatin1String(name), type);
        f->SetDisplayWidth(width);
        if (!format.isEmpty())
            f->SetDisplayFormat(format);
    };
    term("TPED_NUMERO_PARCELA_PK", TNFieldType::Integer, 3, {});
    term("TPED_PRAZO_PARCELA", TNFieldType::Integer, 4, {});
    term("TPED_PERCENT_PARCELA", TNFieldType::Currency, 7, QStringLiteral("0.00"));
    term("TPED_DESC_FINANC_PARCELA", TNFieldType::Currency, 7, QStringLiteral("0.00"));
    term("TPED_ANTEC_DESC_PARCELA", TNFieldType::Integer, 3, {});

    // Selection panel.
    QWidget *content = FSelContent;
    // The choice edits start without a tag provider. The layout and condition-state edits get
    // theirs a few lines below, the others in InitSelection.
    auto tagEdit = [this](QWidget *parent, const char *name, const QString &caption) {
        return ManNotifyingChoiceEdit(this, parent, "", caption, name, nullptr,
                                      TTPLChoiceCheck::Letters);
    };
    // A container for an edit that appears with some layouts only; ControlChanged opens and closes
    // it as a whole. Zero margins keep the edit level with those placed directly in `content`.
    auto panel = [content](const char *name) {
        TNPanel *p = ManPanel(content, name);
        auto *layout = new QVBoxLayout(p);
        layout->setContentsMargins(0, 0, 0, 0);
        content->layout()->addWidget(p);
        return p;
    };
    // Builds the panel of one list with its code edit and selection. The edit and the list come
    // back through the two reference parameters, the panel as the result, so one call sets three
    // members.
    auto values = [this, content](const char *panelName, const char *editName, const char *listName,
                                  const QString &caption, int length, TNKeyProvider *provider,
                                  TNKeyEdit *&edit, TNDBSelection *&list) {
        const TTPLKeyListPanel p = ManKeyListPanel(this, content,
                                                   {.Names = {.Panel = panelName,
                                                              .ListCaption = caption,
                                                              .Edit = editName,
                                                              .List = listName},
                                                    .Lookup = provider,
                                                    .MaxLength = length,
                                                    .ConfirmDelete = true,
                                                    .ListHeight = 100});
        edit = p.Edit;
        list = p.List;
        return p.Panel;
    };

    // The creation order is also the order on screen, since each control is added to the layout of
    // `content` in turn; a list therefore stands right under the choice that opens it.
    EDT_TIPO_SELECAO_UNIDADE =
        tagEdit(content, "EDT_TIPO_SELECAO_UNIDADE", QStringLiteral("Informar Unidade(s)"));
    PNL_UNIDADE = values("PNL_UNIDADE", "EDT_UNIDADE", "DBS_UNIDADE", QStringLiteral("Unidade(s)"),
                         2, FKeyUnit, EDT_UNIDADE, DBS_UNIDADE);
    EDT_LAYOUT = tagEdit(content, "EDT_LAYOUT", QStringLiteral("Tipo de Layout"));
    EDT_LAYOUT->SetTagProvider(TAG_ORDEM);
    // Leaving the layout edit runs ValidateLayout, which also repairs the answers that depend on
    // the layout.
    EDT_LAYOUT->OnValidate = [this](QWidget *s) { ValidateLayout(s); };
    EDT_SELECAO_COND_VENDA =
        tagEdit(content, "EDT_SELECAO_COND_VENDA", QStringLiteral("Seleção de Condição de Venda"));
    PNL_COND_VENDA = values("PNL_COND_VENDA", "EDT_COND_VENDA", "DBS_COND_VENDA",
                            QStringLiteral("Condição de Venda"), 5, KP_CONDICAO_VENDA,
                            EDT_COND_VENDA, DBS_COND_VENDA);
    PNL_SELECAO_CLIENTE = panel("PNL_SELECAO_CLIENTE");
    EDT_SELECAO_CLIENTE = tagEdit(PNL_SELECAO_CLIENTE, "EDT_SELECAO_CLIENTE",
                                  QStringLiteral("Seleção de Cliente(s)"));
    PNL_CLIENTE = values("PNL_CLIENTE", "EDT_CLIENTE", "DBS_CLIENTE", QStringLiteral("Cliente(s)"),
                         10, KP_CLIENTES, EDT_CLIENTE, DBS_CLIENTE);
    EDT_CLIENTE->OnValidate = [this](QWidget *) {
        FClienteCriterio.Validar(*this, EDT_CLIENTE, DBS_CLIENTE);
    };
    PNL_SELECAO_TIPO_VENDEDOR = panel("PNL_SELECAO_TIPO_VENDEDOR");
    EDT_SELECAO_TIPO_VENDEDOR = tagEdit(PNL_SELECAO_TIPO_VENDEDOR, "EDT_SELECAO_TIPO_VENDEDOR",
                                        QStringLiteral("Seleção de Vendedor(es)"));
    PNL_VENDEDOR =
        values("PNL_VENDEDOR", "EDT_VENDEDOR", "DBS_VENDEDOR", QStringLiteral("Vendedor(es)"), 4,
               KP_VENDEDOR, EDT_VENDEDOR, DBS_VENDEDOR);
    PNL_SELECIONA_PRAZO = panel("PNL_SELECIONA_PRAZO");
    EDT_SELECIONA_PRAZO =
        tagEdit(PNL_SELECIONA_PRAZO, "EDT_SELECIONA_PRAZO", QStringLiteral("Imprime Prazo?"));
    EDT_LISTA_COND_VENDA =
        tagEdit(content, "EDT_LISTA_COND_VENDA", QStringLiteral("Condições de Vendas?"));
    EDT_LISTA_COND_VENDA->SetTagProvider(TAG_CONDICAO_VENDA);
    // A removed unit empties the choices that depend on the units.
    DBS_UNIDADE->OnAfterDelete = [this](TNQuery &) {
        for (TNDBSelection *s : {DBS_COND_VENDA, DBS_CLIENTE, DBS_VENDEDOR})
            s->Clear();
    };

    FReport->DocumentName = SReportName;
    FReport->ReportInfo.ReportName = SReportName;
    FReport->PrintMode = pmCondensed;
    FReport->setColumns(Columns);
    FReport->setLines(63);
    FReport->RemoveAccents = true;
    // The report's own header is off. The title and units come from OnPrintHeader and the column
    // headings from OnAfterPrintHeader, both of which ask for the layout when they run.
    FReport->DefaultHeader = false;
    FReport->OnPrintHeader = [this](TNTextReport &r) { FReportPrintHeader(r); };
    FReport->OnAfterPrintHeader = [this](TNTextReport &r) { FReportAfterPrintHeader(r); };
    FReport->OnPrintDetail = [this](TNTextReport &r) { FReportPrintDetail(r); };
}

// FUseProcedure is set before the base call so that the base class finds it in place. The date is
// taken once, so every page of a report carries the same one even when printing runs past
// midnight. FSP_ needs the form's database and is filled later by SetProcParams.
void TRelCnfCondVenda::NFormCreate()
{
    FUseProcedure = true;
    TTPLReportSelectForm::NFormCreate();
    ReportDate = Clock::today();
    FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(), QStringLiteral("PREL_CONDICAO_VENDA"));
}

// Trimmed and in upper case, so that a typed "b " compares equal to "B". The other choice edits
// are normalised the same way wherever they are read.
QString TRelCnfCondVenda::layout() const
{
    return EDT_LAYOUT->Text().trimmed().toUpper();
}

// Limits `column` to the listed units when the answer is S, and to all units of the user
// otherwise. The result stands in its own parentheses, so callers can join it with AND: with units
// 1 and 2 listed it has the form (column IN (1,2)), given a list separated by commas.
QString TRelCnfCondVenda::unitRestriction(const QString &column) const
{
    if (EDT_TIPO_SELECAO_UNIDADE->Text().trimmed().toUpper() != QLatin1String("S")) {
        QString units;
        // GetUserUnitList cannot be called on a const object, hence the cast. No parentheses are
        // added around its text, so it has to bring them itself, unlike the list of DBS_UNIDADE
        // below.
        const_cast<TRelCnfCondVenda *>(this)->GetUserUnitList(units);
        return QLatin1Char('(') + column + QStringLiteral(" IN ") + units + QLatin1Char(')');
    }
    return QLatin1Char('(') + column + QStringLiteral(" IN (") + DBS_UNIDADE->GetValueList() +
           QStringLiteral("))");
}

// Sets the starting answers: layout A, active conditions, no instalments, and T for each choice,
// which leaves its list unused. The providers are assigned before the texts, so that an answer
// finds its list of valid entries in place.
void TRelCnfCondVenda::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FEditUnit->SetText(QString::number(info.UnitID));
    // Without DM_TAG the choices stay without an entry list but still get their default answers.
    if (DM_TAG) {
        EDT_TIPO_SELECAO_UNIDADE->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
        EDT_SELECAO_COND_VENDA->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
        EDT_SELECAO_CLIENTE->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
        EDT_SELECAO_TIPO_VENDEDOR->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
        EDT_SELECIONA_PRAZO->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    }
    EDT_TIPO_SELECAO_UNIDADE->SetText(QStringLiteral("T"));
    EDT_LAYOUT->SetText(QStringLiteral("A"));
    EDT_SELECAO_COND_VENDA->SetText(QStringLiteral("T"));
    EDT_SELECAO_CLIENTE->SetText(QStringLiteral("T"));
    EDT_SELECAO_TIPO_VENDEDOR->SetText(QStringLiteral("T"));
    EDT_SELECIONA_PRAZO->SetText(QStringLiteral("N"));
    EDT_LISTA_COND_VENDA->SetText(QStringLiteral("A"));
    for (TNDBSelection *s : {DBS_UNIDADE, DBS_COND_VENDA, DBS_CLIENTE, DBS_VENDEDOR})
        s->Initialize();
}

// Runs after a change of any control and derives the screen from the current answers: first the
// panels, then the sort key, then the lists that no longer fit. `sender` matters for the last step
// alone, so a call with a null sender opens and closes panels without emptying a list.
void TRelCnfCondVenda::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    const QString l = layout();
    auto reads = [](TNTagEdit *e) { return e->Text().trimmed().toUpper() == QLatin1String("S"); };
    // The instalment question belongs to A, the customer choice to B and C, the seller choice to D
    // and E.
    ExpandPanels({PNL_SELECIONA_PRAZO}, l == QLatin1String("A"), false);
    ExpandPanels({PNL_SELECAO_CLIENTE}, l == QLatin1String("B") || l == QLatin1String("C"), false);
    ExpandPanels({PNL_SELECAO_TIPO_VENDEDOR}, l == QLatin1String("D") || l == QLatin1String("E"),
                 false);
    // These two lists need both the answer S and a layout other than A, because A has no customer
    // or seller choice on screen. The condition and unit lists below depend on their own answer
    // alone.
    ExpandPanels({PNL_CLIENTE}, reads(EDT_SELECAO_CLIENTE) && l != QLatin1String("A"), true);
    ExpandPanels({PNL_VENDEDOR}, reads(EDT_SELECAO_TIPO_VENDEDOR) && l != QLatin1String("A"), true);
    ExpandPanels({PNL_COND_VENDA}, reads(EDT_SELECAO_COND_VENDA), true);
    ExpandPanels({PNL_UNIDADE}, reads(EDT_TIPO_SELECAO_UNIDADE), true);
    // Has to follow each change of layout: the group totals assume that rows of one group stand
    // next to each other, and a stale key would split the groups.
    FKO_->KeyList().Strings() = {layoutKey(l)};

    // The rules that empty selections.
    if (sender == EDT_LAYOUT || sender == EDT_TIPO_SELECAO_UNIDADE) {
        // A new layout empties the lists in any case. The unit choice does so when it reads S,
        // because the entries may then belong to units outside the new list; going back from S to
        // T keeps them, as all units of the user include the former ones.
        if (sender == EDT_LAYOUT || reads(EDT_TIPO_SELECAO_UNIDADE))
            for (TNDBSelection *s : {DBS_COND_VENDA, DBS_CLIENTE, DBS_VENDEDOR})
                s->Clear();
    } else if (sender == EDT_SELECAO_COND_VENDA && reads(EDT_SELECAO_COND_VENDA)) {
        DBS_COND_VENDA->Clear();
    } else if (sender == EDT_SELECAO_CLIENTE && reads(EDT_SELECAO_CLIENTE)) {
        DBS_CLIENTE->Clear();
    } else if (sender == EDT_SELECAO_TIPO_VENDEDOR && reads(EDT_SELECAO_TIPO_VENDEDOR)) {
        DBS_VENDEDOR->Clear();
    } else if (sender == EDT_LISTA_COND_VENDA) {
        // Unlike the branches above, this one clears on any answer: a chosen active condition no
        // longer fits once inactive ones are asked for.
        DBS_COND_VENDA->Clear();
    }
}

// Checks the letter first, then mends the answers that hang on it, so that the user is not stopped
// later by a choice left over from another layout.
void TRelCnfCondVenda::ValidateLayout(QWidget *edit)
{
    TPLForceValidateTag(edit);
    // If S was answered but no customer code is typed and none is listed, the choice falls back to
    // T; the same goes for sellers. A typed code that has not reached the list yet counts as a
    // choice and keeps the S.
    if (layout() != QLatin1String("A")) {
        if (EDT_CLIENTE->Text().trimmed().isEmpty() && DBS_CLIENTE->IsEmpty())
            EDT_SELECAO_CLIENTE->SetText(QStringLiteral("T"));
        if (EDT_VENDEDOR->Text().trimmed().isEmpty() && DBS_VENDEDOR->IsEmpty())
            EDT_SELECAO_TIPO_VENDEDOR->SetText(QStringLiteral("T"));
    } else if (EDT_SELECIONA_PRAZO->Text().trimmed().isEmpty()) {
        EDT_SELECIONA_PRAZO->SetText(QStringLiteral("N"));
    }
}

// Runs the base check for each panel, while the checks below belong to panel 0. The answers are
// validated before the lists, since the list checks depend on them.
void TRelCnfCondVenda::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    TPLForceValidateTag(EDT_LAYOUT);
    // Layout A shows neither the customer nor the seller choice, so these two answers are not
    // checked for it.
    if (layout() != QLatin1String("A")) {
        TPLForceValidateTag(EDT_SELECAO_CLIENTE);
        TPLForceValidateTag(EDT_SELECAO_TIPO_VENDEDOR);
    }
    TPLForceValidateTag(EDT_SELECAO_COND_VENDA);
    auto reads = [](TNTagEdit *e) { return e->Text().trimmed().toUpper() == QLatin1String("S"); };
    // One check per list: S without entries is refused, with the message shown on the code edit
    // where the entry is to be typed. This also keeps GetProcFilter from building an IN with an
    // empty list.
    RaiseValidationIf(SNenhumaUnidade, reads(EDT_TIPO_SELECAO_UNIDADE) && DBS_UNIDADE->IsEmpty(),
                      EDT_UNIDADE);
    RaiseValidationIf(SNenhumVendedor, reads(EDT_SELECAO_TIPO_VENDEDOR) && DBS_VENDEDOR->IsEmpty(),
                      EDT_VENDEDOR);
    RaiseValidationIf(SNenhumCliente, reads(EDT_SELECAO_CLIENTE) && DBS_CLIENTE->IsEmpty(),
                      EDT_CLIENTE);
    RaiseValidationIf(SNenhumaCondicao, reads(EDT_SELECAO_COND_VENDA) && DBS_COND_VENDA->IsEmpty(),
                      EDT_COND_VENDA);
}

// Builds the condition text that the procedure receives as PI_WHERE_PROCESS. The unit restriction
// is always part of it, so the filter is never empty; the other parts are added when their choice
// reads S.
void TRelCnfCondVenda::GetProcFilter(QString &text)
{
    text.clear();
    auto reads = [](TNTagEdit *e) { return e->Text().trimmed().toUpper() == QLatin1String("S"); };
    const QString units = unitRestriction(QStringLiteral("TPED_CONDICAO_VENDA.TPED_UNIDADE_FK"));
    // Prepared in any case but used only when the condition choice reads S, so an empty list does
    // no harm here.
    const QString conditions = QStringLiteral(" TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK IN (") +
                               DBS_COND_VENDA->GetValueList() + QLatin1Char(')');
    // For A the text starts with the condition itself, for the other layouts with AND. With
    // conditions 1 and 2 listed, A begins "TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK IN (1,2)
    // AND" and B puts an AND in front of that. The procedure depends on this difference.
    if (layout() == QLatin1String("A")) {
        text = reads(EDT_SELECAO_COND_VENDA) ? conditions + QStringLiteral(" AND ") + units : units;
    } else {
        if (reads(EDT_SELECAO_COND_VENDA))
            text += QStringLiteral(" AND ") + conditions;
        text += QStringLiteral(" AND ") + units;
    }
    // From here on the text already holds the unit restriction, so each addition can start with
    // AND in every layout.
    if (reads(EDT_SELECAO_CLIENTE))
        text += QStringLiteral(" AND ") +
                QStringLiteral("( TLNK_CLIENTE_CONDICAO.TLNK_CLIENTE_FK_PK IN (") +
                DBS_CLIENTE->GetValueList() + QStringLiteral("))");
    if (reads(EDT_SELECAO_TIPO_VENDEDOR))
        text += QStringLiteral(" AND ") +
                QStringLiteral(" TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK IN (") +
                DBS_VENDEDOR->GetValueList() + QLatin1Char(')');
}

// The filter and the layout letter have to come from the same answers, because the form of the
// filter differs between A and the rest.
void TRelCnfCondVenda::SetProcParams(const QString &filter)
{
    TTPLReportSelectForm::SetProcParams(filter);
    FSP_->SetParam(QStringLiteral("PI_WHERE_PROCESS"), filter);
    FSP_->SetParam(QStringLiteral("PI_OPCAO"), layout());
    FSP_->SetParam(QStringLiteral("PI_LISTA_COND_VENDA"),
                   EDT_LISTA_COND_VENDA->Text().trimmed().toUpper());
}

// Writes the title, the chosen units with the layout name, and a rule. FReportAfterPrintHeader
// continues below the rule with the headings of the layout.
void TRelCnfCondVenda::FReportPrintHeader(TNTextReport &report)
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    QString entry;
    TAG_ORDEM->TagList().FindEntry(layout(), entry);
    const QString layoutName = TNTag::ExtractName(entry);
    QString units;
    if (EDT_TIPO_SELECAO_UNIDADE->Text().trimmed().toUpper() == QLatin1String("S")) {
        const QString list = DBS_UNIDADE->GetValueList();
        // Pads the list to 30 characters so that the layout name starts in the same place for
        // short lists: a list of 3 characters gets 27 blanks. From 30 characters on, three blanks
        // keep the two texts apart.
        units = QStringLiteral("Unidade(s):") + list +
                (list.size() < 30 ? QString(30 - list.size(), QLatin1Char(' '))
                                  : QStringLiteral("   ")) +
                QStringLiteral("Layout: ") + layoutName;
    } else {
        units = QStringLiteral("Unidade(s):Todas                         Layout: ") + layoutName;
    }
    const int line = WriteListingTitle(report, info.UnitTradeName,
                                       RemoveAccents(SReportName).toUpper(), ReportDate);
    // Both lines count from the line that WriteListingTitle returns, so they move with the title.
    report.WriteText(line + 2, 0, AlignLeftText(units, Columns));
    report.WriteText(line + 3, 0, QString(Columns, QLatin1Char('-')));
}

void TRelCnfCondVenda::FReportAfterPrintHeader(TNTextReport &report)
{
    const QString l = layout();
    // B and E share the last caption, which also covers an unknown letter, as the printing falls
    // back to E for it.
    const QString caption = l == QLatin1String("A")   ? SCaptionA
                            : l == QLatin1String("C") ? SCaptionC
                            : l == QLatin1String("D") ? SCaptionD
                                                      : SCaptionBE;
    // The second write asks for the current line anew and relies on the first having moved it,
    // which puts the rule directly under the caption.
    report.WriteText(report.CurrentLine() + 1, 0, caption);
    report.WriteText(report.CurrentLine() + 1, 0, QString(Columns, QLatin1Char('-')));
}

// Prints the current row of FQS_ as one condition line. `general` selects the wider column set of
// layout A; B and E use the other set below their own group headers. It moves no cursor, so the
// caller's loop decides which row is printed.
void TRelCnfCondVenda::printCondition(TNTextReport &report, int line, bool general)
{
    auto f = [this](const char *name) { return FQS_->FieldByName(QLatin1String(name)); };
    auto text = [&](const char *name) { return FieldText(*f(name), true); };
    // A kind off the report's list ("PD") prints its code.
    const QString code = f("TIPO_PRAZO")->AsString().trimmed();
    QString kind;
    if (!TAG_TIPO_PRAZO->TagList().FindEntry(code, kind))
        kind = code;
    QString rating;
    // A rating missing from the list prints as blank, whereas an unknown kind above prints its
    // code. Without DM_TAG the lookup is skipped and the text stays empty as well.
    if (DM_TAG && !DM_TAG->TAG_CONCEITO_CLIENTE_COND_VENDA->TagList().FindEntry(
                      f("CONCEITO")->AsString().trimmed(), rating))
        rating.clear();
    // In the general layout a zero amount is left blank to keep the wide table readable; in the
    // other layouts it prints in the field's format, as 0,00 or 0.00 depending on the locale.
    auto amount = [&](const char *name) {
        TNField *field = f(name);
        return general && field->AsCurrency() == TCurrency() ? QString() : field->DisplayText();
    };
    if (general) {
        report.WriteText(line, 0, text("UNIDADE"));
        report.WriteText(line, 5, text("COD_COND_VENDA"));
        // Cut to 20 characters because the next column starts at 33, which is 13 plus 20.
        report.WriteText(line, 13, f("DESCRICAO")->AsString().left(20));
        report.WriteText(line, 33, kind, 30);
        report.WriteText(line, 60, text("GRUPO_COMISSAO"));
        report.WriteText(line, 64, amount("VALOR_MINIMO"));
        report.WriteText(line, 78, amount("DESCONTO_GERAL"));
        report.WriteText(line, 91, amount("ACRESC_GERAL"));
        report.WriteText(line, 102, rating, 25);
        report.WriteText(line, 131, f("RREL_ATIVA")->AsString());
    } else {
        // This narrower set matches SCaptionBE and leaves out the commission group, which that
        // caption does not have.
        report.WriteText(line, 0, f("UNIDADE")->AsString());
        report.WriteText(line, 5, f("COD_COND_VENDA")->AsString());
        report.WriteText(line, 13, f("DESCRICAO")->AsString());
        report.WriteText(line, 32, kind, 30);
        report.WriteText(line, 57, amount("VALOR_MINIMO"));
        report.WriteText(line, 69, amount("DESCONTO_GERAL"));
        report.WriteText(line, 82, amount("ACRESC_GERAL"));
        report.WriteText(line, 93, rating, 30);
        report.WriteText(line, 107, f("RREL_ATIVA")->AsString());
    }
}

// The method chosen here has to agree with the key that layoutKey gives for the same letter. C and
// D share one method, as both group by condition and differ in the rows below it.
void TRelCnfCondVenda::FReportPrintDetail(TNTextReport &report)
{
    const QString l = layout();
    if (l == QLatin1String("A"))
        printDetailA(report);
    else if (l == QLatin1String("B"))
        printDetailB(report);
    else if (l == QLatin1String("C"))
        printDetailCD(report, false);
    else if (l == QLatin1String("D"))
        printDetailCD(report, true);
    else
        printDetailE(report);
}

// Rows carry their role in RREL_FLAG: 001 is a condition, 002 a line by goods group belonging to
// the condition before it, and 999 the grand total. Other flags are passed over. The method keeps
// no group key of its own and trusts the row order.
void TRelCnfCondVenda::printDetailA(TNTextReport &report)
{
    auto f = [this](const char *name) { return FQS_->FieldByName(QLatin1String(name)); };
    const bool terms = EDT_SELECIONA_PRAZO->Text().trimmed().toUpper() == QLatin1String("S");
    // Counts the goods group lines since the last condition, so that their heading is printed
    // once, before the first of them.
    int groupLines = 0;
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const QString flag = f("RREL_FLAG")->AsString().trimmed();
        if (flag == QLatin1String("001")) {
            printCondition(report, report.CurrentLine() + 1, true);
            // Tested from cheap to costly: the instalment query is opened only if terms are wanted
            // and the condition is of kind PC. A condition without instalments prints no heading.
            if (terms && f("TIPO_PRAZO")->AsString().trimmed() == QLatin1String("PC") &&
                OpenQuery(*QRY_PRAZOS_PC, f("COD_COND_VENDA")->AsInteger()) &&
                !QRY_PRAZOS_PC->IsEmpty()) {
                report.WriteText(report.CurrentLine() + 1, 38, SPrazos);
                auto t = [this](const char *name) {
                    return FieldText(*QRY_PRAZOS_PC->FieldByName(QLatin1String(name)), true);
                };
                for (QRY_PRAZOS_PC->First(); !QRY_PRAZOS_PC->Eof(); QRY_PRAZOS_PC->Next()) {
                    const int line = report.CurrentLine() + 1;
                    report.WriteText(line, 36, t("TPED_NUMERO_PARCELA_PK"));
                    report.WriteText(line, 48, t("TPED_PRAZO_PARCELA"));
                    report.WriteText(line, 61, t("TPED_PERCENT_PARCELA"));
                    report.WriteText(line, 76, t("TPED_DESC_FINANC_PARCELA"));
                    report.WriteText(line, 90, t("TPED_ANTEC_DESC_PARCELA"));
                }
            }
            // Closed after each condition, so that the next one opens it with its own code.
            QRY_PRAZOS_PC->Close();
            // The next goods group line belongs to this condition and needs a new heading.
            groupLines = 0;
        } else if (flag == QLatin1String("002") && terms) {
            if (groupLines == 0)
                report.WriteText(report.CurrentLine() + 1, 38, SGrupos);
            const int line = report.CurrentLine() + 1;
            report.WriteText(line, 45, FieldText(*f("RREL_PRAZO_GRUPO"), true));
            report.WriteText(line, 53, FieldText(*f("RREL_DESCONTO_GRUPO"), true));
            report.WriteText(line, 63, FieldText(*f("RREL_GRUPO_PRAZO_FKN"), true));
            // The group code starts at 63 and has at most 3 characters, so the hyphen at 66 stands
            // right behind a full code, as in "123-name".
            report.WriteText(line, 66, QLatin1Char('-') + f("RREL_GRUPO_PRAZO_DESC")->AsString());
            report.WriteText(line, 110, FieldText(*f("RREL_DESCONTO_FIN_CRUPO"), true));
            ++groupLines;
        } else if (flag == QLatin1String("999")) {
            // The total comes ready from the row instead of being counted here. The closing line
            // is tied to this row too, while the other layouts print theirs after the loop.
            report.WriteText(report.CurrentLine() + 2, 38,
                             QStringLiteral("Total de Condiçoes de Vendas...: ") +
                                 FieldText(*f("RREL_TOTAL"), true));
            report.WriteText(report.CurrentLine() + 1, 0, end());
        }
    }
}

// Groups the rows by customer and closes each group with its number of conditions. This works in
// one pass because the sort key of B starts with the customer code. For rows of customers 10, 10
// and 20 it prints totals of 2 and 1.
void TRelCnfCondVenda::printDetailB(TNTextReport &report)
{
    auto f = [this](const char *name) { return FQS_->FieldByName(QLatin1String(name)); };
    QString customer;
    int count = 0;
    // Captures by reference and prints the values of the moment, so it has to run before
    // `customer` and `count` change to the next group.
    auto total = [&] {
        report.WriteText(report.CurrentLine() + 2, 38,
                         QStringLiteral("Total de Condiçoes Associadas ao Cliente (") + customer +
                             QStringLiteral(")...: ") + QString::number(count));
    };
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const QString code = f("COD_CLIENTE")->AsString();
        // An empty `customer` means that no group is open yet, so the first row prints a header
        // without a total before it.
        if (code != customer) {
            if (!customer.isEmpty())
                total();
            customer = code;
            count = 0;
            const int line = report.CurrentLine() + 2;
            report.WriteText(line, 0, SClienteHeader);
            report.WriteText(line, 8, FieldText(*f("COD_CLIENTE"), true));
            report.WriteText(line, 32, f("NOME_CLIENTE")->AsString());
            report.WriteText(line, 65, QStringLiteral("- ") + f("CIDADE")->AsString());
            // The empty text moves the current line on, which leaves a blank line between the
            // header and the first condition.
            report.WriteText(report.CurrentLine() + 1, 0, QString());
        }
        printCondition(report, report.CurrentLine() + 1, false);
        ++count;
    }
    // The loop prints a total when the next customer begins, so the last group has to be closed
    // here. With no rows there is nothing to close, and just the closing line is printed.
    if (!customer.isEmpty())
        total();
    report.WriteText(report.CurrentLine() + 2, 0, end());
}

// Lists the sellers of each condition when `sellers` is set, else its customers. Both sort keys
// start with the condition code, so one loop handles the grouping and only the row columns and the
// total's text differ.
void TRelCnfCondVenda::printDetailCD(TNTextReport &report, bool sellers)
{
    auto f = [this](const char *name) { return FQS_->FieldByName(QLatin1String(name)); };
    auto text = [&](const char *name) { return FieldText(*f(name), true); };
    QString condition;
    int count = 0;
    // A separate flag tells whether a group is open, so the first row starts one whatever its code
    // is, even an empty one.
    bool first = true;
    auto total = [&] {
        report.WriteText(report.CurrentLine() + 2, 38,
                         (sellers ? QStringLiteral("Total de Vendedor Associadas a Condicao (")
                                  : QStringLiteral("Total de Clientes Associadas a Condicao (")) +
                             condition + QStringLiteral(")...: ") + QString::number(count));
    };
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const QString code = f("COD_COND_VENDA")->AsString();
        if (first || code != condition) {
            // Order matters: the total still needs the old code and count, which are replaced
            // right after it.
            if (!first)
                total();
            first = false;
            condition = code;
            count = 0;
            const int line = report.CurrentLine() + 2;
            report.WriteText(line, 0, SCondicaoHeader);
            report.WriteText(line, 13, code);
            report.WriteText(line, 31, f("DESCRICAO")->AsString());
            report.WriteText(report.CurrentLine() + 1, 0, QString());
        }
        const int line = report.CurrentLine() + 1;
        // The two column sets belong to SCaptionD and SCaptionC. The names are cut to 30
        // characters, so a seller's name from 16 ends at 45 and a customer's from 15 at 44, both
        // short of the column at 48.
        if (sellers) {
            report.WriteText(line, 1, text("UNIDADE"));
            report.WriteText(line, 6, text("COD_VENDEDOR"));
            report.WriteText(line, 16, f("NOME_VENDEDOR")->AsString().left(30));
            report.WriteText(line, 48, text("RREL_ATIVA"));
        } else {
            report.WriteText(line, 0, text("UNIDADE"));
            report.WriteText(line, 5, text("COD_CLIENTE"));
            report.WriteText(line, 15, f("NOME_CLIENTE")->AsString().left(30));
            report.WriteText(line, 48, f("CIDADE")->AsString());
            report.WriteText(line, 69, f("RREL_ATIVA")->AsString());
        }
        ++count;
    }
    if (!first)
        total();
    report.WriteText(report.CurrentLine() + 2, 0, end());
}

// Groups on two levels, sellers and the customers below them, with a count for each level. A
// seller with 2 conditions for customer 10 and 3 for customer 20 prints customer totals of 2 and 3
// and a seller total of 5.
void TRelCnfCondVenda::printDetailE(TNTextReport &report)
{
    auto f = [this](const char *name) { return FQS_->FieldByName(QLatin1String(name)); };
    QString seller, customer;
    int sellerCount = 0, customerCount = 0;
    bool first = true;
    // Like sellerTotal, it reads the codes and counts by reference, so both have to run while
    // these still describe the group being closed.
    auto customerTotal = [&] {
        report.WriteText(report.CurrentLine() + 2, 38,
                         QStringLiteral("Total de Condiçoes Associadas ao Cliente (") + customer +
                             QStringLiteral(")...: ") + QString::number(customerCount));
    };
    auto sellerTotal = [&] {
        report.WriteText(report.CurrentLine() + 2, 38,
                         QStringLiteral("Total de Condiçoes Associadas ao Vendedor (") + seller +
                             QStringLiteral(")...: ") + QString::number(sellerCount));
        report.WriteText(report.CurrentLine() + 1, 0, QString(Columns, QLatin1Char('-')));
    };
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const QString sellerCode = f("COD_VENDEDOR")->AsString();
        const QString customerCode = f("COD_CLIENTE")->AsString();
        // The first row opens both levels without a total, since nothing has been counted yet.
        bool newCustomer = first;
        bool newSeller = first;
        // The inner level is closed before the outer one, so that the last customer's total stands
        // above the total of the seller.
        if (!first && customerCode != customer) {
            customerTotal();
            customerCount = 0;
            newCustomer = true;
        }
        if (!first && sellerCode != seller) {
            sellerTotal();
            sellerCount = 0;
            newSeller = true;
        }
        if (newSeller) {
            const int line = report.CurrentLine() + 2;
            report.WriteText(line, 0, SVendedorHeader);
            report.WriteText(line, 11, FieldText(*f("COD_VENDEDOR"), true));
            report.WriteText(line, 32, f("NOME_VENDEDOR")->AsString());
            report.WriteText(report.CurrentLine() + 1, 0, QString());
        }
        if (newCustomer) {
            // Behind a seller header, which already ends in a blank line, the customer header
            // follows on the next line; between two customers of one seller it leaves a blank line
            // of its own.
            const int line = report.CurrentLine() + (newSeller ? 1 : 2);
            // The whole header is indented by 2 against layout B, so the code moves from 8 to 10
            // and the name from 32 to 34.
            report.WriteText(line, 2, SClienteHeader);
            report.WriteText(line, 10, FieldText(*f("COD_CLIENTE"), true));
            report.WriteText(line, 34, f("NOME_CLIENTE")->AsString());
            report.WriteText(line, 67, QStringLiteral(" - ") + f("CIDADE")->AsString());
            report.WriteText(report.CurrentLine() + 1, 0, QString());
        }
        // Stored only after the comparisons and totals above, which need the codes of the row
        // before. The counts go up once per printed condition on both levels.
        first = false;
        seller = sellerCode;
        customer = customerCode;
        printCondition(report, report.CurrentLine() + 1, false);
        ++sellerCount;
        ++customerCount;
    }
    // The last customer and seller have no following row to close them, so both totals are printed
    // here, inner level first. Without rows they are skipped.
    if (!first) {
        customerTotal();
        sellerTotal();
    }
    report.WriteText(report.CurrentLine() + 2, 0, end());
}
