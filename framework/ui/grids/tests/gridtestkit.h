#pragma once

#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QWidget>

#include <ostream>

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A top-level window made active, so that focus changes deliver their events.
struct GridWindow : QWidget
{
    GridWindow() { resize(500, 300); }
    void showActive()
    {
        show();
        activateWindow();
        QApplication::setActiveWindow(this);
        QCoreApplication::processEvents();
    }
};

// The colour the view painted near the left edge of a row's first cell, clear of its text.
inline QColor rowColour(QTableView &view, int row)
{
    const QImage image = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(view.model()->index(row, 0));
    return image.pixelColor(cell.left() + 1, cell.center().y());
}
