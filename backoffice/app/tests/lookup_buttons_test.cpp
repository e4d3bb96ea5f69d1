// Every lookup button a registered form shows opens its list. The buttons inside the form's
// edits are clicked as a user clicks them (the super user, to whom each form offers all it has),
// in tab order, on a blank edit (one holding a value opens nothing), on every page of the form's
// page controls, while the form is as opened and again on each new record it offers, or each
// record it edits where it offers none (a data-aware edit's button acts only while its record is
// edited). The click moves the focus into its edit, so the field left runs its check: the user
// takes the first row of each list (each line of a chooser in turn, with the buttons its value
// makes usable) and fills a required field before going on, or leaves it with Up. A click opened
// its list when it showed a window (the list, a chooser, the calendar), the message that the list
// has no rows, a popup or a file dialog; a click that showed nothing, or only another message, is
// a fault of its button.
#include "app/tests/menuwalk.h"

#include "core/common/ni18n.h"
#include "core/validation/nkeyprovider.h"
#include "ui/browse/nbrowse.h"
#include "ui/browse/nselect.h"
#include "ui/edits/ndatedialog.h"
#include "ui/edits/ndbctrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include <string>

namespace {

class LookupButtonsTest : public MenuWalkFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override { SetUpAsSuperUser(); }

    // The walk over `form`: as opened, then each new record it offers (or each record it edits,
    // where it offers no new one).
    void walk(QWidget &form)
    {
        clickShown(form);
        if (!pressEach(form, QStringLiteral("FNewButton")))
            pressEach(form, QStringLiteral("FEditButton"));
    }

    // Presses each shown, enabled button of `form` named `buttonName` not pressed yet, one at a
    // time, and clicks the lookup buttons the state it leaves made usable. False when none was
    // there.
    bool pressEach(QWidget &form, const QString &buttonName)
    {
        bool pressed = false;
        for (bool more = true; more;) {
            more = false;
            for (auto *b : form.findChildren<QAbstractButton *>(buttonName)) {
                if (!b->isVisible() || !b->isEnabled() || statesPressed.contains(b))
                    continue;
                statesPressed.insert(b);
                if (!form.isActiveWindow())
                    showActive(*form.window());
                QTest::mouseClick(b, Qt::LeftButton);
                letEventsRun();
                clickShown(form);
                pressed = more = true;
                break;
            }
        }
        return pressed;
    }

    // Clicks the lookup buttons of `form` usable now and not clicked yet, on every page.
    void clickShown(QWidget &form)
    {
        for (qsizetype done = -1; done != clicked.size();) {
            done = clicked.size();
            clickButtonsOf(form);
            walkPages(form, form);
        }
    }

    // The pages of each page control in `scope` not nested in another one inside it, one by
    // one, and the page controls nested in them; each control gets its page back.
    void walkPages(QWidget &form, QWidget &scope)
    {
        for (QTabWidget *tabs : scope.findChildren<QTabWidget *>()) {
            if (!tabs->isVisible() || nestedPages(*tabs, scope))
                continue;
            const int shownPage = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                    continue;
                if (i != tabs->currentIndex())
                    selectPage(*tabs, i);
                if (tabs->currentIndex() != i) {
                    faults << form.objectName() + u'.' + tabs->objectName() +
                                  QStringLiteral(": page %1 not reached").arg(i);
                    continue;
                }
                clickButtonsOf(form);
                walkPages(form, *tabs->widget(i));
            }
            if (tabs->currentIndex() != shownPage)
                selectPage(*tabs, shownPage);
        }
    }

    static bool nestedPages(const QWidget &tabs, const QWidget &scope)
    {
        for (const QWidget *w = tabs.parentWidget(); w && w != &scope; w = w->parentWidget())
            if (qobject_cast<const QTabWidget *>(w))
                return true;
        return false;
    }

    void selectPage(QTabWidget &tabs, int index)
    {
        if (!tabs.window()->isActiveWindow())
            showActive(*tabs.window());
        QTabBar *bar = tabs.tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        letEventsRun();
    }

    // The edits of `form` in tab order, then those out of the chain.
    static QList<QLineEdit *> editsInTabOrder(QWidget &form)
    {
        QList<QLineEdit *> edits;
        const QList<QLineEdit *> all = form.findChildren<QLineEdit *>();
        for (QWidget *w = form.nextInFocusChain(); w && w != &form; w = w->nextInFocusChain()) {
            auto *edit = qobject_cast<QLineEdit *>(w);
            if (edit && all.contains(edit) && !edits.contains(edit))
                edits << edit;
        }
        for (QLineEdit *edit : all)
            if (!edits.contains(edit))
                edits << edit;
        return edits;
    }

    // A data-aware edit's button acts only while its record is edited.
    static bool usable(const QLineEdit &edit, const QAbstractButton &button)
    {
        if (!button.isVisible() || !button.isEnabled() || !edit.isEnabled())
            return false;
        const auto *dataAware = dynamic_cast<const TNCustomDBEdit *>(&edit);
        return !dataAware || dataAware->Editing();
    }

    void clickButtonsOf(QWidget &form)
    {
        for (QLineEdit *edit : editsInTabOrder(form)) {
            for (QAbstractButton *button : edit->findChildren<QAbstractButton *>()) {
                if (!usable(*edit, *button) || clicked.contains(button))
                    continue;
                clicked.insert(button);
                QObject::connect(button, &QObject::destroyed, &watcher,
                                 [this, button] { clicked.remove(button); });
                const QString name = form.objectName() + u'.' + edit->objectName();
                QString fault = click(*edit, *button);
                // Each line of a chooser, left with Tab, with the buttons its value makes usable.
                const int lines = chooserLines;
                for (int row = 0; row < lines && fault.isEmpty(); ++row) {
                    if (row > 0)
                        fault = click(*edit, *button, row);
                    QTest::keyClick(edit, Qt::Key_Tab);
                    letEventsRun();
                    clickButtonsOf(form);
                }
                if (!fault.isEmpty())
                    faults << name + QStringLiteral(": ") + fault;
            }
        }
    }

    // Takes row `row` of a list as a user does (the first of a key's list); other windows close
    // unanswered. Notes how many lines a chooser offered.
    void chooseRow(QWidget &window, int row)
    {
        if (auto *browse = dynamic_cast<TNFBrowse *>(&window)) {
            QTest::mouseClick(browse->btnOk, Qt::LeftButton);
        } else if (auto *select = dynamic_cast<TNFSelect *>(&window)) {
            chooserLines = select->lstItems->count();
            select->lstItems->setCurrentRow(row);
            QTest::keyClick(select->lstItems, Qt::Key_Return);
        } else if (dynamic_cast<TDateDialog *>(&window)) {
            QTest::keyClick(&window, Qt::Key_Return);
        }
    }

    // Clicks `button`; a list it opens is answered with row `row`.
    void clickChoosing(QAbstractButton &button, int row = 0)
    {
        choosing = true;
        chooserLines = 0;
        presenter->push([this, row](QWidget &w) {
            if (choosing)
                chooseRow(w, row);
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        letEventsRun();
        choosing = false;
    }

    // Clicks `button` of `edit`; what is wrong with what it showed ("" when it opened a list).
    QString click(QLineEdit &edit, QAbstractButton &button, int row = 0)
    {
        if (!enter(edit)) {
            QWidget *focus = QApplication::focusWidget();
            return QStringLiteral("not reached, the focus kept by ") +
                   (focus ? focus->objectName() : QStringLiteral("no control"));
        }
        const QString text = edit.text();
        setQuietly(edit, QString());
        QSet<QWidget *> before;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before.insert(w);
        const qsizetype records = presenter->records().size();
        const qsizetype files = presenter->fileRequests().size();
        clickChoosing(button, row);
        bool opened = presenter->fileRequests().size() > files;
        QStringList messages;
        for (qsizetype i = records; i < presenter->records().size(); ++i) {
            const QString &message = presenter->records()[i].text;
            if (message.isEmpty() || message == noRows)
                opened = true;
            else
                messages << message;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !before.contains(w)) {
                opened = true;
                w->close();
            }
        }
        letEventsRun();
        if (edit.text().isEmpty())
            setQuietly(edit, text);
        if (opened)
            return {};
        return messages.isEmpty() ? QStringLiteral("opens nothing")
                                  : QStringLiteral("shows only ") + messages.join(u'|');
    }

    // Clicks into `edit` as a user does; a field before it that its check keeps the focus in
    // is filled first, or left with Up (which leaves a field unchecked). Whether `edit` got the
    // focus.
    bool enter(QLineEdit &edit)
    {
        for (int attempt = 0; attempt < 3 && !edit.hasFocus(); ++attempt) {
            if (!edit.isActiveWindow())
                showActive(*edit.window());
            QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(2, edit.height() / 2));
            letEventsRun();
            auto *kept = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (edit.hasFocus() || !kept || kept->window() != edit.window())
                break;
            if (attempt == 0) {
                fillIn(*kept);
            } else {
                QTest::keyClick(kept, Qt::Key_Up);
                letEventsRun();
            }
        }
        return edit.hasFocus();
    }

    // Fills the focused `edit` as a user does before leaving it: from the first row of its
    // list, or typed.
    void fillIn(QLineEdit &edit)
    {
        QAbstractButton *button = edit.findChild<QAbstractButton *>();
        if (button && usable(edit, *button)) {
            clickChoosing(*button);
            if (!edit.text().trimmed().isEmpty())
                return;
        }
        if (edit.isReadOnly())
            return;
        edit.selectAll();
        QTest::keyClicks(&edit, QStringLiteral("11111111"));
        letEventsRun();
    }

    static void setQuietly(QLineEdit &edit, const QString &text)
    {
        const QSignalBlocker quiet(&edit);
        edit.setText(text);
    }

    const QString noRows = Ti18n::Read(QStringLiteral("NBROWSE"), QStringLiteral("SNoDataFound"));
    QSet<QAbstractButton *> clicked, statesPressed; // a button freed is forgotten
    QObject watcher;
    QStringList faults;
    bool choosing = false;
    int chooserLines = 0;
};

TEST_P(LookupButtonsTest, EachShownButtonOpensItsList)
{
    const QString className = QString::fromStdString(GetParam());
    const TMenuEntry *entry = MenuEntryOf(className);
    bool modalShown = false;
    if (entry && (entry->Flags & mfModal)) {
        presenter->push([&](QWidget &w) {
            if (w.objectName() != className.mid(1))
                return;
            modalShown = true;
            walk(w);
        });
    }
    openAsUser(className, entry);
    if (HasFatalFailure())
        return;
    if (TNForm *task = window->FormOf(className))
        walk(*task);
    else
        EXPECT_TRUE(modalShown) << "neither opened in the main window nor shown modally";

    EXPECT_TRUE(faults.isEmpty()) << "lookup buttons that open no list:\n"
                                  << faults.join(u'\n').toStdString();
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Registered, LookupButtonsTest, ::testing::ValuesIn(RegisteredClasses()),
                         FormClassName);

} // namespace
