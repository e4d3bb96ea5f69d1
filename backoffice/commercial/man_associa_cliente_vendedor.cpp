/*
 * Links customers to sellers of one unit, or removes such links, across three panels: 0 takes the
 * criteria, 1 shows the links that exist per seller, 2 shows the customers the criteria found. The
 * criteria become SQL fragments beginning with AND, which filter the grids and are also handed to
 * a stored procedure that does the bulk work. FWhereClientes carries the customer fragment between
 * the two, so the chosen data must be read before the procedure runs. Two seller lists have
 * separate roles: DBS_VENDEDOR_1 holds the sellers to link or unlink, DBS_VENDEDOR narrows the
 * customers to those already linked to certain sellers.
 */
#include "commercial/man_associa_cliente_vendedor.h"

#include "commercial/man_associa_cliente_vendedor_confirma.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_system.h"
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
#include <QLineEdit>
#include <QPushButton>

namespace {

// Serves both seller lookups and both seller grids. It ends inside its WHERE clause and has no
// ORDER BY, so SellerFilter can append an AND condition and the caller its own ordering.
const QString SQL_QS_VENDEDOR = QStringLiteral(
    "SELECT TVND_VENDEDOR.TVND_VENDEDOR_PK, TVND_VENDEDOR.TVND_NOME FROM TVND_VENDEDOR JOIN "
    "TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = "
    "TVND_VENDEDOR.TVND_VENDEDOR_PK WHERE TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE");
// The WHERE clause must stay, because the city lookup adds its state condition as a fragment that
// begins with AND.
const QString SQL_QS_CIDADE = QStringLiteral(
    "SELECT TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK, TLOC_CIDADE_CEP.TLOC_NOME, "
    "TLOC_CIDADE_CEP.TLOC_UF_FK FROM TLOC_CIDADE_CEP WHERE TLOC_CIDADE_CEP.TLOC_TIPO = 'CI'");
// Has no WHERE clause, unlike the other lookups. No handler in this form adds a condition to it,
// and a fragment starting with AND could not simply be appended.
const QString SQL_QS_ESTADO =
    QStringLiteral("SELECT TLOC_UF.TLOC_UF_PK, TLOC_UF.TLOC_NOME FROM TLOC_UF");
// Customers active in the unit, with their city and state.
const QString SQL_QS_CLIENTES = QStringLiteral(
    "SELECT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO, TLOC_CIDADE_CEP.TLOC_NOME "
    "FROM TCLI_CLIENTE JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = "
    "TCLI_CLIENTE.TCLI_CIDADE_CEP_FK WHERE TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE AND "
    "TLNK_CLIENTE_UNIDADE.TLNK_ATIVO = 'S'");
// The chosen data: customers active in the unit and linked to one of its sellers (the join of
// PGER_ASSOCIA_CLIENTE_VENDEDOR).
const QString SQL_CLIENTE_D = QStringLiteral(
    "SELECT DISTINCT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO, "
    "TLOC_CIDADE_CEP.TLOC_NOME, TLOC_UF.TLOC_UF_PK FROM TCLI_CLIENTE "
    "JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK "
    "JOIN TLNK_CLIENTE_VENDEDOR ON TLNK_CLIENTE_VENDEDOR.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK AND TLNK_CLIENTE_VENDEDOR.TLNK_UNIDADE_FK_PK = "
    "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK "
    "JOIN TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = "
    "TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK AND TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = "
    "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK "
    "JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = TCLI_CLIENTE.TCLI_CIDADE_CEP_FK "
    "JOIN TLOC_UF ON TLOC_UF.TLOC_UF_PK = TLOC_CIDADE_CEP.TLOC_UF_FK "
    "WHERE TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE AND "
    "TLNK_CLIENTE_UNIDADE.TLNK_ATIVO = 'S' ");
// The view: the current seller's links in the unit, marking where he is the default seller.
const QString SQL_CLIENTE_V = QStringLiteral(
    "SELECT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO, TLOC_CIDADE_CEP.TLOC_NOME, "
    "TLOC_UF.TLOC_UF_PK, CASE WHEN TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK = "
    "TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK THEN 'S' ELSE 'N' END AS VEND_PADRAO, "
    "TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK FROM TLNK_CLIENTE_VENDEDOR "
    "JOIN TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = "
    "TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK AND TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = "
    "TLNK_CLIENTE_VENDEDOR.TLNK_UNIDADE_FK_PK "
    "JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TLNK_CLIENTE_VENDEDOR.TLNK_CLIENTE_FK_PK AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = "
    "TLNK_CLIENTE_VENDEDOR.TLNK_UNIDADE_FK_PK "
    "JOIN TCLI_CLIENTE ON TCLI_CLIENTE.TCLI_CLIENTE_PK = TLNK_CLIENTE_VENDEDOR.TLNK_CLIENTE_FK_PK "
    "JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = TCLI_CLIENTE.TCLI_CIDADE_CEP_FK "
    "JOIN TLOC_UF ON TLOC_UF.TLOC_UF_PK = TLOC_CIDADE_CEP.TLOC_UF_FK "
    "WHERE TLNK_CLIENTE_VENDEDOR.TLNK_UNIDADE_FK_PK = :UNIDADE AND "
    "TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK = :VENDEDOR AND "
    "TLNK_CLIENTE_UNIDADE.TLNK_ATIVO = 'S' ");
// Removes a single link, so all three keys are needed. Without the unit, the same customer and
// seller would also lose their link in every other unit.
const QString STR_CLIENTE_ASSOCIADO =
    QStringLiteral("DELETE  FROM  TLNK_CLIENTE_VENDEDOR WHERE TLNK_VENDEDOR_FK_PK = :VENDEDOR AND "
                   "TLNK_CLIENTE_FK_PK = :CLIENTE AND TLNK_UNIDADE_FK_PK = :UNIDADE");

const QString SAtencao = QStringLiteral(" Atenção! ");
const QString SNenhumVendedor = QStringLiteral(" Nenhum Vendedor foi selecionado!");
const QString SNenhumCliente = QStringLiteral(" Nenhum Cliente foi selecionado!");
const QString SNenhumEstado = QStringLiteral(" Nenhum Estado foi selecionado!");
const QString SNenhumaCidade = QStringLiteral(" Nenhuma Cidade foi selecionada!");
const QString SSemVendedores = QStringLiteral("Não existem Vendedores Selecionados ou Cadastrados");
const QString SConfirmaAssociacao =
    QStringLiteral("Confirma Associação dos Clientes Selecionados?");
const QString SSucesso = QStringLiteral("Processo executado com sucesso! ");
const QString SDesassociacaoFalhou =
    QStringLiteral("Não foi possível efetuar a desassociação, Consulte o suporte");

} // namespace

// Builds the lookups first, then the selection panel that uses them, then the grids of panels 1
// and 2, then the buttons. Starting values are not set here but in InitSelection, so the change
// handlers connected below are already in place when those values arrive.
TManAssociaClienteVendedor::TManAssociaClienteVendedor(QWidget *owner) : TTPLCustomSelectForm(owner)
{
    setObjectName(QStringLiteral("ManAssociaClienteVendedor"));
    setWindowTitle(QStringLiteral("Associação de Cliente x Vendedor"));

    // The unit is read each time a lookup asks for its parameters, not once at construction, so a
    // lookup follows whatever unit is typed at that moment.
    auto unitParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), unit());
    };
    // Captures this only to give ManLookup its owner. The query passed in must already exist,
    // which is why each lookup is built right after its query and fields.
    auto provider = [this](const char *name, TNQuery *q, const QStringList &keys,
                           const char *search, const char *info, const QString &caption) {
        return ManLookup(this, name, q, keys, QLatin1String(search), QLatin1String(info), caption);
    };
    // Two queries with the same SQL and fields, one behind each seller list, so that a search made
    // for the sellers to link does not share an open query with the search for the sellers that
    // filter customers. The loop runs over the addresses of the members because it assigns them.
    for (TNQuery **q : {&QS_VENDEDOR, &QS_VENDEDOR_CLIENTE}) {
        *q = ManQuery(this, q == &QS_VENDEDOR ? "QS_VENDEDOR" : "QS_VENDEDOR_CLIENTE",
                      SQL_QS_VENDEDOR);
        ManField(*q, "TVND_VENDEDOR_PK", TNFieldType::Integer, 0, QStringLiteral("Código"),
                 "TVND_VENDEDOR.TVND_VENDEDOR_PK");
        ManField(*q, "TVND_NOME", TNFieldType::String, 50, QStringLiteral("Nome"),
                 "TVND_VENDEDOR.TVND_NOME");
    }
    const QStringList sellerKeys{QStringLiteral("0=TVND_VENDEDOR.TVND_VENDEDOR_PK"),
                                 QStringLiteral("1=TVND_VENDEDOR.TVND_NOME")};
    KP_VENDEDOR = provider("KP_VENDEDOR", QS_VENDEDOR, sellerKeys, "TVND_VENDEDOR_PK", "TVND_NOME",
                           QStringLiteral("Consulta de Vendedores"));
    KP_VENDEDOR->OnSetParams = unitParams;
    KP_VENDEDOR_CLIENTE =
        provider("KP_VENDEDOR_CLIENTE", QS_VENDEDOR_CLIENTE, sellerKeys, "TVND_VENDEDOR_PK",
                 "TVND_NOME", QStringLiteral("Consulta de Vendedores"));
    KP_VENDEDOR_CLIENTE->OnSetParams = unitParams;

    QS_ESTADO = ManQuery(this, "QS_ESTADO", SQL_QS_ESTADO);
    ManField(QS_ESTADO, "TLOC_UF_PK", TNFieldType::String, 50, QStringLiteral("UF"),
             "TLOC_UF.TLOC_UF_PK");
    ManField(QS_ESTADO, "TLOC_NOME", TNFieldType::String, 50, QStringLiteral("Nome"),
             "TLOC_UF.TLOC_NOME");
    KP_ESTADO =
        provider("KP_ESTADO", QS_ESTADO,
                 {QStringLiteral("0=TLOC_UF.TLOC_UF_PK"), QStringLiteral("1=TLOC_UF.TLOC_NOME")},
                 "TLOC_UF_PK", "TLOC_NOME", QStringLiteral("Consulta de Estados"));

    QS_CIDADE = ManQuery(this, "QS_CIDADE", SQL_QS_CIDADE);
    ManField(QS_CIDADE, "TLOC_CIDADE_CEP_PK", TNFieldType::String, 50, QStringLiteral("CEP"),
             "TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK");
    ManField(QS_CIDADE, "TLOC_NOME", TNFieldType::String, 50, QStringLiteral("Cidade"),
             "TLOC_CIDADE_CEP.TLOC_NOME");
    ManField(QS_CIDADE, "TLOC_UF_FK", TNFieldType::String, 50, QStringLiteral("UF"),
             "TLOC_CIDADE_CEP.TLOC_UF_FK");
    KP_CIDADE = provider("KP_CIDADE", QS_CIDADE,
                         {QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK"),
                          QStringLiteral("1=TLOC_CIDADE_CEP.TLOC_NOME")},
                         "TLOC_CIDADE_CEP_PK", "TLOC_NOME", QStringLiteral("Consulta de Cidades"));
    // Limits the cities offered to the chosen states; with SP and RJ listed, the lookup gets a
    // condition for those two. DBS_ESTADO is created further down, which works because the lambda
    // reads the member when it runs. The empty check matters here: the user may still be filling
    // the lists, before ValidatePanel has refused an empty one.
    KP_CIDADE->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        if (chosen(EDT_TIPO_SELECAO_ESTADO) && !DBS_ESTADO->IsEmpty())
            sql = QStringLiteral(" AND TLOC_CIDADE_CEP.TLOC_UF_FK IN (") +
                  DBS_ESTADO->GetValueList() + QLatin1Char(')');
    };

    QS_CLIENTES = ManQuery(this, "QS_CLIENTES", SQL_QS_CLIENTES);
    ManField(QS_CLIENTES, "TCLI_CLIENTE_PK", TNFieldType::LargeInt, 0, QStringLiteral("Código"),
             "TCLI_CLIENTE.TCLI_CLIENTE_PK");
    ManField(QS_CLIENTES, "TCLI_NOME_RAZAO", TNFieldType::String, 50, QStringLiteral("Nome"),
             "TCLI_CLIENTE.TCLI_NOME_RAZAO");
    ManField(QS_CLIENTES, "TLOC_NOME", TNFieldType::String, 50, QStringLiteral("Cidade"),
             "TLOC_CIDADE_CEP.TLOC_NOME");
    KP_CLIENTES =
        provider("KP_CLIENTES", QS_CLIENTES,
                 {QStringLiteral("0=TCLI_CLIENTE.TCLI_CLIENTE_PK"),
                  QStringLiteral("1=TCLI_CLIENTE.TCLI_NOME_RAZAO")},
                 "TCLI_CLIENTE_PK", "TCLI_NOME_RAZAO", QStringLiteral("Consulta de Clientes"));
    KP_CLIENTES->OnSetParams = unitParams;
    // State and city conditions accumulate, so a customer offered here has to satisfy both when
    // both are chosen. As in the city lookup, a list that is chosen but still empty adds nothing
    // rather than an IN without values.
    KP_CLIENTES->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        if (chosen(EDT_TIPO_SELECAO_ESTADO) && !DBS_ESTADO->IsEmpty())
            sql += QStringLiteral(" AND TLOC_CIDADE_CEP.TLOC_UF_FK IN (") +
                   DBS_ESTADO->GetValueList() + QLatin1Char(')');
        if (chosen(EDT_TIPO_SELECAO_CIDADE) && !DBS_CIDADE->IsEmpty())
            sql += QStringLiteral(" AND TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK IN (") +
                   DBS_CIDADE->GetValueList() + QLatin1Char(')');
    };

    // Selection panel.
    QWidget *sel = FSelContent;
    FUnitLabel->setText(QStringLiteral("Informar Unidade"));
    auto typeEdit = [this, sel](const char *name, const QString &caption) {
        return ManNotifyingChoiceEdit(this, sel, "", caption, name, nullptr,
                                      TTPLChoiceCheck::Lenient);
    };
    // Makes the edit and the list of one criterion and hands them back through the reference
    // parameters, while the panel is the return value. Quote has to match the key type: states and
    // cities have text keys and need quotes in the IN list, sellers and customers have numeric
    // keys and do not.
    auto listPanel = [this, sel](const char *panelName, const char *editName, const char *gridName,
                                 TNKeyProvider *kp, int length, bool quote, TNKeyEdit *&edit,
                                 TNDBSelection *&grid,
                                 TTPLCriterionKeys keys = TTPLCriterionKeys::Any) {
        const TTPLKeyListPanel p =
            ManKeyListPanel(this, sel,
                            {.Names = {.Panel = panelName, .Edit = editName, .List = gridName},
                             .Lookup = kp,
                             .MaxLength = length,
                             .Keys = keys,
                             .Quote = quote,
                             .Refresh = true,
                             .ListHeight = 80});
        edit = p.Edit;
        grid = p.List;
        return p.Panel;
    };
    EDT_CONSULTA_VENDEDOR =
        typeEdit("EDT_CONSULTA_VENDEDOR", QStringLiteral("Informar Vendedor(es)"));
    // The sellers that will receive or lose the customers. This list feeds SellerFilter and the
    // seller argument of the procedure, never the customer filter.
    PNL_VENDEDOR_1 = listPanel("PNL_VENDEDOR_1", "EDT_VENDEDOR_1", "DBS_VENDEDOR_1", KP_VENDEDOR, 4,
                               false, EDT_VENDEDOR_1, DBS_VENDEDOR_1);
    // Removing a seller from this list empties the customer criteria, so they have to be entered
    // again for the new set of sellers. Switching the seller type between all and selected does
    // the same through the connection made below.
    DBS_VENDEDOR_1->OnAfterDelete = [this](TNQuery &) { clearCustomerSide(); };
    sel->layout()->addWidget(ManLabel(sel, "", QStringLiteral("Seleções de Clientes")));
    EDT_TIPO_SELECAO_VENDEDOR =
        typeEdit("EDT_TIPO_SELECAO_VENDEDOR", QStringLiteral("Informar Vendedor(es)"));
    // The sellers whose present customers are wanted. It is one of the customer criteria, so it
    // goes to CustomerFilter and is emptied by clearCustomerSide.
    PNL_VENDEDOR = listPanel("PNL_VENDEDOR", "EDT_VENDEDOR", "DBS_VENDEDOR", KP_VENDEDOR_CLIENTE, 4,
                             false, EDT_VENDEDOR, DBS_VENDEDOR);
    EDT_TIPO_SELECAO_ESTADO =
        typeEdit("EDT_TIPO_SELECAO_ESTADO", QStringLiteral("Informar Estado(s)"));
    // State keys are text of at most two characters and are entered in upper case, since they are
    // compared with TLOC_UF_PK as quoted values.
    PNL_ESTADO = listPanel("PNL_ESTADO", "EDT_ESTADO", "DBS_ESTADO", KP_ESTADO, 2, true, EDT_ESTADO,
                           DBS_ESTADO, TTPLCriterionKeys::Upper);
    EDT_TIPO_SELECAO_CIDADE =
        typeEdit("EDT_TIPO_SELECAO_CIDADE", QStringLiteral("Informar Cidade(s)"));
    PNL_CIDADE = listPanel("PNL_CIDADE", "EDT_CIDADE", "DBS_CIDADE", KP_CIDADE, 10, true,
                           EDT_CIDADE, DBS_CIDADE);
    EDT_TIPO_SELECAO_CLIENTES =
        typeEdit("EDT_TIPO_SELECAO_CLIENTES", QStringLiteral("Informar Cliente(s)"));
    PNL_CLIENTES = listPanel("PNL_CLIENTES", "EDT_CLIENTES", "DBS_CLIENTES", KP_CLIENTES, 10, false,
                             EDT_CLIENTES, DBS_CLIENTES);
    connect(EDT_CONSULTA_VENDEDOR, &QLineEdit::textChanged, this, [this] { clearCustomerSide(); });
    // The seller lookup is bound to the unit, so sellers picked for one unit are dropped as soon
    // as the unit text changes.
    connect(FEditUnit, &QLineEdit::textChanged, this, [this] { DBS_VENDEDOR_1->Clear(); });

    // The grids of the view (panel 1) and of the chosen data (panel 2).
    QRY_VENDEDOR_V = ManQuery(this, "QRY_VENDEDOR_V", SQL_QS_VENDEDOR);
    QRY_VENDEDOR_D = ManQuery(this, "QRY_VENDEDOR_D", SQL_QS_VENDEDOR);
    for (TNQuery *q : {QRY_VENDEDOR_V, QRY_VENDEDOR_D}) {
        ManField(q, "TVND_VENDEDOR_PK", TNFieldType::Integer, 0, QStringLiteral("Vendedor"));
        ManField(q, "TVND_NOME", TNFieldType::String, 50, QStringLiteral("Nome"));
    }
    QRY_CLIENTE_V = ManQuery(this, "QRY_CLIENTE_V", SQL_CLIENTE_V);
    QRY_CLIENTE_D = ManQuery(this, "QRY_CLIENTE_D", SQL_CLIENTE_D);
    for (TNQuery *q : {QRY_CLIENTE_V, QRY_CLIENTE_D}) {
        ManField(q, "TCLI_CLIENTE_PK", TNFieldType::LargeInt, 0, QStringLiteral("Cliente"));
        ManField(q, "TCLI_NOME_RAZAO", TNFieldType::String, 50, QStringLiteral("Nome"));
        ManField(q, "TLOC_NOME", TNFieldType::String, 50, QStringLiteral("Cidade"));
        ManField(q, "TLOC_UF_PK", TNFieldType::String, 50, QStringLiteral("UF"));
    }
    ManField(QRY_CLIENTE_V, "VEND_PADRAO", TNFieldType::String, 50, QStringLiteral("Padrão"));
    // Carries the seller key of each link for deleteLink, which takes it from the row itself. It
    // is hidden because the seller grid above already shows the seller.
    ManField(QRY_CLIENTE_V, "TLNK_VENDEDOR_FK_PK", TNFieldType::Integer, 0, QString());
    QRY_CLIENTE_V->FieldByName(QStringLiteral("TLNK_VENDEDOR_FK_PK"))->SetVisible(false);
    // Moving through the sellers reloads the customers below. In the view the customers depend on
    // the current seller; in the chosen data they depend only on the criteria, so each seller
    // there shows the same list.
    QRY_VENDEDOR_V->AfterScroll = [this](TNQuery &) { readViewCustomers(); };
    QRY_VENDEDOR_D->AfterScroll = [this](TNQuery &) { readChosenCustomers(); };

    // Stacks a seller grid over its customer grid in one panel and returns both through the
    // reference parameters. Both get this form as event filter, which is what makes Enter, Tab and
    // Delete work in them; a grid added without it would lose those keys.
    auto grids = [this](QWidget *content, const QString &title, TNQuery *sellers,
                        TNQuery *customers, TNDBGrid *&sellerGrid, TNDBGrid *&customerGrid,
                        const char *sellerName, const char *customerName) {
        content->layout()->addWidget(ManLabel(content, "", title));
        sellerGrid = ManNamed(new TNDBGrid(content), sellerName);
        sellerGrid->SetDataSet(sellers);
        sellerGrid->installEventFilter(this);
        content->layout()->addWidget(sellerGrid);
        customerGrid = ManNamed(new TNDBGrid(content), customerName);
        customerGrid->SetDataSet(customers);
        customerGrid->installEventFilter(this);
        content->layout()->addWidget(customerGrid);
    };
    grids(FDefContent, QStringLiteral(" Cliente Associados"), QRY_VENDEDOR_V, QRY_CLIENTE_V,
          GRID_VENDEDOR_V, GRID_CLIENTE_V, "GRID_VENDEDOR_V", "GRID_CLIENTE_V");
    grids(FCusContent, QStringLiteral("Dados Selecionados"), QRY_VENDEDOR_D, QRY_CLIENTE_D,
          GRID_VENDEDOR_D, GRID_CLIENTE_D, "GRID_VENDEDOR_D", "GRID_CLIENTE_D");

    // Buttons.
    FConfirmButton->setText(QStringLiteral("Confirm&ar"));
    // Takes a member function pointer so that one helper can wire all the extra buttons of the
    // bar. The buttons take no focus, so a click leaves the focus in the grid and the current
    // customer stays the one acted on.
    auto button = [this](const char *name, const QString &caption,
                         void (TManAssociaClienteVendedor::*slot)()) {
        auto *b = new QPushButton(caption, FButtonsPanel);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus);
        FButtonsPanel->layout()->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                ManButtonAction(b, [this, slot] { (this->*slot)(); }));
        return b;
    };
    BtnVerAssociacoes = button("BtnVerAssociacoes", QStringLiteral("&Ver Associações"),
                               &TManAssociaClienteVendedor::BtnVerAssociacoesClick);
    BtnAssociar = button("BtnAssociar", QStringLiteral("A&ssociar"),
                         &TManAssociaClienteVendedor::BtnAssociarClick);
    BtnExcluir = button("BtnExcluir", QStringLiteral("E&xcluir"),
                        &TManAssociaClienteVendedor::BtnExcluirClick);
    BtnCancelar = button("BtnCancelar", QStringLiteral("&Cancelar"),
                         &TManAssociaClienteVendedor::BtnCancelarClick);
}

// The confirmation dialog is created on demand by BtnExcluirClick and kept in FConfirma for
// further use, so it is released here with the form.
TManAssociaClienteVendedor::~TManAssociaClienteVendedor()
{
    FreeModalForm(FConfirma);
}

// FUseUnit is set before the base method runs, so that the base already finds it on while it
// creates the form.
void TManAssociaClienteVendedor::NFormCreate()
{
    FUseUnit = true;
    TTPLCustomSelectForm::NFormCreate();
}

void TManAssociaClienteVendedor::NFormShow()
{
    // The two buttons are hidden after this call because it would show them again if the order
    // were reversed.
    TTPLCustomSelectForm::NFormShow(); // shows every button of the bar
    FSelectButton->hide();             // "&Principal"
    FCustomButton->hide();             // "Personalizada"
}

// Starts from the unit of the running instance with every criterion on all, which means an
// untouched form selects every seller and every customer active in that unit and linked to a
// seller.
void TManAssociaClienteVendedor::InitSelection()
{
    TTPLCustomSelectForm::InitSelection();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FEditUnit->SetMaxLength(4);
    FEditUnit->SetText(QString::number(info.UnitID));
    for (TNDBSelection *g : {DBS_VENDEDOR_1, DBS_VENDEDOR, DBS_CIDADE, DBS_ESTADO, DBS_CLIENTES})
        g->Initialize();
    for (TNTagEdit *e : {EDT_CONSULTA_VENDEDOR, EDT_TIPO_SELECAO_VENDEDOR, EDT_TIPO_SELECAO_ESTADO,
                         EDT_TIPO_SELECAO_CLIENTES}) {
        // The provider is attached before the text, so the T is set on an edit that already has
        // its list of choices. Without DM_TAG the edits still get their value.
        if (DM_TAG)
            e->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
        e->SetText(QStringLiteral("T"));
    }
    // The city type uses a different tag provider from the others, which is why it stays outside
    // the loop.
    if (DM_TAG)
        EDT_TIPO_SELECAO_CIDADE->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
    EDT_TIPO_SELECAO_CIDADE->SetText(QStringLiteral("T"));
    // Brings the list panels in line with the values just set. All five types are T at this point,
    // so all five lists start collapsed.
    ControlChanged(nullptr);
}

// An empty or non-numeric text gives 0. Panel 0 has its unit validated before the grids are read,
// but the lookups may ask for it earlier.
int TManAssociaClienteVendedor::unit() const
{
    return FEditUnit->Text().trimmed().toInt();
}

// True only for a capital S, blanks around it ignored. Everything else, T and an empty edit
// included, counts as no restriction, so the filters simply leave that criterion out.
bool TManAssociaClienteVendedor::chosen(TNTagEdit *edit) const
{
    return edit->Text().trimmed() == QLatin1String("S");
}

// Empties the customer criteria but leaves DBS_VENDEDOR_1 alone, since it is called in response to
// changes of that very list. The type edits keep their values, so a type still on S now has an
// empty list and ValidatePanel will ask for it to be filled.
void TManAssociaClienteVendedor::clearCustomerSide()
{
    for (TNDBSelection *g : {DBS_VENDEDOR, DBS_CIDADE, DBS_ESTADO, DBS_CLIENTES})
        g->Clear();
}

// Keeps each list open only while its type is S. All five pairs are evaluated on every change,
// whichever control sent it, so a call without a sender works as well.
void TManAssociaClienteVendedor::ControlChanged(QObject *sender)
{
    TTPLCustomSelectForm::ControlChanged(sender);
    const struct
    {
        TNTagEdit *type;
        TNPanel *panel;
    } lists[] = {{EDT_CONSULTA_VENDEDOR, PNL_VENDEDOR_1},
                 {EDT_TIPO_SELECAO_VENDEDOR, PNL_VENDEDOR},
                 {EDT_TIPO_SELECAO_ESTADO, PNL_ESTADO},
                 {EDT_TIPO_SELECAO_CIDADE, PNL_CIDADE},
                 {EDT_TIPO_SELECAO_CLIENTES, PNL_CLIENTES}};
    for (const auto &l : lists)
        ExpandPanels({l.panel}, chosen(l.type), true);
}

// The one place that decides which buttons are usable. Panel 0 allows confirming and viewing,
// panel 1 allows removing and cancelling, panel 2 allows associating, removing and cancelling.
// Associating is limited to panel 2 so that the user has seen the customers before they are
// linked.
void TManAssociaClienteVendedor::SetPanelMode(int panel, bool clear)
{
    TTPLCustomSelectForm::SetPanelMode(panel, clear);
    if (panel == 0)
        FExclusions.clear(); // the removals are forgotten on the selection panel
    FConfirmButton->setEnabled(panel == 0);
    BtnVerAssociacoes->setEnabled(panel == 0);
    BtnAssociar->setEnabled(panel == 2);
    BtnExcluir->setEnabled(panel != 0);
    BtnCancelar->setEnabled(panel != 0);
}

// Only panel 0 has input to check. A type on S with an empty list is refused here because
// SellerFilter and CustomerFilter do not test for it and would build an IN condition without
// values.
void TManAssociaClienteVendedor::ValidatePanel(int panel)
{
    TTPLCustomSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    TPLForceValidateKeyExist(FEditUnit);
    for (TNTagEdit *e : {EDT_CONSULTA_VENDEDOR, EDT_TIPO_SELECAO_VENDEDOR, EDT_TIPO_SELECAO_CIDADE,
                         EDT_TIPO_SELECAO_ESTADO, EDT_TIPO_SELECAO_CLIENTES})
        TPLForceValidateTag(e);
    RaiseValidationIf(SNenhumVendedor, chosen(EDT_CONSULTA_VENDEDOR) && DBS_VENDEDOR_1->IsEmpty(),
                      EDT_VENDEDOR_1);
    RaiseValidationIf(SNenhumCliente, chosen(EDT_TIPO_SELECAO_CLIENTES) && DBS_CLIENTES->IsEmpty(),
                      EDT_CLIENTES);
    RaiseValidationIf(SNenhumVendedor, chosen(EDT_TIPO_SELECAO_VENDEDOR) && DBS_VENDEDOR->IsEmpty(),
                      EDT_VENDEDOR);
    RaiseValidationIf(SNenhumEstado, chosen(EDT_TIPO_SELECAO_ESTADO) && DBS_ESTADO->IsEmpty(),
                      EDT_ESTADO);
    RaiseValidationIf(SNenhumaCidade, chosen(EDT_TIPO_SELECAO_CIDADE) && DBS_CIDADE->IsEmpty(),
                      EDT_CIDADE);
}

// Empty when all sellers are wanted, otherwise one IN condition over DBS_VENDEDOR_1. The two
// column names hold the same value, as SQL_QS_VENDEDOR joins its tables on them; the result can be
// appended only to a query that has both.
QString TManAssociaClienteVendedor::SellerFilter(bool chosenData) const
{
    if (!chosen(EDT_CONSULTA_VENDEDOR))
        return QString();
    return QStringLiteral(" AND ") +
           (chosenData ? QStringLiteral("TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK  IN (")
                       : QStringLiteral("TVND_VENDEDOR.TVND_VENDEDOR_PK IN (")) +
           DBS_VENDEDOR_1->GetValueList() + QLatin1Char(')');
}

// Joins one IN condition per restricted criterion, so a customer must meet all of them. With
// customers 7 and 9 and state SP chosen, the text asks for one of those two keys and also for that
// state; with nothing restricted it is empty. The table names must match those joined in
// SQL_CLIENTE_D and SQL_CLIENTE_V.
QString TManAssociaClienteVendedor::CustomerFilter(bool chosenData) const
{
    QString filter;
    auto add = [&filter](const QString &column, TNDBSelection *grid) {
        filter += QStringLiteral(" AND ") + column + grid->GetValueList() + QLatin1Char(')');
    };
    if (chosen(EDT_TIPO_SELECAO_CLIENTES))
        add(QStringLiteral("TCLI_CLIENTE.TCLI_CLIENTE_PK IN  ("), DBS_CLIENTES);
    if (chosen(EDT_TIPO_SELECAO_CIDADE))
        add(QStringLiteral("TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK IN ("), DBS_CIDADE);
    if (chosen(EDT_TIPO_SELECAO_ESTADO))
        add(QStringLiteral("TLOC_UF.TLOC_UF_PK IN ("), DBS_ESTADO);
    if (chosen(EDT_TIPO_SELECAO_VENDEDOR))
        add(chosenData ? QStringLiteral("TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK IN  (")
                       : QStringLiteral("TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK IN  ("),
            DBS_VENDEDOR);
    // Customers taken off by hand count only for the chosen data. The view leaves them in, because
    // their links still exist in the database.
    if (chosenData)
        filter += FExclusions;
    return filter;
}

// Rereads the sellers and then the customers. The explicit second step makes sure FWhereClientes
// is rebuilt even when no seller row causes a scroll.
void TManAssociaClienteVendedor::readChosenData()
{
    QRY_VENDEDOR_D->Close();
    QRY_VENDEDOR_D->SetSQL(SQL_QS_VENDEDOR + SellerFilter(true));
    QRY_VENDEDOR_D->SetParam(QStringLiteral("UNIDADE"), unit());
    QRY_VENDEDOR_D->Open();
    readChosenCustomers();
}

void TManAssociaClienteVendedor::readChosenCustomers()
{
    // The filter is kept as well as used, because runProcedure sends exactly this text. The
    // customers listed in the grid and the condition given to the server therefore come from the
    // same string.
    FWhereClientes = CustomerFilter(true);
    QRY_CLIENTE_D->Close();
    QRY_CLIENTE_D->SetSQL(SQL_CLIENTE_D + FWhereClientes +
                          QStringLiteral(" ORDER BY TCLI_CLIENTE.TCLI_NOME_RAZAO"));
    QRY_CLIENTE_D->SetParam(QStringLiteral("UNIDADE"), unit());
    QRY_CLIENTE_D->Open();
}

// Shows the links of the seller under the cursor. It closes the old rows first, so when there is
// no seller the customer grid is left empty instead of keeping those of the previous one.
void TManAssociaClienteVendedor::readViewCustomers()
{
    QRY_CLIENTE_V->Close();
    if (!QRY_VENDEDOR_V->Active() || QRY_VENDEDOR_V->IsEmpty())
        return;
    // The seller criterion is combined with the current seller, not replaced by it. With seller 3
    // as criterion and the cursor on seller 5, both conditions apply to the same link and no row
    // is returned.
    QRY_CLIENTE_V->SetSQL(SQL_CLIENTE_V + CustomerFilter(false) +
                          QStringLiteral(" ORDER BY TCLI_CLIENTE.TCLI_NOME_RAZAO"));
    QRY_CLIENTE_V->SetParam(QStringLiteral("UNIDADE"), unit());
    QRY_CLIENTE_V->SetParam(
        QStringLiteral("VENDEDOR"),
        QRY_VENDEDOR_V->FieldByName(QStringLiteral("TVND_VENDEDOR_PK"))->AsInteger());
    QRY_CLIENTE_V->Open();
}

void TManAssociaClienteVendedor::readView()
{
    QRY_VENDEDOR_V->Close();
    QRY_VENDEDOR_V->SetSQL(SQL_QS_VENDEDOR + SellerFilter(false) +
                           QStringLiteral(" ORDER BY TVND_VENDEDOR.TVND_VENDEDOR_PK"));
    QRY_VENDEDOR_V->SetParam(QStringLiteral("UNIDADE"), unit());
    QRY_VENDEDOR_V->Open();
    readViewCustomers();
}

// Moves from the criteria to the chosen data. The panel changes only after the read has succeeded,
// so a failed query leaves the user on the criteria with the wait window closed and the error
// passed on.
bool TManAssociaClienteVendedor::Confirm()
{
    ValidatePanelOrAbort(0);
    Wait.Show(QStringLiteral("Selecionando clientes"), false);
    try {
        readChosenData();
    } catch (...) {
        Wait.Hide();
        throw;
    }
    Wait.Hide();
    writeAudit();
    SetPanelMode(2, false);
    GRID_VENDEDOR_D->setFocus();
    return true;
}

// Opens the view from panel 0, and also refreshes it after an association or a bulk removal. In
// those cases the criteria were validated when panel 0 was left, so they are not checked again.
void TManAssociaClienteVendedor::BtnVerAssociacoesClick()
{
    if (CurrentPanel() == 0)
        ValidatePanelOrAbort(0);
    // Opened here first to find out whether there is any seller at all. If there is none, the user
    // is told and the panel does not change; otherwise readView opens the same query again under
    // the wait window.
    QRY_VENDEDOR_V->Close();
    QRY_VENDEDOR_V->SetSQL(SQL_QS_VENDEDOR + SellerFilter(false) +
                           QStringLiteral(" ORDER BY TVND_VENDEDOR.TVND_VENDEDOR_PK"));
    QRY_VENDEDOR_V->SetParam(QStringLiteral("UNIDADE"), unit());
    QRY_VENDEDOR_V->Open();
    if (QRY_VENDEDOR_V->IsEmpty()) {
        ShowDialog(SSemVendedores, SAtencao, doOk, diInformation, dbOk);
        return;
    }
    Wait.Show(QStringLiteral("Obtendo os Dados do Servidor..."), false);
    try {
        readView();
        // The view does not display this data, but reading it rebuilds FWhereClientes. Without it,
        // removing all from panel 1 would send the condition of an earlier selection, or none.
        readChosenData();
    } catch (...) {
        Wait.Hide();
        throw;
    }
    Wait.Hide();
    SetPanelMode(1, false);
    GRID_VENDEDOR_V->setFocus();
}

QString TManAssociaClienteVendedor::runProcedure(const QString &action)
{
    TNSession &session = *GetDatabase();
    TNStoredProc proc(session, QStringLiteral("PGER_ASSOCIA_CLIENTE_VENDEDOR"));
    proc.SetParam(QStringLiteral("PI_UNIDADE"), unit());
    // An empty text stands for all sellers of the unit, in line with SellerFilter. ValidatePanel
    // has already ensured that the list is not empty when the type is S.
    proc.SetParam(QStringLiteral("PI_WHERE_VENDEDOR"),
                  chosen(EDT_CONSULTA_VENDEDOR)
                      ? QStringLiteral(" AND  TVND_VENDEDOR.TVND_VENDEDOR_PK IN ( ") +
                            DBS_VENDEDOR_1->GetValueList() + QLatin1Char(')')
                      : QString());
    proc.SetParam(QStringLiteral("PI_ACAO_STORED"), action);
    proc.SetParam(QStringLiteral("PI_WHERE_CLIENTES"), FWhereClientes);
    Wait.Show(QStringLiteral("Executando processo no Servidor..."), false);
    try {
        TNTransaction transaction(session);
        proc.ExecProc();
        transaction.commit();
    } catch (const std::exception &e) {
        Wait.Hide();
        return QString::fromUtf8(e.what());
    }
    Wait.Hide();
    // Read only after the execution and commit, as it is an output of the procedure.
    return proc.ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
}

// Links the customers of panel 2 to the chosen sellers, then switches to the view to show the
// outcome. The default answer is No, so an accidental Enter changes nothing.
void TManAssociaClienteVendedor::BtnAssociarClick()
{
    if (ShowDialog(SConfirmaAssociacao, SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return;
    const QString message = runProcedure(QStringLiteral("I"));
    ShowDialog(message == QLatin1String("OK") ? SSucesso : message, SAtencao, doOk, diInformation,
               dbOk);
    // Drops the seller criterion before the view opens. If customers of seller 3 were just linked
    // to seller 5, keeping it would make the view of seller 5 look for links of seller 3 and show
    // nothing.
    EDT_TIPO_SELECAO_VENDEDOR->SetText(QStringLiteral("T"));
    BtnVerAssociacoesClick();
    FAuditSuffix.clear();
    writeAudit();
}

// Asks whether to remove all or only the current customer. What a single removal means depends on
// the panel: in the view it deletes the link from the database, in the chosen data it only
// shortens the list.
void TManAssociaClienteVendedor::BtnExcluirClick()
{
    CreateModalForm(FConfirma);
    const QString answer = FConfirma->Ask(QStringLiteral(
        " Confirma a Desassociação do Cliente ? \n\nT - Todos\nS - Cliente Selecionado"));
    if (answer == QLatin1String("T")) {
        // Sends the whole selection of sellers and customers, not just the seller under the
        // cursor. Customers taken off in panel 2 remain excluded from it, since FExclusions lasts
        // until panel 0 is shown again.
        const QString message = runProcedure(QStringLiteral("X"));
        if (message != QLatin1String("OK"))
            ShowDialog(message, SAtencao, doOk, diInformation, dbOk);
        BtnVerAssociacoesClick();
    } else if (answer == QLatin1String("S")) {
        TNQuery *customers = CurrentPanel() == 1 ? QRY_CLIENTE_V : QRY_CLIENTE_D;
        if (customers->Active() && !customers->IsEmpty()) {
            const QString name =
                customers->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString();
            const QString text = CurrentPanel() == 1
                                     ? QStringLiteral("O Cliente  ") + name +
                                           QStringLiteral(" será excluído do Vendedor, Confirma?")
                                     : QStringLiteral("O Cliente  ") + name +
                                           QStringLiteral(" será excluído da Seleção, Confirma?");
            if (ShowDialog(text, SAtencao, doYesNo, diQuestion, dbNo) == drYes) {
                if (CurrentPanel() == 1)
                    deleteLink();
                else
                    removeFromChosenData();
            }
        }
    }
    FAuditSuffix = QStringLiteral(", Exclusão");
    writeAudit();
}

// Deletes the link under the cursor in the view, so QRY_CLIENTE_V must be open and not empty; both
// callers check this before asking the user.
void TManAssociaClienteVendedor::deleteLink()
{
    const int row = QRY_CLIENTE_V->RecNo();
    bool ok = false;
    Wait.Show(QStringLiteral("Executando Desassociação do(s) Cliente(s) no Servidor..."), false);
    TNSession &session = *GetDatabase();
    try {
        TNTransaction transaction(session);
        TNQuery del(&session, STR_CLIENTE_ASSOCIADO);
        del.SetParam(
            QStringLiteral("VENDEDOR"),
            QRY_CLIENTE_V->FieldByName(QStringLiteral("TLNK_VENDEDOR_FK_PK"))->AsInteger());
        del.SetParam(QStringLiteral("CLIENTE"),
                     QRY_CLIENTE_V->FieldByName(QStringLiteral("TCLI_CLIENTE_PK"))->AsLargeInt());
        del.SetParam(QStringLiteral("UNIDADE"), unit());
        del.ExecSQL();
        transaction.commit();
        ok = true;
    } catch (const std::exception &) {
    }
    Wait.Hide();
    // Tested after the wait window is hidden, so the message does not appear behind it.
    if (!ok)
        FailValidation(nullptr, SDesassociacaoFalhou, SAtencao);
    readViewCustomers();
    // Puts the cursor back at the same position. After deleting row 4 of 10, row 4 is the customer
    // that followed; after deleting row 10 only 9 remain, so the cursor stays where the reread
    // left it.
    if (row > 0 && row <= QRY_CLIENTE_V->RecordCount())
        QRY_CLIENTE_V->SetRecNo(row);
}

// Takes the current customer off the chosen data without touching the database. The exclusion is
// added to the filter text, so it also reaches the procedure through FWhereClientes, and each
// further removal appends another condition.
void TManAssociaClienteVendedor::removeFromChosenData()
{
    const int row = QRY_CLIENTE_D->RecNo();
    FExclusions +=
        FormatQuoted(QStringLiteral(" AND TCLI_CLIENTE.TCLI_CLIENTE_PK <> %d"),
                     {QRY_CLIENTE_D->FieldByName(QStringLiteral("TCLI_CLIENTE_PK"))->AsString()});
    // Has to follow the change to FExclusions, since this read is what carries it into the grid
    // and into FWhereClientes.
    readChosenData();
    if (row > 0 && row <= QRY_CLIENTE_D->RecordCount())
        QRY_CLIENTE_D->SetRecNo(row);
}

// Returns to the criteria, which keep their values. Customers taken off by hand come back, because
// SetPanelMode forgets the exclusions on panel 0.
void TManAssociaClienteVendedor::BtnCancelarClick()
{
    SetPanelMode(0, false);
}

// Records which sellers were used and whether the customers were restricted, but not by which
// values. With sellers restricted to 3 and a state chosen, the text is "Vendedor(es) : 3, Houve
// seleção", followed by FAuditSuffix. Does nothing when the log module is absent.
void TManAssociaClienteVendedor::writeAudit()
{
    if (!DM_USRLOG)
        return;
    TArchLogInfo info;
    info.Kind = 1;
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    info.Code = chosen(EDT_CONSULTA_VENDEDOR)
                    ? QStringLiteral("Vendedor(es) : ") + DBS_VENDEDOR_1->GetValueList()
                    : QStringLiteral("Vendedor : Todos");
    const bool any = chosen(EDT_TIPO_SELECAO_VENDEDOR) || chosen(EDT_TIPO_SELECAO_CIDADE) ||
                     chosen(EDT_TIPO_SELECAO_ESTADO) || chosen(EDT_TIPO_SELECAO_CLIENTES);
    info.Code +=
        (any ? QStringLiteral(", Houve seleção") : QStringLiteral(", Todas")) + FAuditSuffix;
    DM_USRLOG->WriteAudit(info);
}

// Handles the keys of the four grids, which send their events here because of installEventFilter.
// Returning true stops the key, so the grid does not also act on it; all other events go on to the
// base form.
bool TManAssociaClienteVendedor::eventFilter(QObject *watched, QEvent *event)
{
    // Enter or Tab on a seller grid goes to its customers; Enter (Tab too in the view) back.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        const bool tab = key == Qt::Key_Tab;
        QWidget *next = nullptr;
        if (watched == GRID_VENDEDOR_V && (enter || tab))
            next = GRID_CLIENTE_V;
        else if (watched == GRID_VENDEDOR_D && (enter || tab))
            next = GRID_CLIENTE_D;
        else if (watched == GRID_CLIENTE_V && (enter || tab))
            next = GRID_VENDEDOR_V;
        else if (watched == GRID_CLIENTE_D && enter)
            next = GRID_VENDEDOR_D;
        if (next) {
            next->setFocus();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // On an empty or closed grid the key is left to the base form, as there is no customer to
        // name in the question. Otherwise it is consumed even when the answer is No.
        if (watched == GRID_CLIENTE_V && QRY_CLIENTE_V->Active() && !QRY_CLIENTE_V->IsEmpty()) {
            const QString name =
                QRY_CLIENTE_V->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString();
            if (ShowDialog(QStringLiteral("Confirma a desassociação do Cliente  ") + name +
                               QStringLiteral(" com o Vendedor?"),
                           SAtencao, doYesNo, diQuestion, dbNo) == drYes)
                deleteLink();
            return true;
        }
        // Same question as the remove button asks in panel 2, and the same effect: the customer
        // leaves the list and keeps its links.
        if (watched == GRID_CLIENTE_D && QRY_CLIENTE_D->Active() && !QRY_CLIENTE_D->IsEmpty()) {
            const QString name =
                QRY_CLIENTE_D->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString();
            if (ShowDialog(QStringLiteral("O Cliente  ") + name +
                               QStringLiteral(" será excluído da Seleção, Confirma?"),
                           SAtencao, doYesNo, diQuestion, dbNo) == drYes)
                removeFromChosenData();
            return true;
        }
    }
    return TTPLCustomSelectForm::eventFilter(watched, event);
}
