#pragma once

#include "core/db/nfield.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TNQuery;
class TNSession;
struct TNConnectParams;

// SQL and dataset helpers: the transaction rules of the whole client. Errors are EDatabaseError
// (a std::runtime_error) unless a routine says otherwise.

using OpenErrorHandler = std::function<void(const QString &message)>;
// Receives the busy state and the caller's busy data as given to OpenQuery.
using BusyHandler = std::function<void(bool busy, const QVariant &busyData)>;

// Every TNQuery below `owner` (children at any depth) works on `session`; required flags are
// cleared and the design-time schema prefix "DBAPPUSER." is removed from field origins.
int BindSessionQueries(QObject *owner, TNSession &session);
void CreateQuery(std::unique_ptr<TNQuery> &query, TNSession &session, const QString &sql);
std::unique_ptr<TNQuery> NewQuery(TNSession &session, const QString &sql);
// connectString: "user/password@host:port:database" (port optional: "host:database").
std::unique_ptr<TNSession> NewDirectSession(const QString &connectString);
TNConnectParams ParseConnectString(const QString &connectString);

// Closes the query, assigns `params` (invalid/null QVariant: keep the parameters as they are;
// one value for a query with one parameter; a QVariantList in parameter order otherwise),
// opens it and returns whether it has a row. A std::runtime_error gives false after
// onBusy(false) and onError(message); other exceptions pass on. onBusy(true) runs first and
// onBusy(false) last; each call receives `busyData`.
bool OpenQuery(TNQuery &query, const QVariant &params = {}, const OpenErrorHandler &onError = {},
               const BusyHandler &onBusy = {}, const QVariant &busyData = {});
bool OpenQueries(const QList<TNQuery *> &queries, const QVariant &params = {},
                 const OpenErrorHandler &onError = {});
[[noreturn]] void RaiseOpenError(const QString &message);
void ClearQueryParams(TNQuery &query);
bool IsQueryEmpty(const TNQuery &query);
int CountRecords(TNQuery &dataSet);
void SetClientFilter(TNQuery &dataSet, const QString &filter);
int ListFieldOrigins(const TNQuery &query, QStringList &list);

// One entry of an export field list: the column label and the name of the field it exports.
struct TNExportField
{
    QString label;
    QString fieldName;
};
using TNExportFieldList = QList<TNExportField>;
// Fills `items` with every field (label: display label, or field name when blank); returns the
// field names joined by `separator`.
QString ListQueryFields(const TNQuery &query, QChar separator, TNExportFieldList &items);

// Runs `sql` with `params` bound (":NAME") in a transaction of its own, committed; inside a
// transaction the caller opened it runs there and commits nothing. False on any error (its own
// transaction rolled back, the caller's left to the caller).
bool ExecuteSQL(TNSession &session, const QString &sql, const QVariantMap &params = {});
// Runs `sql`, starting a transaction when none is open; `commit` commits that transaction (never
// a caller's), otherwise it stays open. An error rolls back the transaction begun here.
void ExecuteSQLRaise(TNSession &session, const QString &sql, bool commit);
void ExecSQLNoParams(TNSession &session, const QString &sql);
void ExecuteSQLList(TNSession &session, const QStringList &statements);
void CommitIfActive(TNSession &session);
void RollbackIfActive(TNSession &session);
// One transaction (joining one the caller opened): pre statements (list cleared), the cached
// updates of each dataset in list order, post statements (cleared), commit, then the datasets'
// caches are committed. On error: rollback, caches stay pending, the error is re-raised.
void ApplyUpdatesInTransaction(TNSession &session, const QList<TNQuery *> &dataSets,
                               QStringList *preSQL = nullptr, QStringList *postSQL = nullptr);
bool CancelCachedUpdates(const QList<TNQuery *> &dataSets);

int SelectCount(TNSession &session, const QString &table, const QString &where);
// Empty when the select returns no row.
QString SelectValue(TNSession &session, const QString &table, const QString &expression,
                    const QString &where);
QString SelectValueConnect(const QString &connectString, const QString &table,
                           const QString &expression, const QString &where);

// Values written into the few texts that stay SQL (statements built from key fields, filters,
// saved selections). A quoted text goes between single quotes with inner quotes doubled; other
// characters, backslash included, stay as they are (standard SQL strings, as PostgreSQL and
// Firebird read them). A NUL character raises EDatabaseError: no server stores it in a text.
QString QuoteSQL(const QString &text);
// Unquoted: `text` trimmed, which must be a number in SQL form ("." decimals); otherwise
// EDatabaseError "Valor numérico inválido: <text>".
QString SQLNumber(const QString &text);
QString SQLValue(const QString &text, bool quote); // QuoteSQL or SQLNumber
// A field's value: numbers in SQL form whatever the display settings, other types as text.
QString SQLFieldValue(const TNField &field, bool quote);
// "(field = value)".
QString SQLEquals(const QString &field, const QString &value, bool quote);
QString SQLEquals(const QString &column, const TNField &field, bool quote);
// Every "%s" (any case) becomes QuoteSQL of the next argument; "%d" an integer argument, checked.
QString FormatQuoted(const QString &format, const QStringList &args);
QString ExtractTableName(const QString &qualifiedName);
QString ExtractFieldName(const QString &qualifiedName);
// floatMode: 0 unchanged, 1 "," to ".", 2 "." to ",". Raises for unsupported types.
QString SQLLiteral(const QString &value, TNFieldType type, bool dayFirst, bool quote, int floatMode,
                   bool nullAsText);

// Called per written line; set `proceed` false to cancel (the file is then deleted).
using ExportProgress =
    std::function<void(int total, int index, const QString &line, bool &proceed)>;
// Writes the rows of `query` as a delimited Windows-1252 file, lines ended by LF; line breaks in
// a value become blanks, each line where one did noted in the client's log (LineBreakNote), and
// each value and caption is a DelimitedValue (nfiles.h). Works on any open dataset, among them a
// CloneSnapshot() handed to a worker thread. Raises when the file or the log cannot be written.
void ExportQueryToFile(const QString &fileName, TNQuery &query, const TNExportFieldList &fields,
                       QChar separator, bool dayFirst, bool quote, int limit,
                       const ExportProgress &onProgress, bool header, int floatMode,
                       bool nullAsText);

// A text or list kept on a form (SQL templates with "%s" placeholders).
class TNStringList : public QObject
{
public:
    explicit TNStringList(QObject *parent = nullptr) : QObject(parent) {}
    QStringList Strings;
    QString Title;
    QString GetText() const; // lines joined by line breaks
    const QStringList &GetStrings() const { return Strings; }
};
