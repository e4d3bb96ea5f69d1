// The roads of the two registers the generic record road cannot fill, opened from their menu
// items by the demo's super user: the Sorocred instalment configuration, a table of one row,
// and the PDV file repository, whose records are files loaded through the file dialog. Every
// step through clicks and keys, checked with SQL; nowhere an unexpected error.
#include "app/tests/recordroad.h"
#include "core/common/nsys.h"
#include "stores_pos/man_configuracao_parcelas_sorocred.h"
#include "stores_pos/man_pdv_utilits_files.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"

#include "testsupport/programfolderlock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString SApenasUm =
    QStringLiteral("Apenas um registro é permitido. Edite as informações se necessário.");

class SingleFileRoadBase : public RecordRoadFixture
{
protected:
    // Types `code` into the search edit and searches it with Enter.
    void search(TNKeyEdit *edit, const QString &code)
    {
        retype(edit, code);
        QTest::keyClick(edit, Qt::Key_Return);
        letEventsRun();
    }
    static int tableRows(const QString &table, const QString &where = QStringLiteral("true"))
    {
        return ShellValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where))
            .toInt();
    }
    // Whether a foreign key of another table refers to `table`.
    static bool referred(const QString &table)
    {
        return ShellValue(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE contype = 'f' "
                                         "AND confrelid = '%1'::regclass")
                              .arg(table)) != QLatin1String("0");
    }
};

// The PDV file repository opened (`openPdvFiles`), with the converter beside the test binary and
// real files in a folder of the test's own.
class SingleFileRoadTest : public SingleFileRoadBase
{
protected:
    void openPdvFiles()
    {
        table = QStringLiteral("tpdv_utilits_files");
        lock.emplace(); // the converter's exchange files lie beside the binary
        ASSERT_TRUE(QFile::exists(ExePath() + QStringLiteral("base64dll.dll")))
            << "the converter lies beside the program";
        form = openForm<TManPdvUtilitsFiles>(QStringLiteral("TManPdvUtilitsFiles"));
        ASSERT_NE(form, nullptr);
        m = ManForm::Of(form);
    }
    void TearDown() override
    {
        if (lock)
            for (const QString &name :
                 {QStringLiteral("inConvert64.txt"), QStringLiteral("outConvert64.txt")})
                QFile::remove(ExePath() + name);
        SingleFileRoadBase::TearDown();
        lock.reset();
    }
    QString makeFile(const QString &name, int size, int seed)
    {
        QByteArray data(size, '\0');
        for (int i = 0; i < size; ++i)
            data[i] = char(i * seed + 3);
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    }
    static QString hexOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex())
                                              : QString();
    }
    // The stored file: its pieces joined and decoded, as hexadecimal.
    static QString storedHex(const QString &code)
    {
        return ShellValue(QStringLiteral("SELECT encode(decode(string_agg(tpdv_conteudo, '' ORDER "
                                         "BY tpdv_sequencia), 'base64'), 'hex') FROM "
                                         "tpdv_utilits_files WHERE tpdv_codigo = %1")
                              .arg(code));
    }
    // Every row of the file as "unit|sequence|md5|extension|flag|name|piece length".
    static QString storedRows(const QString &code)
    {
        return ShellValue(
            QStringLiteral("SELECT string_agg(concat_ws('|', tpdv_unidade, tpdv_sequencia, "
                           "tpdv_md5, tpdv_extensao, tpdv_ativo, tpdv_descricao, "
                           "length(tpdv_conteudo)), ';' ORDER BY tpdv_sequencia) FROM "
                           "tpdv_utilits_files WHERE tpdv_codigo = %1")
                .arg(code));
    }
    static QString expectedRows(const QString &path, const QString &flag)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper());
        const QFileInfo info(path);
        QStringList rows;
        const QStringList pieces = SplitPdvFilePieces(QString::fromLatin1(data.toBase64()));
        for (qsizetype i = 0; i < pieces.size(); ++i)
            rows << QStringLiteral("%1|%2|%3|.%4|%5|%6|%7")
                        .arg(DemoStore)
                        .arg(i + 1)
                        .arg(md5, info.suffix(), flag, info.fileName())
                        .arg(pieces[i].size());
        return rows.join(u';');
    }
    // Novo with `code` typed.
    void newFile(const QString &code)
    {
        const qsizetype from = presenter->records().size();
        click(m.newButton);
        noUnexpectedError(from, QStringLiteral("Novo"));
        ASSERT_EQ(m.status(), QStringLiteral("Incluindo"))
            << messages(from).join(u'|').toStdString();
        retype(form->EDT_TPDV_CODIGO, code);
    }
    // Carregar Arquivo with `path` chosen in the file dialog; the messages shown.
    QStringList load(const QString &path, const QString &step)
    {
        const qsizetype from = presenter->records().size();
        presenter->pushFileName(path);
        click(form->FLoadButton);
        noUnexpectedError(from, step);
        return messages(from);
    }
    QStringList apply(const QString &step)
    {
        const qsizetype from = presenter->records().size();
        click(m.applyButton);
        noUnexpectedError(from, step);
        return messages(from);
    }
    QString freshCode() const
    {
        return ShellValue(QStringLiteral("SELECT greatest(coalesce(max(tpdv_codigo), 0) + 1, 9100) "
                                         "FROM tpdv_utilits_files"));
    }

    std::optional<ProgramFolderLock> lock;
    QTemporaryDir files;
    TManPdvUtilitsFiles *form = nullptr;
    ManForm m;
};

// The configuration's road. Novo is refused while the row exists; no table refers to the row,
// so its delete is a free one and no refused delete can be walked; the key is generated, so no
// duplicate key can be typed ("Apenas um" is what stands for it).
TEST_F(SingleFileRoadTest, SorocredConfigurationKeepsItsOneRow)
{
    table = QStringLiteral("ttes_configuracao_sorocred");
    ASSERT_EQ(tableRows(table), 1) << "the demo set holds the configuration";
    ASSERT_FALSE(referred(table));
    const QString demo =
        ShellValue(QStringLiteral("SELECT to_jsonb(t)::text FROM %1 t").arg(table));
    cleanUps << QStringLiteral("DELETE FROM ") + table
             << QStringLiteral("INSERT INTO %1 SELECT * FROM jsonb_populate_record(NULL::%1, %2)")
                    .arg(table, Quoted(demo));
    auto *form = openForm<TManConfiguracaoParcelasSorocred>(
        QStringLiteral("TManConfiguracaoParcelasSorocred"));
    ASSERT_NE(form, nullptr);
    const ManForm m = ManForm::Of(form);

    // Novo with the demo's row: refused, nothing added.
    qsizetype from = presenter->records().size();
    click(m.newButton);
    noUnexpectedError(from, QStringLiteral("Novo over the demo row"));
    EXPECT_EQ(messages(from), QStringList{QStringLiteral("ATENÇÃO: ") + SApenasUm});
    EXPECT_NE(m.status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(tableRows(table), 1);

    // The demo's row searched, one text edited, Gravar: only that column changed.
    const QString code = ShellValue(QStringLiteral("SELECT ttes_codigo_pk FROM %1").arg(table));
    const QString key = QStringLiteral("ttes_codigo_pk = ") + code;
    search(form->EDT_CONSULTA_CONFIGURACAO, code);
    ASSERT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TTES_CODIGO_PK->Text().trimmed(), code);
    const QString before = rowText(key, QStringLiteral("ttes_mensagem_cjuros"));
    from = presenter->records().size();
    click(m.editButton);
    ASSERT_EQ(m.status(), QStringLiteral("Editando"));
    retype(form->EDT_TEXTOS[4], QStringLiteral("PARCELE COM JUROS NA ESTRADA"));
    click(m.applyButton);
    noUnexpectedError(from, QStringLiteral("Editar, Gravar"));
    EXPECT_EQ(m.status(), QStringLiteral("Consultando")) << messages(from).join(u'|').toStdString();
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT ttes_mensagem_cjuros FROM %1 WHERE %2").arg(table, key)),
        QStringLiteral("PARCELE COM JUROS NA ESTRADA"));
    EXPECT_EQ(rowText(key, QStringLiteral("ttes_mensagem_cjuros")), before);

    // With the row gone, Novo, every field typed, Gravar: the one row holds what was typed.
    ShellSql(QStringLiteral("DELETE FROM ") + table);
    from = presenter->records().size();
    click(m.newButton);
    noUnexpectedError(from, QStringLiteral("Novo"));
    ASSERT_EQ(m.status(), QStringLiteral("Incluindo")) << messages(from).join(u'|').toStdString();
    QStringList texts;
    for (int i = 0; i < 9; ++i) {
        texts << QStringLiteral("ROAD TEXTO %1").arg(i + 1);
        retype(form->EDT_TEXTOS[i], texts.last());
    }
    retype(form->EDT_TTES_DESTAQUE, QStringLiteral("B"));
    from = presenter->records().size();
    click(m.applyButton);
    noUnexpectedError(from, QStringLiteral("Novo, Gravar"));
    ASSERT_EQ(m.status(), QStringLiteral("Consultando")) << messages(from).join(u'|').toStdString();
    ASSERT_EQ(tableRows(table), 1);
    const QString created = form->EDT_TTES_CODIGO_PK->Text().trimmed();
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT ttes_codigo_pk FROM %1").arg(table)), created);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT concat_ws('|', ttes_titulo_fixa, "
                                        "ttes_mensagem_fixa, ttes_rodape_fixa, ttes_titulo_cjuros, "
                                        "ttes_mensagem_cjuros, ttes_rodape_cjuros, "
                                        "ttes_titulo_sjuros, ttes_mensagem_sjuros, "
                                        "ttes_rodape_sjuros, ttes_destaque) FROM %1")
                             .arg(table)),
              texts.join(u'|') + QStringLiteral("|B"));

    // Novo again: refused as before, the new row untouched.
    const QString stored = rowText(QStringLiteral("true"));
    from = presenter->records().size();
    click(m.newButton);
    noUnexpectedError(from, QStringLiteral("Novo over the new row"));
    EXPECT_EQ(messages(from), QStringList{QStringLiteral("ATENÇÃO: ") + SApenasUm});
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TTES_CODIGO_PK->Text().trimmed(), created);
    EXPECT_EQ(rowText(QStringLiteral("true")), stored);

    // Excluir: deleted; Novo is offered again.
    from = presenter->records().size();
    click(m.deleteButton);
    noUnexpectedError(from, QStringLiteral("Excluir"));
    EXPECT_EQ(tableRows(table), 0) << messages(from).join(u'|').toStdString();
    from = presenter->records().size();
    click(m.newButton);
    noUnexpectedError(from, QStringLiteral("Novo after Excluir"));
    EXPECT_EQ(m.status(), QStringLiteral("Incluindo")) << messages(from).join(u'|').toStdString();
    click(m.cancelButton);
}

// No table refers to a file through a key (the other registers keep its code in a plain number
// column), so the delete is a free one and no refused delete can be walked.
TEST_F(SingleFileRoadTest, PdvFileIsStoredReplacedAndDeleted)
{
    openPdvFiles();
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(referred(table));
    const QString code = freshCode();
    const QString key = QStringLiteral("tpdv_codigo = ") + code;
    cleanUps << QStringLiteral("DELETE FROM tpdv_utilits_files WHERE ") + key;

    // Novo, the file loaded, Gravar: its bytes stored in pieces, each row naming it.
    const QString first = makeFile(QStringLiteral("road.bmp"), 700, 7);
    newFile(code);
    EXPECT_EQ(load(first, QStringLiteral("Carregar")), QStringList());
    EXPECT_EQ(form->EDT_TPDV_DESCRICAO->Text(), QStringLiteral("road.bmp"));
    QStringList said = apply(QStringLiteral("Novo, Gravar"));
    EXPECT_EQ(said, QStringList{QStringLiteral("Atenção: Arquivo inserido com sucesso !")});
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TPDV_CODIGO->Text().trimmed(), code);
    EXPECT_EQ(storedHex(code), hexOf(first));
    EXPECT_EQ(storedRows(code), expectedRows(first, QStringLiteral("S")));

    // Editar of the flag, Gravar: every row takes it, nothing else changes.
    const auto allRows = [&](const QString &except) {
        return ShellValue(QStringLiteral("SELECT string_agg((to_jsonb(t) - %1)::text, ';' ORDER "
                                         "BY tpdv_sequencia) FROM tpdv_utilits_files t WHERE %2")
                              .arg(Quoted(except), key));
    };
    const QString before = allRows(QStringLiteral("tpdv_ativo"));
    click(m.editButton);
    ASSERT_EQ(m.status(), QStringLiteral("Editando"));
    retype(form->EDT_TPDV_ATIVO, QStringLiteral("N"));
    said = apply(QStringLiteral("Editar, Gravar"));
    EXPECT_EQ(m.status(), QStringLiteral("Consultando")) << said.join(u'|').toStdString();
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(DISTINCT tpdv_ativo, ',') FROM "
                                        "tpdv_utilits_files WHERE ") +
                         key),
              QStringLiteral("N"));
    EXPECT_EQ(allRows(QStringLiteral("tpdv_ativo")), before);

    // Editar, another file loaded, Gravar: the new bytes under the same code.
    const QString second = makeFile(QStringLiteral("road.wav"), 300, 13);
    click(m.editButton);
    ASSERT_EQ(m.status(), QStringLiteral("Editando"));
    EXPECT_EQ(load(second, QStringLiteral("Editar, Carregar")), QStringList());
    said = apply(QStringLiteral("Editar, Carregar, Gravar"));
    EXPECT_EQ(said, QStringList{QStringLiteral("Atenção: Arquivo alterado com sucesso !")});
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(storedHex(code), hexOf(second));
    EXPECT_EQ(storedRows(code), expectedRows(second, QStringLiteral("S")));

    // The form offers no report, also once hidden and shown again (a task switch).
    EXPECT_FALSE(form->FPrintButton->isVisible());
    form->hide();
    form->show();
    letEventsRun();
    EXPECT_FALSE(form->FPrintButton->isVisible());
    EXPECT_TRUE(m.deleteButton->isVisible());
    EXPECT_TRUE(m.deleteButton->isEnabled());

    // Excluir: every row of the code gone, the form back to its search.
    const qsizetype from = presenter->records().size();
    click(m.deleteButton);
    noUnexpectedError(from, QStringLiteral("Excluir"));
    EXPECT_EQ(tableRows(table, key), 0) << messages(from).join(u'|').toStdString();
    EXPECT_EQ(m.status(), QStringLiteral("Pesquisando"));
}

// Novo with the code of a stored file: refused on leaving the code and at Gravar, the form
// still inserting with the typed code and the loaded file, nothing added.
TEST_F(SingleFileRoadTest, PdvFileRefusesTheCodeOfAStoredFile)
{
    openPdvFiles();
    if (HasFatalFailure())
        return;
    const QString existing = ShellValue(
        QStringLiteral("SELECT min(tpdv_codigo) FROM tpdv_utilits_files WHERE tpdv_sequencia = 1"));
    ASSERT_FALSE(existing.isEmpty()) << "the demo set holds files";
    const QString rows = ShellValue(QStringLiteral("SELECT count(*) FROM tpdv_utilits_files"));
    const QString stored = ShellValue(QStringLiteral("SELECT string_agg(to_jsonb(t)::text, ';' "
                                                     "ORDER BY tpdv_unidade, tpdv_sequencia) FROM "
                                                     "tpdv_utilits_files t WHERE tpdv_codigo = ") +
                                      existing);
    newFile(existing);
    const QStringList leaving =
        load(makeFile(QStringLiteral("dup.png"), 400, 5), QStringLiteral("the code left"));
    EXPECT_EQ(leaving, QStringList{QStringLiteral(
                           "ATENÇÃO: Código informado já está cadastrado no sistema! Verifique.")});
    const QStringList said = apply(QStringLiteral("duplicate code, Gravar"));
    EXPECT_EQ(said, QStringList{QStringLiteral(
                        "ATENÇÃO: Código informado já está cadastrado no sistema! Verifique.")});
    EXPECT_EQ(m.status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(form->EDT_TPDV_CODIGO->Text().trimmed(), existing);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tpdv_utilits_files")), rows);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(to_jsonb(t)::text, ';' ORDER BY "
                                        "tpdv_unidade, tpdv_sequencia) FROM tpdv_utilits_files t "
                                        "WHERE tpdv_codigo = ") +
                         existing),
              stored);
    click(m.cancelButton);
}

// A file that cannot be read gives a plain message and loads nothing; Gravar then stores
// nothing.
TEST_F(SingleFileRoadTest, PdvFileThatCannotBeReadIsRefusedPlainly)
{
    openPdvFiles();
    if (HasFatalFailure())
        return;
    const QString missing = files.filePath(QStringLiteral("missing.bmp"));
    const QString folder = files.filePath(QStringLiteral("folder.bmp"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString locked = makeFile(QStringLiteral("locked.bmp"), 500, 3);
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    const struct
    {
        const char *name;
        QString path;
    } cases[] = {{"missing", missing}, {"a folder", folder}, {"no permission", locked}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == locked && QFile(locked).open(QIODevice::ReadOnly)) {
            // The superuser reads it all the same.
            RecordProperty("unreadable", "the test runs as a user that reads every file");
            continue;
        }
        const QString code = freshCode();
        cleanUps << QStringLiteral("DELETE FROM tpdv_utilits_files WHERE tpdv_codigo = ") + code;
        newFile(code);
        const QStringList said = load(c.path, QStringLiteral("Carregar ") + c.name);
        ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("ATENÇÃO: "))) << said[0].toStdString();
        EXPECT_TRUE(form->EDT_TPDV_DESCRICAO->Text().isEmpty());
        EXPECT_TRUE(form->EDT_TPDV_MD5->Text().isEmpty());
        const QStringList saving = apply(QStringLiteral("Gravar after ") + c.name);
        EXPECT_EQ(saving, QStringList{QStringLiteral("ATENÇÃO: Verifique se o arquivo desejado "
                                                     "já foi carregado pelo sistema.")});
        EXPECT_EQ(m.status(), QStringLiteral("Incluindo"));
        EXPECT_EQ(tableRows(table, QStringLiteral("tpdv_codigo = ") + code), 0);
        click(m.cancelButton);
    }
}

} // namespace
