/*
 * Finds the test servers' settings, keeps the work to be done after the tests, and runs other
 * programs for them. The server getters go through setting(), which reads the environment, then
 * var/servers.env, on each call, so nothing is cached. Exit handlers gather in one list under a
 * mutex until main() runs them once the tests are over.
 */
#include "testsupport/testenv.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <mutex>
#include <vector>

namespace TestEnv {
namespace {

// Values of var/servers.env, written by scripts/setup.sh.
QString fromServersFile(const QString &key)
{
    QFile f(sourceDir() + QStringLiteral("/var/servers.env"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // With the '=' in the prefix, a key cannot match a longer name that begins with it. The first
    // matching line wins, and its value is taken as written: K=a=b gives a=b, and quotes stay in.
    const QByteArray prefix = key.toUtf8() + '=';
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return {};
}

std::mutex exitMutex;
std::vector<std::function<void()>> &exitHandlers()
{
    // Built on the first call, so a handler can be registered even while other files' static
    // objects are still being initialised.
    static std::vector<std::function<void()>> handlers;
    return handlers;
}

} // namespace

QString setting(const char *name, const QString &fallback)
{
    const QString v = qEnvironmentVariable(name);
    if (!v.isEmpty())
        return v;
    const QString fromFile = fromServersFile(QString::fromLatin1(name));
    // An empty value counts as unset at both levels, so a variable cannot be set to "" to override
    // the fallback.
    return fromFile.isEmpty() ? fallback : fromFile;
}

QString sourceDir()
{
    // Read straight from the environment: setting() needs this folder to find servers.env, so
    // going through it here would recurse without end.
    const QString v = qEnvironmentVariable("ZEMORA_SOURCE_DIR");
    return v.isEmpty() ? QStringLiteral(ZEMORA_SOURCE_DIR) : v;
}

QString pgHost()
{
    return setting("ZEMORA_PG_HOST", QStringLiteral("127.0.0.1"));
}
int pgPort()
{
    return setting("ZEMORA_PG_PORT", QStringLiteral("55432")).toInt();
}
QString pgUser()
{
    return setting("ZEMORA_PG_USER", QStringLiteral("zemora"));
}
QString pgPassword()
{
    return setting("ZEMORA_PG_PASSWORD", QStringLiteral("zemora"));
}
QString pgConsultaUser()
{
    return setting("ZEMORA_PG_CONSULTA_USER", QStringLiteral("zemora_consulta"));
}
QString pgConsultaPassword()
{
    return setting("ZEMORA_PG_CONSULTA_PASSWORD", QStringLiteral("Consulta#7391"));
}
QString fbHost()
{
    return setting("ZEMORA_FB_HOST", QStringLiteral("127.0.0.1"));
}
QString fbUser()
{
    return setting("ZEMORA_FB_USER", QStringLiteral("sysdba"));
}
QString fbPassword()
{
    return setting("ZEMORA_FB_PASSWORD", QStringLiteral("pinecloud"));
}
QString fbDir()
{
    return setting("ZEMORA_FB_DIR", sourceDir() + QStringLiteral("/var/fb"));
}

void atTestExit(std::function<void()> fn)
{
    std::lock_guard lock(exitMutex);
    exitHandlers().push_back(std::move(fn));
}

void runExitHandlers()
{
    std::vector<std::function<void()>> handlers;
    {
        // The list is taken out under the lock and run without it, so a handler may itself call
        // atTestExit without a deadlock. What it adds then waits for another runExitHandlers call.
        std::lock_guard lock(exitMutex);
        handlers.swap(exitHandlers());
    }
    // Last registered runs first, as with destructors, so a handler can still use what was set up
    // before it.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
        (*it)();
}

int runProcess(const QString &program, const QStringList &args, const QByteArray &input,
               QByteArray *output, const QStringList &extraEnv)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Split at the first '=' only: "A=b=c" sets A to "b=c". An entry here replaces the inherited
    // variable of that name.
    for (const QString &kv : extraEnv)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        if (output)
            *output = "cannot start " + program.toUtf8();
        return -1;
    }
    p.write(input);
    // Closing the channel gives the program end of input; one that reads stdin to its end, as psql
    // does without -c, would otherwise keep the endless wait below from returning.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (output)
        *output = p.readAll();
    // A crash gives -1, as does a program that did not start within 30 seconds.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace TestEnv
