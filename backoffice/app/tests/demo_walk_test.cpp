// Every register of the client walked over its demo set, loaded as scripts/run.sh loads it, by
// the demo's super user in the program's main window: opened through its menu item, the first
// record its search lists chosen and shown, edited and the edit cancelled.
#include "app/tests/menuwalk.h"
#include "core/validation/nkeyprovider.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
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
#include <QTest>

#include <string>

namespace {

// The demo's super user (the README's logins) in store 2, whose PDVs, POS machines, card links
// and fiscal printers the demo holds.
constexpr int DemoSuperUser = 999;
constexpr int DemoStore = 2;

bool shownAndEnabled(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled();
}

class DemoWalkTest : public MenuWalkFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    static void SetUpTestSuite()
    {
        CentralDb::loadDemoSets(CentralDb::instance().name(),
                                TestEnv::sourceDir() + QStringLiteral("/db/central"));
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
};

TEST_P(DemoWalkTest, ShowsEditsAndCancelsItsFirstDemoRecord)
{
    const QString className = QString::fromStdString(GetParam());
    const TMenuEntry *entry = MenuEntryOf(className);
    if (entry && (entry->Flags & mfModal))
        GTEST_SKIP() << "a modal window, not a register";
    openAsUser(className, entry);
    if (HasFatalFailure())
        return;
    TNForm *task = window->FormOf(className);
    ASSERT_NE(task, nullptr) << "no open form of the class";
    auto *panel = task->findChild<QWidget *>(QStringLiteral("FSearchPanel"));
    auto *editButton = task->findChild<QAbstractButton *>(QStringLiteral("FEditButton"));
    auto *cancelButton = task->findChild<QAbstractButton *>(QStringLiteral("FCancelButton"));
    if (!panel || !panel->isVisible() || panel->findChildren<TNKeyEdit *>().isEmpty() ||
        !editButton || !cancelButton)
        GTEST_SKIP() << "no search of records";

    // The search filled as its user fills it: the unit typed (the demo's store), an empty period
    // the demo's last week, each empty code the first row its list offers; then Enter in the
    // last code, clicked first (the window the list closed gives the keyboard back). A code the
    // search asks for next is filled and searched the same way.
    const qsizetype before = presenter->records().size();
    const auto typeInto = [this](QLineEdit *edit, const QString &text) {
        showActive(*window);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        QTest::keyClicks(edit, text);
    };
    const QDate today = QDate::currentDate();
    int dates = 0;
    for (QLineEdit *edit : panel->findChildren<QLineEdit *>()) {
        if (!shownAndEnabled(edit) || !QString(edit->text()).remove(u'/').trimmed().isEmpty())
            continue;
        if (edit->objectName() == QLatin1String("FEditUnit"))
            typeInto(edit, QString::number(DemoStore));
        else if (dynamic_cast<TNDateEdit *>(edit))
            typeInto(edit, (dates++ ? today : today.addDays(-7)).toString(u"ddMMyyyy"));
    }
    const QList<TNKeyEdit *> edits = searchEdits(*panel);
    ASSERT_FALSE(edits.isEmpty()) << "no code of the search takes a value from a list";
    QStringList key;
    const auto fill = [&](TNKeyEdit *edit) {
        if (edit->Text().trimmed().isEmpty()) {
            const qsizetype shown = presenter->records().size();
            const int listed = chooseFirst(edit);
            EXPECT_GT(listed, 0) << "the list of " << edit->objectName().toStdString()
                                 << " shows no demo record; shown: "
                                 << windowsShown(shown).join(u'|').toStdString();
            if (listed <= 0)
                return false;
        }
        key << edit->Text();
        return true;
    };
    for (TNKeyEdit *edit : edits)
        if (!fill(edit))
            return;
    TNKeyEdit *last = edits.last();
    for (int round = 0; round < 4 && !editButton->isEnabled(); ++round) {
        showActive(*window);
        QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(4, last->height() / 2));
        QTest::keyClick(last, Qt::Key_Return);
        letEventsRun();
        auto *next = dynamic_cast<TNKeyEdit *>(QApplication::focusWidget());
        if (!next || next == last || !panel->isAncestorOf(next) || !next->isVisible())
            break;
        if (!fill(next))
            return;
        last = next;
    }
    const QString keyText = key.join(u'/');
    const auto others = [&] {
        QStringList shown;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = before; i < records.size(); ++i)
            if (records[i].className != QLatin1String("TNFBrowse"))
                shown << records[i].className + QStringLiteral(": ") + records[i].text;
        return shown;
    };
    ASSERT_TRUE(others().isEmpty())
        << "on searching " << keyText.toStdString() << ": " << others().join(u'|').toStdString();
    ASSERT_TRUE(shownAndEnabled(editButton))
        << "the record " << keyText.toStdString() << " cannot be edited";

    QTest::mouseClick(editButton, Qt::LeftButton);
    letEventsRun();
    ASSERT_TRUE(others().isEmpty())
        << "on editing " << keyText.toStdString() << ": " << others().join(u'|').toStdString();
    ASSERT_TRUE(shownAndEnabled(cancelButton)) << "not editing " << keyText.toStdString();

    // Cancelled (confirmed when the form asks): back to the record, nothing else shown.
    const qsizetype beforeCancel = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    letEventsRun();
    const QList<Zemora::ModalRecord> &records = presenter->records();
    for (qsizetype i = beforeCancel; i < records.size(); ++i)
        EXPECT_TRUE(records[i].buttons.contains(QStringLiteral("&Sim")))
            << "on cancelling: " << records[i].text.toStdString();
    EXPECT_FALSE(cancelButton->isEnabled()) << "still editing after the cancel";
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join(u'|').toStdString();
    EXPECT_TRUE(errorReports(before).isEmpty()) << errorReports(before).join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Registered, DemoWalkTest, ::testing::ValuesIn(RegisteredClasses()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return info.param;
                         });

} // namespace
