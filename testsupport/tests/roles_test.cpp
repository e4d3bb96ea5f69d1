// The rights of the programs' roles (db/central/990_roles.sql) against what their statements use:
// the service's are derived from the SQL of its sources, table by table and kind by kind.
#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(f.readAll());
}

// The names of the tables a schema script creates, in capitals.
QSet<QString> tablesCreatedIn(const QString &sql)
{
    static const QRegularExpression create(
        QStringLiteral("create\\s+table\\s+(?:if\\s+not\\s+exists\\s+)?(?:\\w+\\.)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> tables;
    for (auto it = create.globalMatch(sql); it.hasNext();)
        tables << it.next().captured(1).toUpper();
    return tables;
}

// The names of the tables a schema script creates in the public schema, in capitals (the work
// schema's are each session's TEMP copies).
QSet<QString> publicTablesCreatedIn(const QString &sql)
{
    static const QRegularExpression create(
        QStringLiteral("create\\s+table\\s+(?:if\\s+not\\s+exists\\s+)?(?:(\\w+)\\.)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> tables;
    for (auto it = create.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).isEmpty() ||
            m.captured(1).compare(QLatin1String("public"), Qt::CaseInsensitive) == 0)
            tables << m.captured(2).toUpper();
    }
    return tables;
}

// One piece of SQL text of a source: adjacent string literals joined, with the name of what holds
// it (the constant it initialises, or else the function it lies in) and where it starts.
struct Literal
{
    QString owner;
    QString text;
    qsizetype at;
    qsizetype end; // just past its last piece
};

// The name of the constant `source` initialises just before `at`, or of the function whose body
// holds `at` (the nearest definition that starts at the line's first column).
QString ownerAt(const QString &source, qsizetype at)
{
    qsizetype from = at;
    while (from > 0 && !QStringLiteral(";{}").contains(source[from - 1]))
        --from;
    static const QRegularExpression constant(
        QStringLiteral("(\\w+)\\s*(?:\\[\\s*\\])?\\s*=\\s*(?:QStringLiteral\\s*\\(\\s*)?$"));
    const QRegularExpressionMatch c = constant.match(source.mid(from, at - from));
    if (c.hasMatch())
        return c.captured(1);
    static const QRegularExpression definition(QStringLiteral("^[A-Za-z_][^\\n(;]*?(\\w+)\\s*\\("),
                                               QRegularExpression::MultilineOption);
    QString owner;
    for (auto it = definition.globalMatch(source.left(at)); it.hasNext();)
        owner = it.next().captured(1);
    return owner;
}

// The string literals of a C++ source (ordinary and raw), comments and characters skipped.
QList<Literal> literalsOf(const QString &source)
{
    QList<Literal> literals;
    qsizetype lastEnd = -1;
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n;) {
        if (source.mid(i, 2) == QLatin1String("//")) {
            const qsizetype e = source.indexOf(u'\n', i);
            i = e < 0 ? n : e;
            continue;
        }
        if (source.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = source.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        const QChar ch = source[i];
        if (ch == u'\'' && (i == 0 || !source[i - 1].isDigit())) { // not a digit separator
            qsizetype j = i + 1;
            while (j < n && source[j] != u'\'')
                j += source[j] == u'\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (ch != u'"') {
            ++i;
            continue;
        }
        QString text;
        qsizetype end;
        const bool raw = i > 0 && source[i - 1] == u'R';
        if (raw) {
            const qsizetype open = source.indexOf(u'(', i);
            const QString close = u')' + source.mid(i + 1, open - i - 1) + u'"';
            const qsizetype e = source.indexOf(close, open);
            text = source.mid(open + 1, e - open - 1);
            end = e + close.size();
        } else {
            qsizetype j = i + 1;
            while (j < n && source[j] != u'"')
                j += source[j] == u'\\' ? 2 : 1;
            text = source.mid(i + 1, j - i - 1).replace(QLatin1String("\\n"), QLatin1String("\n"));
            end = j + 1;
        }
        const qsizetype start = raw ? i - 1 : i;
        if (lastEnd >= 0 && !literals.isEmpty() &&
            source.mid(lastEnd, start - lastEnd).trimmed().isEmpty()) {
            literals.last().text += text;
            literals.last().end = end;
        } else {
            literals.append({ownerAt(source, start), text, start, end});
        }
        lastEnd = end;
        i = end;
    }
    return literals;
}

// The rights the statements of `dir`'s sources (tests left out) use in the central database, as
// "table KIND" and "sequence USAGE". A statement runs on the store when it names a table only the
// store has, or when what holds it is named for the store (…Loja); every other one runs on the
// central database. A table given as %N takes the table names its function's callers pass.
struct Derived
{
    QSet<QString> rights;
    QSet<QString> calls; // functions and procedures of the schema
    QStringList problems;
};

Derived rightsUsedBy(const QString &dir, const QSet<QString> &central, const QSet<QString> &store,
                     const QSet<QString> &routines)
{
    static const QRegularExpression use(
        QStringLiteral("(?<![\\w.$])(INSERT\\s+INTO|UPDATE|DELETE\\s+FROM|FROM|JOIN)\\s+"
                       "(?:ONLY\\s+)?([A-Za-z_%][\\w%$]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression where(QStringLiteral("\\b(WHERE|RETURNING)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sequence(QStringLiteral("nextval\\s*\\(\\s*'(\\w+)'"),
                                             QRegularExpression::CaseInsensitiveOption);
    Derived d;
    QDirIterator files(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/tests/")))
            continue;
        const QString source = readAll(path);
        for (const Literal &l : literalsOf(source)) {
            struct Use
            {
                QString kind;
                QStringList tables;
            };
            QList<Use> uses;
            QStringList unresolved;
            bool storeOnly = false, centralOnly = false;
            for (auto it = use.globalMatch(l.text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString kind = m.captured(1).simplified().section(u' ', 0, 0).toUpper();
                QString table = m.captured(2).toUpper();
                QStringList tables;
                if (table.startsWith(u'%')) {
                    // The literal table names given at the calls of the owner's function.
                    static const QRegularExpression literalArg(QStringLiteral("\"(\\w+)\""));
                    const QRegularExpression call(QStringLiteral("(?<![\\w:])%1\\s*\\(")
                                                      .arg(QRegularExpression::escape(l.owner)));
                    for (auto c = call.globalMatch(source); c.hasNext();) {
                        const QRegularExpressionMatch cm = c.next();
                        int depth = 0;
                        qsizetype e = cm.capturedEnd() - 1;
                        for (; e < source.size(); ++e) {
                            if (source[e] == u'(')
                                ++depth;
                            else if (source[e] == u')' && --depth == 0)
                                break;
                        }
                        const QString args = source.mid(cm.capturedEnd(), e - cm.capturedEnd());
                        for (auto a = literalArg.globalMatch(args); a.hasNext();) {
                            const QString name = a.next().captured(1).toUpper();
                            if (central.contains(name) || store.contains(name))
                                tables << name;
                        }
                    }
                    if (tables.isEmpty())
                        unresolved << m.captured(0);
                } else if (central.contains(table) || store.contains(table)) {
                    tables << table;
                } else {
                    continue; // an alias, a function or a word of a message
                }
                for (const QString &t : std::as_const(tables)) {
                    storeOnly |= store.contains(t) && !central.contains(t);
                    centralOnly |= central.contains(t) && !store.contains(t);
                }
                uses.append({kind == QLatin1String("JOIN") || kind == QLatin1String("FROM")
                                 ? QStringLiteral("SELECT")
                                 : kind,
                             tables});
            }
            const bool onStore = storeOnly || l.owner.endsWith(QLatin1String("Loja"));
            if (onStore && centralOnly)
                d.problems << QStringLiteral("%1: %2 names tables of both databases: %3")
                                  .arg(path, l.owner, l.text.simplified());
            if (onStore)
                continue;
            if (!unresolved.isEmpty())
                d.problems << QStringLiteral("%1: no table found for %2 of %3")
                                  .arg(path, unresolved.join(QStringLiteral(", ")), l.owner);
            // An UPDATE or DELETE that reads a column (its condition), an INSERT that returns
            // one, needs to read the table too.
            const bool reads = where.match(l.text).hasMatch();
            for (const Use &u : std::as_const(uses))
                for (const QString &t : u.tables) {
                    d.rights << t.toLower() + u' ' + u.kind;
                    if (reads && u.kind != QLatin1String("SELECT"))
                        d.rights << t.toLower() + QStringLiteral(" SELECT");
                }
            for (auto it = sequence.globalMatch(l.text); it.hasNext();)
                d.rights << it.next().captured(1).toLower() + QStringLiteral(" USAGE");
            static const QRegularExpression call(QStringLiteral("(?<![\\w.$])(\\w+)\\s*\\("));
            for (auto it = call.globalMatch(l.text); it.hasNext();) {
                const QString name = it.next().captured(1).toLower();
                if (routines.contains(name))
                    d.calls << name;
            }
        }
    }
    return d;
}

// The schema's functions and procedures by lower-case name: whether one runs as its owner, and
// its source (the bodies of every overload, line breaks as blanks).
struct Routine
{
    bool definer = false;
    QString body;
};

QHash<QString, Routine> routinesOfSchema()
{
    QHash<QString, Routine> routines;
    const QString out = QString::fromUtf8(CentralDb::instance().psql(QStringLiteral(
        "SELECT lower(p.proname) || chr(1) || p.prosecdef || chr(1) || "
        "translate(p.prosrc, chr(10) || chr(13), '  ') FROM pg_proc p JOIN pg_namespace n ON "
        "n.oid = p.pronamespace WHERE n.nspname = 'public' AND NOT EXISTS (SELECT 1 FROM "
        "pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND "
        "d.deptype = 'e')")));
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QChar(1));
        if (parts.size() != 3)
            continue;
        Routine &r = routines[parts[0]];
        r.definer |= parts[1] == QLatin1String("t");
        r.body += u' ' + parts[2];
    }
    return routines;
}

// The writes of SQL text on the central tables, as "table KIND" (lower-case table). A LOCK in
// a mode above ROW EXCLUSIVE needs UPDATE or DELETE, one in ROW EXCLUSIVE any write: recorded
// in `locks` as "table KIND|KIND...". A table given as %N takes the names `resolve` finds.
struct Writes
{
    QSet<QString> rights;
    QSet<QString> locks;
    QStringList problems;
};

void addWritesOf(const QString &sql, const QSet<QString> &tables,
                 const std::function<QStringList(const QString &)> &resolve, const QString &where,
                 Writes &w)
{
    static const QRegularExpression write(
        QStringLiteral("(?<![\\w.$])(INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+"
                       "(?:ONLY\\s+)?([A-Za-z_%][\\w%$]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression read(
        QStringLiteral("(?<![\\w.$])(?:FROM|JOIN)\\s+(?:ONLY\\s+)?([A-Za-z_][\\w$]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression upsert(
        QStringLiteral("\\bON\\s+CONFLICT\\b.*\\bDO\\s+UPDATE\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rowLock(
        QStringLiteral("\\bFOR\\s+(?:NO\\s+KEY\\s+UPDATE|UPDATE|SHARE|KEY\\s+SHARE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tableLock(
        QStringLiteral(
            "\\bLOCK\\s+(?:TABLE\\s+)?(?:ONLY\\s+)?(\\w+)(?:\\s+IN\\s+([A-Z ]+?)\\s+MODE)?"),
        QRegularExpression::CaseInsensitiveOption);
    // A statement whose table is pasted in at run time.
    static const QRegularExpression pasted(
        QStringLiteral("(INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s*'\\s*\\|\\|"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &statement : sql.split(u';')) {
        if (pasted.match(statement).hasMatch())
            w.problems << QStringLiteral("%1: a table pasted into %2")
                              .arg(where, statement.simplified().left(120));
        QStringList inserted;
        for (auto it = write.globalMatch(statement); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString kind = m.captured(1).section(u' ', 0, 0).simplified().toUpper();
            const QString token = m.captured(2).toUpper();
            QStringList targets;
            if (token.startsWith(u'%')) {
                targets = resolve(token);
                if (targets.isEmpty())
                    w.problems
                        << QStringLiteral("%1: no table found for %2").arg(where, m.captured(0));
            } else if (tables.contains(token)) {
                targets << token;
            }
            for (const QString &t : std::as_const(targets)) {
                if (!tables.contains(t))
                    continue; // a work table: each session writes its TEMP copy
                w.rights << t.toLower() + u' ' + kind;
                if (kind == QLatin1String("INSERT"))
                    inserted << t;
            }
        }
        if (upsert.match(statement).hasMatch())
            for (const QString &t : std::as_const(inserted))
                w.rights << t.toLower() + QStringLiteral(" UPDATE");
        if (rowLock.match(statement).hasMatch())
            for (auto it = read.globalMatch(statement); it.hasNext();) {
                const QString t = it.next().captured(1).toUpper();
                if (tables.contains(t))
                    w.rights << t.toLower() + QStringLiteral(" UPDATE");
            }
        for (auto it = tableLock.globalMatch(statement); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString t = m.captured(1).toUpper();
            const QString mode = m.captured(2).simplified().toUpper();
            if (!tables.contains(t) || mode == QLatin1String("ACCESS SHARE"))
                continue;
            w.locks << t.toLower() + (mode == QLatin1String("ROW EXCLUSIVE")
                                          ? QStringLiteral(" INSERT|UPDATE|DELETE")
                                          : QStringLiteral(" UPDATE|DELETE"));
        }
    }
}

// The literal table names among the arguments of the call whose opening parenthesis ends
// just before `from` in `source`.
QStringList tableArguments(const QString &source, qsizetype from, const QSet<QString> &tables)
{
    int depth = 1;
    qsizetype e = from;
    for (; e < source.size() && depth > 0; ++e) {
        if (source[e] == u'(')
            ++depth;
        else if (source[e] == u')')
            --depth;
    }
    static const QRegularExpression literalArg(QStringLiteral("\"(\\w+)\""));
    QStringList names;
    for (auto a = literalArg.globalMatch(source.mid(from, e - from)); a.hasNext();) {
        const QString name = a.next().captured(1).toUpper();
        if (tables.contains(name))
            names << name;
    }
    return names;
}

// The writes of the client's sources (framework/ and backoffice/, tests left out) on the central
// tables `tables`, and the schema's routines they name. A table given as %N is taken from the
// literal names of the .arg() applied to the text, else of the calls of the function holding
// it, else of `dataNames` by the source's file name (names the client reads from data). The
// generated statements of ColumnUpdates (insert, modify and delete) count at each call; those of
// BuildUpdateSQL (a modify) for the one table holding its key columns.
Writes clientWrites(const QString &src, const QSet<QString> &tables, const QSet<QString> &store,
                    const QHash<QString, Routine> &routines,
                    const QHash<QString, QStringList> &dataNames,
                    const QHash<QString, QString> &tableOfColumn, QSet<QString> &calls)
{
    static const QRegularExpression tail(
        QStringLiteral("(?<![\\w.$])(INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(QStringLiteral("\\w+"));
    static const QRegularExpression argCall(QStringLiteral("^[\\s)]*\\.arg\\s*\\("));
    static const QRegularExpression columnUpdates(QStringLiteral(
        "\\bColumnUpdates\\s*\\(\\s*(?:QStringLiteral\\s*\\(\\s*\"(\\w+)\"|(\\w+))"));
    static const QRegularExpression buildUpdate(
        QStringLiteral("\\bBuildUpdateSQL\\s*\\(\\s*\\w+\\s*,\\s*\\{([^}]*)\\}"));
    Writes w;
    QStringList files;
    for (const QString &dir : {QStringLiteral("/framework"), QStringLiteral("/backoffice")}) {
        QDirIterator it(src + dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    for (const QString &path : std::as_const(files)) {
        if (path.contains(QLatin1String("/tests/")))
            continue;
        const QString source = readAll(path);
        const QString file = QFileInfo(path).fileName();
        // The generators of statements: theirs count at their calls.
        const bool generator = path.endsWith(QLatin1String("/core/db/ncolumns.cpp")) ||
                               path.endsWith(QLatin1String("/shell/utils/conversions.cpp"));
        const QList<Literal> literals = literalsOf(source);
        for (qsizetype i = 0; i < literals.size(); ++i) {
            const Literal &l = literals[i];
            for (auto it = word.globalMatch(l.text); it.hasNext();) {
                const QString name = it.next().captured(0).toLower();
                if (routines.contains(name))
                    calls << name;
            }
            if (generator)
                continue;
            bool onStore = false;
            for (auto it = word.globalMatch(l.text); it.hasNext();) {
                const QString name = it.next().captured(0).toUpper();
                onStore |= store.contains(name) && !tables.contains(name);
            }
            if (onStore)
                continue;
            const QString where = QStringLiteral("%1 (%2)").arg(path.mid(src.size() + 1), l.owner);
            const auto resolve = [&](const QString &) {
                const QRegularExpressionMatch arg = argCall.match(source.mid(l.end, 200));
                QStringList names;
                if (arg.hasMatch())
                    names = tableArguments(source, l.end + arg.capturedEnd(), tables);
                if (names.isEmpty()) {
                    const QRegularExpression call(QStringLiteral("(?<![\\w:])%1\\s*\\(")
                                                      .arg(QRegularExpression::escape(l.owner)));
                    for (auto c = call.globalMatch(source); c.hasNext();)
                        names += tableArguments(source, c.next().capturedEnd(), tables);
                }
                if (names.isEmpty())
                    names = dataNames.value(file);
                return names;
            };
            if (const QRegularExpressionMatch m = tail.match(l.text); m.hasMatch()) {
                const QString table =
                    i + 1 < literals.size() ? literals[i + 1].text.trimmed().toUpper() : QString();
                if (tables.contains(table))
                    w.rights << table.toLower() + u' ' +
                                    m.captured(1).section(u' ', 0, 0).simplified().toUpper();
                else
                    w.problems << QStringLiteral("%1: no table found after %2")
                                      .arg(where, m.captured(0).simplified());
            }
            addWritesOf(l.text, tables, resolve, where, w);
        }
        for (auto it = columnUpdates.globalMatch(generator ? QString() : source); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString table = m.captured(1).toUpper();
            if (table.isEmpty() && m.captured(2) == QLatin1String("const"))
                continue; // the declaration
            if (table.isEmpty()) {
                // A local name given its table just before.
                const QRegularExpression local(
                    QStringLiteral("\\b%1\\s*(?:=\\s*|\\(\\s*)QStringLiteral\\s*\\(\\s*\"(\\w+)\"")
                        .arg(m.captured(2)));
                for (auto d = local.globalMatch(source.left(m.capturedStart())); d.hasNext();)
                    table = d.next().captured(1).toUpper();
            }
            if (!tables.contains(table)) {
                w.problems << QStringLiteral("%1: no table found for %2")
                                  .arg(path.mid(src.size() + 1), m.captured(0));
                continue;
            }
            for (const char *kind : {" INSERT", " UPDATE", " DELETE"})
                w.rights << table.toLower() + QLatin1String(kind);
        }
        for (auto it = buildUpdate.globalMatch(source); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QSet<QString> owners;
            static const QRegularExpression key(QStringLiteral("\"(\\w+)\""));
            for (auto k = key.globalMatch(m.captured(1)); k.hasNext();)
                owners << tableOfColumn.value(k.next().captured(1).toLower());
            if (owners.size() != 1 || owners.contains(QString()))
                w.problems << QStringLiteral("%1: no single table for %2")
                                  .arg(path.mid(src.size() + 1), m.captured(0));
            else
                w.rights << *owners.begin() + QStringLiteral(" UPDATE");
        }
    }
    return w;
}

// The writes of the routines `calls` (and those they call) that run as their caller, and of the
// triggers the writes in `w` fire, added to `w`.
void addRoutineWrites(const QHash<QString, Routine> &routines, QSet<QString> calls,
                      const QSet<QString> &tables, Writes &w)
{
    // Triggers of the schema: "table EVENT" → the functions they run.
    QMultiHash<QString, QString> triggers;
    const QString out = QString::fromUtf8(CentralDb::instance().psql(QStringLiteral(
        "SELECT c.relname || chr(1) || t.tgtype || chr(1) || lower(p.proname) FROM pg_trigger t "
        "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_proc p ON p.oid = t.tgfoid "
        "WHERE NOT t.tgisinternal AND c.relnamespace = 'public'::regnamespace")));
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QChar(1));
        const int type = parts.value(1).toInt();
        for (const auto &[bit, kind] : {std::pair{4, "INSERT"}, {8, "DELETE"}, {16, "UPDATE"}})
            if (type & bit)
                triggers.insert(parts[0] + u' ' + QLatin1String(kind), parts.value(2));
    }
    static const QRegularExpression word(QStringLiteral("\\w+"));
    QSet<QString> done;
    for (;;) {
        for (const QString &right : std::as_const(w.rights))
            for (const QString &f : triggers.values(right))
                calls << f;
        const QSet<QString> todo = calls - done;
        if (todo.isEmpty())
            return;
        for (const QString &name : todo) {
            done << name;
            const Routine r = routines.value(name);
            if (r.definer)
                continue; // runs as its owner
            // A table given as %I: the names the routine's callers pass first.
            const auto resolve = [&](const QString &) {
                const QRegularExpression call(QStringLiteral("\\b%1\\s*\\(\\s*'(\\w+)'").arg(name),
                                              QRegularExpression::CaseInsensitiveOption);
                QStringList names;
                for (const Routine &caller : routines)
                    for (auto c = call.globalMatch(caller.body); c.hasNext();)
                        names << c.next().captured(1).toUpper();
                return names;
            };
            addWritesOf(r.body, tables, resolve, name, w);
            for (auto it = word.globalMatch(r.body); it.hasNext();) {
                const QString called = it.next().captured(0).toLower();
                if (routines.contains(called))
                    calls << called;
            }
        }
    }
}

// What `role` may do in the central database: "relation KIND" for every table, view and sequence
// of the schemas public and work, any column's right counted as the table's.
QSet<QString> rightsOf(const QString &role)
{
    const QByteArray out = CentralDb::instance().psql(
        QStringLiteral(
            "SELECT c.relname || ' ' || k.kind FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "CROSS JOIN (VALUES ('SELECT'), ('INSERT'), ('UPDATE'), ('DELETE'), ('TRUNCATE'), "
            "  ('REFERENCES'), ('TRIGGER'), ('USAGE')) AS k (kind) "
            "WHERE n.nspname IN ('public', 'work') AND CASE "
            "  WHEN c.relkind = 'S' THEN k.kind IN ('SELECT', 'UPDATE', 'USAGE') "
            "    AND has_sequence_privilege('%1', c.oid, k.kind) "
            "  WHEN c.relkind IN ('r', 'p', 'v', 'm', 'f') AND k.kind IN ('SELECT', 'INSERT', "
            "    'UPDATE', 'REFERENCES') THEN has_any_column_privilege('%1', c.oid, k.kind) "
            "  WHEN c.relkind IN ('r', 'p', 'v', 'm', 'f') AND k.kind <> 'USAGE' "
            "    THEN has_table_privilege('%1', c.oid, k.kind) "
            "  ELSE false END")
            .arg(role));
    QSet<QString> rights;
    for (const QString &line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts))
        rights << line.trimmed();
    return rights;
}

std::string listed(QSet<QString> set)
{
    QStringList l(set.begin(), set.end());
    l.sort();
    return l.join(QStringLiteral(", ")).toStdString();
}

TEST(Roles, TheServiceMayDoWhatItsStatementsDoAndNoMore)
{
    const QString src = TestEnv::sourceDir();
    QSet<QString> central;
    for (const QString &f : QDir(src + QStringLiteral("/db/central"))
                                .entryList({QStringLiteral("*.sql")}, QDir::Files))
        central += tablesCreatedIn(readAll(src + QStringLiteral("/db/central/") + f));
    const QSet<QString> store =
        tablesCreatedIn(readAll(src + QStringLiteral("/db/store/store.sql")));
    // The schema's own functions and procedures (EXECUTE stays PUBLIC's unless a script takes it).
    QSet<QString> routines;
    for (const QString &line :
         QString::fromUtf8(CentralDb::instance().psql(QStringLiteral(
                               "SELECT DISTINCT p.proname FROM pg_proc p JOIN pg_namespace n ON "
                               "n.oid = p.pronamespace WHERE n.nspname = 'public' AND NOT EXISTS "
                               "(SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass "
                               "AND d.objid = p.oid AND d.deptype = 'e')")))
             .split(u'\n', Qt::SkipEmptyParts))
        routines << line.trimmed();
    ASSERT_TRUE(routines.contains(QStringLiteral("psys_max_id")));
    ASSERT_TRUE(central.contains(QStringLiteral("TTRANSACAO")));
    ASSERT_TRUE(store.contains(QStringLiteral("TPED_PEDIDO_VENDA")));

    const Derived used =
        rightsUsedBy(src + QStringLiteral("/sap_service"), central, store, routines);
    EXPECT_TRUE(used.problems.isEmpty()) << used.problems.join(u'\n').toStdString();
    // The parser finds what the service is known to do: a sale, its day-close and its users.
    for (const char *right : {"ttransacao INSERT", "treducaoz UPDATE", "tcadastro_usuario UPDATE",
                              "tfis_evento_nfce INSERT", "seq_transacao USAGE"})
        ASSERT_TRUE(used.rights.contains(QLatin1String(right)))
            << right << " not found in: " << listed(used.rights);

    for (const QString &routine : used.calls)
        EXPECT_EQ(CentralDb::instance()
                      .psql(QStringLiteral("SELECT bool_and(has_function_privilege('%1', p.oid, "
                                           "'EXECUTE')) FROM pg_proc p WHERE p.proname = '%2' AND "
                                           "p.pronamespace = 'public'::regnamespace")
                                .arg(TestRoles::servicoUser(), routine))
                      .trimmed(),
                  QByteArray("t"))
            << routine.toStdString();
    const QSet<QString> granted = rightsOf(TestRoles::servicoUser());
    EXPECT_EQ(listed(granted - used.rights), "") << "granted but never used";
    EXPECT_EQ(listed(used.rights - granted), "") << "used but not granted";
}

// The client's writes (INSERT, UPDATE, DELETE), derived from its statements, the generated ones
// of its forms, the routines it calls that run as the caller and the triggers those writes
// fire, are what zemora_app may write: a write not granted breaks a form, a grant never used
// makes the role more than it is.
TEST(Roles, TheClientMayWriteWhatItsStatementsWriteAndNoMore)
{
    const QString src = TestEnv::sourceDir();
    QSet<QString> tables;
    for (const QString &f : QDir(src + QStringLiteral("/db/central"))
                                .entryList({QStringLiteral("*.sql")}, QDir::Files))
        tables += publicTablesCreatedIn(readAll(src + QStringLiteral("/db/central/") + f));
    const QSet<QString> store =
        tablesCreatedIn(readAll(src + QStringLiteral("/db/store/store.sql")));
    const QHash<QString, Routine> routines = routinesOfSchema();
    ASSERT_TRUE(tables.contains(QStringLiteral("TUND_UNIDADE")));
    ASSERT_FALSE(tables.contains(QStringLiteral("RSYS_SELECAO")));
    ASSERT_TRUE(routines.contains(QStringLiteral("psys_user_login_ex")));

    // A column name → the one table that has it (empty when several have).
    QHash<QString, QString> tableOfColumn;
    for (const QString &line :
         QString::fromUtf8(CentralDb::instance().psql(QStringLiteral(
                               "SELECT column_name || ' ' || table_name FROM "
                               "information_schema.columns WHERE table_schema = 'public'")))
             .split(u'\n', Qt::SkipEmptyParts)) {
        const QString column = line.section(u' ', 0, 0), table = line.section(u' ', 1, 1);
        const auto it = tableOfColumn.constFind(column);
        tableOfColumn[column] = it == tableOfColumn.cend() || *it == table ? table : QString();
    }
    // Tables the client names from data: the special accesses of the users' rights form (a
    // table of the schema the client may not write), and the class tables of the POS CONTROLE
    // registers (the third item of each register's description).
    QHash<QString, QStringList> dataNames;
    for (const QString &line :
         QString::fromUtf8(CentralDb::instance().psql(
                               QStringLiteral("SELECT DISTINCT upper(tsys_tabela_chave) FROM "
                                              "tsys_acessos_especiais")))
             .split(u'\n', Qt::SkipEmptyParts))
        dataNames[QStringLiteral("man_acesso_usuario_light.cpp")] << line.trimmed();
    static const QRegularExpression mapa(QStringLiteral("TPosControleMapa\\s+\\w+\\s*=\\s*\\{"));
    QDirIterator sources(src + QStringLiteral("/backoffice"), {QStringLiteral("*.cpp")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString source = readAll(sources.next());
        const QRegularExpressionMatch m = mapa.match(source);
        if (!m.hasMatch())
            continue;
        QStringList items;
        for (const Literal &l : literalsOf(source))
            if (l.at > m.capturedStart())
                items << l.text;
        dataNames[QStringLiteral("man_pos_controle_mapa.cpp")] << items.value(2).toUpper();
    }
    ASSERT_FALSE(dataNames.value(QStringLiteral("man_acesso_usuario_light.cpp")).isEmpty());
    ASSERT_EQ(dataNames.value(QStringLiteral("man_pos_controle_mapa.cpp")).size(), 3);

    QSet<QString> calls;
    Writes used = clientWrites(src, tables, store, routines, dataNames, tableOfColumn, calls);
    addRoutineWrites(routines, calls, tables, used);
    EXPECT_TRUE(used.problems.isEmpty()) << used.problems.join(u'\n').toStdString();
    // The parser finds each way the client writes: a form's statements, the generated ones, a
    // routine's, a table given by .arg(), by data, and after a separate verb.
    for (const char *right : {"tfor_fornecedor DELETE", "tund_unidade INSERT",
                              "tcli_cliente UPDATE", "tsys_usuario_sessao INSERT",
                              "ttransacao_recebimentos UPDATE", "tsys_usuario_especial INSERT",
                              "tedi_pos_ctr_unit_type UPDATE", "tped_condicao_venda_prazo DELETE"})
        ASSERT_TRUE(used.rights.contains(QLatin1String(right)))
            << right << " not found in: " << listed(used.rights);

    const QString granted = QString::fromUtf8(CentralDb::instance().psql(
        QStringLiteral(
            "SELECT c.relname || ' ' || k.kind FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "CROSS JOIN (VALUES ('INSERT'), ('UPDATE'), ('DELETE'), ('TRUNCATE'), "
            "  ('REFERENCES'), ('TRIGGER')) AS k (kind) "
            "WHERE n.nspname IN ('public', 'work') AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
            "  AND CASE WHEN k.kind IN ('INSERT', 'UPDATE', 'REFERENCES') "
            "    THEN has_any_column_privilege('%1', c.oid, k.kind) "
            "    ELSE has_table_privilege('%1', c.oid, k.kind) END")
            .arg(TestRoles::appUser())));
    QSet<QString> writes;
    for (const QString &line : granted.split(u'\n', Qt::SkipEmptyParts))
        writes << line.trimmed();
    // A LOCK needs one of its kinds: one the client writes anyway, else one granted.
    for (const QString &lock : std::as_const(used.locks)) {
        const QString table = lock.section(u' ', 0, 0);
        const QStringList kinds = lock.section(u' ', 1).split(u'|');
        if (std::any_of(kinds.begin(), kinds.end(),
                        [&](const QString &k) { return used.rights.contains(table + u' ' + k); }))
            continue;
        QString need = lock;
        for (const QString &k : kinds)
            if (writes.contains(table + u' ' + k)) {
                need = table + u' ' + k;
                break;
            }
        used.rights << need;
    }
    QSet<QString> usedWrites;
    for (const QString &right : std::as_const(used.rights))
        if (!right.endsWith(QLatin1String(" SELECT")))
            usedWrites << right;
    EXPECT_EQ(listed(writes - usedWrites), "") << "granted but never used";
    EXPECT_EQ(listed(usedWrites - writes), "") << "used but not granted";
}

// The SQL tool reads every column of the business tables but those holding a password or a key,
// and nothing of the update packages. A column whose name looks like a secret is listed as one
// or as not one, so that a new one is decided.
TEST(Roles, TheSqlToolReadsTheBusinessTablesButNoSecret)
{
    const QSet<QString> secrets = {
        QStringLiteral("tcadastro_usuario.senha"),
        QStringLiteral("tcadastro_usuario.xml_envio"), // the request carries the password
        QStringLiteral("tlnk_rede_unidade.tlnk_chave_requisicao"), // a card network's key
        QStringLiteral("tpar_edi_pos_controle.tpar_key"),
        QStringLiteral("tpar_edi_pos_controle.tpar_password"),
        QStringLiteral("tpar_faturamento_atacado.tpar_chave_privada_paf"),
        QStringLiteral("tped_condicao_venda.tped_senha"),
        QStringLiteral("tsys_usuario.tsys_senha"),
    };
    // Flags and dates of a password, the fiscal documents' access keys (printed on them), the
    // public half of a key pair, requests to SAP that carry no credential, names of columns.
    const QSet<QString> notSecrets = {
        QStringLiteral("tedi_pos_ctr_sale.tedi_access_key"),
        QStringLiteral("tfis_evento_nfce.tfis_chave_acesso"),
        QStringLiteral("tfis_evento_sat.tfis_chave_acesso"),
        QStringLiteral("tinutilizacao_nfce.chave"),
        QStringLiteral("tinutilizacao_nfce.xml_envio"),
        QStringLiteral("tpar_faturamento_atacado.tpar_chave_publica_paf"),
        QStringLiteral("tpar_faturamento_atacado.tpar_usa_cartao_senha_sup"),
        QStringLiteral("treducaoz.xml_envio"),
        QStringLiteral("tsys_acessos_especiais.tsys_campo_chave"),
        QStringLiteral("tsys_acessos_especiais.tsys_tabela_chave"),
        QStringLiteral("tsys_comando_sql.tsys_chave_uk"),
        QStringLiteral("tsys_usuario.tsys_alterar_senha"),
        QStringLiteral("tsys_usuario.tsys_data_senha_expira"),
        QStringLiteral("tsys_usuario.tsys_senha_expira"),
        QStringLiteral("ttransacao.chave_acesso"),
    };
    static const QRegularExpression secretLike(
        QStringLiteral("senha|pass|pwd|key|chave|secret|token|xml_envio|privad"));
    const QString out = QString::fromUtf8(CentralDb::instance().psql(
        QStringLiteral("SELECT c.table_name || '.' || c.column_name || ' ' || "
                       "has_column_privilege('%1', format('%I.%I', c.table_schema, "
                       "c.table_name), c.column_name, 'SELECT') FROM information_schema.columns c "
                       "JOIN information_schema.tables t USING (table_schema, table_name) "
                       "WHERE c.table_schema = 'public' AND t.table_type = 'BASE TABLE'")
            .arg(TestEnv::pgConsultaUser())));
    QStringList wrong, undecided;
    int columns = 0;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QString column = line.section(u' ', 0, 0);
        const bool readable = line.section(u' ', 1, 1) == QLatin1String("true");
        ++columns;
        const bool secret = secrets.contains(column);
        const bool package = column.startsWith(QLatin1String("tsys_update."));
        if (readable == (secret || package))
            wrong << column + (readable ? QStringLiteral(" readable") : QStringLiteral(" hidden"));
        if (secretLike.match(column.section(u'.', 1)).hasMatch() && !secret &&
            !notSecrets.contains(column))
            undecided << column;
    }
    ASSERT_GT(columns, 500);
    EXPECT_EQ(wrong.join(QStringLiteral(", ")).toStdString(), "");
    EXPECT_EQ(undecided.join(QStringLiteral(", ")).toStdString(), "")
        << "a secret, or not one: list it";
}

// The SQL tool runs what its user types in a read-only transaction: it reads, and only that.
TEST(Roles, TheSqlToolMayOnlyRead)
{
    QSet<QString> other;
    for (const QString &right : rightsOf(TestEnv::pgConsultaUser()))
        if (!right.endsWith(QLatin1String(" SELECT")))
            other << right;
    EXPECT_EQ(listed(other), "");
    // Nor may it run the server's session functions or hold any other role's rights.
    EXPECT_EQ(CentralDb::instance()
                  .psql(QStringLiteral("SELECT count(*) FROM pg_auth_members WHERE member = "
                                       "'%1'::regrole")
                            .arg(TestEnv::pgConsultaUser()))
                  .trimmed(),
              QByteArray("0"));
}

} // namespace
