#pragma once

#include <QDate>
#include <QString>

// The widget-free side of the validation protocol: the message texts, the predicates on texts and
// the text rules of the stock checks. Numbers and dates use Brazilian settings (decimal comma,
// dot as thousands separator, dd/MM/yyyy) whatever the machine's locale.

// The texts of the message table NDBVALID, loaded once at first use.
struct NDBValidTexts
{
    QString SNotValidInteger;
    QString SNotEmpty;
    QString SNotZero;
    QString SNotNegative;
    QString SInvalidPerc;
    QString SNotExist;
    QString SUnique;
    QString SInvalidDate;
    QString SInvalidDateRange;
    QString SInvalidLength; // "... 0%d ...": see InvalidLengthText
    QString SHaveSpace;
    QString SHeaderMsg;
    QString SFileNotExists;
};
const NDBValidTexts &DBValidTexts();
// SInvalidLength with its "%d" replaced by the length.
QString InvalidLengthText(int maxLength);

// Conversions as the checks use them; *ok false when the text does not convert.
double TextToFloat(const QString &text, bool *ok);
// Day-first date, also d/m (current year) and two-digit years (within 50 years of today).
QDate TextToDate(const QString &text, bool *ok);

bool IsDateText(const QString &text);
bool IsFloatText(const QString &text);
bool IsPositiveNumber(const QString &text);
bool IsPercentText(const QString &text);
bool IsNonNegativeNumber(const QString &text);
// A whole number from 1 to 31 (a fractional number is not a day).
bool IsDayOfMonth(const QString &text);

// Key filter for key presses: kind 0 digits, 1 letters A-Z/a-z, 2 letters and digits; backspace
// always passes, every other character becomes the null character. Other kinds leave the key.
void FilterKey(int kind, QChar &key);

// Text rules of the stock checks: true when the check fails.
enum class TPercentRange { AboveZero, FromZero, FromMinus100 };
bool ZeroCheckFails(const QString &text);
bool NegativeCheckFails(const QString &text);
bool PercentCheckFails(const QString &text, TPercentRange range);
bool IntegerCheckFails(const QString &text);
bool SpacesCheckFails(const QString &text);
bool LengthCheckFails(const QString &text, int maxLength);
bool DateRangeFails(const QString &startText, const QString &endText);
