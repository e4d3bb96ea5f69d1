// On a display without a window manager nobody else gives the keyboard back when a modal window
// closes: the program does, to the window that had it, also when a second modal window opens
// as the first one closes (an error shown as a confirmation closes).
#include "ui/forms/modalpresenter.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Accepts `dialog` from its own modal loop as soon as it is the active window.
void AcceptOnceActive(QDialog &dialog)
{
    auto *poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll] {
        if (dialog.isActiveWindow()) {
            poll->stop();
            dialog.accept();
        }
    });
    poll->start(10);
}

QString ActiveWindowName()
{
    QWidget *active = QApplication::activeWindow();
    return active ? active->objectName() : QStringLiteral("none");
}

TEST(ModalKeyboardTest, ASecondModalOpenedAsTheFirstClosesLeavesTheKeyboardWhereItWas)
{
    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    auto *edit = new QLineEdit(&main);
    main.resize(320, 200);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 30000));
    edit->setFocus();

    QDialog confirm;
    QDialog error;
    confirm.setObjectName(QStringLiteral("confirm"));
    error.setObjectName(QStringLiteral("error"));
    AcceptOnceActive(confirm);
    AcceptOnceActive(error);
    EXPECT_EQ(Zemora::execModal(confirm), QDialog::Accepted);
    // No event handled in between: the keyboard is still on its way back to the main window.
    EXPECT_EQ(Zemora::execModal(error), QDialog::Accepted);

    EXPECT_TRUE(QTest::qWaitFor([&] { return main.isActiveWindow() && edit->hasFocus(); }, 30000))
        << "active window: " << ActiveWindowName().toStdString();
}

} // namespace
