#pragma once

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Processes events until `condition` holds; false after `ms` milliseconds.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

inline void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}
