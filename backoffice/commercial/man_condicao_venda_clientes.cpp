/*
 * Lets the user choose conditions, customers, sellers and cities on a selection panel and then go
 * one of two ways. Applying the filters turns the choices into SQL text, runs a stored procedure
 * with it and opens a modal dialog on the result. Viewing the associations opens a panel with two
 * grids, where a move in the condition grid reloads the customers linked to that condition. Both
 * ways validate panel 0 first, because the IN lists are built without looking whether they hold
 * values. A value list counts only while its type edit reads S, and the same lists feed lookups,
 * review queries and procedure.
 */
#include "commercial/man_condicao_venda_clientes.h"

#include "commercial/man_ass_exclui_condicoes_venda.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

const QString SNenhumaCondicao = QStringLiteral(" Nenhuma Condição foi selecionada!");
const QString SNenhumCliente = QStringLiteral(" Nenhum Cliente foi selecionado!");
const QString SNenhumVendedor = QStringLiteral(" Nenhum Vendedor foi selecionado!");
const QString SNenhumaCidade = QStringLiteral(" Nenhuma Cidade foi selecionada!");
const QString SSelecionando = QStringLiteral("Selecionando clientes");
const QString SNaoEncontrados = QStringLiteral("Dados não encontrados");
const QString SSemCondicoes =
    QStringLiteral("Não existem Condições de Venda Associadas ao Cliente");
const QString SFalhaExclusao =
    QStringLiteral("Não foi possível efetuar a exclusão, Consulte o suporte");
const QString SAtencao = QStringLiteral("Atenção");

// Has to end inside its WHERE clause: KP_CONDICAO appends the chosen conditions as one more AND
// term.
const QString SQL_CONDICAO = QStringLiteral(
    "SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, TPED_CONDICAO_VENDA.TPED_NOME, "
    "TPED_CONDICAO_VENDA.TPED_VENDA_NORMAL, TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO, "
    "TPED_CONDICAO_VENDA.TPED_PREVENDA, TPED_CONDICAO_VENDA.TPED_ATIVA FROM TPED_CONDICAO_VENDA "
    "WHERE TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = :TPED_UNIDADE_FK AND "
    "TPED_CONDICAO_VENDA.TPED_ATIVA = 'S'");
// Customers without a city, without a default seller or whose seller is not linked to the unit
// are left out.
const QString SQL_ASSO_CLIENTE = QStringLiteral(
    "SELECT TLNK_CLIENTE_CONDICAO.TLNK_CONDICAO_VENDA_FK_PK, "
    "TLNK_CLIENTE_CONDICAO.TLNK_CLIENTE_FK_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO, "
    "TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK, TLOC_CIDADE_CEP.TLOC_NOME, TLOC_UF.TLOC_UF_PK, "
    "TCLI_CLIENTE.TCLI_FANTASIA FROM TLNK_CLIENTE_CONDICAO "
    "JOIN TCLI_CLIENTE ON TCLI_CLIENTE.TCLI_CLIENTE_PK = TLNK_CLIENTE_CONDICAO.TLNK_CLIENTE_FK_PK "
    "JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = "
    ":TLNK_UNIDADE_FK_PK "
    "JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = TCLI_CLIENTE.TCLI_CIDADE_CEP_FK "
    "JOIN TLOC_UF ON TLOC_UF.TLOC_UF_PK = TLOC_CIDADE_CEP.TLOC_UF_FK "
    "JOIN TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = "
    "TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK AND TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = "
    "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK "
    "WHERE TLNK_CLIENTE_CONDICAO.TLNK_CONDICAO_VENDA_FK_PK = :TLNK_CONDICAO_VENDA_FK_PK");

} // namespace

// Creates queries and lookups first, then the panels that use them, and last rewires the buttons.
// The order matters because the list panels take the provider pointers and the grids take the
// query pointers. The lambdas read edits and lists only when they run, so they may name widgets
// that are created further down.
TManCondicaoVendaClientes::TManCondicaoVendaClientes(QWidget *owner) : TTPLCustomSelectForm(owner)
{
    setObjectName(QStringLiteral("ManCondicaoVendaClientes"));
    setWindowTitle(QStringLiteral("Associação de Cliente x Condição de Venda"));
    FUseUnit = true;
    FUseDefault = true;

    // DeleteAssociation joins these pieces with line breaks and fills the two %s marks by
    // position. The first mark is the condition and the second the customer, so swapping the two
    // terms here would bind each key to the wrong column.
    STR_CLIENTE_ASSOCIADO = {
        QStringLiteral("DELETE  FROM  TLNK_CLIENTE_CONDICAO"), QStringLiteral("WHERE"),
        QStringLiteral(" TLNK_CLIENTE_CONDICAO.TLNK_CONDICAO_VENDA_FK_PK = %s"),
        QStringLiteral("AND"), QStringLiteral(" TLNK_CLIENTE_CONDICAO.TLNK_CLIENTE_FK_PK = %s")};

    // The keys pair a position with a column qualified by its table, while search and info are
    // bare field names of the same query.
    auto provider = [this](TNQuery *q, const char *name, const QStringList &keys,
                           const char *search, const char *info, const QString &caption) {
        return ManLookup(this, name, q, keys, QLatin1String(search), QLatin1String(info), caption);
    };
    // Returns a handler that fills one named parameter with the unit. The edit is read each time
    // the handler runs, so a changed unit takes effect without rebinding. Text that is not a
    // number becomes 0, the result of a failed toInt. The name is captured as a pointer, which
    // holds because the callers pass string literals.
    auto unitParam = [this](const char *param) {
        return [this, param](TNKeyProvider &, TNQuery &q) {
            q.SetParam(QLatin1String(param), FEditUnit->Text().trimmed().toInt());
        };
    };

    // Separate from QRY_CONDICAO although both read the active conditions of a unit: this one
    // serves the lookup of the condition edit, so a search there does not move the row shown in
    // the review grid.
    FQS_CONDICOES = ManNamed(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, "
                                   "TPED_CONDICAO_VENDA.TPED_NOME FROM TPED_CONDICAO_VENDA WHERE "
                                   "TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = :TPED_UNIDADE_FK AND "
                                   "TPED_CONDICAO_VENDA.TPED_ATIVA = 'S'"),
                    this),
        "FQS_CONDICOES");
    ManField(FQS_CONDICOES, "TPED_CONDICAO_VENDA_PK", TNFieldType::Integer, 0,
             QStringLiteral("Código"), "TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK");
    ManField(FQS_CONDICOES, "TPED_NOME", TNFieldType::String, 50, QStringLiteral("Descrição"),
             "TPED_CONDICAO_VENDA.TPED_NOME");
    KP_CONDICAO_VENDA = provider(FQS_CONDICOES, "KP_CONDICAO_VENDA",
                                 {QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK"),
                                  QStringLiteral("1=TPED_CONDICAO_VENDA.TPED_NOME")},
                                 "TPED_CONDICAO_VENDA_PK", "TPED_NOME",
                                 QStringLiteral("Consulta de Condições de Venda"));
    KP_CONDICAO_VENDA->OnSetParams = unitParam("TPED_UNIDADE_FK");

    // DISTINCT keeps each customer to one row even if the join with TLNK_CLIENTE_UNIDADE yields
    // several. The WHERE clause has to stay last, since KP_CLIENTES appends AND terms to the text.
    QRY_CLIENTES = ManNamed(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT DISTINCT TCLI_CLIENTE.TCLI_CLIENTE_PK, "
                                   "TCLI_CLIENTE.TCLI_NOME_RAZAO FROM TCLI_CLIENTE, "
                                   "TLNK_CLIENTE_UNIDADE WHERE "
                                   "TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
                                   "TCLI_CLIENTE.TCLI_CLIENTE_PK AND "
                                   "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :TLNK_UNIDADE_FK_PK"),
                    this),
        "QRY_CLIENTES");
    ManField(QRY_CLIENTES, "TCLI_CLIENTE_PK", TNFieldType::LargeInt, 0, QStringLiteral("Código"),
             "TCLI_CLIENTE.TCLI_CLIENTE_PK");
    ManField(QRY_CLIENTES, "TCLI_NOME_RAZAO", TNFieldType::String, 50, QStringLiteral("Nome"),
             "TCLI_CLIENTE.TCLI_NOME_RAZAO");
    KP_CLIENTES =
        provider(QRY_CLIENTES, "KP_CLIENTES",
                 {QStringLiteral("0=TCLI_CLIENTE.TCLI_CLIENTE_PK"),
                  QStringLiteral("1=TCLI_CLIENTE.TCLI_NOME_RAZAO")},
                 "TCLI_CLIENTE_PK", "TCLI_NOME_RAZAO", QStringLiteral("Consulta de Clientes"));
    KP_CLIENTES->OnSetParams = unitParam("TLNK_UNIDADE_FK_PK");
    // Narrows the customer lookup by the restriction of FClienteCriterio and, when cities are
    // chosen, by those cities as well. The text lands behind the WHERE clause, so the city term
    // must begin with AND. It compares TCLI_CIDADE_CEP_FK because this query does not join
    // TLOC_CIDADE_CEP, unlike SQL_ASSO_CLIENTE.
    KP_CLIENTES->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        sql += FClienteCriterio.Restricao();
        if (selected(EDT_TIPO_SELECAO_CIDADE))
            sql += QStringLiteral(" AND ") +
                   QStringLiteral("TCLI_CLIENTE.TCLI_CIDADE_CEP_FK IN (") +
                   DBS_CIDADE->GetValueList() + QLatin1Char(')');
    };

    // The join through TLNK_VENDEDOR_UNIDADE offers only sellers linked to the unit, the same
    // demand SQL_ASSO_CLIENTE makes on the default seller of a customer.
    QRY_VENDEDOR =
        ManNamed(new TNQuery(nullptr,
                             QStringLiteral(
                                 "SELECT TVND_VENDEDOR.TVND_VENDEDOR_PK, TVND_VENDEDOR.TVND_NOME "
                                 "FROM TVND_VENDEDOR, TLNK_VENDEDOR_UNIDADE WHERE "
                                 "TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = "
                                 "TVND_VENDEDOR.TVND_VENDEDOR_PK AND "
                                 "TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = :TLNK_UNIDADE_FK_PK"),
                             this),
                 "QRY_VENDEDOR");
    ManField(QRY_VENDEDOR, "TVND_VENDEDOR_PK", TNFieldType::Integer, 0, QStringLiteral("Código"),
             "TVND_VENDEDOR.TVND_VENDEDOR_PK");
    ManField(QRY_VENDEDOR, "TVND_NOME", TNFieldType::String, 50, QStringLiteral("Nome"),
             "TVND_VENDEDOR.TVND_NOME");
    KP_VENDEDOR =
        provider(QRY_VENDEDOR, "KP_VENDEDOR",
                 {QStringLiteral("0=TVND_VENDEDOR.TVND_VENDEDOR_PK"),
                  QStringLiteral("1=TVND_VENDEDOR.TVND_NOME")},
                 "TVND_VENDEDOR_PK", "TVND_NOME", QStringLiteral("Consulta de Vendedores"));
    KP_VENDEDOR->OnSetParams = unitParam("TLNK_UNIDADE_FK_PK");

    // Has no unit parameter, which is why KP_CIDADE gets no OnSetParams handler, unlike the other
    // lookups.
    QRY_CIDADE_CEP_EX_ = ManNamed(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK, "
                                   "TLOC_CIDADE_CEP.TLOC_NOME, TLOC_CIDADE_CEP.TLOC_UF_FK FROM "
                                   "TLOC_CIDADE_CEP WHERE TLOC_CIDADE_CEP.TLOC_TIPO = 'CI'"),
                    this),
        "QRY_CIDADE_CEP_EX_");
    ManField(QRY_CIDADE_CEP_EX_, "TLOC_CIDADE_CEP_PK", TNFieldType::String, 50,
             QStringLiteral("CEP"), "TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK");
    ManField(QRY_CIDADE_CEP_EX_, "TLOC_NOME", TNFieldType::String, 50, QStringLiteral("Cidade"),
             "TLOC_CIDADE_CEP.TLOC_NOME");
    ManField(QRY_CIDADE_CEP_EX_, "TLOC_UF_FK", TNFieldType::String, 50, QStringLiteral("UF"),
             "TLOC_CIDADE_CEP.TLOC_UF_FK");
    // Key 0 is the city name and key 1 the code, the reverse of the other three lookups of the
    // selection panel. The search field is still the code, which is what the city filters compare.
    KP_CIDADE = provider(QRY_CIDADE_CEP_EX_, "KP_CIDADE",
                         {QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_NOME"),
                          QStringLiteral("1=TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK")},
                         "TLOC_CIDADE_CEP_PK", "TLOC_NOME", QStringLiteral("Consulta de Cidades"));

    // Feeds the upper review grid and drives the lower one, as KP_ASSO_CLIENTE takes its condition
    // from the current row of this query.
    QRY_CONDICAO = ManNamed(new TNQuery(nullptr, SQL_CONDICAO, this), "QRY_CONDICAO");
    ManField(QRY_CONDICAO, "TPED_CONDICAO_VENDA_PK", TNFieldType::Integer, 0,
             QStringLiteral("Código"), "TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK");
    ManField(QRY_CONDICAO, "TPED_NOME", TNFieldType::String, 50, QStringLiteral("Descrição"),
             "TPED_CONDICAO_VENDA.TPED_NOME");
    ManField(QRY_CONDICAO, "TPED_VENDA_NORMAL", TNFieldType::String, 50,
             QStringLiteral("Venda Normal"), "TPED_CONDICAO_VENDA.TPED_VENDA_NORMAL");
    ManField(QRY_CONDICAO, "TPED_DATA_VENCIMENTO", TNFieldType::Date, 0,
             QStringLiteral("Vencimento"), "TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO");
    ManField(QRY_CONDICAO, "TPED_PREVENDA", TNFieldType::String, 50, QStringLiteral("Pré-Venda"),
             "TPED_CONDICAO_VENDA.TPED_PREVENDA");
    ManField(QRY_CONDICAO, "TPED_ATIVA", TNFieldType::String, 50, QStringLiteral("Ativa"),
             "TPED_CONDICAO_VENDA.TPED_ATIVA");
    KP_CONDICAO =
        provider(QRY_CONDICAO, "KP_CONDICAO",
                 {QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK")},
                 "TPED_CONDICAO_VENDA_PK", "TPED_NOME", QStringLiteral("Condições de Venda"));
    KP_CONDICAO->OnSetParams = unitParam("TPED_UNIDADE_FK");
    // Limits the review to the chosen conditions, on top of the unit and active terms already in
    // SQL_CONDICAO. While the type edit holds T nothing is added and each active condition of the
    // unit is listed.
    KP_CONDICAO->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        if (selected(EDT_TIPO_CONDICAO))
            sql += QStringLiteral(" AND ") +
                   QStringLiteral("TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK IN (") +
                   DBS_CONDICAO->GetValueList() + QLatin1Char(')');
    };

    QRY_ASSO_CLIENTE = ManNamed(new TNQuery(nullptr, SQL_ASSO_CLIENTE, this), "QRY_ASSO_CLIENTE");
    ManField(QRY_ASSO_CLIENTE, "TLNK_CONDICAO_VENDA_FK_PK", TNFieldType::Integer, 0,
             QStringLiteral("Condição"), "TLNK_CLIENTE_CONDICAO.TLNK_CONDICAO_VENDA_FK_PK");
    // The customer code is a LargeInt and the condition code an Integer. DeleteAssociation reads
    // them with the matching accessors, so a change of type has to be made in both places.
    ManField(QRY_ASSO_CLIENTE, "TLNK_CLIENTE_FK_PK", TNFieldType::LargeInt, 0,
             QStringLiteral("Cód Cliente"), "TLNK_CLIENTE_CONDICAO.TLNK_CLIENTE_FK_PK");
    ManField(QRY_ASSO_CLIENTE, "TCLI_NOME_RAZAO", TNFieldType::String, 50, QStringLiteral("Nome"),
             "TCLI_CLIENTE.TCLI_NOME_RAZAO");
    ManField(QRY_ASSO_CLIENTE, "TLNK_VENDEDOR_PADRAO_FK", TNFieldType::Integer, 0,
             QStringLiteral("Vendedor"), "TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK");
    ManField(QRY_ASSO_CLIENTE, "TLOC_NOME", TNFieldType::String, 50, QStringLiteral("Cidade"),
             "TLOC_CIDADE_CEP.TLOC_NOME");
    ManField(QRY_ASSO_CLIENTE, "TLOC_UF_PK", TNFieldType::String, 50, QStringLiteral("UF"),
             "TLOC_UF.TLOC_UF_PK");
    ManField(QRY_ASSO_CLIENTE, "TCLI_FANTASIA", TNFieldType::String, 50, QStringLiteral("Fantasia"),
             "TCLI_CLIENTE.TCLI_FANTASIA");
    KP_ASSO_CLIENTE =
        provider(QRY_ASSO_CLIENTE, "KP_ASSO_CLIENTE",
                 {QStringLiteral("0=TCLI_CLIENTE.TCLI_NOME_RAZAO")}, "TLNK_CLIENTE_FK_PK",
                 "TCLI_NOME_RAZAO", QStringLiteral("Clientes Associados à Condição de Venda"));
    // Ties the customers to the current condition. When QRY_CONDICAO is closed or empty there is
    // no row to read, so 0 is bound in place of the field value and the parameter still has a
    // value.
    KP_ASSO_CLIENTE->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TLNK_UNIDADE_FK_PK"), FEditUnit->Text().trimmed().toInt());
        q.SetParam(
            QStringLiteral("TLNK_CONDICAO_VENDA_FK_PK"),
            QRY_CONDICAO->Active() && !QRY_CONDICAO->IsEmpty()
                ? QRY_CONDICAO->FieldByName(QStringLiteral("TPED_CONDICAO_VENDA_PK"))->Value()
                : QVariant(0));
    };
    // Applies the same three terms as GetProcFilter, so the review and the procedure narrow
    // customers alike; a change in one belongs in the other. The terms are joined by AND: with
    // customers 7 and 9 and seller 3 chosen, the grid shows 7 or 9 only if their default seller is
    // 3. The column names depend on the tables joined in SQL_ASSO_CLIENTE.
    KP_ASSO_CLIENTE->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        if (selected(EDT_TIPO_SELECAO_CLIENTES))
            sql += QStringLiteral(" AND ") + QStringLiteral("TCLI_CLIENTE.TCLI_CLIENTE_PK IN  (") +
                   DBS_CLIENTES->GetValueList() + QLatin1Char(')');
        if (selected(EDT_TIPO_SELECAO_CIDADE))
            sql += QStringLiteral(" AND ") +
                   QStringLiteral("TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK IN (") +
                   DBS_CIDADE->GetValueList() + QLatin1Char(')');
        if (selected(EDT_TIPO_SELECAO_VENDEDOR))
            sql += QStringLiteral(" AND ") +
                   QStringLiteral("TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK IN  (") +
                   DBS_VENDEDOR->GetValueList() + QLatin1Char(')');
    };

    // Selection panel.
    QWidget *content = FSelContent;
    content->layout()->addWidget(
        new QLabel(QStringLiteral("Seleções para a Condição de Venda"), content));
    // InitSelection later gives these edits their tag providers and the starting value T.
    auto typeEdit = [this, content](const char *name, const QString &caption) {
        return ManNotifyingChoiceEdit(this, content, "", caption, name, nullptr,
                                      TTPLChoiceCheck::Letters);
    };
    // Builds one panel with its edit and value list and hands the three pointers back through the
    // reference parameters. The header declares these members without initial values, so nothing
    // may read them before the matching call has run.
    auto values = [this, content](const char *panelName, const char *editName, const char *listName,
                                  int length, TNKeyProvider *lookup, bool quote, TNPanel *&panel,
                                  TNKeyEdit *&edit, TNDBSelection *&list) {
        const TTPLKeyListPanel p =
            ManKeyListPanel(this, content,
                            {.Names = {.Panel = panelName, .Edit = editName, .List = listName},
                             .Lookup = lookup,
                             .MaxLength = length,
                             .Quote = quote,
                             .ConfirmDelete = true,
                             .ListHeight = 100});
        panel = p.Panel;
        edit = p.Edit;
        list = p.List;
    };
    EDT_TIPO_CONDICAO = typeEdit("EDT_TIPO_CONDICAO", QStringLiteral("Informar Condição de Venda"));
    values("PNL_CONDICAO_VENDA", "EDT_CONDICAO", "DBS_CONDICAO", 5, KP_CONDICAO_VENDA, true,
           PNL_CONDICAO_VENDA, EDT_CONDICAO, DBS_CONDICAO);
    EDT_TIPO_SELECAO_CLIENTES =
        typeEdit("EDT_TIPO_SELECAO_CLIENTES", QStringLiteral("Informar Cliente(s)"));
    values("PNL_CLIENTES", "EDT_CLIENTES", "DBS_CLIENTES", 10, KP_CLIENTES, false, PNL_CLIENTES,
           EDT_CLIENTES, DBS_CLIENTES);
    // Passes the typed customer and the list to FClienteCriterio, the same object whose Restricao
    // narrows the KP_CLIENTES lookup, so entry and lookup follow one criterion.
    EDT_CLIENTES->OnValidate = [this](QWidget *) {
        FClienteCriterio.Validar(*this, EDT_CLIENTES, DBS_CLIENTES);
    };
    EDT_TIPO_SELECAO_VENDEDOR =
        typeEdit("EDT_TIPO_SELECAO_VENDEDOR", QStringLiteral("Informar Vendedor(es)"));
    values("PNL_VENDEDOR", "EDT_VENDEDOR", "DBS_VENDEDOR", 4, KP_VENDEDOR, false, PNL_VENDEDOR,
           EDT_VENDEDOR, DBS_VENDEDOR);
    EDT_TIPO_SELECAO_CIDADE =
        typeEdit("EDT_TIPO_SELECAO_CIDADE", QStringLiteral("Informar Cidade(s)"));
    // The quote argument is true because the city code is a string field; customer and seller
    // codes are numbers and pass false.
    values("PNL_CIDADE", "EDT_CIDADE", "DBS_CIDADE", 8, KP_CIDADE, true, PNL_CIDADE, EDT_CIDADE,
           DBS_CIDADE);

    // Default panel: the review of existing links.
    QWidget *def = FDefContent;
    def->layout()->addWidget(
        new QLabel(QStringLiteral("Associação de Condições de Venda ao Cliente"), def));
    def->layout()->addWidget(new QLabel(QStringLiteral("Condições de Venda"), def));
    DBG_CONDICAO_CLI = ManNamed(new TNDBGrid(def), "DBG_CONDICAO_CLI");
    DBG_CONDICAO_CLI->SetDataSet(QRY_CONDICAO);
    // The form watches the keys of both grids; without this call and the one for DBG_CLIENTES,
    // eventFilter would see neither Enter and Tab nor Delete.
    DBG_CONDICAO_CLI->installEventFilter(this);
    def->layout()->addWidget(DBG_CONDICAO_CLI);
    def->layout()->addWidget(
        new QLabel(QStringLiteral("Clientes Associados à Condição de Venda"), def));
    DBG_CLIENTES = ManNamed(new TNDBGrid(def), "DBG_CLIENTES");
    DBG_CLIENTES->SetDataSet(QRY_ASSO_CLIENTE);
    DBG_CLIENTES->installEventFilter(this);
    def->layout()->addWidget(DBG_CLIENTES);
    BtnFechar = ManNamed(new QPushButton(QStringLiteral("&Fechar"), def), "BtnFechar");
    // Goes back to the selection with clear as false; the SetPanelMode override then enables the
    // view button again.
    connect(BtnFechar, &QPushButton::clicked, this, [this] { SetPanelMode(0, false); });
    def->layout()->addWidget(BtnFechar);
    // Only a signal without a field reloads the customers. One that names a field is ignored, so a
    // change to a single field costs no new query.
    connect(QRY_CONDICAO, &TNQuery::dataChanged, this, [this](TNField *field) {
        if (!field)
            reopenCustomers();
    });

    FSelectButton->setText(QStringLiteral("Cons&ultar"));
    FConfirmButton->setText(QStringLiteral("&Aplicar Filtros"));
    // Drops the connections from this click to the form before adding the new one. Otherwise a
    // handler the base class had connected would run along with FConfirmButtonClick on the same
    // click.
    disconnect(FConfirmButton, &QPushButton::clicked, this, nullptr);
    connect(FConfirmButton, &QPushButton::clicked, this, [this] { FConfirmButtonClick(); });
    BTN_VISUALIZA_LINHA = ManNamed(
        new QPushButton(QStringLiteral("&Ver Associações"), FButtonsPanel), "BTN_VISUALIZA_LINHA");
    // Puts the button before the last item of the row: with 4 items in the layout the index is 3,
    // and the former last item stays last. The cast relies on the layout of the panel being a
    // QBoxLayout.
    static_cast<QBoxLayout *>(FButtonsPanel->layout())
        ->insertWidget(FButtonsPanel->layout()->count() - 1, BTN_VISUALIZA_LINHA);
    // A button without a focus policy does not take the focus when clicked, so the edit being
    // filled is not left by the click. The click handler therefore validates the panel itself.
    BTN_VISUALIZA_LINHA->setFocusPolicy(Qt::NoFocus);
    connect(BTN_VISUALIZA_LINHA, &QPushButton::clicked, this,
            [this] { BTN_VISUALIZA_LINHAClick(); });
}

void TManCondicaoVendaClientes::NFormCreate()
{
    TTPLCustomSelectForm::NFormCreate();
}

// Tells whether a type edit restricts its list. An S in either case, with or without blanks around
// it, counts; T, empty text and other values mean no restriction.
bool TManCondicaoVendaClientes::selected(TNTagEdit *edit) const
{
    return edit->Text().trimmed().toUpper() == QLatin1String("S");
}

// Returns the unit as text, the form in which FConfirmButtonClick passes it to the procedure,
// while the lookup handlers convert it to a number.
QString TManCondicaoVendaClientes::Unit() const
{
    return FEditUnit->Text().trimmed();
}

// Brings the selection back to its starting state: the unit of the current user, T in the four
// type edits and initialised lists. The base version runs first, so the values set here are the
// ones that stay.
void TManCondicaoVendaClientes::InitSelection()
{
    TTPLCustomSelectForm::InitSelection();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FEditUnit->SetText(QString::number(info.UnitID));
    // The tag providers belong to DM_TAG. If it does not exist they are left as they are, but the
    // T defaults and the lists below are still set.
    if (DM_TAG) {
        EDT_TIPO_CONDICAO->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
        EDT_TIPO_SELECAO_CLIENTES->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
        EDT_TIPO_SELECAO_VENDEDOR->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
        EDT_TIPO_SELECAO_CIDADE->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
    }
    for (TNTagEdit *e : {EDT_TIPO_CONDICAO, EDT_TIPO_SELECAO_CLIENTES, EDT_TIPO_SELECAO_VENDEDOR,
                         EDT_TIPO_SELECAO_CIDADE})
        e->SetText(QStringLiteral("T"));
    for (TNDBSelection *s : {DBS_CONDICAO, DBS_CLIENTES, DBS_VENDEDOR, DBS_CIDADE})
        s->Initialize();
}

// Looks at all four type edits on each change and not at the sender, so the state of a panel
// follows from the present text alone. Typing S in EDT_TIPO_SELECAO_CIDADE expands PNL_CIDADE, and
// T collapses it.
void TManCondicaoVendaClientes::ControlChanged(QObject *sender)
{
    TTPLCustomSelectForm::ControlChanged(sender);
    ExpandPanels({PNL_CONDICAO_VENDA}, selected(EDT_TIPO_CONDICAO), true);
    ExpandPanels({PNL_CLIENTES}, selected(EDT_TIPO_SELECAO_CLIENTES), true);
    ExpandPanels({PNL_VENDEDOR}, selected(EDT_TIPO_SELECAO_VENDEDOR), true);
    ExpandPanels({PNL_CIDADE}, selected(EDT_TIPO_SELECAO_CIDADE), true);
}

// Adds checks for panel 0 only. The unit and the type edits come before the lists because
// selected() relies on the type edits: a list is demanded only once its type has passed as a valid
// tag.
void TManCondicaoVendaClientes::ValidatePanel(int panel)
{
    TTPLCustomSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    TPLForceValidateKeyExist(FEditUnit);
    for (TNTagEdit *e : {EDT_TIPO_CONDICAO, EDT_TIPO_SELECAO_CLIENTES, EDT_TIPO_SELECAO_VENDEDOR,
                         EDT_TIPO_SELECAO_CIDADE})
        TPLForceValidateTag(e);
    // With S chosen, an empty list would later produce IN (), which is not valid SQL. These four
    // checks keep that from happening, and each passes the edit where a value has to be entered.
    RaiseValidationIf(SNenhumaCondicao, selected(EDT_TIPO_CONDICAO) && DBS_CONDICAO->IsEmpty(),
                      EDT_CONDICAO);
    RaiseValidationIf(SNenhumCliente,
                      selected(EDT_TIPO_SELECAO_CLIENTES) && DBS_CLIENTES->IsEmpty(), EDT_CLIENTES);
    RaiseValidationIf(SNenhumVendedor,
                      selected(EDT_TIPO_SELECAO_VENDEDOR) && DBS_VENDEDOR->IsEmpty(), EDT_VENDEDOR);
    RaiseValidationIf(SNenhumaCidade, selected(EDT_TIPO_SELECAO_CIDADE) && DBS_CIDADE->IsEmpty(),
                      EDT_CIDADE);
}

// Builds the customer restriction that goes to the procedure as PI_WHERE_PROCESS. Each term begins
// with AND, so the text fits only behind an existing WHERE clause, and it is empty when none of
// the three lists is in use. The chosen conditions are not part of it; ConditionFilter returns
// those. Call it after ValidatePanel has passed, as empty lists are not caught here.
void TManCondicaoVendaClientes::GetProcFilter(QString &text)
{
    text.clear();
    if (selected(EDT_TIPO_SELECAO_CLIENTES))
        text += QStringLiteral(" AND ") + QStringLiteral("TCLI_CLIENTE.TCLI_CLIENTE_PK IN  (") +
                DBS_CLIENTES->GetValueList() + QLatin1Char(')');
    if (selected(EDT_TIPO_SELECAO_VENDEDOR))
        text += QStringLiteral(" AND ") +
                QStringLiteral("TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK IN  (") +
                DBS_VENDEDOR->GetValueList() + QLatin1Char(')');
    if (selected(EDT_TIPO_SELECAO_CIDADE))
        text += QStringLiteral(" AND ") +
                QStringLiteral("TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK IN (") +
                DBS_CIDADE->GetValueList() + QLatin1Char(')');
}

// Starts with WHERE and not AND, unlike the terms of GetProcFilter, so it suits a statement that
// has no WHERE clause yet. Appending it to SQL_CONDICAO would give a second one.
QString TManCondicaoVendaClientes::ConditionFilter() const
{
    if (!selected(EDT_TIPO_CONDICAO))
        return QString();
    return QStringLiteral("WHERE  TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK IN (") +
           DBS_CONDICAO->GetValueList() + QLatin1Char(')');
}

// The view button is disabled while the review is open, and a return to panel 0 enables it here
// whichever control asked for it. The button must exist by then, so panel 0 cannot be set before
// the constructor has created it.
void TManCondicaoVendaClientes::SetPanelMode(int panel, bool clear)
{
    TTPLCustomSelectForm::SetPanelMode(panel, clear);
    if (panel == 0)
        BTN_VISUALIZA_LINHA->setEnabled(true);
}

// Composes the audit code from the conditions and a note on the other filters, and does nothing
// without DM_USRLOG. With the four type edits on T the code reads "Condição de Venda : Todas,
// Todas".
void TManCondicaoVendaClientes::WriteFormAudit()
{
    if (!DM_USRLOG)
        return;
    TArchLogInfo info;
    info.Kind = 1;
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    info.Code = selected(EDT_TIPO_CONDICAO)
                    ? QStringLiteral("Condição de Venda :") + DBS_CONDICAO->GetValueList()
                    : QStringLiteral("Condição de Venda : Todas");
    // One flag stands for sellers, cities and customers together, so the entry tells that the
    // customers were narrowed but not by which list.
    const bool narrowed =
        EDT_TIPO_SELECAO_VENDEDOR->Text().trimmed().toUpper() != QLatin1String("T") ||
        EDT_TIPO_SELECAO_CIDADE->Text().trimmed().toUpper() != QLatin1String("T") ||
        EDT_TIPO_SELECAO_CLIENTES->Text().trimmed().toUpper() != QLatin1String("T");
    info.Code += narrowed ? QStringLiteral(", Houve seleção") : QStringLiteral(", Todas");
    DM_USRLOG->WriteAudit(info);
}

// Runs the procedure with the filter and then shows the candidate dialog. Validation comes before
// the wait window, so a refused panel leaves nothing to hide. From there on, an exception passes
// through the catch block, which cleans up and hands the error on.
void TManCondicaoVendaClientes::FConfirmButtonClick()
{
    ValidatePanelOrAbort(0);
    Wait.Show(SSelecionando, false);
    try {
        QString filter;
        GetProcFilter(filter);
        TNSession &session = *GetDatabase();
        TNStoredProc proc(session, QStringLiteral("PFAT_COND_VENDA_CLIENTE"));
        proc.SetParam(QStringLiteral("PI_WHERE_PROCESS"), filter);
        proc.SetParam(QStringLiteral("PI_UNIDADE"), Unit());
        {
            // The inner scope ends the transaction before the dialog opens, so it does not stay
            // open while the user works there. The commit is reached only if ExecProc did not
            // throw.
            TNTransaction transaction(session);
            proc.ExecProc();
            transaction.commit();
        }
        CreateModalForm(FDialog);
        // Without candidates the dialog is freed and the wait window hidden before the message is
        // raised, because raising leaves the block at that point. No audit entry is written in
        // this case.
        if (!FDialog->ReopenCandidates()) {
            FreeModalForm(FDialog);
            Wait.Hide();
            RaiseValidationIf(SNaoEncontrados, true, nullptr);
        }
        FDialog->ShowModal();
        FreeModalForm(FDialog);
        BTN_VISUALIZA_LINHA->setEnabled(true);
        WriteFormAudit();
    } catch (...) {
        // An error raised before the dialog was created, for example by the procedure, arrives
        // here with nothing to free, hence the test.
        if (FDialog)
            FreeModalForm(FDialog);
        Wait.Hide();
        throw;
    }
    Wait.Hide();
}

// Ignores signals outside panel 1. BTN_VISUALIZA_LINHAClick refreshes the conditions while panel 0
// is still current, and without this test those signals could already query customers for a panel
// that is not shown.
void TManCondicaoVendaClientes::reopenCustomers()
{
    if (CurrentPanel() != 1)
        return;
    KP_ASSO_CLIENTE->Refresh();
}

// Opens the review of existing links. The conditions are loaded and checked before the panel
// changes, so a failed validation or an empty result leaves the user on the selection.
void TManCondicaoVendaClientes::BTN_VISUALIZA_LINHAClick()
{
    ValidatePanelOrAbort(0);
    KP_CONDICAO->Refresh();
    RaiseValidationIf(SSemCondicoes, !QRY_CONDICAO->Active() || QRY_CONDICAO->IsEmpty(), nullptr);
    SetPanelMode(1, false);
    // Needed as an explicit call, since reopenCustomers ignored the signals of the condition
    // refresh above while panel 0 was current.
    KP_ASSO_CLIENTE->Refresh();
    DBG_CONDICAO_CLI->setFocus();
    BTN_VISUALIZA_LINHA->setEnabled(false);
}

// Returns at once when no row is there, and otherwise asks with No as the default answer. Both
// keys come from the customer row itself and not from QRY_CONDICAO, so the link removed is the one
// displayed.
void TManCondicaoVendaClientes::DeleteAssociation()
{
    if (!QRY_ASSO_CLIENTE->Active() || QRY_ASSO_CLIENTE->IsEmpty())
        return;
    const QString name =
        QRY_ASSO_CLIENTE->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString();
    if (ShowDialog(QStringLiteral("O Cliente  ") + name +
                       QStringLiteral(" será excluído da Condição de Venda, Confirma?"),
                   SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return;
    // The kept statement with its values bound as numbers.
    QString sql = STR_CLIENTE_ASSOCIADO.join(QLatin1Char('\n'));
    // Each replacement takes the first %s still in the text. Once the first has become :COND, the
    // second search finds the mark of the customer; with the two lines in reverse order the codes
    // would be bound to each other's columns.
    sql.replace(sql.indexOf(QLatin1String("%s")), 2, QStringLiteral(":COND"));
    sql.replace(sql.indexOf(QLatin1String("%s")), 2, QStringLiteral(":CLIENTE"));
    const QVariantMap params{
        {QStringLiteral("COND"),
         QRY_ASSO_CLIENTE->FieldByName(QStringLiteral("TLNK_CONDICAO_VENDA_FK_PK"))->AsInteger()},
        {QStringLiteral("CLIENTE"),
         QRY_ASSO_CLIENTE->FieldByName(QStringLiteral("TLNK_CLIENTE_FK_PK"))->AsLargeInt()}};
    // The handler only notes the failure, and the message is raised after the block, when the
    // transaction object is already gone. The user sees SFalhaExclusao in place of the text of the
    // caught exception.
    bool failed = false;
    try {
        TNSession &session = *GetDatabase();
        TNTransaction transaction(session);
        session.ExecSQL(sql, params);
        transaction.commit();
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed)
        FailValidation(nullptr, SFalhaExclusao, SAtencao);
    KP_ASSO_CLIENTE->Refresh();
}

// Returns true for the keys it handles, so the grid does not act on them as well. Delete works on
// the customer grid only; on the condition grid it goes to the base class like the remaining keys.
bool TManCondicaoVendaClientes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == DBG_CONDICAO_CLI || watched == DBG_CLIENTES)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete && watched == DBG_CLIENTES) {
            DeleteAssociation();
            return true;
        }
        // Moves the focus back and forth between the two grids instead of along the tab order.
        // Shift+Tab arrives in Qt as Key_Backtab and is not caught here.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
            (watched == DBG_CONDICAO_CLI ? DBG_CLIENTES : DBG_CONDICAO_CLI)->setFocus();
            return true;
        }
    }
    return TTPLCustomSelectForm::eventFilter(watched, event);
}
