#pragma once

#include "core/common/ncurrency.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TNLineEdit;
class TNQuery;

// Edit texts to values, and the UPDATE statement of a query's changed fields. The conversions
// never raise: a text that is not a value of the kind gives 0 (a null date).
namespace Conversions {

// Brazilian notation without sign: digits, "." thousands separators (removed) and one decimal
// comma; more than four decimals are rounded. Anything else gives 0.
TCurrency TextToNumber(const QString &text);
// Digits only (blanks around ignored); anything else, or a number out of range, gives 0.
int TextToInteger(const QString &text);
// A dd/MM/yyyy text; anything that is not a date gives a null QDate.
QDate TextToDate(const QString &text);

TCurrency EditToNumber(const TNLineEdit &edit);
int EditToInteger(const TNLineEdit &edit);
QDate EditToDate(const TNLineEdit &edit);

// "update TABLE set K = :K,F = :F where K = :OLD_K": the table named after the first FROM of the
// query's SQL, every key, then every other field whose value differs from its old value, the row
// found by the keys' old values. Raises std::runtime_error when the SQL names no table and
// std::invalid_argument without keys.
void BuildUpdateSQL(const TNQuery &query, const QStringList &keyFields, QString &sql);

} // namespace Conversions
