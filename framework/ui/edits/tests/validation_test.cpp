/*
 * Runs the validation checks on real edits and looks at what a failure does: it shows one alert,
 * focuses the control at fault and leaves the caller by an exception. The helper fails() turns
 * that exception into a bool. A ScriptedPresenter, created before the check runs, stands in for
 * the user: it records the alerts and can run a pushed script on a box while it is open. Most of
 * the cases are tables in which an empty message or a false flag means that the check must pass.
 */
#include "core/silentabort.h"
#include "core/validation/ntagprovider.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nmaskedit.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/edits/tests/edittestkit.h"
#include "ui/forms/ndialog.h"

#include <QKeyEvent>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Runs a check; true when it failed (ended with the silent abort).
bool fails(const std::function<void()> &check)
{
    // Only the silent abort counts as a failed check. Any other exception goes through and fails
    // the test, so an unexpected error cannot pass for a validation.
    try {
        check();
        return false;
    } catch (const SilentAbort &) {
        return true;
    }
}

// Covers a condition that does not hold, one that does, and one that holds without a control to
// focus.
TEST(Validation, RaiseValidationIfShowsOnceFocusesAndAborts)
{
    TestWindow window;
    auto *first = new TNEdit(&window);
    auto *second = new TNEdit(&window);
    first->setObjectName(QStringLiteral("first"));
    second->move(0, 40);
    window.showActive();
    first->setFocus();
    Zemora::ScriptedPresenter presenter;

    EXPECT_FALSE(fails([&] { RaiseValidationIf(QStringLiteral("nada"), false, second); }));
    EXPECT_TRUE(presenter.records().isEmpty());
    EXPECT_EQ(LastValidatedControl(), nullptr);

    // Stays false only if the abort leaves the lambda at the call; a check that merely showed its
    // message and returned would set it.
    bool after = false;
    EXPECT_TRUE(fails([&] {
        RaiseValidationIf(QStringLiteral("Informe o setor."), true, second);
        after = true;
    }));
    EXPECT_FALSE(after);
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Informe o setor."));
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(LastValidatedControl(), second);

    // Without a control: the message, no focus change, still the abort.
    EXPECT_TRUE(fails([&] { RaiseValidationIf(QStringLiteral("Sem controle."), true, nullptr); }));
    EXPECT_EQ(presenter.records().size(), 2);
    // The focus is still where the previous failure put it, while the remembered control is
    // cleared: it belongs to the latest failure, not to the latest one that had a control.
    EXPECT_EQ(window.focusWidget(), second);
    EXPECT_EQ(LastValidatedControl(), nullptr);
}

TEST(Validation, TheAlertShowsOnlyOkWithTheWarningOrStopImageByKind)
{
    // The kind passed to FailValidation, with the image expected for it.
    const std::pair<int, TDialogImage> cases[] = {{0, diWarning}, {1, diStop}};
    for (const auto &[kind, image] : cases) {
        SCOPED_TRACE(kind);
        Zemora::ScriptedPresenter presenter;
        TDialogImage shown = diNone;
        // The image can be read only from the dialog itself while it is open, hence the script. If
        // the box were no TDialog, shown would stay diNone and the comparison below would fail.
        presenter.push([&shown](QWidget &window) {
            if (auto *dialog = dynamic_cast<TDialog *>(&window))
                shown = dialog->DialogImage();
        });
        EXPECT_TRUE(fails([&] {
            FailValidation(nullptr, QStringLiteral("Mensagem"), QStringLiteral("Cabeçalho"), kind);
        }));
        EXPECT_EQ(shown, image);
        ASSERT_EQ(presenter.records().size(), 1);
        EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Cabeçalho"));
        EXPECT_EQ(presenter.records()[0].buttons.size(), 1);
    }
}

// For each close code, one wrong key and then the right one are sent to the open box.
TEST(Validation, RaiseValidationKeyClosesOnlyOnItsKey)
{
    struct Case
    {
        int closeKey;
        Qt::Key closes;
        Qt::Key other;
    };
    // The first three codes are the character codes of their keys. With 65, the code of the letter
    // A, the A key must not close the box, but Esc must.
    const Case cases[] = {
        {13, Qt::Key_Return, Qt::Key_Escape},
        {32, Qt::Key_Space, Qt::Key_Return},
        {27, Qt::Key_Escape, Qt::Key_Space},
        {65, Qt::Key_Escape, Qt::Key_A}, // any other value is Esc
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.closeKey);
        TestWindow window;
        auto *edit = new TNEdit(&window);
        window.showActive();
        Zemora::ScriptedPresenter presenter;
        // Both start with the value that fails the test, so a script that never ran is noticed.
        bool openAfterOther = false, openAfterKey = true;
        presenter.push([&](QWidget &box) {
            // The wrong key goes first, because after the right one there is no open box left to
            // test it on.
            QTest::keyClick(&box, c.other);
            openAfterOther = box.isVisible();
            QTest::keyClick(&box, c.closes);
            openAfterKey = box.isVisible();
        });
        EXPECT_TRUE(fails([&] { RaiseValidationKey(QStringLiteral("Tecla"), edit, c.closeKey); }));
        EXPECT_TRUE(openAfterOther);
        EXPECT_FALSE(openAfterKey);
        EXPECT_TRUE(edit->hasFocus());
    }
}

// Runs the ready-made checks from one table, each on a control of a suitable kind, and compares
// the alert with the shared texts.
TEST(Validation, StockChecksFailWithTheirTexts)
{
    const NDBValidTexts &t = DBValidTexts();
    TestWindow window;
    auto *edit = new TNEdit(&window);
    auto *mask = new TNMaskEdit(&window);
    auto *memo = new TNMemo(&window);
    auto *tag = new TNTagEdit(&window);
    auto *merc = new TNMercEdit(&window);
    auto *date = new TNDateEdit(&window);
    TNTagProvider tags;
    // One tag per line, the code before the dash: "N" is known and "X" is not.
    tags.TagList().SetText(QStringLiteral("S - Sim\nN - Não"));
    tag->SetTagProvider(&tags);
    window.showActive();

    using Check = void (*)(QWidget *);
    struct Case
    {
        const char *name;
        Check check;
        QWidget *control;
        const char *text;
        int maxLength;
        // Empty when the check must pass; otherwise the exact text of the alert.
        QString message;
    };
    // Blank text is not treated alike: CheckZero, CheckTag and CheckDate let it pass, CheckInteger
    // and CheckEmpty do not. CheckPercent refuses both 0 and 100,01, while CheckPercentZero admits
    // 0 and CheckPercentNegative admits -100. The length message gives the maximum in two digits,
    // so 8 appears as 08. 29/02/2024 passes because 2024 is a leap year.
    const Case cases[] = {
        {"CheckZero thousands", CheckZero, edit, "1.234,56", 0, {}},
        {"CheckZero zero", CheckZero, edit, "0", 0, t.SNotZero},
        {"CheckZero negative", CheckZero, edit, "-5", 0, t.SNotZero},
        {"CheckZero blank", CheckZero, edit, " ", 0, {}},
        {"CheckNegative zero", CheckNegative, edit, "0", 0, {}},
        {"CheckNegative -0,5", CheckNegative, edit, "-0,5", 0, t.SNotNegative},
        {"CheckPercent 0", CheckPercent, mask, "0", 0, t.SInvalidPerc},
        {"CheckPercent 100,01", CheckPercent, mask, "100,01", 0, t.SInvalidPerc},
        {"CheckPercent 15%", CheckPercent, mask, "15%", 0, {}},
        {"CheckPercentZero 0", CheckPercentZero, mask, "0", 0, {}},
        {"CheckPercentNegative -100", CheckPercentNegative, mask, "-100", 0, {}},
        {"CheckInteger blank", CheckInteger, edit, "", 0, t.SNotValidInteger},
        {"CheckInteger 42", CheckInteger, edit, "42", 0, {}},
        {"CheckSpaces", CheckSpaces, edit, "AB C", 0, t.SHaveSpace},
        {"CheckLength 6 of 8", CheckLength, edit, "123456", 8,
         QStringLiteral("Este campo precisa ter 08 caracteres de comprimento. Forneça os "
                        "caracteres que estão faltando.")},
        {"CheckLength 8 of 8", CheckLength, edit, "12345678", 8, {}},
        {"CheckLength no maximum", CheckLength, edit, "123", 0, {}},
        {"CheckEmpty edit", CheckEmpty, edit, "  ", 0, t.SNotEmpty},
        {"CheckEmpty memo", CheckEmpty, memo, "", 0, t.SNotEmpty},
        {"CheckEmpty memo filled", CheckEmpty, memo, "obs", 0, {}},
        {"CheckEmpty goods code", CheckEmpty, merc, "", 0, t.SNotEmpty},
        {"CheckEmpty goods code filled", CheckEmpty, merc, "0001234.00001", 0, {}},
        {"CheckEmpty date", CheckEmpty, date, "", 0, t.SNotEmpty},
        {"CheckDate date edit blank", CheckDate, date, "", 0, {}},
        {"CheckTag known", CheckTag, tag, "N", 0, {}},
        {"CheckTag unknown", CheckTag, tag, "X", 0, t.SNotExist},
        {"CheckTag blank", CheckTag, tag, "", 0, {}},
        {"CheckDate valid", CheckDate, edit, "29/02/2024", 0, {}},
        {"CheckDate invalid", CheckDate, edit, "30/02/2024", 0, t.SInvalidDate},
        {"CheckDate blank", CheckDate, edit, "", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The memo is the one control in the table handled as something other than a TNLineEdit; a
        // new kind of control that is neither would make the static_cast below invalid.
        if (auto *e = dynamic_cast<TNLineEdit *>(c.control)) {
            e->SetText(QString::fromUtf8(c.text));
            // Set for every row, so the maximum of 8 does not stay on for later ones; 0 means no
            // maximum.
            e->SetMaxLength(c.maxLength);
        } else {
            static_cast<TNMemo *>(c.control)->SetText(QString::fromUtf8(c.text));
        }
        // Takes the focus off the control of the previous row. Several rows in turn use the same
        // edit, and without this its focus would prove nothing about the check.
        window.setFocus();
        Zemora::ScriptedPresenter presenter;
        EXPECT_EQ(fails([&] { c.check(c.control); }), !c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(presenter.records().isEmpty());
        } else {
            ASSERT_EQ(presenter.records().size(), 1);
            EXPECT_EQ(presenter.records()[0].text, c.message);
            EXPECT_EQ(presenter.records()[0].header, t.SHeaderMsg);
            EXPECT_TRUE(c.control->hasFocus());
        }
    }
}

// Checks dates typed into masked edits, first one alone and then two as a range.
TEST(Validation, MaskedDatesAndRanges)
{
    TestWindow window;
    auto *start = new TNMaskEdit(&window);
    auto *end = new TNMaskEdit(&window);
    end->move(0, 40);
    for (TNMaskEdit *e : {start, end})
        e->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    window.showActive();
    Zemora::ScriptedPresenter presenter;

    // An untouched mask counts as blank: CheckDate lets it pass, and only CheckEmpty asks for a
    // value.
    EXPECT_FALSE(fails([&] { CheckDate(start); })); // nothing typed
    EXPECT_TRUE(fails([&] { CheckEmpty(start); }));
    // April has 30 days, so this is complete but no date.
    start->SetText(QStringLiteral("31/04/2026"));
    EXPECT_TRUE(fails([&] { CheckDate(start); }));
    EXPECT_FALSE(fails([&] { CheckDateRange(start, end); })); // invalid start: not this check's

    start->SetText(QStringLiteral("02/01/2026"));
    end->SetText(QStringLiteral("01/01/2026"));
    // Starts from the other edit, so that the focus found on the end date below must come from the
    // check.
    start->setFocus();
    EXPECT_TRUE(fails([&] { CheckDateRange(start, end); }));
    EXPECT_EQ(
        presenter.records().last().text,
        QStringLiteral("A data final de uma faixa precisa ser maior ou igual a data inicial."));
    EXPECT_TRUE(end->hasFocus());
    // Equal dates form a valid range; only an end before the start is refused.
    end->SetText(QStringLiteral("02/01/2026"));
    EXPECT_FALSE(fails([&] { CheckDateRange(start, end); }));
}

// A required field the form hides (it or its panel hidden) is not asked for; one on a page of a
// page control that is not shown, or in a form not open yet, is.
TEST(Validation, RequiredFieldsTheFormHidesAreNotAskedFor)
{
    struct Case
    {
        const char *name;
        // The first three say how the edit is put out of sight, shown whether the window is
        // opened, and fails whether the empty edit must still be asked for.
        bool hideEdit, hidePanel, otherPage, shown, fails;
    };
    // QWidget::isVisible() is false in every row but the first, yet three rows expect a failure.
    // The check therefore has to tell a control hidden on purpose from one that is merely not on
    // screen yet.
    const Case cases[] = {
        {"shown", false, false, false, true, true},
        {"edit hidden", true, false, false, true, false},
        {"panel hidden", false, true, false, true, false},
        {"on the page not shown", false, false, true, true, true},
        {"form not open yet", false, false, false, false, true},
        {"hidden in a form not open yet", true, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window;
        auto *pages = new QTabWidget(&window);
        auto *first = new QWidget;
        auto *second = new QWidget;
        pages->addTab(first, QStringLiteral("A"));
        pages->addTab(second, QStringLiteral("B"));
        // The first tab added is the current one, so a panel on the second page is out of sight
        // although nobody hid the panel or the edit.
        auto *panel = new QWidget(c.otherPage ? second : first);
        auto *edit = new TNEdit(panel);
        // Blank on purpose: only the hiding can then make CheckEmpty pass.
        edit->SetText(QString());
        if (c.hideEdit)
            edit->hide();
        if (c.hidePanel)
            panel->hide();
        if (c.shown)
            window.showActive();
        Zemora::ScriptedPresenter presenter;
        // The predicate is tested by itself as well as through CheckEmpty, so a failure shows
        // which of the two is wrong.
        EXPECT_EQ(HiddenByForm(edit), !c.fails);
        EXPECT_EQ(fails([&] { CheckEmpty(edit); }), c.fails);
        EXPECT_EQ(presenter.records().size(), c.fails ? 1 : 0);
    }
}

} // namespace
