/*
 * Parses a filter text into a tree of TNFilterExpr nodes and evaluates that tree against a row.
 * Parser is a recursive descent parser whose methods call one another from loosest to tightest
 * binding: OR, AND, NOT, comparison, operand. They share the text and the position m_pos, and a
 * syntax error raises EDatabaseError quoting the whole text. Evaluation asks the caller's
 * FieldValue function for values by field name, so the tree holds no row data. Comparisons go
 * through CompareValues, which also orders NULLs and mixed types.
 */
#include "core/db/nfilter.h"

#include "core/common/ncurrency.h"
#include "core/db/nsession.h"
#include "core/db/nsqltext.h"

#include <QDateTime>

namespace {
bool isCurrency(const QVariant &v)
{
    if (v.typeId() != qMetaTypeId<TCurrency>())
        return false;
    RegisterCurrencyMetaType(); // its toDouble
    return true;
}

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    // Booleans count as numbers, so a true cell equals the constant 1.
    case QMetaType::Bool:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return isCurrency(v);
    }
}

bool isDateLike(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

// Brings dates, times and texts to one comparable type. A time is set on a fixed day, so that two
// times compare by the clock. Texts are read day first, with the time optional.
QDateTime toDateTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QTime:
        return QDateTime(QDate(1900, 1, 1), v.toTime());
    default: {
        const QString s = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!dt.isValid())
            dt = QDate::fromString(s, QStringLiteral("dd/MM/yyyy")).startOfDay();
        return dt;
    }
    }
}

// Good for a single parseAll, because m_pos is not reset.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    std::shared_ptr<TNFilterExpr> parseAll()
    {
        auto e = parseOr();
        skipBlanks();
        // Text left after a full expression is an error: "A = 1 B" raises instead of dropping the
        // B.
        if (m_pos < m_text.size())
            fail();
        return e;
    }

private:
    // Being noreturn lets the parse methods end in a call to it without a return value.
    [[noreturn]] void fail() const
    {
        throw EDatabaseError(QStringLiteral("Expressão de filtro inválida: %1").arg(m_text));
    }
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    // Consumes the word, in any letter case, when it stands alone: "ORDER" does not match OR,
    // because a letter follows. On failure just the leading blanks are skipped, so another
    // alternative can be tried at the same place.
    bool keyword(const char *word)
    {
        skipBlanks();
        const QLatin1String w(word);
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = m_pos + w.size();
        if (end < m_text.size() &&
            (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))
            return false;
        m_pos = end;
        return true;
    }
    static std::shared_ptr<TNFilterExpr> node(TNFilterExpr::Kind kind)
    {
        auto n = std::make_shared<TNFilterExpr>();
        n->kind = kind;
        return n;
    }
    // AND is parsed one level down, so "A = 1 OR B = 2 AND C = 3" groups as A = 1 OR (B = 2 AND C
    // = 3). Repeated ORs nest to the left.
    std::shared_ptr<TNFilterExpr> parseOr()
    {
        auto left = parseAnd();
        while (keyword("OR")) {
            auto n = node(TNFilterExpr::Kind::Or);
            n->left = left;
            n->right = parseAnd();
            left = n;
        }
        return left;
    }
    std::shared_ptr<TNFilterExpr> parseAnd()
    {
        auto left = parseNot();
        while (keyword("AND")) {
            auto n = node(TNFilterExpr::Kind::And);
            n->left = left;
            n->right = parseNot();
            left = n;
        }
        return left;
    }
    // NOT covers a whole comparison but binds tighter than AND: "NOT A = 1 AND B = 2" means (NOT A
    // = 1) AND B = 2. The recursion allows a repeated NOT.
    std::shared_ptr<TNFilterExpr> parseNot()
    {
        if (keyword("NOT")) {
            auto n = node(TNFilterExpr::Kind::Not);
            n->left = parseNot();
            return n;
        }
        return parseComparison();
    }
    std::shared_ptr<TNFilterExpr> parseComparison()
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('(')) {
            // A parenthesised condition, or a parenthesised operand such as "= (5)".
            const qsizetype save = m_pos;
            ++m_pos;
            auto inner = parseOr();
            skipBlanks();
            if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char(')'))
                fail();
            ++m_pos;
            if (inner->kind != TNFilterExpr::Kind::Field &&
                inner->kind != TNFilterExpr::Kind::Constant)
                return inner;
            m_pos = save;
        }
        auto left = parseOperand();
        // After IS, anything but NULL or NOT NULL raises.
        if (keyword("IS")) {
            const bool negated = keyword("NOT");
            if (!keyword("NULL"))
                fail();
            auto n = node(negated ? TNFilterExpr::Kind::IsNotNull : TNFilterExpr::Kind::IsNull);
            n->left = left;
            return n;
        }
        skipBlanks();
        // Two-character operators come first; with "<" ahead, "<=" would match it and leave "="
        // for parseOperand, which raises on it.
        static const char *const ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
        for (const char *op : ops) {
            const QLatin1String o(op);
            if (m_text.mid(m_pos, o.size()) == o) {
                m_pos += o.size();
                auto n = node(TNFilterExpr::Kind::Compare);
                // Both spellings are stored as "<>", so matches has one to test.
                n->op = o == QLatin1String("!=") ? QStringLiteral("<>") : QString(o);
                n->left = left;
                n->right = parseOperand();
                return n;
            }
        }
        fail();
    }
    // Returns a Constant or Field node and leaves m_pos just after it. Parentheses around an
    // operand are unwrapped by recursion and add no node.
    std::shared_ptr<TNFilterExpr> parseOperand()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail();
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('(')) {
            ++m_pos;
            auto inner = parseOperand();
            skipBlanks();
            if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char(')'))
                fail();
            ++m_pos;
            return inner;
        }
        if (c == QLatin1Char('\'')) {
            QString s;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    fail();
                // Two quotes in a row stand for one inside the text: 'D''X' gives D'X. A lone
                // quote ends the text, and reaching the end without one raises.
                if (m_text.at(m_pos) == QLatin1Char('\'')) {
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text.at(m_pos++);
            }
            auto n = node(TNFilterExpr::Kind::Constant);
            n->constant = s;
            return n;
        }
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            const qsizetype start = m_pos++;
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            bool ok;
            const double d = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail();
            auto n = node(TNFilterExpr::Kind::Constant);
            n->constant = d;
            return n;
        }
        // Tested before names, so a column called NULL has to be written [NULL] or "NULL". The
        // node's constant is left unset.
        if (keyword("NULL"))
            return node(TNFilterExpr::Kind::Constant);
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('[') ||
            c == QLatin1Char('"')) {
            QString name;
            if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
                const qsizetype end = m_text.indexOf(close, m_pos + 1);
                if (end < 0)
                    fail();
                name = m_text.mid(m_pos + 1, end - m_pos - 1);
                m_pos = end + 1;
            } else {
                const qsizetype start = m_pos;
                while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() ||
                                                 m_text.at(m_pos) == QLatin1Char('_') ||
                                                 m_text.at(m_pos) == QLatin1Char('.')))
                    ++m_pos;
                name = m_text.mid(start, m_pos - start);
            }
            auto n = node(TNFilterExpr::Kind::Field);
            // The part after the last '.' is kept, so T.Name and NAME ask for the same field.
            // Brackets and quotes do not preserve letter case either.
            n->name = AsciiUpper(name.section(QLatin1Char('.'), -1));
            return n;
        }
        fail();
    }

    QString m_text;
    qsizetype m_pos = 0;
};
} // namespace

// Returns a negative, zero or positive number. The type tests run from the most specific pair down
// to plain text, and noCase affects just that last step.
int CompareValues(const QVariant &a, const QVariant &b, bool noCase)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    // NULL sorts before other values and equals another NULL. Filters do not reach this rule,
    // since matches handles NULL before calling.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Two amounts compare exactly here, before the numeric branch would turn them into doubles.
    if (isCurrency(a) && isCurrency(b)) {
        const TCurrency x = a.value<TCurrency>(), y = b.value<TCurrency>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumeric(a) != isNumeric(b)) {
        bool ok;
        // The text side has its comma turned into a point, so "12,5" equals 12.5.
        const double x =
            isNumeric(a)
                ? a.toDouble()
                : a.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        const double y =
            isNumeric(b)
                ? b.toDouble()
                : b.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDateLike(a) || isDateLike(b)) {
        const QDateTime x = toDateTime(a), y = toDateTime(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.toString().compare(b.toString(), noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// A blank text gives an empty pointer, so callers must test the result before using it.
std::shared_ptr<const TNFilterExpr> TNFilterExpr::parse(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    return Parser(text).parseAll();
}

QVariant TNFilterExpr::value(const FieldValue &field) const
{
    return kind == Kind::Field ? field(name) : constant;
}

// Walks the tree recursively; Or and And skip the right side once the left one decides.
bool TNFilterExpr::matches(const FieldValue &field) const
{
    switch (kind) {
    case Kind::Or:
        return left->matches(field) || right->matches(field);
    case Kind::And:
        return left->matches(field) && right->matches(field);
    case Kind::Not:
        return !left->matches(field);
    case Kind::IsNull: {
        const QVariant v = left->value(field);
        return !v.isValid() || v.isNull();
    }
    case Kind::IsNotNull: {
        const QVariant v = left->value(field);
        return v.isValid() && !v.isNull();
    }
    case Kind::Compare: {
        const QVariant a = left->value(field), b = right->value(field);
        // A NULL on either side makes the comparison false, for "<>" too. NOT then turns that into
        // true, so NOT (A = 1) matches a row where A is NULL.
        if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull())
            return false;
        const int c = CompareValues(a, b);
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        // The parser stores six operators, and the five tested above leave ">=".
        return c >= 0;
    }
    case Kind::Field: {
        const QVariant v = field(name);
        return v.isValid() && !v.isNull() && v.toBool();
    }
    case Kind::Constant:
        return constant.toBool();
    }
    return false;
}

// Collects names depth first, left before right; a field used twice appears twice.
std::vector<QString> TNFilterExpr::fieldNames() const
{
    std::vector<QString> out;
    if (kind == Kind::Field)
        out.push_back(name);
    for (const auto &child : {left, right})
        if (child)
            for (const QString &n : child->fieldNames())
                out.push_back(n);
    return out;
}
