#pragma once

#include <QAbstractButton>
#include <QTest>

#include <functional>

// Processes events until `condition` holds; false after `ms` milliseconds.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 30000)
{
    return QTest::qWaitFor(condition, ms);
}

inline void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}
