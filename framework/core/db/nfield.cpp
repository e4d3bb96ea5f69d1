/*
 * Converts the cells of a dataset column between stored values, plain text, formatted text and
 * typed results. A TNField keeps no value itself: reads go through Value to the dataset's current
 * row, and writes pass through SetValue, which converts to the field's type before handing the
 * result to the dataset. TextOf and FromText form the plain text pair, while DisplayTextOf adds
 * the display format. NULL is an invalid or null variant. Currency fields hold TCurrency, so
 * amounts given in that type keep their exact digits.
 */
#include "core/db/nfield.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

// Blob does not count as text here, so a string given to SetValue for a blob goes through
// FromText.
bool IsTextType(TNFieldType t)
{
    return t == TNFieldType::String || t == TNFieldType::Memo;
}
bool IsIntegerType(TNFieldType t)
{
    return t == TNFieldType::SmallInt || t == TNFieldType::Integer || t == TNFieldType::LargeInt;
}
// Currency counts as a float type, so code that must keep exact amounts tests for Currency first,
// as DisplayTextOf does.
bool IsFloatType(TNFieldType t)
{
    return t == TNFieldType::Float || t == TNFieldType::Currency;
}
bool IsDateType(TNFieldType t)
{
    return t == TNFieldType::Date || t == TNFieldType::Time || t == TNFieldType::DateTime;
}

namespace {
// One shared locale, built on first use; formatDouble copies it before changing its options, so
// parsing keeps the default grouping rules.
const QLocale &brLocale()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

QString floatText(double d)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0,3". Very large or small
    // magnitudes come out in exponent form, since 'g' chooses it.
    QString s = QString::number(d, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// A cell as an exact amount; see TNField::AsCurrency.
TCurrency currencyOf(const QVariant &v, const QString &name)
{
    if (!v.isValid() || v.isNull())
        return TCurrency();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return TCurrency::FromDouble(v.toDouble());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return TCurrency::FromUnits(v.toLongLong());
    case QMetaType::QString: {
        TCurrency c;
        const QString text = v.toString();
        // SQL notation is tried first, so a text valid in both notations takes its SQL meaning.
        if (TCurrency::TryFromSqlText(text, &c))
            return c;
        return TCurrency::FromText(text);
    }
    default:
        if (v.typeId() == qMetaTypeId<TCurrency>())
            return v.value<TCurrency>();
        throw EDatabaseError(QStringLiteral("O campo %1 não contém um valor numérico.").arg(name));
    }
}

// "#,##0.00" style: decimals after '.', thousands when ',' appears; text around is kept. The
// number is written by `write(decimals, thousands)`.
template <typename Write> QString formatNumber(const QString &format, Write write)
{
    // Sections after a ';' are ignored.
    const QString section = format.section(QLatin1Char(';'), 0, 0);
    qsizetype start = -1, end = -1;
    // The pattern runs from the first to the last placeholder. In "R$ #,##0.00" that is positions
    // 3 to 10, giving two decimals, grouping and the prefix "R$ ".
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') ||
            c == QLatin1Char('.')) {
            if (start < 0)
                start = i;
            end = i + 1;
        }
    }
    // Without a placeholder there is nowhere to put the number, and the section's text is returned
    // alone.
    if (start < 0)
        return section;
    const QString pattern = section.mid(start, end - start);
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    const bool thousands = pattern.left(dot < 0 ? pattern.size() : dot).contains(QLatin1Char(','));
    return section.left(start) + write(decimals, thousands) + section.mid(end);
}

// 1234.5 with "#,##0.00" gives "1.234,50"; with "0.00" it gives "1234,50".
QString formatDouble(double value, const QString &format)
{
    return formatNumber(format, [value](int decimals, bool thousands) -> QString {
        QLocale locale = brLocale();
        locale.setNumberOptions(thousands ? QLocale::DefaultNumberOptions
                                          : QLocale::OmitGroupSeparator);
        return locale.toString(value, 'f', decimals);
    });
}

// The amount's own digits, never a double's: past four decimals only zeros follow.
QString formatCurrency(TCurrency value, const QString &format)
{
    return formatNumber(format, [value](int decimals, bool thousands) -> QString {
        // ToText is asked for at most the digits the amount has: "0.000000" gives exact = 4 and
        // two appended zeros.
        const int exact = std::min(decimals, int(TCurrency::Decimals));
        return value.ToText(exact, thousands) + QString(decimals - exact, QLatin1Char('0'));
    });
}

// Day-first date format with d, m, y, h, n, s letters into Qt's letters.
QString qtDateFormat(const QString &format)
{
    // Qt reads M as month and m as minute, so 'm' has to become 'M' and 'n' become 'm':
    // "dd/mm/yyyy hh:nn" turns into "dd/MM/yyyy HH:mm". Upper-case H selects the 24-hour clock.
    QString out;
    for (const QChar c : format) {
        switch (c.toLatin1()) {
        case 'm':
        case 'M':
            out += QLatin1Char('M');
            break;
        case 'n':
        case 'N':
            out += QLatin1Char('m');
            break;
        case 'h':
        case 'H':
            out += QLatin1Char('H');
            break;
        case 'D':
            out += QLatin1Char('d');
            break;
        case 'Y':
            out += QLatin1Char('y');
            break;
        case 'S':
            out += QLatin1Char('s');
            break;
        // Lower-case d, y and s already have Qt's meaning and pass through with the separators.
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

// The index starts at -1, precision and scale at 0; this class has no setters for them, so they
// are left to its friend TNQuery.
TNField::TNField(TNQuery *dataSet, const QString &name, TNFieldType type, int size,
                 TNFieldKind kind)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_kind(kind), m_size(size)
{
}

// A width that was set wins, zero included; a negative one means none was set and the type
// decides. A string without a size gets 20.
int TNField::DisplayWidth() const
{
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_type) {
    case TNFieldType::String:
        return m_size > 0 ? m_size : 20;
    case TNFieldType::Memo:
        return 10;
    case TNFieldType::SmallInt:
        return 6;
    case TNFieldType::Integer:
        return 11;
    case TNFieldType::LargeInt:
        return 15;
    case TNFieldType::Float:
    case TNFieldType::Currency:
        return 10;
    case TNFieldType::Boolean:
        return 5;
    case TNFieldType::Date:
        return 10;
    case TNFieldType::Time:
        return 10;
    case TNFieldType::DateTime:
        return 18;
    case TNFieldType::Blob:
        return 10;
    }
    return 10;
}

// -1 means no alignment was set; then numbers go right and other types left.
TNAlignment TNField::Alignment() const
{
    if (m_alignment >= 0)
        return TNAlignment(m_alignment);
    return IsIntegerType(m_type) || IsFloatType(m_type) ? TNAlignment::Right : TNAlignment::Left;
}

QVariant TNField::Value() const
{
    return m_dataSet->currentValue(m_index);
}

// Converts first and stores last, so a text that fails to parse raises before the dataset's row is
// touched. v stays invalid, meaning NULL, for a null input, a blank text in a non-text field or an
// empty text in a text field.
void TNField::SetValue(const QVariant &value)
{
    QVariant v;
    if (value.isValid() && !value.isNull()) {
        // QVariant's own conversions would not understand "1,5" or "31/12/2024", so texts for
        // non-text fields are parsed by FromText.
        if (value.typeId() == QMetaType::QString && !IsTextType(m_type)) {
            const QString text = value.toString();
            if (!text.trimmed().isEmpty()) {
                bool ok;
                v = FromText(text, &ok);
                if (!ok)
                    throw EDatabaseError(
                        QStringLiteral("'%1' não é um valor válido para o campo %2.")
                            .arg(text, m_name));
            }
        } else {
            switch (m_type) {
            case TNFieldType::String:
            case TNFieldType::Memo:
                v = value.toString();
                // A text of blanks is not empty and is stored as it is.
                if (v.toString().isEmpty())
                    v = QVariant();
                break;
            case TNFieldType::SmallInt:
            case TNFieldType::Integer:
                v = value.toInt();
                break;
            case TNFieldType::LargeInt:
                v = value.toLongLong();
                break;
            case TNFieldType::Float:
                v = value.toDouble();
                break;
            case TNFieldType::Currency:
                // An amount already in TCurrency is stored untouched; other values pass through
                // double and FromDouble.
                RegisterCurrencyMetaType();
                v = value.typeId() == qMetaTypeId<TCurrency>()
                        ? value
                        : QVariant::fromValue(TCurrency::FromDouble(value.toDouble()));
                break;
            case TNFieldType::Boolean:
                v = value.toBool();
                break;
            case TNFieldType::Date:
                v = value.toDate();
                break;
            case TNFieldType::Time:
                v = value.toTime();
                break;
            case TNFieldType::DateTime:
                v = value.toDateTime();
                break;
            case TNFieldType::Blob:
                v = value.toByteArray();
                break;
            }
        }
    }
    m_dataSet->setCurrentValue(m_index, v);
}

QVariant TNField::OldValue() const
{
    return m_dataSet->oldValue(m_index);
}

bool TNField::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TNField::AsString() const
{
    return TextOf(Value());
}

// The field's type picks the form, not the variant's, and DisplayFormat plays no part.
QString TNField::TextOf(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (m_type) {
    case TNFieldType::Float:
        return floatText(v.toDouble());
    case TNFieldType::Currency: {
        // Without the zeros after the last significant decimal, as floatText writes.
        QString s = currencyOf(v, m_name).ToText(TCurrency::Decimals, false);
        // The comma stops the loop, so "12,5000" gives "12,5" and "100,0000" gives "100" with its
        // whole zeros intact.
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char(',')))
            s.chop(1);
        return s;
    }
    case TNFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TNFieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TNFieldType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TNFieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // Midnight is left out, and FromText reads the short form back as the start of the day.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    // Latin-1 maps a byte to one character, matching toLatin1 in FromText.
    case TNFieldType::Blob:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

namespace {

// n must stay at or below 18, because 10^19 exceeds qint64. A zero or negative n gives 1, so a
// column with no whole digits holds just values whose whole part is 0.
qint64 power10(int n)
{
    qint64 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

// The largest magnitude an integer field's column holds: its type's range (a smallint reports
// 4 digits), or the digits a numeric column without decimals declares.
qint64 integerLimit(TNFieldType type, int precision)
{
    if (type == TNFieldType::SmallInt || (type == TNFieldType::Integer && precision == 4))
        return std::numeric_limits<qint16>::max();
    if (type == TNFieldType::Integer)
        return std::numeric_limits<qint32>::max();
    // Precision 9 gives 999999999. From 19 digits on the power would overflow, so the type's own
    // limit is used.
    if (precision > 0 && precision < 19)
        return power10(precision) - 1;
    return std::numeric_limits<qint64>::max();
}

} // namespace

// Whole digits, plus the comma and decimals when there are any: precision 15 and scale 2 give 13 +
// 1 + 2 = 16. Integer fields measure their limit, so a SmallInt gives 5 for 32767.
int TNField::NumberLength() const
{
    if (IsIntegerType(m_type))
        return int(QString::number(integerLimit(m_type, m_precision)).size());
    if (!IsFloatType(m_type) || m_precision <= 0)
        return 0;
    const int scale = std::max(m_scale, 0);
    return m_precision - scale + (scale > 0 ? 1 + scale : 0);
}

// Branches on the value's own type so that amounts and integers are checked without going through
// double. NULL fits, and so does any value when the column declares no bound.
bool TNField::Holds(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return true;
    const bool integer = IsIntegerType(m_type);
    if (!integer && (!IsFloatType(m_type) || m_precision <= 0))
        return true;
    // The clamp keeps power10 within qint64. Precision 9 and scale 2 leave 7 whole digits.
    const int scale = integer ? 0 : std::clamp(m_scale, 0, 18);
    const int digits = integer ? 19 : m_precision - scale;
    if (value.typeId() == qMetaTypeId<TCurrency>()) {
        const qint64 scaled = value.value<TCurrency>().Scaled();
        // The remainder holds the decimals the column would lose: 12,345 is 123450 scaled, and
        // with scale 2, 123450 % 100 = 50, so it is refused.
        if (scale < TCurrency::Decimals && scaled % power10(TCurrency::Decimals - scale) != 0)
            return false;
        // A qint64 of ten-thousandths has at most 15 whole digits, so a column with 15 or more
        // needs no comparison.
        const qint64 whole = scaled / TCurrency::Scale;
        return integer ? std::abs(whole) <= integerLimit(m_type, m_precision)
                       : digits >= 15 || std::abs(whole) < power10(digits);
    }
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
        value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong) {
        const qint64 v = value.toLongLong();
        if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(v))
            return false;
        // The test on digits comes first so that power10(19) is not computed.
        return integer ? std::abs(v) <= integerLimit(m_type, m_precision)
                       : digits >= 19 || std::abs(v) < power10(digits);
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    // Binary fractions are rarely exact, so a small relative tolerance applies: with scale 2, 0.29
    // gives 28.999999999999996 and passes, while 0.125 gives 12.5 and fails.
    const double units = v * std::pow(10.0, scale);
    if (std::fabs(units - std::round(units)) > 1e-6 * std::max(1.0, std::fabs(units)))
        return false; // more decimals than the column keeps
    // Rounded before measuring, so with two whole digits and scale 2, 99.9999999999 counts as 100
    // and is refused.
    const double whole = std::fabs(std::round(units)) / std::pow(10.0, scale);
    return integer ? whole <= double(integerLimit(m_type, m_precision))
                   : whole < std::pow(10.0, digits);
}

// Float and currency cells round to nearest, halves away from zero (2.5 gives 3); other types go
// through AsLargeInt and are narrowed to int.
int TNField::AsInteger() const
{
    return IsFloatType(m_type) ? int(std::lround(AsFloat())) : int(AsLargeInt());
}

qint64 TNField::AsLargeInt() const
{
    const QVariant v = Value();
    // In Brazilian notation '.' groups thousands, so the text "1.234" gives 1234.
    if (v.typeId() == QMetaType::QString)
        return brLocale().toLongLong(v.toString().trimmed());
    return v.toLongLong();
}

double TNField::AsFloat() const
{
    const QVariant v = Value();
    // "1.234,5" gives 1234.5; a text that is no number gives 0, as NULL does.
    if (v.typeId() == QMetaType::QString)
        return brLocale().toDouble(v.toString().trimmed());
    return v.toDouble();
}

TCurrency TNField::AsCurrency() const
{
    return currencyOf(Value(), m_name);
}

void TNField::SetAsCurrency(TCurrency value)
{
    RegisterCurrencyMetaType();
    switch (m_type) {
    case TNFieldType::Currency:
        SetValue(QVariant::fromValue(value));
        break;
    case TNFieldType::Float:
        SetValue(value.ToDouble());
        break;
    case TNFieldType::SmallInt:
    case TNFieldType::Integer:
    case TNFieldType::LargeInt:
        // Round(0) clears the decimals while the value stays scaled, so the division is exact:
        // 12,70 becomes 130000 and then 13.
        SetValue(qlonglong(value.Round(0).Scaled() / TCurrency::Scale));
        break;
    default:
        // Text fields store the SQL notation, which currencyOf tries first when reading back.
        SetValue(value.ToSqlText());
        break;
    }
}

bool TNField::AsBoolean() const
{
    return Value().toBool();
}

QDateTime TNField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

QDate TNField::AsDate() const
{
    return AsDateTime().date();
}

QString TNField::DisplayText() const
{
    return DisplayTextOf(Value());
}

// Text, memo, boolean and blob fields ignore the format and fall through to TextOf. The currency
// test precedes the numeric one because formatDouble would take the amount through double.
QString TNField::DisplayTextOf(const QVariant &v) const
{
    if (!v.isValid() || v.isNull() || m_displayFormat.isEmpty())
        return TextOf(v);
    if (m_type == TNFieldType::Currency)
        return formatCurrency(currencyOf(v, m_name), m_displayFormat);
    if (IsIntegerType(m_type) || IsFloatType(m_type))
        return formatDouble(v.toDouble(), m_displayFormat);
    if (IsDateType(m_type)) {
        const QString f = qtDateFormat(m_displayFormat);
        if (m_type == TNFieldType::Time)
            return v.toTime().toString(f);
        const QDateTime dt =
            v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        return dt.toString(f);
    }
    return TextOf(v);
}

void TNField::SetAsString(const QString &text)
{
    SetValue(text);
}

// Numbers, dates and booleans are parsed from the trimmed text, while String, Memo and Blob keep
// the input with its surrounding blanks. Blank input is a valid NULL with *ok true, and ok itself
// may be null.
QVariant TNField::FromText(const QString &input, bool *ok) const
{
    const QString text = input.trimmed();
    bool good = true;
    QVariant v;
    if (text.isEmpty()) {
        v = QVariant();
    } else {
        switch (m_type) {
        case TNFieldType::String:
        case TNFieldType::Memo:
            v = input;
            break;
        case TNFieldType::SmallInt:
        case TNFieldType::Integer:
            // toInt follows the C locale and refuses group separators, so "1.234" is invalid here.
            v = text.toInt(&good);
            break;
        case TNFieldType::LargeInt:
            v = text.toLongLong(&good);
            break;
        case TNFieldType::Float:
            v = brLocale().toDouble(text, &good);
            break;
        case TNFieldType::Currency: {
            TCurrency c;
            good = TCurrency::TryFromText(text, &c);
            if (good) {
                RegisterCurrencyMetaType();
                v = QVariant::fromValue(c);
            }
            break;
        }
        case TNFieldType::Boolean: {
            const QString u = text.toUpper();
            // S and N are accepted beside the words TextOf writes, in either letter case.
            good = u == QLatin1String("TRUE") || u == QLatin1String("FALSE") ||
                   u == QLatin1String("S") || u == QLatin1String("N");
            v = u == QLatin1String("TRUE") || u == QLatin1String("S");
            break;
        }
        case TNFieldType::Date: {
            const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
            good = d.isValid();
            v = d;
            break;
        }
        case TNFieldType::Time: {
            QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
            // Seconds may be left out and are then zero.
            if (!t.isValid())
                t = QTime::fromString(text, QStringLiteral("HH:mm"));
            good = t.isValid();
            v = t;
            break;
        }
        case TNFieldType::DateTime: {
            QDateTime dt = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            // The forms are tried from longest to shortest; a bare date becomes the start of that
            // day.
            if (!dt.isValid())
                dt = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm"));
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
                if (d.isValid())
                    dt = d.startOfDay();
            }
            good = dt.isValid();
            v = dt;
            break;
        }
        case TNFieldType::Blob:
            v = input.toLatin1();
            break;
        }
    }
    if (ok)
        *ok = good;
    // After a failed parse v may hold a zero or an invalid date, so it is replaced by an invalid
    // variant.
    return good ? v : QVariant();
}
