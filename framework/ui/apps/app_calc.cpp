/*
 * A pocket calculator with a paper tape, working strictly from left to right. Buttons and keyboard
 * are both reduced to one character and passed to HandleKey, which holds the whole state machine.
 * An operator key first carries out the operator waiting in FOperator and then becomes the waiting
 * one, so 2 + 3 * 4 = gives 20. FEntryText holds the typed digits, FEntryValue their number,
 * FAccumulator the running result, and FDisplayText the formatted text shared by display and tape.
 */
#include "ui/apps/app_calc.h"

#include "core/common/ni18n.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QChar Blank = QLatin1Char(' ');

// The equals sign counts as an operator because it also carries out the waiting operation; it
// differs in leaving none waiting afterwards.
bool isOperator(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('/') || c == QLatin1Char('=');
}

QFont pixelFont(const QString &family, int pixelSize)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    return f;
}

// The code is the character that HandleKey receives, and columns is the width in grid cells. A
// null caption ends a row early, as in the last one, where the double-width 0 fills the space.
struct KeyDef
{
    const char *caption;
    int code;
    int columns;
};
// The keypad rows; "" marks the backspace key, which shows a picture.
const KeyDef Keypad[5][4] = {
    {{"", 8, 1}, {"C", 12, 1}, {"%", 37, 1}, {"/", 47, 1}},
    {{"7", 55, 1}, {"8", 56, 1}, {"9", 57, 1}, {"*", 42, 1}},
    {{"4", 52, 1}, {"5", 53, 1}, {"6", 54, 1}, {"-", 45, 1}},
    {{"1", 49, 1}, {"2", 50, 1}, {"3", 51, 1}, {"+", 43, 1}},
    {{"0", 48, 2}, {".", 46, 1}, {"=", 61, 1}, {nullptr, 0, 0}},
};
} // namespace

TCalc::TCalc(QWidget *owner) : TAppBaseForm(owner)
{
    setObjectName(QStringLiteral("TCalc"));
    resize(399, 499);
    SetTag(FBottomBorder, SchemeTag);

    FTicket = new QPlainTextEdit(FClient);
    FTicket->setObjectName(QStringLiteral("FTicket"));
    FTicket->setReadOnly(true);
    // Keeps the tape from taking the keyboard focus when it is clicked, so typing goes on reaching
    // the calculator.
    FTicket->setFocusPolicy(Qt::NoFocus);
    FTicket->setFont(pixelFont(QStringLiteral("Liberation Mono"), 12));
    FTicket->setLineWrapMode(QPlainTextEdit::NoWrap);
    FTicket->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FTicket->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
    QPalette tp = FTicket->palette();
    tp.setColor(QPalette::Base, TColorToQColor(0xE1E1E1));
    FTicket->setPalette(tp);

    FDisplay = new TNPanel(FClient);
    FDisplay->setObjectName(QStringLiteral("FDisplay"));
    FDisplay->SetGradient(false);
    FDisplay->SetBevelOuter(TBevelCut::bvNone);
    FDisplay->SetColor(clWhite);
    FDisplay->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FDisplay->setFont(pixelFont(QStringLiteral("DejaVu Sans"), 35));
    FDisplay->setFixedHeight(60);
    FDisplay->SetCaption(QStringLiteral("0"));

    auto *keys = new QGridLayout;
    keys->setSpacing(2);
    for (int r = 0; r < 5; ++r) {
        // The grid column is counted apart from the array index because a key can span several
        // cells: after 0 with width 2, the point goes to column 2 although its index is 1.
        for (int c = 0, col = 0; c < 4 && Keypad[r][c].caption; ++c) {
            const KeyDef &k = Keypad[r][c];
            auto *b = new TNTileButton(FClient);
            b->setObjectName(QStringLiteral("btnKey%1").arg(k.code));
            b->SetCaption(QString::fromLatin1(k.caption));
            b->setFont(pixelFont(QStringLiteral("DejaVu Sans"), 19));
            b->setMinimumHeight(48);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // ButtonClick turns this tag back into a character, so a click and a key press take
            // the same path.
            SetTag(b, k.code);
            // The arrow lies outside Latin-1, so it cannot come from the caption table, which is
            // read with fromLatin1.
            if (k.code == 8)
                b->SetCaption(QStringLiteral("\u2190"));
            if (k.code == 61)
                FEqualButton = b;
            keys->addWidget(b, r, col, 1, k.columns);
            col += k.columns;
            FButtons.append(b);
            QObject::connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
        }
    }
    auto *layout = new QVBoxLayout(FClient);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(FTicket, 1);
    layout->addWidget(FDisplay);
    layout->addLayout(keys, 2);

    // Has to follow the key loop, since ApplyColors uses FEqualButton, and to precede InitCalc, so
    // that the error text is loaded before the first key.
    NFormCreate();
    InitCalc();
}

void TCalc::LoadTexts()
{
    TAppBaseForm::LoadTexts();
    const Ti18n texts(QStringLiteral("APP_CALC"));
    FErrorText = texts.Get(QStringLiteral("SError"));
    FCaption->setText(texts.Get(QStringLiteral("SCaption")));
    SetIcon(QStringLiteral("APP_ICON_CALC"));
}

void TCalc::ApplyColors()
{
    // The inherited call comes first because it stores the scheme that ColorScheme() returns on
    // the next line.
    TAppBaseForm::ApplyColors();
    FEqualButton->TileBrush().SetColors(ColorScheme());
}

void TCalc::InitCalc()
{
    // These settings come before ResetCalc and the tape lines: ShowValue formats with FDecimals,
    // and AddTapeLine pads to FWidth.
    FDecimals = 2;
    FWidth = 14;
    FTapeSeparator = QStringLiteral("-");
    ResetCalc();
    FMemory = 0;
    AddTapeLine(QString(), false);
    AddTapeLine(QString(), true);
    FCurrentKey = Blank;
    FPreviousKey = Blank;
    if (QWidget *f = focusWidget())
        f->clearFocus();
}

// Clears the running calculation but leaves FMemory alone, so a stored value survives a full
// clear; InitCalc is where the memory is set to 0.
void TCalc::ResetCalc()
{
    FIntegerPart = true;
    FDecimalDigits = 0;
    FOperator = Blank;
    FShownValue = FAccumulator = FEntryValue = FLastOperand = 0;
    ShowValue(0);
    FEntryText.clear();
    FDisplay->SetCaption(FDisplayText);
}

void TCalc::ShowValue(double x)
{
    // The unrounded value is kept for M+ and M-; rounding affects the text alone. A sum such as
    // 0.1 + 0.2, slightly off in binary, becomes 0.3 at 14 digits and is shown with two decimals.
    FShownValue = x;
    const QLocale locale;
    // 14 significant digits, then two decimals; beyond 14 integer digits the exponent form.
    const double rounded = QString::number(x, 'g', 14).toDouble();
    // Tested after rounding, so a value that rounds up to 1e14 also takes the exponent form. The
    // largest 14-digit integer, 99999999999999, is still written out in full.
    if (std::fabs(rounded) >= 1e14)
        FDisplayText = locale.toString(rounded, 'g', 14);
    else
        FDisplayText = locale.toString(rounded, 'f', FDecimals);
    FDisplayText += Blank;
}

void TCalc::AddTapeLine(const QString &text, bool withSeparator)
{
    // The false argument means that text longer than FWidth is kept whole instead of being cut.
    // The separator is padded with dashes, which turns the single dash into a line of 14.
    FTicket->appendPlainText(text.rightJustified(FWidth, Blank, false));
    if (withSeparator)
        FTicket->appendPlainText(FTapeSeparator.rightJustified(FWidth, QLatin1Char('-'), false));
}

double TCalc::EntryNumber() const
{
    bool ok = false;
    // Parses with the same locale whose decimal mark HandleKey puts into the text. Trimming
    // matters after a percent key, which leaves a blank in FEntryText.
    const double v = QLocale().toDouble(FEntryText.trimmed(), &ok);
    return ok ? v : 0; // empty, or only a separator typed
}

void TCalc::ButtonClick(TNTileButton *sender)
{
    HandleKey(QChar(Tag(sender)));
}

void TCalc::keyPressEvent(QKeyEvent *event)
{
    QChar key;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = QChar(13);
        break;
    case Qt::Key_Backspace:
        key = QChar(8);
        break;
    case Qt::Key_Escape:
        key = QChar(27);
        break;
    default:
        // Keys that yield no single character, such as arrows and function keys, go to the base
        // form. Control characters do pass, and HandleKey uses the codes 2 to 5 for the memory
        // functions.
        if (event->text().size() != 1) {
            TAppBaseForm::keyPressEvent(event);
            return;
        }
        key = event->text().at(0);
    }
    HandleKey(key);
}

void TCalc::HandleKey(QChar key)
{
    FPreviousKey = FCurrentKey;
    FCurrentKey = key.toUpper();
    // Drops an immediate repeat of the same key, so a held + is carried out once. Digits and
    // backspace are exempt because repeating them is normal typing. The test compares the key
    // before it is translated below with the translated previous one.
    if (!FCurrentKey.isDigit() && FCurrentKey != QChar(8) && FCurrentKey == FPreviousKey)
        return;
    if (FCurrentKey == QChar(13))
        FCurrentKey = QLatin1Char('=');
    else if (FCurrentKey == QLatin1Char(','))
        FCurrentKey = QLatin1Char('.');
    else if (FCurrentKey == QLatin1Char('C'))
        FCurrentKey = ClearKey;

    const QChar k = FCurrentKey;
    // The key is normalised to a point, but the entry receives the locale's own mark; otherwise
    // EntryNumber could not read it where the mark is a comma.
    const QChar decimalPoint = QLocale().decimalPoint().at(0);
    bool divisionError = false;
    if (k == QChar(27) || k == QChar(1)) {
        close();
        return;
    } else if (k >= QLatin1Char('0') && k <= QLatin1Char('9')) {
        // The number of decimals the entry would have with this digit. With FDecimals at 2, typing
        // 1.234 stops at 1.23: the 4 would be the third decimal and is ignored. The length is
        // tested before appending, so the text can reach FWidth + 1 characters.
        const int digits = FIntegerPart ? 0 : FDecimalDigits + 1;
        if (digits <= FDecimals && FEntryText.size() <= FWidth) {
            FEntryText += k;
            FDecimalDigits = digits;
        }
        FEntryValue = EntryNumber();
        ShowValue(FEntryValue);
    } else if (k == QLatin1Char('.')) {
        // A second decimal mark in the same number is ignored.
        if (FIntegerPart) {
            FIntegerPart = false;
            FDecimalDigits = 0;
            FEntryText += decimalPoint;
            FEntryValue = EntryNumber();
            ShowValue(FEntryValue);
        }
    } else if (k == QChar(8)) {
        if (!FEntryText.isEmpty()) {
            if (FEntryText.endsWith(decimalPoint)) {
                // The display looks the same with and without the separator: the digit before
                // it goes too.
                FEntryText.chop(2);
                // Back in the integer part, so the next digit extends the whole number and a new
                // decimal mark is accepted.
                FIntegerPart = true;
            } else {
                FEntryText.chop(1);
                if (FDecimalDigits > 0)
                    --FDecimalDigits;
            }
        }
        FEntryValue = EntryNumber();
        ShowValue(FEntryValue);
    } else if (k == ClearKey) {
        FIntegerPart = true;
        FDecimalDigits = 0;
        if (FPreviousKey == ClearKey) {
            ResetCalc();
            FTicket->clear();
        } else {
            // Clears just the entry. Accumulator and waiting operator stay, so 5 + 3 C 4 = gives
            // 9.
            FEntryValue = 0;
            FEntryText.clear();
            ShowValue(0);
        }
    } else if (isOperator(k)) {
        FIntegerPart = true;
        FDecimalDigits = 0;
        // No number was typed since the last operator, so the last operand is used again: 5 + =
        // adds 5 to 5 and shows 10.
        if (isOperator(FPreviousKey)) {
            FEntryValue = FLastOperand;
            ShowValue(FEntryValue);
        }
        // Selects by the operator pressed earlier, not by k, which is stored further down for the
        // next round.
        switch (FOperator.unicode()) {
        case '*':
            AddTapeLine(FDisplayText + QStringLiteral(" *"), false);
            FAccumulator *= FEntryValue;
            break;
        case '+':
            AddTapeLine(FDisplayText + QStringLiteral(" +"), false);
            FAccumulator += FEntryValue;
            break;
        case '-':
            AddTapeLine(FDisplayText + QStringLiteral(" -"), false);
            FAccumulator -= FEntryValue;
            break;
        case '/':
            AddTapeLine(FDisplayText + QStringLiteral(" /"), false);
            if (FEntryValue != 0) {
                FAccumulator /= FEntryValue;
            } else {
                // The result becomes 0 instead of infinity, and later keys go on from there. The
                // flag makes the display show the error text for this key press, while
                // FDisplayText still holds the zero.
                FAccumulator = 0;
                divisionError = true;
            }
            break;
        default:
            // The first operand has no operator to apply and simply becomes the accumulator. Two
            // blanks take the place of the operator sign, which keeps the digits on the tape
            // aligned.
            AddTapeLine(FDisplayText + QStringLiteral("  "), false);
            FAccumulator = FEntryValue;
        }
        FLastOperand = FEntryValue;
        FEntryValue = 0;
        FEntryText.clear();
        // After an equals sign nothing is waiting, so the next number typed starts a new
        // calculation.
        FOperator = k == QLatin1Char('=') ? Blank : k;
        ShowValue(FAccumulator);
        if (k == QLatin1Char('='))
            AddTapeLine(FDisplayText + QStringLiteral(" ="), true);
    } else if (k == QLatin1Char('%')) {
        FIntegerPart = true;
        FDecimalDigits = 0;
        // For plus and minus the entry is a share of the accumulator: 200 + 10 % adds 20 and gives
        // 220. For times it is that share itself, so 200 * 10 % gives 20.
        switch (FOperator.unicode()) {
        case '*':
            AddTapeLine(FDisplayText + QStringLiteral("%*"), false);
            FAccumulator = FAccumulator * FEntryValue / 100;
            break;
        case '+':
            AddTapeLine(FDisplayText + QStringLiteral("%+"), false);
            FAccumulator += FAccumulator * FEntryValue / 100;
            break;
        case '-':
            AddTapeLine(FDisplayText + QStringLiteral("%-"), false);
            FAccumulator -= FAccumulator * FEntryValue / 100;
            break;
        case '/':
            AddTapeLine(FDisplayText + QStringLiteral("%/"), false);
            // A zero entry is a division by zero like "/".
            if (FEntryValue != 0) {
                FAccumulator = FAccumulator / FEntryValue / 100;
            } else {
                FAccumulator = 0;
                divisionError = true;
            }
            break;
        default:
            AddTapeLine(FDisplayText + QStringLiteral("% "), false);
            FAccumulator = FEntryValue;
        }
        FOperator = Blank;
        FEntryText = Blank;
        ShowValue(FAccumulator);
        FLastOperand = FEntryValue;
        // The result moves into the entry, so that a following operator takes it up as its first
        // operand: after 200 + 10 %, typing * 2 = gives 440.
        FEntryValue = FAccumulator;
        FAccumulator = 0;
        AddTapeLine(FDisplayText + QStringLiteral("%="), true);
    } else if (k == QChar(2)) {
        AddTapeLine(QStringLiteral("MC"), false);
        FMemory = 0;
    } else if (k == QChar(3)) {
        ShowValue(FMemory);
        AddTapeLine(FDisplayText + QStringLiteral("MR"), false);
    } else if (k == QChar(4) || k == QChar(5)) {
        // Uses the value last shown, be it a typed entry or a result, at full precision and not as
        // rounded on the display.
        FMemory += k == QChar(4) ? FShownValue : -FShownValue;
        AddTapeLine(FDisplayText + (k == QChar(4) ? QStringLiteral("M+") : QStringLiteral("M-")),
                    false);
        FOperator = Blank;
        FEntryText.clear();
    }
    // The error text replaces the caption alone, so the next key that refreshes the display
    // removes it.
    FDisplay->SetCaption(divisionError ? FErrorText : FDisplayText);
    // A clicked button may hold the focus and would then react to keys such as Space itself;
    // without a focused child they go to the form.
    if (QWidget *f = focusWidget())
        f->clearFocus();
}

// Runs the calculator as a modal dialog and returns once it is closed. The form is a local object,
// so tape and memory last for this one call.
void ExecuteCalculator()
{
    TCalc form;
    form.ShowModal();
}
