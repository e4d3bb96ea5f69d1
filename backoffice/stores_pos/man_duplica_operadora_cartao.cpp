/*
 * Offers the units that lack a card operator and calls a database procedure for those the user
 * marks. LoadUnits fills the list, and the mark lives in ASSOCIADA, a column that the query itself
 * makes up as 'N'. The space bar and a double click both go through ToggleCurrent, which flips
 * that column on the current row. Confirm gathers the marked codes, runs the calls one by one and
 * loads the list again, so units that now have the operator drop out.
 */
#include "stores_pos/man_duplica_operadora_cartao.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The inner filter goes by the operator alone; network and brand play no part in it. The CAST
// gives the made-up column a text type that can hold both 'N' and 'S'.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CAST('N' AS VARCHAR(1)) AS ASSOCIADA, TUND_UNIDADE_PK, TUND_FANTASIA, "
    "TUND_RAZAO_SOCIAL FROM TUND_UNIDADE WHERE TUND_UNIDADE_PK NOT IN (SELECT "
    "TLNK_UNIDADE_FK_PK FROM TLNK_OPERADORA_CARTAO_UNID WHERE TLNK_OPER_CARTAO_FK_PK = "
    ":OPERADORA) ORDER BY TUND_UNIDADE_PK");
// The parameter names must match the keys that Confirm passes.
const QString SQL_DUPLICA = QStringLiteral(
    "CALL PCON_DUPLICA_OPER_UNIDADE(:PI_UNIDADE, :PI_OPERADORA, :PI_UNIDADE_DEST, :PI_REDE, "
    ":PI_BANDEIRA)");
const QString SPergunta = QStringLiteral(
    "A Operadora de cartão será duplicada para as unidades selecionadas. Deseja continuar?");
const QString SNenhuma = QStringLiteral("Não há associações pendentes. Selecione pelo menos uma "
                                        "unidade e clique no botão confirmar.");

} // namespace

// The codes are kept as text for the procedure call; the operator's name is used for the heading
// and not stored.
TManDuplicaOperCartao::TManDuplicaOperCartao(const QString &unit, const QString &operatorCode,
                                             const QString &operatorName, const QString &network,
                                             const QString &brand, QWidget *owner)
    : TTPLModalDataForm(owner), FUnit(unit), FOperator(operatorCode), FNetwork(network),
      FBrand(brand)
{
    setObjectName(QStringLiteral("ManDuplicaOperCartao"));
    setWindowTitle(QStringLiteral("Duplicar operadora de cartão para unidades"));
    SetTopBarCaption(windowTitle());

    CDS_UNIDADES = ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "CDS_UNIDADES");
    // A mark posted by ToggleCurrent stays in the dataset's cache, as ASSOCIADA has no table
    // column behind it.
    CDS_UNIDADES->SetCachedUpdates(true);
    // The names must equal the column names of SQL_UNIDADES.
    const struct
    {
        const char *name, *label;
        TNFieldType type;
        int size;
    } fields[] = {{"ASSOCIADA", "Associada", TNFieldType::String, 1},
                  {"TUND_UNIDADE_PK", "Unidade", TNFieldType::Integer, 0},
                  {"TUND_FANTASIA", "Fantasia", TNFieldType::String, 60},
                  {"TUND_RAZAO_SOCIAL", "Razão Social", TNFieldType::String, 60}};
    for (const auto &f : fields)
        CDS_UNIDADES->AddField(QLatin1String(f.name), f.type, f.size)
            ->SetDisplayLabel(QString::fromUtf8(f.label));

    auto *client = new QVBoxLayout;
    // A widget refuses a new layout while it still has one, so the inherited layout is deleted
    // first.
    delete FClientConteinerPanel->layout();
    FClientConteinerPanel->setLayout(client);
    LBL_CABECALHO =
        ManLabel(FClientConteinerPanel, "LBL_CABECALHO",
                 QStringLiteral("Unidade: ") + unit + QStringLiteral("  -  OPERADORA: (") +
                     operatorCode + QStringLiteral(") ") + operatorName);
    client->addWidget(LBL_CABECALHO);
    LBL_OBSERVACAO = ManLabel(
        FClientConteinerPanel, "LBL_OBSERVACAO",
        QStringLiteral("* Apenas serão apresentadas unidades em que a operadora de cartão "
                       "selecionada ainda não foi cadastrada.       Para selecionar as unidades "
                       "desejadas, pressione a tecla barra de espaço do seu teclado."));
    LBL_OBSERVACAO->setWordWrap(true);
    client->addWidget(LBL_OBSERVACAO);
    GRD_UNIDADES = ManNamed(new TNDBGrid(FClientConteinerPanel), "GRD_UNIDADES");
    GRD_UNIDADES->SetDataSet(CDS_UNIDADES);
    GRD_UNIDADES->installEventFilter(this);
    // Finds the mark by field index rather than by grid column, so moving columns does not matter.
    // The value is read for the row being painted, which is often not the current record.
    GRD_UNIDADES->OnDrawColumnCell = [](TNCustomDBGrid &grid, TNGridDrawCell &cell) {
        TNQuery *q = grid.DataSet();
        const int field = q->FieldByName(QStringLiteral("ASSOCIADA"))->Index();
        if (cell.Field && cell.Field->Index() == field)
            cell.BrushColor = q->RowValue(cell.Row, field).toString() == QLatin1String("S")
                                  ? QColor(Qt::blue)
                                  : QColor(Qt::red);
        TNCustomDBGrid::DefaultDrawColumnCell(cell);
    };
    // The handler above draws the cell itself after choosing the colour, so the grid's own drawing
    // is switched off.
    GRD_UNIDADES->SetDefaultDrawing(false);
    connect(GRD_UNIDADES, &QAbstractItemView::doubleClicked, this, [this] { ToggleCurrent(); });
    client->addWidget(GRD_UNIDADES, 1);

    auto *bar = ManPanel(FClientConteinerPanel, "PNL_BOTOES");
    bar->setLayout(new QHBoxLayout);
    auto *legend = ManLabel(bar, "LBL_LEGENDA",
                            QStringLiteral("<font color=\"blue\">Vai Associar</font>   "
                                           "<font color=\"red\">Não associada</font>"));
    bar->layout()->addWidget(legend);
    BTN_CONFIRMAR =
        ManButton(bar, "BTN_CONFIRMAR", QStringLiteral("Confirm&ar"), [this] { Confirm(); });
    client->addWidget(bar);
}

void TManDuplicaOperCartao::NFormShow()
{
    TTPLModalDataForm::NFormShow();
    // Runs on each showing, so the list starts with fresh rows and no marks.
    LoadUnits();
    GRD_UNIDADES->setFocus();
}

void TManDuplicaOperCartao::LoadUnits()
{
    CDS_UNIDADES->Close();
    // The operator code arrives as text; one that is not a number is turned into 0 by toInt.
    CDS_UNIDADES->SetParam(QStringLiteral("OPERADORA"), FOperator.toInt());
    CDS_UNIDADES->Open();
    // With no unit left to link there is nothing to confirm.
    BTN_CONFIRMAR->setEnabled(!CDS_UNIDADES->IsEmpty());
}

void TManDuplicaOperCartao::ToggleCurrent()
{
    if (!CDS_UNIDADES->Active() || CDS_UNIDADES->IsEmpty())
        return;
    TNField *mark = CDS_UNIDADES->FieldByName(QStringLiteral("ASSOCIADA"));
    // Anything other than 'S' counts as unmarked and becomes 'S'.
    const bool marked = mark->AsString() == QLatin1String("S");
    CDS_UNIDADES->Edit();
    mark->SetValue(marked ? QStringLiteral("N") : QStringLiteral("S"));
    CDS_UNIDADES->Post();
    // Repaints the whole visible area, because the colour is worked out while drawing.
    GRD_UNIDADES->viewport()->update();
}

bool TManDuplicaOperCartao::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GRD_UNIDADES && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        ToggleCurrent();
        // On to the next unit, back to the first after the last.
        if (CDS_UNIDADES->Active() && !CDS_UNIDADES->IsEmpty()) {
            // Record numbers start at 1 here: with 5 units, the step from record 5 gives 6, which
            // is past the count and becomes 1.
            const int next = CDS_UNIDADES->RecNo() + 1;
            CDS_UNIDADES->SetRecNo(next > CDS_UNIDADES->RecordCount() ? 1 : next);
        }
        // Keeps the grid from handling the same key press again.
        return true;
    }
    return TTPLModalDataForm::eventFilter(watched, event);
}

void TManDuplicaOperCartao::Confirm()
{
    if (ShowDialog(SPergunta, QStringLiteral("Responda"), doYesNo, diQuestion, dbYes) != drYes)
        return;
    // The codes are copied out first, so the calls below do not depend on the dataset.
    QList<int> units;
    if (CDS_UNIDADES->Active()) {
        const int mark = CDS_UNIDADES->FieldByName(QStringLiteral("ASSOCIADA"))->Index();
        const int code = CDS_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->Index();
        // RowValue counts rows from 0, unlike RecNo, and reading through it leaves the current
        // record where it is.
        for (int row = 0; row < CDS_UNIDADES->RecordCount(); ++row)
            if (CDS_UNIDADES->RowValue(row, mark).toString() == QLatin1String("S"))
                units << CDS_UNIDADES->RowValue(row, code).toInt();
    }
    if (units.isEmpty()) {
        ShowDialog(SNenhuma, QStringLiteral("Confirmação"), doOk, diWarning, dbOk);
        // Returns to a freshly read list; no marks are lost, as there were none.
        LoadUnits();
        return;
    }
    TNSession &session = *GetDatabase();
    try {
        for (int unit : units) {
            // Each unit's link is committed at once: those before a failure stay.
            Wait.Show(QStringLiteral("Aguarde...Processando dados..."), false);
            TNTransaction transaction(session);
            // Every value is passed as text, the target unit too, so unit 12 goes in as "12".
            session.ExecSQL(SQL_DUPLICA,
                            {{QStringLiteral("PI_UNIDADE"), FUnit},
                             {QStringLiteral("PI_OPERADORA"), FOperator},
                             {QStringLiteral("PI_UNIDADE_DEST"), QString::number(unit)},
                             {QStringLiteral("PI_REDE"), FNetwork},
                             {QStringLiteral("PI_BANDEIRA"), FBrand}});
            transaction.commit();
            Wait.Hide();
        }
    } catch (...) {
        // The wait window is closed and the list reloaded before the error goes on, so the user
        // sees which units are still without the operator.
        Wait.Hide();
        LoadUnits();
        throw;
    }
    LoadUnits();
}
