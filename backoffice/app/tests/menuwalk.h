#pragma once

// The program's main window, wired as its start-up wires it, for tests that walk the menu.
#include "app/startup.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/businessfixture.h"
#include "ui/forms/exceptionboundary.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QStringList>

#include <memory>

// The menu item a user opens `className` with; nullptr when no usable item names it.
inline const TMenuEntry *MenuEntryOf(const QString &className)
{
    for (const TMenuEntry &e : MainMenuTable())
        if (!e.IsGroup() && e.FormClass == className && !(e.Flags & mfNotAvailable))
            return &e;
    return nullptr;
}

class MenuWalkFixture : public BusinessFixture
{
protected:
    // The program's own start-up wiring.
    void RegisterForms(TFormRegistry &forms) override { ClientStartup::wire(forms); }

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

    TFormRegistry registry;
    std::unique_ptr<TMainForm> window;
    Zemora::ExceptionHandler previous;
    bool handlerInstalled = false;
    QStringList exceptions;
};
