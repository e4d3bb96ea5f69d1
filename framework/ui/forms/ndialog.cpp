/*
 * Asks the user a question with one to three buttons and reports the answer. ShowDialog sets every
 * property before ShowModal, because the buttons get their captions, places and focus only in
 * showEvent, from the option and default stored by then. A button keeps its slot number, 0 to 2,
 * wherever it is placed; the focus table, the click handler and ResultOf all rely on that number.
 * ShowAlertDialog builds on ShowDialog and afterwards moves the focus to a control.
 */
#include "ui/forms/ndialog.h"

#include "core/common/ni18n.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

#include <memory>

namespace TDialogButtons {

// Rows follow TDialogOption and columns TDefaultButton, so both enums must keep their order and a
// new value needs its own row or column. A default that the option lacks gives -1, as dbOk does
// with doYesNo. dbDefault with doYesNoCancel gives 1, which is No, not Cancel in slot 2.
int FocusIndex(TDialogOption option, TDefaultButton def)
{
    static const int table[4][5] = {
        //  dbOk dbCancel dbYes dbNo dbDefault
        {0, -1, -1, -1, 0}, // doOk
        {0, 1, -1, -1, 1},  // doOkCancel
        {-1, -1, 0, 1, 1},  // doYesNo
        {-1, 2, 0, 1, 1},   // doYesNoCancel
    };
    return table[option][def];
}

// Slot 1 means No when the option has a Yes button and Cancel with doOkCancel. Slot 2 is visible
// only with doYesNoCancel and takes the default branch.
TDialogResult ResultOf(TDialogOption option, int index)
{
    const bool yesNo = option == doYesNo || option == doYesNoCancel;
    switch (index) {
    case 0:
        return yesNo ? drYes : drOk;
    case 1:
        return yesNo ? drNo : drCancel;
    default:
        return drCancel;
    }
}

void Arrange(TDialogOption option, TDefaultButton def, QPushButton *const buttons[3],
             const QString captions[4], const int x[3], QWidget *noFocus)
{
    // These values index captions, so their order must match the one in which LoadTexts fills
    // FCaptions.
    enum { Yes, No, Cancel, Ok };
    struct Slot
    {
        int caption;
        int x;
    };
    // Per option: caption and left edge of each visible button, left to right.
    QList<Slot> places;
    switch (option) {
    case doOk:
        places = {{Ok, x[2]}};
        break;
    case doOkCancel:
        places = {{Ok, x[1]}, {Cancel, x[2]}};
        break;
    case doYesNo:
        places = {{Yes, x[1]}, {No, x[2]}};
        break;
    case doYesNoCancel:
        places = {{Yes, x[0]}, {No, x[1]}, {Cancel, x[2]}};
        break;
    }
    // Slots fill from 0 while places end at the right: with doOk, buttons[0] stands at x[2] and
    // the other two are hidden. Only the left edge changes; the top stays as the constructor set
    // it.
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = buttons[i];
        if (i < places.size()) {
            b->setText(captions[places[i].caption]);
            b->move(places[i].x, b->y());
            b->show();
        } else {
            b->hide();
        }
    }
    const int focus = FocusIndex(option, def);
    if (focus >= 0)
        buttons[focus]->setFocus();
    else if (noFocus)
        noFocus->setFocus();
}

} // namespace TDialogButtons

TDialog::TDialog(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("Dialog"));
    SetTag(pnlBaseMain, SchemeTag);
    SetTag(pnlBaseBottom, SchemeTag);

    bvlClientLeft = new QWidget(pnlBaseMiddle);
    bvlClientLeft->setObjectName(QStringLiteral("bvlClientLeft"));
    bvlClientLeft->setFixedWidth(36);
    bvlClientRight = new QWidget(pnlBaseMiddle);
    bvlClientRight->setObjectName(QStringLiteral("bvlClientRight"));
    bvlClientRight->setFixedWidth(36);
    sttMessage = new QLabel(pnlBaseMiddle);
    sttMessage->setObjectName(QStringLiteral("sttMessage"));
    sttMessage->setFont(DialogFont(15));
    sttMessage->setWordWrap(true);
    sttMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette white = sttMessage->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    sttMessage->setPalette(white);
    auto *middle = new QHBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(0, 8, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(bvlClientLeft);
    middle->addWidget(sttMessage, 1);
    middle->addWidget(bvlClientRight);

    // The strip is 760 px wide inside the body; buttons are placed by TDialogButtons.
    const int stripLeft = (DesignWidth - 4 - 760) / 2;
    // stripLeft is (784 - 4 - 760) / 2 = 10. The array holds the addresses of the members so that
    // the loop can fill them; the buttons lie on top of each other until showEvent spreads them.
    TNTilePushButton **buttons[3] = {&btnLeft, &btnMid, &btnRight};
    const char *names[3] = {"btnLeft", "btnMid", "btnRight"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new TNTilePushButton(pnlBaseBottom);
        StyleStripButton(b, names[i]);
        b->move(stripLeft, 6);
        // The slot number is captured by value and stays valid when Arrange moves the button.
        connect(b, &QPushButton::clicked, this, [this, i] { ButtonClick(i); });
        *buttons[i] = b;
    }

    FormCreate();
    setFixedSize(DesignWidth, DesignHeight);
    setWindowTitle(QGuiApplication::applicationDisplayName());
}

// New captions reach the buttons at the next showEvent, not here.
void TDialog::LoadTexts()
{
    FCaptions[0] = Ti18n::Read(QStringLiteral("NDIALOG"), QStringLiteral("SBtnYes"));
    FCaptions[1] = Ti18n::Read(QStringLiteral("NDIALOG"), QStringLiteral("SBtnNo"));
    FCaptions[2] = Ti18n::Read(QStringLiteral("NDIALOG"), QStringLiteral("SBtnCancel"));
    FCaptions[3] = Ti18n::Read(QStringLiteral("NDIALOG"), QStringLiteral("SBtnOk"));
}

void TDialog::SetDialogImage(TDialogImage value)
{
    if (value == FDialogImage)
        return;
    FDialogImage = value;
    static const char *names[4] = {"DLG_INFO", "DLG_WARN", "DLG_QUEST", "DLG_STOP"};
    // The names cover the first four enum values only; diDefault and diNone lie beyond diStop and
    // pass an empty name. ShowDialog replaces diDefault before it gets here.
    if (value <= diStop)
        SetDialogIcon(QString::fromLatin1(names[value]));
    else
        SetDialogIcon(QString());
}

void TDialog::SetDialogText(const QString &text)
{
    FText = text;
    QString shown = text;
    // Pairs must be replaced first; otherwise each "\r\n" would turn into two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    sttMessage->setText(shown);
    setFixedHeight(DialogHeightFor(text, sttMessage->font(), DesignWidth, DesignHeight));
}

void TDialog::showEvent(QShowEvent *event)
{
    // Left edges within the strip, 102 px apart; with stripLeft = 10 they become 470, 572 and 674
    // in the body.
    const int x[3] = {460, 562, 664};
    const int stripLeft = (DesignWidth - 4 - 760) / 2;
    const int shifted[3] = {x[0] + stripLeft, x[1] + stripLeft, x[2] + stripLeft};
    QPushButton *const buttons[3] = {btnLeft, btnMid, btnRight};
    TDialogButtons::Arrange(FDialogOption, FDefaultButton, buttons, FCaptions, shifted, this);
    // Runs after ShowModal has placed the box on its owner and overrides that position with the
    // centre of the screen.
    if (const QScreen *s = screen())
        move(s->geometry().center() - rect().center());
    TBaseDialogForm::showEvent(event);
}

void TDialog::ButtonClick(int index)
{
    // The answer travels in FDialogResult, not in the value ShowModal returns. It is stored first
    // because close() hides the box, which ends the modal loop.
    FDialogResult = TDialogButtons::ResultOf(FDialogOption, index);
    close();
}

TDialogResult ShowDialog(const QString &text, const QString &header, TDialogOption option,
                         TDialogImage image, TDefaultButton defaultButton, TDialogStyle style)
{
    TDialogResult result = drNone;
    {
        auto box = std::make_unique<TDialog>();
        box->SetDefaultButton(defaultButton);
        box->SetDialogStyle(style);
        box->SetDialogHeader(header);
        box->SetDialogText(text);
        box->SetDialogOption(option);
        if (image != diDefault)
            box->SetDialogImage(image);
        else
            box->SetDialogImage(option == doOk ? diInformation : diQuestion);
        box->ShowModal();
        // Read while the box still exists; the end of this block destroys it before pending events
        // run.
        result = box->DialogResult();
    }
    QCoreApplication::processEvents();
    return result;
}

void FocusControlSafely(QWidget *control)
{
    if (!control)
        return;
    try {
        QWidget *form = control->window();
        // Returning here also leaves the window inactive, so a control that cannot take the focus
        // does not bring its form forward.
        if (!control->isEnabled() || control->focusPolicy() == Qt::NoFocus)
            return;
        if (form->isVisible() && form->isEnabled())
            form->activateWindow();
        control->setFocus(Qt::OtherFocusReason);
    } catch (...) {
    }
}

void ShowAlertDialog(const QString &text, const QString &header, int kind, QWidget *focusControl,
                     TDefaultButton defaultButton)
{
    // Every kind other than 1 shows the warning icon, and the answer is dropped. The focus moves
    // only after the modal box is gone, since the box holds the keyboard while it is open.
    ShowDialog(text, header, doOk, kind == 1 ? diStop : diWarning, defaultButton, dsDefault);
    FocusControlSafely(focusControl);
    QCoreApplication::processEvents();
}
