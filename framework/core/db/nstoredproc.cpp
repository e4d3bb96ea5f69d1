#include "core/db/nstoredproc.h"

#include "core/db/nresult.h"
#include "core/db/nsession.h"
#include "core/db/nsqltext.h"

TNStoredProc::TNStoredProc(TNSession &session, const QString &name)
    : m_session(session), m_name(name.trimmed())
{
}

void TNStoredProc::describe()
{
    if (m_described)
        return;
    if (m_session.Driver() != TNDriver::PostgreSQL)
        throw EDatabaseError(
            QStringLiteral("Chamada de procedimento não suportada neste banco de dados."));
    TNResult query = m_session.exec(
        QStringLiteral("SELECT p.prokind, coalesce(array_to_string(p.proargnames, ','), ''), "
                       "coalesce(array_to_string(p.proargmodes::text[], ','), ''), p.pronargs, "
                       "coalesce(array_length(p.proallargtypes, 1), p.pronargs) "
                       "FROM pg_proc p WHERE lower(p.proname) = lower(:NAME) "
                       "AND pg_function_is_visible(p.oid)"),
        {{QStringLiteral("NAME"), m_name}});
    if (!query.next())
        throw EDatabaseError(QStringLiteral("Procedimento %1 não encontrado.").arg(m_name));
    const QString kind = query.value(0).toString();
    const QStringList names = query.value(1).toString().split(QLatin1Char(','));
    const QStringList modes = query.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int count = query.value(4).toInt();
    if (query.next())
        throw EDatabaseError(
            QStringLiteral("Procedimento %1 tem mais de uma assinatura.").arg(m_name));
    m_function = kind == QLatin1String("f");
    m_params.clear();
    for (int i = 0; i < count; ++i) {
        const char mode = modes.isEmpty() ? 'i' : modes.value(i).toLatin1().at(0);
        if (mode == 'v' || mode == 't')
            throw EDatabaseError(
                QStringLiteral("Procedimento %1: tipo de parâmetro não suportado.").arg(m_name));
        QString pname = AsciiUpper(names.value(i).trimmed());
        if (pname.isEmpty())
            pname = QStringLiteral("$%1").arg(i + 1);
        m_params.append({pname, mode, QVariant()});
    }
    m_described = true;
}

QStringList TNStoredProc::ParamNames()
{
    describe();
    QStringList names;
    for (const Param &p : m_params)
        names << p.name;
    return names;
}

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
    if (!p)
        throw EDatabaseError(
            QStringLiteral("Parâmetro '%1' não encontrado em %2.").arg(name, m_name));
    p->value = value;
}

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
    bool hasOutputs = false;
    QStringList args;
    QVariantMap values;
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        const Param &p = m_params.at(i);
        if (p.mode != 'i')
            hasOutputs = true;
        // A function takes only its IN and INOUT arguments; a procedure all of them.
        if (m_function && p.mode == 'o')
            continue;
        const QString key = QStringLiteral("P%1").arg(i);
        args << QLatin1Char(':') + key;
        values.insert(key, p.mode == 'o' ? QVariant() : p.value);
    }
    const QString call =
        m_name + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    QString sql;
    if (!m_function)
        sql = QStringLiteral("CALL ") + call;
    else if (hasOutputs)
        sql = QStringLiteral("SELECT * FROM ") + call;
    else
        sql = QStringLiteral("SELECT ") + call;
    TNResult query = m_session.exec(sql, values);
    m_result = QVariant();
    if (!query.isSelect() || !query.next())
        return;
    if (m_function && !hasOutputs) {
        m_result = query.value(0);
        return;
    }
    for (int c = 0; c < query.columnCount(); ++c)
        if (Param *p = find(query.columnName(c)))
            if (p->mode != 'i')
                p->value = query.value(c);
}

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
