/*
 * Lets the user mark business units and card brands, edit the current unit's instalment plan and
 * apply it at once or from a later day. The state lives in database tables: clicks and keys become
 * action letters that Executa sends to one stored procedure, after which the affected queries are
 * reopened to show the result. Moving in the unit grid reloads the plan into the brand grid, whose
 * current row carries buttons and number edits placed over its cells. NFormCreate must run before
 * any action, since it creates the procedure object. The m_reopening flag tells a refresh of the
 * unit grid from a real move by the user.
 */
#include "stores_pos/man_parcelamento_cartoes.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "stores_pos/card_form_parts.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// SEL is computed from the presence of a row in rest_sele_unid, so a mark changes on screen only
// after the query is reopened. AGENDAMENTO reads "Sim" as soon as the unit has one scheduled entry
// with status 'A'.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM rest_sele_unid S WHERE S.rest_unidade_fk_pk = "
    "U.TUND_UNIDADE_PK) THEN '[X]' ELSE '[ ]' END AS SEL, U.TUND_UNIDADE_PK, U.TUND_FANTASIA, "
    "U.TUND_CNPJ, CASE WHEN (SELECT COUNT(DISTINCT G.tger_sequencia_pk) FROM "
    "tger_parcelamento_agendado G WHERE G.tger_unidade_fk_pk = U.TUND_UNIDADE_PK AND "
    "G.tger_status = 'A') > 0 THEN 'Sim' ELSE 'Não' END AS AGENDAMENTO FROM TUND_UNIDADE U "
    "ORDER BY U.TUND_UNIDADE_PK");
// There is no unit in this query: rtes_parc_cartao holds one plan at a time, the one last loaded
// by CarregaPlano and since changed by AlteraValor.
const QString SQL_BANDEIRAS = QStringLiteral(
    "SELECT CASE WHEN marcada = 'S' THEN '[X]' ELSE '[ ]' END AS SEL, COD, BANDEIRA, PARC_INI, "
    "PARC_FIN, PARC_MIN, TX_JUROS, PARC_INI_JUROS, PARC_FIN_JUROS, PARC_MIN_JUROS "
    "FROM rtes_parc_cartao ORDER BY COD");
// %1 is the selection number under which the marks are kept and %2 the group type. The three group
// grids share this text and the table rbas_sel_manut_aliq, so each needs its own number to keep
// its marks apart.
const QString SQL_GRUPOS = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM rbas_sel_manut_aliq S WHERE S.rbas_tipo_selecao = %1 "
    "AND S.rbas_valor_number = G.TUND_GRUPO_UNIDADE_PK) THEN '[X]' ELSE '[ ]' END AS SEL, "
    "G.TUND_GRUPO_UNIDADE_PK AS COD, G.TUND_DESCRICAO FROM TUND_GRUPOS_UNIDADE G "
    "WHERE G.TUND_TIPO_GRUPO = '%2' ORDER BY G.TUND_GRUPO_UNIDADE_PK");
const QString SQL_SELECIONADAS = QStringLiteral("SELECT COUNT(*) AS UNIDADES FROM rest_sele_unid");

// Must stay identical to the text the three SEL expressions above produce; the toggles compare
// against it to choose between marking and releasing.
const QString SMarcado = QStringLiteral("[X]");
const QString SAtencao = QStringLiteral("Atenção");
const QString SSemUnidade =
    QStringLiteral("Não foi selecionada nenhuma unidade de Negócio! Verifique.");
const QString SDataInvalida =
    QStringLiteral("A data de agendamento deve ser superior a data atual! Verifique.");

// Group grids: the action that selects and the one that releases.
struct GroupActions
{
    const char *select, *release;
};

} // namespace

// Queries come first because the grids are bound to them while being built, and the controls come
// before the connections that use them. The queries are opened later, from NFormCreate.
TManFatParcelamentoCartoes::TManFatParcelamentoCartoes(QWidget *owner) : TTPLModalDataForm(owner)
{
    setObjectName(QStringLiteral("ManFatParcelamentoCartoes"));
    setWindowTitle(QStringLiteral("Parcelamento de Cartão de Crédito"));
    SetTopBarCaption(windowTitle());

    QRY_UNIDADES = ManQuery(this, "QRY_UNIDADES", SQL_UNIDADES);
    ManField(QRY_UNIDADES, "SEL", TNFieldType::String, 3, QStringLiteral("Sel."));
    ManField(QRY_UNIDADES, "TUND_UNIDADE_PK", TNFieldType::Integer, 0, QStringLiteral("Und."));
    ManField(QRY_UNIDADES, "TUND_FANTASIA", TNFieldType::String, 60, QStringLiteral("Fantasia"));
    ManField(QRY_UNIDADES, "TUND_CNPJ", TNFieldType::String, 14, QStringLiteral("C.N.P.J."));
    ManField(QRY_UNIDADES, "AGENDAMENTO", TNFieldType::String, 3, QStringLiteral("Agendamento"));
    QRY_BANDEIRAS = ManQuery(this, "QRY_BANDEIRAS", SQL_BANDEIRAS);
    ManField(QRY_BANDEIRAS, "SEL", TNFieldType::String, 3, QStringLiteral("Sel."));
    ManField(QRY_BANDEIRAS, "COD", TNFieldType::Integer, 0, QStringLiteral("Cód"));
    ManField(QRY_BANDEIRAS, "BANDEIRA", TNFieldType::String, 50, QStringLiteral("Bandeira"));
    ManField(QRY_BANDEIRAS, "PARC_INI", TNFieldType::Integer, 0, QStringLiteral("Inicial"));
    // The two "Final" cells carry spin buttons at their right on the current brand: their values
    // stand left of them, in room the buttons leave.
    const auto besideSpin = [](TNField *field) {
        field->SetAlignment(TNAlignment::Left);
        field->SetDisplayWidth(8);
    };
    besideSpin(
        ManField(QRY_BANDEIRAS, "PARC_FIN", TNFieldType::Integer, 0, QStringLiteral("Final")));
    ManField(QRY_BANDEIRAS, "PARC_MIN", TNFieldType::Float, 0, QStringLiteral("Vlr. Mín."))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    ManField(QRY_BANDEIRAS, "TX_JUROS", TNFieldType::Float, 0, QStringLiteral("% Juros"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    ManField(QRY_BANDEIRAS, "PARC_INI_JUROS", TNFieldType::Integer, 0, QStringLiteral("Inicial"));
    besideSpin(ManField(QRY_BANDEIRAS, "PARC_FIN_JUROS", TNFieldType::Integer, 0,
                        QStringLiteral("Final")));
    ManField(QRY_BANDEIRAS, "PARC_MIN_JUROS", TNFieldType::Float, 0, QStringLiteral("Vlr. Mín."))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    // For example, groups("QRY_REDES", 91, "D") yields a query with rbas_tipo_selecao = 91 and
    // TUND_TIPO_GRUPO = 'D'. The number is filled in first, then the letter.
    auto groups = [&](const char *name, int kind, const char *type) {
        TNQuery *q = ManQuery(this, name, SQL_GRUPOS.arg(kind).arg(QLatin1String(type)));
        ManField(q, "SEL", TNFieldType::String, 3, QStringLiteral("Sel."));
        ManField(q, "COD", TNFieldType::Integer, 0, QStringLiteral("Cód."));
        ManField(q, "TUND_DESCRICAO", TNFieldType::String, 30, QStringLiteral("Descrição"));
        return q;
    };
    QRY_REDES = groups("QRY_REDES", 91, "D");
    QRY_GRUPO_CADASTRO = groups("QRY_GRUPO_CADASTRO", 92, "B");
    QRY_GRUPO_PRECO = groups("QRY_GRUPO_PRECO", 93, "C");
    QRY_SELECIONADAS = ManQuery(this, "QRY_SELECIONADAS", SQL_SELECIONADAS);

    QVBoxLayout *root = AddCardClient(*this);
    QWidget *client = root->parentWidget();
    auto grid = [this, client](QBoxLayout *box, const char *name, const QString &caption,
                               TNQuery *q, QWidget *parent) {
        box->addWidget(new QLabel(caption, parent ? parent : client));
        auto *g = ManNamed(new TNDBGrid(parent ? parent : client), name);
        g->SetDataSet(q);
        // Lets eventFilter see the grid's key presses before the grid does; the Space toggle
        // depends on it.
        g->installEventFilter(this);
        box->addWidget(g, 1);
        return g;
    };

    // Top strip.
    auto *top = new QHBoxLayout;
    root->addLayout(top);
    CHK_AGENDADO = ManNamed(new QCheckBox(QStringLiteral("Agendado"), client), "CHK_AGENDADO");
    top->addWidget(CHK_AGENDADO);
    EDT_DATA_AGEND = ManNamed(new TNDateEdit(client), "EDT_DATA_AGEND");
    EDT_DATA_AGEND->SetDateExtent(true);
    EDT_DATA_AGEND->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    top->addWidget(EDT_DATA_AGEND);
    LBL_HISTORICO = ManLabel(client, "LBL_HISTORICO", QStringLiteral("Histórico:"));
    top->addWidget(LBL_HISTORICO);
    EDT_HISTORICO = ManNamed(new TNEdit(client), "EDT_HISTORICO");
    EDT_HISTORICO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    top->addWidget(EDT_HISTORICO, 1);
    // The date and its history start hidden and disabled and follow the checkbox. Unticking it
    // does not clear their text.
    for (QWidget *w :
         {static_cast<QWidget *>(EDT_DATA_AGEND), static_cast<QWidget *>(LBL_HISTORICO),
          static_cast<QWidget *>(EDT_HISTORICO)}) {
        w->setVisible(false);
        w->setEnabled(false);
        connect(CHK_AGENDADO, &QCheckBox::toggled, w, [w](bool on) {
            w->setVisible(on);
            w->setEnabled(on);
        });
    }
    // The header follows the typed date; a hidden date still counts.
    connect(EDT_DATA_AGEND, &QLineEdit::textChanged, this, [this] { atualizaCabecalho(); });
    BtnConfirmar = AddCardButton(this, top, "BtnConfirmar", QStringLiteral("Confirmar Alteração"),
                                 [this] { BtnConfirmarClick(); });
    BtnFechar = AddCardButton(this, top, "BtnFechar", QStringLiteral("Fechar"),
                              [this] { BtnFecharClick(); });

    auto *middle = new QHBoxLayout;
    root->addLayout(middle, 1);
    auto *units = new QVBoxLayout;
    middle->addLayout(units, 1);
    GRD_UNIDADES =
        grid(units, "GRD_UNIDADES", QStringLiteral("Seleção de Unidades"), QRY_UNIDADES, nullptr);
    LBL_TOTAL_UNIDADES = ManLabel(client, "LBL_TOTAL_UNIDADES", QString());
    units->addWidget(LBL_TOTAL_UNIDADES);
    PNL_BANDEIRAS = ManPanel(client, "PNL_BANDEIRAS");
    auto *brands = new QVBoxLayout(PNL_BANDEIRAS);
    middle->addWidget(PNL_BANDEIRAS, 2);
    brands->addWidget(new QLabel(QStringLiteral("Seleção de Bandeiras"), PNL_BANDEIRAS));
    LBL_CONFIGURACAO = ManLabel(PNL_BANDEIRAS, "LBL_CONFIGURACAO", QString());
    brands->addWidget(LBL_CONFIGURACAO);
    GRD_BANDEIRAS = ManNamed(new TNDBGrid(PNL_BANDEIRAS), "GRD_BANDEIRAS");
    GRD_BANDEIRAS->SetDataSet(QRY_BANDEIRAS);
    GRD_BANDEIRAS->installEventFilter(this);
    // Mouse events of a scrolling view go to its viewport, not to the view itself, so the double
    // click needs this second filter while F2 arrives through the one above.
    GRD_BANDEIRAS->viewport()->installEventFilter(this);
    brands->addWidget(GRD_BANDEIRAS, 1);

    // The in-place controls, laid over the current brand row.
    QWidget *cells = GRD_BANDEIRAS->viewport();
    // The kind selects both the column read here and the value the procedure changes: 1 is
    // PARC_FIN, 2 is PARC_FIN_JUROS. The new value starts from the record, so with PARC_FIN at 6
    // the up button sends kind 1 with 7 and the down button sends 5.
    auto spin = [this, cells](const char *name, const QString &arrow, int kind, int step) {
        auto *b = ManNamed(new QToolButton(cells), name);
        b->setText(arrow);
        b->setVisible(false);
        connect(b, &QToolButton::clicked, this, [this, kind, step] {
            if (!QRY_BANDEIRAS->Active() || QRY_BANDEIRAS->IsEmpty())
                return;
            const char *column = kind == 1 ? "PARC_FIN" : "PARC_FIN_JUROS";
            AlteraValor(kind,
                        QRY_BANDEIRAS->FieldByName(QLatin1String(column))->AsInteger() + step);
        });
        return b;
    };
    SPN_PARC_FIN_UP = spin("SPN_PARC_FIN_UP", QStringLiteral("▲"), 1, 1);
    SPN_PARC_FIN_DOWN = spin("SPN_PARC_FIN_DOWN", QStringLiteral("▼"), 1, -1);
    SPN_PARC_FIN_JUROS_UP = spin("SPN_PARC_FIN_JUROS_UP", QStringLiteral("▲"), 2, 1);
    SPN_PARC_FIN_JUROS_DOWN = spin("SPN_PARC_FIN_JUROS_DOWN", QStringLiteral("▼"), 2, -1);
    // The event filter on these edits is what turns Enter into a call of AlteraValor; without it a
    // typed value would not be sent.
    auto number = [this, cells](const char *name) {
        auto *e = ManNamed(new TNFloatEdit(cells), name);
        e->SetNegative(false);
        e->SetDecimalSize(2);
        e->setVisible(false);
        e->installEventFilter(this);
        return e;
    };
    EDT_PARC_MIN = number("EDT_PARC_MIN");
    EDT_PARC_MIN_JUROS = number("EDT_PARC_MIN_JUROS");
    EDT_TX_JUROS = number("EDT_TX_JUROS");
    // Focus on the grid shows the controls, and focus outside the panel, or in no widget of the
    // application, hides them. Focus elsewhere inside the panel changes nothing, which keeps an
    // edit visible when the focus passes from the grid into it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now == GRD_BANDEIRAS)
            PosicionaEditores(true);
        else if (!now || !PNL_BANDEIRAS->isAncestorOf(now))
            PosicionaEditores(false);
    });
    // Shown, they follow their cells when the grid scrolls or a column is resized (not while
    // the brands are reopened).
    const auto follow = [this] {
        // PosicionaEditores shows and hides the controls together, so one button answers for the
        // whole set. The test also keeps scrolling from bringing up controls that are hidden.
        if (SPN_PARC_FIN_UP->isVisible() && QRY_BANDEIRAS->Active() && !QRY_BANDEIRAS->IsEmpty())
            PosicionaEditores(true);
    };
    connect(GRD_BANDEIRAS->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(GRD_BANDEIRAS->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(GRD_BANDEIRAS->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(GRD_BANDEIRAS->horizontalHeader(), &QHeaderView::geometriesChanged, this, follow);

    auto *bottom = new QHBoxLayout;
    root->addLayout(bottom, 1);
    auto column = [bottom] {
        auto *box = new QVBoxLayout;
        bottom->addLayout(box, 1);
        return box;
    };
    GRD_REDES =
        grid(column(), "GRD_REDES", QStringLiteral("Seleção por Rede Lojas"), QRY_REDES, nullptr);
    GRD_GRUPO_CADASTRO =
        grid(column(), "GRD_GRUPO_CADASTRO", QStringLiteral("Seleção por Grupo de Cadastro"),
             QRY_GRUPO_CADASTRO, nullptr);
    GRD_GRUPO_PRECO = grid(column(), "GRD_GRUPO_PRECO",
                           QStringLiteral("Seleção por Grupo de Preços"), QRY_GRUPO_PRECO, nullptr);

    // A click on the mark column ends in the same toggle methods as the Space key in eventFilter,
    // so both ways follow the same rules.
    OnMarkColumnClick(GRD_UNIDADES, this, [this] { ToggleUnidade(); });
    OnMarkColumnClick(GRD_BANDEIRAS, this, [this] { ToggleBandeira(); });
    for (TNDBGrid *g : {GRD_REDES, GRD_GRUPO_CADASTRO, GRD_GRUPO_PRECO})
        OnMarkColumnClick(g, this, [this, g] { ToggleGrupo(g); });
}

// The application object outlives the form, and the connection would otherwise last until the
// QObject base destructor, which runs after QWidget has deleted the child controls.
TManFatParcelamentoCartoes::~TManFatParcelamentoCartoes()
{
    // The focus moves while the children go: no placing of controls already gone.
    disconnect(qApp, nullptr, this, nullptr);
}

// The order matters: the procedure object must exist before CarregaPlano runs, and the brand query
// needs its scroll handler before that call opens it. The unit query gets its handler last, so
// opening it and going to the first row do not load plans; the explicit call loads the first one
// once.
void TManFatParcelamentoCartoes::NFormCreate()
{
    TTPLModalDataForm::NFormCreate();
    // Executa dereferences this pointer without a test, so nothing may call it earlier.
    SP_ALTERACAO_CARTAO =
        std::make_unique<TNStoredProc>(*GetDatabase(), QStringLiteral("PTES_ALTERACAO_CARTAO"));
    QRY_BANDEIRAS->AfterScroll = [this](TNQuery &) { carregaEditores(); };
    for (TNQuery *q : {QRY_REDES, QRY_GRUPO_CADASTRO, QRY_GRUPO_PRECO})
        q->Open();
    QRY_UNIDADES->Open();
    atualizaTotal();
    QRY_UNIDADES->First();
    CarregaPlano();
    // From now on every move in the unit grid loads that unit's plan.
    QRY_UNIDADES->AfterScroll = [this](TNQuery &) {
        if (!m_reopening)
            CarregaPlano();
    };
}

// The answer is read from the output parameter PO_RETORNO. The toggles reopen their grids only on
// true, whereas CarregaPlano and AlteraValor refresh in either case.
bool TManFatParcelamentoCartoes::Executa(const QString &action, const QVariantMap &params)
{
    return RunCardProc(*this, *SP_ALTERACAO_CARTAO, action, params, QStringLiteral("PO_RETORNO"));
}

// Runs once at creation and then on each move in the unit grid. The procedure refills the plan
// table for the unit, and the brand grid is then reopened to read it; reopening first would show
// the previous unit's plan.
void TManFatParcelamentoCartoes::CarregaPlano()
{
    if (!QRY_UNIDADES->Active() || QRY_UNIDADES->IsEmpty())
        return;
    // The typed date counts even while "Agendado" is unticked.
    const QDate date = NDateText::Parse(EDT_DATA_AGEND->Text());
    // Anything that is not a complete valid date counts as online: an empty field or a half-typed
    // date sends 'S' with a null PI_DATA, a valid date sends 'N' with that date.
    const bool online = EDT_DATA_AGEND->Text().trimmed().isEmpty() || !date.isValid();
    Executa(QStringLiteral("A"),
            {{QStringLiteral("PI_ONLINE"), online ? QStringLiteral("S") : QStringLiteral("N")},
             {QStringLiteral("PI_DATA"), online ? QVariant() : QVariant(date)},
             {QStringLiteral("PI_UNIDADE"),
              QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger()}});
    atualizaCabecalho();
    Reabrir(QRY_BANDEIRAS, QStringLiteral("COD"));
}

// Called when a plan is loaded and when the date text changes. For a unit named "Loja 1" it shows
// "Configuração [Loja 1]", followed by " Agendada: " and the date once the text parses as one;
// without a current unit the brackets stay empty.
void TManFatParcelamentoCartoes::atualizaCabecalho()
{
    const QString name =
        QRY_UNIDADES->Active() && !QRY_UNIDADES->IsEmpty()
            ? QRY_UNIDADES->FieldByName(QStringLiteral("TUND_FANTASIA"))->AsString()
            : QString();
    const QString date = EDT_DATA_AGEND->Text().trimmed();
    const bool typed = NDateText::Parse(date).isValid();
    LBL_CONFIGURACAO->setText(
        QStringLiteral("Configuração [") + name +
        (typed ? QStringLiteral("] Agendada: ") + date : QStringLiteral("]")));
}

void TManFatParcelamentoCartoes::atualizaTotal()
{
    // An open query keeps the count it has read, so it must be closed and opened again.
    // BtnConfirmarClick relies on this fresh count as well.
    QRY_SELECIONADAS->Close();
    QRY_SELECIONADAS->Open();
    LBL_TOTAL_UNIDADES->setText(
        QStringLiteral("Total de Unidade(s) selecionada(s): ") +
        QRY_SELECIONADAS->FieldByName(QStringLiteral("UNIDADES"))->AsString());
}

// Refreshes a query and asks to return to the record with the same key. While the unit query is
// reopened its scroll handler is silenced; otherwise marking a unit would run action A again and
// reload the plan being edited.
void TManFatParcelamentoCartoes::Reabrir(TNQuery *query, const QString &keyField)
{
    const bool units = query == QRY_UNIDADES;
    m_reopening = units;
    try {
        ReopenAtKey(*query, keyField);
    } catch (...) {
        // Without this reset a failed reopening would leave the flag set, and later moves between
        // units would no longer load their plans.
        m_reopening = false;
        throw;
    }
    m_reopening = false;
    if (units)
        atualizaTotal();
    // Fills the edits from the reopened record, whether or not reopening also triggered the scroll
    // handler.
    if (query == QRY_BANDEIRAS)
        carregaEditores();
}

// The kinds are 1 PARC_FIN, 2 PARC_FIN_JUROS, 3 PARC_MIN, 4 PARC_MIN_JUROS and 5 TX_JUROS; the
// first two come from the arrow buttons, the others from Enter in a number edit. The brand to
// change is the current record.
void TManFatParcelamentoCartoes::AlteraValor(int kind, const QVariant &value)
{
    if (!QRY_BANDEIRAS->Active() || QRY_BANDEIRAS->IsEmpty())
        return;
    Executa(QStringLiteral("B"), {{QStringLiteral("PI_TIPO"), kind},
                                  {QStringLiteral("PI_OPERADORA"),
                                   QRY_BANDEIRAS->FieldByName(QStringLiteral("COD"))->AsInteger()},
                                  {QStringLiteral("PI_VALOR"), value}});
    // Reopened even when the procedure refuses the value, so that the grid and the edits go back
    // to what is stored.
    Reabrir(QRY_BANDEIRAS, QStringLiteral("COD"));
}

// Action D marks the unit and E releases it, chosen by the mark last read. A refusal leaves the
// grid as it is; success also renews the total through Reabrir.
void TManFatParcelamentoCartoes::ToggleUnidade()
{
    if (!QRY_UNIDADES->Active() || QRY_UNIDADES->IsEmpty())
        return;
    const bool marked = QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString() == SMarcado;
    if (Executa(marked ? QStringLiteral("E") : QStringLiteral("D"),
                {{QStringLiteral("PI_UNIDADE"),
                  QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger()}}))
        Reabrir(QRY_UNIDADES, QStringLiteral("TUND_UNIDADE_PK"));
}

// Marks or releases a whole group. The group's code travels in PI_UNIDADE, the parameter that
// carries a unit code in ToggleUnidade; the action letter tells the procedure which it is.
void TManFatParcelamentoCartoes::ToggleGrupo(TNDBGrid *grid)
{
    TNQuery *q = grid->DataSet();
    if (!q || !q->Active() || q->IsEmpty())
        return;
    // Each grid has its own pair of letters, the selecting one first: an unmarked row in GRD_REDES
    // sends F, a marked one G. A further group grid would fall into the last pair unless it is
    // given a case here.
    const GroupActions actions = grid == GRD_REDES            ? GroupActions{"F", "G"}
                                 : grid == GRD_GRUPO_CADASTRO ? GroupActions{"H", "I"}
                                                              : GroupActions{"J", "K"};
    const bool marked = q->FieldByName(QStringLiteral("SEL"))->AsString() == SMarcado;
    if (!Executa(
            QLatin1String(marked ? actions.release : actions.select),
            {{QStringLiteral("PI_UNIDADE"), q->FieldByName(QStringLiteral("COD"))->AsInteger()}}))
        return;
    // The marks of the three group grids and of the units are read from tables, so all four
    // queries are reopened to show whatever the action changed. The units come last and bring the
    // total up to date.
    for (TNQuery *g : {QRY_REDES, QRY_GRUPO_CADASTRO, QRY_GRUPO_PRECO})
        Reabrir(g, QStringLiteral("COD"));
    Reabrir(QRY_UNIDADES, QStringLiteral("TUND_UNIDADE_PK"));
}

// Action L marks the brand and M releases it; as with units, the grid is reopened only on success.
void TManFatParcelamentoCartoes::ToggleBandeira()
{
    if (!QRY_BANDEIRAS->Active() || QRY_BANDEIRAS->IsEmpty())
        return;
    const bool marked = QRY_BANDEIRAS->FieldByName(QStringLiteral("SEL"))->AsString() == SMarcado;
    if (Executa(marked ? QStringLiteral("M") : QStringLiteral("L"),
                {{QStringLiteral("PI_OPERADORA"),
                  QRY_BANDEIRAS->FieldByName(QStringLiteral("COD"))->AsInteger()}}))
        Reabrir(QRY_BANDEIRAS, QStringLiteral("COD"));
}

// Copies the current brand's values into the number edits, using the display text so that they
// look like the cells beneath. Without a current record the edits are emptied, which also discards
// text typed but not sent with Enter.
void TManFatParcelamentoCartoes::carregaEditores()
{
    const bool any = QRY_BANDEIRAS->Active() && !QRY_BANDEIRAS->IsEmpty();
    const struct
    {
        TNFloatEdit *edit;
        const char *field;
    } edits[] = {{EDT_PARC_MIN, "PARC_MIN"},
                 {EDT_PARC_MIN_JUROS, "PARC_MIN_JUROS"},
                 {EDT_TX_JUROS, "TX_JUROS"}};
    for (const auto &e : edits)
        e.edit->SetText(any ? QRY_BANDEIRAS->FieldByName(QLatin1String(e.field))->DisplayText()
                            : QString());
    // The current row may have moved, so visible controls must follow it; hidden ones stay hidden.
    if (SPN_PARC_FIN_UP->isVisible())
        PosicionaEditores(true);
}

void TManFatParcelamentoCartoes::PosicionaEditores(bool visible)
{
    // A request to show turns into hiding when there is no brand row to lie over. The row is then
    // -1, which gives an invalid index and an empty rectangle.
    visible = visible && QRY_BANDEIRAS->Active() && !QRY_BANDEIRAS->IsEmpty();
    const int row = visible ? QRY_BANDEIRAS->CurrentRow() : -1;
    // Finds the column by field name instead of a fixed position, so the order of the columns does
    // not matter here. A field with no column gives an empty rectangle.
    auto cell = [this, row](const char *name) {
        for (int c = 0; c < GRD_BANDEIRAS->model()->columnCount(); ++c) {
            TNField *f = GRD_BANDEIRAS->ColumnField(c);
            if (f && f->FieldName() == QLatin1String(name))
                return GRD_BANDEIRAS->visualRect(GRD_BANDEIRAS->model()->index(row, c));
        }
        return QRect();
    };
    // Stacks the two buttons at the right end of the cell, 16 pixels wide. In a cell 25 pixels
    // high the upper one gets 12 and the lower one 13, so an odd height leaves no gap.
    auto spin = [&](QToolButton *up, QToolButton *down, const char *name) {
        const QRect r = cell(name);
        const int half = r.height() / 2;
        up->setGeometry(r.right() - 16, r.top(), 16, half);
        down->setGeometry(r.right() - 16, r.top() + half, 16, r.height() - half);
        up->setVisible(visible);
        down->setVisible(visible);
    };
    spin(SPN_PARC_FIN_UP, SPN_PARC_FIN_DOWN, "PARC_FIN");
    spin(SPN_PARC_FIN_JUROS_UP, SPN_PARC_FIN_JUROS_DOWN, "PARC_FIN_JUROS");
    for (auto [edit, name] :
         {std::pair{EDT_PARC_MIN, "PARC_MIN"}, std::pair{EDT_PARC_MIN_JUROS, "PARC_MIN_JUROS"},
          std::pair{EDT_TX_JUROS, "TX_JUROS"}}) {
        edit->setGeometry(cell(name));
        edit->setVisible(visible);
    }
}

// Only the three columns with a number edit are accepted; the result tells eventFilter whether the
// key or double click was used up.
bool TManFatParcelamentoCartoes::editaNaCelula(int column)
{
    const TNField *f = GRD_BANDEIRAS->ColumnField(column);
    const QString name = f ? f->FieldName() : QString();
    TNFloatEdit *edit = name == QLatin1String("PARC_MIN")         ? EDT_PARC_MIN
                        : name == QLatin1String("PARC_MIN_JUROS") ? EDT_PARC_MIN_JUROS
                        : name == QLatin1String("TX_JUROS")       ? EDT_TX_JUROS
                                                                  : nullptr;
    if (!edit)
        return false;
    // The edit must be placed and visible before it is given the focus. If it is still hidden
    // afterwards, for instance because there is no brand, the event is left to the normal
    // handling.
    PosicionaEditores(true);
    if (!edit->isVisible())
        return false;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return true;
}

// Checks the selection, then the schedule if there is one, and asks for confirmation before
// sending action C. The plan itself is not passed: the procedure already holds it from actions A
// and B.
void TManFatParcelamentoCartoes::BtnConfirmarClick()
{
    // Counts again in the database, so the check does not rest on the figure last shown.
    atualizaTotal();
    RaiseValidationIf(SSemUnidade,
                      QRY_SELECIONADAS->FieldByName(QStringLiteral("UNIDADES"))->AsInteger() == 0,
                      GRD_UNIDADES);
    // Here the checkbox decides between an immediate and a scheduled change, whereas CarregaPlano
    // goes by the date text.
    const bool scheduled = CHK_AGENDADO->isChecked();
    const QDate date = NDateText::Parse(EDT_DATA_AGEND->Text());
    if (scheduled) {
        TPLForceValidateDate(EDT_DATA_AGEND);
        // The date is taken at midnight, so today is refused at any hour and tomorrow is the
        // earliest day accepted.
        RaiseValidationIf(SDataInvalida,
                          QDateTime(date, QTime(0, 0)) <= QDateTime::currentDateTime(),
                          EDT_DATA_AGEND);
        TPLForceValidateEmpty(EDT_HISTORICO);
    }
    // "No" is the default button, and any answer other than yes leaves without sending anything.
    if (ShowDialog(QStringLiteral("Confirma os dados?"), SAtencao, doYesNo, diQuestion, dbNo) !=
        drYes)
        return;
    if (scheduled)
        Executa(QStringLiteral("C"), {{QStringLiteral("PI_ONLINE"), QStringLiteral("N")},
                                      {QStringLiteral("PI_DATA"), date},
                                      {QStringLiteral("PI_HISTORICO"), EDT_HISTORICO->Text()}});
    else
        Executa(QStringLiteral("C"), {{QStringLiteral("PI_ONLINE"), QStringLiteral("S")},
                                      {QStringLiteral("PI_DATA"), QVariant()}});
}

void TManFatParcelamentoCartoes::BtnFecharClick()
{
    SendEscape(this);
}

// Handles double clicks and keys for the watched grids and edits. Returning true consumes the
// event, so the control does not also act on it; whatever is not used goes on to the base class.
bool TManFatParcelamentoCartoes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == GRD_BANDEIRAS->viewport()) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = GRD_BANDEIRAS->indexAt(at);
        // Only the current row is edited, because the edits hold that record's values and lie over
        // its cells. A double click on a column without an edit falls through to the grid.
        if (index.isValid() && index.row() == GRD_BANDEIRAS->currentIndex().row() &&
            editaNaCelula(index.column()))
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space) {
            if (watched == GRD_UNIDADES) {
                ToggleUnidade();
                return true;
            }
            for (TNDBGrid *g : {GRD_REDES, GRD_GRUPO_CADASTRO, GRD_GRUPO_PRECO})
                if (watched == g) {
                    ToggleGrupo(g);
                    return true;
                }
        }
        if (key == Qt::Key_F2 && watched == GRD_BANDEIRAS &&
            editaNaCelula(GRD_BANDEIRAS->currentIndex().column()))
            return true;
        // Both the main and the keypad Enter send the value. A kind of 0 means that the key came
        // from some other control and is left alone.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int kind = watched == EDT_PARC_MIN         ? 3
                             : watched == EDT_PARC_MIN_JUROS ? 4
                             : watched == EDT_TX_JUROS       ? 5
                                                             : 0;
            if (kind) {
                // The cast holds because a nonzero kind proves that the watched object is one of
                // the three number edits.
                auto *edit = static_cast<TNFloatEdit *>(watched);
                AlteraValor(kind, edit->GetValue());
                return true;
            }
        }
    }
    return TTPLModalDataForm::eventFilter(watched, event);
}

// Escape is handled here and does not reach the base class; other keys are passed on to it.
void TManFatParcelamentoCartoes::keyPressEvent(QKeyEvent *event)
{
    // As a task of the main window the form is closed by its host, which then shows the task
    // before it.
    if (event->key() == Qt::Key_Escape) {
        CloseActiveChild();
        return;
    }
    TTPLModalDataForm::keyPressEvent(event);
}
