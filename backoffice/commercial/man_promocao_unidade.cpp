/*
 * Copies one promotion into other stores in three steps, each with its own panel: choosing the
 * promotion, marking the stores and reading the problems. ChoosePromotion keeps the unit, code and
 * name in FUnit, FPromotion and FName, which the store query and the procedure calls then use.
 * ToggleMark has the procedure test a store that is about to be marked, and BtnConfirmarClick
 * sends all marked stores in one call. An answer other than "0" brings up the problems through
 * showErrors, and QueryClose walks back through the panels.
 */
#include "commercial/man_promocao_unidade.h"

#include "commercial/promocao_criterio.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_custom_select_form.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_record_owner.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString SQL_PROMOCAO = QStringLiteral(
    "SELECT TPED_UNIDADE_FK, TPED_PROMOCAO_PK, TPED_NOME, to_char(TPED_DATA_INICIAL, "
    "'DD/MM/YYYY') || ' á ' || to_char(TPED_DATA_FINAL, 'DD/MM/YYYY') AS PERIODO_VIGENCIA "
    "FROM TPED_PROMOCAO WHERE TPED_UNIDADE_FK = :UNIDADE");
// Every other store, "T" when it holds a promotion of the same name.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TPED_PROMOCAO P WHERE P.TPED_UNIDADE_FK = "
    "U.TUND_UNIDADE_PK AND P.TPED_NOME = :NOME) THEN 'T' ELSE 'N' END AS MARCADO, "
    "U.TUND_UNIDADE_PK, U.TUND_FANTASIA, U.TUND_RAZAO_SOCIAL FROM TUND_UNIDADE U "
    "WHERE U.TUND_UNIDADE_PK <> :UND ORDER BY U.TUND_UNIDADE_PK");
// Has no parameters: it shows whatever the table holds at that moment, so it is opened only after
// runProcedure has run.
const QString SQL_ERROS = QStringLiteral("SELECT RGER_UNIDADE, RGER_TIPO FROM "
                                         "RGER_PROMOCAO_REPLICA_UNIDADE ORDER BY RGER_UNIDADE, "
                                         "RGER_TIPO");

const QString SConfirmacao = QStringLiteral("Confirmação");
const QString SNaoReplica =
    QStringLiteral("Essa promoção não pode ser replicada para esta unidade, verifique");
const QString SSemPendentes = QStringLiteral("Não há associações pendentes");
const QString SPergunta =
    QStringLiteral("A promoção será replicada para as unidades selecinadas. Deseja continuar?");
const QString SSucesso = QStringLiteral("Processo realizado com sucesso");
const QString SFalhou =
    QStringLiteral("Houve unidade onde a promoção não pôde ser duplicada, verifique");

// The layout installs itself on the panel, which is why callers can add widgets through layout()
// at once.
TNPanel *panel(QWidget *parent, const char *name)
{
    auto *p = ManNamed(new TNPanel(parent), name);
    new QVBoxLayout(p);
    return p;
}

} // namespace

TManPromocaoUnidade::TManPromocaoUnidade(QWidget *owner) : TTPLModalDataForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoUnidade"));
    setWindowTitle(QStringLiteral("Replicação de Promoção por Unidades"));
    SetTopBarCaption(windowTitle());
    // The stretch factors passed to addWidget below need a box layout, hence the cast; the client
    // panel must have been built with a vertical one.
    auto *layout = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    FQA_ = new TNQuery(this);
    FKeyUnit = new TNKeyProvider(this);
    SetupUnitLookup(this, FKeyUnit, FQA_);
    // The lambda reads the unit when it is called, so the lookup follows what is typed. It must
    // not be called yet at this point, as EDT_UNIDADE is created further down.
    KP_PROMOCAO = PromocaoDaUnidade(this, SQL_PROMOCAO,
                                    [this] { return EDT_UNIDADE->Text().trimmed().toInt(); });
    QRY_PROMOCAO = KP_PROMOCAO->Query();

    // The promotion's choice.
    PNL_SELECAO = panel(FClientConteinerPanel, "PNL_SELECAO");
    EDT_UNIDADE = ManCodeKeyEdit(this, PNL_SELECAO, "LBL_UNIDADE",
                                 QStringLiteral("Pesquisar Unidade"), "EDT_UNIDADE", 2, FKeyUnit);
    EDT_PROMOCAO =
        ManCodeKeyEdit(this, PNL_SELECAO, "LBL_PROMOCAO_ESCOLHA",
                       QStringLiteral("Informar Promoção"), "EDT_PROMOCAO", 10, KP_PROMOCAO);
    // The unit is checked first because the promotion is looked up within it. ChoosePromotion
    // comes last, as it reads the row that the promotion lookup found.
    EDT_PROMOCAO->OnValidate = [this](QWidget *s) {
        TPLForceValidateKeyExist(EDT_UNIDADE);
        TPLForceValidateKeyExist(s);
        ChoosePromotion();
    };
    layout->addWidget(PNL_SELECAO);

    // The stores.
    CDS_UNIDADES = ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "CDS_UNIDADES");
    // Cached updates let ToggleMark edit MARCADO in memory; the query computes that column, so
    // there is no table column to write it to.
    CDS_UNIDADES->SetCachedUpdates(true);
    CDS_UNIDADES->AddField(QStringLiteral("MARCADO"), TNFieldType::String, 1)
        ->SetDisplayLabel(QStringLiteral("Associada"));
    CDS_UNIDADES->AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Unidade"));
    CDS_UNIDADES->AddField(QStringLiteral("TUND_FANTASIA"), TNFieldType::String, 30)
        ->SetDisplayLabel(QStringLiteral("Fantasia"));
    CDS_UNIDADES->AddField(QStringLiteral("TUND_RAZAO_SOCIAL"), TNFieldType::String, 60)
        ->SetDisplayLabel(QStringLiteral("Razão Social"));
    PNL_GRID = panel(FClientConteinerPanel, "PNL_GRID");
    LBL_PROMOCAO = ManLabel(PNL_GRID, "LBL_PROMOCAO", QString());
    PNL_GRID->layout()->addWidget(LBL_PROMOCAO);
    PNL_GRID->layout()->addWidget(ManLabel(
        PNL_GRID, "LBL_NOTA",
        QStringLiteral("* Promoções para serem consideradas como replicadas desta, deverão ter o "
                       "mesmo nome e serem de unidades diferentes.")));
    GRD_UNIDADES = ManNamed(new TNDBGrid(PNL_GRID), "GRD_UNIDADES");
    GRD_UNIDADES->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GRD_UNIDADES->SetDataSet(CDS_UNIDADES);
    // Column 0 is MARCADO, the first field added. The colours follow the order of the legend:
    // green for "T", associated; blue for "S", about to be; red for anything else.
    GRD_UNIDADES->OnDrawColumnCell = [](TNCustomDBGrid &, TNGridDrawCell &cell) {
        if (cell.Column != 0)
            return;
        if (cell.Text == QLatin1String("T"))
            cell.Canvas->fillRect(cell.Rect, QColor(Qt::green));
        else if (cell.Text == QLatin1String("S"))
            cell.Canvas->fillRect(cell.Rect, QColor(Qt::blue));
        else
            cell.Canvas->fillRect(cell.Rect, QColor(Qt::red));
    };
    // ToggleMark can raise from its database calls, and Qt does not support exceptions leaving a
    // slot, so it runs inside guarded.
    connect(GRD_UNIDADES, &QAbstractItemView::doubleClicked, this, [this] {
        Zemora::guarded([this] {
            ToggleMark();
            return true;
        });
    });
    PNL_GRID->layout()->addWidget(GRD_UNIDADES);
    auto *legend = new QWidget(PNL_GRID);
    auto *legendRow = new QHBoxLayout(legend);
    for (const char *text : {"Associada", "Vai Associar", "Não associada"})
        legendRow->addWidget(new QLabel(QString::fromUtf8(text), legend));
    PNL_GRID->layout()->addWidget(legend);
    layout->addWidget(PNL_GRID, 1);

    // The problems found.
    QRY_ERROS = ManNamed(new TNQuery(nullptr, SQL_ERROS, this), "QRY_ERROS");
    QRY_ERROS->AddField(QStringLiteral("RGER_UNIDADE"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Unidade"));
    QRY_ERROS->AddField(QStringLiteral("RGER_TIPO"), TNFieldType::String, 60)
        ->SetDisplayLabel(QStringLiteral("Erro"));
    PNL_ERROS = panel(FClientConteinerPanel, "PNL_ERROS");
    LBL_PROMOCAO_ERROS = ManLabel(PNL_ERROS, "LBL_PROMOCAO_ERROS", QString());
    PNL_ERROS->layout()->addWidget(LBL_PROMOCAO_ERROS);
    PNL_ERROS->layout()->addWidget(
        ManLabel(PNL_ERROS, "LBL_NOTA_ERROS",
                 QStringLiteral("* Problemas encontrados por não localizar registros na unidade "
                                "de destino para a tabela de cliente, condição de venda ou "
                                "Cartão")));
    GRD_ERROS = ManNamed(new TNDBGrid(PNL_ERROS), "GRD_ERROS");
    GRD_ERROS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GRD_ERROS->SetDataSet(QRY_ERROS);
    PNL_ERROS->layout()->addWidget(GRD_ERROS);
    layout->addWidget(PNL_ERROS, 1);

    TNPanel *buttons = ManButtonsPanel(FClientConteinerPanel);
    BtnConfirmar = ManButton(buttons, "BtnConfirmar", QStringLiteral("Confirm&ar"),
                             [this] { BtnConfirmarClick(); });
    BtnFechar = ManButton(buttons, "BtnFechar", QStringLiteral("&Fechar"), [this] { close(); });
    layout->addWidget(buttons);
    // The form starts with the choice alone; confirming stays off until a promotion's stores have
    // been loaded.
    PNL_GRID->setVisible(false);
    PNL_ERROS->setVisible(false);
    BtnConfirmar->setEnabled(false);

    // Space marks the current store and moves on (back to the first after the last).
    TakeKeys([this](int key, Qt::KeyboardModifiers) {
        // Returning false leaves Space to the other controls; it is taken only while the store
        // grid has the focus and its query is open.
        if (key != Qt::Key_Space || focusWidget() != GRD_UNIDADES || !CDS_UNIDADES->Active())
            return false;
        ToggleMark();
        // The grid is hidden if ToggleMark has gone over to the problems; the cursor then stays on
        // the store they belong to.
        if (PNL_GRID->isVisible()) {
            CDS_UNIDADES->Next();
            if (CDS_UNIDADES->Eof())
                CDS_UNIDADES->First();
        }
        return true;
    });
}

void TManPromocaoUnidade::message(const QString &text)
{
    ShowDialog(text, SConfirmacao, doOk, diWarning, dbOk);
}

// The edits and the lookup row are read first because the edits are emptied below. loadStores
// needs FUnit and FName, and runs before the panels are switched: if it raises, the choice is
// still on screen.
void TManPromocaoUnidade::ChoosePromotion()
{
    FUnit = EDT_UNIDADE->Text().trimmed().toInt();
    FPromotion = QRY_PROMOCAO->FieldByName(QStringLiteral("TPED_PROMOCAO_PK"))->AsInteger();
    FName = QRY_PROMOCAO->FieldByName(QStringLiteral("TPED_NOME"))->AsString();
    const QString line = QStringLiteral("Unidade: ") + QString::number(FUnit) +
                         QStringLiteral("  -  Promoção: (") + QString::number(FPromotion) +
                         QStringLiteral(") ") + FName;
    LBL_PROMOCAO->setText(line);
    LBL_PROMOCAO_ERROS->setText(line);
    loadStores();
    PNL_GRID->setVisible(true);
    BtnConfirmar->setEnabled(true);
    EDT_UNIDADE->SetText(QString());
    EDT_PROMOCAO->SetText(QString());
    PNL_SELECAO->setVisible(false);
    GRD_UNIDADES->setFocus();
}

// The values follow the order of the parameters in the SQL, :NOME and then :UND. Reopening
// discards the "S" marks, and a store that has meanwhile received the promotion comes back as "T".
void TManPromocaoUnidade::loadStores()
{
    OpenQuery(*CDS_UNIDADES, QVariantList{FName, FUnit}, RaiseOpenError);
}

// Action 3 tests the one store given, and action 2 copies into the stores listed. Both callers
// take "0" as success and anything else as a sign that there are problems to show. The target
// stores travel as text, so one parameter serves a single code and a list alike.
QString TManPromocaoUnidade::runProcedure(int action, const QString &stores)
{
    TNStoredProc proc(*GetDatabase(), QStringLiteral("PGER_PROMOCAO_REPLICA_UNIDADE"));
    proc.SetParam(QStringLiteral("PI_ACAO"), action);
    proc.SetParam(QStringLiteral("PI_UNIDADE"), FUnit);
    proc.SetParam(QStringLiteral("PI_PROMOCAO"), FPromotion);
    proc.SetParam(QStringLiteral("PI_UNIDADES_DEST"), stores);
    ExecProcCommitted(*GetDatabase(), proc);
    return proc.ParamValue(QStringLiteral("PO_RESULTADO")).toString();
}

// The problems are read before the panels change, so a failed open leaves the stores on screen.
// Confirming is switched off because it would act on the hidden store list.
void TManPromocaoUnidade::showErrors()
{
    OpenQuery(*QRY_ERROS, {}, RaiseOpenError);
    PNL_GRID->setVisible(false);
    PNL_ERROS->setVisible(true);
    BtnConfirmar->setEnabled(false);
    GRD_ERROS->setFocus();
}

// Only "S" and "N" can be switched. "T" is left alone, since that store already holds a promotion
// of the same name. Taking a mark off needs no call to the procedure.
void TManPromocaoUnidade::ToggleMark()
{
    if (!PNL_GRID->isVisible() || !CDS_UNIDADES->Active() || CDS_UNIDADES->IsEmpty())
        return;
    TNField *mark = CDS_UNIDADES->FieldByName(QStringLiteral("MARCADO"));
    const QString value = mark->AsString();
    QString next;
    if (value == QLatin1String("S")) {
        next = QStringLiteral("N");
    } else if (value == QLatin1String("N")) {
        const QString store = QString::number(
            CDS_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger());
        if (runProcedure(3, store) != QLatin1String("0")) {
            message(SNaoReplica);
            showErrors();
        }
        next = QStringLiteral("S");
    } else {
        return;
    }
    CDS_UNIDADES->Edit();
    mark->SetValue(next);
    CDS_UNIDADES->Post();
}

void TManPromocaoUnidade::BtnConfirmarClick()
{
    if (!CDS_UNIDADES->Active())
        return;
    CheckMasterAllowsChange(this);
    QString stores;
    // The loop below moves the cursor through all rows, so the user's place is kept here and
    // restored afterwards.
    const TNBookmark current = CDS_UNIDADES->GetBookmark();
    CDS_UNIDADES->First();
    while (!CDS_UNIDADES->Eof()) {
        // A comma precedes each code: with stores 5 and 8 marked the text is ",5,8". Stores at "T"
        // or "N" are not sent.
        if (CDS_UNIDADES->FieldByName(QStringLiteral("MARCADO"))->AsString() == QLatin1String("S"))
            stores +=
                QLatin1Char(',') +
                QString::number(
                    CDS_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger());
        CDS_UNIDADES->Next();
    }
    if (current && CDS_UNIDADES->BookmarkValid(current))
        CDS_UNIDADES->GotoBookmark(current);
    if (stores.isEmpty()) {
        message(SSemPendentes);
        return;
    }
    if (ShowDialog(SPergunta, QStringLiteral("Responda"), doYesNo, diQuestion, dbNo) == drNo)
        return;
    // On success the stores are reloaded, so the copied ones can turn from "S" to "T". Otherwise
    // the problems open, and the list with its marks remains behind them.
    if (runProcedure(2, stores) == QLatin1String("0")) {
        message(SSucesso);
        loadStores();
    } else {
        message(SFalhou);
        showErrors();
    }
}

// The Fechar button calls close(), which is answered here, so it works as a step back until only
// the promotion's choice is showing.
void TManPromocaoUnidade::QueryClose(QObject *sender, bool &canClose)
{
    // One level at a time: problems, stores, then the promotion's choice closes the form.
    if (PNL_ERROS->isVisible()) {
        canClose = false;
        PNL_ERROS->setVisible(false);
        PNL_GRID->setVisible(true);
        BtnConfirmar->setEnabled(true);
        GRD_UNIDADES->setFocus();
        return;
    }
    // ChoosePromotion emptied both edits, so the user starts a new choice. FUnit, FPromotion and
    // FName keep their old values until it is made.
    if (PNL_GRID->isVisible()) {
        canClose = false;
        PNL_GRID->setVisible(false);
        BtnConfirmar->setEnabled(false);
        PNL_SELECAO->setVisible(true);
        EDT_UNIDADE->setFocus();
        return;
    }
    TTPLModalDataForm::QueryClose(sender, canClose);
}
