// Texts built to break out of a statement, typed into every edit of the panel each form of the
// menu opens on, as the super user: the database comes out unchanged, no statement is refused
// as malformed and nothing reaches the error handler.
#include "app/tests/injection.h"
#include "commercial/commercial.h"
#include "fiscal_reports/fiscal_reports.h"
#include "shell/users/userforms.h"
#include "stores_pos/stores_pos.h"

#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The forms that `registerForms` adds and a menu item opens, in the main window or modally.
std::vector<std::string> MenuForms(void (*registerForms)(TFormRegistry &))
{
    TFormRegistry registry;
    registerForms(registry);
    std::vector<std::string> names;
    for (const QString &name : registry.ClassNames())
        if (MenuEntryOf(name))
            names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// The edits a user can type into on `window`, by object name.
QStringList EditableEdits(QWidget &window)
{
    QStringList names;
    for (QLineEdit *edit : window.findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() &&
            !edit->objectName().isEmpty() && !names.contains(edit->objectName()))
            names << edit->objectName();
    return names;
}

class InjectionTest : public InjectionFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    // Fails unless the last entry left no exception, no error report since `firstRecord` and no
    // statement refused as malformed.
    void expectClean(const QString &name, const QString &text, qsizetype firstRecord)
    {
        const std::string where = name.toStdString() + " <- " + text.left(60).toStdString();
        ASSERT_TRUE(exceptions.isEmpty()) << where << ": " << exceptions.join(u'|').toStdString();
        const QStringList reports = errorReports(firstRecord);
        ASSERT_TRUE(reports.isEmpty()) << where << ": " << reports.join(u'|').toStdString();
        const QStringList syntax = syntaxRefusals();
        ASSERT_TRUE(syntax.isEmpty()) << where << ": " << syntax.join(u'|').toStdString();
    }

    // Runs the menu item of the modal form `className`; `step` acts on its window while it is
    // shown. False when the window was not shown.
    bool runModal(const TMenuEntry &entry, const QString &className,
                  const std::function<void(QWidget &)> &step)
    {
        QAction *item = window->MenuItem(entry.Key);
        if (!item || !item->isEnabled())
            return false;
        // Shared with the step, which stays queued when no window was shown; `step` acts only
        // while this call waits.
        auto ran = std::make_shared<bool>(false);
        auto waiting = std::make_shared<bool>(true);
        presenter->push([this, ran, waiting, className, step](QWidget &w) {
            *ran = true;
            if (*waiting && presenter->records().last().className == className)
                step(w);
        });
        if (!QApplication::activeWindow())
            showActive(*window);
        QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
        const bool ended = QTest::qWaitFor([&] { return *ran || !exceptions.isEmpty(); }, 30000);
        letEventsRun();
        *waiting = false;
        return ended && *ran;
    }

    // Types every text into every edit of the modal form, each run of the menu item one entry.
    void walkModal(const TMenuEntry &entry, const QString &className, const QStringList &corpus)
    {
        QStringList edits;
        bool shown = false;
        ASSERT_TRUE(runModal(entry, className, [&](QWidget &w) {
            shown = true;
            edits = EditableEdits(w);
        })) << "the menu showed no window";
        ASSERT_TRUE(shown) << "the menu showed another window first";
        if (edits.isEmpty())
            GTEST_SKIP() << "no edit to type into";
        const QStringList before = TableDigests();
        ASSERT_FALSE(before.isEmpty());
        const qsizetype firstRecord = presenter->records().size();
        for (const QString &name : edits) {
            for (const QString &text : corpus) {
                bool typed = false;
                ASSERT_TRUE(runModal(entry, className, [&](QWidget &w) {
                    auto *edit = w.findChild<QLineEdit *>(name);
                    if (!edit || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
                        return;
                    typed = true;
                    TypeText(edit, text);
                    QTest::keyClick(edit, Qt::Key_Tab);
                    QWidget *target = QApplication::focusWidget();
                    QTest::keyClick(target && target->window() == &w ? target : &w, Qt::Key_Return);
                })) << "the menu did not show the form again";
                if (!typed)
                    break;
                expectClean(name, text, firstRecord);
            }
        }
        const QStringList changed = ChangedTables(before, TableDigests());
        EXPECT_TRUE(changed.isEmpty()) << "tables changed: " << changed.join(u' ').toStdString();
    }
};

TEST_P(InjectionTest, TypedTextsNeverBecomeSql)
{
    const QStringList corpus = InjectionCorpus();
    ASSERT_FALSE(corpus.isEmpty()) << "no injection corpus";
    const QString className = QString::fromStdString(GetParam());
    const TMenuEntry *entry = MenuEntryOf(className);
    ASSERT_NE(entry, nullptr);
    if (entry->Flags & mfModal) {
        walkModal(*entry, className, corpus);
        return;
    }
    TNForm *task = open(className);
    ASSERT_NE(task, nullptr) << "the menu did not open the form";
    const QStringList edits = EditableEdits(*task);
    if (edits.isEmpty())
        GTEST_SKIP() << "no edit to type into on the first panel";
    const QStringList before = TableDigests();
    ASSERT_FALSE(before.isEmpty());
    const qsizetype firstRecord = presenter->records().size();

    for (const QString &name : edits) {
        for (const QString &text : corpus) {
            // Back on the first panel: the form reopened when the last entry closed it or left
            // the panel.
            task = window->FormOf(className);
            QLineEdit *edit = task ? task->findChild<QLineEdit *>(name) : nullptr;
            if (!edit || !edit->isVisible()) {
                for (int i = 0; i < 3 && window->FormOf(className); ++i) {
                    QWidget *target = QApplication::focusWidget();
                    if (!QApplication::activeWindow())
                        showActive(*window);
                    QTest::keyClick(target ? target : window.get(), Qt::Key_Escape);
                    letEventsRun();
                    if (TNForm *still = window->FormOf(className)) {
                        edit = still->findChild<QLineEdit *>(name);
                        if (edit && edit->isVisible())
                            break;
                    }
                }
                if (!edit || !edit->isVisible()) {
                    task = open(className);
                    ASSERT_NE(task, nullptr) << "the form did not open again";
                    edit = task->findChild<QLineEdit *>(name);
                }
            }
            if (!edit || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
                break; // the panel shows this edit only in another state
            if (!QApplication::activeWindow())
                showActive(*window);
            TypeText(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
            letEventsRun();
            QWidget *target = QApplication::focusWidget();
            QTest::keyClick(target ? target : window.get(), Qt::Key_Return);
            letEventsRun();
            expectClean(name, text, firstRecord);
        }
    }
    for (int i = 0; i < 3 && window->FormOf(className); ++i) {
        QWidget *target = QApplication::focusWidget();
        if (!QApplication::activeWindow())
            showActive(*window);
        QTest::keyClick(target ? target : window.get(), Qt::Key_Escape);
        letEventsRun();
    }
    const QStringList changed = ChangedTables(before, TableDigests());
    EXPECT_TRUE(changed.isEmpty()) << "tables changed: " << changed.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Users, InjectionTest, ::testing::ValuesIn(MenuForms(RegisterUserForms)),
                         FormClassName);
INSTANTIATE_TEST_SUITE_P(Commercial, InjectionTest,
                         ::testing::ValuesIn(MenuForms(RegisterCommercialForms)), FormClassName);
INSTANTIATE_TEST_SUITE_P(StoresPos, InjectionTest,
                         ::testing::ValuesIn(MenuForms(RegisterStoresPosForms)), FormClassName);
INSTANTIATE_TEST_SUITE_P(FiscalReports, InjectionTest,
                         ::testing::ValuesIn(MenuForms(RegisterFiscalReportsForms)), FormClassName);

} // namespace
