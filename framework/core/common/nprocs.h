#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

// Text and list helpers. "Blank" means empty after removing leading and trailing blanks and
// control characters; upper-casing is ASCII-only unless a function says locale upper case.

QString Trim(const QString &text); // removes characters up to U+0020 at both ends
int CountChar(const QString &text, QChar ch);
bool HasChar(const QString &text, QChar ch);
int CountLines(const QString &text); // number of CR characters
// Clears `list` and adds the items of `text` between separators (the text after the last one
// too); blank items are skipped, the others added untrimmed.
void SplitText(const QString &text, QChar separator, QStringList &list);
QString GetToken(const QString &text, QChar separator, int index); // empty when out of range
// Appends the items to `text`, separated by `separator` (`text` is not cleared).
void JoinText(const QStringList &list, QChar separator, QString &text);
void JoinTextStr(const QStringList &list, const QString &separator, QString &text);
bool ListContainsText(const QString &text, const QStringList &list);
QVariantList ListToVarArray(const QStringList &list);
QVariantList SplitToVarArray(const QString &text, QChar separator);
bool ContainsText(const QString &subText, const QString &text);
bool StartsText(const QString &text, const QString &prefix);
bool EndsWithChar(const QString &text, QChar ch);
bool IsBlank(const QString &text);
bool SameTextNoSpaces(const QString &a, const QString &b);
bool EqualStr(const QString &a, const QString &b);
QString Capitalize(const QString &text);
QString ZeroPadLeft(const QString &text, int width);
QString PadWithChar(const QString &text, QChar ch, int width, bool padRight);
// Width counts as at least 2; left and right alignment fill Width - 1 characters (a longer text
// comes back trimmed and whole); CenterText gives exactly Width characters.
QString AlignLeftText(const QString &text, int width);
QString AlignRightText(const QString &text, int width);
QString CenterText(const QString &text, int width);
QString AlignInWidth(const QString &text, int width, int alignment); // 0 left, 1 right, 2 centre
QString DoubleQuoted(const QString &text);
QString LineBreaksToBlanks(const QString &text);
QString AlphaNumOnly(const QString &text);
QString DigitsOnly(const QString &text);
QString RemoveSpaces(const QString &text);
QString RemoveAccents(const QString &text);
QString NormalizeForSearch(const QString &text);
QString VersionText(int number); // 1320 gives 1.3.2.0
// kind 0: length of the longest line, 1: the longest line, 2: length of the shortest, 3: the
// shortest (the first found wins ties).
QVariant MeasureLines(int kind, const QStringList &lines);
inline QVariant IfThenVar(bool condition, const QVariant &ifTrue, const QVariant &ifFalse)
{
    return condition ? ifTrue : ifFalse;
}
inline QString IfThenStr(bool condition, const QString &ifTrue, const QString &ifFalse)
{
    return condition ? ifTrue : ifFalse;
}

// Brazilian settings (decimal comma, dd/MM/yyyy), whatever the machine's locale.
const QLocale &BrazilLocale();
// `format` with Qt's date letters; locale upper case when `upper`.
QString FormatDateTimeText(const QString &format, bool upper, const QDateTime &value);
