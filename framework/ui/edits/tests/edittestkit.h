#pragma once

#include "ui/edits/nfieldexit.h"
#include "ui/forms/modalpresenter.h"

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>

// A top-level window made active, so that focus changes deliver their events.
struct TestWindow : QWidget
{
    TestWindow() { resize(600, 300); }
    void showActive()
    {
        show();
        activateWindow();
        QApplication::setActiveWindow(this);
        QCoreApplication::processEvents();
    }
};

// Records the protocol's events of a control as "name:event".
inline void recordProtocol(TNFieldControl &control, QStringList &log, const QString &name)
{
    control.OnEnter = [&log, name](QWidget *) { log << name + QStringLiteral(":enter"); };
    control.OnBeforeExit = [&log, name](QWidget *, bool &) {
        log << name + QStringLiteral(":beforeExit");
    };
    control.OnValidate = [&log, name](QWidget *) { log << name + QStringLiteral(":validate"); };
    control.OnExit = [&log, name](QWidget *) { log << name + QStringLiteral(":exit"); };
}

// The background colour of a widget away from its frame and text.
inline QColor backgroundOf(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() - 12, image.height() / 2);
}

inline int countOf(const QStringList &log, const QString &entry)
{
    return int(log.count(entry));
}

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
