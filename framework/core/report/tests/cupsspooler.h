/*
 * Gives the tests one print destination shared by the whole process, whose output they can read
 * back as bytes. The first use of the instance picks the path: a scheduler started on its own
 * socket, or a shell script set as the TRawPrinter command. Both append to the same capture file
 * and job log inside a temporary directory, so a test clears them with reset(), prints, waits for
 * the bytes and then compares. The captured files carry over from one test to the next until that
 * reset.
 */
#pragma once

#include "core/report/nprn.h"
#include "testsupport/testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// A private CUPS scheduler with one raw queue "capq" whose backend appends every job to a file.
// Without cupsd the queue is replaced by a stand-in "lp" that appends its input to that file:
// the bytes are then checked at the last step before the spooler.
class Spooler
{
public:
    static Spooler &instance()
    {
        static Spooler spooler;
        return spooler;
    }

    bool real() const { return m_real; }
    QString output() const { return m_dir.filePath(QStringLiteral("cap.prn")); }
    QString server() const { return m_dir.filePath(QStringLiteral("cups.sock")); }

    // One line per job: with cupsd "<document format>|<title>", with the stand-in lp's arguments.
    QString jobLog() const { return m_dir.filePath(QStringLiteral("jobs.log")); }
    // Before the first job there is no log and the list is empty. Each line ends in a newline, so
    // "a\nb\n" splits into "a", "b" and an empty tail, which is dropped.
    QStringList jobs() const
    {
        QFile f(jobLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // waitFor() measures the file from its start, so bytes left by an earlier job would satisfy it
    // too early.
    void reset()
    {
        QFile::remove(output());
        QFile::remove(jobLog());
    }
    // The stand-in lp again after a test replaced it.
    void restoreCommand()
    {
        if (!m_real)
            TRawPrinter::setCommand(m_dir.filePath(QStringLiteral("lp")));
    }

    // The captured bytes once the queue is idle and at least `size` bytes arrived.
    QByteArray waitFor(qsizetype size) const
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QFile f(output());
            // The file is opened afresh each round because the first job creates it. The size is
            // tested before idle(), which starts a process. With cupsd, reaching the size is not
            // enough: the backend may still be writing.
            if (f.open(QIODevice::ReadOnly) && f.size() >= size && (!m_real || idle()))
                return f.readAll();
            QThread::msleep(50);
        }
        QFile f(output());
        // After 30 seconds whatever arrived is returned, so the caller's comparison shows the
        // partial output.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nothing printed>");
    }

private:
    Spooler()
    {
        m_real = QFile::exists(QStringLiteral("/usr/sbin/cupsd"));
        if (m_real)
            startCupsd();
        else
            installStandIn();
        // A failed ASSERT in startCupsd() leaves only that function, so this is still registered
        // and a scheduler already started gets stopped.
        TestEnv::atTestExit([this] { stop(); });
    }

    bool idle() const
    {
        QByteArray out;
        TestEnv::runProcess(QStringLiteral("lpstat"), {QStringLiteral("-o")}, {}, &out,
                            {QStringLiteral("CUPS_SERVER=") + server()});
        return out.trimmed().isEmpty();
    }

    void write(const QString &name, const QByteArray &text, bool executable = false)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(text);
        f.close();
        if (executable)
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner);
    }

    void startCupsd()
    {
        const QByteArray d = m_dir.path().toLocal8Bit();
        for (const char *sub : {"spool", "cache", "state", "log", "tmp", "ppd", "bin/backend"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        // ServerBin below points to the private bin, so the system's helper programs must be
        // reachable there, while its backend folder holds just the capture script.
        QFile::link(QStringLiteral("/usr/lib/cups/daemon"),
                    m_dir.filePath(QStringLiteral("bin/daemon")));
        write(
            QStringLiteral("cupsd.conf"),
            "Listen " + d +
                "/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        write(QStringLiteral("cups-files.conf"),
              "ServerRoot " + d + "\nServerBin " + d + "/bin\nStateDir " + d + "/state\nCacheDir " +
                  d + "/cache\nRequestRoot " + d + "/spool\nTempDir " + d + "/tmp\nErrorLog " + d +
                  "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                  "/log/page_log\nSystemGroup root\nSandboxing Relaxed\n");
        // The device: a backend that appends the job to the file named by its URI.
        write(QStringLiteral("bin/backend/capture"),
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#capture:}\"\n"
              "echo \"$CONTENT_TYPE|$3\" >> '" +
                  jobLog().toLocal8Bit() +
                  "'\n"
                  "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n",
              true);
        // With -f cupsd stays in the foreground, so m_cupsd remains the scheduler itself and
        // stop() can end it.
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"),
                       m_dir.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                       m_dir.filePath(QStringLiteral("cups-files.conf"))});
        ASSERT_TRUE(m_cupsd.waitForStarted());
        QDeadlineTimer deadline(30000);
        // A started process may not be listening yet, and lpadmin needs the socket.
        while (!QFile::exists(server()) && !deadline.hasExpired())
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(server())) << m_cupsd.readAll().toStdString();
        const QStringList env{QStringLiteral("CUPS_SERVER=") + server()};
        QByteArray out;
        // After -p, -E enables the queue and makes it accept jobs; placed before, it would ask for
        // encryption. The backend strips "capture:" from the URI, so "capture:/tmp/x/cap.prn"
        // writes to /tmp/x/cap.prn.
        ASSERT_EQ(
            TestEnv::runProcess(QStringLiteral("lpadmin"),
                                {QStringLiteral("-p"), QStringLiteral("capq"), QStringLiteral("-E"),
                                 QStringLiteral("-v"), QStringLiteral("capture:") + output()},
                                {}, &out, env),
            0)
            << out.toStdString();
        ASSERT_EQ(TestEnv::runProcess(QStringLiteral("lpadmin"),
                                      {QStringLiteral("-d"), QStringLiteral("capq")}, {}, &out,
                                      env),
                  0)
            << out.toStdString();
    }

    void installStandIn()
    {
        // The arguments are logged before the input is copied, so once bytes are captured the
        // job's line is there.
        write(QStringLiteral("lp"),
              "#!/bin/sh\necho \"$*\" >> '" + jobLog().toLocal8Bit() + "'\ncat >> '" +
                  output().toLocal8Bit() + "'\n",
              true);
        TRawPrinter::setCommand(m_dir.filePath(QStringLiteral("lp")));
    }

    void stop()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(5000))
                m_cupsd.kill();
        }
        // The script's path lies in m_dir, which is removed with this object.
        TRawPrinter::setCommand({});
    }

    // Declared before m_cupsd and so destroyed after it: the directory outlives the process using
    // it.
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    bool m_real = false;
};
