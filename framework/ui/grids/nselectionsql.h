#pragma once

#include <QString>

class TNField;

// How the selection controls write a value into SQL. Quoted: between single quotes, inner quotes
// doubled. Unquoted: the value must be a number in SQL form ("." decimals), otherwise
// EDatabaseError "Valor numérico inválido: <value>".
QString SelectionSqlText(const QString &text, bool quote);
// A field's value: numbers in SQL form whatever the display settings, other types as text.
QString SelectionSqlValue(const TNField &field, bool quote);
// "(column = value)".
QString SelectionSqlEquals(const QString &column, const QString &text, bool quote);
QString SelectionSqlEquals(const QString &column, const TNField &field, bool quote);
