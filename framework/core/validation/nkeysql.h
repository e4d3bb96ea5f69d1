#pragma once

#include <QChar>
#include <QString>

#include <QStringList>
class TNKeyProvider;
class TNQuery;

// Key definitions of a provider turned into SQL pieces. KeyIndex is a line position of the key
// list (0 the current key); every routine first runs TNKeyProvider::CheckKeys.

// The key's fields joined by `separator`, each reduced to its column name when `stripTable`;
// also written, one per line, to `target`.
QString GetKeyFieldsText(const TNKeyProvider &provider, int keyIndex, QChar separator,
                         bool stripTable, QStringList *target = nullptr);
// The current values (as text) of the key's columns in the provider's query.
QString GetKeyValuesText(const TNKeyProvider &provider, int keyIndex, QChar separator,
                         QStringList *target = nullptr);
// Table part of the first field of line 0.
QString GetKeyTableName(const TNKeyProvider &provider);
QString GetKeyFieldName(const TNKeyProvider &provider, int keyIndex, int fieldIndex,
                        bool stripTable);
// That column's value in `query` as text; empty when the query is closed or on any error.
QString GetKeyFieldValue(const TNQuery &query, const TNKeyProvider &provider, int keyIndex,
                         int fieldIndex);
int GetKeyFieldCount(const TNKeyProvider &provider, int keyIndex);
