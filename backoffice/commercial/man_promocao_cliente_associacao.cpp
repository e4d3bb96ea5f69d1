/*
 * Lets the user describe a group of customers through nine criteria and links that group to the
 * promotion in one run. Each criterion has a choice: \"S\" shows a list to fill in, and any other
 * value leaves the criterion out of the filter. On saving, BtnGravarClick checks the choices and
 * lists, CustomerFilter turns the lists into one piece of SQL, and Associa receives it with a
 * procedure name and a parameter name. The grid of linked customers is a separate query, opened in
 * NFormShow. The lookups, the column tables and criteria() must agree on the same columns and
 * members, or a criterion is silently lost.
 */
#include "commercial/man_promocao_cliente_associacao.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/grids/ndbselection.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The join with TLNK_CLIENTE_UNIDADE limits the lookup to customers of one store, so a customer
// linked to other stores alone cannot be picked.
const QString SQL_CLIENTE = QStringLiteral(
    "SELECT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO FROM TCLI_CLIENTE, "
    "TLNK_CLIENTE_UNIDADE WHERE TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE");
const QString SQL_VENDEDOR = QStringLiteral(
    "SELECT TVND_VENDEDOR.TVND_VENDEDOR_PK, TVND_VENDEDOR.TVND_NOME FROM TVND_VENDEDOR, "
    "TLNK_VENDEDOR_UNIDADE WHERE TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = "
    "TVND_VENDEDOR.TVND_VENDEDOR_PK AND TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE");
// The regions are reached through the customers of the store, so a region used by forty customers
// would appear forty times without DISTINCT. A region with no customer in the store is not
// offered.
const QString SQL_REGIAO = QStringLiteral(
    "SELECT DISTINCT TVND_REGIAO.TVND_REGIAO_PK, TVND_REGIAO.TVND_NOME FROM TVND_REGIAO, "
    "TLNK_CLIENTE_UNIDADE WHERE TLNK_CLIENTE_UNIDADE.TLNK_REGIAO_FK = TVND_REGIAO.TVND_REGIAO_PK "
    "AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE");
// The inner join with TLNK_CLIENTE_UNIDADE leaves out a linked customer that has no link to the
// promotion's store, and it supplies the default seller of that store. The city uses a LEFT JOIN,
// so a customer with no matching city still appears, with an empty city name.
const QString SQL_ASSOCIADOS = QStringLiteral(
    "SELECT TLNK_PROMOCAO_CLIENTE.TLNK_PROMOCAO_FK_PK, TLNK_PROMOCAO_CLIENTE.TLNK_CLIENTE_FK_PK, "
    "TCLI_CLIENTE.TCLI_NOME_RAZAO, TLOC_CIDADE_CEP.TLOC_NOME, TCLI_CLIENTE.TCLI_TIPO_CLIENTE_FK, "
    "TCLI_CLIENTE.TCLI_CLIENTE_GRUPO_FK, TCLI_CLIENTE.TCLI_REDE_LOJA_FKN, "
    "TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK FROM TLNK_PROMOCAO_CLIENTE "
    "JOIN TCLI_CLIENTE ON TCLI_CLIENTE.TCLI_CLIENTE_PK = TLNK_PROMOCAO_CLIENTE.TLNK_CLIENTE_FK_PK "
    "JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE "
    "LEFT JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = "
    "TCLI_CLIENTE.TCLI_CIDADE_CEP_FK WHERE TLNK_PROMOCAO_CLIENTE.TLNK_PROMOCAO_FK_PK = :PROMOCAO "
    "ORDER BY TCLI_CLIENTE.TCLI_NOME_RAZAO");

// The lookup columns named by the lists' filters, and the customer columns they stand for. Route
// codes are compared with the route of the customer's route link in the store.
const QStringList LookupColumns = {QStringLiteral("TCLI_REDE_LOJA.TCLI_REDE_LOJA_PK"),
                                   QStringLiteral("TCLI_TIPO.TCLI_TIPO_CLIENTE_PK"),
                                   QStringLiteral("TCLI_GRUPO.TCLI_GRUPO_PK"),
                                   QStringLiteral("TVND_REGIAO.TVND_REGIAO_PK"),
                                   QStringLiteral("TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK"),
                                   QStringLiteral("TVND_VENDEDOR.TVND_VENDEDOR_PK"),
                                   QStringLiteral("TBAS_ROTA_ENTREGA.TBAS_ROTA_PK")};
// The two lists are paired by position: entry 0 of one is replaced by entry 0 of the other, so
// TCLI_REDE_LOJA_PK becomes TCLI_REDE_LOJA_FKN. An entry added or moved in one list needs the same
// change in the other. The customer code and the state have no entry, so their columns stay in the
// filter as the lookups name them.
const QStringList CustomerColumns = {QStringLiteral("TCLI_CLIENTE.TCLI_REDE_LOJA_FKN"),
                                     QStringLiteral("TCLI_CLIENTE.TCLI_TIPO_CLIENTE_FK"),
                                     QStringLiteral("TCLI_CLIENTE.TCLI_CLIENTE_GRUPO_FK"),
                                     QStringLiteral("TLNK_CLIENTE_UNIDADE.TLNK_REGIAO_FK"),
                                     QStringLiteral("TCLI_CLIENTE.TCLI_CIDADE_CEP_FK"),
                                     QStringLiteral("TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK"),
                                     QStringLiteral("TLNK_CLIENTE_ROTA.TLNK_ROTA_FK_PK")};

const QString SAguarde = QStringLiteral("Associando Clientes à Promoção");

} // namespace

TManPromocaoClienteAssociacao::TManPromocaoClienteAssociacao(QWidget *owner)
    : TPromocaoAssociacaoForm(owner, QStringLiteral("ManPromocaoClienteAssociacao"),
                              QStringLiteral("Associação dos Clientes à Promoção"))
{
    // The criteria sit in a scroll area because nine of them, some with open lists, can need more
    // height than the panel has. The layout is set on content before setWidget, as QScrollArea
    // requires for the widget to be shown properly, and the scroll area then owns content.
    auto *scroll = new QScrollArea(FClientConteinerPanel);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setLayout(new QVBoxLayout);
    scroll->setWidget(content);
    ClientLayout()->addWidget(scroll, 2);

    // This is wrapped around the lookups whose SQL has :UNIDADE and returns the same provider, so
    // it fits inside the call. FUnit is read when the parameters are set, not while the form is
    // being built, so the lookup follows the store the form holds at that moment. Text that is not
    // a number gives 0.
    auto unitParam = [this](TNKeyProvider *p) {
        p->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
            q.SetParam(QStringLiteral("UNIDADE"), FUnit.toInt());
        };
        return p;
    };
    // The two tag lists differ by grammatical gender: fem goes with Rede, Rota, Região and Cidade,
    // and masc with the other criteria. When DM_TAG is null the criteria are still built, with no
    // tag provider.
    TNTagProvider *masc = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr;
    TNTagProvider *fem = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr;
    // The lookup names its columns with their table in the key list and in the captions, while the
    // search and name fields take the bare column name. The qualified code column is the one
    // LookupColumns has to contain, so a change of table or column here must be repeated there.
    AddPromocaoCriterio(
        this, content, Rede, "REDE_LOJAS", fem, QStringLiteral("Informar Rede(s) de Loja(s)"),
        PromocaoLookup(this, "REDE_LOJA",
                       QStringLiteral("SELECT TCLI_REDE_LOJA.TCLI_REDE_LOJA_PK, "
                                      "TCLI_REDE_LOJA.TCLI_NOME_REDE_LOJA FROM TCLI_REDE_LOJA"),
                       {QStringLiteral("TCLI_REDE_LOJA.TCLI_REDE_LOJA_PK=Código#"),
                        QStringLiteral("TCLI_REDE_LOJA.TCLI_NOME_REDE_LOJA=Nome")},
                       {QStringLiteral("0=TCLI_REDE_LOJA.TCLI_REDE_LOJA_PK"),
                        QStringLiteral("1=TCLI_REDE_LOJA.TCLI_NOME_REDE_LOJA")},
                       "TCLI_REDE_LOJA_PK", "TCLI_NOME_REDE_LOJA",
                       QStringLiteral("Consulta de Redes de Lojas")),
        6, true, true);
    // The customer types are not tied to a store, so the lookup has no :UNIDADE and is not wrapped
    // in unitParam.
    AddPromocaoCriterio(this, content, Tipo, "TIPO_CLIENTES", masc,
                        QStringLiteral("Informar Tipo(s) de Cliente(s)"),
                        PromocaoLookup(this, "TIPO_CLIENTE",
                                       QStringLiteral("SELECT TCLI_TIPO.TCLI_TIPO_CLIENTE_PK, "
                                                      "TCLI_TIPO.TCLI_NOME_TIPO FROM TCLI_TIPO"),
                                       {QStringLiteral("TCLI_TIPO.TCLI_TIPO_CLIENTE_PK=Código"),
                                        QStringLiteral("TCLI_TIPO.TCLI_NOME_TIPO=Nome")},
                                       {QStringLiteral("0=TCLI_TIPO.TCLI_TIPO_CLIENTE_PK"),
                                        QStringLiteral("1=TCLI_TIPO.TCLI_NOME_TIPO")},
                                       "TCLI_TIPO_CLIENTE_PK", "TCLI_NOME_TIPO",
                                       QStringLiteral("Consulta de Tipo de Cliente")),
                        3, false, true);
    AddPromocaoCriterio(
        this, content, Grupo, "GRUPO_CLIENTES", masc, QStringLiteral("Informar Grupo(s) Cliente"),
        PromocaoLookup(this, "GRUPO_CLIENTE",
                       QStringLiteral("SELECT TCLI_GRUPO.TCLI_GRUPO_PK, TCLI_GRUPO.TCLI_GRUPO_NOME "
                                      "FROM TCLI_GRUPO"),
                       {QStringLiteral("TCLI_GRUPO.TCLI_GRUPO_PK=Código"),
                        QStringLiteral("TCLI_GRUPO.TCLI_GRUPO_NOME=Nome")},
                       {QStringLiteral("0=TCLI_GRUPO.TCLI_GRUPO_PK"),
                        QStringLiteral("1=TCLI_GRUPO.TCLI_GRUPO_NOME")},
                       "TCLI_GRUPO_PK", "TCLI_GRUPO_NOME",
                       QStringLiteral("Consulta de Grupos de Clientes")),
        3, false, true);
    // The customer code is already a column of TCLI_CLIENTE, so this filter needs no rewriting in
    // CustomerFilter.
    AddPromocaoCriterio(
        this, content, Cliente, "CLIENTES", masc, QStringLiteral("Informar Cliente(s)"),
        unitParam(PromocaoLookup(this, "CLIENTE", SQL_CLIENTE,
                                 {QStringLiteral("TCLI_CLIENTE.TCLI_CLIENTE_PK=Código#"),
                                  QStringLiteral("TCLI_CLIENTE.TCLI_NOME_RAZAO=Nome/Razão Social")},
                                 {QStringLiteral("0=TCLI_CLIENTE.TCLI_CLIENTE_PK"),
                                  QStringLiteral("1=TCLI_CLIENTE.TCLI_NOME_RAZAO")},
                                 "TCLI_CLIENTE_PK", "TCLI_NOME_RAZAO",
                                 QStringLiteral("Consulta de Clientes"))),
        10, true, false);
    // Sellers are offered by their link to the store, but the filter is rewritten to the seller in
    // TLNK_CLIENTE_VENDEDOR, not to the default seller shown in the grid of linked customers.
    AddPromocaoCriterio(
        this, content, Vendedor, "VENDEDOR", masc, QStringLiteral("Informar Vendedor(es)"),
        unitParam(PromocaoLookup(this, "VENDEDOR", SQL_VENDEDOR,
                                 {QStringLiteral("TVND_VENDEDOR.TVND_VENDEDOR_PK=Código#"),
                                  QStringLiteral("TVND_VENDEDOR.TVND_NOME=Nome")},
                                 {QStringLiteral("0=TVND_VENDEDOR.TVND_VENDEDOR_PK"),
                                  QStringLiteral("1=TVND_VENDEDOR.TVND_NOME")},
                                 "TVND_VENDEDOR_PK", "TVND_NOME",
                                 QStringLiteral("Consulta de Vendedores"))),
        4, true, false);
    // Routes are offered from the whole route table, without regard to the store.
    AddPromocaoCriterio(
        this, content, Rota, "ROTA", fem, QStringLiteral("Informar Rota(s)"),
        PromocaoLookup(this, "ROTA",
                       QStringLiteral("SELECT TBAS_ROTA_ENTREGA.TBAS_ROTA_PK, "
                                      "TBAS_ROTA_ENTREGA.TBAS_NOME FROM TBAS_ROTA_ENTREGA"),
                       {QStringLiteral("TBAS_ROTA_ENTREGA.TBAS_ROTA_PK=Código"),
                        QStringLiteral("TBAS_ROTA_ENTREGA.TBAS_NOME=Nome")},
                       {QStringLiteral("0=TBAS_ROTA_ENTREGA.TBAS_ROTA_PK"),
                        QStringLiteral("1=TBAS_ROTA_ENTREGA.TBAS_NOME")},
                       "TBAS_ROTA_PK", "TBAS_NOME", QStringLiteral("Consulta de Rota de Entrega")),
        4, false, true);
    // The region is compared with TLNK_REGIAO_FK of the customer's store link, so the same
    // customer can belong to different regions in different stores.
    AddPromocaoCriterio(
        this, content, Regiao, "REGIAO", fem, QStringLiteral("Informar Região(ões) Venda"),
        unitParam(PromocaoLookup(this, "REGIAO", SQL_REGIAO,
                                 {QStringLiteral("TVND_REGIAO.TVND_REGIAO_PK=Código"),
                                  QStringLiteral("TVND_REGIAO.TVND_NOME=Nome")},
                                 {QStringLiteral("0=TVND_REGIAO.TVND_REGIAO_PK"),
                                  QStringLiteral("1=TVND_REGIAO.TVND_NOME")},
                                 "TVND_REGIAO_PK", "TVND_NOME",
                                 QStringLiteral("Consulta de Região de Vendas"))),
        3, true, true);
    // TLOC_CIDADE_CEP is read with TLOC_TIPO = 'CI', so its other kinds of row are not offered.
    // The state is shown beside the name to tell cities with the same name apart.
    AddPromocaoCriterio(
        this, content, Cidade, "CIDADE", fem, QStringLiteral("Informar Cidade(s)"),
        PromocaoLookup(this, "CIDADE",
                       QStringLiteral("SELECT TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK, "
                                      "TLOC_CIDADE_CEP.TLOC_NOME, TLOC_CIDADE_CEP.TLOC_UF_FK FROM "
                                      "TLOC_CIDADE_CEP WHERE TLOC_CIDADE_CEP.TLOC_TIPO = 'CI'"),
                       {QStringLiteral("TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK=CEP"),
                        QStringLiteral("TLOC_CIDADE_CEP.TLOC_NOME=Cidade"),
                        QStringLiteral("TLOC_CIDADE_CEP.TLOC_UF_FK=UF")},
                       {QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK"),
                        QStringLiteral("1=TLOC_CIDADE_CEP.TLOC_NOME")},
                       "TLOC_CIDADE_CEP_PK", "TLOC_NOME", QStringLiteral("Consulta de Cidades")),
        8, true, true);
    // The states come from the city table, where a state repeats for each of its cities, hence
    // DISTINCT. A state has no separate name, so TLOC_UF_FK serves as both the code and the text
    // shown, and the key list has a single entry.
    AddPromocaoCriterio(
        this, content, Estado, "ESTADO", masc, QStringLiteral("Informar Estado(s)"),
        PromocaoLookup(this, "ESTADO",
                       QStringLiteral("SELECT DISTINCT TLOC_CIDADE_CEP.TLOC_UF_FK FROM "
                                      "TLOC_CIDADE_CEP"),
                       {QStringLiteral("TLOC_CIDADE_CEP.TLOC_UF_FK=Estado")},
                       {QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_UF_FK")}, "TLOC_UF_FK", "TLOC_UF_FK",
                       QStringLiteral("Consulta de Estado")),
        2, false, true);

    // The query needs both :UNIDADE and :PROMOCAO. The fields declared below follow the columns of
    // SQL_ASSOCIADOS by name, so a column renamed in the SELECT must be renamed here too.
    TNQuery *associados = ManQuery(this, "QRY_ASSOCIADOS", SQL_ASSOCIADOS);
    ManField(associados, "TLNK_PROMOCAO_FK_PK", TNFieldType::Integer, 0,
             QStringLiteral("Promoção"));
    // The customer code is a LargeInt, unlike the promotion, chain and seller codes, so it should
    // not be narrowed to int when read.
    ManField(associados, "TLNK_CLIENTE_FK_PK", TNFieldType::LargeInt, 0, QStringLiteral("Cliente"));
    ManField(associados, "TCLI_NOME_RAZAO", TNFieldType::String, 60,
             QStringLiteral("Nome/Razão Social"));
    ManField(associados, "TLOC_NOME", TNFieldType::String, 60, QStringLiteral("Cidade"));
    ManField(associados, "TCLI_TIPO_CLIENTE_FK", TNFieldType::String, 60, QStringLiteral("Tipo"));
    ManField(associados, "TCLI_CLIENTE_GRUPO_FK", TNFieldType::String, 60, QStringLiteral("Grupo"));
    ManField(associados, "TCLI_REDE_LOJA_FKN", TNFieldType::Integer, 0,
             QStringLiteral("Rede Loja"));
    ManField(associados, "TLNK_VENDEDOR_PADRAO_FK", TNFieldType::Integer, 0,
             QStringLiteral("Vend. Padrão"));
    AddAssociados(associados, QStringLiteral("Clientes Associados"));

    // Enter in the last choice left at "T" saves; Tab or Down there goes back to the first.
    TakeKeys([this](int key, Qt::KeyboardModifiers) {
        // Estado is the last criterion on the screen, and at \"T\" it has no list to move on to.
        // With another value, or with the focus elsewhere, the function returns false and does not
        // act on the key. True is returned just for the keys acted on here.
        if (focusWidget() != Estado.Choice || Estado.Value() != QLatin1String("T"))
            return false;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            BtnGravarClick();
        else if (key == Qt::Key_Tab || key == Qt::Key_Down)
            Rede.Choice->setFocus();
        else
            return false;
        return true;
    });
}

// NFormShow, ControlChanged and CustomerFilter go through this list, so a criterion left out would
// not be reset, would not show its list and would not reach the filter. The order sets the order
// of the conditions in the filter, which does not alter the result because they are joined by AND.
QList<TTPLCriterion *> TManPromocaoClienteAssociacao::criteria()
{
    return {&Rede, &Tipo, &Grupo, &Cliente, &Vendedor, &Regiao, &Rota, &Cidade, &Estado};
}

void TManPromocaoClienteAssociacao::NFormShow()
{
    TPromocaoAssociacaoForm::NFormShow();
    // The criteria are reset on each showing, so choices from a previous promotion do not carry
    // over. This comes after the base call and before the focus is placed on the first choice.
    for (TTPLCriterion *c : criteria())
        c->Reset();
    OpenAssociados();
    Rede.Choice->setFocus();
}

void TManPromocaoClienteAssociacao::ControlChanged(QObject *sender)
{
    TPromocaoAssociacaoForm::ControlChanged(sender);
    // A sender that is none of the choices matches nothing here and is left to the base. The list
    // is hidden again as soon as the value is no longer \"S\".
    for (TTPLCriterion *c : criteria())
        if (sender == c->Choice)
            c->SetShown(c->Value() == QLatin1String("S"));
}

// A chain list whose filter reads \"TCLI_REDE_LOJA.TCLI_REDE_LOJA_PK IN (5)\" would come out as \"
// AND TCLI_CLIENTE.TCLI_REDE_LOJA_FKN IN (5)\". Two lists give two such parts in a row, so a
// customer must pass both.
QString TManPromocaoClienteAssociacao::CustomerFilter()
{
    QString text;
    for (TTPLCriterion *c : criteria()) {
        if (c->Value() != QLatin1String("S"))
            continue;
        // The string is declared inside the loop, so each criterion starts with an empty filter
        // and nothing from the previous list is left in it.
        QString filter;
        SelectionFilterSQL(c->List, filter);
        text += QStringLiteral(" AND ") + filter;
    }
    // The columns are replaced once, over the joined text, because the lookup tables are not the
    // ones the customer selection compares with.
    return MultiReplace(text, LookupColumns, CustomerColumns);
}

void TManPromocaoClienteAssociacao::BtnGravarClick()
{
    // The order of this table decides which message the user sees first when several lists are
    // empty. It is not the order on the screen: Cliente is tested second although it is shown
    // fourth.
    const struct
    {
        TTPLCriterion *criterio;
        const char *message;
    } checks[] = {{&Rede, " Nenhuma Rede de Loja foi selecionada!"},
                  {&Cliente, " Nenhum Cliente foi selecionado!"},
                  {&Vendedor, " Nenhum Vendedor foi selecionado!"},
                  {&Estado, " Nenhum Estado foi selecionado!"},
                  {&Cidade, " Nenhuma Cidade foi selecionada!"},
                  {&Grupo, " Nenhum Grupo de Cliente foi selecionado!"},
                  {&Rota, " Nenhuma Rota de Entrega foi selecionada!"},
                  {&Regiao, " Nenhuma Região de Venda foi selecionada!"},
                  {&Tipo, " Nenhum Tipo de Cliente foi selecionado!"}};
    for (const auto &check : checks) {
        // The choice is validated before its value is read, so the test below works on a checked
        // value. An empty list is an error just when the choice is \"S\"; without this test
        // CustomerFilter would ask an empty list for a filter. The last argument names the edit
        // the message belongs to.
        TPLForceValidateTag(check.criterio->Choice);
        RaiseValidationIf(QString::fromUtf8(check.message),
                          check.criterio->Value() == QLatin1String("S") &&
                              check.criterio->List->IsEmpty(),
                          check.criterio->Edit);
    }
    // With no criterion at \"S\" the filter is empty, which places no restriction on the customers
    // by these criteria.
    Associa(QStringLiteral("PGER_PROMOCOES_CLIENTES"), QStringLiteral("PI_WHERE_CLIENTES"),
            CustomerFilter(), SAguarde);
}
