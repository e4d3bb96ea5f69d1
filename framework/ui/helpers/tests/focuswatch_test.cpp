/*
 * Tests that TNFocusWatch calls its callback once when the focus moves from a watched box to
 * another widget of the same window. The fixture counts the calls while the test moves the focus
 * by Tab key or setFocus(). The watch decides only when events are processed, so each step runs
 * processEvents() before checking the final count.
 */
#include "ui/helpers/nfocuswatch.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
struct Window
{
    QWidget window;
    QWidget *box = new QWidget(&window);
    QLineEdit *first = new QLineEdit(box);
    QLineEdit *last = new QLineEdit(box);
    QLineEdit *outside = new QLineEdit(&window);
    int exits = 0;

    Window()
    {
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(first);
        boxLayout->addWidget(last);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(outside);
        // The box is watched, so `first` and `last` are inside the subtree and `outside` is not.
        new TNFocusWatch(box, [this] { ++exits; });
        window.show();
        // Focus changes take effect only in an active window, so it is activated before the test
        // starts.
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
};
} // namespace

TEST(FocusWatch, FiresOnceWhenTheFocusLeftTheSubtreeForGood)
{
    Window w;
    w.first->setFocus();
    QTest::keyClick(w.first, Qt::Key_Tab); // inside the subtree: nothing
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.last->hasFocus());
    EXPECT_EQ(w.exits, 0);

    QTest::keyClick(w.last, Qt::Key_Tab);
    EXPECT_TRUE(w.outside->hasFocus());
    EXPECT_EQ(w.exits, 0) << "not while the moving event runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(w.exits, 1);

    // Out and back in within one event (a failed exit validation): nothing.
    w.last->setFocus();
    QCoreApplication::processEvents();
    // Both moves happen before events are processed. By the time the watch looks, the focus is
    // inside again, so the count stays at 1.
    w.outside->setFocus();
    w.last->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.exits, 1);

    // To no widget at all: nothing.
    w.last->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.exits, 1);

    // Into another window: nothing.
    QWidget other;
    auto *edit = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.last->hasFocus());
    EXPECT_EQ(w.exits, 1);
}
