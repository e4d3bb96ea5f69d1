#pragma once

#include <QStringList>
#include <QVariant>

class TNSession;

// Calls a server routine of the central database by name. Its parameters are read from the
// catalogue on the process's first call (again when a call fails or names a parameter the
// routine lacks) and are passed by name: a procedure runs with CALL and its INOUT/OUT
// parameters are read from the returned row; a function runs with SELECT and its value is
// `Result()` (a function with OUT parameters gives them like a procedure). Names are
// case-insensitive.
class TNStoredProc
{
public:
    TNStoredProc(TNSession &session, const QString &name);

    QString Name() const { return m_name; }
    QStringList ParamNames();                                  // upper-case, in declaration order
    void SetParam(const QString &name, const QVariant &value); // raises for an unknown name
    QVariant ParamValue(const QString &name) const; // inputs as set, outputs after ExecProc
    void ExecProc();
    QVariant Result() const { return m_result; }

private:
    struct Param
    {
        QString name;
        char mode;       // 'i' in, 'o' out, 'b' inout
        QString argName; // as the catalogue spells it; empty for an unnamed parameter
        QVariant value = {};
    };
    void describe();
    void describeAgain();
    Param *find(const QString &name);
    void call();

    TNSession &m_session;
    QString m_name;
    bool m_described = false;
    bool m_kept = false; // the description was read by an earlier call
    bool m_function = false;
    QList<Param> m_params;
    QVariant m_result;
};

// One call: inputs by parameter name; returns the outputs by upper-case name (and "RESULT" for
// the value of a function).
QVariantMap CallStoredProc(TNSession &session, const QString &name, const QVariantMap &inputs);
