#include "ui/forms/modalpresenter.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A dialog that takes its size when shown (as the lookups take the screen's size less a
// margin), at the place it was given before.
class SizedOnShow : public QDialog
{
public:
    QSize onShow;

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        if (onShow.isValid())
            resize(onShow);
    }
};

QString Describe(const QRect &r)
{
    return QStringLiteral("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Every modal window shown by the program's application lies inside the screen's available
// area: moved in, and made to fit when larger, also when it sizes itself as it shows.
TEST(WindowPlacement, ShownWindowsLieInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        QPoint at;
        QSize size, onShow;
    };
    const Case cases[] = {
        {"past the right and bottom edges", area.bottomRight() - QPoint(100, 50), {300, 200}, {}},
        {"past the left and top edges", area.topLeft() - QPoint(80, 60), {300, 200}, {}},
        {"sized on show past the edges", area.center(), {200, 100}, area.size() - QSize(100, 100)},
        {"larger than the screen", area.topLeft(), area.size() + QSize(200, 150), {}},
        {"larger and with a larger minimum",
         area.topLeft() + QPoint(40, 40),
         area.size() + QSize(50, 50),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Zemora::ScriptedPresenter presenter;
        SizedOnShow dialog;
        dialog.onShow = c.onShow;
        dialog.move(c.at);
        dialog.resize(c.size);
        if (QLatin1String(c.name).contains(QLatin1String("minimum")))
            dialog.setMinimumSize(c.size);
        Zemora::execModal(dialog);
        ASSERT_EQ(presenter.records().size(), 1);
        const Zemora::ModalRecord &shown = presenter.records()[0];
        EXPECT_EQ(shown.screenArea, area);
        EXPECT_TRUE(area.contains(shown.frame))
            << Describe(shown.frame).toStdString() << " in " << Describe(area).toStdString();
        if (c.onShow.isValid()) {
            EXPECT_EQ(shown.frame.size() - QSize(dialog.frameGeometry().size() - dialog.size()),
                      c.onShow);
        }
    }
}

// A window shown without a modal loop (a form of its own, a lookup shown and left open) is
// placed the same way when shown, and again when resized past the screen while shown.
TEST(WindowPlacement, NonModalWindowsLieInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        QPoint at;
        QSize size, onShow, later;
    };
    const Case cases[] = {
        {"past the right and bottom edges",
         area.bottomRight() - QPoint(100, 50),
         {300, 200},
         {},
         {}},
        {"past the left and top edges", area.topLeft() - QPoint(80, 60), {300, 200}, {}, {}},
        {"sized on show past the edges",
         area.center(),
         {200, 100},
         area.size() - QSize(100, 100),
         {}},
        {"larger than the screen", area.topLeft(), area.size() + QSize(200, 150), {}, {}},
        {"resized past the screen while shown",
         area.topLeft() + QPoint(40, 40),
         {300, 200},
         {},
         area.size() + QSize(300, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SizedOnShow window;
        window.onShow = c.onShow;
        window.move(c.at);
        window.resize(c.size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (c.later.isValid())
            window.resize(c.later);
        EXPECT_FALSE(window.isModal());
        // A resize may come back through the platform: inside the area once it did.
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window.frameGeometry()); }, 30000))
            << Describe(window.frameGeometry()).toStdString() << " in "
            << Describe(area).toStdString();
        if (c.onShow.isValid()) {
            EXPECT_EQ(window.size(), c.onShow);
        }
    }
}

} // namespace
