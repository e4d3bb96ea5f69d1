/*
 * Gives forms and services short calls over TNSession and TNQuery: opening queries, running
 * statements, applying cached edits, composing SQL text and exporting rows to a file. Functions
 * that change data either join the caller's transaction or open their own through TNTransaction,
 * and differ in whether a failure is returned or thrown. Text for a statement passes through
 * QuoteSQL, SQLNumber or SQLLiteral, which also shapes the exported values. Walks over a query's
 * rows run under WalkGuard, which silences the event handlers and puts the cursor back afterwards.
 */
#include "core/db/nsql.h"

#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace {
// Runs `fn` on scope exit.
template <typename F> struct Finally
{
    F fn;
    // Runs during unwinding too. A destructor is noexcept by default, so `fn` must not throw: that
    // would end the program.
    ~Finally() { fn(); }
};
// Lets the type be deduced from a lambda in braces, which an aggregate cannot do by itself in
// C++17.
template <typename F> Finally(F) -> Finally<F>;

// Detaches the handlers that must not run during a walk over the rows, and restores them.
struct WalkGuard
{
    // The bookmark is declared last and so is taken last, once the handlers are already moved out.
    explicit WalkGuard(TNQuery &q)
        : query(q), calc(std::move(q.OnCalcFields)), before(std::move(q.BeforeScroll)),
          after(std::move(q.AfterScroll)), bookmark(q.GetBookmark())
    {
        // A moved-from std::function is left in an unspecified state, so the handlers are emptied
        // explicitly.
        q.OnCalcFields = {};
        q.BeforeScroll = {};
        q.AfterScroll = {};
        q.DisableControls();
    }
    // The return to the bookmark comes before the handlers are restored, so it does not fire
    // scroll events. Its errors are swallowed because this may run while an exception is on its
    // way; the cursor then stays where it is, but the handlers still come back.
    ~WalkGuard()
    {
        query.EnableControls();
        try {
            if (query.BookmarkValid(bookmark))
                query.GotoBookmark(bookmark);
        } catch (...) {
        }
        query.OnCalcFields = std::move(calc);
        query.BeforeScroll = std::move(before);
        query.AfterScroll = std::move(after);
    }
    TNQuery &query;
    TNQuery::Event calc, before, after;
    TNBookmark bookmark;
};

// Accepts "12", "-3" and "+4.50" with blanks around them; refuses "", ".5", "1,5" and "1e6".
// SQLNumber and FormatQuoted depend on this strictness, since what passes is put into SQL without
// quotes.
bool isPlainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    return number.match(text.trimmed()).hasMatch();
}
} // namespace

// Reaches queries at any depth below `owner`. Returns how many were bound, 0 for a null owner.
int BindSessionQueries(QObject *owner, TNSession &session)
{
    if (!owner)
        return 0;
    int count = 0;
    const QList<TNQuery *> queries = owner->findChildren<TNQuery *>();
    for (TNQuery *query : queries) {
        query->SetSession(&session);
        for (TNField *field : query->FieldList()) {
            QString origin = field->Origin();
            // The schema prefix is removed in any letter case: "dbappuser.CLIENT.NAME" becomes
            // "CLIENT.NAME". Origins without it are left untouched.
            if (origin.trimmed().toUpper().contains(QLatin1String("DBAPPUSER.")))
                field->SetOrigin(origin.remove(QStringLiteral("DBAPPUSER."), Qt::CaseInsensitive));
            field->SetRequired(false);
        }
        ++count;
    }
    return count;
}

// Replaces what `query` held: the new object is built first, then the old one is destroyed, so raw
// pointers to the old query become invalid.
void CreateQuery(std::unique_ptr<TNQuery> &query, TNSession &session, const QString &sql)
{
    query = std::make_unique<TNQuery>(&session, sql);
}

std::unique_ptr<TNQuery> NewQuery(TNSession &session, const QString &sql)
{
    return std::make_unique<TNQuery>(&session, sql);
}

// Reads "user/password@host:port:database" or "user/password@host:database". "u/p@q@srv:5433:main"
// gives user u, password "p@q", host srv, port 5433 and database main.
TNConnectParams ParseConnectString(const QString &connectString)
{
    TNConnectParams params;
    params.driver = TNDriver::PostgreSQL;
    // The last "@" separates the credentials, and the first "/" ends the user, so a password may
    // contain both characters. Without an "@" the whole text is the server part.
    const qsizetype at = connectString.lastIndexOf(QLatin1Char('@'));
    const QString credentials = at < 0 ? QString() : connectString.left(at);
    const QString server = at < 0 ? connectString : connectString.mid(at + 1);
    params.user = credentials.section(QLatin1Char('/'), 0, 0);
    params.password = credentials.section(QLatin1Char('/'), 1);
    const QStringList parts = server.split(QLatin1Char(':'));
    params.host = parts.value(0);
    // Three or more parts mean that the second is the port; further colons are joined back into
    // the database name. A port that is no number becomes 0, the driver's default.
    if (parts.size() >= 3) {
        params.port = parts.at(1).toInt();
        params.database = parts.mid(2).join(QLatin1Char(':'));
    } else {
        params.database = parts.value(1);
    }
    return params;
}

// The session is returned unconnected; its first statement or an explicit Connect opens it.
std::unique_ptr<TNSession> NewDirectSession(const QString &connectString)
{
    return std::make_unique<TNSession>(ParseConnectString(connectString));
}

// Returns true when the query opened and has rows, so false means either an error or an empty
// result; `onError` tells them apart. Exceptions not derived from std::runtime_error pass through
// to the caller.
bool OpenQuery(TNQuery &query, const QVariant &params, const OpenErrorHandler &onError,
               const BusyHandler &onBusy, const QVariant &busyData)
{
    Finally busyOff{[&] {
        if (onBusy)
            onBusy(false, busyData);
    }};
    if (onBusy)
        onBusy(true, busyData);
    try {
        query.Close();
        // An invalid or null `params` leaves the query's present parameter values as they are.
        if (query.ParamCount() > 0 && params.isValid() && !params.isNull()) {
            const QVariantList list =
                params.typeId() == QMetaType::QVariantList ? params.toList() : QVariantList{params};
            // Values go by position and a single value counts as a list of one. With three
            // parameters and two values, the third is set to an invalid QVariant; surplus values
            // are ignored.
            for (int i = 0; i < query.ParamCount(); ++i)
                query.SetParam(i, list.value(i));
        }
        query.Open();
        return !query.IsEmpty();
    } catch (const std::runtime_error &e) {
        // Switched off before the error handler runs, so a message it shows does not appear under
        // the busy state. The scope exit calls onBusy(false) again, so the handler must accept a
        // repeated call.
        if (onBusy)
            onBusy(false, busyData);
        if (onError)
            onError(QString::fromUtf8(e.what()));
        return false;
    }
}

// Goes on after a failure, so the remaining queries are still opened. The result is false if one
// failed or came back empty.
bool OpenQueries(const QList<TNQuery *> &queries, const QVariant &params,
                 const OpenErrorHandler &onError)
{
    bool all = true;
    for (TNQuery *query : queries)
        if (!OpenQuery(*query, params, onError))
            all = false;
    return all;
}

// Given to OpenQuery as its error handler, it turns the reported failure into an exception that
// reaches OpenQuery's caller.
void RaiseOpenError(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

void ClearQueryParams(TNQuery &query)
{
    query.ClearParams();
}

// True also for a closed query or one being edited, so true does not prove that there are no rows.
// On an open query, being at the beginning and at the end at once happens when it has none.
bool IsQueryEmpty(const TNQuery &query)
{
    if (!query.Active() || query.IsEditing())
        return true;
    return query.Bof() && query.Eof();
}

// Counts by walking the rows, then returns to the current one. A query in another state than
// Browse gives 0 and its cursor is not moved.
int CountRecords(TNQuery &dataSet)
{
    if (!dataSet.Active() || dataSet.State() != TNDataSetState::Browse || dataSet.IsEmpty())
        return 0;
    WalkGuard guard(dataSet);
    int count = 0;
    dataSet.First();
    while (!dataSet.Eof()) {
        ++count;
        dataSet.Next();
    }
    return count;
}

void SetClientFilter(TNQuery &dataSet, const QString &filter)
{
    dataSet.SetFilter(filter);
    dataSet.SetFiltered(true);
}

// Fields with a blank origin are skipped, so positions in `list` need not match those in the field
// list.
int ListFieldOrigins(const TNQuery &query, QStringList &list)
{
    list.clear();
    for (const TNField *field : query.FieldList())
        if (!field->Origin().trimmed().isEmpty())
            list << field->Origin();
    return int(list.size());
}

QString ListQueryFields(const TNQuery &query, QChar separator, TNExportFieldList &items)
{
    items.clear();
    QStringList names;
    for (const TNField *field : query.FieldList()) {
        // A blank label falls back to the field name, so the list offers something to show for
        // each field.
        const QString label =
            field->DisplayLabel().trimmed().isEmpty() ? field->FieldName() : field->DisplayLabel();
        items.append({label, field->FieldName()});
        names << field->FieldName();
    }
    return names.join(separator);
}

// Reports failure as false and drops the error text, though a refused statement has already
// reached the failed-statement hook. In a joined transaction nothing is rolled back here, and
// PostgreSQL then refuses further statements until the caller rolls back.
bool ExecuteSQL(TNSession &session, const QString &sql, const QVariantMap &params)
{
    // Inside a transaction the caller opened the statement joins it and the caller commits or
    // rolls back; otherwise it runs in its own.
    try {
        TNTransaction transaction(session);
        session.ExecSQL(sql, params);
        transaction.commit();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// With `commit` false a successful call returns with the transaction still open, and the caller
// must end it. A failure rolls back just a transaction begun here; one that was already open is
// left to its owner.
void ExecuteSQLRaise(TNSession &session, const QString &sql, bool commit)
{
    if (commit) {
        TNTransaction transaction(session);
        session.ExecSQL(sql);
        transaction.commit();
        return;
    }
    // Without commit the transaction is opened for the caller, who ends it.
    const bool began = !session.InTransaction();
    if (began)
        session.StartTransaction();
    try {
        session.ExecSQL(sql);
    } catch (...) {
        if (began)
            session.Rollback();
        throw;
    }
}

void ExecSQLNoParams(TNSession &session, const QString &sql)
{
    session.ExecSQL(sql);
}

// Opens no transaction of its own: outside one, each statement commits separately, so an error
// midway leaves the earlier ones in effect. Blank entries are skipped.
void ExecuteSQLList(TNSession &session, const QStringList &statements)
{
    for (const QString &line : statements)
        if (!line.trimmed().isEmpty())
            session.ExecSQL(line);
}

void CommitIfActive(TNSession &session)
{
    if (session.InTransaction())
        session.Commit();
}

void RollbackIfActive(TNSession &session)
{
    if (session.InTransaction())
        session.Rollback();
}

// Runs preSQL, the pending edits of each open query and postSQL as one unit, in that order. An
// error undoes them together when the transaction was begun here, and is thrown again.
void ApplyUpdatesInTransaction(TNSession &session, const QList<TNQuery *> &dataSets,
                               QStringList *preSQL, QStringList *postSQL)
{
    const auto runList = [&session](QStringList *list) {
        if (!list)
            return;
        // Empties the list after it ran, and also when one of its statements throws.
        Finally clear{[list] { list->clear(); }};
        ExecuteSQLList(session, *list);
    };
    QList<TNQuery *> applied;
    try {
        // Inside a transaction the caller opened, the caller commits.
        TNTransaction transaction(session);
        runList(preSQL);
        for (TNQuery *dataSet : dataSets) {
            if (dataSet->Active() && dataSet->UpdatesPending()) {
                dataSet->ApplyUpdates();
                applied << dataSet;
            }
        }
        runList(postSQL);
        transaction.commit();
    } catch (...) {
        // Both lists end empty whichever step failed: the caller fills them again for a retry.
        if (preSQL)
            preSQL->clear();
        if (postSQL)
            postSQL->clear();
        throw;
    }
    // The queries forget their cached edits after the transaction block has succeeded. Doing so
    // earlier would lose them if a later query or postSQL failed, with nothing left to apply
    // again.
    for (TNQuery *dataSet : applied)
        dataSet->CommitUpdates();
}

// Stops at the first failure, so queries later in the list may keep their pending edits when it
// returns false.
bool CancelCachedUpdates(const QList<TNQuery *> &dataSets)
{
    try {
        for (TNQuery *dataSet : dataSets) {
            if (dataSet->Active() && dataSet->UpdatesPending()) {
                dataSet->CancelUpdates();
                dataSet->CommitUpdates();
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// `table` and `where` enter the SQL as they stand, so values inside them must already be literals,
// for instance from SQLEquals. A `where` of fewer than two characters counts as no condition.
int SelectCount(TNSession &session, const QString &table, const QString &where)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    if (where.size() > 1)
        sql += QStringLiteral("\n WHERE ") + where;
    TNQuery query(&session, sql);
    query.Open();
    return query.IsEmpty() ? 0 : query.Fields(0)->AsInteger();
}

// Reads the first column of the first row. No row gives an empty string, which a caller cannot
// tell from an empty value.
QString SelectValue(TNSession &session, const QString &table, const QString &expression,
                    const QString &where)
{
    QString sql = QStringLiteral(" SELECT ") + expression + QStringLiteral(" FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral("  WHERE  ") + where;
    TNQuery query(&session, sql);
    query.Open();
    return query.IsEmpty() ? QString() : query.Fields(0)->AsString();
}

// The session lives for this call; its destructor closes the connection, also when the query
// throws.
QString SelectValueConnect(const QString &connectString, const QString &table,
                           const QString &expression, const QString &where)
{
    std::unique_ptr<TNSession> session = NewDirectSession(connectString);
    session->Connect();
    return SelectValue(*session, table, expression, where);
}

// Doubles the inner apostrophes: D'Arc becomes 'D''Arc'. A null character is refused because the
// text is handed on as a C string in places, where it would cut the statement short.
QString QuoteSQL(const QString &text)
{
    if (text.contains(QChar(0)))
        throw EDatabaseError(QStringLiteral("Texto com caractere nulo não pode ser usado em SQL."));
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The result goes into SQL without quotes, so anything but a plain number throws instead of being
// passed on.
QString SQLNumber(const QString &text)
{
    if (!isPlainNumber(text))
        throw EDatabaseError(QStringLiteral("Valor numérico inválido: %1").arg(text));
    return text.trimmed();
}

QString SQLValue(const QString &text, bool quote)
{
    return quote ? QuoteSQL(text) : SQLNumber(text);
}

// A null value becomes an empty text: with `quote` it yields '', without it SQLNumber throws.
QString SQLFieldValue(const TNField &field, bool quote)
{
    const QVariant value = field.Value();
    QString text;
    if (value.isNull() || !value.isValid())
        text = QString();
    else if (IsIntegerType(field.DataType()))
        text = QString::number(value.toLongLong());
    else if (field.DataType() == TNFieldType::Currency) {
        // The exact amount, without the zeros after its last decimal ("2.25", "1000000").
        text = field.AsCurrency().ToSqlText();
        // "2.2500" loses its zeros and becomes "2.25"; "1000000.0000" becomes "1000000." and the
        // point goes next. This counts on a decimal point in the text: without one, the zeros of
        // "100" would be cut as well.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    } else if (IsFloatType(field.DataType()))
        // Fixed notation: an exponent (1e+06) is no SQL number SQLNumber accepts.
        text = QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    else
        text = field.AsString();
    return SQLValue(text, quote);
}

// Fills %s with quoted text and %d with a checked whole number, in the order of `args`: "A = %s
// AND B = %d" with x'y and 7 gives "A = 'x''y' AND B = 7". "%%" gives one percent sign. Too few
// arguments throw, surplus ones are ignored.
QString FormatQuoted(const QString &format, const QStringList &args)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar conversion = format.at(i + 1).toLower();
        if (conversion == QLatin1Char('%')) {
            out += QLatin1Char('%');
        } else if (conversion == QLatin1Char('s')) {
            if (next >= args.size())
                throw EDatabaseError(
                    QStringLiteral("Argumentos insuficientes para o formato: %1").arg(format));
            out += QuoteSQL(args.at(next++));
        } else if (conversion == QLatin1Char('d')) {
            // The count is tested first, since at() must not go past the list. The point needs its
            // own test because isPlainNumber also accepts "7.5".
            if (next >= args.size() || !isPlainNumber(args.at(next)) ||
                args.at(next).contains(QLatin1Char('.')))
                throw EDatabaseError(
                    QStringLiteral("Argumento inteiro inválido para o formato: %1").arg(format));
            out += args.at(next++).trimmed();
        } else {
            // An unknown conversion is copied literally. The `continue` skips the extra step
            // below, so the character after the percent sign is handled as ordinary text in the
            // next round.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

// The parentheses let the result be joined to others with AND, OR or NOT without changing its
// meaning.
QString SQLEquals(const QString &field, const QString &value, bool quote)
{
    return QLatin1Char('(') + field + QStringLiteral(" = ") + SQLValue(value, quote) +
           QLatin1Char(')');
}

QString SQLEquals(const QString &column, const TNField &field, bool quote)
{
    return QLatin1Char('(') + column + QStringLiteral(" = ") + SQLFieldValue(field, quote) +
           QLatin1Char(')');
}

// "CLIENT.NAME" gives "CLIENT". A name without a point, with several points or starting with one
// gives an empty string.
QString ExtractTableName(const QString &name)
{
    if (name.count(QLatin1Char('.')) != 1 || name.startsWith(QLatin1Char('.')))
        return QString();
    return name.section(QLatin1Char('.'), 0, 0);
}

// Stricter than ExtractTableName: "CLIENT." has a table name but no field name, so this returns an
// empty string for it.
QString ExtractFieldName(const QString &name)
{
    if (name.count(QLatin1Char('.')) != 1 || name.startsWith(QLatin1Char('.')) ||
        name.endsWith(QLatin1Char('.')))
        return QString();
    return name.section(QLatin1Char('.'), 1);
}

// Shapes a value from its displayed text according to the field type. `quote` affects texts, dates
// and times; numbers and NULL stay bare. A value that is not blank and belongs to none of the
// handled types throws.
QString SQLLiteral(const QString &value, TNFieldType type, bool dayFirst, bool quote, int floatMode,
                   bool nullAsText)
{
    const bool text = IsTextType(type);
    const bool integer = IsIntegerType(type);
    const bool real = IsFloatType(type);
    const bool date = IsDateType(type);
    if (value.trimmed().isEmpty()) {
        // Blank input of a handled type becomes NULL or nothing, as `nullAsText` says; other types
        // get their blank text back unchanged instead of an error.
        if (text || integer || real || date)
            return nullAsText ? QStringLiteral("NULL") : QString();
        return value;
    }
    const auto wrap = [quote](const QString &s) {
        return quote ? QLatin1Char('\'') + s + QLatin1Char('\'') : s;
    };
    if (text) {
        QString s = value.trimmed();
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return wrap(s);
    }
    if (integer)
        return value;
    if (real) {
        QString s = value;
        // Mode 1 writes a decimal point, mode 2 a decimal comma, other modes leave the text alone:
        // "1,5" becomes "1.5" in mode 1. Each occurrence is replaced, so the value must come
        // without thousands separators.
        if (floatMode == 1)
            s.replace(QLatin1Char(','), QLatin1Char('.'));
        else if (floatMode == 2)
            s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    if (date) {
        const QString in = value.trimmed();
        const auto invalid = [&] {
            return EDatabaseError(QStringLiteral("'%1' não é uma data válida.").arg(in));
        };
        if (type == TNFieldType::Time) {
            QTime t = QTime::fromString(in, QStringLiteral("HH:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(in, QStringLiteral("HH:mm"));
            if (!t.isValid())
                throw invalid();
            return wrap(t.toString(QStringLiteral("HH:mm:ss")));
        }
        // Date and time read apart, as plain values: a local date-time would consult the time
        // zone for every value and has no such time in a daylight-saving gap.
        const qsizetype space = in.indexOf(QLatin1Char(' '));
        const QDate d =
            QDate::fromString(space < 0 ? in : in.left(space), QStringLiteral("dd/MM/yyyy"));
        // Midnight stands when the text has no clock part. With one, seconds are optional: "08:30"
        // is written as "08:30:00", while an unreadable clock makes the whole value invalid.
        QTime t(0, 0);
        if (space >= 0) {
            const QString clock = in.mid(space + 1);
            t = QTime::fromString(clock, QStringLiteral("HH:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(clock, QStringLiteral("HH:mm"));
        }
        if (!d.isValid() || !t.isValid())
            throw invalid();
        // `dayFirst` governs the output alone; the input is read day first in both cases.
        const QString dateFormat =
            dayFirst ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("yyyy/MM/dd");
        // A clock part in a pure date is dropped here, but it had to be valid to get this far.
        if (type == TNFieldType::Date)
            return wrap(d.toString(dateFormat));
        return wrap(d.toString(dateFormat) + QLatin1Char(' ') +
                    t.toString(QStringLiteral("HH:mm:ss")));
    }
    throw EDatabaseError(QStringLiteral("Tipo de dados ainda não suportado."));
}

// Writes the rows as delimited Windows-1252 lines through SQLLiteral, so a date that it cannot
// read aborts the export. The query must be open, in Browse state and not empty.
void ExportQueryToFile(const QString &fileName, TNQuery &query, const TNExportFieldList &fields,
                       QChar separator, bool dayFirst, bool quote, int limit,
                       const ExportProgress &onProgress, bool header, int floatMode,
                       bool nullAsText)
{
    // Written beside its name and put in place whole at the end: a failed or cancelled export
    // leaves no file, and an earlier file of that name untouched.
    // In chunks of our own: a short write (a full disk) is seen where it happens.
    TNReplacedFile file(fileName);
    if (!file.Open())
        throw EDatabaseError(
            QStringLiteral("Não é possível criar o arquivo %1. Verifique se o arquivo "
                           "está sendo usado por outro programa ou protegido contra gravação.")
                .arg(fileName));
    if (!query.Active() || query.State() != TNDataSetState::Browse || query.IsEmpty())
        throw EDatabaseError(QStringLiteral("DataSet em modo invalido ou sem dados."));
    QByteArray pending;
    const auto flush = [&file, &pending] {
        if (!file.Write(pending))
            throw EDatabaseError(file.ErrorString());
        pending.clear();
    };
    const auto write = [&pending, &flush](const QString &text) {
        pending += ToWindows1252(text);
        // Text gathers in memory and goes out once 64 KiB are reached, so a write error surfaces
        // during the walk, from whichever row filled the chunk.
        if (pending.size() >= 64 * 1024)
            flush();
    };

    const auto shaped = [separator](const QString &value) {
        return DelimitedValue(value, separator);
    };
    std::vector<TNField *> columns;
    // The fields are looked up once, before the walk. `columns` and `fields` share their indexes,
    // which the labels below depend on.
    for (const TNExportField &entry : fields)
        columns.push_back(query.FieldByName(entry.fieldName));
    bool proceed = true;
    // The lines whose values had a line break turned into a blank, for the client's log.
    QStringList notes;
    {
        WalkGuard guard(query);
        // Moving to the last row and reading its number gives the total that the progress handler
        // receives.
        query.Last();
        const int total = query.RecNo();
        query.First();
        if (header) {
            QStringList labels;
            for (size_t i = 0; i < columns.size(); ++i)
                labels << shaped(fields.at(qsizetype(i)).label.trimmed().isEmpty()
                                     ? columns[i]->FieldName()
                                     : fields.at(qsizetype(i)).label);
            write(labels.join(separator) + QLatin1Char('\n'));
        }
        int index = 0;
        while (!query.Eof()) {
            ++index;
            QStringList values, broken;
            for (size_t i = 0; i < columns.size(); ++i) {
                const TNField *field = columns[i];
                QString text = field->AsString();
                if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
                    broken << (fields.at(qsizetype(i)).label.trimmed().isEmpty()
                                   ? field->FieldName()
                                   : fields.at(qsizetype(i)).label);
                    // A line break inside a value would split the record over two lines. Each
                    // character is replaced by itself, so "\r\n" leaves two blanks.
                    text.replace(QLatin1Char('\r'), QLatin1Char(' '))
                        .replace(QLatin1Char('\n'), QLatin1Char(' '));
                }
                values << shaped(
                    SQLLiteral(text, field->DataType(), dayFirst, quote, floatMode, nullAsText));
            }
            const QString line = values.join(separator);
            write(line + QLatin1Char('\n'));
            if (!broken.isEmpty())
                notes << LineBreakNote(QStringLiteral("Exportação de consulta"), fileName,
                                       index + (header ? 1 : 0), broken);
            // Called after the row was added and before the limit is checked, so the last row is
            // reported too. The handler stops the export by setting `proceed` to false.
            if (onProgress)
                onProgress(total, index, line, proceed);
            if (!proceed)
                break;
            // A limit of 0 or less exports the whole query.
            if (limit > 0 && index == limit)
                break;
            query.Next();
        }
    }
    // Cancelling discards the file including rows already written, while reaching the limit keeps
    // them.
    if (!proceed) {
        file.Cancel();
        return;
    }
    // Sends the remainder that never filled a chunk; without it the end of the file would be
    // missing.
    flush();
    if (!file.Commit())
        throw EDatabaseError(file.ErrorString());
    QString error;
    // The notes are logged once the file is in place, so an error thrown here does not mean that
    // the export is missing.
    if (!AppendClientLog(notes, &error))
        throw EDatabaseError(error);
}

// No line break follows the last string, so an empty list and a list with one empty string give
// the same text.
QString TNStringList::GetText() const
{
    return Strings.join(QLatin1Char('\n'));
}
