/*
 * Gives the report tests a controlled environment and a user interface that answers by itself.
 * SetUp installs the fixed sources and registers the host, so questions, errors, previews and
 * dialogs raised by a report land in RecordingHost, where a test presets replies and later reads
 * the records. TearDown takes these global hooks away again, because they outlive the single test.
 */
#pragma once

#include "core/clock.h"
#include "core/report/nreport.h"
#include "core/report/ntextpage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Records what a report asks of the user interface and answers from presets.
class RecordingHost : public TextReportHost
{
public:
    // Starts as a refusal: a test that prints without a queue must set it to true to get past the
    // question.
    bool answer = false;
    bool confirmDialog = false;
    TPrinterDialogInfo dialogInfo;
    QStringList questions, errors, waits;
    int previews = 0;
    int previewPages = 0;
    QStringList previewSpoolFiles; // spool file present while the preview runs
    QList<QByteArray> rendered;

    bool askYesNo(const QString &header, const QString &text) override
    {
        questions << header + QLatin1Char('|') + text;
        return answer;
    }
    void showError(const QString &text) override { errors << text; }
    void showWait(const QString &text) override { waits << text; }
    void hideWait() override {}
    void showPreview(TNTextReport &report, const TTextPage &pages) override
    {
        ++previews;
        previewPages = pages.PageCount();
        // Checked during the call, because Print has removed the spool by the time the test can
        // look.
        if (QFile::exists(report.SpoolFileName()))
            previewSpoolFiles << report.SpoolFileName();
    }
    bool showPrintDialog(TNTextReport &, TPrinterDialogInfo &info) override
    {
        // The preset is copied out even when confirmDialog is false and the dialog counts as
        // cancelled.
        info = dialogInfo;
        return confirmDialog;
    }
    bool printRendered(const QByteArray &text, const TPrinterInfo &, const QString &) override
    {
        rendered << text;
        return true;
    }
};

// A temporary folder as current directory (where Printer.ini is read) and spool folder, a fixed
// clock (10/12/2026 17:52:14, random 7) and a recording host.
class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 10), QTime(17, 52, 14)); });
        Clock::setRandomSource([](quint32) { return 7u; });
        TNTextReport::setHost(&host);
        // No print queues unless a test starts its own spooler.
        qputenv("CUPS_SERVER", path(QStringLiteral("no-cups.sock")).toLocal8Bit());
        Printers::Refresh();
    }
    void TearDown() override
    {
        // The host is a member of this fixture and is destroyed after TearDown, so the pointer
        // must go first.
        TNTextReport::setHost(nullptr);
        Clock::setSource({});
        Clock::setRandomSource({});
        QDir::setCurrent(previousDir);
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        // The assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile f(path(name));
        // The marker tells a missing file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList spoolFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("TMP_*.PRN")}, QDir::Files);
    }

    QTemporaryDir dir;
    QString previousDir;
    RecordingHost host;
};
