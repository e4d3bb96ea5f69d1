// The rights of the programs' roles (db/central/990_roles.sql) against what their statements use:
// the service's are derived from the SQL of its sources, table by table and kind by kind.
#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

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

// One piece of SQL text of a source: adjacent string literals joined, with the name of what holds
// it (the constant it initialises, or else the function it lies in) and where it starts.
struct Literal
{
    QString owner;
    QString text;
    qsizetype at;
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
            source.mid(lastEnd, start - lastEnd).trimmed().isEmpty())
            literals.last().text += text;
        else
            literals.append({ownerAt(source, start), text, start});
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
