#include "ui/forms/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Zemora {

namespace {

bool placedByItself(const QWidget &window)
{
    const Qt::WindowType type = window.windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop ||
           window.windowState().testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen);
}

// The screen the window is on: the one under its centre, else its own, else the primary one.
QScreen *screenOf(const QWidget &window)
{
    if (QScreen *s = QGuiApplication::screenAt(window.frameGeometry().center()))
        return s;
    if (QScreen *s = window.screen())
        return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

void KeepWindowOnScreen(QWidget &window)
{
    if (!window.isWindow() || placedByItself(window))
        return;
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame around the client area (none before the window is mapped or without a window
    // manager) counts as part of the window.
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
    if (window.width() > room.width() || window.height() > room.height()) {
        window.setMinimumSize(window.minimumSize().boundedTo(room));
        window.resize(window.size().boundedTo(room));
    }
    const QRect outer = window.frameGeometry();
    QPoint at = outer.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    if (at != outer.topLeft())
        window.move(at);
}

} // namespace Zemora
