#include "core/silentabort.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nforms.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {
struct Child : TNForm
{
    using TNForm::TNForm;
};

// A child that frees itself when closed, as task forms do.
struct FreeingChild : TNForm
{
    explicit FreeingChild(QWidget *owner) : TNForm(owner) { setAttribute(Qt::WA_DeleteOnClose); }
};

struct FailingForm : TNForm
{
    explicit FailingForm(QWidget *owner) : TNForm(owner) { throw std::runtime_error("falhou"); }
};

struct Host : TNForm
{
    int shows = 0, creates = 0, closes = 0, halts = 0;
    explicit Host(QWidget *owner = nullptr) : TNForm(owner)
    {
        OnChildShow = [this](TNForm *) { ++shows; };
        OnChildCreate = [this](TNForm *) { ++creates; };
        OnChildClose = [this](TNForm *) { ++closes; };
        OnHaltCreate = [this](TNForm *) { ++halts; };
        resize(400, 300);
    }
    using TNForm::HideActiveChild;
    using TNForm::ShowLastChild;

    QList<TNForm *> history() const
    {
        QList<TNForm *> list;
        for (int i = 0; i < History().Count(); ++i)
            list.append(History().InstanceOf(i));
        return list;
    }
};

// A widget that frees a sibling it created on the form, as edits do with their info label.
struct SiblingOwner : QWidget
{
    explicit SiblingOwner(QWidget *form) : QWidget(form), label(new QWidget(form)) {}
    ~SiblingOwner() override { delete label; }
    QWidget *label;
};

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST(TNForm, HistoryKeepsFirstShowingOrderAndStepsWithItsCursor)
{
    Host host;
    host.show();
    Child *a = nullptr, *b = nullptr, *c = nullptr;
    host.CreateChild(a);
    host.CreateChild(b);
    host.CreateChild(c);
    EXPECT_EQ(host.creates, 3);
    EXPECT_EQ(host.ChildCount(), 3);
    EXPECT_EQ(host.ActiveChild(), nullptr); // created, not shown
    EXPECT_TRUE(a->AsChild());
    EXPECT_EQ(a->geometry(), host.rect()); // fills the host

    host.Show(a);
    host.Show(b);
    host.Show(c);
    host.Show(a);
    EXPECT_EQ(host.history(), (QList<TNForm *>{a, b, c}));
    EXPECT_EQ(host.History().Cursor(), 2);
    EXPECT_EQ(host.ActiveChild(), a);
    EXPECT_TRUE(b->isHidden() && c->isHidden());
    EXPECT_EQ(host.shows, 4);

    host.Show(a); // already active: nothing, no event
    Child stranger;
    host.Show(&stranger); // not a child: nothing
    EXPECT_EQ(host.shows, 4);

    host.Previous();
    EXPECT_EQ(host.ActiveChild(), b);
    EXPECT_TRUE(a->isHidden());
    host.Previous();
    EXPECT_EQ(host.ActiveChild(), a);
    const int shows = host.shows;
    host.Previous(); // at the first entry
    EXPECT_EQ(host.ActiveChild(), a);
    EXPECT_EQ(host.shows, shows);

    int lockEvents = 0;
    host.OnLockHistory = [&](TNForm *) { ++lockEvents; };
    host.SetLockHistory(true);
    host.SetLockHistory(true);
    EXPECT_EQ(lockEvents, 1);
    host.Next();
    EXPECT_EQ(host.ActiveChild(), a);
    host.SetLockHistory(false);
    host.Next();
    EXPECT_EQ(host.ActiveChild(), b);
    host.Next();
    host.Next(); // at the last entry
    EXPECT_EQ(host.ActiveChild(), c);
}

TEST(TNForm, ClosingTheActiveChildBringsBackTheTopmostHiddenOne)
{
    Host host;
    host.show();
    FreeingChild *a = nullptr, *b = nullptr, *c = nullptr;
    host.CreateChild(a);
    host.CreateChild(b);
    host.CreateChild(c);
    host.Show(a);
    host.Show(b);
    host.Show(c);
    host.Previous(); // cursor on B; the close step does not follow the cursor
    host.Next();
    ASSERT_EQ(host.ActiveChild(), c);

    QPointer<TNForm> closed(c);
    host.CloseActiveChild();
    EXPECT_EQ(host.ActiveChild(), b);
    EXPECT_EQ(host.history(), (QList<TNForm *>{a, b}));
    EXPECT_EQ(host.ChildCount(), 2);
    EXPECT_EQ(host.closes, 1);
    flushDeletes();
    EXPECT_TRUE(closed.isNull());

    // A child that only hides on close is the topmost hidden child again and is shown back.
    Child *d = nullptr;
    host.CreateChild(d);
    host.Show(d);
    host.Close(d);
    EXPECT_EQ(host.ActiveChild(), d);
    EXPECT_TRUE(d->InstanceState().testFlag(TInstanceStateFlag::isClosing));
    EXPECT_FALSE(host.History().Exists(d));
}

TEST(TNForm, RefusedChildCloseLeavesTheChildAsItWas)
{
    Host host;
    host.show();
    Child *a = nullptr;
    host.CreateChild(a);
    host.Show(a);
    TNForm *querySender = nullptr;
    a->OnChildCloseQuery = [&](TNForm *sender, bool &canClose) {
        querySender = sender;
        canClose = false;
    };
    host.CloseActiveChild();
    EXPECT_EQ(querySender, &host);
    EXPECT_EQ(host.ActiveChild(), a);
    EXPECT_TRUE(host.History().Exists(a));
    EXPECT_FALSE(a->InstanceState().testFlag(TInstanceStateFlag::isClosing));
    EXPECT_EQ(host.closes, 0);
}

TEST(TNForm, VetoCreatesAndShowsNothing)
{
    Host host;
    host.show();
    host.OnBeforeCreate = [](TNForm *, bool &accept) { accept = false; };
    Child *a = nullptr;
    EXPECT_THROW(host.CreateChild(a), SilentAbort);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(host.halts, 1);
    EXPECT_EQ(host.creates, 0);
    EXPECT_EQ(host.ChildCount(), 0);

    Child *owned = nullptr;
    EXPECT_THROW(host.CreateInstance(owned), SilentAbort);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(host.halts, 2);

    // An existing child still asks the veto; accepted, it is neither re-created nor shown.
    host.OnBeforeCreate = nullptr;
    host.CreateChild(a);
    Child *const first = a;
    int asked = 0;
    host.OnBeforeCreate = [&](TNForm *, bool &) { ++asked; };
    host.CreateChild(a);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(a, first);
    EXPECT_EQ(host.ChildCount(), 1);
    EXPECT_EQ(host.ActiveChild(), nullptr);
}

TEST(TNForm, CreateInstanceClearsTheReferenceWhenTheConstructorFails)
{
    Host host;
    FailingForm *f = reinterpret_cast<FailingForm *>(&host); // a stale value
    EXPECT_THROW(host.CreateInstance(f), std::runtime_error);
    EXPECT_EQ(f, nullptr);

    Child *owned = nullptr;
    host.CreateInstance(owned);
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(owned->isWindow()); // owned, not embedded
    EXPECT_FALSE(owned->AsChild());
    EXPECT_EQ(host.ChildCount(), 0);
}

TEST(TNForm, ChildDeletedFromOutsideDropsOutOfTheHistory)
{
    Host host;
    host.show();
    FreeingChild *a = nullptr, *b = nullptr, *c = nullptr;
    host.CreateChild(a);
    host.CreateChild(b);
    host.CreateChild(c);
    host.Show(a);
    host.Show(b);
    host.Show(c);
    delete b;
    EXPECT_EQ(host.history(), (QList<TNForm *>{a, c}));
    host.Previous();
    EXPECT_EQ(host.ActiveChild(), a);
    delete c;
    host.Next(); // nothing left after A
    EXPECT_EQ(host.ActiveChild(), a);
    host.CloseActiveChild();
    EXPECT_EQ(host.ChildCount(), 0);
    EXPECT_EQ(host.History().Count(), 0);
    flushDeletes();
}

TEST(TNForm, DestructionFreesChildFormsAndLeavesOtherWidgetsToTheirOwners)
{
    auto *form = new TNForm;
    new SiblingOwner(form);
    QPointer<TNForm> child = new Child(form);
    delete form; // must not free the label twice
    EXPECT_TRUE(child.isNull());
}

TEST(TNForm, TerminateFreesHistoryFormsExceptTheExcludedNames)
{
    Host host;
    host.show();
    Child *a = nullptr, *b = nullptr, *c = nullptr, *hidden = nullptr;
    host.CreateChild(a);
    host.CreateChild(b);
    host.CreateChild(c);
    host.CreateChild(hidden); // never shown: not in the history
    a->setObjectName(QStringLiteral("FRAMEWORK"));
    b->setObjectName(QStringLiteral("ManClientes"));
    host.Show(a);
    host.Show(b);
    host.Show(c);
    const int shows = host.shows;
    host.Terminate(QStringList{QStringLiteral("FrameWork")});
    EXPECT_EQ(host.history(), QList<TNForm *>{a});
    EXPECT_EQ(host.ChildCount(), 2); // A and the child never shown
    EXPECT_EQ(host.shows, shows);    // no event, nothing shown

    host.Terminate(a);
    EXPECT_EQ(a, nullptr);
    host.Terminate(hidden); // not in the history: left alone
    EXPECT_NE(hidden, nullptr);
    EXPECT_EQ(host.ChildCount(), 1);
}

TEST(TNForm, CloseActiveChildWithoutChildrenClosesTheFormAndReachesGrandchildren)
{
    Host host;
    host.show();
    Host *inner = nullptr;
    host.CreateChild(inner);
    host.Show(inner);
    FreeingChild *grand = nullptr;
    inner->CreateChild(grand);
    inner->Show(grand);
    host.CloseActiveChild();
    EXPECT_EQ(inner->ActiveChild(), nullptr); // the grandchild was closed
    EXPECT_EQ(inner->closes, 1);
    EXPECT_EQ(host.ActiveChild(), inner);

    // An embedded form without children asks its host to close it.
    inner->CloseActiveChild();
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(host.History().Exists(inner));

    Host top;
    top.show();
    top.CloseActiveChild();
    EXPECT_FALSE(top.isVisible());
}

TEST(TNForm, InternalFormIdGoesToEveryFormCreatedAfterwards)
{
    TNForm::InitializeInternalFormID(QStringLiteral("MG_VIW_MONITOR_VENDA_"));
    Child one, two;
    TNForm::InitializeInternalFormID(QString());
    Child three;
    EXPECT_EQ(one.FormID(), QStringLiteral("MG_VIW_MONITOR_VENDA_"));
    EXPECT_EQ(two.FormID(), QStringLiteral("MG_VIW_MONITOR_VENDA_"));
    EXPECT_EQ(three.FormID(), QString());
}

TEST(TNForm, ShowModalReturnsTheModalResultSetWhileShown)
{
    Zemora::ScriptedPresenter presenter;
    Child form;
    auto *ok = new QPushButton(QStringLiteral("OK"), &form);
    QObject::connect(ok, &QPushButton::clicked, [&] { form.SetModalResult(1); });
    presenter.push([ok](QWidget &) { QTest::mouseClick(ok, Qt::LeftButton); });
    EXPECT_EQ(form.ShowModal(), 1);
    EXPECT_FALSE(form.isVisible());
    presenter.push([](QWidget &) {}); // closed another way
    EXPECT_EQ(form.ShowModal(), 0);
}

// ---- key routing

namespace {
struct BrowseEdit : QLineEdit, TNEnterConsumer
{
    using QLineEdit::QLineEdit;
    bool consume = true;
    int presses = 0;
    bool EnterPressed() override
    {
        ++presses;
        return consume && text().isEmpty();
    }
};

struct KeyForm : TNForm
{
    QLineEdit *edit1 = new QLineEdit(this);
    BrowseEdit *browse = new BrowseEdit(this);
    QPlainTextEdit *memo = new QPlainTextEdit(this);
    QTableWidget *grid = new QTableWidget(3, 2, this);
    QLineEdit *edit2 = new QLineEdit(this);
    KeyForm()
    {
        auto *l = new QVBoxLayout(this);
        for (QWidget *w : {static_cast<QWidget *>(edit1), static_cast<QWidget *>(browse),
                           static_cast<QWidget *>(memo), static_cast<QWidget *>(grid),
                           static_cast<QWidget *>(edit2)})
            l->addWidget(w);
        edit1->setObjectName(QStringLiteral("edit1"));
        browse->setObjectName(QStringLiteral("browse"));
        memo->setObjectName(QStringLiteral("memo"));
        grid->setObjectName(QStringLiteral("grid"));
        edit2->setObjectName(QStringLiteral("edit2"));
        SetKeyPreview(true);
    }
};

struct KeyCase
{
    const char *from;
    Qt::Key key;
    Qt::KeyboardModifiers shift;
    QString browseText;
    const char *to;
};
} // namespace

TEST(TNForm, KeyPreviewMovesTheFocusByControlKind)
{
    const KeyCase cases[] = {
        {"edit1", Qt::Key_Return, Qt::NoModifier, {}, "browse"},
        {"edit1", Qt::Key_Enter, Qt::KeypadModifier, {}, "browse"},
        {"edit1", Qt::Key_Down, Qt::NoModifier, {}, "browse"},
        {"browse", Qt::Key_Up, Qt::NoModifier, {}, "edit1"},
        {"browse", Qt::Key_Return, Qt::NoModifier, {}, "browse"}, // empty: browse opens
        {"browse", Qt::Key_Return, Qt::NoModifier, QStringLiteral("12"), "memo"},
        {"memo", Qt::Key_Return, Qt::NoModifier, {}, "memo"},
        {"memo", Qt::Key_Return, Qt::ControlModifier, {}, "grid"},
        {"grid", Qt::Key_Down, Qt::NoModifier, {}, "grid"},
        {"grid", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, {}, "grid"},
        {"grid", Qt::Key_Down, Qt::ControlModifier, {}, "edit2"},
        {"edit2", Qt::Key_A, Qt::NoModifier, {}, "edit2"},
    };
    for (const KeyCase &k : cases) {
        SCOPED_TRACE(std::string(k.from) + " key " + std::to_string(k.key) + " -> " + k.to);
        KeyForm form;
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.browse->setText(k.browseText);
        auto *from = form.findChild<QWidget *>(QString::fromLatin1(k.from));
        from->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), from);
        QTest::keyClick(from, k.key, k.shift);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(k.to));
    }
}

TEST(TNForm, HostForwardsEveryKeyToItsActiveChild)
{
    KeyForm host;
    Child *child = nullptr;
    host.CreateChild(child);
    auto *inner = new QLineEdit(child);
    host.show();
    host.Show(child);
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QList<int> keys;
    child->OnChildKeyPressed = [&](int key, Qt::KeyboardModifiers) {
        keys.append(key);
        if (key == Qt::Key_Y)
            child->ConsumeKey();
    };
    inner->setFocus();
    QTest::keyClick(inner, Qt::Key_X);
    QTest::keyClick(inner, Qt::Key_F5);
    // A key the child consumes goes no further; the next one is not held back.
    QTest::keyClick(inner, Qt::Key_Y);
    QTest::keyClick(inner, Qt::Key_Z);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_X, Qt::Key_F5, Qt::Key_Y, Qt::Key_Z}));
    EXPECT_EQ(inner->text(), QStringLiteral("xz")); // the key is not cleared
}

// A key-preview form opened from another one's key handler: the opener sees the key once.
TEST(TNForm, KeyPreviewOfAFormOpenedFromAKeyHandlerLeavesTheOpenerOneKey)
{
    Zemora::ScriptedPresenter presenter;
    KeyForm opener;
    opener.show();
    QApplication::setActiveWindow(&opener);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    int seen = 0;
    opener.OnKeyDown = [&seen](int key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F2 || ++seen > 3)
            return;
        KeyForm dialog;
        dialog.ShowModal();
    };
    opener.edit1->setFocus();
    QTest::keyClick(opener.edit1, Qt::Key_F2);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(presenter.records().size(), 1);
}

// A key-preview form that also filters one of its controls' events itself previews each key
// pressed in that control once.
TEST(TNForm, KeyPreviewOfAFormFilteringItsOwnControlSeesEachKeyOnce)
{
    KeyForm form;
    form.grid->installEventFilter(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QList<int> keys;
    form.OnKeyDown = [&keys](int key, Qt::KeyboardModifiers) { keys.append(key); };
    form.grid->setFocus();
    QTest::keyClick(form.grid, Qt::Key_Escape);
    QTest::keyClick(form.grid, Qt::Key_F5);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Escape, Qt::Key_F5}));
}

// A preview handler that consumes a key stops it: no focus move, nothing typed.
TEST(TNForm, KeyPreviewHandlerConsumesAKey)
{
    KeyForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.OnKeyDown = [&form](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_X)
            form.ConsumeKey();
    };
    form.edit1->setFocus();
    QTest::keyClick(form.edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.edit1);
    QTest::keyClick(form.edit1, Qt::Key_X);
    QTest::keyClick(form.edit1, Qt::Key_Y);
    EXPECT_EQ(form.edit1->text(), QStringLiteral("y"));
}

namespace {
// A key-preview form whose own filter takes every '+' it is handed.
struct PlusForm : TNForm
{
    QLineEdit *edit = new QLineEdit(this);
    int taken = 0;
    PlusForm() { SetKeyPreview(true); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Plus) {
            ++taken;
            return true;
        }
        return TNForm::eventFilter(watched, event);
    }
};
} // namespace

// A key-preview form is handed the events of its own controls only: a key typed into another
// window's control reaches that control, whatever the form's filter does with it.
TEST(TNForm, KeyPreviewSeesOnlyTheFormsOwnControls)
{
    PlusForm form;
    form.show();
    TNForm other;
    auto *edit = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Y-1+2 3"));
    EXPECT_EQ(edit->text(), QStringLiteral("Y-1+2 3"));
    EXPECT_EQ(form.taken, 0);

    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.edit->setFocus();
    QTest::keyClicks(form.edit, QStringLiteral("1+2"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("12"));
    EXPECT_EQ(form.taken, 1);
}
