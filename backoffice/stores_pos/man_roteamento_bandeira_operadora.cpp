/*
 * Lets the user mark units and card brands in two grids and then assign one acquirer to the marked
 * ones. The marks live in database tables and not in the grids, so a toggle calls the stored
 * procedure and rereads the queries. Control runs from a key, click or button to Executa, on
 * success to Reabrir, and from there to unidadeMudou, which reloads the brands for the current
 * unit and ends in atualizaTotais. NFormCreate has to run before the user acts, since it creates
 * the procedure object and opens the grids.
 */
#include "stores_pos/man_roteamento_bandeira_operadora.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "stores_pos/card_form_parts.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// EXISTS keeps one row for each unit, however many selection rows it has. The '[X]' has to stay
// equal to SMarcado, which the toggles compare with.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM rest_sele_unid S WHERE S.rest_unidade_fk_pk = "
    "U.TUND_UNIDADE_PK) THEN '[X]' ELSE '[ ]' END AS SEL, U.TUND_UNIDADE_PK, "
    "U.TUND_FANTASIA, U.TUND_CNPJ FROM TUND_UNIDADE U "
    "ORDER BY U.TUND_UNIDADE_PK");
// The unit is tested in the ON clause and not in a WHERE, so a brand without a link to that unit
// is still listed, with an empty acquirer. The mark does not depend on :unidade: a marked brand
// shows as marked whichever unit is current.
const QString SQL_BANDEIRAS = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM rbas_sel_manut_aliq S WHERE S.rbas_tipo_selecao = 99 "
    "AND S.rbas_valor_number = O.TTES_OPERADORA_CARTAO_PK) THEN '[X]' ELSE '[ ]' END AS SEL, "
    "O.TTES_OPERADORA_CARTAO_PK AS COD, O.TTES_NOME AS BANDEIRA, R.TTES_NOME AS ADQUIRENTE "
    "FROM TTES_OPERADORA_CARTAO O LEFT JOIN TLNK_OPERADORA_CARTAO_UNID L ON "
    "L.TLNK_OPER_CARTAO_FK_PK = O.TTES_OPERADORA_CARTAO_PK AND L.TLNK_UNIDADE_FK_PK = :unidade "
    "LEFT JOIN TTES_REDE_CARTAO R ON R.TTES_REDE_CARTAO_PK = L.TLNK_REDE_CARTAO_FK_PK "
    "ORDER BY O.TTES_OPERADORA_CARTAO_PK");
// Two scalar counts give exactly one row, with 0 and 0 when nothing is marked. The selection type
// 99 has to match the one in SQL_BANDEIRAS, or the footer and the marks would disagree.
const QString SQL_SELECIONADAS = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM rest_sele_unid) AS UNIDADES, (SELECT COUNT(*) FROM "
    "rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 99) AS BANDEIRAS");
const QString SQL_OPERADORA =
    QStringLiteral("SELECT TTES_REDE_CARTAO_PK, TTES_NOME FROM TTES_REDE_CARTAO");

// Has to match the text that both grid queries produce for a marked row; otherwise a toggle would
// treat each row as unmarked.
const QString SMarcado = QStringLiteral("[X]");
const QString SAtencao = QStringLiteral("Atenção");
const QString SDataFutura =
    QStringLiteral("Só é permitido um agendamento para uma data Futura! Verifique.");
const QString SSemUnidade =
    QStringLiteral("Não foi selecionada nenhuma unidade de negócio! Verifique.");
const QString SSemBandeira = QStringLiteral("Não foi selecionada nenhuma bandeira! Verifique.");
const QString SConfirma = QStringLiteral("Confirma atualização de operadora para a seleção feita?");

} // namespace

// Only builds the queries, widgets and handlers. Nothing is opened here and SP_ATULI_OPERADORA is
// still null; both are left to NFormCreate.
TManFatRoteamentoBandeiras::TManFatRoteamentoBandeiras(QWidget *owner) : TTPLModalDataForm(owner)
{
    setObjectName(QStringLiteral("ManFatRoteamentoBandeiras"));
    setWindowTitle(QStringLiteral("Associação Bandeira x Operadora de Cartão de Crédito/Débito"));
    SetTopBarCaption(windowTitle());

    QRY_UNIDADES = ManQuery(this, "QRY_UNIDADES", SQL_UNIDADES);
    ManField(QRY_UNIDADES, "SEL", TNFieldType::String, 3, QStringLiteral("Sel."));
    ManField(QRY_UNIDADES, "TUND_UNIDADE_PK", TNFieldType::Integer, 0, QStringLiteral("Und."));
    ManField(QRY_UNIDADES, "TUND_FANTASIA", TNFieldType::String, 60, QStringLiteral("Fantasia"));
    ManField(QRY_UNIDADES, "TUND_CNPJ", TNFieldType::String, 14, QStringLiteral("C.N.P.J."));
    QRY_BANDEIRAS = ManQuery(this, "QRY_BANDEIRAS", SQL_BANDEIRAS);
    ManField(QRY_BANDEIRAS, "SEL", TNFieldType::String, 3, QStringLiteral("Sel."));
    ManField(QRY_BANDEIRAS, "COD", TNFieldType::Integer, 0, QStringLiteral("Cód."));
    ManField(QRY_BANDEIRAS, "BANDEIRA", TNFieldType::String, 50, QStringLiteral("Bandeira"));
    // This caption is a placeholder: unidadeMudou replaces it with one that names the current
    // unit.
    ManField(QRY_BANDEIRAS, "ADQUIRENTE", TNFieldType::String, 50, QStringLiteral("Adquirente"));
    QRY_SELECIONADAS = ManQuery(this, "QRY_SELECIONADAS", SQL_SELECIONADAS);
    QS_OPERADORA = ManQuery(this, "QS_OPERADORA", SQL_OPERADORA);
    ManField(QS_OPERADORA, "TTES_REDE_CARTAO_PK", TNFieldType::String, 20, QStringLiteral("Código"))
        ->SetOrigin(QStringLiteral("TTES_REDE_CARTAO.TTES_REDE_CARTAO_PK"));
    ManField(QS_OPERADORA, "TTES_NOME", TNFieldType::String, 50, QStringLiteral("Nome"))
        ->SetOrigin(QStringLiteral("TTES_REDE_CARTAO.TTES_NOME"));
    KP_OPERADORA = ManNamed(new TNKeyProvider(this), "KP_OPERADORA");
    KP_OPERADORA->SetQuery(QS_OPERADORA);
    KP_OPERADORA->KeyList().Strings() = {QStringLiteral("0=TTES_REDE_CARTAO.TTES_REDE_CARTAO_PK"),
                                         QStringLiteral("1=TTES_REDE_CARTAO.TTES_NOME")};
    KP_OPERADORA->SearchField = QStringLiteral("TTES_REDE_CARTAO_PK");
    KP_OPERADORA->InfoField = QStringLiteral("TTES_NOME");

    QVBoxLayout *root = AddCardClient(*this);
    QWidget *client = root->parentWidget();
    auto *grids = new QHBoxLayout;
    root->addLayout(grids, 1);
    auto *units = new QVBoxLayout;
    grids->addLayout(units, 1);
    units->addWidget(new QLabel(QStringLiteral("Seleção de Unidades"), client));
    GRD_UNIDADES = ManNamed(new TNDBGrid(client), "GRD_UNIDADES");
    GRD_UNIDADES->SetDataSet(QRY_UNIDADES);
    // Lets eventFilter see the space key before the grid does. The same is done for the brand
    // grid.
    GRD_UNIDADES->installEventFilter(this);
    units->addWidget(GRD_UNIDADES, 1);
    LBL_TOTAL_UNIDADES = ManLabel(client, "LBL_TOTAL_UNIDADES", QString());
    units->addWidget(LBL_TOTAL_UNIDADES);
    auto *unitButtons = new QHBoxLayout;
    units->addLayout(unitButtons);
    BtnMarcaTodas =
        AddCardButton(this, unitButtons, "BtnMarcaTodas", QStringLiteral("Marca Todas as Unidades"),
                      [this] { BtnMarcaTodasClick(); });
    BtnDesmarcaTodas = AddCardButton(this, unitButtons, "BtnDesmarcaTodas",
                                     QStringLiteral("Desmarca Todas as Unidades"),
                                     [this] { BtnDesmarcaTodasClick(); });
    auto *brands = new QVBoxLayout;
    grids->addLayout(brands, 1);
    brands->addWidget(new QLabel(QStringLiteral("Seleção de Bandeiras"), client));
    GRD_BANDEIRAS = ManNamed(new TNDBGrid(client), "GRD_BANDEIRAS");
    GRD_BANDEIRAS->SetDataSet(QRY_BANDEIRAS);
    GRD_BANDEIRAS->installEventFilter(this);
    brands->addWidget(GRD_BANDEIRAS, 1);
    LBL_TOTAL_BANDEIRAS = ManLabel(client, "LBL_TOTAL_BANDEIRAS", QString());
    brands->addWidget(LBL_TOTAL_BANDEIRAS);
    // A click on the mark column and the space key end in the same toggle methods, so both follow
    // the same rules.
    OnMarkColumnClick(GRD_UNIDADES, this, [this] { ToggleUnidade(); });
    OnMarkColumnClick(GRD_BANDEIRAS, this, [this] { ToggleBandeira(); });

    PNL_SEL_OPERADORA = ManPanel(client, "PNL_SEL_OPERADORA");
    auto *network = new QHBoxLayout(PNL_SEL_OPERADORA);
    network->addWidget(ManLabel(PNL_SEL_OPERADORA, "", QStringLiteral("Seleção de Operadora")));
    network->addWidget(ManLabel(PNL_SEL_OPERADORA, "", QStringLiteral("Operadora:")));
    EDT_OPERADORA = ManNamed(new TNKeyEdit(PNL_SEL_OPERADORA), "EDT_OPERADORA");
    EDT_OPERADORA->SetKeyProvider(KP_OPERADORA);
    EDT_OPERADORA->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    EDT_OPERADORA->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_OPERADORA->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    network->addWidget(EDT_OPERADORA);
    // The network's name shows right of its code: the room up to "Agendado" is its.
    EDT_OPERADORA->setMaximumWidth(120);
    network->addStretch(1);
    CHK_AGENDADO =
        ManNamed(new QCheckBox(QStringLiteral("Agendado"), PNL_SEL_OPERADORA), "CHK_AGENDADO");
    network->addWidget(CHK_AGENDADO);
    EDT_DATA_AGEND = ManNamed(new TNDateEdit(PNL_SEL_OPERADORA), "EDT_DATA_AGEND");
    EDT_DATA_AGEND->SetDateExtent(true);
    EDT_DATA_AGEND->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    // The toggled signal comes only when the box changes. The box starts unticked, so the date has
    // to be hidden by hand to match it.
    EDT_DATA_AGEND->setVisible(false);
    network->addWidget(EDT_DATA_AGEND);
    connect(CHK_AGENDADO, &QCheckBox::toggled, EDT_DATA_AGEND, &QWidget::setVisible);
    root->addWidget(PNL_SEL_OPERADORA);
    auto *actions = new QHBoxLayout;
    root->addLayout(actions);
    BtnAlterarOperadora =
        AddCardButton(this, actions, "BtnAlterarOperadora", QStringLiteral("Alterar Operadora"),
                      [this] { BtnAlterarOperadoraClick(); });
    BtnConfirmar =
        AddCardButton(this, actions, "BtnConfirmar", QStringLiteral("Confirmar Alteração"),
                      [this] { BtnConfirmarClick(); });
    BtnFechar = AddCardButton(this, actions, "BtnFechar", QStringLiteral("Fechar"),
                              [this] { BtnFecharClick(); });
}

// Defined here because the header only forward-declares TNStoredProc, and unique_ptr needs the
// complete type to destroy it.
TManFatRoteamentoBandeiras::~TManFatRoteamentoBandeiras() = default;

void TManFatRoteamentoBandeiras::NFormCreate()
{
    TTPLModalDataForm::NFormCreate();
    // Stays disabled until BtnAlterarOperadoraClick enables it, and is disabled again after a
    // successful change.
    PNL_SEL_OPERADORA->setEnabled(false);
    SP_ATULI_OPERADORA =
        std::make_unique<TNStoredProc>(*GetDatabase(), QStringLiteral("PFAT_ATULI_OPERADORA_BAND"));
    // The first call prepares the selections; its answer is not read.
    try {
        // Called directly and not through Executa, which would judge the answer. A std::exception
        // from this call is dropped, and the form then opens with whatever marks the tables hold.
        SP_ATULI_OPERADORA->SetParam(QStringLiteral("PI_ACAO"), QStringLiteral("H"));
        SP_ATULI_OPERADORA->SetParam(QStringLiteral("PI_USUARIO"), LoggedUserId(*this));
        TNTransaction transaction(*GetDatabase());
        SP_ATULI_OPERADORA->ExecProc();
        transaction.commit();
    } catch (const std::exception &) {
    }
    // Set before the query is opened, so that each later move in the unit grid reloads the brands.
    QRY_UNIDADES->AfterScroll = [this](TNQuery &) { unidadeMudou(); };
    QRY_UNIDADES->Open();
    QRY_UNIDADES->First();
    // Called directly so that the brands and the footers are loaded even if opening gave no scroll
    // event, as can happen with an empty list.
    unidadeMudou();
}

// Brings what depends on the current unit up to date: the acquirer caption, the brand rows and the
// footers. Runs on each scroll of the unit grid and after each reopening, and copes with an empty
// or closed unit list.
void TManFatRoteamentoBandeiras::unidadeMudou()
{
    const bool any = QRY_UNIDADES->Active() && !QRY_UNIDADES->IsEmpty();
    // The caption tells whose acquirers are shown: a unit named Centro gives "Adquirente
    // [Centro]", and an empty unit list gives "Adquirente []".
    QRY_BANDEIRAS->FieldByName(QStringLiteral("ADQUIRENTE"))
        ->SetDisplayLabel(
            QStringLiteral("Adquirente [") +
            (any ? QRY_UNIDADES->FieldByName(QStringLiteral("TUND_FANTASIA"))->AsString()
                 : QString()) +
            QStringLiteral("]"));
    // Without a unit the parameter is 0. The brands are still listed, because the unit only takes
    // part in a LEFT JOIN.
    const QVariant unit =
        any ? QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->Value() : QVariant(0);
    // The current brand has to be read before Close, which gives up the row. On the first run the
    // query is not open yet, so the key stays invalid and no Locate follows. Later, a user on
    // brand 7 who moves to another unit is still on brand 7.
    const QVariant key = QRY_BANDEIRAS->Active() && !QRY_BANDEIRAS->IsEmpty()
                             ? QRY_BANDEIRAS->FieldByName(QStringLiteral("COD"))->Value()
                             : QVariant();
    QRY_BANDEIRAS->Close();
    // The parameter is set between Close and Open, so that the rows are fetched for the new unit.
    QRY_BANDEIRAS->SetParam(QStringLiteral("unidade"), unit);
    QRY_BANDEIRAS->Open();
    if (key.isValid())
        QRY_BANDEIRAS->Locate(QStringLiteral("COD"), key);
    atualizaTotais();
}

void TManFatRoteamentoBandeiras::atualizaTotais()
{
    // Reopened each time, because the counts come from the tables that the procedure changes.
    // BtnConfirmarClick relies on these fresh values as well as the labels do.
    QRY_SELECIONADAS->Close();
    QRY_SELECIONADAS->Open();
    LBL_TOTAL_UNIDADES->setText(
        QStringLiteral("Total de Unidade(s) selecionada(s): ") +
        QRY_SELECIONADAS->FieldByName(QStringLiteral("UNIDADES"))->AsString());
    LBL_TOTAL_BANDEIRAS->setText(
        QStringLiteral("Total de Bandeira(s) selecionada(s): ") +
        QRY_SELECIONADAS->FieldByName(QStringLiteral("BANDEIRAS"))->AsString());
}

void TManFatRoteamentoBandeiras::Reabrir(TNQuery *query, const QString &keyField)
{
    // unidadeMudou already reopens the brands and finds the current one again, so keyField is not
    // used for this query.
    if (query == QRY_BANDEIRAS) {
        unidadeMudou();
        return;
    }
    ReopenAtKey(*query, keyField);
    // Needed after the units are reopened, so that the caption, the brands and the totals match
    // the row now current, whether or not a scroll event came.
    unidadeMudou();
}

// Needs SP_ATULI_OPERADORA, so it can't be called before NFormCreate. The answer is taken from
// PO_MESSAGE. Callers reopen their grid only on true, so a refused action leaves the rows as they
// were.
bool TManFatRoteamentoBandeiras::Executa(const QString &action, const QVariantMap &params)
{
    return RunCardProc(*this, *SP_ATULI_OPERADORA, action, params, QStringLiteral("PO_MESSAGE"));
}

// The row's own mark picks the action: "[X]" sends B, anything else sends A. For unit 12 showing
// "[ ]", A goes out with PI_COD 12, and the mark changes on screen only when the reopened query
// returns it.
void TManFatRoteamentoBandeiras::ToggleUnidade()
{
    if (!QRY_UNIDADES->Active() || QRY_UNIDADES->IsEmpty())
        return;
    const bool marked = QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString() == SMarcado;
    if (Executa(marked ? QStringLiteral("B") : QStringLiteral("A"),
                {{QStringLiteral("PI_COD"),
                  QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsString()}}))
        Reabrir(QRY_UNIDADES, QStringLiteral("TUND_UNIDADE_PK"));
}

// Works like ToggleUnidade, with F for a marked brand and E for an unmarked one. The current unit
// is not sent, since brand marks are not kept per unit.
void TManFatRoteamentoBandeiras::ToggleBandeira()
{
    if (!QRY_BANDEIRAS->Active() || QRY_BANDEIRAS->IsEmpty())
        return;
    const bool marked = QRY_BANDEIRAS->FieldByName(QStringLiteral("SEL"))->AsString() == SMarcado;
    if (Executa(marked ? QStringLiteral("F") : QStringLiteral("E"),
                {{QStringLiteral("PI_COD"),
                  QRY_BANDEIRAS->FieldByName(QStringLiteral("COD"))->AsString()}}))
        Reabrir(QRY_BANDEIRAS, QStringLiteral("COD"));
}

void TManFatRoteamentoBandeiras::BtnMarcaTodasClick()
{
    // No parameter is given, so the action does not depend on the current row. The reopening still
    // returns to that row.
    if (Executa(QStringLiteral("C")))
        Reabrir(QRY_UNIDADES, QStringLiteral("TUND_UNIDADE_PK"));
}

void TManFatRoteamentoBandeiras::BtnDesmarcaTodasClick()
{
    if (Executa(QStringLiteral("D")))
        Reabrir(QRY_UNIDADES, QStringLiteral("TUND_UNIDADE_PK"));
}

void TManFatRoteamentoBandeiras::BtnAlterarOperadoraClick()
{
    // Enabled first, because a disabled widget does not take the focus.
    PNL_SEL_OPERADORA->setEnabled(true);
    EDT_OPERADORA->setFocus();
}

// Checks the acquirer, then the date, then the marks, and asks only when all of them pass. The
// checks return nothing to test here, so a failed one has to leave by exception.
void TManFatRoteamentoBandeiras::BtnConfirmarClick()
{
    TPLForceValidateKeyExist(EDT_OPERADORA);
    const bool scheduled = CHK_AGENDADO->isChecked();
    if (scheduled) {
        // Runs before the comparison, so that Parse works on a date that has passed this check.
        TPLForceValidateDate(EDT_DATA_AGEND);
        // The chosen day counts from midnight, which shuts out today. At 15:30, today stands for
        // 00:00 and is refused, while tomorrow's 00:00 is later than now and passes.
        RaiseValidationIf(SDataFutura,
                          QDateTime(NDateText::Parse(EDT_DATA_AGEND->Text()), QTime(0, 0)) <=
                              QDateTime::currentDateTime(),
                          EDT_DATA_AGEND);
    }
    // The footers may show older counts, so the tables are counted again before the two tests
    // below read them.
    atualizaTotais();
    RaiseValidationIf(SSemUnidade,
                      QRY_SELECIONADAS->FieldByName(QStringLiteral("UNIDADES"))->AsInteger() == 0,
                      GRD_UNIDADES);
    RaiseValidationIf(SSemBandeira,
                      QRY_SELECIONADAS->FieldByName(QStringLiteral("BANDEIRAS"))->AsInteger() == 0,
                      GRD_BANDEIRAS);
    // "No" is the default button. Any answer but yes leaves the panel enabled with its entries, so
    // the user can correct them and confirm again.
    if (ShowDialog(SConfirma, SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return;
    // PI_AGENDADO is null for a change at once. The tick box decides and not the date text,
    // because unticking only hides the date field and may leave a date in it.
    if (!Executa(QStringLiteral("G"),
                 {{QStringLiteral("PI_OPERADORA"), EDT_OPERADORA->Text().trimmed()},
                  {QStringLiteral("PI_AGENDADO"),
                   scheduled ? QVariant(NDateText::Parse(EDT_DATA_AGEND->Text())) : QVariant()}})) {
        EDT_OPERADORA->setFocus();
        return;
    }
    // The focus moves out before the panel is disabled; otherwise Qt would pick the next widget
    // itself.
    GRD_BANDEIRAS->setFocus();
    PNL_SEL_OPERADORA->setEnabled(false);
    // Reads the brands again so that the acquirer column shows the state after the change.
    Reabrir(QRY_BANDEIRAS, QStringLiteral("COD"));
}

void TManFatRoteamentoBandeiras::BtnFecharClick()
{
    // Takes the way of the Escape key, so that the button and the key close the form alike through
    // keyPressEvent.
    SendEscape(this);
}

// Turns the space key on either grid into a toggle. Returning true keeps the key from the grid
// itself; other events go on to the base class.
bool TManFatRoteamentoBandeiras::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first, because the cast is valid only for a key event.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        if (watched == GRD_UNIDADES) {
            ToggleUnidade();
            return true;
        }
        if (watched == GRD_BANDEIRAS) {
            ToggleBandeira();
            return true;
        }
    }
    return TTPLModalDataForm::eventFilter(watched, event);
}

void TManFatRoteamentoBandeiras::keyPressEvent(QKeyEvent *event)
{
    // As a task of the main window the form is closed by its host, which then shows the task
    // before it.
    if (event->key() == Qt::Key_Escape) {
        CloseActiveChild();
        return;
    }
    TTPLModalDataForm::keyPressEvent(event);
}
