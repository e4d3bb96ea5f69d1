#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// A parsed client-side filter expression: comparisons (= <> < > <= >=, IS [NOT] NULL) between
// fields, numbers and 'texts', joined by AND, OR, NOT and parentheses. A comparison with NULL is
// false. Texts compared with dates are read as dd/MM/yyyy.
class TNFilterExpr
{
public:
    using FieldValue = std::function<QVariant(const QString &name)>;

    // Raises EDatabaseError on a syntax error.
    static std::shared_ptr<const TNFilterExpr> parse(const QString &text);
    bool matches(const FieldValue &field) const;
    std::vector<QString> fieldNames() const; // upper-case

    enum class Kind { Or, And, Not, Compare, IsNull, IsNotNull, Field, Constant };
    Kind kind = Kind::Constant;
    QString op;
    QString name;
    QVariant constant;
    std::shared_ptr<TNFilterExpr> left, right;

private:
    QVariant value(const FieldValue &field) const;
};

// Orders two field values: nulls first, numbers numerically, dates and times by time, texts
// case-sensitively (case-insensitively with `noCase`).
int CompareValues(const QVariant &a, const QVariant &b, bool noCase = false);
