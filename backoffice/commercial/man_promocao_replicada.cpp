/*
 * Lets the user pick a promotion of an origin unit and a destination unit, narrow the customers,
 * sales conditions and cards, and have a stored procedure make the copy. Choosing the promotion
 * stores its three flags, which preset the answers and decide which panels show. Answering "N"
 * where the origin is also "N" offers to import its links as they apply to the destination.
 * Confirming validates the panels, turns the lists into SQL fragments, runs the procedure and
 * shows the result. The units and the promotion must be known before the lists, since the lookups
 * read those edits when they run.
 */
#include "commercial/man_promocao_replicada.h"

#include "commercial/man_promocao_replicada_info.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/prefs/nlogcontrol.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The origin's promotions with billing parameters; only those still valid on the billing date
// when the local parameter asks so.
const QString SQL_PROMOCAO = QStringLiteral(
    "SELECT TPED_PROMOCAO.TPED_UNIDADE_FK, TPED_PROMOCAO.TPED_PROMOCAO_PK, "
    "TPED_PROMOCAO.TPED_NOME, "
    "to_char(TPED_PROMOCAO.TPED_DATA_INICIAL, 'DD/MM/YYYY') || ' á ' || "
    "to_char(TPED_PROMOCAO.TPED_DATA_FINAL, 'DD/MM/YYYY') AS PERIODO_VIGENCIA, "
    "TPED_PROMOCAO.TPED_TODOS_CLIENTES, TPED_PROMOCAO.TPED_TODAS_CONDICOES_VENDA, "
    "TPED_PROMOCAO.TPED_VENDA_INTERNA_VAREJO FROM TPED_PROMOCAO, TPAR_FATURAMENTO_ATACADO "
    "WHERE TPAR_FATURAMENTO_ATACADO.TPAR_UNIDADE_FK_PK = TPED_PROMOCAO.TPED_UNIDADE_FK "
    "AND TPED_PROMOCAO.TPED_UNIDADE_FK = :UNIDADE");
// Starts with AND because it only makes sense behind a WHERE such as the one in SQL_PROMOCAO. The
// comparison includes equality, so a promotion that ends on the billing date itself still passes.
const QString SQL_VIGENTES = QStringLiteral(
    " AND TPED_PROMOCAO.TPED_DATA_FINAL >= TPAR_FATURAMENTO_ATACADO.TPAR_DATA_FATURAMENTO");
// Joins through the unit link, so only customers linked to the destination can be picked by hand.
// ImportCustomers applies the same rule through VINCULADO.
const QString SQL_CLIENTE = QStringLiteral(
    "SELECT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO FROM TCLI_CLIENTE, "
    "TLNK_CLIENTE_UNIDADE WHERE TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = :DESTINO");
// Conditions belong to one unit, so the codes offered are the destination's and not those stored
// with the origin promotion.
const QString SQL_CONDICAO = QStringLiteral(
    "SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, TPED_CONDICAO_VENDA.TPED_NOME FROM "
    "TPED_CONDICAO_VENDA WHERE TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = :DESTINO");
const QString SQL_CARTAO = QStringLiteral(
    "SELECT TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK, TTES_CARTAO_CREDITO.TTES_NOME FROM "
    "TTES_CARTAO_CREDITO WHERE TTES_CARTAO_CREDITO.TTES_UNIDADE_FK_PK = :DESTINO");
// The origin's customers, each with whether the destination knows it.
const QString SQL_CLIENTES_ORIGEM = QStringLiteral(
    "SELECT L.TLNK_CLIENTE_FK_PK, C.TCLI_NOME_RAZAO, (SELECT COUNT(*) FROM TLNK_CLIENTE_UNIDADE U "
    "WHERE U.TLNK_CLIENTE_FK_PK = L.TLNK_CLIENTE_FK_PK AND U.TLNK_UNIDADE_FK_PK = :DESTINO) AS "
    "VINCULADO FROM TLNK_PROMOCAO_CLIENTE L JOIN TCLI_CLIENTE C ON C.TCLI_CLIENTE_PK = "
    "L.TLNK_CLIENTE_FK_PK WHERE L.TLNK_PROMOCAO_FK_PK = :PROMOCAO ORDER BY L.TLNK_CLIENTE_FK_PK");
// The origin's conditions as the destination's conditions of the same name.
const QString SQL_CONDICOES_ORIGEM = QStringLiteral(
    "SELECT DISTINCT D.TPED_CONDICAO_VENDA_PK, D.TPED_NOME FROM TLNK_PROMOCAO_CONDICAO L JOIN "
    "TPED_CONDICAO_VENDA D ON D.TPED_CONDICAO_VENDA_PK = "
    "FGER_CONDICAO_NA_UNIDADE(L.TLNK_CONDICAO_FK_PK, :DESTINO) WHERE L.TLNK_PROMOCAO_FK_PK = "
    ":PROMOCAO ORDER BY D.TPED_CONDICAO_VENDA_PK");

const QString SResponda = QStringLiteral("Responda");
const QString SAtencao = QStringLiteral("Atenção");
const QString SImportaClientes =
    QStringLiteral("Deseja Importar a Seleção de Clientes da Promoção de Origem?");
const QString SImportaCondicoes =
    QStringLiteral("Deseja Importar a Seleção de Condição da Promoção de Origem?");
const QString SSemClientes =
    QStringLiteral("Os registros de associação entre a promoção e clientes não foram encontrados.");
const QString SSemCondicoes = QStringLiteral(
    "Os registros de associação entre a promoção e condições de vendas não foram encontrados.");
// Three pieces of one message, with the customer codes going between the first and the second. The
// last cut falls inside the word "associados", so the second and third must be joined with nothing
// between them.
const QString SClientesFora = QStringLiteral("Os Clientes: ");
const QString SClientesFora2 = QStringLiteral(" não puderam ser inseridos por não estarem asso");
const QString SClientesFora3 = QStringLiteral("ciados a unidade de destino.");
const QString SNenhumCliente = QStringLiteral("Nenhum cliente foi selecionado.");
const QString SNenhumaCondicao = QStringLiteral("Nenhuma condição de vendas foi selecionada.");
const QString SNenhumCartao = QStringLiteral("Nenhum cartão de crédito foi selecionado.");
const QString SConfirma = QStringLiteral("Confirma o Processamento?");
const QString SFalhou = QStringLiteral(
    "Houve algum problema no processamento, a seleção informada não pôde ser replicada.");

// Makes a one-letter S/N edit and routes its events to the tag handlers of the form. The lambdas
// keep the form pointer, so the form must outlive the edit. OnValidate is left for the caller to
// set.
TNTagEdit *tagEdit(TTPLCustomSelectForm *form, QWidget *parent, const char *name)
{
    auto *e = ManNamed(new TNTagEdit(parent), name);
    e->SetTagProvider(DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr);
    e->SetMaxLength(1);
    // Answers are compared with capital "S" and "N" in this form, so a typed "s" has to become "S"
    // before it is stored.
    e->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    e->OnButtonClick = [form](QWidget *s) { form->TPLTagSelect(s); };
    e->OnRequestInfo = [form](QWidget *s) { form->TPLTagRequestInfo(s); };
    e->OnBeforeExit = [form](QWidget *s, bool &v) { form->TPLBeforeExit(s, v); };
    return e;
}

} // namespace

// Builds the edits, lookups and criteria and connects them by lambdas that read the edits when
// called, not now. That is why a lookup may be created before the edit it depends on, as
// KP_PROMOCAO is before EDT_PROMOCAO_VIGENTE.
TManPromocaoReplicada::TManPromocaoReplicada(QWidget *owner) : TTPLCustomSelectForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoReplicada"));
    setWindowTitle(QStringLiteral("Manutenção de Promoção Replicada"));
    FUseUnit = true;
    FUseLocalParams = true;
    FLG_->FileName = QStringLiteral("ManPromocaoReplicada.ini");
    FUnitLabel->setText(QStringLiteral("Unidade de Origem"));
    FConfirmButton->setText(QStringLiteral("Confirm&ar"));

    // The origin unit is fetched through the callback, so the lookup follows a later change of the
    // unit edit.
    KP_PROMOCAO = PromocaoDaUnidade(this, SQL_PROMOCAO,
                                    [this] { return FEditUnit->Text().trimmed().toInt(); });
    QRY_PROMOCAO = KP_PROMOCAO->Query();
    // The promotion's flags the choices take over.
    for (const char *flag :
         {"TPED_TODOS_CLIENTES", "TPED_TODAS_CONDICOES_VENDA", "TPED_VENDA_INTERNA_VAREJO"}) {
        // ChoosePromotion reads these fields by name from the lookup's query. They are hidden
        // since they serve the code and not the user choosing a promotion.
        const QByteArray origin = QByteArray("TPED_PROMOCAO.") + flag;
        ManField(QRY_PROMOCAO, flag, TNFieldType::String, 30, QString(), origin.constData())
            ->SetVisible(false);
    }
    // The clause is rebuilt for each request, so a change of the local parameter counts from the
    // next one. Any answer other than "S" leaves it empty and ended promotions are offered too.
    KP_PROMOCAO->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        sql.clear();
        if (EDT_PROMOCAO_VIGENTE->Text().trimmed() == QLatin1String("S"))
            sql = SQL_VIGENTES;
    };
    FQA_DESTINO = new TNQuery(this);
    FKeyDestino = new TNKeyProvider(this);
    SetupUnitLookup(this, FKeyDestino, FQA_DESTINO);
    FQA_DESTINO->setObjectName(QStringLiteral("FQA_DESTINO"));
    FKeyDestino->setObjectName(QStringLiteral("FKeyDestino"));

    QWidget *content = FSelContent;
    EDT_PROMOCAO =
        ManCodeKeyEdit(this, content, "LBL_PROMOCAO", QStringLiteral("Informar Promoção"),
                       "EDT_PROMOCAO", 6, KP_PROMOCAO);
    // The key check has to come first: ChoosePromotion takes the flags from the current row of
    // QRY_PROMOCAO and would otherwise copy them from an unchecked promotion.
    EDT_PROMOCAO->OnValidate = [this](QWidget *s) {
        TPLForceValidateKeyExist(s);
        ChoosePromotion();
    };
    EDT_UNIDADE_DESTINO =
        ManCodeKeyEdit(this, content, "LBL_UNIDADE_DESTINO", QStringLiteral("Unidade de Destino"),
                       "EDT_UNIDADE_DESTINO", 2, FKeyDestino);

    // Gives a lookup its DESTINO parameter and hands the same provider back, so that the call can
    // wrap PromocaoLookup in place. The edit is read when the parameters are set; an empty or
    // non-numeric text gives 0.
    auto destino = [this](TNKeyProvider *p) {
        p->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
            q.SetParam(QStringLiteral("DESTINO"), EDT_UNIDADE_DESTINO->Text().trimmed().toInt());
        };
        return p;
    };
    TNTagProvider *simNao = DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr;
    AddPromocaoCriterio(
        this, content, Clientes, "CLIENTES", simNao,
        QStringLiteral("Válida para todos os Clientes?"),
        destino(PromocaoLookup(this, "CLIENTE", SQL_CLIENTE,
                               {QStringLiteral("TCLI_CLIENTE.TCLI_CLIENTE_PK=Código#"),
                                QStringLiteral("TCLI_CLIENTE.TCLI_NOME_RAZAO=Nome")},
                               {QStringLiteral("0=TCLI_CLIENTE.TCLI_CLIENTE_PK"),
                                QStringLiteral("1=TCLI_CLIENTE.TCLI_NOME_RAZAO")},
                               "TCLI_CLIENTE_PK", "TCLI_NOME_RAZAO",
                               QStringLiteral("Consulta de Clientes"))),
        10, true, false);
    AddPromocaoCriterio(this, content, Condicoes, "CONDICAO", simNao,
                        QStringLiteral("Válida para todas as condições de venda?"),
                        destino(PromocaoLookup(
                            this, "CONDICAO", SQL_CONDICAO,
                            {QStringLiteral("TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK=Código#"),
                             QStringLiteral("TPED_CONDICAO_VENDA.TPED_NOME=Nome")},
                            {QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK"),
                             QStringLiteral("1=TPED_CONDICAO_VENDA.TPED_NOME")},
                            "TPED_CONDICAO_VENDA_PK", "TPED_NOME",
                            QStringLiteral("Consulta de Condição de Venda"))),
                        5, true, false);
    // The card question and its list sit in a panel of their own, so UpdatePanels can hide both at
    // once for promotions without the retail flag.
    PNL_SELECAO_CARTAO = ManNamed(new QWidget(content), "PNL_SELECAO_CARTAO");
    PNL_SELECAO_CARTAO->setLayout(new QVBoxLayout);
    PNL_SELECAO_CARTAO->layout()->setContentsMargins(0, 0, 0, 0);
    AddPromocaoCriterio(this, PNL_SELECAO_CARTAO, Cartoes, "CARTAO", simNao,
                        QStringLiteral("Selecionar Cartões de Crédito?"),
                        destino(PromocaoLookup(
                            this, "CARTAO", SQL_CARTAO,
                            {QStringLiteral("TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK=Código#"),
                             QStringLiteral("TTES_CARTAO_CREDITO.TTES_NOME=Nome")},
                            {QStringLiteral("0=TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK"),
                             QStringLiteral("1=TTES_CARTAO_CREDITO.TTES_NOME")},
                            "TTES_CARTAO_CREDITO_PK", "TTES_NOME",
                            QStringLiteral("Consulta de Cartões de Crédito"))),
                        5, true, false);
    content->layout()->addWidget(PNL_SELECAO_CARTAO);
    // The choices are S/N: the customer and condition lists serve the answer "N".
    Clientes.Choice->setObjectName(QStringLiteral("EDT_TIPO_SELECAO_CLIENTES"));
    Condicoes.Choice->setObjectName(QStringLiteral("EDT_TIPO_SELECAO_CONDICAO"));
    Cartoes.Choice->setObjectName(QStringLiteral("EDT_SELECAO_CARTAO"));
    // An import makes sense only if the origin is limited to certain customers itself. With "S" at
    // the origin and "N" here there are no links to offer, and the user fills the list by hand.
    Clientes.Choice->OnValidate = [this](QWidget *s) {
        TPLForceValidateTag(s);
        if (Clientes.Value() == QLatin1String("N") && FTodosClientes == QLatin1String("N"))
            ImportCustomers();
    };
    // Same rule as for the customers, with the origin's condition flag.
    Condicoes.Choice->OnValidate = [this](QWidget *s) {
        TPLForceValidateTag(s);
        if (Condicoes.Value() == QLatin1String("N") && FTodasCondicoes == QLatin1String("N"))
            ImportConditions();
    };

    QRY_CLIENTES_ORIGEM =
        ManNamed(new TNQuery(nullptr, SQL_CLIENTES_ORIGEM, this), "QRY_CLIENTES_ORIGEM");
    QRY_CLIENTES_ORIGEM->AddField(QStringLiteral("TLNK_CLIENTE_FK_PK"), TNFieldType::LargeInt);
    QRY_CLIENTES_ORIGEM->AddField(QStringLiteral("TCLI_NOME_RAZAO"), TNFieldType::String, 60);
    // Holds a count and not an S/N flag; ImportCustomers takes any value above 0 as linked.
    QRY_CLIENTES_ORIGEM->AddField(QStringLiteral("VINCULADO"), TNFieldType::Integer);
    QRY_CONDICOES_ORIGEM =
        ManNamed(new TNQuery(nullptr, SQL_CONDICOES_ORIGEM, this), "QRY_CONDICOES_ORIGEM");
    QRY_CONDICOES_ORIGEM->AddField(QStringLiteral("TPED_CONDICAO_VENDA_PK"), TNFieldType::Integer);
    QRY_CONDICOES_ORIGEM->AddField(QStringLiteral("TPED_NOME"), TNFieldType::String, 30);

    // The local parameter.
    FCusContent->layout()->addWidget(ManLabel(FCusContent, "LBL_PROMOCAO_VIGENTE",
                                              QStringLiteral("Apenas as Promoções Vigentes")));
    EDT_PROMOCAO_VIGENTE = tagEdit(this, FCusContent, "EDT_PROMOCAO_VIGENTE");
    // Only the tag is checked here. Its effect on the promotions comes through OnRequestSQL.
    EDT_PROMOCAO_VIGENTE->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    FCusContent->layout()->addWidget(EDT_PROMOCAO_VIGENTE);
}

// The base class runs first, then the tab order is laid over the widgets that the constructor
// made.
void TManPromocaoReplicada::NFormCreate()
{
    TTPLCustomSelectForm::NFormCreate();
    // The panels shown later keep their place before the end of the selection.
    QWidget *chain[] = {Condicoes.Choice, Condicoes.Edit, Condicoes.List, Cartoes.Choice,
                        Cartoes.Edit,     Cartoes.List,   FSelectTopPanel};
    // Links neighbours pair by pair, seven widgets giving six links. Testing i + 1 keeps the last
    // step from reading past the end of the array.
    for (size_t i = 0; i + 1 < std::size(chain); ++i)
        setTabOrder(chain[i], chain[i + 1]);
}

// Registers only the local parameter with FLG_. The choices and lists are not registered and start
// out empty through Reset.
void TManPromocaoReplicada::InitSelection()
{
    TTPLCustomSelectForm::InitSelection();
    FLG_->RegisterControls({EDT_PROMOCAO_VIGENTE});
    Reset();
}

// Used at the start and after each run, failed runs included. The unit and promotion edits are not
// touched here.
void TManPromocaoReplicada::Reset()
{
    for (TTPLCriterion *c : {&Clientes, &Condicoes, &Cartoes}) {
        c->List->Clear();
        c->Choice->SetText(QString());
    }
    QRY_PROMOCAO->Close();
    // The choices are blank by now, so the customer and condition lists end up hidden.
    UpdatePanels();
}

// Derives what is visible from the answers and FVarejo alone, so it can be called at any time and
// as often as needed.
void TManPromocaoReplicada::UpdatePanels()
{
    // The first two questions ask whether the promotion holds for everyone, so their lists belong
    // to "N". The card question asks whether to select, so its list belongs to "S".
    Clientes.SetShown(Clientes.Value() == QLatin1String("N"));
    Condicoes.SetShown(Condicoes.Value() == QLatin1String("N"));
    const bool cards = FVarejo == QLatin1String("S");
    PNL_SELECAO_CARTAO->setVisible(cards);
    // Cards make no sense without the retail flag, so an old answer is wiped. The test for empty
    // means that if the change comes back through ControlChanged, the second pass does not set the
    // text again.
    if (!cards && !Cartoes.Value().isEmpty())
        Cartoes.Choice->SetText(QString());
    // Both answers are needed: FVarejo "S" with the card choice "S" shows the list, while FVarejo
    // "N" hides and empties it whatever was chosen before.
    const bool cardList = cards && Cartoes.Value() == QLatin1String("S");
    Cartoes.SetShown(cardList);
    // Only the card list is emptied on hiding. The other two keep their rows, which does no harm
    // because Confirm reads them only for the answer "N".
    if (!cardList)
        Cartoes.List->Clear();
}

// Reacts to the three choices only; other controls are left to the base class.
void TManPromocaoReplicada::ControlChanged(QObject *sender)
{
    TTPLCustomSelectForm::ControlChanged(sender);
    if (sender == Clientes.Choice || sender == Condicoes.Choice || sender == Cartoes.Choice)
        UpdatePanels();
}

// Takes the flags from the current row of QRY_PROMOCAO, so it must run after the key check and
// before Reset closes that query.
void TManPromocaoReplicada::ChoosePromotion()
{
    auto flag = [this](const char *name) {
        return QRY_PROMOCAO->FieldByName(QLatin1String(name))->AsString();
    };
    // All three members are set before any choice, because a changed choice can lead to
    // UpdatePanels, which reads FVarejo.
    FTodosClientes = flag("TPED_TODOS_CLIENTES");
    FTodasCondicoes = flag("TPED_TODAS_CONDICOES_VENDA");
    FVarejo = flag("TPED_VENDA_INTERNA_VAREJO");
    Clientes.Choice->SetText(FTodosClientes);
    Condicoes.Choice->SetText(FTodasCondicoes);
    // Called outright because FVarejo may differ while both choices stay the same: going from a
    // retail to a non-retail promotion, both with "S" and "S", still has to hide the cards.
    UpdatePanels();
}

// Fills the customer list with those origin customers that the destination also has, and names the
// others in one message. Refusing, or finding no links, leaves the list as it was.
void TManPromocaoReplicada::ImportCustomers()
{
    if (ShowDialog(SImportaClientes, SResponda, doYesNo, diQuestion, dbNo) != drYes)
        return;
    // The values carry no names, so their order has to follow the placeholders in the SQL: DESTINO
    // stands first, then PROMOCAO. Swapping them would look up the wrong promotion without an
    // error here.
    const QVariantList params{EDT_UNIDADE_DESTINO->Text().trimmed().toInt(),
                              EDT_PROMOCAO->Text().trimmed().toInt()};
    if (!OpenQuery(*QRY_CLIENTES_ORIGEM, params, RaiseOpenError)) {
        ShowDialog(SSemClientes, SAtencao, doOk, diWarning, dbOk);
        return;
    }
    // An import replaces what was picked before; without this, a second import would add to the
    // first.
    Clientes.List->Clear();
    // The list may not have its fields yet when nothing has been picked, and AddValues needs them
    // to take the code and name.
    if (!Clientes.List->Selection() || Clientes.List->Selection()->FieldCount() == 0)
        Clientes.List->Initialize();
    QStringList outside;
    for (QRY_CLIENTES_ORIGEM->First(); !QRY_CLIENTES_ORIGEM->Eof(); QRY_CLIENTES_ORIGEM->Next()) {
        const QString code =
            QRY_CLIENTES_ORIGEM->FieldByName(QStringLiteral("TLNK_CLIENTE_FK_PK"))->AsString();
        // Customer 15 with a count of 1 goes into the list, while 27 and 31 with 0 are set aside
        // and reported as "27/31".
        if (QRY_CLIENTES_ORIGEM->FieldByName(QStringLiteral("VINCULADO"))->AsInteger() > 0)
            Clientes.List->AddValues(
                {code,
                 QRY_CLIENTES_ORIGEM->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString()});
        else
            outside << code;
    }
    QRY_CLIENTES_ORIGEM->Close();
    // If every customer was set aside the list stays empty, and ValidatePanel will then stop an
    // answer of "N" until one is picked.
    if (!outside.isEmpty())
        ShowDialog(SClientesFora + outside.join(QLatin1Char('/')) + SClientesFora2 + SClientesFora3,
                   SAtencao, doOk, diWarning, dbOk);
}

// Works like ImportCustomers but reports nothing left out: the query already turns each origin
// condition into the destination's own, and its inner join drops those without a counterpart.
// DISTINCT merges two that lead to the same one.
void TManPromocaoReplicada::ImportConditions()
{
    if (ShowDialog(SImportaCondicoes, SResponda, doYesNo, diQuestion, dbNo) != drYes)
        return;
    const QVariantList params{EDT_UNIDADE_DESTINO->Text().trimmed().toInt(),
                              EDT_PROMOCAO->Text().trimmed().toInt()};
    // No rows can also mean that the origin has conditions but none of them has a counterpart in
    // the destination; the message is the same.
    if (!OpenQuery(*QRY_CONDICOES_ORIGEM, params, RaiseOpenError)) {
        ShowDialog(SSemCondicoes, SAtencao, doOk, diWarning, dbOk);
        return;
    }
    // Emptied only once there are rows to put in, so a failed import keeps the earlier picks.
    Condicoes.List->Clear();
    if (!Condicoes.List->Selection() || Condicoes.List->Selection()->FieldCount() == 0)
        Condicoes.List->Initialize();
    for (QRY_CONDICOES_ORIGEM->First(); !QRY_CONDICOES_ORIGEM->Eof(); QRY_CONDICOES_ORIGEM->Next())
        Condicoes.List->AddValues(
            {QRY_CONDICOES_ORIGEM->FieldByName(QStringLiteral("TPED_CONDICAO_VENDA_PK"))
                 ->AsString(),
             QRY_CONDICOES_ORIGEM->FieldByName(QStringLiteral("TPED_NOME"))->AsString()});
    QRY_CONDICOES_ORIGEM->Close();
}

// Panel 0 is the selection and panel 2 the local parameter; other numbers get only the checks of
// the base class.
void TManPromocaoReplicada::ValidatePanel(int panel)
{
    TTPLCustomSelectForm::ValidatePanel(panel);
    if (panel == 2) {
        TPLForceValidateTag(EDT_PROMOCAO_VIGENTE);
        return;
    }
    if (panel != 0)
        return;
    // The origin unit is checked before the promotion, whose lookup depends on it.
    TPLForceValidateKeyExist(FEditUnit);
    TPLForceValidateKeyExist(EDT_UNIDADE_DESTINO);
    TPLForceValidateKeyExist(EDT_PROMOCAO);
    TPLForceValidateTag(Clientes.Choice);
    // An answer of "N" needs at least one row. With an empty list Confirm would build "IN ()",
    // which is not valid SQL.
    RaiseValidationIf(SNenhumCliente,
                      Clientes.Value() == QLatin1String("N") && Clientes.List->IsEmpty(),
                      Clientes.Edit);
    TPLForceValidateTag(Condicoes.Choice);
    RaiseValidationIf(SNenhumaCondicao,
                      Condicoes.Value() == QLatin1String("N") && Condicoes.List->IsEmpty(),
                      Condicoes.Edit);
    // Skipped when the card panel is hidden. When it is shown, an answer other than "S" passes
    // here and means that no card filter is sent.
    if (FVarejo == QLatin1String("S"))
        RaiseValidationIf(SNenhumCartao,
                          Cartoes.Value() == QLatin1String("S") && Cartoes.List->IsEmpty(),
                          Cartoes.Edit);
}

// Returns true only if the procedure answered "S". Declining the question leaves the selection as
// it is, while every way out after that clears it.
bool TManPromocaoReplicada::Confirm()
{
    // Both panels are checked before the question, so the user is never asked to confirm a
    // selection that would be refused.
    ValidatePanelOrAbort(0);
    ValidatePanelOrAbort(2);
    if (ShowDialog(SConfirma, SResponda, doYesNo, diQuestion, dbNo) != drYes)
        return false;
    bool done = false;
    try {
        TNStoredProc proc(*GetDatabase(), QStringLiteral("PGER_PROMOCAO_REPLICADA"));
        proc.SetParam(QStringLiteral("PI_UNIDADE"), FEditUnit->Text().trimmed().toInt());
        proc.SetParam(QStringLiteral("PI_PROMOCAO"), EDT_PROMOCAO->Text().trimmed().toInt());
        proc.SetParam(QStringLiteral("PI_UNIDADEDESTINO"),
                      EDT_UNIDADE_DESTINO->Text().trimmed().toInt());
        proc.SetParam(QStringLiteral("PI_TODOSCLIENTES"), Clientes.Value());
        proc.SetParam(QStringLiteral("PI_TODASCONDICOES"), Condicoes.Value());
        // Falls back to user 0 when DM_SYSTEM does not exist.
        proc.SetParam(QStringLiteral("PI_USUARIO"), DM_SYSTEM ? DM_SYSTEM->Connection.UserID : 0);
        // This fragment brings its own leading AND; those for conditions and cards do not. Keep
        // each form as it is, since the procedure receives them as plain text. For "S" the text is
        // empty and the list is ignored, even if it still holds rows.
        proc.SetParam(QStringLiteral("PI_WHERE_CLIENTE"),
                      Clientes.Value() == QLatin1String("N")
                          ? QString(QStringLiteral(" AND  TLNK_CLIENTE_FK_PK IN (") +
                                    Clientes.List->GetValueList() + QLatin1Char(')'))
                          : QString());
        proc.SetParam(QStringLiteral("PI_WHERE_CONDICAO"),
                      Condicoes.Value() == QLatin1String("N")
                          ? QString(QStringLiteral(" TPED_CONDICAO_VENDA_PK IN (") +
                                    Condicoes.List->GetValueList() + QLatin1Char(')'))
                          : QString());
        // Repeats the rule of UpdatePanels, so cards count only where the user could see and
        // choose them.
        const bool cards = FVarejo == QLatin1String("S") && Cartoes.Value() == QLatin1String("S");
        proc.SetParam(QStringLiteral("PI_WHERE_CARTAO"),
                      cards ? QString(QStringLiteral(" TTES_CARTAO_CREDITO_PK IN (") +
                                      Cartoes.List->GetValueList() + QLatin1Char(')'))
                            : QString());
        ExecProcCommitted(*GetDatabase(), proc);
        // PO_FLAG is an output of the procedure, so it can be read only after the call. Any value
        // but "S" leads to the failure message and a result of false.
        done = proc.ParamValue(QStringLiteral("PO_FLAG")).toString() == QLatin1String("S");
        if (done)
            ShowReplicationResult(this);
        else
            ShowDialog(SFalhou, SAtencao, doOk, diWarning, dbOk);
    } catch (...) {
        // Leaves the form as after a normal run, then passes the error on. It may also come from
        // showing the result, when the procedure has already run, so an error here does not prove
        // that nothing was copied.
        Reset();
        SetPanelMode(0, false);
        throw;
    }
    Reset();
    SetPanelMode(0, false);
    return done;
}
