// Texts built to break out of a statement, typed into every edit of the panel each form of the
// menu opens on, as the super user: the database comes out unchanged, no statement is refused
// as malformed and nothing reaches the error handler.
#include "app/startup.h"
#include "commercial/commercial.h"
#include "core/db/nsession.h"
#include "fiscal_reports/fiscal_reports.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/businessfixture.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/users/userforms.h"
#include "stores_pos/stores_pos.h"
#include "testsupport/testenv.h"
#include "ui/forms/exceptionboundary.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The committed corpus, one text a line.
QStringList InjectionCorpus()
{
    QFile file(TestEnv::sourceDir() +
               QStringLiteral("/backoffice/app/tests/data/injection_corpus.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts = QString::fromUtf8(file.readAll()).split(u'\n');
    texts.removeAll(QString());
    return texts;
}

// The forms that `registerForms` adds and a menu item opens in the main window.
std::vector<std::string> MenuForms(void (*registerForms)(TFormRegistry &))
{
    TFormRegistry registry;
    registerForms(registry);
    std::vector<std::string> names;
    for (const QString &name : registry.ClassNames()) {
        const auto &table = MainMenuTable();
        const bool inMenu = std::any_of(table.begin(), table.end(), [&](const TMenuEntry &e) {
            return !e.IsGroup() && e.FormClass == name && !(e.Flags & mfNotAvailable) &&
                   !(e.Flags & mfModal);
        });
        if (inMenu)
            names.push_back(name.toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

const TMenuEntry *MenuEntryOf(const QString &className)
{
    for (const TMenuEntry &e : MainMenuTable())
        if (!e.IsGroup() && e.FormClass == className && !(e.Flags & mfNotAvailable))
            return &e;
    return nullptr;
}

// One line per table of the central schema: its name and a digest of its rows. The user's
// current task (recorded as a form opens and closes) is left out.
QStringList TableDigests()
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
void TypeText(QLineEdit *edit, const QString &text)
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

class InjectionTest : public BusinessFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    void RegisterForms(TFormRegistry &forms) override { ClientStartup::wire(forms); }
    void SetUp() override
    {
        BusinessFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoginAs(System().Connection.SuperUserInfo.ID, 1));
        RegisterForms(registry);
        previous = Zemora::setExceptionHandler([this](std::exception_ptr e) {
            exceptions << Zemora::exceptionMessage(e);
            if (previous)
                previous(e);
        });
        previousHook = SetFailedStatementHook([this](const EDatabaseError &e) {
            std::lock_guard<std::mutex> lock(refusedMutex);
            refused << e.nativeCode() + QStringLiteral(": ") + e.message() +
                           QStringLiteral(" in ") + e.sql();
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
        SetFailedStatementHook(std::move(previousHook));
        Zemora::setExceptionHandler(std::move(previous));
        BusinessFixture::TearDown();
    }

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

    // The edits a user can type into on what the task shows now, by object name.
    static QStringList editableEdits(QWidget &task)
    {
        QStringList names;
        for (QLineEdit *edit : task.findChildren<QLineEdit *>())
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() &&
                !edit->objectName().isEmpty() && !names.contains(edit->objectName()))
                names << edit->objectName();
        return names;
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

    QStringList syntaxRefusals()
    {
        std::lock_guard<std::mutex> lock(refusedMutex);
        QStringList found;
        for (const QString &r : refused)
            if (r.startsWith(QLatin1String("42")))
                found << r;
        return found;
    }

    TFormRegistry registry;
    std::unique_ptr<TMainForm> window;
    Zemora::ExceptionHandler previous;
    TNFailedStatementHook previousHook;
    QStringList exceptions;
    std::mutex refusedMutex;
    QStringList refused;
};

TEST_P(InjectionTest, TypedTextsNeverBecomeSql)
{
    const QStringList corpus = InjectionCorpus();
    ASSERT_FALSE(corpus.isEmpty()) << "no injection corpus";
    const QString className = QString::fromStdString(GetParam());
    TNForm *task = open(className);
    ASSERT_NE(task, nullptr) << "the menu did not open the form";
    const QStringList edits = editableEdits(*task);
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
            ASSERT_TRUE(exceptions.isEmpty())
                << name.toStdString() << " <- " << text.left(60).toStdString() << ": "
                << exceptions.join(u'|').toStdString();
            const QStringList reports = errorReports(firstRecord);
            ASSERT_TRUE(reports.isEmpty())
                << name.toStdString() << " <- " << text.left(60).toStdString() << ": "
                << reports.join(u'|').toStdString();
            const QStringList syntax = syntaxRefusals();
            ASSERT_TRUE(syntax.isEmpty())
                << name.toStdString() << " <- " << text.left(60).toStdString() << ": "
                << syntax.join(u'|').toStdString();
        }
    }
    for (int i = 0; i < 3 && window->FormOf(className); ++i) {
        QWidget *target = QApplication::focusWidget();
        if (!QApplication::activeWindow())
            showActive(*window);
        QTest::keyClick(target ? target : window.get(), Qt::Key_Escape);
        letEventsRun();
    }
    const QStringList after = TableDigests();
    QStringList changed;
    for (const QString &line : after)
        if (!before.contains(line))
            changed << line.section(u'=', 0, 0);
    EXPECT_TRUE(changed.isEmpty()) << "tables changed: " << changed.join(u' ').toStdString();
}

std::string ParamName(const ::testing::TestParamInfo<std::string> &info)
{
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Users, InjectionTest, ::testing::ValuesIn(MenuForms(RegisterUserForms)),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(Commercial, InjectionTest,
                         ::testing::ValuesIn(MenuForms(RegisterCommercialForms)), ParamName);
INSTANTIATE_TEST_SUITE_P(StoresPos, InjectionTest,
                         ::testing::ValuesIn(MenuForms(RegisterStoresPosForms)), ParamName);
INSTANTIATE_TEST_SUITE_P(FiscalReports, InjectionTest,
                         ::testing::ValuesIn(MenuForms(RegisterFiscalReportsForms)), ParamName);

} // namespace
