#pragma once

// The demo's super user in the program's main window, over the client's demo set.
#include "app/tests/menuwalk.h"

#include "core/validation/nkeyprovider.h"
#include "ui/browse/nbrowse.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <QAbstractButton>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>

// Shows the pages that hold `w`; whether it can then take keys.
inline bool Reach(QWidget *w)
{
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(p)) {
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
    }
    if (!w->isVisible() || !w->isEnabled())
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return !memo->isReadOnly();
    return true;
}

// The demo's super user (the README's logins) in store 2, whose PDVs, POS machines, card links
// and fiscal printers the demo holds.
constexpr int DemoSuperUser = 999;
constexpr int DemoStore = 2;

// The demo's super user in the main window, over the demo set loaded once into the binary's
// database.
class DemoFixture : public MenuWalkFixture
{
protected:
    static void SetUpTestSuite()
    {
        static const bool loaded = [] {
            CentralDb::loadDemoSets(CentralDb::instance().name(),
                                    TestEnv::sourceDir() + QStringLiteral("/db/central"));
            return true;
        }();
        Q_UNUSED(loaded);
    }
    void SetUp() override
    {
        // The demo set alone: no test catalogue, no test user beside the shell's own.
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoginAs(DemoSuperUser, DemoStore));
        ShowMainWindow();
    }

    static bool shownAndEnabled(const QWidget *w) { return w && w->isVisible() && w->isEnabled(); }

    // The code edits of the search panel that browse a list, in their order (the unit's first).
    static QList<TNKeyEdit *> searchEdits(QWidget &panel)
    {
        QList<TNKeyEdit *> edits;
        for (TNKeyEdit *edit : panel.findChildren<TNKeyEdit *>()) {
            auto *button = edit->findChild<QAbstractButton *>(QStringLiteral("Button"));
            if (shownAndEnabled(edit) && button && button->isVisible())
                edits << edit;
        }
        return edits;
    }

    // Clicks the list button of `edit` and chooses the list's first row; the rows listed, or -1
    // when no list was shown.
    int chooseFirst(TNKeyEdit *edit)
    {
        int listed = -1;
        presenter->push([&listed](QWidget &w) {
            auto *browse = dynamic_cast<TNFBrowse *>(&w);
            if (!browse)
                return;
            listed = browse->grdBrowse->model()->rowCount();
            if (listed > 0) {
                browse->grdBrowse->selectRow(0);
                QTest::mouseClick(browse->btnOk, Qt::LeftButton);
            }
        });
        QTest::mouseClick(edit->findChild<QAbstractButton *>(QStringLiteral("Button")),
                          Qt::LeftButton);
        letEventsRun();
        return listed;
    }

    // The search filled as its user fills it: the unit typed (the demo's store), an empty period
    // the demo's last week, each empty code the first row its list offers; then Enter in the
    // last code, clicked first (the window the list closed gives the keyboard back). A code the
    // search asks for next is filled and searched the same way. The codes searched go to `key`;
    // false with the reason in `failure` when a code's list offered no row.
    bool searchFirstRecord(QWidget &panel, QAbstractButton *editButton, QStringList &key,
                           QString &failure)
    {
        const auto typeInto = [this](QLineEdit *edit, const QString &text) {
            showActive(*window);
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
            QTest::keyClicks(edit, text);
        };
        const QDate today = QDate::currentDate();
        int dates = 0;
        for (QLineEdit *edit : panel.findChildren<QLineEdit *>()) {
            if (!shownAndEnabled(edit) || !QString(edit->text()).remove(u'/').trimmed().isEmpty())
                continue;
            if (edit->objectName() == QLatin1String("FEditUnit"))
                typeInto(edit, QString::number(DemoStore));
            else if (dynamic_cast<TNDateEdit *>(edit))
                typeInto(edit, (dates++ ? today : today.addDays(-7)).toString(u"ddMMyyyy"));
        }
        const QList<TNKeyEdit *> edits = searchEdits(panel);
        if (edits.isEmpty()) {
            failure = QStringLiteral("no code of the search takes a value from a list");
            return false;
        }
        const auto fill = [&](TNKeyEdit *edit) {
            if (edit->Text().trimmed().isEmpty()) {
                const qsizetype shown = presenter->records().size();
                if (chooseFirst(edit) <= 0) {
                    failure = QStringLiteral("the list of %1 shows no demo record; shown: %2")
                                  .arg(edit->objectName(), windowsShown(shown).join(u'|'));
                    return false;
                }
            }
            key << edit->Text();
            return true;
        };
        for (TNKeyEdit *edit : edits)
            if (!fill(edit))
                return false;
        TNKeyEdit *last = edits.last();
        for (int round = 0; round < 4 && !editButton->isEnabled(); ++round) {
            showActive(*window);
            QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(4, last->height() / 2));
            QTest::keyClick(last, Qt::Key_Return);
            letEventsRun();
            auto *next = dynamic_cast<TNKeyEdit *>(QApplication::focusWidget());
            if (!next || next == last || !panel.isAncestorOf(next) || !next->isVisible())
                break;
            if (!fill(next))
                return false;
            last = next;
        }
        return true;
    }
};
