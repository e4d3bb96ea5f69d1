#include "ndatedialog.h"

#include "clock.h"
#include "modalpresenter.h"
#include "nbuttons.h"
#include "ncalendar.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

TNSpeedButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new TNSpeedButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setFixedSize(32, 32);
    return button;
}

} // namespace

TDateDialog::TDateDialog(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("DateDialog"));
    setFixedSize(303, 259);
    pnlClient = new QFrame(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlClient->setFrameShape(QFrame::Box);
    pnlClient->setAutoFillBackground(true);
    QPalette p = pnlClient->palette();
    p.setColor(QPalette::Window, Qt::white);
    pnlClient->setPalette(p);

    pnlHeader = new QLabel(pnlClient);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setAlignment(Qt::AlignCenter);
    QFont bold = pnlHeader->font();
    bold.setBold(true);
    pnlHeader->setFont(bold);
    btnPrev = makeButton(pnlClient, QStringLiteral("btnPrev"), QStringLiteral("<"));
    btnNext = makeButton(pnlClient, QStringLiteral("btnNext"), QStringLiteral(">"));
    btnToday = makeButton(pnlClient, QStringLiteral("btnToday"), QStringLiteral("o"));
    btnClose = makeButton(pnlClient, QStringLiteral("btnClose"), QStringLiteral("x"));
    cldDate = new TNCalendar(pnlClient);
    cldDate->setObjectName(QStringLiteral("cldDate"));
    cldDate->SetGridLineWidth(0);
    cldDate->SetStartOfWeek(0);

    auto *header = new QHBoxLayout;
    header->addWidget(btnPrev);
    header->addWidget(btnNext);
    header->addWidget(pnlHeader, 1);
    header->addWidget(btnToday);
    header->addWidget(btnClose);
    auto *client = new QVBoxLayout(pnlClient);
    client->addLayout(header);
    client->addWidget(cldDate, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlClient);

    connect(btnPrev, &QAbstractButton::clicked, this, [this] { cldDate->PrevMonth(); });
    connect(btnNext, &QAbstractButton::clicked, this, [this] { cldDate->NextMonth(); });
    connect(btnToday, &QAbstractButton::clicked, this, [this] { cldDate->SetDate(Clock::today()); });
    connect(btnClose, &QAbstractButton::clicked, this, &QDialog::reject);
    cldDate->OnChange = [this](QWidget *) { updateHeader(); };
    cldDate->OnDblClick = [this](QWidget *) { accept(); };
    cldDate->installEventFilter(this);
    pnlHeader->installEventFilter(this);
    cldDate->SetDate(Clock::today());
    cldDate->setFocus();
    updateHeader();
}

void TDateDialog::updateHeader()
{
    pnlHeader->setText((NCalendarNames::ShortMonthName(cldDate->Month()) + u' '
                        + QString::number(cldDate->Year()))
                           .toUpper());
}

bool TDateDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cldDate && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    if (watched == pnlHeader) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            move(mouse->globalPosition().toPoint() - m_dragOffset);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TDateDialog::SelectDate(QDate &date)
{
    TDateDialog dialog;
    if (Zemora::execModal(dialog) != QDialog::Accepted)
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
    edit->setModified(true);
    return true;
}
