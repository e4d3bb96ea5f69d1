// Cold start on a display of its own (Xvfb, the xcb platform): the client from its start until
// its login dialog is mapped, beside a bare Qt program that opens a QPSQL connection, runs one
// query and shows a dialog (logged in as the test cluster's owner, and as the client's role). Both
// run against this binary's central test database; each repetition starts the program anew and ends
// it once the window is mapped.
#include "testsupport/benchrun.h"
#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Both programs show a window of this size; the client's login dialog has it.
constexpr int DialogWidth = 960;
constexpr int DialogHeight = 651;

bool writeLines(const QString &fileName, const QStringList &lines)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &line : lines)
        f.write(line.toUtf8() + "\r\n");
    return f.flush();
}

// An Xvfb display and a connection that sees every top-level window being mapped.
class Display
{
public:
    Display()
    {
        for (int n = 140; n < 200 && !m_connection; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_xvfb.start(QStringLiteral("Xvfb"),
                         {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1366x768x24"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_xvfb.waitForStarted())
                return;
            m_name = QStringLiteral(":%1").arg(n);
            // Polled until the server takes connections, or it ended (display taken).
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 30000 && m_xvfb.state() == QProcess::Running) {
                xcb_connection_t *c = xcb_connect(qPrintable(m_name), nullptr);
                if (!xcb_connection_has_error(c)) {
                    m_connection = c;
                    break;
                }
                xcb_disconnect(c);
                QThread::msleep(10);
            }
            if (!m_connection) {
                m_xvfb.kill();
                m_xvfb.waitForFinished();
            }
        }
        if (!m_connection)
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~Display()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished();
        }
    }
    bool ok() const { return m_connection != nullptr; }
    QString name() const { return m_name; }

    // Waits up to `ms` for a top-level window of the dialog's size to be mapped; the sizes
    // of the other windows mapped meanwhile go to `others`.
    bool waitForDialog(int ms, QStringList &others)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_poll_for_event(m_connection), &std::free);
            if (!event) {
                if (xcb_connection_has_error(m_connection))
                    return false;
                pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
                poll(&fd, 1, int(qMax<qint64>(1, ms - t.elapsed())));
                continue;
            }
            if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY)
                continue;
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event.get());
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, map->window),
                                       nullptr),
                &std::free);
            if (!geometry)
                continue;
            if (geometry->width == DialogWidth && geometry->height == DialogHeight)
                return true;
            others << QStringLiteral("%1x%2").arg(geometry->width).arg(geometry->height);
        }
        return false;
    }

private:
    QProcess m_xvfb;
    QString m_name;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

std::unique_ptr<Display> theDisplay;

Display &display()
{
    if (!theDisplay)
        theDisplay = std::make_unique<Display>();
    return *theDisplay;
}

// The client's install folder as it expects it (the layout `scripts/run.sh client` makes):
// the program, its web module, the deploy program and the connection properties in bin/,
// ../INI/kernel.ini.
class Install
{
public:
    Install()
    {
        const QString inst = m_dir.path();
        m_bin = inst + QStringLiteral("/bin");
        for (const char *sub : {"bin", "INI", "spool", "defaults", "errorlog", "deploy"})
            QDir(inst).mkpath(QString::fromLatin1(sub));
        // ZEMORA_BENCH_CLIENT: another build of the client to time in the same run.
        const QString client =
            qEnvironmentVariable("ZEMORA_BENCH_CLIENT", QStringLiteral(ZEMORA_CLIENT_EXE));
        m_ok = QFile::copy(client, m_bin + QStringLiteral("/ZemoraRetail")) &&
               QFile::copy(QStringLiteral(ZEMORA_WEB_MODULE),
                           m_bin + QStringLiteral("/zemora_web.so")) &&
               QFile::copy(QStringLiteral(ZEMORA_DEPLOY_EXE),
                           m_bin + QStringLiteral("/com.zemora.deploy.manager")) &&
               writeLines(m_bin + QStringLiteral("/com.zemora.remote.properties"),
                          {QStringLiteral("ResetPending=FALSE"),
                           QStringLiteral("ServicesHost=localhost"),
                           QStringLiteral("DatabaseHost=") + TestEnv::pgHost(),
                           QStringLiteral("DatabaseName=") + CentralDb::instance().name(),
                           QStringLiteral("DatabaseUser=PDVUSER"),
                           QStringLiteral("DatabasePort=") + QString::number(TestEnv::pgPort()),
                           QStringLiteral("PasswordHint=0")}) &&
               writeLines(m_bin + QStringLiteral("/Printer.ini"),
                          {QStringLiteral("PrinterName=Bench")}) &&
               writeLines(inst + QStringLiteral("/INI/kernel.ini"),
                          {QStringLiteral("kDeploy=") + inst + QStringLiteral("/deploy"),
                           QStringLiteral("kLocal=") + inst,
                           QStringLiteral("kErrorLog=") + inst + QStringLiteral("/errorlog"),
                           QStringLiteral("kPrinter=") + inst + QStringLiteral("/spool"),
                           QStringLiteral("kDefaults=") + inst + QStringLiteral("/defaults")});
    }
    bool ok() const { return m_ok; }
    QString bin() const { return m_bin; }

private:
    QTemporaryDir m_dir;
    QString m_bin;
    bool m_ok = false;
};

// Starts `program` on the display and times it until its dialog is mapped.
void timeToDialog(benchmark::State &state, const QString &program, const QStringList &args,
                  const QString &workDir)
{
    Display &d = display();
    if (!d.ok()) {
        state.SkipWithError("no Xvfb display");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), d.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(workDir);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList others;
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        const bool mapped = p.waitForStarted() && d.waitForDialog(60000, others);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        p.kill();
        p.waitForFinished();
        if (!mapped) {
            state.SkipWithError(qPrintable(QStringLiteral("no dialog mapped; other windows: ") +
                                           others.join(QLatin1Char(' '))));
            return;
        }
    }
}

} // namespace

static void BM_ColdStartClientToLogin(benchmark::State &state)
{
    static Install install;
    if (!install.ok()) {
        state.SkipWithError("install folder not written");
        return;
    }
    timeToDialog(state, install.bin() + QStringLiteral("/ZemoraRetail"), {}, install.bin());
}
BENCHMARK(BM_ColdStartClientToLogin)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond);

static void BM_ColdStartBareQt(benchmark::State &state)
{
    timeToDialog(state, QStringLiteral(ZEMORA_BARE_START_EXE),
                 {TestEnv::pgHost(), QString::number(TestEnv::pgPort()),
                  CentralDb::instance().name(), TestEnv::pgUser(), TestEnv::pgPassword()},
                 QDir::tempPath());
}
BENCHMARK(BM_ColdStartBareQt)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond);

// The same floor logged in as the client is, with its role's password (SCRAM), where the test
// cluster lets the owner in without one.
static void BM_ColdStartBareQtAsClient(benchmark::State &state)
{
    timeToDialog(state, QStringLiteral(ZEMORA_BARE_START_EXE),
                 {TestEnv::pgHost(), QString::number(TestEnv::pgPort()),
                  CentralDb::instance().name(), TestRoles::appUser(), TestRoles::appPassword()},
                 QDir::tempPath());
}
BENCHMARK(BM_ColdStartBareQtAsClient)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv, [] { theDisplay.reset(); });
}
