/*
 * Tests how template forms behave when shown modally, shown embedded, hidden, closed and freed,
 * and how the scope holder frees a modal form. Forms come from the fixture's NewForm, and a small
 * subclass counts the hooks they call. A modal showing is driven by a callback pushed on the
 * presenter before ShowModal; it runs while the window is up and has to end the showing itself.
 * The presenter's records then tell which dialogs appeared. Several tests also read or alter the
 * logged user's database row, so what they change in the schema or the shared application object
 * is put back.
 */
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_custom_form.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// Returned as a bare pointer, so the caller owns the application object.
QApplication *createTestApplication(int &argc, char **argv)
{
    return new ZemoraApplication(argc, argv);
}

namespace {
// Counts the calls of the two hooks. QueryClose leaves its bool argument untouched, so the
// caller's own preset decides whether the form may close.
struct TestForm : TTPLCustomForm
{
    int creates = 0, queries = 0;
    explicit TestForm(QWidget *owner = nullptr) : TTPLCustomForm(owner) {}
    void CreateObjects() override { ++creates; }
    void QueryClose(QObject *, bool &) override { ++queries; }
};

// Caption and object name of user 700's current task, joined as in "INICIAL|INI". The coalesce
// calls keep a null column from turning the whole concatenation into null.
QString userTask()
{
    return ShellValue(QStringLiteral("SELECT coalesce(tsys_desc_tarefa, '') || '|' || "
                                     "coalesce(tsys_inst_tarefa, '') FROM tsys_usuario "
                                     "WHERE tsys_usuario_pk = 700"));
}

class TemplateCustomForm : public ShellFixture
{
};
} // namespace

TEST_F(TemplateCustomForm, ModalFormFillsTheScreenLessMarginsAndEscClosesIt)
{
    std::unique_ptr<TestForm> host(NewForm<TestForm>());
    EXPECT_EQ(host->creates, 1) << "CreateObjects override runs at creation";
    EXPECT_FALSE(host->FTopBar->isVisibleTo(host.get()));
    // The ID is set only while owner is being created and is cleared before the modal form exists.
    // The modal form still reports MG_TESTE further down, so it must have got the ID through its
    // owner.
    TNForm::InitializeInternalFormID(QStringLiteral("MG_TESTE"));
    std::unique_ptr<TestForm> owner(NewForm<TestForm>());
    TNForm::InitializeInternalFormID(QString());

    TestForm *modal = nullptr;
    owner->CreateModalForm(modal);
    ASSERT_NE(modal, nullptr);
    TestForm *const first = modal;
    owner->CreateModalForm(modal);
    EXPECT_EQ(modal, first) << "a set reference creates nothing";
    EXPECT_EQ(modal->creates, 1);
    EXPECT_EQ(modal->FormID(), QStringLiteral("MG_TESTE"));
    EXPECT_TRUE(modal->Modal());
    EXPECT_FALSE(modal->isVisible());
    modal->setWindowTitle(QStringLiteral("Cadastro de teste"));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect geometry, client, container;
    bool barShown = false;
    QString barCaption;
    // The measurements are taken inside the callback because the form is hidden again by the time
    // ShowModal returns. The locals are captured by reference and are read after that.
    presenter->push([&](QWidget &window) {
        geometry = window.geometry();
        client = modal->FClientConteinerPanel->geometry();
        container = modal->FConteinerPanel->rect();
        barShown = modal->FTopBar->isVisible();
        barCaption = modal->FTopBar->Caption();
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    // Two separate results: Esc sets ModalResult to -1, while ShowModal returns the result value,
    // which is still 0 because nobody set it.
    EXPECT_EQ(modal->ShowModal(), 0) << "the modal result value, unset";
    EXPECT_EQ(modal->ModalResult(), -1);
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(modal->queries, 1) << "closing a modal form asks QueryClose";
    // On a 1920 by 1080 screen the form is 1900 by 1010, so the centred window leaves 10 pixels at
    // the left and right and 35 above and below.
    EXPECT_EQ(geometry.size(), QSize(screen.width() - 20, screen.height() - 70));
    EXPECT_EQ(geometry.center(), screen.center());
    // The client panel sits 4 pixels inside its container on each side, making it 8 pixels
    // narrower and 8 lower.
    EXPECT_EQ(client, container.adjusted(4, 4, -4, -4));
    EXPECT_TRUE(barShown);
    EXPECT_EQ(barCaption, QStringLiteral("Cadastro de teste"));

    // The same instance is shown a second time after Esc. Setting the value is all the callback
    // does, and that value is what ShowModal returns.
    presenter->push([&](QWidget &) { modal->SetModalResultValue(7); });
    EXPECT_EQ(modal->ShowModal(), 7);

    // Freed through the owner that created it; the reference is passed in so that it can be set to
    // null.
    owner->FreeModalForm(modal);
    EXPECT_EQ(modal, nullptr);
}

// The top bar's pictures never show: a form shown with its bar makes none of them; the first
// one asked for is made in the bar, hidden and named, with the other two.
TEST_F(TemplateCustomForm, TopBarPicturesAreMadeWhenFirstAskedFor)
{
    std::unique_ptr<TestForm> form(NewForm<TestForm>());
    form->SetTopBarVisible(true);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->FTopBar->isVisible());
    // Has to come before the first call of an accessor, since asking for one picture makes all
    // three.
    EXPECT_TRUE(form->FTopBar->findChildren<QWidget *>().isEmpty());

    TNBitmapPanel *top = form->pnlTop();
    const std::pair<QWidget *, const char *> pictures[] = {
        {form->imgTopL(), "imgTopL"}, {top, "pnlTop"}, {form->imgTopR(), "imgTopR"}};
    for (const auto &[picture, name] : pictures) {
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->objectName(), QLatin1String(name));
        EXPECT_EQ(picture->parentWidget(), form->FTopBar) << name;
        EXPECT_TRUE(picture->isHidden()) << name;
    }
    EXPECT_EQ(form->pnlTop(), top) << "made once";
    // The search goes through all levels below the bar, so 3 also shows that the repeated accessor
    // calls added no further widgets.
    EXPECT_EQ(form->FTopBar->findChildren<QWidget *>().size(), 3);
}

TEST_F(TemplateCustomForm, EmbeddedFormIgnoresShowModalAndEsc)
{
    std::unique_ptr<TestForm> host(NewForm<TestForm>());
    host->resize(600, 400);
    host->show();
    TestForm *child = nullptr;
    host->CreateChild(child);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->creates, 1);
    host->Show(child);
    ASSERT_TRUE(child->isVisible());

    // For an embedded form the call returns -1 at once, so no callback is pushed for it.
    EXPECT_EQ(child->ShowModal(), -1);
    EXPECT_TRUE(presenter->records().isEmpty()) << "nothing shown";

    // The key is sent to the host, not to the child, so LastKey shows that the host passes it on.
    // Unlike on a modal form, Esc leaves ModalResult at 0.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    EXPECT_EQ(child->LastKey(), int(Qt::Key_Escape)) << "the key reached the embedded form";
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->ModalResult(), 0);

    QTest::keyClick(host.get(), Qt::Key_Down);
    EXPECT_TRUE(child->LastKeyAdvances());
    QTest::keyClick(host.get(), Qt::Key_Up);
    EXPECT_FALSE(child->LastKeyAdvances());
    child->ClearLastKey();
    EXPECT_EQ(child->LastKey(), 0);

    // The client panel follows the form when it is more than 10 pixels larger.
    child->FClientConteinerPanel->resize(100, 100);
    // Growing by one pixel makes sure a resize event is sent, as Qt sends none for an unchanged
    // size. The difference that counts is the one to the panel just shrunk to 100 by 100.
    child->resize(child->width() + 1, child->height() + 1);
    EXPECT_EQ(child->FClientConteinerPanel->size(), child->size());
}

TEST_F(TemplateCustomForm, ShownFormsAreTheCurrentTaskInStackOrder)
{
    // A known starting task, so that the last check can tell a restored row from one that was
    // merely emptied.
    ShellSql(QStringLiteral("UPDATE tsys_usuario SET tsys_desc_tarefa = 'INICIAL', "
                            "tsys_inst_tarefa = 'INI' WHERE tsys_usuario_pk = 700"));
    std::unique_ptr<TestForm> a(NewForm<TestForm>());
    a->setWindowTitle(QStringLiteral("Formulário A"));
    a->setObjectName(QStringLiteral("FormA"));
    std::unique_ptr<TestForm> b(NewForm<TestForm>());
    const QString longCaption = QStringLiteral("B").repeated(70);
    b->setWindowTitle(longCaption);
    b->setObjectName(QStringLiteral("FormularioBComprido"));

    a->show();
    EXPECT_EQ(userTask(), QStringLiteral("Formulário A|FormA"));
    EXPECT_EQ(a->FTopBar->Caption(), QStringLiteral("Formulário A"));
    b->show();
    // Both parts are cut to length: the caption from 70 characters to 64, the object name from 19
    // to 16, which drops the final "ido".
    EXPECT_EQ(userTask(), longCaption.left(64) + QStringLiteral("|FormularioBCompr"));
    b->hide();
    // Hiding goes back one step at a time: b gives way to a's task, and hiding a brings back the
    // task the row held before any form was shown.
    EXPECT_EQ(userTask(), QStringLiteral("Formulário A|FormA"));
    a->hide();
    EXPECT_EQ(userTask(), QStringLiteral("INICIAL|INI"));
}

// The single-unit flag and the quoted unit list of the logged user, for one, two and three
// linked units.
TEST_F(TemplateCustomForm, InstanceUserInfoTellsASingleUnitUserFromTheUnitList)
{
    // The login uses the first unit of each list. User 711 has only unit 2, so the single flag is
    // seen to follow the number of linked units and not a particular unit.
    const struct
    {
        int user;
        QList<int> units;
        const char *list;
        bool single;
    } cases[] = {
        {711, {2}, "'2'", true},
        {712, {1, 2}, "'1','2'", false},
        {713, {1, 2, 3}, "'1','2','3'", false},
    };
    for (const auto &c : cases) {
        MakeShellUser(c.user, QStringLiteral("senha"), c.units);
        ASSERT_TRUE(LoginAs(c.user, c.units.first())) << c.user;
        std::unique_ptr<TestForm> form(NewForm<TestForm>());
        TInstanceUserInfo info;
        form->GetInstanceUserInfo(info);
        EXPECT_EQ(info.UserID, c.user);
        EXPECT_EQ(info.UnitID, c.units.first()) << c.user;
        EXPECT_EQ(info.UnitList, QString::fromLatin1(c.list)) << c.user;
        EXPECT_EQ(info.SingleUnit, c.single) << c.user;
    }
}

TEST_F(TemplateCustomForm, TaskFailureReachesTheExceptionHandler)
{
    std::unique_ptr<TestForm> a(NewForm<TestForm>());
    a->setWindowTitle(QStringLiteral("Formulário A"));
    // With the column renamed, the form's task query fails during show.
    ShellSql(QStringLiteral("ALTER TABLE tsys_usuario RENAME COLUMN tsys_desc_tarefa TO x_tarefa"));
    a->show();
    // Put back before the ASSERT, which leaves the test function at once when it fails and would
    // skip the restoring.
    ShellSql(QStringLiteral("ALTER TABLE tsys_usuario RENAME COLUMN x_tarefa TO tsys_desc_tarefa"));
    ASSERT_FALSE(presenter->records().isEmpty()) << "the error dialog was shown";
    EXPECT_TRUE(a->isVisible());
}

// A show that takes the saved task from the hide before it still writes its own, and a failed
// write is reported as the read's is.
TEST_F(TemplateCustomForm, TaskWriteFailureAfterAKnownTaskReachesTheExceptionHandler)
{
    std::unique_ptr<TestForm> a(NewForm<TestForm>());
    a->setWindowTitle(QStringLiteral("Formulário A"));
    std::unique_ptr<TestForm> b(NewForm<TestForm>());
    b->setWindowTitle(QStringLiteral("Formulário B"));
    a->show();
    a->hide();
    // Makes sure the first show and hide raised no dialog, so a record found later can only come
    // from showing b.
    ASSERT_TRUE(presenter->records().isEmpty());
    // Only the procedure is renamed and the table stays readable, so it is the write that fails
    // here.
    ShellSql(QStringLiteral("ALTER PROCEDURE psys_usuario_tarefa RENAME TO psys_tarefa_fora"));
    b->show();
    ShellSql(QStringLiteral("ALTER PROCEDURE psys_tarefa_fora RENAME TO psys_usuario_tarefa"));
    ASSERT_FALSE(presenter->records().isEmpty()) << "the error dialog was shown";
    EXPECT_TRUE(b->isVisible());
}

// The function keys open the application's applets, on a modal form and on an embedded one.
TEST_F(TemplateCustomForm, FunctionKeysOpenTheApplets)
{
    TNApplication &app = DM_SYSTEM->APP;
    // The applets belong to the shared application object, which outlives this test. The
    // replacements below hold the local list by reference, so they must not stay behind.
    const TNApplication::TApplets saved = app.Applets;
    QStringList opened;
    app.Applets.Calculator = [&] { opened << QStringLiteral("calculator"); };
    app.Applets.Notepad = [&] { opened << QStringLiteral("notepad"); };
    // Compares addresses, to prove that the calendar is handed the system module's own connection
    // and not another one.
    app.Applets.Calendar = [&](TNSysConnection &c) {
        opened << (&c == &DM_SYSTEM->Connection ? QStringLiteral("calendar")
                                                : QStringLiteral("calendar, other connection"));
    };
    app.Applets.Views = [&](QMenu *menu) {
        opened << (menu ? QStringLiteral("views of a menu") : QStringLiteral("views"));
    };
    struct Case
    {
        Qt::Key key;
        const char *opens; // "" for nothing
    } cases[] = {
        {Qt::Key_F7, "calculator"}, {Qt::Key_F9, "views"}, {Qt::Key_F10, "notepad"},
        {Qt::Key_F11, "calendar"},  {Qt::Key_F2, ""},      {Qt::Key_F5, ""},
    };

    std::unique_ptr<TestForm> host(NewForm<TestForm>());
    host->resize(600, 400);
    host->show();
    TestForm *child = nullptr;
    host->CreateChild(child);
    ASSERT_NE(child, nullptr);
    host->Show(child);
    for (const Case &c : cases) {
        opened.clear();
        QTest::keyClick(host.get(), c.key);
        // Joining the list also catches an applet opened twice for one key, which would read
        // "calculator,calculator".
        EXPECT_EQ(opened.join(u','), QString::fromUtf8(c.opens)) << "embedded, key " << c.key;
    }

    TestForm *modal = nullptr;
    host->CreateModalForm(modal);
    ASSERT_NE(modal, nullptr);
    for (const Case &c : cases) {
        opened.clear();
        presenter->push([&](QWidget &window) {
            QTest::keyClick(&window, c.key);
            // The function keys don't close the form, so the callback ends the showing itself;
            // otherwise ShowModal would have nothing to return on.
            modal->SetModalResult(-1);
        });
        modal->ShowModal();
        EXPECT_EQ(opened.join(u','), QString::fromUtf8(c.opens)) << "modal, key " << c.key;
    }
    host->FreeModalForm(modal);
    app.Applets = saved;
}

// F1 shows the help text of the focused control under the form's caption; without one, nothing.
TEST_F(TemplateCustomForm, F1ShowsTheFocusedControlsHelp)
{
    TestForm *modal = nullptr;
    std::unique_ptr<TestForm> host(NewForm<TestForm>());
    host->CreateModalForm(modal);
    ASSERT_NE(modal, nullptr);
    modal->setWindowTitle(QStringLiteral("Cadastro de teste"));
    auto *edit = new QLineEdit(modal->FClientConteinerPanel);
    edit->setToolTip(QStringLiteral("Informe o código do setor."));
    // Has no tool tip, so F1 on it must open nothing. It is moved down so as not to cover the
    // first edit.
    auto *bare = new QLineEdit(modal->FClientConteinerPanel);
    bare->move(0, 40);

    presenter->push([&](QWidget &window) {
        window.activateWindow();
        // Keyboard focus only takes effect in the active window, so the window is activated before
        // setFocus.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        bare->setFocus();
        QTest::keyClick(bare, Qt::Key_F1);
        modal->SetModalResult(-1);
    });
    modal->ShowModal();
    // The help box opens while the modal form is still up, so the form is recorded first and the
    // box last. A third record would mean that the edit without a tip had opened one too.
    ASSERT_EQ(presenter->records().size(), 2) << "the modal form and one help box";
    const Zemora::ModalRecord &help = presenter->records().last();
    EXPECT_EQ(help.header, QStringLiteral("Cadastro de teste"));
    EXPECT_EQ(help.text, QStringLiteral("Informe o código do setor."));
    host->FreeModalForm(modal);
}

namespace {
// Tells its DestroyObjects, which runs only when its owner frees it.
struct HeldForm : TTPLCustomForm
{
    // The flag lives outside the form because it is read after the form is gone, and it must
    // outlive the form. It stays null for forms made by the factory further down.
    bool *destroyed = nullptr;
    explicit HeldForm(QWidget *owner = nullptr) : TTPLCustomForm(owner) {}
    void DestroyObjects() override
    {
        if (destroyed)
            *destroyed = true;
    }
};
} // namespace

TEST_F(TemplateCustomForm, ModalFormHolderFreesTheFormThroughItsOwnerWhenTheScopeIsLeft)
{
    std::unique_ptr<TestForm> owner(NewForm<TestForm>());

    // Left by an exception: the form's own DestroyObjects ran and the form is gone.
    bool destroyed = false;
    QPointer<HeldForm> held;
    EXPECT_THROW(
        {
            const TModalFormHolder<HeldForm> form(owner.get());
            ASSERT_NE(form.get(), nullptr);
            EXPECT_TRUE(form->Modal());
            form->destroyed = &destroyed;
            held = form.get();
            throw std::runtime_error("left");
        },
        std::runtime_error);
    // The flag shows that the form was freed through its owner and not by a plain delete; the
    // QPointer, which Qt clears when its object dies, shows that it was really deleted.
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(held.isNull());

    // The caller's reference: a form already there is shown, not created again, and the
    // reference is cleared when it is freed.
    const TTPLCustomForm::TFormClass make = [](QWidget *parent) -> TTPLCustomForm * {
        return new HeldForm(parent);
    };
    TTPLCustomForm *reference = nullptr;
    owner->CreateModalForm(make, reference);
    TTPLCustomForm *const existing = reference;
    // The cast holds because the factory above makes nothing but HeldForm objects.
    held = static_cast<HeldForm *>(existing);
    {
        const TModalFormHolder<TTPLCustomForm> form(owner.get(), make, reference);
        EXPECT_EQ(form.get(), existing);
    }
    EXPECT_EQ(reference, nullptr);
    EXPECT_TRUE(held.isNull());
}

TEST_F(TemplateCustomForm, ModalFormHolderDeletesAFormWithoutOwnerUnlessItWentBefore)
{
    QPointer<QWidget> form = new QWidget;
    {
        // With a null owner there is no form to free it through, so the holder deletes the widget
        // itself at the end of the scope.
        const TModalFormHolder<QWidget> holder(nullptr, form.data());
        EXPECT_EQ(holder.get(), form.data());
    }
    EXPECT_TRUE(form.isNull());

    auto *parent = new QWidget;
    form = new QWidget(parent);
    {
        const TModalFormHolder<QWidget> holder(nullptr, form.data());
        // Qt deletes the child along with its parent. The holder must notice this, or leaving the
        // scope would delete the same widget a second time.
        delete parent; // the form goes with its parent while it is held
    }
    EXPECT_TRUE(form.isNull());
}
