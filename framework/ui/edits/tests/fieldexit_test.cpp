#include "core/silentabort.h"
#include "ui/edits/ncombobox.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmaskedit.h"
#include "ui/edits/tests/edittestkit.h"
#include "ui/forms/nforms.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/grids/ndbgrids.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(FieldExit, LeavingRunsBeforeExitValidateExitAndRequestInfoInOrder)
{
    struct Case
    {
        const char *name;
        bool validate;
        QStringList expected;
    };
    const Case cases[] = {
        {"validated",
         true,
         {"first:beforeExit", "first:validate", "first:exit", "first:requestInfo", "second:enter"}},
        {"validation off",
         false,
         {"first:beforeExit", "first:exit", "first:requestInfo", "second:enter"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window;
        auto *first = new TNKeyEdit(&window);
        auto *second = new TNEdit(&window);
        second->move(0, 40);
        QStringList log;
        recordProtocol(*first, log, QStringLiteral("first"));
        recordProtocol(*second, log, QStringLiteral("second"));
        const bool validate = c.validate;
        first->OnBeforeExit = [&log, validate](QWidget *, bool &v) {
            log << QStringLiteral("first:beforeExit");
            v = validate;
        };
        first->OnRequestInfo = [&log](QWidget *) { log << QStringLiteral("first:requestInfo"); };
        window.showActive();
        first->setFocus();
        first->SetText(QStringLiteral("12"));
        log.clear();

        QTest::keyClick(first, Qt::Key_Tab);
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(second->hasFocus());
        EXPECT_FALSE(first->IsFieldFocused());
    }
}

// Every way of moving the focus runs the protocol first; a failed validation keeps the focus
// and the move never happens.
TEST(FieldExit, AFailedValidationKeepsTheFocusWhateverMovesIt)
{
    enum Route { Tab, Backtab, ClickEdit, ClickButton, ClickThroughWindow, SetFocus, Mnemonic };
    const struct
    {
        Route route;
        const char *name;
    } routes[] = {
        {Tab, "Tab"},
        {Backtab, "Backtab"},
        {ClickEdit, "click on the next edit"},
        {ClickButton, "click on a button"},
        {ClickThroughWindow, "click delivered to the window"},
        {SetFocus, "setFocus (the form's Enter/Up/Down)"},
        {Mnemonic, "the button's Alt+letter"},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.name);
        TestWindow window;
        auto *first = new TNEdit(&window);
        auto *second = new TNEdit(&window);
        auto *button = new QPushButton(QStringLiteral("&Gravar"), &window);
        first->setObjectName(QStringLiteral("first"));
        second->move(0, 40);
        button->move(0, 80);
        QStringList log;
        recordProtocol(*first, log, QStringLiteral("first"));
        recordProtocol(*second, log, QStringLiteral("second"));
        first->OnValidate = [first, &log](QWidget *sender) {
            log << QStringLiteral("first:validate");
            RaiseValidationIf(QStringLiteral("Valor inválido."),
                              first->Text() != QLatin1String("ok"), sender);
        };
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks, &log] {
            ++clicks;
            log << QStringLiteral("button:click");
        });
        window.showActive();
        first->setFocus();
        first->SetText(QStringLiteral("bad"));

        // Backtab from the first control wraps round to the button.
        const bool toButton = r.route == ClickButton || r.route == Backtab || r.route == Mnemonic;
        QWidget *target = toButton ? static_cast<QWidget *>(button) : second;
        const auto move = [&] {
            switch (r.route) {
            case Tab:
                QTest::keyClick(first, Qt::Key_Tab);
                break;
            case Backtab:
                QTest::keyClick(first, Qt::Key_Backtab);
                break;
            case ClickEdit:
                QTest::mouseClick(second, Qt::LeftButton);
                break;
            case ClickButton:
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            case ClickThroughWindow:
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                                  second->geometry().center());
                break;
            case SetFocus:
                second->setFocus(Qt::TabFocusReason);
                break;
            case Mnemonic:
                QTest::keyClick(first, Qt::Key_G, Qt::AltModifier);
                break;
            }
        };

        Zemora::ScriptedPresenter presenter;
        move();
        ASSERT_EQ(presenter.records().size(), 1);
        EXPECT_EQ(presenter.records()[0].header, QStringLiteral("ATENÇÃO"));
        EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Valor inválido."));
        EXPECT_TRUE(first->hasFocus());
        EXPECT_TRUE(first->IsFieldFocused());
        EXPECT_EQ(countOf(log, QStringLiteral("second:enter")), 0);
        EXPECT_EQ(countOf(log, QStringLiteral("first:exit")), 0);
        // A mnemonic's click is animated: a button pressed by it clicks when it comes up.
        EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isDown(); }, 30000));
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(LastValidatedControl(), first);

        first->SetText(QStringLiteral("ok"));
        move();
        EXPECT_EQ(presenter.records().size(), 1);
        EXPECT_TRUE(target->hasFocus());
        EXPECT_EQ(countOf(log, QStringLiteral("first:exit")), 1);
        EXPECT_EQ(countOf(log, QStringLiteral("second:enter")), target == second ? 1 : 0);
        if (r.route == Mnemonic) {
            EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks == 1; }, 30000));
            EXPECT_LT(log.indexOf(QStringLiteral("first:exit")),
                      log.indexOf(QStringLiteral("button:click")));
        } else {
            EXPECT_EQ(clicks, r.route == ClickButton ? 1 : 0);
        }
    }
}

// The real modal alert takes the activation and gives it back: that round trip is no exit and no
// enter, so the alert shows once and the focus stays.
TEST(FieldExit, ARealModalAlertShowsOnceAndKeepsTheFocus)
{
    TestWindow window;
    auto *first = new TNEdit(&window);
    auto *second = new TNEdit(&window);
    second->move(0, 40);
    QStringList log;
    recordProtocol(*first, log, QStringLiteral("first"));
    recordProtocol(*second, log, QStringLiteral("second"));
    first->OnValidate = [&log](QWidget *sender) {
        log << QStringLiteral("first:validate");
        RaiseValidationIf(QStringLiteral("Valor inválido."), true, sender);
    };
    window.showActive();
    first->setFocus();
    log.clear();

    int alerts = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ++alerts;
            box->close();
        }
    });
    closer.start(20);
    for (const bool byMouse : {false, true}) {
        if (byMouse)
            QTest::mouseClick(second, Qt::LeftButton);
        else
            QTest::keyClick(first, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    closer.stop();
    EXPECT_EQ(alerts, 2);
    EXPECT_EQ(log, QStringList({"first:beforeExit", "first:validate", "first:beforeExit",
                                "first:validate"}));
    EXPECT_EQ(window.focusWidget(), first);
    EXPECT_TRUE(first->IsFieldFocused());
}

TEST(FieldExit, FocusAndDisabledColoursArePainted)
{
    const QColor normal(0xFF, 0xFF, 0xFF), focus(0xD7, 0xF1, 0xF7), disabled(0xDB, 0xDB, 0xDB);
    TestWindow window;
    auto *first = new TNEdit(&window);
    auto *second = new TNEdit(&window);
    second->move(0, 40);
    first->SetFocusColor(10473471); // a value set while building is not kept
    window.showActive();
    first->setFocus();
    EXPECT_EQ(backgroundOf(first), focus);
    EXPECT_EQ(backgroundOf(second), normal);

    second->setEnabled(false);
    EXPECT_EQ(backgroundOf(second), disabled);
    second->setEnabled(true);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(backgroundOf(first), normal);
    EXPECT_EQ(backgroundOf(second), focus);

    second->SetColor(0x00FFFF); // yellow ($BBGGRR)
    QTest::keyClick(second, Qt::Key_Backtab);
    EXPECT_EQ(backgroundOf(second), QColor(0xFF, 0xFF, 0x00));
}

// Edits and memos have the flat bevel: a button-shadow line at the edge, a button-face line
// inside it; the plain masked edit keeps the platform frame.
TEST(FieldExit, EditsAndMemosHaveTheFlatBevel)
{
    const QColor shadow(0x80, 0x80, 0x80), face(0xF0, 0xF0, 0xF0);
    TestWindow window;
    auto *edit = new TNEdit(&window);
    auto *memo = new TNMemo(&window);
    auto *mask = new TNMaskEdit(&window);
    memo->setGeometry(0, 40, 120, 60);
    mask->move(0, 120);
    window.showActive();
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(memo)}) {
        SCOPED_TRACE(w->metaObject()->className());
        const QImage image = w->grab().toImage();
        const int midX = image.width() / 2, midY = image.height() / 2;
        EXPECT_EQ(image.pixelColor(0, midY), shadow);
        EXPECT_EQ(image.pixelColor(image.width() - 1, midY), shadow);
        EXPECT_EQ(image.pixelColor(midX, 0), shadow);
        EXPECT_EQ(image.pixelColor(midX, image.height() - 1), shadow);
        EXPECT_EQ(image.pixelColor(1, midY), face);
        EXPECT_EQ(image.pixelColor(midX, 1), face);
        EXPECT_EQ(image.pixelColor(2, midY), backgroundOf(w));
    }
    const QImage framed = mask->grab().toImage();
    EXPECT_NE(framed.pixelColor(1, framed.height() / 2), face);
}

// Every kind of field control is found behind its widget, and no other widget is taken for one.
TEST(FieldExit, FieldControlOfFindsEveryKindAndNothingElse)
{
    QWidget parent;
    const std::pair<QWidget *, bool> cases[] = {
        {new TNEdit(&parent), true},       {new TNDBEdit(&parent), true},
        {new TNKeyEdit(&parent), true},    {new TNFloatEdit(&parent), true},
        {new TNComboBox(&parent), true},   {new TNMemo(&parent), true},
        {new TNDBGrid(&parent), true},     {new QLineEdit(&parent), false},
        {new QComboBox(&parent), false},   {new QLabel(&parent), false},
        {new QPushButton(&parent), false}, {&parent, false},
    };
    for (const auto &[widget, isControl] : cases) {
        SCOPED_TRACE(widget->metaObject()->className());
        TNFieldControl *control = FieldControlOf(widget);
        EXPECT_EQ(control != nullptr, isControl);
        EXPECT_EQ(control, dynamic_cast<TNFieldControl *>(widget));
    }
    EXPECT_EQ(FieldControlOf(nullptr), nullptr);
}

// The bevel drawn by strips on an unscaled painter is the stroked outline pixel for pixel, at
// every size and offset an edit takes; a scaled painter strokes it as before.
TEST(FieldExit, FlatBevelStripsMatchTheStrokedOutline)
{
    const auto stroked = [](QPainter &painter, const QRect &rect) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(TColorToQColor(clBtnShadow));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(TColorToQColor(clBtnFace));
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
    };
    struct Case
    {
        QSize size;
        QPoint offset;
        qreal ratio;
    };
    const Case cases[] = {{{4, 4}, {}, 1.0},        {{5, 9}, {}, 1.0}, {{121, 21}, {}, 1.0},
                          {{300, 25}, {7, 3}, 1.0}, {{3, 3}, {}, 1.0}, {{121, 21}, {}, 1.5},
                          {{121, 21}, {2, 1}, 2.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3,%4 ratio %5")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(c.offset.x())
                         .arg(c.offset.y())
                         .arg(c.ratio)
                         .toStdString());
        const QSize device = (c.size + QSize(c.offset.x(), c.offset.y()) + QSize(2, 2)) * c.ratio;
        QImage expected(device, QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(c.ratio);
        expected.fill(Qt::white);
        QImage drawn = expected;
        {
            QPainter painter(&expected);
            painter.translate(c.offset);
            stroked(painter, QRect(QPoint(0, 0), c.size));
        }
        {
            QPainter painter(&drawn);
            painter.translate(c.offset);
            DrawFlatBevel(painter, QRect(QPoint(0, 0), c.size));
        }
        EXPECT_EQ(drawn, expected);
    }
}

TEST(FieldExit, EnteringByKeySelectsTheTextButNotByMouse)
{
    TestWindow window;
    auto *first = new TNEdit(&window);
    auto *second = new TNEdit(&window);
    second->move(0, 40);
    second->SetText(QStringLiteral("Texto"));
    window.showActive();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(second->selectedText(), QStringLiteral("Texto"));
    QTest::keyClick(second, Qt::Key_Backtab);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(4, second->height() / 2));
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(second->selectedText(), QString());
}

TEST(FieldExit, ComboBoxRunsTheReducedProtocolAndItsKeys)
{
    TestWindow window;
    auto *combo = new TNComboBox(&window);
    combo->addItems({QStringLiteral("Um"), QStringLiteral("Dois"), QStringLiteral("Três")});
    auto *next = new TNEdit(&window);
    next->move(0, 40);
    QStringList log;
    int validates = 0;
    combo->OnBeforeExit = [&log](QWidget *) { log << QStringLiteral("combo:beforeExit"); };
    combo->OnExit = [&log](QWidget *) { log << QStringLiteral("combo:exit"); };
    static_cast<TNFieldControl *>(combo)->OnValidate = [&validates](QWidget *) { ++validates; };
    window.showActive();
    combo->setFocus();

    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(combo->view()->isVisible());
    QTest::keyClick(combo, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();

    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(log, QStringList({"combo:beforeExit", "combo:exit"}));
    EXPECT_EQ(validates, 0);

    combo->SetCtl3D(false);
    const QImage flat = combo->grab().toImage();
    EXPECT_EQ(flat.pixelColor(0, flat.height() / 2), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(flat.pixelColor(1, flat.height() / 2), QColor(0xA0, 0xA0, 0xA0));
}

TEST(FieldExit, EditsNeutraliseUpAndDownAndLetOnKeyPressFilter)
{
    TestWindow window;
    auto *edit = new TNEdit(&window);
    edit->SetEditMask(QStringLiteral("00/00/0000;1;_"));
    edit->OnKeyPress = [](QWidget *, QChar &key) { FilterKey(0, key); };
    window.showActive();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("1a2"));
    EXPECT_EQ(edit->displayText(), QStringLiteral("12/__/____"));
    const int cursor = edit->cursorPosition();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(edit, &up);
    EXPECT_TRUE(up.isAccepted());
    EXPECT_EQ(edit->cursorPosition(), cursor);
}

// A validation failure on another control focuses it behind its alert, while the window is
// inactive: the control left still runs its exit once, and focusing it again is a normal move.
TEST(FieldExit, AFailureFocusingAnotherControlLeavesTheFocusedOne)
{
    TestWindow window;
    auto *first = new TNEdit(&window);
    auto *second = new TNEdit(&window);
    second->move(0, 40);
    QStringList log;
    recordProtocol(*first, log, QStringLiteral("first"));
    recordProtocol(*second, log, QStringLiteral("second"));
    window.showActive();
    first->setFocus(Qt::TabFocusReason);
    Zemora::ScriptedPresenter presenter;

    EXPECT_THROW(RaiseValidationIf(QStringLiteral("Valor inválido."), true, second), SilentAbort);
    EXPECT_EQ(presenter.records().size(), 1);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(first->IsFieldFocused());
    EXPECT_EQ(log, QStringList({"first:enter", "first:beforeExit", "first:validate", "first:exit",
                                "second:enter"}));

    log.clear();
    first->setFocus();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(second->IsFieldFocused());
    EXPECT_EQ(log,
              QStringList({"second:beforeExit", "second:validate", "second:exit", "first:enter"}));

    log.clear();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(log,
              QStringList({"first:beforeExit", "first:validate", "first:exit", "second:enter"}));
    EXPECT_EQ(presenter.records().size(), 1);
}

// Two edits in a window, their protocol logged as "first:..." and "second:...", the first one's
// check failing.
struct FailingFirst
{
    TestWindow window;
    TNEdit *first = new TNEdit(&window);
    TNEdit *second = new TNEdit(&window);
    QStringList log;
    FailingFirst()
    {
        second->move(0, 40);
        recordProtocol(*first, log, QStringLiteral("first"));
        recordProtocol(*second, log, QStringLiteral("second"));
        first->OnValidate = [this](QWidget *sender) {
            log << QStringLiteral("first:validate");
            RaiseValidationIf(QStringLiteral("Primeiro inválido."), true, sender);
        };
    }
};

// The exit run late can fail as well: its alert puts the focus back on the control left.
TEST(FieldExit, AFailedLateExitTakesTheFocusBack)
{
    FailingFirst edits;
    auto *first = edits.first;
    auto *second = edits.second;
    QStringList &log = edits.log;
    edits.window.showActive();
    first->setFocus(Qt::TabFocusReason);
    Zemora::ScriptedPresenter presenter;

    EXPECT_THROW(RaiseValidationIf(QStringLiteral("Segundo inválido."), true, second), SilentAbort);
    QCoreApplication::processEvents();
    ASSERT_EQ(presenter.records().size(), 2);
    EXPECT_EQ(presenter.records()[1].text, QStringLiteral("Primeiro inválido."));
    EXPECT_TRUE(first->hasFocus());
    EXPECT_TRUE(first->IsFieldFocused());
    EXPECT_FALSE(second->IsFieldFocused());
    EXPECT_EQ(log, QStringList({"first:enter", "first:beforeExit", "first:validate"}));

    // The focus stays where the failure put it: a later move is the normal protocol.
    log.clear();
    second->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(log, QStringList({"first:beforeExit", "first:validate"}));
    EXPECT_EQ(presenter.records().size(), 3);
}

// An action that runs while the user stays in a field (a bar button takes no focus): its failed
// check on another control leaves the field without the field's own check, whether the window
// takes the keyboard back before the focus moves or after; one message. Where the move cannot
// happen (a disabled control), the field keeps the keyboard entered, and leaving it then is
// checked as before. Outside such an action the late exit stays checked (above).
TEST(FieldExit, AnActionsFailedCheckLeavesTheFieldWithoutItsCheck)
{
    const struct
    {
        const char *name;
        bool reactivates;
        bool disabledTarget;
    } cases[] = {{"window active again after the focus moved", false, false},
                 {"window active again before the focus moved", true, false},
                 {"the failing control disabled", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FailingFirst edits;
        auto *first = edits.first;
        auto *second = edits.second;
        QStringList &log = edits.log;
        second->setEnabled(!c.disabledTarget);
        edits.window.showActive();
        first->setFocus(Qt::TabFocusReason);
        Zemora::ScriptedPresenter presenter;
        presenter.SetReactivates(c.reactivates);
        log.clear();

        {
            const TNFormActionScope action(first);
            EXPECT_THROW(RaiseValidationIf(QStringLiteral("Segundo inválido."), true, second),
                         SilentAbort);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(presenter.records().size(), 1);
        EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Segundo inválido."));
        if (!c.disabledTarget) {
            EXPECT_TRUE(second->hasFocus());
            EXPECT_TRUE(second->IsFieldFocused());
            EXPECT_FALSE(first->IsFieldFocused());
            EXPECT_EQ(log, QStringList({"first:beforeExit", "first:exit", "second:enter"}));
            continue;
        }
        // The keyboard back in the window finds the field entered: no second enter.
        edits.window.showActive();
        EXPECT_TRUE(first->hasFocus());
        EXPECT_TRUE(first->IsFieldFocused());
        EXPECT_EQ(log, QStringList({"first:beforeExit", "first:exit"}));
        second->setEnabled(true);
        log.clear();
        QTest::keyClick(first, Qt::Key_Tab);
        EXPECT_TRUE(first->hasFocus());
        EXPECT_EQ(log, QStringList({"first:beforeExit", "first:validate"}));
        ASSERT_EQ(presenter.records().size(), 2);
        EXPECT_EQ(presenter.records()[1].text, QStringLiteral("Primeiro inválido."));
    }
}

// A task form left for another (its host building and showing another child) keeps its focused
// edit entered: nothing of the exit runs, neither then nor when the other task's edits are
// entered.
// Shown again, the edit has the keyboard without a new enter; leaving it then runs its exit.
TEST(FieldExit, ATaskLeftForAnotherRunsNoExit)
{
    struct Task : TNForm
    {
        explicit Task(QWidget *owner)
            : TNForm(owner), edit(new TNEdit(this)), other(new TNEdit(this))
        {
            other->move(0, 40);
        }
        TNEdit *edit;
        TNEdit *other;
    };
    struct Host : TNForm
    {
        Host() { resize(400, 300); }
    } host;
    Task *first = nullptr;
    Task *second = nullptr;
    host.CreateChild(first);
    host.CreateChild(second);
    QStringList log;
    recordProtocol(*first->edit, log, QStringLiteral("first"));
    recordProtocol(*second->edit, log, QStringLiteral("second"));
    recordProtocol(*second->other, log, QStringLiteral("secondOther"));
    // An empty required field, as a search key the user has not typed yet.
    first->edit->OnValidate = [&log](QWidget *sender) {
        log << QStringLiteral("first:validate");
        RaiseValidationIf(QStringLiteral("O preenchimento deste campo é obrigatório."), true,
                          sender);
    };
    Zemora::ScriptedPresenter presenter;
    host.show();
    host.activateWindow();
    QApplication::setActiveWindow(&host);
    host.Show(first);
    first->edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->edit->hasFocus());
    log.clear();

    // The task opened focuses its first edit while built, before it is shown.
    second->edit->setFocus(Qt::OtherFocusReason);
    host.Show(second);
    QTest::keyClick(second->edit, Qt::Key_Tab);
    EXPECT_TRUE(second->other->hasFocus());
    EXPECT_EQ(log, QStringList({"second:enter", "second:beforeExit", "second:validate",
                                "second:exit", "secondOther:enter"}));
    EXPECT_TRUE(presenter.records().isEmpty());
    EXPECT_TRUE(first->edit->IsFieldFocused());

    log.clear();
    host.Show(first);
    first->edit->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(first->edit->hasFocus());
    EXPECT_TRUE(presenter.records().isEmpty());
    QTest::keyClick(first->edit, Qt::Key_Tab);
    EXPECT_TRUE(first->edit->hasFocus()) << "the failed validation keeps the focus";
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].text,
              QStringLiteral("O preenchimento deste campo é obrigatório."));
    EXPECT_EQ(log.mid(log.indexOf(QStringLiteral("first:beforeExit"))),
              QStringList({"first:beforeExit", "first:validate"}));
    EXPECT_FALSE(log.contains(QStringLiteral("first:enter")));
}

} // namespace

// A control left entered while the window was inactive exits when another control is entered.
// Where the program took it out of reach in between (its panel collapsed or hidden, the control
// disabled), it exits without its check: the user could not get to it to mend what the check
// would name. On a page of a page control not shown it is still within reach (its tab), and
// checked.
TEST(FieldExit, AControlOutOfReachSinceItLostTheFocusUnseenExitsUnchecked)
{
    const struct
    {
        const char *what;
        std::function<void(QWidget &panel, QTabWidget &pages, TNEdit &first)> change;
        bool checked;
    } cases[] = {
        {"nothing changed", [](QWidget &, QTabWidget &, TNEdit &) {}, true},
        {"panel hidden", [](QWidget &panel, QTabWidget &, TNEdit &) { panel.hide(); }, false},
        {"panel disabled", [](QWidget &panel, QTabWidget &, TNEdit &) { panel.setEnabled(false); },
         false},
        {"control disabled", [](QWidget &, QTabWidget &, TNEdit &e) { e.setEnabled(false); },
         false},
        {"its page not shown",
         [](QWidget &, QTabWidget &pages, TNEdit &) { pages.setCurrentIndex(1); }, true},
    };
    for (const auto &c : cases)
        for (const bool unseen : {true, false}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(unseen ? "while the window is inactive"
                                : "while the control has the focus");
            TestWindow window;
            auto *pages = new QTabWidget(&window);
            pages->resize(300, 200);
            auto *page = new QWidget;
            pages->addTab(page, QStringLiteral("A"));
            pages->addTab(new QWidget, QStringLiteral("B"));
            auto *panel = new QWidget(page);
            panel->resize(200, 60);
            auto *first = new TNEdit(panel);
            auto *second = new TNEdit(&window);
            second->move(0, 220);
            QStringList log;
            recordProtocol(*first, log, QStringLiteral("first"));
            recordProtocol(*second, log, QStringLiteral("second"));
            window.showActive();
            first->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(first->IsFieldFocused());

            // Another window takes the keyboard: the focus moves below unseen.
            QWidget other;
            if (unseen) {
                other.show();
                QApplication::setActiveWindow(&other);
                QCoreApplication::processEvents();
            }
            c.change(*panel, *pages, *first);
            second->setFocus(Qt::OtherFocusReason);
            window.showActive();
            ASSERT_TRUE(second->hasFocus());

            EXPECT_FALSE(first->IsFieldFocused());
            EXPECT_EQ(log.contains(QStringLiteral("first:validate")), c.checked)
                << log.join(u' ').toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("first:exit"))) << log.join(u' ').toStdString();
        }
}
