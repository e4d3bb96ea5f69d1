/*
 * Asks a question in a modal band and returns the button chosen. ShowSystemDialog builds a box,
 * fills in header, text and option, runs it and reads the result. The buttons are created once
 * without a meaning; showEvent lays them out for the current option, and a click translates the
 * button's position into a result for that same option. Closing the box without a button leaves
 * drNone.
 */
#include "ui/forms/nsystemdialog.h"

#include "core/common/ni18n.h"
#include "ui/forms/nbasedialogform.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

TSystemDialog::TSystemDialog(QWidget *owner) : TBaseSystemDialogForm(owner)
{
    setObjectName(QStringLiteral("SystemDialog"));
    sttMessage = new QLabel(pnlBaseClient);
    sttMessage->setObjectName(QStringLiteral("sttMessage"));
    sttMessage->setFont(DialogFont(15));
    sttMessage->setWordWrap(true);
    QPalette white = sttMessage->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    sttMessage->setPalette(white);
    bvlSpacer = new QWidget(pnlBaseClient);
    bvlSpacer->setObjectName(QStringLiteral("bvlSpacer"));
    bvlSpacer->setFixedHeight(9);
    auto *l = new QVBoxLayout(pnlBaseClient);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(sttMessage, 1);
    l->addWidget(bvlSpacer);

    // Pointers to the members let one loop create the buttons and still fill the named fields,
    // left to right.
    TNTilePushButton **buttons[3] = {&btnLeft, &btnMid, &btnRight};
    const char *names[3] = {"btnLeft", "btnMid", "btnRight"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new TNTilePushButton(pnlBaseBottom);
        StyleStripButton(b, names[i]);
        b->move(0, 9);
        // The index is captured by value, one per button, while FDialogOption is read at click
        // time, so an option set after construction counts. The result is stored before close()
        // ends the modal run.
        connect(b, &QPushButton::clicked, this, [this, i] {
            FDialogResult = TDialogButtons::ResultOf(FDialogOption, i);
            close();
        });
        *buttons[i] = b;
    }

    LoadTexts();
    // The slots are fixed as Yes, No, Cancel, OK, and TDialogButtons::Arrange receives the array
    // in that order.
    const QString table = QStringLiteral("NSYSTEMDIALOG");
    FCaptions[0] = Ti18n::Read(table, QStringLiteral("SBtnYes"));
    FCaptions[1] = Ti18n::Read(table, QStringLiteral("SBtnNo"));
    FCaptions[2] = Ti18n::Read(table, QStringLiteral("SBtnCancel"));
    FCaptions[3] = Ti18n::Read(table, QStringLiteral("SBtnOk"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    ApplyScheme(TTileColorScheme::tiOcean);
    setFixedHeight(DesignHeight);
    ArrangeDialog();
}

QString TSystemDialog::describedHeader() const
{
    return pnlBaseTop->Caption();
}

void TSystemDialog::SetDialogText(const QString &text)
{
    FText = text;
    // replace() edits in place, so it works on a copy and describedText() still returns the text
    // as given.
    QString shown = text;
    sttMessage->setText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // Starts from DesignHeight each time, so a second text does not add to the first one's growth;
    // a text height of 40 gives 165.
    setFixedHeight(DesignHeight + DialogHeightFor(text, sttMessage->font(), 800, 0));
    ArrangeDialog();
}

// Arranging waits until here because the option and default button are set after the constructor.
// The buttons land at 481, 583 and 685 within the strip.
void TSystemDialog::showEvent(QShowEvent *event)
{
    // Positions are given on the 800-px panel; the strip starts at its 10-px border.
    const int x[3] = {491 - 10, 593 - 10, 695 - 10};
    QPushButton *const buttons[3] = {btnLeft, btnMid, btnRight};
    TDialogButtons::Arrange(FDialogOption, FDefaultButton, buttons, FCaptions, x, this);
    TBaseSystemDialogForm::showEvent(event);
}

TDialogResult ShowSystemDialog(const QString &text, const QString &header, TDialogOption option,
                               TDefaultButton defaultButton)
{
    TDialogResult result = drNone;
    {
        auto box = std::make_unique<TSystemDialog>();
        box->SetDefaultButton(defaultButton);
        box->SetDialogHeader(header);
        box->SetDialogText(text);
        box->SetDialogOption(option);
        box->ShowModal();
        result = box->DialogResult();
    }
    QCoreApplication::processEvents();
    return result;
}
