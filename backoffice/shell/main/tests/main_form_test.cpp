/*
 * Drives the real main window, offscreen of any user, through menu items, function keys and
 * buttons, and checks what it shows and what it leaves in the database. The fixture logs in and
 * registers two task forms; a test then calls create and works through the helpers key, click and
 * activeName. Dialogs and messages are answered or recorded by the fixture's presenter, or
 * replaced by hooks on System(), so an answer has to be queued before the action that asks for it.
 * Login, program hooks and the main window are shared state, so a test that changes the user does
 * so before building a window that must reflect it.
 */
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
#include "shell/main/sys_framework.h"
#include "shell/modules/dm_access.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_custom_form.h"
#include "shell/templates/tpl_custom_select_form.h"
#include "shell/templates/tpl_report_select_form.h"
#include "shell/templates/tpl_report_select_form_fast_rep_ex.h"
#include "shell/templates/tpl_view_form.h"
#include "ui/apps/app_xdlg.h"
#include "ui/edits/nmaskedit.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nimage.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/grids/ndbgrids.h"
#include "ui/login/nsysconnectiondialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// A registered task form.
class TTestTask : public TTPLCustomForm
{
public:
    // The object name is the registered class name without its leading T, because activeName is
    // compared with the menu table's FormClass cut in the same way. The title is what the window
    // caption, the task list and the user's recorded task show.
    explicit TTestTask(QWidget *owner) : TTPLCustomForm(owner)
    {
        setObjectName(QStringLiteral("ManCidadesCep"));
        setWindowTitle(QStringLiteral("CEP"));
    }
};

// A registered task with a record query named like the maintenance forms' (FQM_).
class TTestManTask : public TTPLCustomForm
{
public:
    // The query gets no session and no SQL; its one field is declared by hand and CreateDataSet
    // makes it usable, so Append, Post and Edit can change its state without a table behind it.
    explicit TTestManTask(QWidget *owner) : TTPLCustomForm(owner)
    {
        setObjectName(QStringLiteral("ManCaixas"));
        setWindowTitle(QStringLiteral("Caixas"));
        FQM_ = new TNQuery(nullptr, QString(), this);
        FQM_->setObjectName(QStringLiteral("FQM_"));
        FQM_->AddField(QStringLiteral("CODIGO"), TNFieldType::Integer);
        FQM_->CreateDataSet();
    }
    // Public so that a test can move the record between browse, insert and edit from outside the
    // form.
    TNQuery *FQM_;
};

// The window is built with the registry's address and opens its tasks from it, so the registry is
// declared first: members are destroyed in reverse order and it outlives the form.
struct MainFormTest : ShellFixture
{
    TFormRegistry registry;
    std::unique_ptr<TMainForm> form;

    void SetUp() override
    {
        ShellFixture::SetUp();
        // A fatal failure here makes googletest skip the test body, while TearDown still runs.
        ASSERT_TRUE(LoginAs(999, 1)); // every item enabled
        // Only this class and TManCaixas are registered. Any other class named by the menu table
        // opens as a placeholder, which several tests rely on.
        registry.Register(QStringLiteral("TManCidadesCep"),
                          [](QWidget *owner) -> TNForm * { return new TTestTask(owner); });
        registry.Register(QStringLiteral("TManCaixas"),
                          [](QWidget *owner) -> TNForm * { return new TTestManTask(owner); });
    }
    void TearDown() override
    {
        // The form is null when a test never called create. Otherwise both close handlers are
        // detached first, so that neither can run while the window is being destroyed.
        if (form) {
            form->OnClose = nullptr;
            form->OnCloseQuery = nullptr;
        }
        // The window goes before the base fixture is torn down, since it works with the login and
        // the session that fixture set up.
        form.reset();
        ShellFixture::TearDown();
    }
    void create()
    {
        // The assignment builds the new window before it destroys an old one. Tests that build a
        // second window therefore call form.reset() first, so that two never exist together.
        form = std::make_unique<TMainForm>(&registry);
        // The window is not ready after its constructor alone; this second step has to come before
        // it is shown.
        form->AfterConstruction();
        form->show();
        // Keyboard focus belongs to the active window, so the form is made active for the focus
        // and key helpers to work.
        QApplication::setActiveWindow(form.get());
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The key is sent to the main window itself, not to a control of the current task, so this
        // exercises the window's own handling of keys.
        form->setFocus();
        QTest::keyClick(form.get(), Qt::Key(k), mods);
    }
    // Triggers a menu item inside the exception boundary.
    void click(const QString &key)
    {
        QAction *item = form->MenuItem(key);
        // A fatal assertion returns only from this helper: after an unknown key the calling test
        // goes on, marked as failed.
        ASSERT_NE(item, nullptr) << key.toStdString();
        Zemora::guarded([item] {
            item->trigger();
            return true;
        });
    }
    // Gives an empty name when there is no active task, so a comparison fails with a readable
    // message instead of dereferencing null.
    QString activeName() const
    {
        TNForm *active = form->ActiveChild();
        return active ? active->objectName() : QString();
    }
};

// Needs no login or window, as the table is plain data. The parent of an entry is looked up by
// key, so the check does not depend on a group standing before its children.
TEST(MenuTable, HoldsTheMenuWithUniqueKeysAndTags)
{
    const QList<TMenuEntry> &table = MainMenuTable();
    QSet<QString> keys;
    QSet<int> tags;
    int groups = 0, itemIds = 0;
    QStringList modal;
    for (const TMenuEntry &e : table) {
        EXPECT_FALSE(keys.contains(e.Key)) << e.Key.toStdString();
        EXPECT_FALSE(tags.contains(e.Tag)) << e.Tag;
        keys.insert(e.Key);
        tags.insert(e.Tag);
        // The bool counts as 0 or 1, so the sum is the number of groups.
        groups += e.IsGroup();
        itemIds += (e.Flags & mfItemId) != 0;
        if (e.Flags & mfModal)
            modal << e.Key;
        if (!e.Parent.isEmpty()) {
            const TMenuEntry *parent = FindMenuEntry(e.Parent);
            ASSERT_NE(parent, nullptr) << e.Key.toStdString();
            EXPECT_TRUE(parent->IsGroup());
        }
    }
    // These totals pin the whole table: 82 entries less 13 groups leave 69 that are not groups.
    // Adding or removing an entry means adjusting them. The list of modal entries is compared in
    // table order.
    EXPECT_EQ(table.size(), 82);
    EXPECT_EQ(groups, 13);
    EXPECT_EQ(itemIds, 19);
    EXPECT_EQ(modal, (QStringList{QStringLiteral("MG_VIW_MONITOR_VENDA_"),
                                  QStringLiteral("MG_MAN_USUARIOS_SENHA_")}));
}

TEST_F(MainFormTest, TheMenuBarMirrorsTheTableAndEveryEntryOpensATask)
{
    create();
    for (const TMenuEntry &e : MainMenuTable()) {
        QAction *item = form->MenuItem(e.Key);
        ASSERT_NE(item, nullptr) << e.Key.toStdString();
        EXPECT_EQ(Tag(item), e.Tag);
        EXPECT_EQ(item->text(), e.Caption);
        // Having a submenu and being a group must agree in both directions: a group without a
        // submenu fails as much as a plain entry with one.
        EXPECT_EQ(item->menu() != nullptr, e.IsGroup()) << e.Key.toStdString();
    }
    EXPECT_EQ(Tag(form->ViewMenu()), 14);
    EXPECT_TRUE(form->ViewMenu()->actions().isEmpty());
    // Entries with a task form: registered or the placeholder saying so.
    for (const TMenuEntry &e : MainMenuTable()) {
        // Groups open nothing, modal entries would wait for an answer, and unavailable ones only
        // show a message; none of them would become the active task.
        if (e.IsGroup() || (e.Flags & (mfModal | mfNotAvailable)))
            continue;
        click(e.Key);
        // mid(1) drops the leading T, so FormClass TManCaixas is expected as ManCaixas. The
        // assertion is fatal because the placeholder check below uses the active task.
        ASSERT_EQ(activeName(), e.FormClass.mid(1)) << e.Key.toStdString();
        if (!registry.Contains(e.FormClass)) {
            auto *text = form->ActiveChild()->findChild<QLabel *>(QStringLiteral("lblPlaceholder"));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->text().contains(e.FormClass));
        }
    }
}

TEST_F(MainFormTest, OpeningAFormNotesItsCallerAsTheFormIdAndShowsOneTaskPerClass)
{
    create();
    // The first item passes its own key as the form id and the second passes an empty one, so both
    // outcomes are seen before the same items are clicked again.
    click(QStringLiteral("MG_MAN_FABRICANTE_")); // item id
    EXPECT_EQ(form->ActiveChild()->FormID(), QStringLiteral("MG_MAN_FABRICANTE_"));
    click(QStringLiteral("MG_MAN_CIDADES_CEP_")); // empty id
    TNForm *cep = form->ActiveChild();
    EXPECT_EQ(cep->objectName(), QStringLiteral("ManCidadesCep"));
    EXPECT_EQ(cep->FormID(), QString());
    // Taken with both tasks open. Clicking the two items again must activate the existing forms,
    // so neither the count nor the pointer to the CEP form may change.
    const int tasks = form->History().Count();
    click(QStringLiteral("MG_MAN_FABRICANTE_"));
    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    EXPECT_EQ(form->ActiveChild(), cep);
    EXPECT_EQ(form->History().Count(), tasks);
    EXPECT_EQ(form->lblCaption->text(), QStringLiteral("CEP"));

    // A form as sender passes its id; a button keeps the previous one.
    TNForm::InitializeInternalFormID(QStringLiteral("X"));
    // X was stored as the id beforehand. The sender is a form with the id MG_MAN_FABRICANTE_, so
    // that value has to replace X in the form opened here.
    form->OpenForm(QStringLiteral("TManFabricanteB"),
                   form->FormOf(QStringLiteral("TManFabricante")));
    EXPECT_EQ(form->ActiveChild()->FormID(), QStringLiteral("MG_MAN_FABRICANTE_"));
    TNForm::InitializeInternalFormID(QStringLiteral("PREVIOUS"));
    // The Home button carries no id of its own, so the stored PREVIOUS must reach the new form
    // unchanged.
    form->OpenForm(QStringLiteral("TManOutra"), form->btnHome);
    EXPECT_EQ(form->ActiveChild()->FormID(), QStringLiteral("PREVIOUS"));
    // The stored id is static and outlives the window, so it is emptied again for the tests that
    // follow.
    TNForm::InitializeInternalFormID(QString());
}

TEST_F(MainFormTest, OptionsNotAvailableOpenNothing)
{
    create();
    for (const QString &key :
         {QStringLiteral("MG_MAN_PERIODO_VENDA_"), QStringLiteral("MG_MAN_PROMOCAO_")}) {
        // The presenter's list keeps growing, so each round compares with the count before its
        // click instead of with a fixed number.
        const int before = presenter->records().size();
        click(key);
        ASSERT_EQ(presenter->records().size(), before + 1);
        EXPECT_EQ(presenter->records().last().text, QStringLiteral("Opção ainda não disponível!"));
        // The message alone is not enough: no form of that class may exist, and home must still be
        // the active task.
        EXPECT_EQ(form->FormOf(FindMenuEntry(key)->FormClass), nullptr);
        EXPECT_EQ(activeName(), QStringLiteral("FrameWork"));
    }
}

TEST_F(MainFormTest, ModalFormsOfAFormComeFromTheRegistryOrAPlaceholder)
{
    create();
    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    auto *task = dynamic_cast<TTPLCustomForm *>(form->ActiveChild());
    ASSERT_NE(task, nullptr);
    TTPLCustomForm *registered = nullptr, *missing = nullptr;
    // CreateModalForm writes the new form into the variable passed to it. TManCaixas is registered
    // and TManNenhuma is not, which gives one case of each kind.
    task->CreateModalForm(RegisteredModalForm(task, QStringLiteral("TManCaixas")), registered);
    task->CreateModalForm(RegisteredModalForm(task, QStringLiteral("TManNenhuma")), missing);
    ASSERT_NE(registered, nullptr);
    ASSERT_NE(missing, nullptr);
    // The cast succeeds only if the registered factory made the form; a placeholder carrying the
    // same object name would not pass.
    EXPECT_NE(dynamic_cast<TTestManTask *>(registered), nullptr);
    EXPECT_TRUE(registered->Modal());
    EXPECT_EQ(missing->objectName(), QStringLiteral("ManNenhuma"));
    auto *label = missing->findChild<QLabel *>(QStringLiteral("lblPlaceholder"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(),
              QStringLiteral("O formulário TManNenhuma ainda não está disponível nesta versão."));
    // The caller's pointer is set to null as well as the form being released, so it cannot be used
    // afterwards.
    task->FreeModalForm(registered);
    task->FreeModalForm(missing);
    EXPECT_EQ(registered, nullptr);
}

TEST_F(MainFormTest, ALockedUnitRefusesTasksButNotHome)
{
    create();
    struct Case
    {
        const char *flag;
        bool refused;
    };
    // The order matters. A and F must refuse while no CEP task exists; N comes last because it
    // opens one, after which FormOf would no longer be null for a refusing case.
    for (const Case &c : {Case{"A", true}, Case{"F", true}, Case{"N", false}}) {
        ShellSql(QStringLiteral("UPDATE tsys_global_flags SET tsys_tipo_bloqueio = '%1' "
                                "WHERE tsys_unidade_fk_pk = 1")
                     .arg(QLatin1String(c.flag)));
        // Counted after the flag is changed and before the click, so exactly one new message is
        // attributed to the refused task.
        const int before = presenter->records().size();
        click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
        EXPECT_EQ(form->FormOf(QStringLiteral("TManCidadesCep")) == nullptr, c.refused) << c.flag;
        if (c.refused) {
            ASSERT_EQ(presenter->records().size(), before + 1);
            EXPECT_EQ(presenter->records().last().header, QStringLiteral("ATENÇÃO"));
            EXPECT_EQ(presenter->records().last().text, form->LockText());
            EXPECT_FALSE(form->LockText().isEmpty());
            // Home is exempt from the lock: it can still be shown while the unit refuses other
            // tasks.
            form->ShowHome();
            EXPECT_EQ(activeName(), QStringLiteral("FrameWork"));
        }
    }
    ShellSql(QStringLiteral("UPDATE tsys_global_flags SET tsys_tipo_bloqueio = 'N'"));
}

TEST_F(MainFormTest, TaskKeys)
{
    create();
    ASSERT_EQ(activeName(), QStringLiteral("FrameWork"));
    // With home alone there is no other task to switch to, so F6 gives a message and leaves home
    // active.
    key(Qt::Key_F6);
    ASSERT_EQ(presenter->records().size(), 1);
    EXPECT_EQ(presenter->records().last().text,
              QStringLiteral("Nenhum processo ativo no momento."));

    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    // F6 goes back and forth between home and the last task, while Alt+Left and Alt+Right step
    // through the history. Each line starts from the form the previous one left active.
    key(Qt::Key_F6);
    EXPECT_EQ(activeName(), QStringLiteral("FrameWork"));
    key(Qt::Key_F6);
    EXPECT_EQ(activeName(), QStringLiteral("ManCidadesCep"));
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(activeName(), QStringLiteral("FrameWork"));
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(activeName(), QStringLiteral("ManCidadesCep"));
    key(Qt::Key_Escape);
    // A closed task is deleted through a deferred delete event, which is not delivered while the
    // test runs outside an event loop. Without this call FormOf could still find the form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->FormOf(QStringLiteral("TManCidadesCep")), nullptr);
    EXPECT_EQ(activeName(), QStringLiteral("FrameWork"));
}

// Each opening records the task while it is shown and home's again when it closes; the task a
// show saves is the one the hide before it recorded, not read back.
TEST_F(MainFormTest, OpeningATaskRecordsItAndClosingRestoresHomeWithoutReadingTheTaskBack)
{
    // Joins the recorded title and instance into one text, such as CEP|ManCidadesCep, so that one
    // comparison covers both columns.
    const auto task = [] {
        return ShellValue(QStringLiteral("SELECT concat_ws('|', tsys_desc_tarefa, "
                                         "tsys_inst_tarefa) FROM tsys_usuario "
                                         "WHERE tsys_usuario_pk = 999"));
    };
    create();
    ASSERT_EQ(activeName(), QStringLiteral("FrameWork"));
    // The expected title is cut to 64 characters before it is compared with the stored one, so a
    // longer home title would still match.
    const QString home = form->Home()->windowTitle().left(64) + QStringLiteral("|FrameWork");
    ASSERT_EQ(task(), home);
    int reads = 0;
    TNQuery &query = *DM_USRLOG->QRY_USUARIO_TAREFA_;
    // Counts each opening of the query that reads the task. It refers to a local variable, so the
    // handler is removed before the test ends.
    query.BeforeOpen = [&reads](TNQuery &) { ++reads; };
    // The second round starts from the state that closing left behind, so a saved task that was
    // lost or stale after the first close would show up here.
    for (int round = 0; round < 2; ++round) {
        click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
        EXPECT_EQ(activeName(), QStringLiteral("ManCidadesCep")) << round;
        EXPECT_EQ(task(), QStringLiteral("CEP|ManCidadesCep")) << round;
        key(Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(activeName(), QStringLiteral("FrameWork")) << round;
        EXPECT_EQ(task(), home) << round;
    }
    query.BeforeOpen = nullptr;
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(presenter->records().isEmpty());
}

// Opening a task from home and closing it each write the user's task once: the task shown
// replaces the one the hidden form holds back. When the shown task's write fails, the failure is
// reported and the row keeps the hidden form's task, as when both were written in turn.
TEST_F(MainFormTest, ASwitchOfTasksWritesTheTaskOnceAndAFailedWriteKeepsTheHiddenOnes)
{
    const auto task = [] {
        return ShellValue(QStringLiteral("SELECT concat_ws('|', tsys_desc_tarefa, "
                                         "tsys_inst_tarefa) FROM tsys_usuario "
                                         "WHERE tsys_usuario_pk = 999"));
    };
    // Lists the recorded writes in the order they happened, for example CEP followed by home's
    // title, separated by a comma. A repeated write would appear as a repeated name.
    const auto writes = [] {
        return ShellValue(QStringLiteral("SELECT string_agg(task, ',' ORDER BY n) "
                                         "FROM test_task_writes"));
    };
    // The trigger logs the title of each update of user 999. Once a row named fail exists it
    // rejects updates that set CEP and lets others through, so the failure hits the shown task's
    // write but not the one that restores the hidden form's. SECURITY DEFINER lets the log be
    // written whatever rights the updating role has on it.
    ShellSql(QStringLiteral(
        "CREATE TABLE test_task_writes (n serial, task text);"
        "CREATE FUNCTION test_task_write() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
        "AS $$ BEGIN IF NEW.tsys_desc_tarefa = 'CEP' AND "
        "EXISTS (SELECT 1 FROM test_task_writes WHERE task = 'fail') THEN "
        "RAISE EXCEPTION 'tarefa recusada'; END IF; "
        "INSERT INTO test_task_writes (task) VALUES (coalesce(NEW.tsys_desc_tarefa, '-')); "
        "RETURN NEW; END $$;"
        "CREATE TRIGGER test_task_write BEFORE UPDATE ON tsys_usuario FOR EACH ROW "
        "WHEN (NEW.tsys_usuario_pk = 999) EXECUTE FUNCTION test_task_write()"));
    // Cleans up in its destructor, so the trigger is removed even when a fatal assertion leaves
    // the test early. The trigger is dropped before the function because it depends on it.
    struct Drop
    {
        ~Drop()
        {
            ShellSql(
                QStringLiteral("DROP TRIGGER test_task_write ON tsys_usuario;"
                               "DROP FUNCTION test_task_write(); DROP TABLE test_task_writes"));
        }
    } drop;

    create();
    ASSERT_EQ(activeName(), QStringLiteral("FrameWork"));
    const QString homeTitle = form->Home()->windowTitle().left(64);
    // Building the window has already written home as the current task; those rows are discarded
    // so that only the switches below are counted.
    ShellSql(QStringLiteral("TRUNCATE test_task_writes"));

    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    ASSERT_EQ(activeName(), QStringLiteral("ManCidadesCep"));
    // Exactly one entry: home's hide must not add a write of its own before CEP is recorded.
    EXPECT_EQ(writes().toStdString(), "CEP");
    key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(activeName(), QStringLiteral("FrameWork"));
    EXPECT_EQ(task().toStdString(), homeTitle.toStdString() + "|FrameWork");
    EXPECT_EQ(writes().toStdString(), "CEP," + homeTitle.toStdString()) << "Esc";
    EXPECT_TRUE(presenter->records().isEmpty());

    // Every other way from one task to another writes the shown task once.
    const std::string home = homeTitle.toStdString();
    // Finds the button by object name. The fatal assertion leaves only this lambda, so a missing
    // button is reported without being clicked.
    const auto press = [this](const char *name) {
        auto *button = form->findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    ASSERT_EQ(activeName(), QStringLiteral("ManCidadesCep"));
    // The steps form a chain, each starting from the form the one before it showed. They begin on
    // CEP and end with the stop button, which leaves home active; reordering them would change the
    // expected results.
    const struct
    {
        const char *step;
        std::function<void()> act;
        const char *shown;
        std::string written;
    } steps[] = {
        {"F6 to home", [this] { key(Qt::Key_F6); }, "FrameWork", home},
        {"F6 back", [this] { key(Qt::Key_F6); }, "ManCidadesCep", "CEP"},
        {"Alt+Left", [this] { key(Qt::Key_Left, Qt::AltModifier); }, "FrameWork", home},
        {"Alt+Right", [this] { key(Qt::Key_Right, Qt::AltModifier); }, "ManCidadesCep", "CEP"},
        {"previous button", [&] { press("btnPrev"); }, "FrameWork", home},
        {"next button", [&] { press("btnNext"); }, "ManCidadesCep", "CEP"},
        {"stop button", [&] { press("btnStop"); }, "FrameWork", home},
    };
    for (const auto &step : steps) {
        // Emptied before each step, so written holds that step's writes alone and a single title
        // means a single update.
        ShellSql(QStringLiteral("TRUNCATE test_task_writes"));
        step.act();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(activeName(), QLatin1String(step.shown)) << step.step;
        EXPECT_EQ(writes().toStdString(), step.written) << step.step;
    }
    EXPECT_TRUE(presenter->records().isEmpty());

    // From another task, whose saved task (home's) is not the row's: Caixas' hide holds it.
    click(QStringLiteral("MG_MAN_CAIXAS_"));
    ASSERT_EQ(activeName(), QStringLiteral("ManCaixas"));
    ASSERT_EQ(task().toStdString(), "Caixas|ManCaixas");
    // Arms the trigger: from here on an update that records CEP raises an exception.
    ShellSql(QStringLiteral("INSERT INTO test_task_writes (task) VALUES ('fail')"));
    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    EXPECT_EQ(activeName(), QStringLiteral("ManCidadesCep"));
    ASSERT_EQ(presenter->records().size(), 1) << "the failed write is reported once";
    EXPECT_EQ(presenter->records().first().header, QStringLiteral("CONDIÇÃO INESPERADA"));
    // The row held Caixas before the click. Hiding Caixas would put back home, and showing CEP
    // replaces that pending write; as the CEP write is refused, home's is made after all. The form
    // itself still opens.
    EXPECT_EQ(task().toStdString(), homeTitle.toStdString() + "|FrameWork");
}

TEST_F(MainFormTest, F9InATaskOffersTheMainWindowsViewMenu)
{
    create();
    QList<QMenu *> offered;
    // Stands in for the program's view menu popup and only notes which menu it was given, so
    // nothing waits for a choice.
    System().APP.Applets.Views = [&](QMenu *menu) { offered << menu; };
    ASSERT_NE(form->ViewMenu(), nullptr);
    // The home's F9 button, then the key in a task.
    QTest::mouseClick(form->Home()->btnF9, Qt::LeftButton);
    // Compares pointers: the main window's own menu must be passed on, once, and not a copy with
    // the same contents.
    EXPECT_EQ(offered, QList<QMenu *>{form->ViewMenu()});
    offered.clear();
    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    ASSERT_EQ(activeName(), QStringLiteral("ManCidadesCep"));
    key(Qt::Key_F9);
    EXPECT_EQ(offered, QList<QMenu *>{form->ViewMenu()});
}

TEST_F(MainFormTest, CloseAnswersOfTheExitDialog)
{
    create();
    QList<int> counts;
    int answer = 2;
    // Receives the number of running tasks and returns the answer. The answer is captured by
    // reference, so a later assignment changes what the dialog returns.
    System().APP.Applets.ExitDialog = [&](int running) {
        counts << running;
        return answer;
    };
    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    key(Qt::Key_F5); // answer 2: stays
    EXPECT_TRUE(form->isVisible());
    form->ShowHome();
    key(Qt::Key_Escape); // Esc on home asks too (queued)
    // Esc on home only queues the question, so the events must be processed before the dialog hook
    // has run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    // Asked twice, with one running task each time: the CEP form counts and home does not.
    EXPECT_EQ(counts, (QList<int>{1, 1}));

    // Answer 1: log in again as another user; only home stays.
    MakeShellUser(731, QStringLiteral("outro"), {1}, {QStringLiteral("MG_CONTROLE_")});
    answer = 1;
    presenter->push([](QWidget &) {}); // login dialog left unanswered: the re-login fails
    bool canClose = false;
    // Called directly to see the decision itself. Answer 1 closes the other tasks and asks for a
    // new login; as that fails, canClose must come back true.
    form->CloseQueryDecide(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(form->History().Count(), 1);
    EXPECT_EQ(activeName(), QStringLiteral("FrameWork"));
}

TEST_F(MainFormTest, ExitAnswersZeroAndThreeCloseAndLogOutWithDisconnect)
{
    for (int answer : {0, 3}) {
        // Each round ends logged out, so the next one needs a fresh login before its window is
        // built.
        ASSERT_TRUE(LoginAs(999, 1));
        form.reset();
        create();
        System().APP.Applets.ExitDialog = [answer](int) { return answer; };
        key(Qt::Key_F5);
        QCoreApplication::processEvents();
        // The window, the connection state and the database session are checked separately, as
        // hiding the window alone would leave the user logged in.
        EXPECT_FALSE(form->isVisible()) << answer;
        EXPECT_FALSE(System().Connection.Connected) << answer;
        EXPECT_FALSE(System().DBSession.Connected()) << answer;
    }
}

TEST_F(MainFormTest, ASuccessfulReloginKeepsHomeAndAppliesTheNewUsersRights)
{
    const QString previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    WriteProgramFolder(dir.path());
    create();
    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    ASSERT_EQ(form->History().Count(), 2);
    MakeShellUser(735, QStringLiteral("outro"), {1},
                  {QStringLiteral("MG_CADASTRO_CONTROLE_"), QStringLiteral("MG_MAN_CAIXAS_")});
    // Answers the login without a dialog, returning user 735 and unit 1 through the reference
    // parameters; true means that the login was confirmed.
    System().Connection.LoginDialog = [](TNSysConnection &, int &u, int &n) {
        u = 735;
        n = 1;
        return true;
    };
    System().APP.Applets.ExitDialog = [](int) { return 1; };
    key(Qt::Key_F5);
    QCoreApplication::processEvents();
    // Restored before the checks on the new login, so that their outcome does not affect the
    // working directory of later tests.
    QDir::setCurrent(previousDir);

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(System().Connection.UserID, 735);
    EXPECT_EQ(form->History().Count(), 1);
    EXPECT_EQ(activeName(), QStringLiteral("FrameWork"));
    EXPECT_TRUE(form->lblUser->text().startsWith(QStringLiteral("735-")));
    EXPECT_TRUE(form->MenuItem(QStringLiteral("MG_MAN_CAIXAS_"))->isEnabled());
    // MG_CONTROLE_ was not granted to user 735. It is enabled because the granted item and its
    // group lie below it, while MG_VAREJO_ has nothing granted below it and stays disabled.
    EXPECT_TRUE(form->MenuItem(QStringLiteral("MG_CONTROLE_"))->isEnabled());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("MG_VAREJO_"))->isEnabled());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("MG_MAN_UNIDADE_"))->isEnabled());
    // The navigator now shows the new user's items only.
    QTreeWidget *tree = form->Home()->FTreeView;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Controle do Sistema"));
}

TEST_F(MainFormTest, ANewLoginIntoAnotherUnitRefreshesWhatTheWindowShowsOfUserAndUnit)
{
    const QString previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    WriteProgramFolder(dir.path());
    // The internal user in unit 1, then user 736, who works in unit 2 only.
    const int internal = System().Connection.InternalUserInfo.ID;
    // Starts as the internal user so that F12 is enabled at first; otherwise its being disabled
    // after the change of user would show nothing.
    ASSERT_TRUE(LoginAs(internal, 1));
    MakeShellUser(736, QStringLiteral("outra"), {2},
                  {QStringLiteral("MG_CONTROLE_"), QStringLiteral("MG_CADASTRO_CONTROLE_"),
                   QStringLiteral("MG_MAN_CAIXAS_")});
    ShellSql(QStringLiteral("UPDATE tund_unidade SET tund_fantasia = 'Filial Açaí' "
                            "WHERE tund_unidade_pk = 2"));
    // The label shows the unit's name in capitals without accents, so the expected text is derived
    // from the stored name in the same way.
    const QString unit1 =
        RemoveAccents(ShellValue(QStringLiteral("SELECT tund_fantasia FROM tund_unidade "
                                                "WHERE tund_unidade_pk = 1"))
                          .toUpper());
    create();
    TFrameWork *home = form->Home();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->lblUnit->text(), unit1);
    ASSERT_TRUE(home->btnF12->isEnabled());
    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    ASSERT_EQ(form->History().Count(), 2);

    // The program's own dialogs: "log off and log in again", then the login as 736 into unit 2.
    InstallSessionDialogs(System().Connection);
    // The two answers are used in the order they are queued: first the exit dialog, then the login
    // dialog. The cast to a reference throws if another dialog turns up in that place.
    presenter->push([](QWidget &w) {
        QTest::mouseClick(dynamic_cast<TExitDialog &>(w).btnLogout, Qt::LeftButton);
    });
    presenter->push([](QWidget &w) {
        auto &login = dynamic_cast<TNFSysConnectionDialog &>(w);
        // Sets the focus before each key, because the dialog moves through its fields by Return
        // and the key must reach the intended control.
        const auto press = [](QWidget *target, Qt::Key k) {
            target->setFocus();
            QTest::keyClick(target, k);
        };
        login.FUserCodeEdit->setFocus();
        QTest::keyClicks(login.FUserCodeEdit, QStringLiteral("736"));
        press(login.FUserCodeEdit, Qt::Key_Return);
        login.FUserPwrdEdit->setFocus();
        QTest::keyClicks(login.FUserPwrdEdit, QStringLiteral("outra"));
        press(login.FUserPwrdEdit, Qt::Key_Return);
        // Return on OK confirms the user and password, and Return in the grid then picks the unit.
        // User 736 has unit 2 only, so no row has to be chosen first.
        press(login.btnOk, Qt::Key_Return);
        press(login.grdUnits, Qt::Key_Return);
    });
    key(Qt::Key_F5);
    QCoreApplication::processEvents();
    QDir::setCurrent(previousDir);

    ASSERT_TRUE(form->isVisible());
    ASSERT_EQ(System().Connection.UserID, 736);
    ASSERT_EQ(System().Connection.UnitID, 2);
    EXPECT_EQ(activeName(), QStringLiteral("FrameWork"));
    EXPECT_EQ(form->lblUser->text(),
              QStringLiteral("736-") + RemoveAccents(System().Connection.UserName.toUpper()));
    // The navigator names the new unit, offers only the new rights, and F12 is the internal
    // user's no more.
    EXPECT_EQ(home->lblUnit->text(), QStringLiteral("FILIAL ACAI"));
    EXPECT_FALSE(home->btnF12->isEnabled());
    EXPECT_TRUE(form->MenuItem(QStringLiteral("MG_MAN_CAIXAS_"))->isEnabled());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("MG_MAN_CIDADES_CEP_"))->isEnabled());
    ASSERT_EQ(home->FTreeView->topLevelItemCount(), 1);
    EXPECT_EQ(home->FTreeView->topLevelItem(0)->text(0), QStringLiteral("Controle do Sistema"));
    // The home is the new user's current task.
    TUserLogInfo task;
    // Read for user 736 by number, so a task recorded under the previous user would not satisfy
    // the check.
    DM_USRLOG->ReadUserTask(736, task);
    EXPECT_TRUE(task.Found);
    EXPECT_EQ(task.Instance, home->objectName());
}

TEST_F(MainFormTest, F12OffersTheInternalUserTheAdministrationDialog)
{
    ASSERT_TRUE(LoginAs(System().Connection.InternalUserInfo.ID, 1));
    create();
    TFrameWork *home = form->Home();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->btnF12->isEnabled());
    int answer = 0;
    int adminDialogs = 0;
    // Returns the current value of answer and counts the calls, which lets one hook serve all the
    // cases and the button click after them.
    System().APP.Applets.AdminDialog = [&] {
        ++adminDialogs;
        return answer;
    };
    struct Case
    {
        int answer;
        bool asks;
    };
    // Answers 1 and 2 lead to a restart question, 0 and 3 do not. The question is declined here,
    // so all four cases must leave the session as it was.
    for (const Case &c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
        answer = c.answer;
        const qsizetype before = presenter->records().size();
        // The reply is queued before the key is pressed, since the question is modal and would be
        // waiting by the time keyClick returned. It is queued only when a question is expected.
        if (c.asks)
            presenter->answer(QStringLiteral("Não"));
        home->FTreeView->setFocus();
        // Sent to the tree and not to the form, so F12 must work while the focus is in a control
        // of home.
        QTest::keyClick(home->FTreeView, Qt::Key_F12);
        ASSERT_EQ(presenter->records().size(), before + (c.asks ? 1 : 0)) << c.answer;
        if (c.asks) {
            const Zemora::ModalRecord &r = presenter->records().last();
            EXPECT_EQ(r.text, home->SRestart);
            EXPECT_EQ(r.header, QStringLiteral("ATENÇÃO"));
            // The recorded captions keep their mnemonic ampersands, although the reply above is
            // given without one.
            EXPECT_EQ(r.buttons, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
        }
        // "Não" (and any other answer) changes nothing.
        EXPECT_TRUE(System().Connection.Connected) << c.answer;
        EXPECT_TRUE(System().DBSession.Connected()) << c.answer;
        EXPECT_FALSE(System().Kernel.RemoteConfig().IsResetPending()) << c.answer;
        EXPECT_TRUE(form->isVisible()) << c.answer;
    }
    EXPECT_EQ(adminDialogs, 4);
    // The button runs the same action.
    answer = 0;
    QTest::mouseClick(home->btnF12, Qt::LeftButton);
    EXPECT_EQ(adminDialogs, 5);
}

TEST_F(MainFormTest, AMaintenanceTaskShowsItsRecordStateInTheTaskList)
{
    create();
    click(QStringLiteral("MG_MAN_CAIXAS_"));
    auto *task = dynamic_cast<TTestManTask *>(form->ActiveChild());
    ASSERT_NE(task, nullptr);
    struct Case
    {
        const char *state;
        std::function<void()> enter;
        int icon;
    };
    // The cases build on each other: the record is appended, posted and then edited, giving icons
    // 0, 2 and 1. A query that has not been touched yet gives 2 as well.
    const Case cases[] = {
        {"browse (closed)", [] {}, 2},
        {"insert", [task] { task->FQM_->Append(); }, 0},
        {"browse", [task] { task->FQM_->Post(); }, 2},
        {"edit", [task] { task->FQM_->Edit(); }, 1},
    };
    for (const Case &c : cases) {
        c.enter();
        // Returning to home refreshes its task list, which is where the new state becomes visible.
        form->ShowHome();
        QListWidget *list = form->Home()->FListView;
        ASSERT_EQ(list->count(), 1) << c.state;
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Caixas"));
        // The icon number is stored with the list item under UserRole + 1, so it can be compared
        // without looking at the picture.
        EXPECT_EQ(list->item(0)->data(Qt::UserRole + 1).toInt(), c.icon) << c.state;
        // Makes the same task active again for the next state. It must not add a second one, as
        // the list is expected to hold one entry in every round.
        click(QStringLiteral("MG_MAN_CAIXAS_"));
    }
}

TEST_F(MainFormTest, TaskIconsFollowTheTemplateFamily)
{
    struct Case
    {
        const char *kind;
        std::function<TNForm *()> make;
        int icon;
    };
    // Both report selections share icon 4, whereas a plain selection gets 6. Icon 5 is what a form
    // of none of these families receives.
    const Case cases[] = {
        {"view", [] { return new TTPLViewForm; }, 3},
        {"report selection", [] { return new TTPLReportSelectForm; }, 4},
        {"banded report selection", [] { return new TTPLReportSelectFormFastRepEx; }, 4},
        {"other selection", [] { return new TTPLCustomSelectForm; }, 6},
        {"other form", [] { return new TTPLCustomForm; }, 5},
    };
    for (const Case &c : cases) {
        // TaskIcon is static and needs only the form, so no main window is built and each form is
        // freed at the end of its round.
        std::unique_ptr<TNForm> task(c.make());
        EXPECT_EQ(TFrameWork::TaskIcon(task.get()), c.icon) << c.kind;
    }
}

TEST_F(MainFormTest, RightsEnableExactlyTheGrantedItems)
{
    struct Case
    {
        QStringList rights;
        bool entry, group, top;
    };
    const QString entry = QStringLiteral("MG_MAN_CLIENTES_VAREJO_");
    const QString group = QStringLiteral("MG_CADASTRO_FAT_");
    const QString top = QStringLiteral("MG_VAREJO_");
    // An entry without its group enables nothing, and a group without a granted entry stays
    // disabled too. Together they enable the entry, the group and the top menu, which need not be
    // granted. The third case gives the same names in lower case, so case must not matter.
    for (const Case &c :
         {Case{{entry}, false, false, false}, Case{{entry, group}, true, true, true},
          Case{{QStringLiteral("mg_cadastro_fat_"), entry.toLower()}, true, true, true},
          Case{{QStringLiteral("XX_FOO"), group}, false, false, false}}) {
        // Each round sets up user 732 with other rights and logs in before the window is built,
        // because the menu must reflect the rights of that login.
        MakeShellUser(732, QStringLiteral("r"), {1}, c.rights);
        ASSERT_TRUE(LoginAs(732, 1));
        form.reset();
        create();
        // An entry is usable when it and every menu above it are enabled.
        const bool usable = form->MenuItem(entry)->isEnabled() &&
                            form->MenuItem(group)->isEnabled() && form->MenuItem(top)->isEnabled();
        EXPECT_EQ(usable, c.entry) << c.rights.join(';').toStdString();
        EXPECT_EQ(form->MenuItem(group)->isEnabled(), c.group) << c.rights.join(';').toStdString();
        EXPECT_EQ(form->MenuItem(top)->isEnabled(), c.top) << c.rights.join(';').toStdString();
        EXPECT_FALSE(form->MenuItem(QStringLiteral("MG_CONTROLE_"))->isEnabled());
    }
    // A leaf in another top menu with its group counts.
    MakeShellUser(733, QStringLiteral("r"), {1},
                  {QStringLiteral("mg_man_caixas_"), QStringLiteral("MG_CADASTRO_CONTROLE_")});
    ASSERT_TRUE(LoginAs(733, 1));
    form.reset();
    create();
    EXPECT_TRUE(form->MenuItem(QStringLiteral("MG_MAN_CAIXAS_"))->isEnabled());
    EXPECT_TRUE(form->MenuItem(QStringLiteral("MG_CONTROLE_"))->isEnabled());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("MG_MAN_UNIDADE_"))->isEnabled());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("MG_VAREJO_"))->isEnabled());

    // Every group is a right's name, so what is under it can be granted: the PDV network map
    // under "Controle do Sistema" > "Relatório" too.
    for (const TMenuEntry &e : MainMenuTable())
        EXPECT_TRUE(e.Parent.isEmpty() || e.Parent.startsWith(QLatin1String("MG_")))
            << e.Key.toStdString() << " under " << e.Parent.toStdString();
    const QString map = QStringLiteral("MG_RelatriodeMapadeRede1_");
    const TMenuEntry *mapEntry = FindMenuEntry(map);
    ASSERT_NE(mapEntry, nullptr);
    // Takes the group's name from the table, so the rights match wherever the entry is placed.
    // Item, group and top menu must all be enabled, as a disabled menu above would make the item
    // unreachable.
    MakeShellUser(734, QStringLiteral("r"), {1},
                  {QStringLiteral("MG_CONTROLE_"), mapEntry->Parent, map});
    ASSERT_TRUE(LoginAs(734, 1));
    form.reset();
    create();
    EXPECT_TRUE(form->MenuItem(map)->isEnabled() && form->MenuItem(mapEntry->Parent)->isEnabled() &&
                form->MenuItem(QStringLiteral("MG_CONTROLE_"))->isEnabled());

    // The super user sees everything.
    ASSERT_TRUE(LoginAs(999, 1));
    form.reset();
    create();
    for (const TMenuEntry &e : MainMenuTable())
        EXPECT_TRUE(form->MenuItem(e.Key)->isEnabled()) << e.Key.toStdString();
}

TEST_F(MainFormTest, SavedRightsReplaceTheUsersRowsAndCommit)
{
    // The user starts with MG_OLD_ in units 1 and 2, so replacing the rights in one unit can be
    // told apart from replacing them in both.
    MakeShellUser(734, QStringLiteral("r"), {1, 2}, {QStringLiteral("MG_OLD_")});
    // The list is split at semicolons; the blank before MG_B_ is trimmed and the empty part
    // between the two semicolons is dropped, leaving three rows.
    DM_ACCESS->SaveUserAccess(734, 1, QStringLiteral("MG_A_; MG_B_;;MV_C_"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_menu_item_pk, ';' ORDER BY 1) "
                                        "FROM tsys_usuario_acesso WHERE tsys_usuario_fk_pk = 734 "
                                        "AND tsys_unidade_fk_pk = 1")),
              QStringLiteral("MG_A_;MG_B_;MV_C_"));
    // Unit 2 was not named in the call, so its old right must survive.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_menu_item_pk, ';') FROM "
                                        "tsys_usuario_acesso WHERE tsys_usuario_fk_pk = 734 "
                                        "AND tsys_unidade_fk_pk = 2")),
              QStringLiteral("MG_OLD_"));
    QStringList view, main;
    // Loading separates the names by prefix: MV_C_ goes to the view list, MG_A_ and MG_B_ to the
    // main list.
    EXPECT_TRUE(DM_ACCESS->LoadUserAccess(734, 1, view, main));
    EXPECT_EQ(main, (QStringList{QStringLiteral("MG_A_"), QStringLiteral("MG_B_")}));
    EXPECT_EQ(view, QStringList{QStringLiteral("MV_C_")});
    // The user has no rows for unit 3, which is reported as false.
    EXPECT_FALSE(DM_ACCESS->LoadUserAccess(734, 3, view, main));
}

TEST_F(MainFormTest, HomeSearchesTheTreeAndListsTheTasks)
{
    ASSERT_TRUE(LoginAs(999, 1));
    create();
    TFrameWork *home = form->Home();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->windowTitle(), QStringLiteral("Monitor de Processos"));
    // With no task open the list is hidden and its caption stays visible.
    EXPECT_FALSE(home->FListView->isVisible());
    EXPECT_TRUE(home->lblMonitorCaption->isVisible());
    // Typed without accents and in lower case, yet it must find Cartão de Crédito/Débito. Setting
    // the text is enough to start the search.
    home->edtSearch->setText(QStringLiteral("cartao"));
    ASSERT_NE(home->FTreeView->currentItem(), nullptr);
    const QString first = home->FTreeView->currentItem()->text(0);
    EXPECT_EQ(first, QStringLiteral("Cartão de Crédito/Débito"));
    // F3 walks the matches and wraps to the first.
    QStringList seen;
    // Stops when the first match comes round again, and after 12 steps in any case. With matches
    // A, B and C, the search starts on A and seen becomes B, C, A. The size test lets the loop go
    // on after its first step even if that step lands on A.
    for (int i = 0; i < 12 && (seen.isEmpty() || seen.last() != first || seen.size() == 1); ++i) {
        home->SearchNext();
        seen << home->FTreeView->currentItem()->text(0);
    }
    EXPECT_EQ(seen.last(), first);
    EXPECT_GT(seen.size(), 1);

    click(QStringLiteral("MG_MAN_CIDADES_CEP_"));
    form->ShowHome();
    ASSERT_EQ(home->FListView->count(), 1);
    EXPECT_EQ(home->FListView->item(0)->text(), QStringLiteral("CEP"));
    // The CEP form is a plain custom form, neither a view nor a selection, and has no record
    // query, hence icon 5.
    EXPECT_EQ(home->FListView->item(0)->data(Qt::UserRole + 1).toInt(), 5);
    // User 999 has every menu item but is not the internal user, so F12 stays disabled.
    EXPECT_FALSE(home->btnF12->isEnabled());
}

TEST_F(MainFormTest, TheBillingDateIsReadAgainOnTheEleventhTick)
{
    // Set before the window is built, so that its first display already uses the billing date.
    System().Kernel.InstanceInfo.MainFormFeatures.DateType = TMainFormDateType::mfBilling;
    // Any existing row of unit 1 is removed first, so the date inserted next is the only one the
    // window can find.
    ShellSql(QStringLiteral("DELETE FROM tpar_faturamento_atacado WHERE tpar_unidade_fk_pk = 1"));
    ShellSql(QStringLiteral("INSERT INTO tpar_faturamento_atacado (tpar_unidade_fk_pk, "
                            "tpar_data_faturamento) VALUES (1, DATE '2021-10-19')"));
    create();
    EXPECT_EQ(form->lblDate->text(), QStringLiteral("19 OUT 2021"));
    ShellSql(QStringLiteral("UPDATE tpar_faturamento_atacado SET tpar_data_faturamento = DATE "
                            "'2021-11-03' WHERE tpar_unidade_fk_pk = 1"));
    // Ten ticks after the change the old date must still be shown; the eleventh reads the table
    // and brings 03 NOV 2021.
    for (int i = 0; i < 10; ++i)
        form->TimerTick();
    EXPECT_EQ(form->lblDate->text(), QStringLiteral("19 OUT 2021"));
    form->TimerTick();
    EXPECT_EQ(form->lblDate->text(), QStringLiteral("03 NOV 2021"));
    System().Kernel.InstanceInfo.MainFormFeatures.DateType = TMainFormDateType::mfNone;
    // Without a date type both the label and its picture are hidden, and ShowDate applies this at
    // once instead of waiting for a tick.
    form->ShowDate();
    EXPECT_TRUE(form->lblDate->isHidden());
    EXPECT_TRUE(form->imgDate->isHidden());
}

} // namespace
