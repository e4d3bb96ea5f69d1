#pragma once

// The program's main window, wired as its start-up wires it, for tests that walk the menu.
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
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The menu item a user opens `className` with; nullptr when no usable item names it.
inline const TMenuEntry *MenuEntryOf(const QString &className)
{
    for (const TMenuEntry &e : MainMenuTable())
        if (!e.IsGroup() && e.FormClass == className && !(e.Flags & mfNotAvailable))
            return &e;
    return nullptr;
}

// The class names of the registered forms, sorted.
inline std::vector<std::string> RegisteredClasses()
{
    TFormRegistry registry;
    ClientStartup::wire(registry);
    std::vector<std::string> names;
    for (const QString &name : registry.ClassNames())
        names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// The name of a walk's test: the form's class name.
inline std::string FormClassName(const ::testing::TestParamInfo<std::string> &info)
{
    return info.param;
}

// Whether rights can enable `entry`: its key and the keys of the menus above it take rights.
inline bool Grantable(const TMenuEntry &entry)
{
    for (const TMenuEntry *e = &entry; e; e = FindMenuEntry(e->Parent))
        if (!TDM_ACCESS::IsMainMenuRight(e->Key))
            return false;
    return true;
}

class MenuWalkFixture : public BusinessFixture
{
protected:
    // The program's own start-up wiring.
    void RegisterForms(TFormRegistry &forms) override { ClientStartup::wire(forms); }

    // Logs in as user 701, granted every menu item, on units 1 and 2.
    void LoginWithEveryMenuItem()
    {
        QStringList rights;
        for (const TMenuEntry &e : MainMenuTable())
            rights << e.Key;
        MakeShellUser(701, QStringLiteral("senha"), {1, 2}, rights);
        ASSERT_TRUE(LoginAs(701, 1));
    }

    // Logged in as the super user, who has every menu item, at unit 1; the main window shown.
    void SetUpAsSuperUser()
    {
        BusinessFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoginAs(System().Connection.SuperUserInfo.ID, 1));
        ShowMainWindow();
    }

    // Once logged in: the forms registered, exceptions reaching the boundary noted (then
    // reported as the program does) and the main window shown.
    void ShowMainWindow()
    {
        RegisterForms(registry);
        handlerInstalled = true;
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
        if (handlerInstalled)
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

    // Opens the form of `className` as a user does: through its menu item (queued, so that the
    // trigger runs through the application's exception boundary), or through OpenForm when no
    // menu item names it; waits until it is open, shown modally or failed.
    void openAsUser(const QString &className, const TMenuEntry *entry)
    {
        const qsizetype before = presenter->records().size();
        if (entry) {
            QAction *item = window->MenuItem(entry->Key);
            ASSERT_NE(item, nullptr) << entry->Key.toStdString();
            if (!item->isEnabled() && !Grantable(*entry)) {
                // Only the super user has an item no right grants.
                ASSERT_TRUE(LoginAs(System().Connection.SuperUserInfo.ID, 1));
                window->LoadMenuRights();
            }
            ASSERT_TRUE(item->isEnabled()) << entry->Key.toStdString();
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

    // The modal windows shown since `from`, as "class: text".
    QStringList windowsShown(qsizetype from) const
    {
        QStringList shown;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = from; i < records.size(); ++i)
            shown << records[i].className + QStringLiteral(": ") + records[i].text;
        return shown;
    }

    TFormRegistry registry;
    std::unique_ptr<TMainForm> window;
    Zemora::ExceptionHandler previous;
    bool handlerInstalled = false;
    QStringList exceptions;
};
