#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// A top-level window made active, so that focus changes deliver their events.
struct NumTestWindow : QWidget
{
    NumTestWindow() { resize(600, 300); }
    void showActive()
    {
        show();
        activateWindow();
        QApplication::setActiveWindow(this);
        QCoreApplication::processEvents();
    }
};

// Types `keys` into `w`: '\b' is Backspace, '\x7f' Delete, '\r' Enter, '\x1b' Esc.
inline void typeKeys(QWidget *w, const QString &keys)
{
    for (const QChar c : keys) {
        switch (c.unicode()) {
        case '\b':
            QTest::keyClick(w, Qt::Key_Backspace);
            break;
        case 0x7f:
            QTest::keyClick(w, Qt::Key_Delete);
            break;
        case '\r':
            QTest::keyClick(w, Qt::Key_Return);
            break;
        case 0x1b:
            QTest::keyClick(w, Qt::Key_Escape);
            break;
        default:
            QTest::keyClick(w, char(c.unicode()));
        }
    }
}
