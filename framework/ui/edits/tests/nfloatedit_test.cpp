/*
 * Drives the numeric edits and the code edit with simulated keys and focus changes, then compares
 * text, caret, parsed values and field contents. A number has two text forms: grouped with dots
 * while the focus is elsewhere, and without dots while it is being edited, so several tests go
 * round that loop with Tab. The data-bound tests add a dataset: its state decides whether typing
 * is accepted, and its field receives the value when the edit is left. Tests that move the focus
 * need an active window and a second edit to receive it.
 */
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/tests/edittestkit.h"
#include "ui/forms/modalpresenter.h"

#include <QClipboard>

#include <gtest/gtest.h>

namespace {

// One row of the typing table: the edit is put into the state given by text, caret, baseSize and
// negative, then keys are typed one by one and the result is compared.
struct KeyCase
{
    const char *name;
    QString text;
    int caret;
    // Largest number of integer digits: with 4, a fifth digit typed into "1234" is refused.
    int baseSize;
    bool negative;
    // Control characters stand for editing keys here: '\b' is Backspace and '\x7f' is Delete.
    QString keys;
    QString expected;
    int expectedCaret; // -1: not checked
};

TEST(FloatEdit, TypingRules)
{
    // A refused key leaves text and caret as they were, and the keys after it still count. In the
    // third row the caret stands at 1 in "12,5": the comma inserts nothing but moves the caret to
    // 3, behind the existing one, so the 3 lands there and gives "12,35" with the caret at 4. In
    // the fourth row the 7 would be a third decimal and is dropped, then Backspace removes the 5.
    const KeyCase cases[] = {
        {"fifth integer digit refused, separator kept", "1234", 4, 4, true, "5,", "1234,", 5},
        {"digit before the separator of a full integer part", "1234,5", 2, 4, true, "9", "1234,5",
         2},
        {"separator typed twice moves past the first", "12,5", 1, 14, true, ",3", "12,35", 4},
        {"third decimal refused, backspace accepted", "1,25", 4, 14, true, "7\b", "1,2", 3},
        {"minus inserted at the start", "12", 0, 14, true, "-", "-12", 2},
        {"minus inside the number does nothing", "12", 1, 14, true, "-", "12", 1},
        {"minus again goes after the existing one", "-12", 3, 14, true, "-", "-12", 1},
        {"minus refused when not negative", "12", 0, 14, false, "-", "12", 0},
        {"separator refused before the minus", "-12", 0, 14, true, ",", "-12", 0},
        {"letters and dots refused", "12", 2, 14, true, "a.+", "12", 2},
        {"backspace after the separator drops the decimals", "12,34", 3, 14, true, "\b", "12", 2},
        {"delete before the separator drops the decimals", "12,34", 2, 14, true, "\x7f", "12", 2},
        {"delete elsewhere deletes one character", "12,34", 0, 14, true, "\x7f", "2,34", 0},
    };
    TestWindow window;
    auto *edit = new TNFloatEdit(&window);
    window.showActive();
    edit->setFocus();
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // One edit serves all rows, so each row sets both limits again before its text; otherwise
        // the 4-digit limit of the first rows would leak into the later ones.
        edit->SetBaseSize(c.baseSize);
        edit->SetNegative(c.negative);
        edit->setText(c.text);
        edit->setCursorPosition(c.caret);
        typeKeys(edit, c.keys);
        EXPECT_EQ(edit->text(), c.expected);
        if (c.expectedCaret >= 0) {
            EXPECT_EQ(edit->cursorPosition(), c.expectedCaret);
        }
    }

    // A selection is replaced by the typed digit; backspace removes only the selection.
    edit->setText(QStringLiteral("987,65"));
    edit->selectAll();
    typeKeys(edit, QStringLiteral("7"));
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    edit->setText(QStringLiteral("987,65"));
    // Selects "87", the two characters from position 1, so that "9,65" remains.
    edit->setSelection(1, 2);
    typeKeys(edit, QStringLiteral("\b"));
    EXPECT_EQ(edit->text(), QStringLiteral("9,65"));
}

// Follows one value through formatting, entering and leaving, then checks that changed properties
// reformat the text and that sizes out of range are rejected.
TEST(FloatEdit, ThousandsRemovedOnEnterAndBackOnExit)
{
    TestWindow window;
    auto *edit = new TNFloatEdit(&window);
    auto *other = new TNFloatEdit(&window);
    other->move(0, 40);
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));
    edit->SetText(QStringLiteral("1234,5"));
    edit->FormatValue();
    EXPECT_EQ(edit->text(), QStringLiteral("1.234,50"));
    window.showActive();

    edit->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1234,50"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("1.234,50"));

    // Cleared and left: zero in the display format; the format follows the properties.
    edit->setFocus();
    // Entering the edit selects the whole text, so a single Backspace empties it.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));
    // A minus and a comma alone, both typeable, count as zero.
    edit->setFocus();
    typeKeys(edit, QStringLiteral("\b-,"));
    EXPECT_EQ(edit->text(), QStringLiteral("-,"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));
    // SetThousandDot reformats at once, without a focus change. Rounding to two decimals takes the
    // half away from zero: 125 thousandths become 13 hundredths.
    edit->SetText(QStringLiteral("-1234567,125"));
    edit->SetThousandDot(false);
    EXPECT_EQ(edit->text(), QStringLiteral("-1234567,13"));
    // The display format is written with a dot for the decimals and a leading comma for the
    // grouping, the reverse of the characters shown in the edit.
    EXPECT_EQ(edit->GetDisplayFormat(), QStringLiteral("0.00"));
    edit->SetThousandDot(true);
    // Reformatting starts from the text already rounded, so the third decimal comes back as 0 and
    // not as the 5 first entered: "-1234567,13" becomes "-1.234.567,130".
    edit->SetDecimalSize(3);
    EXPECT_EQ(edit->text(), QStringLiteral("-1.234.567,130"));
    EXPECT_EQ(edit->GetDisplayFormat(), QStringLiteral(",0.000"));
    // Rounded to three decimals nothing is left of this value, and the minus must go with it: no
    // "-0,000".
    edit->SetText(QStringLiteral("-0,0001"));
    edit->FormatValue();
    EXPECT_EQ(edit->text(), QStringLiteral("0,000"));

    // A refused size throws and leaves the property alone: BaseSize is still its initial 14, and
    // DecimalSize the 3 set above.
    EXPECT_THROW(edit->SetBaseSize(17), std::runtime_error);
    EXPECT_THROW(edit->SetBaseSize(0), std::runtime_error);
    EXPECT_THROW(edit->SetDecimalSize(9), std::runtime_error);
    EXPECT_EQ(edit->BaseSize(), 14);
    EXPECT_EQ(edit->DecimalSize(), 3);
}

// Parses texts without a window or focus, once as an amount and once as a double.
TEST(FloatEdit, ValuesAreExact)
{
    TNFloatEdit edit;
    const struct
    {
        QString text;
        // The amount in ten-thousandths: "12,3456" is 123456 and "100" is 1000000. A fifth decimal
        // is rounded with the half away from zero, so "-0,00005" gives -1, while the double keeps
        // it unrounded.
        qint64 scaled;
        double value;
    } cases[] = {
        {"12,3456", 123456, 12.3456},
        {"1.234,5", 12345000, 1234.5},
        {"", 0, 0.0},
        {"-", 0, 0.0},
        {",", 0, 0.0},
        {"-,", 0, 0.0},
        {"-0,00005", -1, -0.00005},
        {"100", 1000000, 100.0},
        {"123456789012345,9999", 1234567890123459999, 123456789012345.9999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        edit.SetText(c.text);
        EXPECT_EQ(edit.GetCurrencyValue(), TCurrency::FromScaled(c.scaled));
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value);
    }
    edit.SetText(QStringLiteral("12,3456"));
    // The integer constructor takes whole units: 100 is 1000000 scaled, which is above 123456.
    // Taken as a scaled number it would be below, and this would fail.
    EXPECT_LT(edit.GetCurrencyValue(), TCurrency(100));
    EXPECT_EQ(edit.IntegerDigits(), QStringLiteral("12"));
    EXPECT_EQ(edit.DecimalDigits(), QStringLiteral("3456"));
    // SetText does not apply the typing rules, so malformed text can get in; the error comes only
    // when a value is asked for.
    for (const char *bad : {"--", "1,2,3", "12a"}) {
        edit.SetText(QString::fromLatin1(bad));
        EXPECT_THROW(edit.GetValue(), std::runtime_error) << bad;
        EXPECT_THROW(edit.GetCurrencyValue(), std::runtime_error) << bad;
    }
    // Past the range of an amount: an error, never a wrapped value.
    for (const char *big : {"999999999999999", "-922337203685477,5808", "9999999999999999,99"}) {
        edit.SetText(QString::fromLatin1(big));
        EXPECT_THROW(edit.GetCurrencyValue(), ECurrencyError) << big;
    }
    // Scaled, this is 9223372036854775807.4. Rounding brings it down to the largest amount, so it
    // is accepted.
    edit.SetText(QStringLiteral("922.337.203.685.477,58074"));
    EXPECT_EQ(edit.GetCurrencyValue(), TCurrency::Max());
}

// A currency field gets the typed digits, not the double nearest to them.
TEST(FloatDBEdit, CurrencyFieldWrittenExactly)
{
    TNQuery data;
    TNField *valor = data.AddField(QStringLiteral("VALOR"), TNFieldType::Currency);
    data.CreateDataSet();
    data.Append();
    valor->SetAsCurrency(TCurrency::FromSqlText(u"0.3"));
    data.Post();

    TestWindow window;
    auto *edit = new TNFloatDBEdit(&window);
    auto *other = new TNFloatEdit(&window);
    other->move(0, 40);
    // With the initial two decimals, the third and fourth digits could not be typed or shown.
    edit->SetDecimalSize(4);
    edit->SetDataSet(&data);
    edit->SetDataField(QStringLiteral("VALOR"));
    EXPECT_EQ(edit->text(), QStringLiteral("0,3000"));
    window.showActive();
    // Without this the dataset is only browsing and the bound edit is read-only.
    data.Edit();
    edit->setFocus();
    edit->selectAll();
    // Fourteen integer digits fill the base size. Doubles of this magnitude lie about 0.002 apart,
    // so a detour through one would change the last decimals.
    typeKeys(edit, QStringLiteral("12345678901234,5678"));
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(other->hasFocus());
    EXPECT_EQ(valor->AsCurrency(), TCurrency::FromSqlText(u"12345678901234.5678"));
    EXPECT_EQ(edit->text(), QStringLiteral("12.345.678.901.234,5678"));

    edit->setFocus();
    edit->selectAll();
    // One ten-thousandth is the smallest step of an amount; the minus stays because four decimals
    // still show a digit other than zero.
    typeKeys(edit, QStringLiteral("-0,0001"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(valor->AsCurrency(), TCurrency::FromScaled(-1));
    EXPECT_EQ(edit->text(), QStringLiteral("-0,0001"));
}

// Takes a float field through browsing, editing, undoing with Esc and a rejected paste.
TEST(FloatDBEdit, TypingAndLeavingWritesTheField)
{
    TNQuery data;
    data.AddField(QStringLiteral("VALOR"), TNFieldType::Float);
    data.CreateDataSet();
    data.Append();
    data.FieldByName(QStringLiteral("VALOR"))->SetValue(2.5);
    data.Post();

    TestWindow window;
    auto *edit = new TNFloatDBEdit(&window);
    auto *other = new TNFloatEdit(&window);
    other->move(0, 40);
    edit->SetDataSet(&data);
    // The field was added as "VALOR": the name is matched without regard to case.
    edit->SetDataField(QStringLiteral("valor"));
    EXPECT_EQ(edit->text(), QStringLiteral("2,50"));
    EXPECT_TRUE(edit->isReadOnly());
    window.showActive();

    // Browsing: read-only, the typing rules change nothing either.
    edit->setFocus();
    // None of these keys may change the text. It reads "2,5" because the bound edit, when entered,
    // shows the value without the padding zero that it has when left.
    typeKeys(edit, QStringLiteral("-5,\b"));
    EXPECT_EQ(edit->text(), QStringLiteral("2,5"));
    other->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("2,50"));
    data.Edit();
    EXPECT_FALSE(edit->isReadOnly());
    QTest::keyClick(other, Qt::Key_Backtab);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("2,5"));
    typeKeys(edit, QStringLiteral("1234,5"));
    QString seenByValidate;
    // Called while leaving, after the text has been formatted: the handler sees "1.234,50" and not
    // the typed "1234,5".
    edit->OnValidate = [&](QWidget *) { seenByValidate = edit->text(); };
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(seenByValidate, QStringLiteral("1.234,50"));
    EXPECT_DOUBLE_EQ(data.FieldByName(QStringLiteral("VALOR"))->AsFloat(), 1234.5);
    EXPECT_EQ(edit->text(), QStringLiteral("1.234,50"));

    // Changes made by the typing rules themselves (the inserted minus, the dropped decimals)
    // reach the field too.
    edit->setFocus();
    // Home drops the selection made on entering; otherwise the minus would replace the whole
    // number.
    QTest::keyClick(edit, Qt::Key_Home);
    typeKeys(edit, QStringLiteral("-"));
    edit->end(false);
    // Puts the caret right behind the comma of "-1234,5", where Backspace takes the comma and the
    // decimals together.
    edit->cursorBackward(false, 1);
    typeKeys(edit, QStringLiteral("\b"));
    EXPECT_EQ(edit->text(), QStringLiteral("-1234"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(data.FieldByName(QStringLiteral("VALOR"))->AsFloat(), -1234.0);
    edit->setFocus();
    edit->selectAll();
    typeKeys(edit, QStringLiteral("1234,5"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(data.FieldByName(QStringLiteral("VALOR"))->AsFloat(), 1234.5);

    // Esc takes the field's value back.
    edit->setFocus();
    typeKeys(edit, QStringLiteral("9\x1b"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234,5"));

    // A pasted text that is no number: the message, the focus stays, the field keeps its value.
    Zemora::ScriptedPresenter presenter;
    // Pasting goes past the typing rules, so the letter is accepted here and the text is rejected
    // only on leaving.
    QGuiApplication::clipboard()->setText(QStringLiteral("12a"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("12a"));
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Valor inválido."));
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Atenção"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_DOUBLE_EQ(data.FieldByName(QStringLiteral("VALOR"))->AsFloat(), 1234.5);
}

// Leaving the edit pads both parts of the code and asks for its information once.
TEST(MercEdit, CodePaddedOnExit)
{
    TestWindow window;
    auto *edit = new TNMercEdit(&window);
    auto *other = new TNMercEdit(&window);
    other->move(0, 40);
    window.showActive();
    int requests = 0;
    edit->OnRequestInfo = [&](QWidget *) { ++requests; };
    EXPECT_TRUE(edit->IsEmpty());
    EXPECT_EQ(edit->GetCodeValue(), 0);

    // The part before the dot is padded on the left to seven characters and the part after it on
    // the right or left to five: zeros in front with AutoFormat, blanks around the code without
    // it.
    const struct
    {
        bool autoFormat;
        QString expected;
    } cases[] = {{true, "0000123.00004"}, {false, "    123.4    "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        edit->SetAutoFormat(c.autoFormat);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("123.4"));
        // Reset just before Tab, so that only requests made by leaving are counted.
        requests = 0;
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_TRUE(other->hasFocus());
        EXPECT_EQ(edit->displayText(), c.expected);
        // The argument picks the part: false gives the number before the dot, true the one after
        // it. Neither kind of padding affects the result.
        EXPECT_EQ(edit->GetCodeValue(false), 123);
        EXPECT_EQ(edit->GetCodeValue(true), 4);
        EXPECT_FALSE(edit->IsEmpty());
        EXPECT_EQ(requests, 1);
    }
    // Switching AutoFormat on reformats at once.
    edit->SetAutoFormat(true);
    EXPECT_EQ(edit->displayText(), QStringLiteral("0000123.00004"));

    // Enter: an empty code opens the browse, a filled one moves on.
    int clicks = 0;
    edit->OnButtonClick = [&](QWidget *) { ++clicks; };
    EXPECT_FALSE(edit->EnterPressed());
    edit->clear();
    EXPECT_TRUE(edit->IsEmpty());
    // True means that Enter was used up by opening the browse; false above lets it move on.
    EXPECT_TRUE(edit->EnterPressed());
    EXPECT_EQ(clicks, 1);
}

} // namespace
