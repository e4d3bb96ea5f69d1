/*
 * Sets the locale that later default-constructed QLocale objects take, and a 9-point font for the
 * application.
 */
#include "ui/zemoraui.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

namespace ZemoraUi {
void applyApplicationDefaults(QApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    app.setFont(font);
}
} // namespace ZemoraUi
