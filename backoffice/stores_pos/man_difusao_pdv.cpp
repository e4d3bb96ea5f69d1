/*
 * Works from an in-memory list of stores in which the SELECIONADO column holds the mark as 'S' or
 * 'N'. LoadUnidades copies the rows of QRY_SER_UNIDADES into CDS_UNIDADES_SERV, and a click, the
 * space bar or the selection button changes the marks there. Confirm collects the marked rows and
 * calls upload for one store after another; upload has the library write a dump file, then hands
 * its bytes to a stored procedure. A mark goes back to 'N' after its own upload has succeeded, so
 * when an exception stops the run, the stores still marked are those not yet done.
 */
#include "stores_pos/man_difusao_pdv.h"

#include "core/clock.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLibrary>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTime>

#include <cstdint>
#include <stdexcept>

namespace {

// The inner join drops a store that has no matching unit. The aliases must equal the field names
// of CDS_UNIDADES_SERV, because LoadUnidades copies the values by name.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT S.LOJA_ZEMORA_UK AS LOJA_ZEMORA, S.LOJA_SAP_PK AS LOJA_SAP, U.TUND_FANTASIA AS "
    "FANTASIA, S.NOME_SERVIDOR_PDV AS HOST_SERVIDOR FROM TLOJA_SAP S JOIN TUND_UNIDADE U ON "
    "S.LOJA_ZEMORA_UK = U.TUND_UNIDADE_PK WHERE S.ATIVA_DIFUSAO = 'S'");

const QString LibraryName = QStringLiteral("Exportacao.dll");
const QString SSemBiblioteca = QStringLiteral(
    "Biblioteca Exportacao.dll não encontrada na Pasta do aplicativo Zemora Retail. Favor "
    "inserí-la e tentar realizar a exportação novamente.");
const QString SConfirma = QStringLiteral("Confirma a difusão de Dados ?");
const QString SInformacao = QStringLiteral("Informação");
const QString SAguarde =
    QStringLiteral("Por favor aguarde. Estamos exportados os dados necessários para a Difusão !");
const QString SLeitura = QStringLiteral(
    "Problema na leitura da Biblioteca Exportacao.dllFavor realizar a exportação novamente.");
const QString SErro = QStringLiteral("Ocorreu um erro na Difusão de Dados. ");
const QString SSemSelecao =
    QStringLiteral("Não há unidades selecionadas para Difusão. Selecione pelo menos uma unidade "
                   "e clique no botão Gerar Difusão.");
const QString SConfirmacao = QStringLiteral("Confirmação");
const QString SGerado = QStringLiteral("Arquivo DUMP gerado com sucesso.");
const QString STodos = QStringLiteral("Todos");
const QString SNenhum = QStringLiteral("Nenhum");

} // namespace

TManDifusaoPdv::TManDifusaoPdv(QWidget *owner) : TTPLCustomSelectForm(owner)
{
    setObjectName(QStringLiteral("ManDifusaoPdv"));
    setWindowTitle(QStringLiteral("Difusão de Dados para o PDV"));
    // Takes the first label found inside the header panel; without one the panel is left as it is.
    if (auto *title = FMainHeaderPanel->findChild<QLabel *>())
        title->setText(QStringLiteral("Difusão de Dados para Frente de Loja"));
    FConfirmButton->setText(QStringLiteral("Ger&ar Difusão"));
    FConfirmButton->setToolTip(QStringLiteral("Clique aqui para gerar a difusão dos dados."));

    QRY_SER_UNIDADES = new TNQuery(GetDatabase(), SQL_UNIDADES, this);
    QRY_SER_UNIDADES->setObjectName(QStringLiteral("QRY_SER_UNIDADES"));

    // This set has neither a session nor SQL, so its columns come from the AddField calls below
    // rather than from a query result.
    CDS_UNIDADES_SERV = new TNQuery(nullptr, QString(), this);
    CDS_UNIDADES_SERV->setObjectName(QStringLiteral("CDS_UNIDADES_SERV"));
    auto field = [this](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = CDS_UNIDADES_SERV->AddField(QLatin1String(name), type, size);
        f->SetDisplayLabel(label);
        return f;
    };
    field("SELECIONADO", TNFieldType::String, 1, QStringLiteral("Sel."))->SetDisplayWidth(4);
    field("LOJA_ZEMORA", TNFieldType::Integer, 0, QStringLiteral("Loja Zemora"));
    field("LOJA_SAP", TNFieldType::String, 20, QStringLiteral("Loja SAP"));
    field("FANTASIA", TNFieldType::String, 60, QStringLiteral("Fantasia"));
    field("HOST_SERVIDOR", TNFieldType::String, 60, QStringLiteral("Host Servidor"));
    // The query has no ORDER BY; the list gets its initial order from this index.
    CDS_UNIDADES_SERV->SetIndexFieldNames(QStringLiteral("LOJA_ZEMORA"));

    auto *info = new QLabel(
        QStringLiteral("Esta página lista as Unidade de Negócios cadastradas, selecione as que "
                       "desejar clicando na primeira coluna do Grid."),
        FSelContent);
    info->setWordWrap(true);
    FSelContent->layout()->addWidget(info);
    // The caption is also the state of the button: SelectAll compares it with STodos to decide
    // whether to mark or to unmark.
    btnSelecao = new QPushButton(STodos, FSelContent);
    btnSelecao->setObjectName(QStringLiteral("btnSelecao"));
    btnSelecao->setToolTip(
        QStringLiteral("Clique aqui para Marcar todos os centros listados no Grid abaixo;"));
    FSelContent->layout()->addWidget(btnSelecao);
    connect(btnSelecao, &QPushButton::clicked, this, [this] { SelectAll(); });

    GRID_UNIDADES = new TNDBGrid(FSelContent);
    GRID_UNIDADES->setObjectName(QStringLiteral("GRID_UNIDADES"));
    GRID_UNIDADES->SetDataSet(CDS_UNIDADES_SERV);
    GRID_UNIDADES->SetSortByTitle(true);
    GRID_UNIDADES->setMinimumHeight(200);
    // The form sees the grid's key presses first, which lets eventFilter turn the space bar into a
    // toggle.
    GRID_UNIDADES->installEventFilter(this);
    FSelContent->layout()->addWidget(GRID_UNIDADES);
    // ToggleSelecionado works on the current record, so this relies on the click having made the
    // clicked row current.
    connect(GRID_UNIDADES, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            ToggleSelecionado();
    });
    // Paints the mark column as a plain block of colour, green for 'S' and red for anything else,
    // a null included. Other columns are left untouched.
    GRID_UNIDADES->OnDrawColumnCell = [](TNCustomDBGrid &, TNGridDrawCell &cell) {
        if (cell.Column != 0)
            return;
        cell.Canvas->fillRect(cell.Rect, cell.Value.toString() == QLatin1String("S")
                                             ? QColor(Qt::green)
                                             : QColor(Qt::red));
    };
}

// Unit 7 gives temploja/7/07_pdvdump.zip and unit 123 gives temploja/123/123_pdvdump.zip, since 2
// is a minimum width and cuts nothing off. The text is joined straight to ExePath(), which must
// therefore end in a separator.
QString TManDifusaoPdv::DumpPath(int unit)
{
    return ExePath() + QStringLiteral("temploja/%1/%2_pdvdump.zip")
                           .arg(unit)
                           .arg(unit, 2, 10, QLatin1Char('0'));
}

void TManDifusaoPdv::NFormShow()
{
    TTPLCustomSelectForm::NFormShow();
    FDefaultButton->hide();
    FCustomButton->hide();
    LoadUnidades();
    ShowPanel(0);
    GRID_UNIDADES->setFocus();
}

// The rows are built anew with the mark 'N', so a reload drops whatever the user had marked.
void TManDifusaoPdv::LoadUnidades()
{
    // The current store is read only from an open set with rows; otherwise the variant stays
    // invalid and the Locate below is skipped.
    const bool had = CDS_UNIDADES_SERV->Active() && !CDS_UNIDADES_SERV->IsEmpty();
    const QVariant current =
        had ? CDS_UNIDADES_SERV->FieldByName(QStringLiteral("LOJA_ZEMORA"))->Value() : QVariant();
    const int top = GRID_UNIDADES->verticalScrollBar()->value();

    // The query runs before the list is closed, so an error raised here leaves the old rows in
    // place.
    OpenQuery(*QRY_SER_UNIDADES, {}, RaiseOpenError);
    // Keeps the grid from following each appended row; EnableControls below ends this once the
    // position is settled.
    CDS_UNIDADES_SERV->DisableControls();
    CDS_UNIDADES_SERV->Close();
    CDS_UNIDADES_SERV->CreateDataSet();
    for (QRY_SER_UNIDADES->First(); !QRY_SER_UNIDADES->Eof(); QRY_SER_UNIDADES->Next()) {
        CDS_UNIDADES_SERV->Append();
        for (const char *name : {"LOJA_ZEMORA", "LOJA_SAP", "FANTASIA", "HOST_SERVIDOR"})
            CDS_UNIDADES_SERV->FieldByName(QLatin1String(name))
                ->SetValue(QRY_SER_UNIDADES->FieldByName(QLatin1String(name))->Value());
        CDS_UNIDADES_SERV->FieldByName(QStringLiteral("SELECIONADO"))
            ->SetValue(QStringLiteral("N"));
        CDS_UNIDADES_SERV->Post();
    }
    QRY_SER_UNIDADES->Close();
    // Gives a defined position when there was no earlier store to return to.
    CDS_UNIDADES_SERV->First();
    if (current.isValid())
        CDS_UNIDADES_SERV->Locate(QStringLiteral("LOJA_ZEMORA"), current);
    CDS_UNIDADES_SERV->EnableControls();
    // Comes after EnableControls because a scroll bar limits its value to its current range, and
    // the grid needs its rows back before the old value can fit.
    GRID_UNIDADES->verticalScrollBar()->setValue(top);
}

void TManDifusaoPdv::ToggleSelecionado()
{
    if (!CDS_UNIDADES_SERV->Active() || CDS_UNIDADES_SERV->IsEmpty())
        return;
    TNField *sel = CDS_UNIDADES_SERV->FieldByName(QStringLiteral("SELECIONADO"));
    CDS_UNIDADES_SERV->Edit();
    // Tests against 'N' rather than 'S': only an exact 'N' becomes 'S', and any other content
    // falls back to 'N'.
    sel->SetValue(sel->AsString() != QLatin1String("N") ? QStringLiteral("N")
                                                        : QStringLiteral("S"));
    CDS_UNIDADES_SERV->Post();
}

void TManDifusaoPdv::SelectAll()
{
    const bool all = btnSelecao->text() == STodos;
    if (CDS_UNIDADES_SERV->Active()) {
        // The loop below moves the current record through the whole list, so the place is noted
        // here and restored afterwards.
        const TNBookmark here = CDS_UNIDADES_SERV->GetBookmark();
        CDS_UNIDADES_SERV->DisableControls();
        for (CDS_UNIDADES_SERV->First(); !CDS_UNIDADES_SERV->Eof(); CDS_UNIDADES_SERV->Next()) {
            CDS_UNIDADES_SERV->Edit();
            CDS_UNIDADES_SERV->FieldByName(QStringLiteral("SELECIONADO"))
                ->SetValue(all ? QStringLiteral("S") : QStringLiteral("N"));
            CDS_UNIDADES_SERV->Post();
        }
        if (here && CDS_UNIDADES_SERV->BookmarkValid(here))
            CDS_UNIDADES_SERV->GotoBookmark(here);
        CDS_UNIDADES_SERV->EnableControls();
    }
    btnSelecao->setText(all ? SNenhum : STodos);
    btnSelecao->setToolTip(
        all ? QStringLiteral("Clique aqui para Desmarcar todos os centros listados no Grid abaixo;")
            : QStringLiteral("Clique aqui para Marcar todos os centros listados no Grid abaixo;"));
}

bool TManDifusaoPdv::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GRID_UNIDADES && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        ToggleSelecionado();
        // Reports the key as handled, so the grid does not react to the same space bar press.
        return true;
    }
    return TTPLCustomSelectForm::eventFilter(watched, event);
}

// Returns true when at least one store was marked and all marked stores went through. Declining
// the question or having no marks gives false, and a failed store leaves by exception.
bool TManDifusaoPdv::Confirm()
{
    // Taken once, before the question, and passed to every upload as the start of the time it
    // reports.
    const QDateTime start = Clock::now();
    // Checked before the question, so the user is not asked to confirm an export that cannot
    // start.
    RaiseValidationIf(SSemBiblioteca, FindFileIgnoringCase(ExePath(), LibraryName).isEmpty(),
                      GRID_UNIDADES);
    if (ShowDialog(SConfirma, SInformacao, doYesNo, diQuestion, dbNo) != drYes)
        return false;

    // The marked stores in list order, taken before any row changes.
    QList<TNBookmark> marked;
    if (CDS_UNIDADES_SERV->Active()) {
        for (CDS_UNIDADES_SERV->First(); !CDS_UNIDADES_SERV->Eof(); CDS_UNIDADES_SERV->Next())
            if (CDS_UNIDADES_SERV->FieldByName(QStringLiteral("SELECIONADO"))->AsString() ==
                QLatin1String("S"))
                marked << CDS_UNIDADES_SERV->GetBookmark();
    }
    for (TNBookmark row : std::as_const(marked)) {
        // Makes the store current again for reading its number and for clearing its mark below;
        // upload does not move this dataset.
        CDS_UNIDADES_SERV->GotoBookmark(row);
        const int unit = CDS_UNIDADES_SERV->FieldByName(QStringLiteral("LOJA_ZEMORA"))->AsInteger();
        Wait.Show(SAguarde, false);
        try {
            upload(unit, start);
        } catch (...) {
            // The wait window has to go before the exception travels on, or it would stay open
            // while the error is reported.
            Wait.Hide();
            throw;
        }
        Wait.Hide();
        CDS_UNIDADES_SERV->Edit();
        CDS_UNIDADES_SERV->FieldByName(QStringLiteral("SELECIONADO"))
            ->SetValue(QStringLiteral("N"));
        CDS_UNIDADES_SERV->Post();
    }
    // With no marks the loop above did nothing, and the user is told why.
    if (marked.isEmpty())
        ShowDialog(SSemSelecao, SConfirmacao, doOk, diInformation, dbOk);
    return !marked.isEmpty();
}

// Takes one store from start to end. Every failure handled here leaves as an exception, so a
// normal return means that the procedure call was committed.
void TManDifusaoPdv::upload(int unit, const QDateTime &start)
{
    // A dump or a failure left by an earlier run must not count as this one's.
    const QString dump = DumpPath(unit);
    const QString status = dump + QStringLiteral(".erro");
    QFile::remove(dump);
    QFile::remove(status);

    // Loaded per store and never unloaded. The library throws nothing across its C boundary: a
    // failure leaves its message in the status file.
    QLibrary lib(FindFileIgnoringCase(ExePath(), LibraryName));
    if (!lib.load())
        RaiseValidationIf(SLeitura, true, GRID_UNIDADES);
    // The cast must match the exported function: one 32-bit integer in, nothing back. If the name
    // cannot be resolved the call is skipped, and since the old dump was deleted above, opening
    // the file below then fails.
    if (auto exportar = reinterpret_cast<void (*)(std::int32_t)>(lib.resolve("Exportar"))) {
        exportar(std::int32_t(unit));
        QFile failure(status);
        if (failure.exists()) {
            // The existence of the status file is what signals failure. One that cannot be read
            // still raises the error, just without the library's own text.
            const QString error = failure.open(QIODevice::ReadOnly)
                                      ? QString::fromUtf8(failure.readAll())
                                      : QString();
            // Done before raising, because nothing after the raise would run; QFile closes the
            // file before deleting it.
            failure.remove();
            RaiseValidationIf(SErro + QLatin1Char('\r') + QStringLiteral("Messagem: ") + error,
                              true, GRID_UNIDADES);
        }
    }

    QFile file(dump);
    // A library that reported no failure but wrote no dump is caught here, with the path and the
    // system's reason in the message.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                                     .arg(QDir::toNativeSeparators(dump), file.errorString())
                                     .toStdString());
    // The dump is read whole into memory before the transaction begins, so no transaction is held
    // open during the file access.
    const QByteArray bytes = file.readAll();

    TNSession &session = *GetDatabase();
    TNTransaction transaction(session);
    TNStoredProc proc(session, QStringLiteral("PSYS_EXPORT_DUMP"));
    proc.SetParam(QStringLiteral("PI_UNIDADE"), unit);
    proc.SetParam(QStringLiteral("PI_OPCAO"), QStringLiteral("C"));
    // Elapsed time since Confirm began, written as a time of day: 95000 ms become 00:01:35. QTime
    // wraps at midnight, so the text can express less than 24 hours.
    proc.SetParam(QStringLiteral("PI_TEMPO"), QTime(0, 0)
                                                  .addMSecs(int(start.msecsTo(Clock::now())))
                                                  .toString(QStringLiteral("HH:mm:ss")));
    proc.SetParam(QStringLiteral("PI_ORIGEM"), QStringLiteral("A"));
    proc.SetParam(QStringLiteral("PI_MENSAGEM"), SGerado);
    proc.SetParam(QStringLiteral("PI_SEQUENCIA"), 0);
    proc.SetParam(QStringLiteral("PI_DUMP"), bytes);
    proc.ExecProc();
    // An exception from ExecProc skips this line, and the transaction is then left uncommitted.
    transaction.commit();
}
