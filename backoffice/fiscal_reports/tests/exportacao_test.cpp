#include "core/clock.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/report/tests/reportfixture.h"
#include "fiscal_reports/exportacao_ead.h"
#include "fiscal_reports/man_exportacao_dief.h"
#include "fiscal_reports/man_exportacao_nfa_ecf.h"
#include "fiscal_reports/man_exportacao_sintegra_erros.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "shell/modules/dm_system.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbselection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Follows a more exact message: the one for a period without data, or the one naming the file that
// could not be written.
const QString SNaoGerado = QStringLiteral("O Arquivo não foi gerado corretamente.");
const QString SSemDados = QStringLiteral("Não Existem dados no Período Informado.");

// The source tree: ZEMORA_SOURCE_DIR, else the one of this file.
QString sourceDir()
{
    // This file lies three folders below the root, in backoffice/fiscal_reports/tests, hence the
    // three steps up from its own folder.
    const QString root = qEnvironmentVariable("ZEMORA_SOURCE_DIR");
    return root.isEmpty()
               ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../..")
               : root;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed comparison
// in the test.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stand-in of an export procedure: its work tables emptied, then `body`.
QString fakeProcedure(const QString &name, const QString &body)
{
    // The two procedures differ in parameters and in the work table they fill. The parameter types
    // must match the existing procedure's: PostgreSQL would otherwise add an overload beside it
    // and not replace it. Any other name gets the second form.
    const bool redf = name == QLatin1String("pfis_processa_nf_alagoana");
    // The four values go in with one arg call, so a percent sign and digit inside `body` is not
    // taken for a placeholder. The body is pasted before END and must close its own statements
    // with a semicolon.
    return QStringLiteral("CREATE OR REPLACE PROCEDURE %1(pi_unidade numeric, pi_data_inicial "
                          "date, pi_data_final date, %2 INOUT po_retorno varchar) LANGUAGE "
                          "plpgsql AS $$ BEGIN DELETE FROM %3; DELETE FROM "
                          "rfis_exportacao_sintegra; %4 END $$;")
        .arg(name,
             redf ? QStringLiteral("pi_versao numeric, pi_lancamento varchar, pi_equipamentos "
                                   "varchar,")
                  : QStringLiteral("pi_lancamento char(1),"),
             redf ? QStringLiteral("rfis_nf_alagoana_ecf")
                  : QStringLiteral("rfis_processa_dief_ecf"),
             body);
}

// A key pair of this run: the key file as the program reads it (modulus and private exponent,
// 256 hexadecimal digits each) and the public key for openssl.
bool makeKeyPair(const QString &keyFile, const QString &publicPem)
{
    // The private key stays beside the key file as a PEM, from which the next two openssl calls
    // read.
    const QString pem = keyFile + QStringLiteral(".pem");
    QByteArray output;
    // Each call overwrites `output`, so after the chain it holds the text dump of the last one. If
    // openssl cannot be started, the wait returns false and the whole function fails.
    const auto run = [&output](const QStringList &args) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), args);
        const bool done = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
        output = openssl.readAllStandardOutput();
        return done;
    };
    // "modulus:", "publicExponent: ...", "privateExponent:", "prime1:" and their hex bytes.
    if (!run({QStringLiteral("genrsa"), QStringLiteral("-out"), pem, QStringLiteral("1024")}) ||
        !run({QStringLiteral("rsa"), QStringLiteral("-in"), pem, QStringLiteral("-pubout"),
              QStringLiteral("-out"), publicPem}) ||
        !run({QStringLiteral("rsa"), QStringLiteral("-in"), pem, QStringLiteral("-text"),
              QStringLiteral("-noout")}))
        return false;
    const QString text = QString::fromLatin1(output);
    const auto number = [&text](const QString &from, const QString &to) {
        // The search starts behind the label because the label's own letters, such as the d in
        // "modulus:", are hexadecimal digits and would survive the clean-up below.
        const qsizetype start = text.indexOf(from) + from.size();
        QString digits = text.mid(start, text.indexOf(to, start) - start);
        digits.remove(QRegularExpression(QStringLiteral("[^0-9a-fA-F]")));
        // A 1024-bit number has 256 digits, but openssl prints a 00 byte first when the top bit is
        // set: 258 digits lose two zeros here. A shorter private exponent is padded with zeros on
        // the left instead.
        while (digits.size() > 256 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return digits.toUpper().rightJustified(256, QLatin1Char('0'));
    };
    QFile file(keyFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(("; Key pair of this test run.\n" +
                number(QStringLiteral("modulus:"), QStringLiteral("publicExponent")) + "\n" +
                number(QStringLiteral("privateExponent:"), QStringLiteral("prime1")) + "\n")
                   .toLatin1());
    return file.error() == QFile::NoError;
}

// The forms are members and not locals of the tests, so that teardown can destroy them while the
// database and the working folder are still in place, even after a failed assertion has left the
// test early.
class ExportacaoTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // A fixed time makes whatever the export takes from the clock repeatable from run to run.
        Clock::setSource([] { return QDateTime(QDate(2024, 4, 2), QTime(9, 8, 7)); });
        // The program's folder: the key file in ../INI of the working folder.
        ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("INI")));
        ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("out")));
        // INI must exist by now, since the key file and its PEM are written there. The public key
        // goes one level up, where the signature checks pick it up.
        ASSERT_TRUE(makeKeyPair(work.filePath(QStringLiteral("INI/ChaveEAD.txt")),
                                work.filePath(QStringLiteral("publica.pem"))));
        // Saved before the change below, because teardown has to go back to it.
        previousDir = QDir::currentPath();
        QDir::setCurrent(work.filePath(QStringLiteral("bin")));
        // Codes 3 and 7 are the ones typed in the printer selection test, and BE0123 is the serial
        // number that the field width test expects in its error texts.
        ShellSql(QStringLiteral(
            "INSERT INTO tfis_equipamento_ecf VALUES "
            "(3, 'BE0123', NULL, 'ECF-IF', 1, NULL, '01.00.01', DATE '2023-01-02', '10:00:00', "
            "'N', NULL, 1, DATE '2023-02-01', '08:00:00'), "
            "(7, 'DA0777', NULL, 'ECF-MR', 3, NULL, '02.00', DATE '2023-01-02', '10:00:00', "
            "'N', NULL, 2, DATE '2023-02-01', '08:00:00')"));
    }
    void TearDown() override
    {
        // The forms go first, before the clock, the folder and the database rows they worked with
        // are changed back.
        redf.reset();
        dief.reset();
        // The folder is restored before the script below is read: a relative source root is
        // resolved against the current folder, and the temporary one would give a wrong path.
        QDir::setCurrent(previousDir);
        Clock::setSource({});
        ShellSql(QStringLiteral("DELETE FROM tfis_equipamento_ecf WHERE tfis_equipamento_ecf_pk "
                                "IN (3, 7)"));
        // The stand-ins as the schema has them.
        ShellSql(QString::fromUtf8(
            readAll(sourceDir() + QStringLiteral("/db/central/710_fis_ecf_exportacao.sql"))));
        FiscalReportsFixture::TearDown();
    }
    QString out(const QString &name = {}) const
    {
        // Without a name this gives the folder with its closing slash, the form in which it is
        // typed into the destination edit and put before the file names.
        return work.filePath(QStringLiteral("out/")) + name;
    }
    // Opens the form, sets its local parameters (folder, time option) and the period.
    template <class F>
    std::unique_ptr<F> open(const QString &className, const QString &folder,
                            const QString &start = QStringLiteral("01/03/2024"))
    {
        // A form that could not be opened is returned as null, and the calling test asserts on it.
        auto form = openRegistered<F>(className);
        if (!form)
            return form;
        // The folder and time edits are filled on panel 2. The button is clicked just when another
        // panel is in front, as a form may already come up there.
        if (form->CurrentPanel() != 2)
            click(form->FCustomButton);
        typeInto(form->EDT_DESTINO_ARQUIVO, folder);
        // With "N" no time is added, so a name ends in the year and month of the start date:
        // 01/03/2024 gives 202403.
        typeInto(form->EDT_ADD_HORA, QStringLiteral("N"));
        click(form->FSelectButton);
        typeInto(form->EDT_DATA_INICIAL, start);
        typeInto(form->EDT_DATA_FINAL, QStringLiteral("31/03/2024"));
        return form;
    }
    template <class F> void confirm(F *form)
    {
        // The answer has to be queued before the click, because the question is asked while the
        // click is being handled.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FConfirmButton);
        QCoreApplication::processEvents();
    }
    // The inconsistency list's header text and first message, closed with "Sair".
    void expectList(QString &header, QString &first)
    {
        // Queue this after the answer to the question and before the click, in the order the
        // dialogs appear; that is why tests expecting the list do not use confirm(). The strings
        // are captured by reference and must outlive the click. A different window fails the
        // assertion, which leaves just this handler.
        presenter->push([&header, &first](QWidget &w) {
            auto *list = dynamic_cast<TManExportacaoSintegraErros *>(&w);
            ASSERT_NE(list, nullptr);
            header = list->LBL_MENSAGEM->text();
            list->QRY_MSG_->First();
            first = list->QRY_MSG_->FieldByName(QStringLiteral("RFIS_MENSAGEM"))->AsString();
            click(list->BTN_SAIR);
        });
    }
    // Plain file names sorted by name, without folders, so tests can compare the whole list at
    // once.
    QStringList written() const { return QDir(out()).entryList(QDir::Files, QDir::Name); }

    // Removed with all it holds, the private key included, when the fixture is destroyed.
    QTemporaryDir work;
    QString previousDir;
    std::unique_ptr<TManExportacaoNFAECF> redf;
    std::unique_ptr<TManExportacaoDIEF> dief;
};

// The signature line checked with openssl: the digits as bytes, reversed, recovered with the
// public key, must give the padded block of the reversed MD5 of the file's digest text.
// Where a signed file's last line, "EAD" and 256 digits, begins (the digits may hold "EAD").
qsizetype signatureAt(const QByteArray &file)
{
    // The 261 bytes are 3 for "EAD", 256 digits and 2 for the line end: in a file of 283 bytes the
    // line begins at 22. A file that is shorter or lacks the line end gives -1.
    return file.endsWith("\r\n") && file.size() >= 261 ? file.size() - 261 : -1;
}

// Rebuilds the block that must have been signed and compares it with what the public key recovers.
// A failed assertion leaves this helper but not the calling test. The two work files in `folder`
// are overwritten by each call.
void expectSignatureValid(const QByteArray &file, const QString &publicKey, const QString &folder)
{
    const qsizetype ead = signatureAt(file);
    // Zero is refused as well as -1: it would mean a signature line with no content before it.
    ASSERT_GT(ead, 0);
    ASSERT_EQ(file.mid(ead, 3), QByteArrayLiteral("EAD"));
    const QByteArray body = file.left(ead);
    const QByteArray digits = file.mid(ead + 3, 256);
    ASSERT_EQ(file.mid(ead + 3 + 256), QByteArrayLiteral("\r\n"));
    QByteArray signature = QByteArray::fromHex(digits);
    ASSERT_EQ(signature.size(), 128);
    // The file holds the signature with its lowest byte first, while openssl expects the highest
    // byte first.
    std::reverse(signature.begin(), signature.end());
    const QString in = folder + QStringLiteral("/sig.bin");
    const QString rec = folder + QStringLiteral("/rec.bin");
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(signature);
    // Closed here so that the bytes are on disk before openssl opens the file.
    f.close();
    QProcess openssl;
    // With padding mode none openssl returns the raw 128 bytes and does not strip or check the
    // padding, so the padding itself can be compared below.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("pkeyutl"), QStringLiteral("-verifyrecover"),
                   QStringLiteral("-pubin"), QStringLiteral("-inkey"), publicKey,
                   QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:none"),
                   QStringLiteral("-in"), in, QStringLiteral("-out"), rec});
    ASSERT_TRUE(openssl.waitForFinished(10000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    // MD5 is taken twice: first over the content, giving 32 uppercase hexadecimal digits, then
    // over those digits as text. Lowercase digits would give another result.
    const QByteArray digestText =
        QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper();
    QByteArray md5 = QCryptographicHash::hash(digestText, QCryptographicHash::Md5);
    std::reverse(md5.begin(), md5.end());
    // The block is as long as the key: 2 + 109 + 1 + 16 = 128 bytes. The MD5 follows the zero byte
    // directly, with no algorithm identifier in between.
    const QByteArray expected =
        QByteArrayLiteral("\x00\x01") + QByteArray(109, '\xFF') + QByteArray(1, '\0') + md5;
    EXPECT_EQ(readAll(rec).toHex(), expected.toHex());
}

} // namespace

TEST_F(ExportacaoTest, FilesPerNumberExactAndSigned)
{
    // 350 characters in two different runs, so a record that is cut or wrapped does not match the
    // expected line.
    const QString long350 = QString(200, QLatin1Char('a')) + QString(150, QLatin1Char('b'));
    // The second column is the number that picks the file: 1 and 3 give two files. Within number 1
    // the E01 row comes last but must be written first, the ERR row must be left out, and the
    // first row carries a line break that must disappear.
    ShellSql(fakeProcedure(
        QStringLiteral("pfis_processa_nf_alagoana"),
        QStringLiteral("INSERT INTO rfis_nf_alagoana_ecf VALUES (1, 1, 'R02', 'A' || chr(13) || "
                       "chr(10) || 'B'), (2, 1, 'R02', 'AÇÃO'), (3, 1, 'ERR', 'erro'), "
                       "(4, 1, 'E01', 'CAB'), (5, 3, 'R02', '%1'); po_retorno := 'OK';")
            .arg(long350)));
    redf = open<TManExportacaoNFAECF>(QStringLiteral("TManExportacaoNFAECF"), out());
    ASSERT_NE(redf, nullptr);
    EXPECT_EQ(redf->EDT_DESTINO_ARQUIVO->Text(), out()) << "the folder keeps its case and its /";
    confirm(redf.get());
    const QString name1 = QStringLiteral("ECF_TD-REDF_01_202403_0001.TXT");
    const QString name3 = QStringLiteral("ECF_TD-REDF_01_202403_0003.TXT");
    ASSERT_EQ(written(), QStringList({name1, name3}));
    // The success message lists the full path of each file, separated by carriage returns.
    EXPECT_EQ(texts().last(), QStringLiteral("A Exportação foi realizada com sucesso!\r") +
                                  out(name1) + QLatin1Char('\r') + out(name3));

    const QByteArray file1 = readAll(out(name1));
    const QByteArray file3 = readAll(out(name3));
    // The accented letters come out as one byte each, C7 and C3, and not as the two bytes each
    // takes in UTF-8.
    EXPECT_EQ(file1.left(signatureAt(file1)),
              QByteArrayLiteral("E01CAB\r\nR02AB\r\nR02A\xC7\xC3O\r\n"));
    // The line that lost its line break named in the client's log, and no other.
    {
        QFile log(ClientLogFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString notes = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(notes.contains(QStringLiteral(" : Exportação fiscal: %1, linha 2: quebra de "
                                                  "linha removida do registro R02\n")
                                       .arg(out(name1))))
            << notes.toStdString();
        EXPECT_EQ(notes.count(QStringLiteral("Exportação fiscal: ")), 1) << notes.toStdString();
    }
    EXPECT_EQ(file3.left(signatureAt(file3)),
              QByteArrayLiteral("R02") + long350.toLatin1() + QByteArrayLiteral("\r\n"));
    for (const QByteArray &file : {file1, file3})
        expectSignatureValid(file, work.filePath(QStringLiteral("publica.pem")), work.path());
    // Cut at the signature line, so this compares the signatures alone and not the different
    // contents.
    EXPECT_NE(file1.mid(signatureAt(file1)), file3.mid(signatureAt(file3)));

    // Again: the same names overwritten with the same bytes.
    confirm(redf.get());
    EXPECT_EQ(written(), QStringList({name1, name3}));
    // The signed block has fixed padding and no random part, so equal content must give an equal
    // signature.
    EXPECT_EQ(readAll(out(name1)), file1);

    // One line changed: another signature.
    ShellSql(fakeProcedure(QStringLiteral("pfis_processa_nf_alagoana"),
                           QStringLiteral("INSERT INTO rfis_nf_alagoana_ecf VALUES "
                                          "(1, 1, 'R02', 'AB'), (2, 1, 'R02', 'ACAO'), "
                                          "(4, 1, 'E01', 'CAB'); po_retorno := 'OK';")));
    confirm(redf.get());
    // Row 1 now holds "AB", what the earlier one became without its line break, so the change in
    // file 1 is ACAO in place of the accented word.
    const QByteArray changed = readAll(out(name1));
    EXPECT_NE(changed.mid(signatureAt(changed)), file1.mid(signatureAt(file1)));
    expectSignatureValid(changed, work.filePath(QStringLiteral("publica.pem")), work.path());
}

TEST_F(ExportacaoTest, InconsistencyListWarnsOrStops)
{
    // Warnings only: the list with its first text, then the files.
    ShellSql(fakeProcedure(QStringLiteral("pfis_processa_nf_alagoana"),
                           QStringLiteral("INSERT INTO rfis_exportacao_sintegra VALUES "
                                          "(1, 0, 'aviso', 'A'); INSERT INTO rfis_nf_alagoana_ecf "
                                          "VALUES (1, 1, 'R02', 'X'); po_retorno := 'OK';")));
    // The row's last column decides: "A" is a warning that lets the files be written, "E" an error
    // that stops the export.
    redf = open<TManExportacaoNFAECF>(QStringLiteral("TManExportacaoNFAECF"), out());
    ASSERT_NE(redf, nullptr);
    QString header, first;
    // Written out without confirm(), since the list must be queued between the answer and the
    // click.
    presenter->answer(QStringLiteral("Sim"));
    expectList(header, first);
    click(redf->FConfirmButton);
    EXPECT_EQ(header, QStringLiteral("O Processo foi concluído, mas foram encontradas algumas "
                                     "Inconsistências que deveram ser corrigidas."));
    EXPECT_EQ(first, QStringLiteral("aviso"));
    EXPECT_EQ(written().size(), 1);

    // One error among warnings: the second text, no file.
    QFile::remove(out(written().value(0)));
    ShellSql(fakeProcedure(QStringLiteral("pfis_processa_nf_alagoana"),
                           QStringLiteral("INSERT INTO rfis_exportacao_sintegra VALUES "
                                          "(1, 0, 'aviso', 'A'), (2, 0, 'erro', 'E'); "
                                          "INSERT INTO rfis_nf_alagoana_ecf VALUES "
                                          "(1, 1, 'R02', 'X'); po_retorno := 'OK';")));
    presenter->answer(QStringLiteral("Sim"));
    expectList(header, first);
    click(redf->FConfirmButton);
    EXPECT_EQ(header, QStringLiteral("O Processo só poderá ser concluído após as Inconsistências "
                                     "serem corrigidas."));
    EXPECT_EQ(texts().last(), QStringLiteral("O Processo não foi concluído corretamente."));
    // The first run's file was deleted above, so an empty folder proves that the second run wrote
    // nothing.
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(ExportacaoTest, ProcedureAnswersAndTheirMessages)
{
    struct Case
    {
        const char *procedure, *answer;
        QStringList messages;
    };
    // The same answer leads to different messages: without data the first form adds that the file
    // was not generated, the second stops at the data message.
    const Case cases[] = {
        {"pfis_processa_nf_alagoana",
         "ERRO",
         {QStringLiteral("Ocorreu Algum Problema no Processo.")}},
        {"pfis_processa_nf_alagoana", "NO_DATA_FOUND", {SSemDados, SNaoGerado}},
        {"pfis_processa_dief", "NO_DATA_FOUND", {SSemDados}},
        {"pfis_processa_dief", "ERRO", {QStringLiteral("Ocorreu Algum Problema no Processo.")}},
    };
    redf = open<TManExportacaoNFAECF>(QStringLiteral("TManExportacaoNFAECF"), out());
    dief = open<TManExportacaoDIEF>(QStringLiteral("TManExportacaoDIEF"), out());
    ASSERT_NE(redf, nullptr);
    ASSERT_NE(dief, nullptr);
    for (const Case &c : cases) {
        const QString name = QLatin1String(c.procedure);
        ShellSql(fakeProcedure(name, QStringLiteral("po_retorno := '%1';").arg(c.answer)));
        // texts() keeps growing through the test, so each case looks just at what was added after
        // this point.
        const qsizetype before = texts().size();
        if (name == QLatin1String("pfis_processa_dief")) {
            // Both forms stay open through the loop; the one under test is brought to the front
            // before its button is clicked.
            showActive(*dief);
            confirm(dief.get());
        } else {
            showActive(*redf);
            confirm(redf.get());
        }
        // The confirmation question, then the messages.
        EXPECT_EQ(texts().mid(before + 1), c.messages) << c.procedure << " " << c.answer;
    }
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(ExportacaoTest, SelectedPrintersReachTheProcedureAsNumbers)
{
    // The stand-in reports the list it received as a warning.
    ShellSql(fakeProcedure(QStringLiteral("pfis_processa_nf_alagoana"),
                           QStringLiteral("INSERT INTO rfis_exportacao_sintegra VALUES "
                                          "(1, 0, pi_equipamentos || '|' || "
                                          "array_to_string(string_to_array(pi_equipamentos, "
                                          "',')::int[], '+'), 'A'); po_retorno := 'NO_DATA_FOUND';"
                                          "IF pi_equipamentos <> '' THEN po_retorno := 'OK'; "
                                          "END IF;")));
    redf = open<TManExportacaoNFAECF>(QStringLiteral("TManExportacaoNFAECF"), out());
    ASSERT_NE(redf, nullptr);
    typeInto(named<TNTagEdit>(redf, "EDT_SELECAO_EQUIPAMENTO"), QStringLiteral("S"));
    // Leaving the edit with Tab makes the choice take effect before the form is confirmed.
    QTest::keyClick(named<TNTagEdit>(redf, "EDT_SELECAO_EQUIPAMENTO"), Qt::Key_Tab);
    presenter->answer(QStringLiteral("Sim"));
    click(redf->FConfirmButton);
    // "S" with no printer picked is stopped with a message, and the focus goes to the edit where a
    // code can be typed.
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum Equipamento de ECF foi selecionado."));
    EXPECT_EQ(redf->focusWidget(), named<TNKeyEdit>(redf, "EDT_EQUIPAMENTO"));

    // Codes are entered one at a time: leaving the edit validates the code and adds it to the
    // selection.
    for (const QString &code : {QStringLiteral("3"), QStringLiteral("7")}) {
        typeInto(named<TNKeyEdit>(redf, "EDT_EQUIPAMENTO"), code);
        QTest::keyClick(named<TNKeyEdit>(redf, "EDT_EQUIPAMENTO"), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QString header, first;
    presenter->answer(QStringLiteral("Sim"));
    expectList(header, first);
    click(redf->FConfirmButton);
    // Left of the bar is the list as received, right of it the same list cast to int[] and joined
    // with plus signs. The cast would fail on quoted or non-numeric codes.
    EXPECT_EQ(first, QStringLiteral("3,7|3+7"));
}

TEST_F(ExportacaoTest, FolderChecksAndWriteFailure)
{
    redf = open<TManExportacaoNFAECF>(QStringLiteral("TManExportacaoNFAECF"), out());
    ASSERT_NE(redf, nullptr);
    // A folder that does not exist.
    click(redf->FCustomButton);
    // The folder is checked when the edit is left, so the message comes before any export is
    // started.
    typeInto(redf->EDT_DESTINO_ARQUIVO, work.filePath(QStringLiteral("missing")));
    QTest::keyClick(redf->EDT_DESTINO_ARQUIVO, Qt::Key_Tab);
    EXPECT_EQ(texts().last(), QStringLiteral("Diretório não Encontrado."));
    // The valid folder is put back first, so that the export below fails on the file and not on
    // the folder.
    typeInto(redf->EDT_DESTINO_ARQUIVO, out());
    click(redf->FSelectButton);

    // A folder where file 3 goes: file 1 stays, the write error and then the failure.
    ShellSql(fakeProcedure(QStringLiteral("pfis_processa_nf_alagoana"),
                           QStringLiteral("INSERT INTO rfis_nf_alagoana_ecf VALUES "
                                          "(1, 1, 'R02', 'X'), (2, 3, 'R02', 'Y'); "
                                          "po_retorno := 'OK';")));
    const QString name3 = QStringLiteral("ECF_TD-REDF_01_202403_0003.TXT");
    // A folder with the file's own name makes opening it for writing fail for any user, which file
    // permissions would not do for an administrator.
    ASSERT_TRUE(QDir(out()).mkdir(name3));
    const qsizetype before = texts().size();
    confirm(redf.get());
    // One is added to skip the confirmation question, leaving the write error and the general
    // failure.
    const QStringList shown = texts().mid(before + 1);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(
        shown.at(0).startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + out(name3)))
        << shown.at(0).toStdString();
    EXPECT_EQ(shown.at(1), SNaoGerado);
    // Files are written one after another and a later failure does not take back the earlier ones.
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("ECF_TD-REDF_01_202403_0001.TXT"))));
}

TEST_F(ExportacaoTest, FileNamesByUnitStartAndTime)
{
    struct Case
    {
        int unit;
        QDate start;
        bool addTime;
        QString name;
    };
    // The unit has at least two digits, so 5 becomes 05 while 123 is kept whole. The time follows
    // the month directly: 09:08:07 adds 090807.
    const Case cases[] = {
        {5, QDate(2024, 1, 15), false, QStringLiteral("/f/ECF_TD-REDF_05_202401")},
        {5, QDate(2024, 1, 15), true, QStringLiteral("/f/ECF_TD-REDF_05_202401090807")},
        {123, QDate(1899, 12, 30), false, QStringLiteral("/f/ECF_TD-REDF_123_189912")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportBaseName(QStringLiteral("/f/"), c.unit, c.start, c.addTime, QTime(9, 8, 7)),
                  c.name);

    // An empty start reaches the procedure and the name as the zero date.
    ShellSql(fakeProcedure(QStringLiteral("pfis_processa_dief"),
                           QStringLiteral("INSERT INTO rfis_processa_dief_ecf VALUES (1, 1, 'R02', "
                                          "to_char(pi_data_inicial, 'DD/MM/YYYY')); "
                                          "po_retorno := 'OK';")));
    // The empty string replaces the default start date, so the edit is left without a date when
    // the form is confirmed.
    dief = open<TManExportacaoDIEF>(QStringLiteral("TManExportacaoDIEF"), out(), QString());
    ASSERT_NE(dief, nullptr);
    confirm(dief.get());
    ASSERT_EQ(written(), QStringList({QStringLiteral("ECF_TD-REDF_01_189912_0001.TXT")}));
    // The record type R02 is followed directly by the date 30/12/1899, the day the procedure
    // received for the empty start.
    EXPECT_TRUE(readAll(out(written().at(0))).startsWith("R0230/12/1899\r\n"));
}

TEST_F(ExportacaoTest, InconsistencyPrintCutsLongMessages)
{
    TNSession &session = DM_SYSTEM->DBSession;
    session.ExecSQL(QStringLiteral("DELETE FROM rfis_exportacao_sintegra"));
    // 117 + 117 + 6 = 240 characters: two print lines of 117 each, and six x's that must not be
    // printed.
    const QString message =
        QString(117, QLatin1Char('m')) + QString(117, QLatin1Char('n')) + QStringLiteral("xxxxxx");
    session.ExecSQL(QStringLiteral("INSERT INTO rfis_exportacao_sintegra VALUES (12, 3, :M, 'E')"),
                    {{QStringLiteral("M"), message}});
    TManExportacaoSintegraErros list;
    // The form is a local object here and not opened through openRegistered, so this step is
    // called by hand before it is used.
    list.AfterConstruction();
    list.Unit = 3; // the unit the run reported, not the logged one
    ASSERT_TRUE(list.OpenList());
    EXPECT_EQ(list.ErrorCount(), 1);
    RecordingHost host;
    host.answer = true;
    host.confirmDialog = true;
    // The host answers the print dialog itself and sends the output to a file the test can read.
    host.dialogInfo.destination = 1;
    host.dialogInfo.outputFile = out(QStringLiteral("lista.prn"));
    TNTextReport::setHost(&host);
    list.FReport->PrintTarget = ptDialog;
    list.BtnImprimirClick();
    // The host is a local object, so the report class must let go of the pointer before the test
    // ends.
    TNTextReport::setHost(nullptr);
    const QString text = QString::fromLatin1(
        PreviewText(readAll(out(QStringLiteral("lista.prn"))), list.FReport->PrinterCodes()));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Form feeds, carriage returns and trailing blanks are dropped so that whole lines can be
        // compared exactly.
        line.remove(QLatin1Char('\r')).remove(QLatin1Char('\f'));
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines << line;
    }
    const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("^E  12 .*")));
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_EQ(lines.at(at), QStringLiteral("E  12      3      ") + QString(117, QLatin1Char('m')));
    EXPECT_EQ(lines.at(at + 1).trimmed(), QString(117, QLatin1Char('n')));
    // The message's second line starts below its first: the columns before it take 1 + 2 + 2 + 6 +
    // 1 + 6 = 18 characters, counted from zero.
    EXPECT_EQ(lines.at(at + 1).indexOf(QLatin1Char('n')), 18);
    // This holds for the whole print, headings included, so a heading text with a small x would
    // break it.
    EXPECT_FALSE(text.contains(QLatin1Char('x')));
    EXPECT_TRUE(text.contains(QStringLiteral("Total de Registro. 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("LOJA NORTE - "))) << text.toStdString();
    session.ExecSQL(QStringLiteral("DELETE FROM rfis_exportacao_sintegra"));
}

// The key pair published with the tests signs nothing: the export stops with its message and
// writes no file.
TEST_F(ExportacaoTest, ThePublishedTestKeyIsRefused)
{
    const QString published =
        sourceDir() +
        QStringLiteral("/backoffice/fiscal_reports/tests/keys/ChaveEAD_publicada.txt");
    // The modulus is the first line that begins with 256 hexadecimal digits, which skips any other
    // text in the file. The second member is left empty: the modulus alone must be enough to
    // recognise the key.
    EXPECT_TRUE(
        IsPublishedEadKey(TEadKey{QString::fromLatin1(readAll(published))
                                      .split(QLatin1Char('\n'))
                                      .filter(QRegularExpression(QStringLiteral("^[0-9A-F]{256}")))
                                      .value(0)
                                      .trimmed(),
                                  {}}));
    const QString keyFile = work.filePath(QStringLiteral("INI/ChaveEAD.txt"));
    // The counter-check: the pair generated for this run must be read and not be taken for the
    // published one.
    EXPECT_FALSE(IsPublishedEadKey(ReadEadKey(keyFile)));
    // QFile::copy does not overwrite an existing file, so the generated key has to be removed
    // first.
    QFile::remove(keyFile);
    ASSERT_TRUE(QFile::copy(published, keyFile));
    try {
        ReadEadKey(keyFile);
        // Reached when no exception was thrown, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << "the published key was read";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("chave de testes")))
            << e.what();
    }

    ShellSql(fakeProcedure(QStringLiteral("pfis_processa_nf_alagoana"),
                           QStringLiteral("INSERT INTO rfis_nf_alagoana_ecf VALUES "
                                          "(1, 1, 'R02', 'X'); po_retorno := 'OK';")));
    redf = open<TManExportacaoNFAECF>(QStringLiteral("TManExportacaoNFAECF"), out());
    ASSERT_NE(redf, nullptr);
    const qsizetype before = texts().size();
    confirm(redf.get());
    // The question is kept in this list, as the check below counts just the messages that mention
    // the test key.
    const QStringList shown = texts().mid(before);
    EXPECT_TRUE(shown.filter(QStringLiteral("chave de testes")).size() == 1)
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(written(), QStringList());
}

// A character outside the code page, one outside the BMP among them, is one '?' of the record.
TEST_F(ExportacaoTest, RecordsKeepTheirWidthWithCharactersOutsideTheCodePage)
{
    ShellSql(fakeProcedure(QStringLiteral("pfis_processa_nf_alagoana"),
                           QStringLiteral("INSERT INTO rfis_nf_alagoana_ecf VALUES (1, 1, 'R02', "
                                          "'A' || chr(128512) || 'B' || chr(20013) || 'C'); "
                                          "po_retorno := 'OK';")));
    redf = open<TManExportacaoNFAECF>(QStringLiteral("TManExportacaoNFAECF"), out());
    ASSERT_NE(redf, nullptr);
    confirm(redf.get());
    const QString name = QStringLiteral("ECF_TD-REDF_01_202403_0001.TXT");
    ASSERT_EQ(written(), QStringList{name});
    const QByteArray file = readAll(out(name));
    // Character 128512 takes two UTF-16 units in a QString and 20013 takes one, yet each must
    // become a single question mark; otherwise the later columns of the record would shift.
    EXPECT_EQ(file.left(signatureAt(file)), QByteArrayLiteral("R02A?B?C\r\n"));
    expectSignatureValid(file, work.filePath(QStringLiteral("publica.pem")), work.path());
}

// The state files' figures fill fixed fields: the widest gross sale its field holds is written
// whole; a wider one, or one below zero, is named as an error and no file is written, never cut.
TEST_F(ExportacaoTest, AFigureWiderThanItsFieldStopsTheExport)
{
    struct Case
    {
        const char *gross, *error;
    };
    // The field holds the amount without its point: 999999999999.99 gives exactly 14 digits,
    // 1000000000000.00 would need 15, and a negative amount has no place for its sign.
    const Case cases[] = {
        {"999999999999.99", nullptr},
        {"1000000000000.00", "ECF BE0123, redução Z 12 de 03/03/2024: venda bruta 1000000000000.00 "
                             "não cabe no campo de 14 dígitos"},
        {"-0.01", "ECF BE0123, redução Z 12 de 03/03/2024: venda bruta -0.01 não cabe no campo "
                  "de 14 dígitos"},
    };
    redf = open<TManExportacaoNFAECF>(QStringLiteral("TManExportacaoNFAECF"), out());
    ASSERT_NE(redf, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gross);
        // Reduction 12 is the one the expected error texts name, and the same row is changed again
        // for each case.
        ShellSql(QStringLiteral("UPDATE tfis_registro60m SET tfis_venda_bruta = %1 WHERE "
                                "tfis_contador_reducao_z = 12")
                     .arg(QLatin1String(c.gross)));
        // Files of the previous case are removed, so that the checks below see what this case
        // wrote.
        for (const QString &name : written())
            QFile::remove(out(name));
        QString header, first;
        // A case with an error opens the inconsistency list, which must be queued before the
        // click; the other goes straight through.
        if (c.error) {
            presenter->answer(QStringLiteral("Sim"));
            expectList(header, first);
            click(redf->FConfirmButton);
        } else {
            confirm(redf.get());
        }
        if (!c.error) {
            ASSERT_EQ(written().size(), 1);
            // All 14 digits must stand together in the file, without the decimal point.
            EXPECT_TRUE(readAll(out(written()[0])).contains("99999999999999"));
            continue;
        }
        EXPECT_EQ(header, QStringLiteral("O Processo só poderá ser concluído após as "
                                         "Inconsistências serem corrigidas."));
        EXPECT_EQ(first, QString::fromUtf8(c.error));
        EXPECT_TRUE(written().isEmpty());
    }
}
