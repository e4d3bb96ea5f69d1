/*
 * Tests the form that publishes a database update file for the store servers and later releases
 * it. Saving packs the chosen file into a password-protected zip, stores it with its MD5 and date
 * in each server row and sets the status to S; releasing sets the status back to N. The clock is
 * fixed and the files live in a temporary folder, so dates and paths are under the tests' control.
 * Besides the normal course, the tests cover the form's modes, the checks made before a save and a
 * save that the database rejects.
 */
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "stores_pos/man_param_serv_pdv_update.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class ManParamServPdvUpdateTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The two rows differ in interval and folder, so a save that overwrote more than the
        // archive fields would show. MD5VELHO is not a real checksum of the stored content, so the
        // comparison in rows() can only become true through a save.
        ShellSql(QStringLiteral(
            "DELETE FROM tsys_export_parametro;"
            "INSERT INTO tsys_export_parametro (tsys_export_parametro_pk, tsys_dbupdate, "
            "tsys_dbupdate_data, tsys_dbupdate_md5, tsys_db_status, tsys_intervalo_leitura, "
            "tsys_diretorio_pdvdump) VALUES "
            "(1, 'velho', TIMESTAMP '2026-01-02 08:00:00', 'MD5VELHO', 'N', 30, 'C:\\dump'),"
            "(2, 'velho', TIMESTAMP '2026-01-02 08:00:00', 'MD5VELHO', 'N', 60, 'D:\\dump')"));
        // Set before the form opens; a save is then expected to store exactly 2026-05-04 09:15:30.
        Clock::setSource([] { return QDateTime(QDate(2026, 5, 4), QTime(9, 15, 30)); });
        form = openRegistered<TManParamServPdvUpdate>(QStringLiteral("TManParamServPdvUpdate"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        // Takes the fixed time away again, so that it does not carry over into tests that run
        // later in the same process.
        Clock::setSource({});
        ShellSql(QStringLiteral("DELETE FROM tsys_export_parametro"));
        StoresPosFixture::TearDown();
    }
    QString makeFile(const QString &name)
    {
        QFile file(files.filePath(name));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is 5003 bytes of filler, not a real database. The file is closed, and so
        // fully written, when the QFile goes out of scope on return.
        file.write(QByteArray(5000, 'g') + "fim");
        return file.fileName();
    }
    void save(const QString &path)
    {
        click(form->BtnNew);
        typeInto(form->EDT_FILE, path);
        presenter->answer(QStringLiteral("Sim"));
        click(form->BtnSave);
    }
    static QString rows()
    {
        // The database computes the MD5 of the stored bytes itself and compares it with the stored
        // text. PostgreSQL's md5() gives lowercase digits, hence upper().
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_export_parametro_pk || '|' || tsys_db_status || '|' || "
            "tsys_dbupdate_data || '|' || tsys_dbupdate_md5 || '|' || "
            "(upper(md5(tsys_dbupdate)) = tsys_dbupdate_md5) || '|' || tsys_intervalo_leitura, "
            "';' ORDER BY 1) FROM tsys_export_parametro"));
    }
    static int unzipTest(const QString &archive, const QString &password)
    {
        QProcess unzip;
        // The option -t checks the entries without extracting them, and -P passes the password so
        // that unzip does not stop to ask for it. Exit code 0 means that the entries could be
        // read.
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-tqq"), QStringLiteral("-P"), password, archive});
        unzip.waitForFinished();
        return unzip.exitCode();
    }

    // Created with the fixture object, so each test has its own folder, which is removed together
    // with it.
    QTemporaryDir files;
    std::unique_ptr<TManParamServPdvUpdate> form;
};

} // namespace

TEST_F(ManParamServPdvUpdateTest, ModesFollowTheRowsAndCancelAsks)
{
    EXPECT_EQ(form->CurrentMode(), TManParamServPdvUpdate::Mode::Browse);
    EXPECT_TRUE(form->BtnNew->isEnabled());
    EXPECT_TRUE(form->BtnDeploy->isEnabled());
    EXPECT_FALSE(form->BtnSave->isEnabled());
    EXPECT_FALSE(form->EDT_FILE->isEnabled());
    EXPECT_EQ(form->EDT_TSYS_DBUPDATE_MD5->Text(), QStringLiteral("MD5VELHO"));

    click(form->BtnNew);
    EXPECT_TRUE(form->BtnSave->isEnabled());
    EXPECT_TRUE(form->BtnCancel->isEnabled());
    EXPECT_FALSE(form->BtnDeploy->isEnabled());
    EXPECT_EQ(form->focusWidget(), form->EDT_FILE);

    // Closing in new mode asks the cancel question and keeps the form.
    bool canClose = true;
    presenter->answer(QStringLiteral("Não"));
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(texts().last(), QStringLiteral("A operação será cancelada. Confirma?"));
    EXPECT_EQ(form->CurrentMode(), TManParamServPdvUpdate::Mode::New);
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnCancel);
    EXPECT_EQ(form->CurrentMode(), TManParamServPdvUpdate::Mode::Browse);

    // Without a store server only the text shows.
    ShellSql(QStringLiteral("DELETE FROM tsys_export_parametro"));
    // Showing the form again makes it read the rows anew; deleting them alone does not change what
    // an open form displays.
    form->hide();
    showActive(*form);
    EXPECT_EQ(form->CurrentMode(), TManParamServPdvUpdate::Mode::Empty);
    EXPECT_FALSE(form->PNL_REGISTRO->isVisible());
    EXPECT_TRUE(form->LBL_SEM_SERVIDOR->isVisible());
    EXPECT_FALSE(form->BtnNew->isEnabled());
    EXPECT_FALSE(form->BtnDeploy->isEnabled());
}

TEST_F(ManParamServPdvUpdateTest, SaveChecksTheFile)
{
    // Each case breaks one rule only: the first has the right name but no file behind it, the
    // second is an existing file with a wrong name.
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {files.filePath(QStringLiteral("DBUPDATE.GDB")),
         QStringLiteral("O arquivo informado não existe.")},
        {makeFile(QStringLiteral("DBUPDATE2.GDB")),
         QStringLiteral("O nome arquivo informado é inválido. Esperado DBUPDATE.GDB.")},
    };
    for (const auto &c : cases) {
        click(form->BtnNew);
        typeInto(form->EDT_FILE, c.path);
        click(form->BtnSave);
        EXPECT_EQ(texts().last(), c.message);
        EXPECT_EQ(form->focusWidget(), form->EDT_FILE);
        // Cancelling asks for confirmation, and only a return to browse mode enables BtnNew for
        // the next case.
        presenter->answer(QStringLiteral("Sim"));
        click(form->BtnCancel);
    }
    // The lowercase name passes the name check, which therefore ignores case: the refusal below is
    // about the servers.
    const QString gdb = makeFile(QStringLiteral("dbupdate.gdb"));
    // The rows disappear while the form is still in browse mode, so BtnNew still works and the
    // save itself has to notice that no server is left.
    ShellSql(QStringLiteral("DELETE FROM tsys_export_parametro"));
    click(form->BtnNew);
    typeInto(form->EDT_FILE, gdb);
    click(form->BtnSave);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Nenhum servidor de PDV está cadastrado. É necessário que pelo menos "
                             "um servidor esteja disponível para que a liberação  do DBUPDATE "
                             "seja habilitada."));
}

TEST_F(ManParamServPdvUpdateTest, SavePublishesTheArchiveAndReleaseSetsEveryRow)
{
    // The work file lives in a folder of the run's own, removed after it: with the temporary
    // folder pointed at one of the test's, only a folder that another account made there under
    // a predictable name is left, untouched.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The folder name contains this process's id, and the file put inside gives the test content
    // to compare after the save.
    const QString planted = QStringLiteral("zemora-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir(tmp.path()).mkpath(planted));
    QFile leftover(tmp.filePath(planted + QStringLiteral("/DBUPDATE.ZIP")));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("resto");
    leftover.close();
    const QByteArray previousTmp = qgetenv("TMPDIR");
    // On Unix, Qt takes its temporary folder from TMPDIR. The fixture's own folder was created
    // earlier, so the source file made below does not end up in the listing of tmp.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString gdb = makeFile(QStringLiteral("dbupdate.gdb"));
    save(gdb);
    // A null value means that the variable was not set, which differs from being set to an empty
    // text. It is restored before the checks, because a failing ASSERT leaves the test at once.
    if (previousTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTmp);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{planted});
    ASSERT_TRUE(leftover.open(QIODevice::ReadOnly));
    EXPECT_EQ(leftover.readAll(), QByteArray("resto"));

    EXPECT_EQ(texts().last(), QStringLiteral("Processo concluído com sucesso."));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("CONCLUÍDO"));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->CurrentMode(), TManParamServPdvUpdate::Mode::Browse);

    // The stored archive.
    QFile work(files.filePath(QStringLiteral("stored.zip")));
    ASSERT_TRUE(work.open(QIODevice::WriteOnly));
    // Base64 carries the binary column through a text result. PostgreSQL breaks such output into
    // lines, and fromBase64 skips the line breaks by default.
    const QByteArray stored = QByteArray::fromBase64(
        ShellValue(QStringLiteral("SELECT encode(tsys_dbupdate, 'base64') FROM "
                                  "tsys_export_parametro WHERE tsys_export_parametro_pk = 1"))
            .toLatin1());
    work.write(stored);
    work.close();
    // Computed over the stored zip, not over the source file, because that is what the MD5 column
    // describes.
    const QString md5 = QString::fromLatin1(
        QCryptographicHash::hash(stored, QCryptographicHash::Md5).toHex().toUpper());
    // Both rows get the same archive, date and status, while the intervals 30 and 60 stay as
    // seeded. One arg() call fills both places marked %1.
    EXPECT_EQ(rows(), QStringLiteral("1|S|2026-05-04 09:15:30|%1|true|30;"
                                     "2|S|2026-05-04 09:15:30|%1|true|60")
                          .arg(md5));
    EXPECT_EQ(form->EDT_TSYS_DBUPDATE_MD5->Text(), md5);
    EXPECT_EQ(unzipTest(work.fileName(), QStringLiteral("kqrmtz5e")), 0);
    // A zip without encryption would pass the test with any password, so the wrong one has to fail
    // too.
    EXPECT_NE(unzipTest(work.fileName(), QStringLiteral("errada")), 0);
    QProcess list;
    // The option -Z1 prints just the entry names, one per line. The entry is the bare file name,
    // in the case it had on disk and without its folder.
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), work.fileName()});
    list.waitForFinished();
    EXPECT_EQ(list.readAllStandardOutput().trimmed(), QByteArray("dbupdate.gdb"));
    // The newest audit entry is the one the save wrote. The user's name is looked up rather than
    // written here, so the test does not depend on it.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tsys_tipo || '|' || tsys_objeto || '|' || coalesce(tsys_codigo, '') || "
                  "'|' || tsys_modulo || '|' || tsys_instancia FROM tsys_usuario_audit ORDER BY "
                  "tsys_usuario_audit_pk DESC LIMIT 1")),
              QStringLiteral("A|Usuário %1 atualizou a versão do banco de dados.||Configurações|"
                             "Liberação de Versão do Banco de Dados do PDV")
                  .arg(ShellValue(QStringLiteral(
                      "SELECT tsys_nome FROM tsys_usuario WHERE tsys_usuario_pk = 701"))));

    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnDeploy);
    // The question is the last text but one, because the release shows another text after it.
    EXPECT_EQ(texts().at(texts().size() - 2),
              QStringLiteral("Liberar a atualização do DBUPDATE para as lojas?"));
    // Both rows were S after the save, so NN shows that the release reached each of them.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_db_status, '') FROM "
                                        "tsys_export_parametro")),
              QStringLiteral("NN"));
}

TEST_F(ManParamServPdvUpdateTest, AFailedSaveKeepsThePreviousArchive)
{
    // Rejects only updates that set the status to S, which the save does. An update that left the
    // status at N would pass, so an archive written separately beforehand would have to be undone
    // for the check below to hold.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION pg_temp_fail_status() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.tsys_db_status = 'S' THEN RAISE EXCEPTION 'status recusado'; END IF; RETURN "
        "NEW; END $$;"
        "CREATE TRIGGER trg_fail_status BEFORE UPDATE ON tsys_export_parametro FOR EACH ROW "
        "EXECUTE FUNCTION pg_temp_fail_status()"));
    save(makeFile(QStringLiteral("DBUPDATE.GDB")));
    // Removed right after the save because TearDown does not drop them, and a trigger left behind
    // would make later saves fail.
    ShellSql(QStringLiteral("DROP TRIGGER trg_fail_status ON tsys_export_parametro;"
                            "DROP FUNCTION pg_temp_fail_status()"));
    // The message is a fixed beginning followed by the database's own error, so the two parts are
    // checked separately and the rest of the wording stays open.
    EXPECT_TRUE(texts().last().startsWith(
        QStringLiteral("Falha ao executar o processo devido ao seguinte erro: ")));
    EXPECT_TRUE(texts().last().contains(QStringLiteral("status recusado")));
    // Content, MD5 and status of both rows must still be the seeded ones: a failed save leaves no
    // partly updated server.
    EXPECT_EQ(ShellValue(
                  QStringLiteral("SELECT string_agg(convert_from(tsys_dbupdate, 'UTF8') || '|' || "
                                 "tsys_dbupdate_md5 || '|' || tsys_db_status, ';' ORDER BY 1) FROM "
                                 "tsys_export_parametro")),
              QStringLiteral("velho|MD5VELHO|N;velho|MD5VELHO|N"));
    // After a failure the form must accept input again, just as it does after a successful save.
    EXPECT_TRUE(form->isEnabled());
}
