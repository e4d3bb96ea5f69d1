/*
 * Drives the connection configuration form with keystrokes and clicks against the test
 * environment's database server, then checks the boxes shown, the properties file and the kernel's
 * settings. Most tests go through run(), which queues a step for the form and the answers for the
 * boxes after it, and then opens the form modally. There record 0 is the form itself and the boxes
 * start at record 1. Tests that call show() on their own form have only boxes in the records. Each
 * test gets a fresh temporary folder, so it starts without a properties file.
 */
#include "core/common/ni18n.h"
#include "core/db/nsession.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/passwordlist.h"
#include "core/session/nsysconnection.h"
#include "core/startup/napplication.h"
#include "core/validation/ndbvalidtext.h"
#include "ui/config/app_conf.h"
#include "ui/edits/nctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/modalpresenter.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using Zemora::ScriptedPresenter;

// The application object is created with new and handed over, so the caller owns it.
QApplication *createTestApplication(int &argc, char **argv)
{
    return new ZemoraApplication(argc, argv);
}

namespace {

// Reads the same table as the form, so the expected texts follow the translations.
QString confText(const char *key)
{
    return Ti18n(QStringLiteral("APP_CONF")).Get(QString::fromLatin1(key));
}

// A missing file also gives empty bytes, so tests that care about the difference check for
// existence as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An application whose kernel keeps its connection properties in a temporary folder.
struct ConfigFixture : ::testing::Test
{
    QTemporaryDir dir;
    TNSession session;
    TNKernel kernel{dir.path()};
    TNSysConnection connection;
    TNApplication app;

    void SetUp() override
    {
        kernel.SetDataBase(&session);
        // The rows that a connection tries for the user; without them the test connection would
        // have no password to work with.
        kernel.ProductInfo.PasswordXML = TPasswordList::Shipped();
        connection.Kernel = &kernel;
        app.Connection = &connection;
    }
    QString propertiesFile() { return kernel.RemoteConfig().FileName(); }

    // Types the values into the form (empty entries keep the edit's text) and presses Ok.
    static void fill(TFormConfig &form, const QString &port,
                     const QString &user = QStringLiteral("PDVUSER"))
    {
        // Clears the edit and then types key by key, so the value passes through the edit's own
        // key handling. The click on Ok is left to each test.
        const auto type = [](TNEdit *edit, const QString &value) {
            edit->selectAll();
            edit->del();
            QTest::keyClicks(edit, value);
        };
        type(form.edtHost1, TestEnv::pgHost());
        type(form.edtSid, CentralDb::instance().name());
        type(form.edtPort, port);
        type(form.edtUser, user);
        type(form.edtHost2, QStringLiteral("localhost"));
    }
    static QString goodPort() { return QString::number(TestEnv::pgPort()); }
    static void waitForTest(TFormConfig &form)
    {
        // Waiting this way keeps events running, which the form needs to receive the worker's
        // completion. It returns at once when no test is running.
        EXPECT_TRUE(QTest::qWaitFor([&form] { return !form.Testing(); }, 30000));
        QCoreApplication::processEvents();
    }
    // One run of the form: `script` types and clicks; the answers go to the boxes that follow.
    bool run(const std::function<void(TFormConfig &)> &script, const QStringList &answers,
             ScriptedPresenter &p)
    {
        // The step waits for the connection test before it ends, so the boxes raised by
        // WorkerFinish appear while the form is still open. Capturing the script by reference is
        // enough, because the step runs inside the ShowConnectionConfig call below.
        p.push([&](QWidget &w) {
            auto &form = dynamic_cast<TFormConfig &>(w);
            script(form);
            waitForTest(form);
        });
        // Answers are used in the order of the boxes, so the list must follow the dialogue.
        for (const QString &a : answers)
            p.answer(a);
        return ShowConnectionConfig(app);
    }
};

TEST_F(ConfigFixture, ChecksStopOnTheFirstBadFieldAndTestNothing)
{
    struct Case
    {
        const char *edit;
        QString value;
        QString text;   // of the box; empty: the kernel's message for the value
        QString header; // of the box, when the case checks it
    };
    const NDBValidTexts &v = DBValidTexts();
    const QList<Case> cases = {
        {"edtPort", QStringLiteral("15a1"), v.SNotValidInteger, {}},
        {"edtHost1", QStringLiteral("local host"), v.SHaveSpace, {}},
        {"edtSid", QString(), v.SNotEmpty, {}},
        {"edtUser", QStringLiteral("SCOTT"), {}, confText("SHeader")},
        {"edtHost2", QStringLiteral("a b"), v.SHaveSpace, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        ScriptedPresenter p;
        TFormConfig form(app);
        form.show();
        // All fields are made valid first, so the one changed below is the only reason for a
        // failure.
        fill(form, goodPort());
        auto *edit = form.findChild<TNEdit *>(QString::fromLatin1(c.edit));
        ASSERT_TRUE(edit);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, c.value);
        // Moves the focus away, so that for the other fields the focus check below proves the
        // failed check brought it back.
        form.edtHost1->setFocus();
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
        ASSERT_EQ(p.records().size(), 1);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(p.records()[0].text, c.text);
        }
        if (!c.header.isEmpty()) {
            EXPECT_EQ(p.records()[0].header, c.header);
            try {
                // The expected text is taken from the kernel by repeating the refusal, not written
                // out here.
                kernel.ValidateDatabaseUser(c.value);
                ADD_FAILURE();
            } catch (const std::exception &e) {
                EXPECT_EQ(p.records()[0].text, QString::fromUtf8(e.what()));
            }
        }
        EXPECT_EQ(form.focusWidget(), edit);
        EXPECT_FALSE(form.Testing());
        EXPECT_FALSE(form.pnlSpin->isVisible());
        EXPECT_NE(kernel.RemoteConfig().DatabaseUser, QStringLiteral("PDVUSER")); // nothing copied
    }
}

TEST_F(ConfigFixture, GoodTestConfirmedWithYesSavesTheProperties)
{
    ScriptedPresenter p;
    EXPECT_TRUE(run(
        [](TFormConfig &f) {
            fill(f, goodPort());
            QTest::mouseClick(f.btnOk, Qt::LeftButton);
        },
        {QStringLiteral("Sim")}, p));
    ASSERT_EQ(p.records().size(), 2);
    EXPECT_EQ(p.records()[1].text, confText("STestOk"));
    // Loaded into a separate object, so the checks see what is on disk and not the kernel's copy
    // in memory.
    TNRemoteConfig saved(dir.path());
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.DatabaseHost, TestEnv::pgHost());
    EXPECT_EQ(saved.GetDatabasePort(), TestEnv::pgPort());
    EXPECT_EQ(saved.DatabaseName, CentralDb::instance().name());
    EXPECT_EQ(saved.DatabaseUser, QStringLiteral("PDVUSER"));
    EXPECT_EQ(saved.ServicesHost, QStringLiteral("localhost"));
    EXPECT_FALSE(saved.IsResetPending());
    EXPECT_EQ(saved.GetPasswordHint(), 1); // the row the test connected with
    EXPECT_TRUE(session.Connected());      // the tested connection, on this thread
}

TEST_F(ConfigFixture, GoodTestAnsweredNoThenCancelledLeavesTheFileAlone)
{
    // With no file the test finds the password row by trying the user's rows, and remembering
    // that row must not write the file before the user confirms.
    for (const bool fileExists : {true, false}) {
        SCOPED_TRACE(fileExists);
        // Both rounds share one folder and one kernel, so the file of the first round has to go
        // before the second.
        QFile::remove(propertiesFile());
        TNRemoteConfig &c = kernel.RemoteConfig();
        c.Load();
        if (fileExists) {
            // The stored values differ from those typed below, so a write that is not undone shows
            // up in the byte comparison.
            c.DatabaseHost = QStringLiteral("antigo");
            c.SetPasswordHint(1);
            c.SetResetPending(true);
            c.Save();
        }
        const QByteArray before = readAll(propertiesFile());

        ScriptedPresenter p;
        EXPECT_FALSE(run(
            [&p](TFormConfig &f) {
                fill(f, goodPort());
                QTest::mouseClick(f.btnOk, Qt::LeftButton);
                // The No is given while this waits. Esc sent earlier would be ignored, since the
                // test would still be running.
                waitForTest(f);
                EXPECT_TRUE(f.isVisible()); // No: still on the form
                QTest::keyClick(f.focusWidget(), Qt::Key_Escape);
            },
            {QStringLiteral("Não"), QStringLiteral("Sim")}, p));
        // The form, the question after the good test, answered No, and the cancel question,
        // answered Yes.
        ASSERT_EQ(p.records().size(), 3);
        EXPECT_EQ(p.records()[1].text, confText("STestOk"));
        EXPECT_EQ(p.records()[2].text, confText("SCancel"));
        EXPECT_EQ(p.records()[2].header, confText("SHeader"));
        EXPECT_EQ(QFile::exists(propertiesFile()), fileExists);
        EXPECT_EQ(readAll(propertiesFile()), before);
    }
}

TEST_F(ConfigFixture, FailedTestShowsTheServerMessageAndStaysOnTheForm)
{
    ScriptedPresenter p;
    EXPECT_FALSE(run(
        [](TFormConfig &f) {
            fill(f, QStringLiteral("1")); // nothing listens there
            QTest::mouseClick(f.btnOk, Qt::LeftButton);
            EXPECT_FALSE(f.btnCancel->isEnabled()); // while testing
            waitForTest(f);
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(f.btnCancel->isEnabled());
            EXPECT_FALSE(f.pnlSpin->isVisible());
            QTest::mouseClick(f.btnCancel, Qt::LeftButton);
        },
        {QStringLiteral("OK"), QStringLiteral("Sim")}, p));
    ASSERT_EQ(p.records().size(), 3);
    // The part of the message before its placeholder: "abc %s" would give "abc ". What follows it
    // in the box is the server's text.
    const QString prefix = confText("STestError").section(QStringLiteral("%s"), 0, 0);
    EXPECT_TRUE(p.records()[1].text.startsWith(prefix));
    EXPECT_GT(p.records()[1].text.size(), prefix.size() + 5) << "no server text";
    // There was no file at the start, so none may remain after the failed test.
    EXPECT_FALSE(QFile::exists(propertiesFile()));
    EXPECT_EQ(kernel.RemoteConfig().GetDatabasePort(), 1); // kept in memory for correction
}

TEST_F(ConfigFixture, SaveFailureShowsTheSaveErrorAndEndsUnsaved)
{
    // The folder cannot be opened as a file, so the form notes that no file existed, and removing
    // it as a file fails too. It is still in the way when Save runs.
    ASSERT_TRUE(QDir().mkpath(propertiesFile())); // a folder where the file should be
    ScriptedPresenter p;
    EXPECT_FALSE(run(
        [](TFormConfig &f) {
            fill(f, goodPort());
            QTest::mouseClick(f.btnOk, Qt::LeftButton);
        },
        {QStringLiteral("Sim")}, p));
    // The form, the question answered Yes and the save error.
    ASSERT_EQ(p.records().size(), 3);
    EXPECT_EQ(p.records()[2].text, confText("SSaveError"));
}

TEST_F(ConfigFixture, EscapeWhileTestingNeitherAsksNorCloses)
{
    ScriptedPresenter p;
    TFormConfig form(app);
    form.show();
    fill(form, goodPort());
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    // Without a running test Esc would ask its question, and the checks below would mean nothing.
    ASSERT_TRUE(form.Testing());
    QTest::keyClick(&form, Qt::Key_Escape);
    // Takes the other way out, through the close query instead of CancelClick.
    form.close();
    EXPECT_TRUE(p.records().isEmpty());
    EXPECT_TRUE(form.isVisible());
    // Queued only now, for the box that follows the finished test. The wait must come before the
    // form goes out of scope, because the completion works on its widgets.
    p.answer(QStringLiteral("Não"));
    waitForTest(form);
}

} // namespace
