/*
 * Drives the form that stores a file in tpdv_utilits_files as base64 text cut into numbered rows,
 * and checks the cutting function on its own. Each form test puts a converter library in the
 * program's folder, works the buttons with dialog answers queued beforehand, and compares
 * messages, status and rows read by separate SQL. The database and the folder are shared state:
 * codes from 900 up are deleted before and after each form test, and the folder stays locked while
 * the fixture lives.
 */
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "stores_pos/man_pdv_utilits_files.h"
#include "stores_pos/tests/storesposfixture.h"
#include "testsupport/programfolderlock.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Library = QStringLiteral("base64dll.dll");

// Puts one build of the converter beside the test binary (its ExePath()) for the test's life,
// with the folder to itself.
class ExeFolderFiles
{
public:
    // The body runs before the members are destroyed, so the files go while m_lock still holds the
    // folder. A name listed twice or never created does no harm, as QFile::remove just returns
    // false for an absent file.
    ~ExeFolderFiles()
    {
        for (const QString &name : std::as_const(m_names))
            QFile::remove(ExePath() + name);
    }
    void copy(const QString &from, const QString &name)
    {
        // QFile::copy does not overwrite: with a file of this name in place it would return false.
        put(name);
        EXPECT_TRUE(QFile::copy(from, ExePath() + name)) << from.toStdString();
    }
    void write(const QString &name, const QByteArray &content)
    {
        put(name);
        QFile file(ExePath() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Removes the file now and again at the end, but creates nothing. That makes it fit for names
    // other code may write during the test, and for taking away a library installed earlier in it.
    void put(const QString &name)
    {
        QFile::remove(ExePath() + name);
        m_names << name;
    }

private:
    ProgramFolderLock m_lock;
    QStringList m_names;
};

class ManPdvUtilitsFilesTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Clears what an interrupted run may have left, before the form opens on the table.
        ShellSql(QStringLiteral("DELETE FROM tpdv_utilits_files WHERE tpdv_codigo >= 900"));
        exe.put(QStringLiteral("inConvert64.txt"));
        exe.put(QStringLiteral("outConvert64.txt"));
        form = openRegistered<TManPdvUtilitsFiles>(QStringLiteral("TManPdvUtilitsFiles"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes first, while the tables and the base fixture it was opened on are still
        // there.
        form.reset();
        ShellSql(QStringLiteral("DELETE FROM tpdv_utilits_files WHERE tpdv_codigo >= 900"));
        StoresPosFixture::TearDown();
    }
    // The library is found without regard to case; each build goes under a name of its own, as
    // a process keeps a library loaded by its path.
    void installConverter(const QString &folder = QStringLiteral(ZEMORA_APP_DIR),
                          const QString &name = Library)
    {
        // The source is always called base64dll.dll inside its folder; only the name of the copy
        // varies.
        exe.copy(folder + QLatin1Char('/') + Library, name);
    }
    QString makeFile(const QString &name, qint64 size)
    {
        QByteArray data(size, '\0');
        // The step 7 is odd, so the bytes (3, 10, 17, ...) run through all 256 values before
        // repeating. Lost or misplaced text then shows up in the comparisons, which a file of
        // equal bytes would hide.
        for (qint64 i = 0; i < size; ++i)
            data[i] = char(i * 7 + 3);
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        // The name is taken before the local QFile is destroyed; its destructor closes the file,
        // so the content is on disk when the caller uses the path.
        return file.fileName();
    }
    // Upper-case hex, the form in which the screen and the table hold the sum.
    static QString md5Of(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex().toUpper());
    }
    void search(const QString &code)
    {
        // Outside state 0 the form first has to be brought back to searching, or the code would
        // not be typed into a search.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_ARQUIVO, code);
        QTest::keyClick(form->EDT_CONSULTA_ARQUIVO, Qt::Key_Return);
        // Lets queued events run, so that callers can check the outcome at once.
        QCoreApplication::processEvents();
    }
    // The file name is queued before the click because the request for it is answered while the
    // click is still being handled.
    void load(const QString &path)
    {
        presenter->pushFileName(path);
        click(form->FLoadButton);
    }
    // Queues the confirmation ahead of the click, as load() does with the file name. Saves that
    // are expected to be refused before any question click the button directly instead, so no
    // answer is left over for a later dialog.
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    void newFile(const QString &code)
    {
        click(form->FNewButton);
        typeInto(form->EDT_TPDV_CODIGO, code);
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // One "unit|sequence|content length|flag" entry per row. The coalesce keeps rows without
    // content: a null length would make the whole entry null and string_agg would skip it. A code
    // without rows gives an empty string.
    static QString rows(const QString &code)
    {
        return ShellValue(
            QStringLiteral("SELECT string_agg(tpdv_unidade || '|' || tpdv_sequencia || '|' || "
                           "coalesce(length(tpdv_conteudo), 0) || '|' || tpdv_ativo, ';' ORDER BY "
                           "tpdv_unidade, tpdv_sequencia) FROM tpdv_utilits_files WHERE "
                           "tpdv_codigo = %1")
                .arg(code));
    }

    QTemporaryDir files;
    ExeFolderFiles exe;
    std::unique_ptr<TManPdvUtilitsFiles> form;
};

} // namespace

// The cases sit on both sides of the edge: 251 characters stay whole, 252 become 250 and 2, and
// 501 stop at 250 and 251 because 251 remain after the first cut. Empty text still gives one
// piece, of length 0.
TEST(PdvFilePieces, CutIntoPiecesOf250UntilAtMost251Remain)
{
    const struct
    {
        int length;
        QList<int> pieces;
    } cases[] = {
        {0, {0}}, {251, {251}}, {252, {250, 2}}, {501, {250, 251}}, {600, {250, 250, 100}}};
    for (const auto &c : cases) {
        QString text;
        for (int i = 0; i < c.length; ++i)
            text += QChar(u'A' + i % 26);
        const QStringList pieces = SplitPdvFilePieces(text);
        QList<int> sizes;
        for (const QString &p : pieces)
            sizes << int(p.size());
        EXPECT_EQ(sizes, c.pieces) << c.length;
        // Sizes alone would not notice swapped or repeated text; the joined pieces must give back
        // the input.
        EXPECT_EQ(pieces.join(QString()), text);
    }
}

TEST_F(ManPdvUtilitsFilesTest, LoadsAFileIntoPiecesAndChangesTheFlagOfEveryRow)
{
    installConverter();
    // 450 bytes give 600 base64 characters; the name's quote goes in as a value.
    const QString path = makeFile(QStringLiteral("pão d'água.bmp"), 450);
    newFile(QStringLiteral("901"));
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    // The code can be typed only for a new file, while the flag is locked until the file is edited
    // later.
    EXPECT_TRUE(form->EDT_TPDV_CODIGO->isEnabled());
    EXPECT_FALSE(form->EDT_TPDV_ATIVO->isEnabled());
    load(path);
    EXPECT_EQ(form->EDT_TPDV_DESCRICAO->Text(), QStringLiteral("pão d'água.bmp"));
    EXPECT_EQ(form->EDT_TPDV_MD5->Text(), md5Of(path));
    EXPECT_EQ(presenter->fileRequests().last().caption, QStringLiteral("Selecione o Arquivo"));
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("Arquivo inserido com sucesso !"));
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // 600 characters leave 350 after the first cut and 100 after the second, hence lengths 250,
    // 250 and 100.
    EXPECT_EQ(rows(QStringLiteral("901")), QStringLiteral("1|1|250|S;1|2|250|S;1|3|100|S"));
    // DISTINCT folds equal rows together, so a single entry proves that all three pieces carry the
    // same sum, extension and name.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(DISTINCT tpdv_md5 || '|' || tpdv_extensao || '|' || "
                  "tpdv_descricao, ';') FROM tpdv_utilits_files WHERE tpdv_codigo = 901")),
              md5Of(path) + QStringLiteral("|.bmp|pão d'água.bmp"));
    QFile source(path);
    source.open(QIODevice::ReadOnly);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tpdv_conteudo, '' ORDER BY "
                                        "tpdv_sequencia) FROM tpdv_utilits_files WHERE "
                                        "tpdv_codigo = 901")),
              QString::fromLatin1(source.readAll().toBase64()));

    // The same code again is refused.
    click(form->FSearchButton);
    newFile(QStringLiteral("901"));
    // No answer is queued, as the duplicate code is refused before any confirmation.
    click(form->FApplyButton);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Código informado já está cadastrado no sistema! Verifique."));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);

    // Only the flag changed: every row of the code takes it.
    ShellSql(QStringLiteral("INSERT INTO tpdv_utilits_files (tpdv_codigo, tpdv_unidade, "
                            "tpdv_sequencia, tpdv_ativo) VALUES (901, 2, 1, 'S')"));
    // The row just added for unit 2 has no content, so rows() reports it with length 0. It shows
    // that the flag reaches units other than the one the file was loaded for.
    search(QStringLiteral("901"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    EXPECT_TRUE(form->EDT_TPDV_ATIVO->isEnabled());
    EXPECT_FALSE(form->EDT_TPDV_DESCRICAO->isEnabled());
    // Typed in lower case and stored as N.
    typeInto(form->EDT_TPDV_ATIVO, QStringLiteral("n"));
    apply();
    EXPECT_EQ(rows(QStringLiteral("901")), QStringLiteral("1|1|250|N;1|2|250|N;1|3|100|N;2|1|0|N"));

    // Deleting removes the code in every unit.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // The question is still the last text, so nothing further was shown after it was answered.
    EXPECT_EQ(texts().last(), QStringLiteral("Confirmar a exclusão ?"));
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    EXPECT_EQ(rows(QStringLiteral("901")), QString());
    search(QStringLiteral("901"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    EXPECT_EQ(form->focusWidget(), form->EDT_CONSULTA_ARQUIVO);
}

TEST_F(ManPdvUtilitsFilesTest, RefusesFilesAboveTheLimitAndMissingConverters)
{
    // The size is compared in whole kilobytes: 4096 × 1024 + 1023 bytes still divide down to 4096
    // and pass, while one byte more makes 4097 and is refused.
    const QString limit = makeFile(QStringLiteral("limite.png"), 4096 * 1024 + 1023);
    const QString above = makeFile(QStringLiteral("acima.png"), 4097 * 1024);
    newFile(QStringLiteral("902"));

    // No converter beside the executable.
    load(limit);
    EXPECT_EQ(texts().last(),
              QStringLiteral("DLL (base64dll.dll) não encontrada no contexto do sistema."));
    EXPECT_EQ(form->EDT_TPDV_MD5->Text(), QString());

    installConverter();
    load(files.filePath(QStringLiteral("nenhum.png")));
    EXPECT_EQ(texts().last(), QStringLiteral("Arquivo não Encontrado !"));
    // The sum stays empty through all the refusals, so a file that was turned down leaves nothing
    // behind to be saved.
    load(above);
    EXPECT_EQ(texts().last(), QStringLiteral("Arquivo maior que o esperado (4096KB). Tamanho do "
                                             "Arquivo (4097KB)"));
    EXPECT_EQ(form->EDT_TPDV_MD5->Text(), QString());
    load(limit);
    EXPECT_EQ(form->EDT_TPDV_MD5->Text(), md5Of(limit));
    apply();
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) || '|' || sum(length(tpdv_conteudo)) FROM "
                                        "tpdv_utilits_files WHERE tpdv_codigo = 902")),
              QStringLiteral("22376|5593772")); // 5593772 base64 characters: 22375 × 250 + 22

    // Without an Execute export the converter counts as missing.
    search(QStringLiteral("902"));
    click(form->FEditButton);
    // Takes the working build away, so that the library copied next under a differently cased name
    // is the only one the search can find.
    exe.put(Library);
    exe.copy(QStringLiteral(ZEMORA_EXTERNAL_TEST_DIR "/fail2/Exportacao.dll"),
             QStringLiteral("Base64Dll.dll"));
    load(limit);
    EXPECT_EQ(texts().last(),
              QStringLiteral("DLL (base64dll.dll) não encontrada no contexto do sistema."));
}

TEST_F(ManPdvUtilitsFilesTest, AStaleStatusFileIsNotReadAsSuccess)
{
    QStringList errors;
    // The conversion error is expected here and is collected instead of reaching the usual
    // handler.
    const Zemora::ExceptionHandler previous = Zemora::setExceptionHandler(
        [&](std::exception_ptr e) { errors << Zemora::exceptionMessage(e); });
    installConverter(QStringLiteral(ZEMORA_EXTERNAL_TEST_DIR "/nostatus"),
                     QStringLiteral("BASE64DLL.DLL"));
    // A leftover status of 1 lies ready before the load, and the build installed above writes none
    // of its own.
    exe.write(QStringLiteral("outConvert64.txt"), "1\r\n");
    newFile(QStringLiteral("903"));
    load(makeFile(QStringLiteral("som.wav"), 30));
    // Put back before the assertion, which may leave the test: the handler refers to the local
    // list.
    Zemora::setExceptionHandler(previous);
    ASSERT_EQ(errors.size(), 1);
    // The leftover 1 would have converted without trouble, so this error shows that it was not
    // read.
    EXPECT_TRUE(errors.first().contains(QStringLiteral("is not a valid integer")))
        << errors.first().toStdString();
    EXPECT_EQ(form->EDT_TPDV_MD5->Text(), QString());
    EXPECT_EQ(form->EDT_TPDV_DESCRICAO->Text(), QString());
}

TEST_F(ManPdvUtilitsFilesTest, AFailedReplacementKeepsTheOldRows)
{
    installConverter();
    // The trigger is created after the two seed rows, so they pass. It then lets piece 1 in and
    // fails on piece 2, halfway through the replacement, when old rows and new ones could end up
    // mixed.
    ShellSql(QStringLiteral(
        "INSERT INTO tpdv_utilits_files (tpdv_codigo, tpdv_unidade, tpdv_sequencia, tpdv_md5, "
        "tpdv_conteudo, tpdv_extensao, tpdv_ativo, tpdv_descricao) VALUES "
        "(904, 1, 1, 'OLD', 'AAAA', '.png', 'S', 'velho.png'),"
        "(904, 1, 2, 'OLD', 'BBBB', '.png', 'S', 'velho.png');"
        "CREATE FUNCTION pg_temp_fail_904() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.tpdv_codigo = 904 AND NEW.tpdv_sequencia = 2 THEN RAISE EXCEPTION 'falha "
        "forcada'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER trg_fail_904 BEFORE INSERT ON tpdv_utilits_files FOR EACH ROW EXECUTE "
        "FUNCTION pg_temp_fail_904()"));
    const QString path = makeFile(QStringLiteral("novo.png"), 450);
    search(QStringLiteral("904"));
    click(form->FEditButton);
    load(path);
    apply();
    // Trigger and function outlast the session that made them, and the second attempt below needs
    // them gone.
    ShellSql(QStringLiteral("DROP TRIGGER trg_fail_904 ON tpdv_utilits_files;"
                            "DROP FUNCTION pg_temp_fail_904()"));
    EXPECT_TRUE(texts().last().startsWith(
        QStringLiteral("Não foi possível realizar a operação solicitada. ")))
        << texts().last().toStdString();
    EXPECT_TRUE(texts().last().contains(QStringLiteral("falha forcada")));
    // Both old rows are back with their content, and the first new piece is not among them.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tpdv_md5 || tpdv_conteudo, ';' ORDER "
                                        "BY tpdv_sequencia) FROM tpdv_utilits_files WHERE "
                                        "tpdv_codigo = 904")),
              QStringLiteral("OLDAAAA;OLDBBBB"));

    // Once the statement goes through the new pieces replace the old ones.
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("Arquivo alterado com sucesso !"));
    EXPECT_EQ(rows(QStringLiteral("904")), QStringLiteral("1|1|250|S;1|2|250|S;1|3|100|S"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT DISTINCT tpdv_descricao FROM tpdv_utilits_files "
                                        "WHERE tpdv_codigo = 904")),
              QStringLiteral("novo.png"));
}
