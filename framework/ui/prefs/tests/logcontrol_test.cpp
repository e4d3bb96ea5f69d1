/*
 * Runs TNLogControl against a real database and real INI files, and checks the result with SQL
 * sent beside the component, so a wrong read cannot hide a wrong write. Before each test the
 * fixture empties the preferences table, makes sure users 42 and 43 exist and connects the
 * session. A Panel then ties three line edits to a component for user 42. The tests set edit
 * texts, save, load or import, and compare the rows or the edits with what they expect.
 */
#include "ui/prefs/nlogcontrol.h"

#include "core/common/ninifile.h"
#include "core/db/nsession.h"

#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString psql(const QString &text)
{
    return QString::fromUtf8(CentralDb::instance().psql(text)).trimmed();
}

// The stored rows of user 42, form FRMPARAM: "CONTROL=value" lines in control order.
QString storedRows(int user = 42, const QString &instance = QStringLiteral("FRMPARAM"))
{
    // A NULL value has to be spelled out, because string_agg skips NULLs and the row would vanish
    // from the result. Without rows the aggregate itself is NULL and comes back as an empty text,
    // which the tests below take to mean that nothing is stored.
    return psql(QStringLiteral("SELECT string_agg(tsys_app_pk || '/' || tsys_controle_pk || '=' "
                               "|| coalesce(tsys_valor, '<null>'), '|' ORDER BY tsys_controle_pk) "
                               "FROM tsys_usuario_prefs WHERE tsys_usuario_fk_pk = %1 "
                               "AND tsys_instancia_pk = '%2'")
                    .arg(user)
                    .arg(instance));
}

// A parameter panel with three edits and a remembered-values component over them.
struct Panel
{
    // Declared before the log, whose parent it is: members are destroyed in reverse order, so the
    // log leaves the form before the form deletes its remaining children, the three edits.
    QWidget form;
    QLineEdit *store = new QLineEdit(&form);
    QLineEdit *date = new QLineEdit(&form);
    QLineEdit *code = new QLineEdit(&form);
    TNLogControl log{&form};

    Panel(TNSession &session, const QString &storeName = QStringLiteral("EDT_LOJA"))
    {
        store->setObjectName(storeName);
        date->setObjectName(QStringLiteral("EDT_DATA"));
        code->setObjectName(QStringLiteral("EDT_CODIGO"));
        log.RegisterControls({store, date, code});
        // The blanks and the mixed case are deliberate: the rows must still appear under
        // ZEMORARETAIL and FRMPARAM.
        log.Initialize(&session, QStringLiteral(" zemoraretail "), QStringLiteral("frmParam"), 42);
        log.OnSetValues = [](QString &value, QWidget *control) {
            // The cast is unchecked, so these two handlers suit line edits only; a test that
            // registers another kind of widget needs its own.
            value = static_cast<QLineEdit *>(control)->text();
        };
        log.OnGetValues = [](const QString &value, QWidget *control) {
            static_cast<QLineEdit *>(control)->setText(value);
        };
    }
};

class LogControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The users may remain from an earlier test, so their inserts tolerate duplicates, while
        // the preferences start empty each time.
        psql(QStringLiteral("DELETE FROM tsys_usuario_prefs;"
                            "INSERT INTO tbas_setor (tbas_setor_pk, tbas_nome) VALUES (1, 'TI') "
                            "ON CONFLICT DO NOTHING;"
                            "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, tsys_nome) "
                            "VALUES (42, 1, 'PREFS'), (43, 1, 'OUTRO') ON CONFLICT DO NOTHING;"));
        session.Connect();
    }

    // The panels keep a plain pointer to this session. They are locals of the test bodies and so
    // are gone before it is.
    TNSession session{CentralParams()};
};

TEST_F(LogControl, SaveWritesOneRowPerControlAndASecondSaveTheSameRows)
{
    // Each of these rows differs from the panel's keys in one part, the user or the form. A save
    // that deletes too much would remove them, and the count below would not be 3 + 2 = 5.
    psql(QStringLiteral("INSERT INTO tsys_usuario_prefs VALUES "
                        "(43, 'ZEMORARETAIL', 'FRMPARAM', 'EDT_LOJA', 'outro usuário'),"
                        "(42, 'ZEMORARETAIL', 'OUTRAFORM', 'EDT_LOJA', 'outra form')"));
    Panel panel(session);
    panel.store->setText(QStringLiteral("Loja d'Ávila"));
    panel.date->setText(QStringLiteral("   "));
    panel.code->setText(QStringLiteral(" 10 "));

    panel.log.SaveValues();
    // Rows are sorted by control name, not in the order of registration. The three blanks must
    // arrive as NULL, " 10 " as 10, and the apostrophe unchanged.
    const QString expected =
        QStringLiteral("ZEMORARETAIL/EDT_CODIGO=10|ZEMORARETAIL/EDT_DATA=<null>|"
                       "ZEMORARETAIL/EDT_LOJA=Loja d'Ávila");
    EXPECT_EQ(storedRows(), expected);

    panel.log.SaveValues();
    EXPECT_EQ(storedRows(), expected);
    EXPECT_EQ(psql(QStringLiteral("SELECT count(*) FROM tsys_usuario_prefs")), "5");
    EXPECT_EQ(storedRows(43), "ZEMORARETAIL/EDT_LOJA=outro usuário");
    EXPECT_TRUE(panel.log.HasStoredValues());
    // The edits still hold "   " and " 10 " while the rows hold NULL and 10; that difference must
    // not count as a modification.
    EXPECT_FALSE(panel.log.IsModified());
    panel.code->setText(QStringLiteral("11"));
    EXPECT_TRUE(panel.log.IsModified());
}

TEST_F(LogControl, LoadRestoresSavedValuesIntoFreshControls)
{
    {
        Panel saved(session);
        saved.store->setText(QStringLiteral("Loja d'Ávila"));
        saved.date->setText(QString());
        saved.code->setText(QStringLiteral("10"));
        saved.log.SaveValues();
    }
    // The store edit's name changed only in letter case since.
    Panel fresh(session, QStringLiteral("edt_Loja"));
    // Filled beforehand so that the load has to clear it: an empty saved text still has a row,
    // which counts as found and overwrites the edit.
    fresh.date->setText(QStringLiteral("01/01/2026"));
    EXPECT_TRUE(fresh.log.LoadValues());
    EXPECT_EQ(fresh.store->text(), QStringLiteral("Loja d'Ávila"));
    EXPECT_EQ(fresh.date->text(), QString());
    EXPECT_EQ(fresh.code->text(), QStringLiteral("10"));
    EXPECT_FALSE(fresh.log.IsModified());
}

TEST_F(LogControl, MissingRowsLeaveTheirControlsAndAnswerFalse)
{
    Panel never(session);
    never.store->setText(QStringLiteral("padrão"));
    EXPECT_FALSE(never.log.LoadValues());
    EXPECT_EQ(never.store->text(), QStringLiteral("padrão"));
    EXPECT_FALSE(never.log.HasStoredValues());

    never.log.SaveValues();
    // A control registered after the last save.
    QLineEdit added(&never.form);
    added.setObjectName(QStringLiteral("EDT_NOVO"));
    added.setText(QStringLiteral("novo"));
    never.log.RegisterControls({never.store, never.date, never.code, &added});
    // Cleared to show that a partial load still restores the controls that have rows, even though
    // the new control makes the answer false.
    never.store->clear();
    EXPECT_FALSE(never.log.HasStoredValues());
    EXPECT_FALSE(never.log.LoadValues());
    EXPECT_EQ(never.store->text(), QStringLiteral("padrão"));
    EXPECT_EQ(added.text(), QStringLiteral("novo"));
}

TEST_F(LogControl, AFailedWriteKeepsThePreviousRows)
{
    Panel panel(session);
    panel.store->setText(QStringLiteral("1"));
    panel.log.SaveValues();
    const QString before = storedRows();

    panel.store->setText(QStringLiteral("2"));
    panel.code->setText(QString(4001, QLatin1Char('x'))); // longer than the column
    EXPECT_THROW(panel.log.SaveValues(), std::exception);
    // A save removes the old rows before the new ones are complete, so a failure midway has to
    // roll back both, and "2" must not show up for the store either.
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(storedRows(), before);
}

TEST_F(LogControl, OperationsNeedRegisteredControls)
{
    // The session and both events are set, which leaves the missing controls as the only reason
    // for an exception.
    TNLogControl log;
    log.Initialize(&session, QStringLiteral("ZEMORARETAIL"), QStringLiteral("FRMPARAM"), 42);
    log.OnSetValues = [](QString &, QWidget *) {};
    log.OnGetValues = [](const QString &, QWidget *) {};
    const std::function<void()> operations[] = {
        [&] { log.SaveValues(); },
        [&] { log.LoadValues(); },
        [&] { log.HasStoredValues(); },
        [&] { log.IsModified(); },
    };
    for (const auto &operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &e) {
            // Compared letter for letter, so changing the component's message means changing it
            // here too.
            EXPECT_STREQ(e.what(), "Controls are not registred.");
        }
    }
    // Import is the exception among the operations: without controls it returns quietly.
    EXPECT_NO_THROW(log.ImportIniValues());
}

TEST_F(LogControl, ImportWritesOnlyASectionWithEveryControl)
{
    QTemporaryDir dir;
    Panel panel(session);
    EXPECT_EQ(panel.log.Section, QStringLiteral("OWNER_00042"));
    // The path and the file name are simply joined, so the separator has to be part of the path.
    panel.log.DefaultPath = dir.path() + QLatin1Char('/');
    panel.log.FileName = QStringLiteral("params.ini");
    const auto writeIni = [&](const QByteArray &text) {
        QFile file(dir.filePath(QStringLiteral("params.ini")));
        // A failed assertion here leaves only the lambda, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };

    panel.log.ImportIniValues(); // no file: nothing
    EXPECT_EQ(storedRows(), QString());

    // EDT_CODIGO exists only in the other user's section, so section 00042 has two of the three
    // keys and nothing may be written, not even those two.
    writeIni("[OWNER_00042]\r\nedt_loja=Loja 1\r\nEDT_DATA=01/02/2026\r\n"
             "[OWNER_00043]\r\nEDT_CODIGO=99\r\n");
    panel.log.ImportIniValues();
    EXPECT_EQ(storedRows(), QString());

    // Windows code page text, as older installations wrote it; a long list and a value with a
    // semicolon come through whole.
    const QByteArray stores = QByteArray("1;2;3 ;4").repeated(40);
    // One import covers several spellings: section and key in lower case, blanks around the equals
    // sign, a quoted date, byte E3 for "ã" and a key that no control has. The list is 8 * 40 = 320
    // characters long and contains " ;", which must not start a comment.
    writeIni("; lojas\r\n[owner_00042]\r\nedt_loja = S\xe3o Paulo\r\nEDT_DATA=\"01/02/2026\"\r\n"
             "EDT_CODIGO=" +
             stores + "\r\nEDT_OUTRO=x\r\n");
    panel.log.ImportIniValues();
    EXPECT_EQ(storedRows(), QStringLiteral("ZEMORARETAIL/EDT_CODIGO=") +
                                QString::fromLatin1(stores) +
                                QStringLiteral("|ZEMORARETAIL/EDT_DATA=01/02/2026|"
                                               "ZEMORARETAIL/EDT_LOJA=São Paulo"));
}

// In the shared temporary folder another account may put anything under the INI's name: a
// FIFO is passed over without waiting for a writer, and a file past the INI bound unread, though
// it begins with a full section.
TEST_F(LogControl, ImportPassesOverAFifoAndAnOversizedFile)
{
    QTemporaryDir dir;
    Panel panel(session);
    panel.log.DefaultPath = dir.path() + QLatin1Char('/');
    panel.log.FileName = QStringLiteral("params.ini");
    const QString name = dir.filePath(QStringLiteral("params.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0666), 0);
    panel.log.ImportIniValues();
    EXPECT_EQ(storedRows(), QString());

    // The FIFO has to go first, since opening it for writing would wait for a reader.
    ASSERT_TRUE(QFile::remove(name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[OWNER_00042]\r\nEDT_LOJA=1\r\nEDT_DATA=01/02/2026\r\nEDT_CODIGO=9\r\n");
    // The filler alone is as long as the bound, so the section before it takes the file just past
    // the limit.
    file.write(QByteArray(TNIniFile::MaxFileSize, '\n'));
    file.close();
    panel.log.ImportIniValues();
    EXPECT_EQ(storedRows(), QString());
}

} // namespace
