// Every window the program opens lies inside the available area of the screen it runs on: the
// main window, each registered form opened as a user opens it, the windows its opening shows,
// and the lookup behind each button of its edits (the search panels' lookups among them),
// modal or not. Registered with CTest on a 1024×768 screen as well.
#include "app/tests/menuwalk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>

#include <string>

namespace {

QString Describe(const QRect &r)
{
    return QStringLiteral("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

class WindowPlacementTest : public MenuWalkFixture,
                            public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        // The screen CTest asked for, when it asked for one.
        const QByteArray wanted = qgetenv("ZEMORA_TEST_SCREEN");
        if (!wanted.isEmpty()) {
            const QSize size = QGuiApplication::primaryScreen()->size();
            ASSERT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                      QString::fromLatin1(wanted));
        }
        BusinessFixture::SetUp();
        if (HasFatalFailure())
            return;
        LoginWithEveryMenuItem();
        if (HasFatalFailure())
            return;
        ShowMainWindow();
    }

    // The modal windows shown since `from` that did not lie inside their screen's available
    // area when shown.
    QStringList modalsOutside(qsizetype from) const
    {
        QStringList found;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = from; i < records.size(); ++i) {
            const Zemora::ModalRecord &r = records[i];
            if (r.screenArea.isEmpty() || !r.screenArea.contains(r.frame))
                found << r.className + u' ' + r.header + QStringLiteral(": ") + Describe(r.frame) +
                             QStringLiteral(" in ") + Describe(r.screenArea);
        }
        return found;
    }

    // The windows shown now (modal or not) that do not lie inside their screen's available
    // area; popups and tool tips place themselves.
    static QStringList shownOutside()
    {
        QStringList found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            if (!w->isVisible() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
                continue;
            const QRect area = w->screen() ? w->screen()->availableGeometry() : QRect();
            if (area.isEmpty() || !area.contains(w->frameGeometry()))
                found << QString::fromLatin1(w->metaObject()->className()) + u' ' +
                             w->objectName() + QStringLiteral(": ") + Describe(w->frameGeometry()) +
                             QStringLiteral(" in ") + Describe(area);
        }
        return found;
    }

    // Clicks each enabled button of `form`'s visible edits, as a user opens their lookups; the
    // windows shown meanwhile are noted in `outside`.
    void openLookups(QWidget &form, QStringList &outside)
    {
        for (QLineEdit *edit : form.findChildren<QLineEdit *>()) {
            for (auto *button : edit->findChildren<QAbstractButton *>()) {
                if (!button->isVisible() || !button->isEnabled() || !edit->isEnabled())
                    continue;
                if (!form.isActiveWindow())
                    showActive(*form.window());
                QTest::mouseClick(button, Qt::LeftButton);
                letEventsRun();
                outside << shownOutside();
            }
        }
    }
};

TEST_P(WindowPlacementTest, FormAndItsWindowsInsideTheScreen)
{
    const QString className = QString::fromStdString(GetParam());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << "main window " << Describe(window->frameGeometry()).toStdString();

    const qsizetype before = presenter->records().size();
    const TMenuEntry *entry = MenuEntryOf(className);
    QStringList outside;
    bool modalShown = false;
    if (entry && (entry->Flags & mfModal)) {
        // Its lookups while it is shown.
        presenter->push([&](QWidget &w) {
            if (w.objectName() != className.mid(1))
                return;
            modalShown = true;
            outside << shownOutside();
            openLookups(w, outside);
        });
    }
    openAsUser(className, entry);
    if (HasFatalFailure())
        return;
    outside << shownOutside();
    if (TNForm *task = window->FormOf(className)) {
        EXPECT_TRUE(area.contains(task->mapToGlobal(task->rect().topLeft())));
        openLookups(*task, outside);
    } else {
        EXPECT_TRUE(modalShown) << "neither opened in the main window nor shown modally";
    }
    const QStringList modals = modalsOutside(before);
    EXPECT_TRUE(modals.isEmpty()) << "modal windows past the screen:\n"
                                  << modals.join(u'\n').toStdString();
    EXPECT_TRUE(outside.isEmpty()) << "windows past the screen:\n"
                                   << outside.join(u'\n').toStdString();
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Registered, WindowPlacementTest, ::testing::ValuesIn(RegisteredClasses()),
                         FormClassName);

} // namespace
