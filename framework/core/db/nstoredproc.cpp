/*
 * Calls PostgreSQL functions and procedures by name, learning their parameters from the catalogue.
 * The first use of a TNStoredProc loads the description, from a map shared by the whole process or
 * else from the server; values are then set by name, and ExecProc builds the statement, runs it
 * and writes the outputs back into the same parameter list. A description taken from the map may
 * be out of date, so an unknown parameter or an undefined routine leads to a fresh read.
 * CallStoredProc does the whole sequence in one call.
 */
#include "core/db/nstoredproc.h"

#include "core/db/nresult.h"
#include "core/db/nsession.h"
#include "core/db/nsqltext.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

namespace {

// Routine descriptions read from the catalogue, by database, user and routine name: a routine's
// parameters are read once per process and again after a call by its description failed or
// named a parameter it lacks (the routine may have been replaced).
struct TDescription
{
    bool function = false;
    struct Param
    {
        QString name; // upper-case
        // The catalogue's letter: 'i' for input, 'o' for output, 'b' for both. readDescription
        // refuses 'v' and 't'.
        char mode;
        // The catalogue's own spelling, needed for calls by name; empty when the parameter has no
        // name.
        QString argName;
    };
    QList<Param> params;
};

// Guards the map alone. The catalogue is read without the lock, so two threads may both read the
// same routine; the later insert then replaces the earlier one.
QMutex g_descriptionsMutex;
QHash<QString, TDescription> g_descriptions;

// The user is part of the key because the search path, which decides the routine a bare name
// finds, can differ between users.
QString descriptionKey(const TNSession &session, const QString &name)
{
    const TNConnectParams &p = session.Params();
    return QStringList{p.host, QString::number(p.port), p.database, p.user.toLower(),
                       name.toLower()}
        .join(QLatin1Char('\n'));
}

bool cachedDescription(const QString &key, TDescription &description)
{
    const QMutexLocker lock(&g_descriptionsMutex);
    const auto it = g_descriptions.constFind(key);
    if (it == g_descriptions.cend())
        return false;
    description = *it;
    return true;
}

void keepDescription(const QString &key, const TDescription &description)
{
    const QMutexLocker lock(&g_descriptionsMutex);
    g_descriptions.insert(key, description);
}

void forgetDescription(const QString &key)
{
    const QMutexLocker lock(&g_descriptionsMutex);
    g_descriptions.remove(key);
}

// Finds the routine by its bare name, whatever the case, among those visible on the search path. A
// name with a schema in front matches nothing, since proname holds no schema. Raises when there is
// no match or more than one, as an overload could not be chosen by name alone.
TDescription readDescription(TNSession &session, const QString &routine)
{
    TNResult query = session.exec(
        QStringLiteral("SELECT p.prokind, coalesce(array_to_string(p.proargnames, ','), ''), "
                       "coalesce(array_to_string(p.proargmodes::text[], ','), ''), p.pronargs, "
                       "coalesce(array_length(p.proallargtypes, 1), p.pronargs) "
                       "FROM pg_proc p WHERE lower(p.proname) = lower(:NAME) "
                       "AND pg_function_is_visible(p.oid)"),
        {{QStringLiteral("NAME"), routine}});
    if (!query.next())
        throw EDatabaseError(QStringLiteral("Procedimento %1 não encontrado.").arg(routine));
    const QString kind = query.value(0).toString();
    const QStringList names = query.value(1).toString().split(QLatin1Char(','));
    const QStringList modes = query.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // proallargtypes is null when every parameter is an input, and the count then falls back to
    // pronargs.
    const int count = query.value(4).toInt();
    // This moves off the first row, so its values had to be taken out before.
    if (query.next())
        throw EDatabaseError(
            QStringLiteral("Procedimento %1 tem mais de uma assinatura.").arg(routine));
    TDescription description;
    description.function = kind == QLatin1String("f");
    for (int i = 0; i < count; ++i) {
        // The catalogue leaves the modes null when every parameter is an input, hence 'i' for an
        // empty list.
        const char mode = modes.isEmpty() ? 'i' : modes.value(i).toLatin1().at(0);
        if (mode == 'v' || mode == 't')
            throw EDatabaseError(
                QStringLiteral("Procedimento %1: tipo de parâmetro não suportado.").arg(routine));
        const QString argName = names.value(i).trimmed();
        // An unnamed parameter goes by its position counted from 1: the second one is set as "$2".
        const QString name =
            argName.isEmpty() ? QStringLiteral("$%1").arg(i + 1) : AsciiUpper(argName);
        description.params.append({name, mode, argName});
    }
    return description;
}

// Quoting keeps the case: unquoted, the server would fold an argument named `pId` to `pid` and not
// find it.
QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

TNStoredProc::TNStoredProc(TNSession &session, const QString &name)
    : m_session(session), m_name(name.trimmed())
{
}

// Loads the parameter list once per object; later calls return at once, so the methods that need
// the list can call it freely.
void TNStoredProc::describe()
{
    if (m_described)
        return;
    if (m_session.Driver() != TNDriver::PostgreSQL)
        throw EDatabaseError(
            QStringLiteral("Chamada de procedimento não suportada neste banco de dados."));
    const QString key = descriptionKey(m_session, m_name);
    TDescription description;
    // True only when the description came from the map. A list just read from the server is taken
    // as current, which keeps SetParam and ExecProc from reading it again.
    m_kept = cachedDescription(key, description);
    if (!m_kept) {
        description = readDescription(m_session, m_name);
        keepDescription(key, description);
    }
    m_function = description.function;
    m_params.clear();
    for (const TDescription::Param &p : description.params)
        m_params.append({p.name, p.mode, p.argName});
    m_described = true;
}

void TNStoredProc::describeAgain()
{
    // The routine may have been replaced since its description was kept: it is read again,
    // the values already set kept.
    const QList<Param> set = m_params;
    forgetDescription(descriptionKey(m_session, m_name));
    m_described = false;
    describe();
    // describe() has refilled the list without values, so they are copied back by name; the value
    // of a parameter that no longer exists is dropped.
    for (const Param &old : set)
        if (old.value.isValid())
            if (Param *now = find(old.name))
                now->value = old.value;
}

QStringList TNStoredProc::ParamNames()
{
    describe();
    QStringList names;
    for (const Param &p : m_params)
        names << p.name;
    return names;
}

// The pointer leads into m_params and is void once describe() refills the list, which is why
// SetParam searches again after describeAgain().
TNStoredProc::Param *TNStoredProc::find(const QString &name)
{
    const QString upper = AsciiUpper(name.trimmed());
    for (Param &p : m_params)
        if (p.name == upper)
            return &p;
    return nullptr;
}

void TNStoredProc::SetParam(const QString &name, const QVariant &value)
{
    describe();
    Param *p = find(name);
    if (!p && m_kept) {
        describeAgain();
        p = find(name);
    }
    if (!p)
        throw EDatabaseError(
            QStringLiteral("Parâmetro '%1' não encontrado em %2.").arg(name, m_name));
    p->value = value;
}

// Does not load the description: before the first SetParam, ParamNames or ExecProc the list is
// empty and the result is an invalid QVariant. An output has its value only after ExecProc.
QVariant TNStoredProc::ParamValue(const QString &name) const
{
    const QString upper = AsciiUpper(name.trimmed());
    for (const Param &p : m_params)
        if (p.name == upper)
            return p.value;
    return QVariant();
}

void TNStoredProc::ExecProc()
{
    describe();
    try {
        call();
    } catch (const EDatabaseError &error) {
        // A kept description the server no longer matches (undefined routine) is read again
        // and the call repeated once; outside a transaction the failed call left nothing.
        const bool stale =
            m_kept && error.nativeCode() == QLatin1String("42883") && !m_session.InTransaction();
        // Dropped after any database error, not just an undefined routine, so the next object for
        // this routine reads the catalogue anew.
        forgetDescription(descriptionKey(m_session, m_name));
        if (!stale)
            throw;
        describeAgain();
        call();
    }
}

void TNStoredProc::call()
{
    bool hasOutputs = false;
    // By name where every parameter has one, so that a routine recreated with its parameters in
    // another order is still called right by a description read before.
    const bool byName = std::all_of(m_params.cbegin(), m_params.cend(),
                                    [](const Param &p) { return !p.argName.isEmpty(); });
    QStringList args;
    QVariantMap values;
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        const Param &p = m_params.at(i);
        if (p.mode != 'i')
            hasOutputs = true;
        // A function takes only its IN and INOUT arguments; a procedure all of them.
        if (m_function && p.mode == 'o')
            continue;
        // Numbered by position in the full list, so skipped outputs leave gaps: a function with
        // inputs a and c around an output b gives `"a" => :P0, "c" => :P2`.
        const QString key = QStringLiteral("P%1").arg(i);
        args << (byName ? quotedName(p.argName) + QStringLiteral(" => :") : QStringLiteral(":")) +
                    key;
        // An output of a procedure still needs a place in the CALL, and an invalid QVariant fills
        // it.
        values.insert(key, p.mode == 'o' ? QVariant() : p.value);
    }
    const QString call =
        m_name + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    QString sql;
    // A function with outputs is selected from, so that each output arrives as a column of its
    // own; without outputs its single value is the result.
    if (!m_function)
        sql = QStringLiteral("CALL ") + call;
    else if (hasOutputs)
        sql = QStringLiteral("SELECT * FROM ") + call;
    else
        sql = QStringLiteral("SELECT ") + call;
    TNResult query = m_session.exec(sql, values);
    // Cleared first, so that a call returning no row does not show the result of the one before.
    m_result = QVariant();
    if (!query.isSelect() || !query.next())
        return;
    if (m_function && !hasOutputs) {
        m_result = query.value(0);
        return;
    }
    // Outputs are matched by column name, not position. Columns that match no parameter, or match
    // a pure input, are ignored.
    for (int c = 0; c < query.columnCount(); ++c)
        if (Param *p = find(query.columnName(c)))
            if (p->mode != 'i')
                p->value = query.value(c);
}

// The returned map has upper-case parameter names as keys and leaves out names that are keys of
// `inputs`. A function's single value is added under RESULT when it is valid.
QVariantMap CallStoredProc(TNSession &session, const QString &name, const QVariantMap &inputs)
{
    TNStoredProc proc(session, name);
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
        proc.SetParam(it.key(), it.value());
    proc.ExecProc();
    QVariantMap outputs;
    const QStringList names = proc.ParamNames();
    for (const QString &n : names)
        if (!inputs.contains(n))
            outputs.insert(n, proc.ParamValue(n));
    if (proc.Result().isValid())
        outputs.insert(QStringLiteral("RESULT"), proc.Result());
    return outputs;
}
