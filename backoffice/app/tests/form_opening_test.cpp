// Every registered form opened as a user opens it in the program's main window: through its menu
// item, or through OpenForm when no menu item names it; then closed with Esc.
#include "app/startup.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
#include "shell/modules/dm_access.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/businessfixture.h"
#include "ui/forms/exceptionboundary.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QMetaObject>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> RegisteredClasses()
{
    TFormRegistry registry;
    ClientStartup::wire(registry);
    std::vector<std::string> names;
    for (const QString &name : registry.ClassNames())
        names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// The menu item a user opens `className` with; nullptr when no usable item names it.
const TMenuEntry *MenuEntryOf(const QString &className)
{
    for (const TMenuEntry &e : MainMenuTable())
        if (!e.IsGroup() && e.FormClass == className && !(e.Flags & mfNotAvailable))
            return &e;
    return nullptr;
}

// Whether rights can enable `entry`: its key and the keys of the menus above it take rights.
bool Grantable(const TMenuEntry &entry)
{
    for (const TMenuEntry *e = &entry; e; e = FindMenuEntry(e->Parent))
        if (!TDM_ACCESS::IsMainMenuRight(e->Key))
            return false;
    return true;
}

class FormOpeningTest : public BusinessFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    // The program's own start-up wiring.
    void RegisterForms(TFormRegistry &forms) override { ClientStartup::wire(forms); }
    void SetUp() override
    {
        BusinessFixture::SetUp();
        if (HasFatalFailure())
            return;
        // User 701 with every menu item.
        QStringList rights;
        for (const TMenuEntry &e : MainMenuTable())
            rights << e.Key;
        MakeShellUser(701, QStringLiteral("senha"), {1, 2}, rights);
        ASSERT_TRUE(LoginAs(701, 1));
        RegisterForms(registry);
        // Exceptions reaching the boundary are noted, then reported as the program does.
        previous = Zemora::setExceptionHandler([this](std::exception_ptr e) {
            exceptions << Zemora::exceptionMessage(e);
            if (previous)
                previous(e);
        });
        window = std::make_unique<TMainForm>(&registry);
        window->AfterConstruction();
        window->resize(1000, 700);
        showActive(*window);
    }
    void TearDown() override
    {
        if (window) {
            window->OnClose = nullptr;
            window->OnCloseQuery = nullptr;
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Zemora::setExceptionHandler(std::move(previous));
        BusinessFixture::TearDown();
    }

    // Runs the events the last step queued, and those they queue in turn (zero-time timers,
    // deferred deletions), until the event loop has nothing left to do now.
    static void letEventsRun()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        for (int round = 0; round < 1000; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!dispatcher->processEvents(QEventLoop::AllEvents))
                break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Whether the form of `className` is open in the main window or was shown modally since
    // `from`.
    bool opened(const QString &className, qsizetype from) const
    {
        if (window->FormOf(className))
            return true;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = from; i < records.size(); ++i)
            if (records[i].className == className)
                return true;
        return false;
    }

    // The error reports among the modal windows shown since `from`.
    QStringList errorReports(qsizetype from) const
    {
        QStringList reports;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = from; i < records.size(); ++i) {
            const Zemora::ModalRecord &r = records[i];
            if (r.className == QLatin1String("TEHeader") || r.text == System().SErrLog)
                reports << r.className + QStringLiteral(": ") + r.text;
        }
        return reports;
    }

    // Esc where the focus is, as a user closes the task (clicking the window first when a closed
    // dialog left no window active).
    void pressEscape()
    {
        if (!QApplication::activeWindow())
            showActive(*window);
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window.get(), Qt::Key_Escape);
        letEventsRun();
    }

    TFormRegistry registry;
    std::unique_ptr<TMainForm> window;
    Zemora::ExceptionHandler previous;
    QStringList exceptions;
};

TEST_P(FormOpeningTest, OpensWithoutAnErrorAndClosesWithEscape)
{
    const QString className = QString::fromStdString(GetParam());
    const qsizetype before = presenter->records().size();
    const TMenuEntry *entry = MenuEntryOf(className);
    if (entry) {
        QAction *item = window->MenuItem(entry->Key);
        ASSERT_NE(item, nullptr) << entry->Key.toStdString();
        if (!item->isEnabled() && !Grantable(*entry)) {
            // Only the super user has an item no right grants.
            ASSERT_TRUE(LoginAs(System().Connection.SuperUserInfo.ID, 1));
            window->LoadMenuRights();
        }
        ASSERT_TRUE(item->isEnabled()) << entry->Key.toStdString();
        // Queued, so that the trigger runs through the application's exception boundary.
        QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(
            window.get(), [this, className] { window->OpenForm(className, nullptr); },
            Qt::QueuedConnection);
    }
    // The opening ends with the form open (or shown modally), or with an error.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return opened(className, before) || !exceptions.isEmpty() ||
                   !errorReports(before).isEmpty();
        },
        30000))
        << "the form neither opened nor failed";
    letEventsRun();
    EXPECT_TRUE(exceptions.isEmpty())
        << "exceptions on opening: " << exceptions.join(u'|').toStdString();
    const QStringList reports = errorReports(before);
    EXPECT_TRUE(reports.isEmpty())
        << "error reports on opening: " << reports.join(u'|').toStdString();

    if (entry && (entry->Flags & mfModal)) {
        // Run modally: the presenter showed and closed it.
        bool shown = false;
        for (qsizetype i = before; i < presenter->records().size(); ++i)
            shown = shown || presenter->records()[i].className == className;
        EXPECT_TRUE(shown) << "no modal window of the class";
        EXPECT_EQ(window->FormOf(className), nullptr);
        return;
    }
    TNForm *task = window->FormOf(className);
    ASSERT_NE(task, nullptr) << "no open form of the class";
    EXPECT_EQ(window->ActiveChild(), task);
    EXPECT_TRUE(task->isVisible());

    // Esc on a parameter panel only leaves the panel; the next one closes the task.
    const qsizetype beforeClose = presenter->records().size();
    for (int i = 0; i < 2 && window->FormOf(className); ++i)
        pressEscape();
    EXPECT_TRUE(exceptions.isEmpty())
        << "exceptions on closing: " << exceptions.join(u'|').toStdString();
    const QStringList closeReports = errorReports(beforeClose);
    EXPECT_TRUE(closeReports.isEmpty())
        << "error reports on closing: " << closeReports.join(u'|').toStdString();
    EXPECT_EQ(window->FormOf(className), nullptr) << "still open after Esc";
}

INSTANTIATE_TEST_SUITE_P(Registered, FormOpeningTest, ::testing::ValuesIn(RegisteredClasses()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return info.param;
                         });

} // namespace
