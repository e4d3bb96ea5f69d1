#pragma once

// Texts built to break out of a statement, and what a test of them checks: the database's
// digest, the statements refused as malformed, the error handler.
#include "app/tests/menuwalk.h"
#include "core/db/nsession.h"
#include "testsupport/testenv.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>

#include <mutex>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The committed corpus, one text a line.
inline QStringList InjectionCorpus()
{
    QFile file(TestEnv::sourceDir() +
               QStringLiteral("/backoffice/app/tests/data/injection_corpus.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts = QString::fromUtf8(file.readAll()).split(u'\n');
    texts.removeAll(QString());
    return texts;
}

// One line per table of the central schema: its name and a digest of its rows. The user's
// current task (recorded as a form opens and closes) is left out.
inline QStringList TableDigests()
{
    const QStringList tables =
        ShellValue(QStringLiteral(
                       "SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                       "information_schema.tables WHERE table_schema = 'public' AND table_type = "
                       "'BASE TABLE'"))
            .split(u',', Qt::SkipEmptyParts);
    QStringList parts;
    for (const QString &t : tables) {
        const QString row = t == QLatin1String("tsys_usuario")
                                ? QStringLiteral("(to_jsonb(r) - 'tsys_desc_tarefa' - "
                                                 "'tsys_inst_tarefa' - 'tsys_data_tarefa' - "
                                                 "'tsys_hora_tarefa')::text")
                                : QStringLiteral("r::text");
        parts << QStringLiteral("SELECT '%1=' || (SELECT md5(coalesce(string_agg(%2, "
                                "E'\\n' ORDER BY %2), '')) FROM public.%1 r)")
                     .arg(t, row);
    }
    if (parts.isEmpty())
        return {};
    return ShellValue(QStringLiteral("SELECT string_agg(d, E'\\n') FROM (%1) AS x(d)")
                          .arg(parts.join(QStringLiteral(" UNION ALL "))))
        .split(u'\n');
}

// Types `text` into `edit` key by key, over what it holds; characters without a key of their
// own come as key events carrying the character, as an input method sends them.
inline void TypeText(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(edit, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// The tables whose digest differs between `before` and `after`.
inline QStringList ChangedTables(const QStringList &before, const QStringList &after)
{
    QStringList changed;
    for (const QString &line : after)
        if (!before.contains(line))
            changed << line.section(u'=', 0, 0);
    return changed;
}

// The main window as the super user sees it; statements the data layer saw fail are noted.
class InjectionFixture : public MenuWalkFixture
{
protected:
    void SetUp() override
    {
        SetUpAsSuperUser();
        if (HasFatalFailure())
            return;
        hookInstalled = true;
        previousHook = SetFailedStatementHook([this](const EDatabaseError &e) {
            std::lock_guard<std::mutex> lock(refusedMutex);
            refused << e.nativeCode() + QStringLiteral(": ") + e.message() +
                           QStringLiteral(" in ") + e.sql();
        });
    }
    void TearDown() override
    {
        if (hookInstalled)
            SetFailedStatementHook(std::move(previousHook));
        MenuWalkFixture::TearDown();
    }

    // Opens `className` through its menu item; the open task, or nullptr.
    TNForm *open(const QString &className)
    {
        const TMenuEntry *entry = MenuEntryOf(className);
        if (!entry)
            return nullptr;
        QAction *item = window->MenuItem(entry->Key);
        if (!item || !item->isEnabled())
            return nullptr;
        if (!QApplication::activeWindow())
            showActive(*window);
        QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return window->FormOf(className) || !exceptions.isEmpty(); },
                             30000))
            return nullptr;
        letEventsRun();
        return window->FormOf(className);
    }

    // The failed statements whose SQLSTATE is of the syntax class.
    QStringList syntaxRefusals()
    {
        std::lock_guard<std::mutex> lock(refusedMutex);
        QStringList found;
        for (const QString &r : refused)
            if (r.startsWith(QLatin1String("42")))
                found << r;
        return found;
    }

    TNFailedStatementHook previousHook;
    bool hookInstalled = false;
    std::mutex refusedMutex;
    QStringList refused;
};
