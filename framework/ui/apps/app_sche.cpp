/*
 * Edits one user's notes for one day in a grid with a fixed header row and 30 half-hour rows. Open
 * stores the connection and the day, loads the notes through a query and runs the form; saving
 * sends the whole day as one encoded text to a stored procedure. Enter in a cell travels from
 * KeyAction, which sets EnterPending, to TScheGrid::closeEditor, which moves down a row and calls
 * OnEnter, and so to SaveAndMark. FModified tells whether closing must save, and FLoading keeps
 * the form's own cell changes from setting it. LoadDay and SaveDay need the connection set by
 * Open.
 */
#include "ui/apps/app_sche.h"

#include "core/clock.h"
#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/kernel/nkernel.h"
#include "core/session/nsysconnection.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
const QString QS_ = QStringLiteral(
    "SELECT TSYS_STREAM FROM TSYS_USUARIO_AGENDA WHERE TSYS_USUARIO_FK_PK = :TSYS_USUARIO_FK_PK "
    "AND TSYS_DATA_PK = :TSYS_DATA_PK");
const QString SP_PSYS_GRAVA_AGENDA = QStringLiteral("PSYS_GRAVA_AGENDA");
const QChar Separator = QChar(13);

// Turns a connection without kernel or database into a logic_error, so callers can use the
// reference without checking.
TNSession &sessionOf(TNSysConnection &connection)
{
    if (!connection.Kernel || !connection.Kernel->GetDataBase())
        throw std::logic_error("TScheForm: the connection has no database session");
    return *connection.Kernel->GetDataBase();
}

TNTileImageButton *topButton(QWidget *parent, const char *name, const char *picture)
{
    auto *b = new TNTileImageButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedWidth(48);
    b->SetCenter(true);
    b->SetPushEffect(true);
    b->ImageBrush().SetImageUp(QString::fromLatin1(picture));
    b->SetSingleStateImage(true);
    SetTag(b, SchemeTag);
    return b;
}

// Some locales write day names in lower case: "segunda-feira" becomes "Segunda-feira".
QString capitalize(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}
} // namespace

// Runs for each closing editor, whatever the cause. Only an Enter noted by KeyAction together with
// a submitted edit moves the cursor and reports OnEnter.
void TScheGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableWidget::closeEditor(editor, hint);
    const bool byEnter = EnterPending && hint == QAbstractItemDelegate::SubmitModelCache;
    // Cleared on every close, so an Enter whose edit was not submitted cannot affect a later one.
    EnterPending = false;
    if (!byEnter)
        return;
    // Row 0 is the header, so the last row wraps to 1: with 31 rows, 12 leads to 13 and 30 leads
    // to 1.
    const int next = currentRow() >= rowCount() - 1 ? 1 : currentRow() + 1;
    setCurrentCell(next, currentColumn());
    if (OnEnter)
        OnEnter();
}

QWidget *TScheGrid::OpenEditor() const
{
    // An editor is only open on the current cell: moving the cursor closes it.
    return state() == EditingState ? indexWidget(currentIndex()) : nullptr;
}

// Writing the text raises itemChanged, by which the form learns of the edit. NoHint makes
// closeEditor neither move the cursor nor call OnEnter, so committing does not itself save.
void TScheGrid::CommitEditor()
{
    if (QWidget *editor = OpenEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Without commitData the cell keeps its earlier text, and no change is signalled.
void TScheGrid::DiscardEditor()
{
    if (QWidget *editor = OpenEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TScheGrid::keyPressEvent(QKeyEvent *event)
{
    // Outside an editor, Enter reports OnEnter but leaves the cursor where it is.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        if (OnEnter)
            OnEnter();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

TScheForm::TScheForm(QWidget *owner) : TAppBaseForm(owner)
{
    setObjectName(QStringLiteral("TScheForm"));
    resize(964, 576);
    SetTag(FBottomBorder, SchemeTag);

    FTodayButton = topButton(FTopArea, "FTodayButton", "APP_ICON_CALENDAR48");
    FPrevButton = topButton(FTopArea, "FPrevButton", "APP_ICON_PREV48");
    FNextButton = topButton(FTopArea, "FNextButton", "APP_ICON_NEXT48");
    AddTopButton(FTodayButton);
    AddTopButton(FPrevButton);
    AddTopButton(FNextButton);

    lblDate = new QLabel(FClient);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(24);
    lblDate->setFont(big);

    FGrid = new TScheGrid(RowCount + 1, 2, FClient);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(22);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // These triggers include a change of the current cell, so moving to an editable cell opens its
    // editor at once. Cells flagged only as enabled, the time column and the header, stay
    // read-only.
    FGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette gp = FGrid->palette();
    gp.setColor(QPalette::Base, TColorToQColor(0xF9F9F9));
    gp.setColor(QPalette::Text, TColorToQColor(0x666666));
    FGrid->setPalette(gp);

    auto *layout = new QVBoxLayout(FClient);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(lblDate);
    layout->addWidget(FGrid, 1);

    Timer = new QTimer(this);
    Timer->setInterval(1000);
    // Only rewrites the label from FDay; the shown day does not advance by itself at midnight.
    QObject::connect(Timer, &QTimer::timeout, this, [this] { ShowDay(); });
    // Only note cells changed outside loading count as edits; without the FLoading test, showing a
    // day would mark it as modified.
    QObject::connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!FLoading && item->column() == 1)
            FModified = true;
    });
    FGrid->OnEnter = [this] { SaveAndMark(); };
    QObject::connect(FTodayButton, &QAbstractButton::clicked, this,
                     [this] { MoveTo(Clock::today()); });
    QObject::connect(FPrevButton, &QAbstractButton::clicked, this,
                     [this] { MoveTo(FDay.addDays(-1)); });
    QObject::connect(FNextButton, &QAbstractButton::clicked, this,
                     [this] { MoveTo(FDay.addDays(1)); });

    NFormCreate();
    FModified = false;
    BuildTimeColumn();
}

TScheForm::~TScheForm()
{
    Timer->stop();
}

void TScheForm::LoadTexts()
{
    TAppBaseForm::LoadTexts();
    const Ti18n texts(QStringLiteral("APP_SCHE"));
    FCaption->setText(texts.Get(QStringLiteral("SCaption")));
    FTodayButton->setToolTip(texts.Get(QStringLiteral("SToday")));
    FPrevButton->setToolTip(texts.Get(QStringLiteral("SPrev")));
    FNextButton->setToolTip(texts.Get(QStringLiteral("SNext")));
    SetIcon(QStringLiteral("APP_ICON_SCHED"));
}

// Keeps the address of the connection, which must outlive the use of this form. The timer runs
// only while the modal form is open.
void TScheForm::Open(TNSysConnection &connection, const QDate &date)
{
    FConnection = &connection;
    FDay = date;
    ShowDay();
    LoadDay();
    Timer->start();
    ShowModal();
    Timer->stop();
}

void TScheForm::showEvent(QShowEvent *event)
{
    TAppBaseForm::showEvent(event);
    // Can be repeated without losing notes, because existing note cells are kept.
    BuildTimeColumn();
}

void TScheForm::ShowDay()
{
    lblDate->setText(capitalize(QLocale().toString(FDay, QStringLiteral("dddd, dd/MM/yyyy"))));
}

// Fills the time column and header and creates only those note cells that are absent. It ends with
// FLoading false, so a caller that goes on filling cells must set the flag again.
void TScheForm::BuildTimeColumn()
{
    FLoading = true;
    FGrid->setColumnWidth(0, 50);
    FGrid->setColumnWidth(1, 850);
    FGrid->setRowCount(RowCount + 1);
    const QBrush fixed(TColorToQColor(0xE8E8E8));
    for (int row = 0; row <= RowCount; ++row) {
        QString time;
        if (row > 0) {
            // Two rows share an hour: row 1 gives 7 + 0 / 2 = 7, "07:00"; row 2 gives "07:30"; row
            // 30 gives 7 + 29 / 2 = 21 with remainder 1, "21:30".
            const int hour = 7 + (row - 1) / 2;
            time = QStringLiteral("%1:%2")
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg((row - 1) % 2 ? QStringLiteral("30") : QStringLiteral("00"));
        }
        auto *item = new QTableWidgetItem(time);
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(fixed);
        FGrid->setItem(row, 0, item);
        if (row == 0) {
            auto *header = new QTableWidgetItem;
            header->setFlags(Qt::ItemIsEnabled);
            header->setBackground(fixed);
            FGrid->setItem(0, 1, header);
        } else if (!FGrid->item(row, 1)) {
            FGrid->setItem(row, 1, new QTableWidgetItem);
        }
    }
    FLoading = false;
}

// If any note has text, all 30 rows are written, empty ones as a bare number: a lone "Call" in row
// 1 gives "001Call", "002" and so on to "030". A list that is too short counts as empty for the
// rest.
QString TScheForm::EncodeDay(const QStringList &notes)
{
    bool blank = true;
    for (const QString &n : notes)
        blank = blank && n.trimmed().isEmpty();
    if (blank)
        return {};
    QStringList lines;
    for (int row = 1; row <= RowCount; ++row)
        lines += QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0')) + notes.value(row - 1);
    return lines.join(Separator);
}

// Always returns 30 notes. "005Lunch" puts "Lunch" at index 4; lines without a number from 1 to 30
// are skipped, and of two lines with the same number the later wins. At most 31 lines are read.
QStringList TScheForm::DecodeDay(const QString &text)
{
    QStringList notes(RowCount);
    const QStringList lines = text.split(Separator);
    for (int i = 0; i <= RowCount && i < lines.size(); ++i) {
        bool ok = false;
        const int row = lines[i].left(3).toInt(&ok);
        if (ok && row >= 1 && row <= RowCount)
            notes[row - 1] = lines[i].mid(3);
    }
    return notes;
}

// Reads the stored text before touching the grid, then blanks all notes, so a day without a record
// shows empty.
void TScheForm::LoadDay()
{
    TNQuery query(&sessionOf(*FConnection), QS_);
    query.SetParam(QStringLiteral("TSYS_USUARIO_FK_PK"), FConnection->UserID);
    query.SetParam(QStringLiteral("TSYS_DATA_PK"), FDay);
    const bool found = OpenQuery(query);
    const QString text = found ? query.Fields(0)->AsString() : QString();
    FLoading = true;
    for (int row = 1; row <= RowCount; ++row)
        if (QTableWidgetItem *item = FGrid->item(row, 1))
            item->setText(QString());
    FLoading = false;
    BuildTimeColumn();
    if (!found)
        return;
    const QStringList notes = DecodeDay(text);
    // Set again because BuildTimeColumn has cleared it.
    FLoading = true;
    for (int row = 1; row <= RowCount; ++row)
        FGrid->item(row, 1)->setText(notes[row - 1]);
    FLoading = false;
}

// Reads the cells only: text still in an open editor is left out unless committed first, as
// CloseAction does.
bool TScheForm::SaveDay()
{
    QStringList notes;
    for (int row = 1; row <= RowCount; ++row)
        notes += FGrid->item(row, 1)->text();
    TNStoredProc proc(sessionOf(*FConnection), SP_PSYS_GRAVA_AGENDA);
    proc.SetParam(QStringLiteral("PIUSUARIO"), FConnection->UserID);
    proc.SetParam(QStringLiteral("PIDATA"), FDay.startOfDay());
    proc.SetParam(QStringLiteral("PISTREAM"), EncodeDay(notes));
    proc.ExecProc();
    return proc.ParamValue(QStringLiteral("PORESULT")).toString() == QLatin1String("T");
}

void TScheForm::SaveAndMark()
{
    // A refused save leaves the day marked as modified, so closing tries again.
    FModified = !SaveDay();
}

void TScheForm::MoveTo(const QDate &day)
{
    // Notes not yet saved are dropped with the day, the one being typed too.
    FGrid->DiscardEditor();
    FDay = day;
    ShowDay();
    LoadDay();
    // Whatever was unsaved belonged to the day just left, so closing must not save on its account.
    FModified = false;
}

void TScheForm::KeyAction(int key, Qt::KeyboardModifiers shift)
{
    // Noted before the editor closes, because closeEditor cannot tell from its hint alone that
    // Enter was the cause.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FGrid->Editing())
        FGrid->EnterPending = true;
    TAppBaseForm::KeyAction(key, shift);
}

void TScheForm::CloseAction()
{
    // Must precede the FModified test, since committing the text may be what sets it.
    FGrid->CommitEditor(); // the note being typed is part of the day
    if (FModified) {
        SaveAndMark();
        if (FModified) {
            // The notes stay on the screen so that they are not lost.
            const Ti18n texts(QStringLiteral("APP_SCHE"));
            ShowDialog(
                texts.Get(QStringLiteral("SSaveFailed"))
                    .replace(QLatin1String("%s"), FDay.toString(QStringLiteral("dd/MM/yyyy"))),
                texts.Get(QStringLiteral("SAlertHeader")), doOk, diStop, dbDefault);
            return;
        }
    }
    close();
}

// Returns once the form is closed, so the connection is needed only for the duration of the call.
void ExecuteSchedule(TNSysConnection &connection, const QDate &date)
{
    TScheForm form;
    form.Open(connection, date);
}
