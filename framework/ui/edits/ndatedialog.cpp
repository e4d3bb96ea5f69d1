/*
 * Builds a modal window around a calendar and hands back the chosen date. The constructor creates
 * and colours the widgets, then wires them; a modal result set by the close button, a double click
 * or a key ends the dialog. updateHeader() follows the calendar's OnChange to show month and year.
 * SelectDate() runs the dialog, and SelectDateText() and SelectDateForEdit() build on it, passing
 * a cancel up as false with the caller's data untouched.
 */
#include "ui/edits/ndatedialog.h"

#include "core/clock.h"
#include "ui/edits/ncalendar.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

namespace {

TNTileImageButton *makeButton(QWidget *parent, const char *name, const QString &picture)
{
    auto *button = new TNTileImageButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(32, 32);
    button->SetCenter(true);
    button->SetPushEffect(true);
    button->ImageBrush().SetImageUp(picture);
    button->ImageBrush().SetImageDown(picture + QStringLiteral("_HOVER"));
    button->ImageBrush().SetImageHover(picture + QStringLiteral("_HOVER"));
    // The same tag is given to ApplyColorScheme() in the constructor, which is how the scheme
    // picks its widgets.
    SetTag(button, SchemeTag);
    return button;
}

} // namespace

TDateDialog::TDateDialog() : TNForm(nullptr)
{
    setObjectName(QStringLiteral("DateDialog"));
    // There is no title bar, so the header panel has to provide closing and moving.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(303, 259);
    SetTag(this, SchemeTag);

    pnlClient = new TNPanel(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlClient->SetGradient(false);
    pnlClient->SetColor(clWhite);

    pnlHeader = new TNPanel(pnlClient);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->SetGradient(false);
    pnlHeader->SetBevelOuter(TBevelCut::bvNone);
    pnlHeader->setFixedHeight(40);
    QFont bold = pnlHeader->font();
    bold.setBold(true);
    pnlHeader->setFont(bold);
    QPalette headerText = pnlHeader->palette();
    headerText.setColor(QPalette::WindowText, Qt::white);
    pnlHeader->setPalette(headerText);
    SetTag(pnlHeader, SchemeTag);

    btnPrev = makeButton(pnlHeader, "btnPrev", QStringLiteral("COM_ICON_LEFT32"));
    btnNext = makeButton(pnlHeader, "btnNext", QStringLiteral("COM_ICON_RIGHT32"));
    btnToday = makeButton(pnlHeader, "btnToday", QStringLiteral("COM_ICON_SYNC32"));
    btnClose = makeButton(pnlHeader, "btnClose", QStringLiteral("COM_ICON_CLOSE32"));

    cldDate = new TNCalendar(pnlClient);
    cldDate->setObjectName(QStringLiteral("cldDate"));
    cldDate->SetGridLineWidth(0);
    cldDate->SetStartOfWeek(0);

    auto *header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(4, 4, 4, 4);
    header->addWidget(btnPrev);
    header->addWidget(btnNext);
    header->addStretch(1);
    header->addWidget(btnToday);
    header->addWidget(btnClose);
    auto *client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(1, 1, 1, 1);
    client->setSpacing(0);
    client->addWidget(pnlHeader);
    client->addWidget(cldDate, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlClient);

    const TTileColorScheme scheme = TColorSchemeManager::GetColorScheme();
    // Comes after the tagged widgets are built; one created later would not be coloured by this
    // call.
    TColorSchemeManager::ApplyColorScheme(this, scheme, SchemeTag, true);
    const TColor frame = TColorSchemeManager::ColorByName(scheme, QStringLiteral("ColorUp"));
    // Light and dark edges get the same colour, so the bevel reads as a flat frame.
    pnlClient->SetHighColor(frame);
    pnlClient->SetDarkColor(frame);

    connect(btnPrev, &QAbstractButton::clicked, this, [this] { cldDate->PrevMonth(); });
    connect(btnNext, &QAbstractButton::clicked, this, [this] { cldDate->NextMonth(); });
    connect(btnToday, &QAbstractButton::clicked, this,
            [this] { cldDate->SetDate(Clock::today()); });
    connect(btnClose, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
    cldDate->OnChange = [this](QWidget *) { updateHeader(); };
    // The calendar fires this just over a cell with a day, so a double click on a day name or an
    // empty cell does not close the dialog.
    cldDate->OnDblClick = [this](QWidget *) { SetModalResult(mrOk); };
    pnlHeader->installEventFilter(this);
    // The keys are previewed on the calendar itself: the form's application-wide key preview
    // would be installed while the opening key is still being dispatched, and see it again.
    cldDate->installEventFilter(this);
    // A new calendar already holds today's date; this call also fires OnChange, assigned above,
    // which fills the header.
    cldDate->SetDate(Clock::today());
    cldDate->setFocus();
    // With an available area of 1920 x 1080 at 0, 0 the centres are 959, 539 and 151, 129, so the
    // window goes to 808, 410.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TDateDialog::showEvent(QShowEvent *event)
{
    TNForm::showEvent(event);
    updateHeader();
}

void TDateDialog::updateHeader()
{
    // A date in February 2018 gives "FEV 2018".
    pnlHeader->SetCaption(
        (NCalendarNames::ShortMonthName(cldDate->Month()) + u' ' + QString::number(cldDate->Year()))
            .toUpper());
}

bool TDateDialog::closingKey(int key)
{
    // True means the key was used, and both callers then stop the event; other keys go on to the
    // calendar or the form.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SetModalResult(mrOk);
    else if (key == Qt::Key_Escape)
        SetModalResult(mrCancel);
    else
        return false;
    return true;
}

void TDateDialog::keyPressEvent(QKeyEvent *event)
{
    if (closingKey(event->key()))
        event->accept();
    else
        TNForm::keyPressEvent(event);
}

// Enter and Esc on the calendar close the dialog; dragging the header moves the window.
bool TDateDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cldDate && event->type() == QEvent::KeyPress &&
        closingKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    if (watched == pnlHeader) {
        // The filter receives events of every kind, so the cast pointer may be read only after the
        // type test has shown a mouse event.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // The grip point relative to the window: pressed at 850, 430 with the window at 808,
            // 410 it is 42, 20. A move to 900, 450 then puts the window at 858, 430.
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            move(mouse->globalPosition().toPoint() - m_dragOffset);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    }
    return TNForm::eventFilter(watched, event);
}

bool TDateDialog::SelectDate(QDate &date)
{
    TDateDialog dialog;
    if (dialog.ShowModal() != mrOk)
        return false;
    date = dialog.cldDate->Date();
    return true;
}

bool TDateDialog::SelectDateText(QString &text)
{
    QDate date;
    if (!SelectDate(date))
        return false;
    text = date.toString(QStringLiteral("dd/MM/yyyy"));
    return true;
}

bool TDateDialog::SelectDateForEdit(QLineEdit *edit)
{
    QString text;
    if (!SelectDateText(text))
        return false;
    edit->setText(text);
    // setText() clears the modified flag, so it is set afterwards; the picked date then counts as
    // a change by the user. The edit must not be null.
    edit->setModified(true);
    return true;
}
