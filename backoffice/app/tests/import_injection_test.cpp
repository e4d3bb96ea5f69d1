// The injection corpus written into the files the client reads, each through its form opened
// from the menu and the form's own file choice: what an import writes on purpose reads back as
// written, nothing else in the database changes, no statement is refused as malformed, nothing
// reaches the error handler and every message shown is one the form has for the case.
#include "app/tests/injection.h"
#include "commercial/man_fornecedor.h"
#include "commercial/man_mercadoria_imagem.h"
#include "core/common/nencoding.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "shell/utils/zemorautils.h"
#include "stores_pos/man_param_serv_pdv_update.h"
#include "stores_pos/man_pdv_utilits_files.h"
#include "stores_pos/mov_execucao_sql.h"
#include "stores_pos/mov_execucao_sql_params.h"
#include "stores_pos/mov_execucao_sql_selecao.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmercedit.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The name of the file or folder holding corpus text `index`: the text itself where a name can
// hold it (no "/", at most 200 bytes), else a plain name.
QString FileNameOf(const QString &text, qsizetype index)
{
    if (!text.contains(u'/') && text.toUtf8().size() <= 200)
        return text;
    return QStringLiteral("texto%1").arg(index);
}

// The rows that `sql` returns as one text, rows apart by an RS character and fields by a US one.
QList<QStringList> Rows(const QString &sql)
{
    QList<QStringList> rows;
    const QString all = ShellValue(sql);
    if (all.isEmpty())
        return rows;
    for (const QString &row : all.split(QChar(0x1e)))
        rows << row.split(QChar(0x1f));
    return rows;
}

// The working folder set to `path` for the object's life.
class WorkingFolder
{
public:
    explicit WorkingFolder(const QString &path) : m_previous(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(path));
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

class ImportInjectionTest : public InjectionFixture
{
protected:
    void SetUp() override
    {
        InjectionFixture::SetUp();
        if (HasFatalFailure())
            return;
        corpus = InjectionCorpus();
        ASSERT_FALSE(corpus.isEmpty()) << "no injection corpus";
        ASSERT_TRUE(files.isValid());
    }

    template <class F> F *openForm(const char *className)
    {
        return dynamic_cast<F *>(open(QString::fromLatin1(className)));
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // Joined by hand: QTemporaryDir takes a name starting with ":" for a resource path.
        const QString path = files.path() + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    // The texts of the messages shown since `from`.
    QStringList messagesSince(qsizetype from) const
    {
        QStringList shown;
        for (qsizetype i = from; i < presenter->records().size(); ++i)
            if (!presenter->records()[i].text.isEmpty())
                shown << presenter->records()[i].text;
        return shown;
    }
    // Fails unless nothing reached the error handler or an error report and no statement was
    // refused as malformed.
    void expectClean(const std::string &where, qsizetype from)
    {
        EXPECT_TRUE(exceptions.isEmpty()) << where << ": " << exceptions.join(u'|').toStdString();
        const QStringList reports = errorReports(from);
        EXPECT_TRUE(reports.isEmpty()) << where << ": " << reports.join(u'|').toStdString();
        const QStringList syntax = syntaxRefusals();
        EXPECT_TRUE(syntax.isEmpty()) << where << ": " << syntax.join(u'|').toStdString();
    }
    void expectUnchanged(const QStringList &before)
    {
        const QStringList changed = ChangedTables(before, TableDigests());
        EXPECT_TRUE(changed.isEmpty()) << "tables changed: " << changed.join(u' ').toStdString();
    }

    QStringList corpus;
    QTemporaryDir files;
};

using CommercialImports = ImportInjectionTest;
using StoresPosImports = ImportInjectionTest;

const QString SFinalizada = QStringLiteral("Importação finalizada!");
const QString SFormatoFornecedor =
    QStringLiteral("Arquivo não corresponde ao formato esperado ou informações já existem.");

// A valid CNPJ of its own for each `index`: twelve digits and the check digits that fit them.
QString CnpjOf(int index)
{
    const QString base = QStringLiteral("%1").arg(90000000 + index, 8, 10, QLatin1Char('0')) +
                         QStringLiteral("0001");
    for (int digits = 0; digits < 100; ++digits) {
        const QString cnpj = base + QStringLiteral("%1").arg(digits, 2, 10, QLatin1Char('0'));
        if (IsValidCNPJ(cnpj))
            return cnpj;
    }
    return {};
}

// Each text alone in one field of a line of its own: the lines whose fields pass the record's
// checks (texts within their columns, a valid CNPJ) are stored as written, the others are
// refused and counted in the report; a text as the code ends the import with the format message.
TEST_F(CommercialImports, SupplierFileFieldsAreStoredAsWritten)
{
    auto *form = openForm<TManFornecedor>("TManFornecedor");
    ASSERT_NE(form, nullptr);
    ShellSql(QStringLiteral("DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk >= 90000"));
    const QStringList before = TableDigests();
    const qsizetype first = presenter->records().size();

    QByteArray body;
    for (int i = 0; i < 8; ++i)
        body += "CABECALHO | " + QByteArray::number(i) + "\r\n";
    QList<QStringList> written; // code, legal name, trade name, document
    for (const QString &text : std::as_const(corpus)) {
        for (int field = 1; field <= 3; ++field) {
            const int index = int(written.size());
            QStringList row{QString::number(90000 + index), QStringLiteral("X"),
                            QStringLiteral("X"), CnpjOf(index)};
            row[field] = text;
            written << row;
            body += ToWindows1252(QString(u'|' + row.join(u'|') + u'|')) + "\r\n";
        }
    }
    presenter->pushFileName(writeFile(QStringLiteral("fornecedores.txt"), body));
    click(form->BtnImportar);
    letEventsRun();
    expectClean("fields", first);

    const int widths[] = {0, 50, 30};
    QList<QStringList> expected;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QStringList &row = written.at(i);
        bool fits = row[3] == CnpjOf(int(i));
        for (int field = 1; field <= 2; ++field)
            fits = fits && !row[field].trimmed().isEmpty() && row[field].size() <= widths[field];
        if (fits)
            expected << row;
    }
    ASSERT_FALSE(expected.isEmpty());
    const QStringList shown = messagesSince(first);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(
        SFinalizada + QStringLiteral("\nFornecedores importados: %1.\nLinhas recusadas: %2.\n")
                          .arg(expected.size())
                          .arg(written.size() - expected.size())))
        << shown.first().left(300).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(concat_ws(chr(31), tfor_fornecedor_pk, "
                                  "tfor_nome_razao, tfor_fantasia, tfor_num_documento), chr(30) "
                                  "ORDER BY tfor_fornecedor_pk) FROM tfor_fornecedor WHERE "
                                  "tfor_fornecedor_pk >= 90000")),
              expected);
    ShellSql(QStringLiteral("DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk >= 90000"));
    expectUnchanged(before);

    for (const QString &text : std::as_const(corpus)) {
        SCOPED_TRACE(text.left(60).toStdString());
        const qsizetype from = presenter->records().size();
        presenter->pushFileName(writeFile(QStringLiteral("codigo.txt"),
                                          body.left(body.indexOf("|90000|")) +
                                              ToWindows1252(QString(u'|' + text + u"|X|Y|Z|")) +
                                              "\r\n"));
        click(form->BtnImportar);
        letEventsRun();
        expectClean("code", from);
        EXPECT_EQ(messagesSince(from),
                  (QStringList{SFinalizada + QStringLiteral("\nFornecedores importados: 0."),
                               SFormatoFornecedor}));
    }
    expectUnchanged(before);
}

// Each text as a picture's file name, with the text as its bytes: the picture is stored byte for
// byte under the name's extension; the text as the extension is refused as a format.
TEST_F(CommercialImports, MerchandisePictureFileNamesAreNotSql)
{
    ShellSql(
        QStringLiteral("DELETE FROM tmer_mercadoria_imagem WHERE tmer_codigo_pri_fk_uk = 1002"));
    const WorkingFolder previews(files.path()); // the preview files go to the working folder
    auto *form = openForm<TManMercadoriaImagem>("TManMercadoriaImagem");
    ASSERT_NE(form, nullptr);
    const QStringList before = TableDigests();
    const qsizetype first = presenter->records().size();

    const auto leave = [&](QWidget *edit, const QString &text) {
        showActive(*window);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        letEventsRun();
    };
    click(form->BtnNovo);
    leave(form->EDT_MERCADORIA, QStringLiteral("1002"));
    leave(form->EDT_QTDE_IMAGENS, QString::number(corpus.size()));
    TNDBGrid *grid = form->GRD_IMAGENS;
    ASSERT_EQ(grid->model()->rowCount(), corpus.size());
    int column = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->ColumnField(c)->FieldName() == QLatin1String("IMAGEM"))
            column = c;
    ASSERT_GE(column, 0);
    const auto clickPicture = [&](int row, const QString &path) {
        presenter->pushFileName(path);
        const QModelIndex cell = grid->model()->index(row, column);
        grid->scrollTo(cell);
        showActive(*window);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        letEventsRun();
    };
    const QString SFormato = QStringLiteral("Formato de imagem incorreto. ");
    for (int row = 0; row < corpus.size(); ++row) {
        SCOPED_TRACE(corpus[row].left(60).toStdString());
        const QString name = FileNameOf(corpus[row], row);
        const QByteArray bytes = corpus[row].toUtf8();
        const qsizetype from = presenter->records().size();
        clickPicture(row, writeFile(QStringLiteral("ext/imagem.") + name, bytes));
        EXPECT_EQ(messagesSince(from), QStringList{SFormato});
        const qsizetype next = presenter->records().size();
        clickPicture(
            row,
            writeFile(QStringLiteral("png/%1/").arg(row) + name + QStringLiteral(".png"), bytes));
        EXPECT_EQ(messagesSince(next), QStringList{});
        expectClean("file name", from);
    }
    const qsizetype saved = presenter->records().size();
    click(form->BtnGravar);
    letEventsRun();
    expectClean("save", first);
    EXPECT_EQ(messagesSince(saved),
              QStringList{QStringLiteral("Os dados foram gravados com sucesso!")});

    QList<QStringList> expected;
    for (int row = 0; row < corpus.size(); ++row)
        expected << QStringList{QString::number(row + 1),
                                QString::fromLatin1(corpus[row].toUtf8().toHex()),
                                QStringLiteral(".png")};
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(concat_ws(chr(31), tmer_sequencia_uk, "
                                  "encode(tmer_imagem, 'hex'), tmer_formato_imagem), chr(30) "
                                  "ORDER BY tmer_sequencia_uk) FROM tmer_mercadoria_imagem WHERE "
                                  "tmer_codigo_pri_fk_uk = 1002")),
              expected);
    ShellSql(
        QStringLiteral("DELETE FROM tmer_mercadoria_imagem WHERE tmer_codigo_pri_fk_uk = 1002"));
    expectUnchanged(before);
}

// Each text as a PDV file's name and as its bytes: the file goes in under the name, its pieces
// rebuild the bytes; a name longer than the description's column is refused by the database
// with the form's failure message.
TEST_F(StoresPosImports, PdvFileNamesAndContentsAreStoredAsWritten)
{
    // The converter and its exchange files live beside the program.
    const QStringList exchange{QStringLiteral("inConvert64.txt"),
                               QStringLiteral("outConvert64.txt")};
    ASSERT_FALSE(FindFileIgnoringCase(ExePath(), QStringLiteral("base64dll.dll")).isEmpty());
    auto *form = openForm<TManPdvUtilitsFiles>("TManPdvUtilitsFiles");
    ASSERT_NE(form, nullptr);
    ShellSql(QStringLiteral("DELETE FROM tpdv_utilits_files WHERE tpdv_codigo >= 900000"));
    const QStringList before = TableDigests();
    const QString SInserido = QStringLiteral("Arquivo inserido com sucesso !");
    const QString SFalha = QStringLiteral("Não foi possível realizar a operação solicitada. ");

    int code = 900000;
    QList<QStringList> expected;
    for (qsizetype i = 0; i < corpus.size(); ++i) {
        const QString &text = corpus[i];
        SCOPED_TRACE(text.left(60).toStdString());
        const QString name = FileNameOf(text, i) + QStringLiteral(".bmp");
        const QByteArray bytes = text.toUtf8();
        const QString path = writeFile(QString::number(code) + u'/' + name, bytes);
        const qsizetype from = presenter->records().size();
        showActive(*window);
        click(form->FNewButton);
        typeInto(form->EDT_TPDV_CODIGO, QString::number(code));
        presenter->pushFileName(path);
        click(form->FLoadButton);
        EXPECT_EQ(form->EDT_TPDV_DESCRICAO->Text(), name);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        letEventsRun();
        expectClean("file", from);
        QStringList shown = messagesSince(from);
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_EQ(shown.first(), QStringLiteral("Os dados estão corretos ?"));
        shown.removeFirst();
        if (name.size() <= 100) {
            EXPECT_EQ(shown, QStringList{SInserido});
            expected << QStringList{QString::number(code), name, QStringLiteral(".bmp"),
                                    QString::fromLatin1(bytes.toHex())};
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().startsWith(SFalha)) << shown.first().toStdString();
            if (form->FCancelButton->isEnabled()) {
                presenter->answer(QStringLiteral("Sim"));
                click(form->FCancelButton);
            }
        }
        ++code;
    }
    for (const QString &file : exchange)
        QFile::remove(ExePath() + file);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT string_agg(concat_ws(chr(31), tpdv_codigo, tpdv_descricao, "
                  "tpdv_extensao, encode(decode(conteudo, 'base64'), 'hex')), chr(30) ORDER BY "
                  "tpdv_codigo) FROM (SELECT tpdv_codigo, tpdv_descricao, tpdv_extensao, "
                  "string_agg(tpdv_conteudo, '' ORDER BY tpdv_sequencia) AS conteudo FROM "
                  "tpdv_utilits_files WHERE tpdv_codigo >= 900000 GROUP BY 1, 2, 3) f")),
              expected);
    ShellSql(QStringLiteral("DELETE FROM tpdv_utilits_files WHERE tpdv_codigo >= 900000"));
    expectUnchanged(before);
}

// Each text as the folder of DBUPDATE.GDB and as its bytes: the archive in every store
// server's row unpacks to the bytes and carries its own digest.
TEST_F(StoresPosImports, DatabaseUpdateFromAnyFolderIsStoredAsWritten)
{
    ShellSql(QStringLiteral("DELETE FROM tsys_export_parametro"));
    const QStringList before = TableDigests();
    ShellSql(QStringLiteral(
        "INSERT INTO tsys_export_parametro (tsys_export_parametro_pk, tsys_dbupdate, "
        "tsys_dbupdate_data, tsys_dbupdate_md5, tsys_db_status, tsys_intervalo_leitura, "
        "tsys_diretorio_pdvdump) VALUES (1, 'velho', TIMESTAMP '2026-01-02 08:00:00', "
        "'MD5VELHO', 'N', 30, 'C:\\dump')"));
    const QString lastAudit = ShellValue(
        QStringLiteral("SELECT coalesce(max(tsys_usuario_audit_pk), 0) FROM tsys_usuario_audit"));
    auto *form = openForm<TManParamServPdvUpdate>("TManParamServPdvUpdate");
    ASSERT_NE(form, nullptr);
    const QString SConcluido = QStringLiteral("Processo concluído com sucesso.");
    int uploads = 0;

    for (qsizetype i = 0; i < corpus.size(); ++i) {
        const QString &text = corpus[i];
        SCOPED_TRACE(text.left(60).toStdString());
        const QByteArray bytes = text.toUtf8();
        const QString path =
            writeFile(FileNameOf(text, i) + QStringLiteral("/DBUPDATE.GDB"), bytes);
        const qsizetype from = presenter->records().size();
        showActive(*window);
        click(form->BtnNew);
        TypeText(form->EDT_FILE, path);
        presenter->answer(QStringLiteral("Sim"));
        click(form->BtnSave);
        ASSERT_TRUE(QTest::qWaitFor([&] { return messagesSince(from).size() >= 2; }, 60000));
        letEventsRun();
        expectClean("folder", from);
        EXPECT_EQ(messagesSince(from),
                  (QStringList{QStringLiteral("Os dados estão corretos?"), SConcluido}));
        const QList<QStringList> row =
            Rows(QStringLiteral("SELECT concat_ws(chr(31), tsys_db_status, "
                                "upper(md5(tsys_dbupdate)) = tsys_dbupdate_md5, "
                                "encode(tsys_dbupdate, 'base64')) FROM tsys_export_parametro"));
        ASSERT_EQ(row.size(), 1);
        ASSERT_EQ(row[0].size(), 3);
        EXPECT_EQ(row[0][0], QStringLiteral("S"));
        EXPECT_EQ(row[0][1], QStringLiteral("t"));
        const QString archive = files.filePath(QStringLiteral("DBUPDATE.ZIP"));
        QFile zip(archive);
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        zip.write(QByteArray::fromBase64(row[0][2].toLatin1()));
        zip.close();
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("-P"),
                                              QStringLiteral("kqrmtz5e"), archive});
        ASSERT_TRUE(unzip.waitForFinished(60000));
        EXPECT_EQ(unzip.readAllStandardOutput(), bytes);
        ++uploads;
    }
    // One audit entry per upload, written on purpose.
    const QString audit =
        QStringLiteral(" FROM tsys_usuario_audit WHERE tsys_usuario_audit_pk > ") + lastAudit;
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) || '|' || count(*) FILTER (WHERE "
                                        "tsys_tipo = 'A' AND tsys_objeto LIKE 'Usuário % "
                                        "atualizou a versão do banco de dados.')") +
                         audit),
              QStringLiteral("%1|%1").arg(uploads));
    ShellSql(QStringLiteral("DELETE") + audit);
    ShellSql(QStringLiteral("DELETE FROM tsys_export_parametro"));
    expectUnchanged(before);
}

// Each text as a remembered value of ParamsUser.Ini, proposed by the variables dialog and
// confirmed: the command's result shows the values as written, as a bound value and as a
// literal, and the file keeps them.
TEST_F(StoresPosImports, SqlToolRememberedValuesStayValues)
{
    const WorkingFolder remembered(files.path());
    WriteConsultaLogin(dir.path());
    const int user = System().Connection.SuperUserInfo.ID;
    const QStringList before = TableDigests();
    // A typed parameter stays bound; an untyped SELECT of it goes as a literal.
    ShellSql(QStringLiteral(
                 "DELETE FROM tlnk_comando_usuario WHERE tlnk_comando_fk_pk IN (9901, 9902);"
                 "DELETE FROM tsys_comando_sql WHERE tsys_comando_pk IN (9901, 9902);"
                 "INSERT INTO tsys_comando_sql VALUES "
                 "(9901, 'VALORES LIGADOS', 'INJ1', 'OBS', E'{ [ID= Primeiro]\\n  [NOME= "
                 "Segundo]\\n}\\nSELECT CAST(:ID AS text) AS id, CAST(:NOME AS text) AS nome'), "
                 "(9902, 'VALORES LITERAIS', 'INJ2', 'OBS', E'SELECT :ID AS id, :NOME AS nome');"
                 "INSERT INTO tlnk_comando_usuario VALUES (9901, %1), (9902, %1)")
                 .arg(user));
    auto *form = openForm<TMovExecucaoSQL>("TMovExecucaoSQL");
    ASSERT_NE(form, nullptr);

    for (const QString &key : {QStringLiteral("INJ1"), QStringLiteral("INJ2")}) {
        // The picker, filtered by the command's key.
        presenter->push([&](QWidget &w) {
            auto *picker = dynamic_cast<TMovExecucaoSQLSelecao *>(&w);
            ASSERT_NE(picker, nullptr);
            if (picker->CHK_CODIGO->isChecked())
                QTest::mouseClick(picker->CHK_CODIGO, Qt::LeftButton);
            if (!picker->CHK_IDENTIFICADOR->isChecked())
                QTest::mouseClick(picker->CHK_IDENTIFICADOR, Qt::LeftButton);
            picker->EDT_PESQUISA->setFocus();
            QTest::keyClicks(picker->EDT_PESQUISA, key);
            QTest::keyClick(picker->EDT_PESQUISA, Qt::Key_Return);
            picker->gridSQL->setFocus();
            QTest::keyClick(picker->gridSQL, Qt::Key_Return);
        });
        showActive(*window);
        click(form->FLoad);
        letEventsRun();
        ASSERT_TRUE(form->MemoSQL->Text().contains(QStringLiteral("AS nome")))
            << form->MemoSQL->Text().toStdString();

        for (qsizetype i = 0; i < corpus.size(); ++i) {
            const QString id = corpus[i];
            const QString nome = corpus[(i + 1) % corpus.size()];
            SCOPED_TRACE(key.toStdString() + " " + id.left(60).toStdString());
            QFile ini(files.filePath(QStringLiteral("ParamsUser.Ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(
                (QStringLiteral("ID=") + id + QStringLiteral("\nNOME=") + nome + u'\n').toUtf8());
            ini.close();
            QStringList proposed;
            presenter->push([&](QWidget &w) {
                auto *dialog = dynamic_cast<TMovExecucaoSQLParams *>(&w);
                ASSERT_NE(dialog, nullptr);
                TNQuery *rows = dialog->FParams;
                for (rows->First(); !rows->Eof(); rows->Next())
                    proposed << rows->FieldByName(QStringLiteral("VALUE1"))->AsString();
                QTest::mouseClick(dialog->FConfirm, Qt::LeftButton);
            });
            const qsizetype from = presenter->records().size();
            showActive(*window);
            form->gridResult->setFocus();
            QTest::keyClick(form->gridResult, Qt::Key_F8);
            letEventsRun();
            expectClean("value", from);
            EXPECT_EQ(messagesSince(from), QStringList{});
            EXPECT_EQ(proposed, (QStringList{id, nome}));
            ASSERT_TRUE(form->FExecute->Active());
            ASSERT_EQ(form->FExecute->RecordCount(), 1);
            form->FExecute->First();
            EXPECT_EQ(form->FExecute->Fields(0)->AsString(), id);
            EXPECT_EQ(form->FExecute->Fields(1)->AsString(), nome);
            ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(ini.readAll())
                          .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts),
                      (QStringList{QStringLiteral("ID=") + id, QStringLiteral("NOME=") + nome}));
        }
    }
    ShellSql(
        QStringLiteral("DELETE FROM tlnk_comando_usuario WHERE tlnk_comando_fk_pk IN (9901, 9902);"
                       "DELETE FROM tsys_comando_sql WHERE tsys_comando_pk IN (9901, 9902)"));
    expectUnchanged(before);
}

} // namespace
