/*
 * Runs a modal month calendar that tells whether the selected day has a schedule entry for the
 * current user and opens that day's schedule. A date change goes through FCalendarChange, which
 * updates the heading, queries the database and shows or hides the notes strip. A one-second timer
 * redraws the grid and heading without touching the database. The connection is handed over
 * between construction and showing, so the first query waits for showEvent.
 */
#include "ui/apps/app_cale.h"

#include "core/clock.h"
#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/kernel/nkernel.h"
#include "core/session/nsysconnection.h"
#include "ui/apps/app_sche.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Both parameters are bound by name in ReadHasNotes, so a renamed placeholder must change there
// too. The selected column is not read; what counts is the result of opening the query.
const QString QS_ = QStringLiteral(
    "SELECT TSYS_STREAM FROM TSYS_USUARIO_AGENDA WHERE TSYS_USUARIO_FK_PK = :TSYS_USUARIO_FK_PK "
    "AND TSYS_DATA_PK = :TSYS_DATA_PK");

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
} // namespace

TCaleForm::TCaleForm(QWidget *owner) : TAppBaseForm(owner)
{
    setObjectName(QStringLiteral("TCaleForm"));
    resize(958, 570);
    SetTag(FBottomBorder, SchemeTag);

    FTodayButton = topButton(FTopArea, "FTodayButton", "APP_ICON_CALENDAR48");
    FScheduleButton = topButton(FTopArea, "FScheduleButton", "APP_ICON_SCHED48");
    AddTopButton(FTodayButton);
    AddTopButton(FScheduleButton);

    lblDate = new QLabel(FClient);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(24);
    lblDate->setFont(big);
    QPalette lp = lblDate->palette();
    // The three bytes of the colour are equal, so this grey comes out the same whichever way round
    // red and blue are stored.
    lp.setColor(QPalette::WindowText, TColorToQColor(0xA0A0A0));
    lblDate->setPalette(lp);

    FCalendar = new TCaleCalendar(FClient);
    FCalendar->setObjectName(QStringLiteral("FCalendar"));
    FCalendar->SetStartOfWeek(0);

    auto *info = new QWidget(FClient);
    info->setObjectName(QStringLiteral("FInfoStrip"));
    FimgInfo = new TNImage(info);
    FimgInfo->setObjectName(QStringLiteral("FimgInfo"));
    FimgInfo->setFixedSize(24, 24);
    FimgInfo->SetCenter(true);
    FimgInfo->LoadPNGFromResourceName(QStringLiteral("COM_ICON_MESSAGE24RED"));
    FLabelInfo = new QLabel(info);
    FLabelInfo->setObjectName(QStringLiteral("FLabelInfo"));
    auto *strip = new QHBoxLayout(info);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(FimgInfo);
    strip->addWidget(FLabelInfo, 1);
    info->setMinimumHeight(28);

    auto *layout = new QVBoxLayout(FClient);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(lblDate);
    layout->addWidget(FCalendar, 1);
    layout->addWidget(info);

    Timer = new QTimer(this);
    Timer->setInterval(1000);
    // The tick repeats the grid and heading but leaves out ReadHasNotes, which would otherwise
    // cost a database query every second. The notes strip therefore changes on a date change, on
    // showing the form or after the schedule closes.
    QObject::connect(Timer, &QTimer::timeout, this, [this] {
        FCalendar->Rebuild();
        ShowMonth(FCalendar->Date());
    });
    FCalendar->OnChange = [this](QWidget *) { FCalendarChange(); };
    QObject::connect(FTodayButton, &QAbstractButton::clicked, this,
                     [this] { FCalendar->SetDate(Clock::today()); });
    QObject::connect(FScheduleButton, &QAbstractButton::clicked, this, [this] { ShowSchedule(); });

    // Comes after the widgets are built: LoadTexts dereferences FLabelInfo and both top buttons,
    // so they must exist by the time it runs.
    NFormCreate();
    Timer->start();
}

TCaleForm::~TCaleForm()
{
    // The tick handler uses FCalendar, so the timer stops before the base destructor deletes the
    // child widgets.
    Timer->stop();
}

void TCaleForm::LoadTexts()
{
    TAppBaseForm::LoadTexts();
    const Ti18n texts(QStringLiteral("APP_CALE"));
    FCaption->setText(texts.Get(QStringLiteral("SCaption")));
    FLabelInfo->setText(texts.Get(QStringLiteral("SInfo")));
    FTodayButton->setToolTip(texts.Get(QStringLiteral("SToday")));
    FScheduleButton->setToolTip(texts.Get(QStringLiteral("SSchedule")));
    SetIcon(QStringLiteral("APP_ICON_CALENDAR"));
}

void TCaleForm::showEvent(QShowEvent *event)
{
    TAppBaseForm::showEvent(event);
    // Connection is still null while the constructor runs, so this is where the opening date first
    // gets a real notes lookup.
    FCalendarChange();
}

bool TCaleForm::eventFilter(QObject *watched, QEvent *event)
{
    // Reached through the key preview's application-wide filter.
    if (watched == FCalendar && event->type() == QEvent::FocusIn)
        ShowMonth(FCalendar->Date());
    return TAppBaseForm::eventFilter(watched, event);
}

void TCaleForm::ShowMonth(const QDate &date)
{
    // The month name, " de " and the year go through Capitalize as one string: a date in March
    // 2024 gives the name of month 3 followed by " de 2024".
    lblDate->setText(Capitalize(NCalendarNames::LongMonthName(date.month()) +
                                QStringLiteral(" de ") + QString::number(date.year())));
}

bool TCaleForm::ReadHasNotes(const QDate &date) const
{
    // A read that fails counts as a day without notes.
    try {
        // A form without a connection, kernel or database reports no notes instead of
        // dereferencing null, which lets FCalendarChange run at any time.
        if (!Connection || !Connection->Kernel || !Connection->Kernel->GetDataBase())
            return false;
        TNQuery query(Connection->Kernel->GetDataBase(), QS_);
        query.SetParam(QStringLiteral("TSYS_USUARIO_FK_PK"), Connection->UserID);
        query.SetParam(QStringLiteral("TSYS_DATA_PK"), date);
        return OpenQuery(query);
    } catch (const std::exception &) {
        return false;
    }
}

void TCaleForm::FCalendarChange()
{
    ShowMonth(FCalendar->Date());
    FHasNotes = ReadHasNotes(FCalendar->Date());
    FLabelInfo->setVisible(FHasNotes);
    FimgInfo->setVisible(FHasNotes);
}

void TCaleForm::ShowSchedule()
{
    if (Connection)
        ExecuteSchedule(*Connection, FCalendar->Date());
    // The user may have added or removed notes in the schedule while the date stayed the same, so
    // the mark is read again here.
    FCalendarChange();
}

void TCaleForm::KeyAction(int key, Qt::KeyboardModifiers shift)
{
    // Enter opens the schedule just when the grid has the focus; on a button or elsewhere it falls
    // through to the base form's handling.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() == FCalendar) {
        // Opened once the key has been handled: a modal form opened and closed inside the key
        // preview would let the same key reach the preview again.
        QTimer::singleShot(0, this, [this] { ShowSchedule(); });
        return;
    }
    TAppBaseForm::KeyAction(key, shift);
}

void ExecuteCalendar(TNSysConnection &connection)
{
    // The form lives on the stack and keeps a plain pointer to the connection, so it must be set
    // before ShowModal, whose showEvent already queries through it.
    TCaleForm form;
    form.Connection = &connection;
    form.ShowModal();
}
