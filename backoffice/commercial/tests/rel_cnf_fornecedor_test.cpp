/*
 * Checks the supplier listing from the choices on its form to the lines it prints. The fixture
 * cuts the supplier table down to three known rows, fixes the clock and registers a host that
 * captures preview pages as text, and then opens the form. The tests type choices, confirm, and
 * compare the captured lines. The report host is set through a static call, so it outlives a
 * single form: it is set before the form opens and cleared after the form is gone.
 */
#include "commercial/rel_cnf_fornecedor.h"
#include "commercial/tests/commercialfixture.h"
#include "commercial/tests/reportcapture.h"
#include "core/clock.h"
#include "testsupport/testenv.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class RelCnfFornecedorTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The link rows go first, so that none still refers to a supplier when that supplier is
        // deleted. Exact lists of codes can be expected afterwards, because 100, 200 and 12345 are
        // all that is left.
        ShellSql(QStringLiteral(
            "DELETE FROM tlnk_fornecedor_unidade WHERE tlnk_fornecedor_fk_pk NOT IN (100, 200, "
            "12345);"
            "DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk NOT IN (100, 200, 12345)"));
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 10), QTime(17, 52, 14)); });
        host.answer = true; // no printer installed: go on
        TNTextReport::setHost(&host);
        form = openRegistered<TRelCnfFornecedor>(QStringLiteral("TRelCnfFornecedor"));
        ASSERT_NE(form, nullptr);
        // Preview sends the pages to the capturing host, where the tests read them as text.
        form->FReport->PrintTarget = ptPreview;
    }
    void TearDown() override
    {
        // The form and its report go before the host is unregistered, and the host is a member of
        // this fixture, so the registered pointer must be cleared before the fixture dies.
        form.reset();
        TNTextReport::setHost(nullptr);
        CommercialFixture::TearDown();
    }
    // The code column of the printed detail lines.
    QStringList printedCodes() const
    {
        QStringList codes;
        const QStringList lines = host.text().split(QLatin1Char('\n'));
        qsizetype caption = 0;
        // Without a caption the search stops at the end of the text, the second loop does not run,
        // and the result is an empty list.
        while (caption < lines.size() && !lines.at(caption).startsWith(QStringLiteral("Código")))
            ++caption;
        // The + 2 steps over the caption and the rule below it. Codes are right-aligned in ten
        // columns, so "       100 DISTRIBUIDORA" gives "100".
        for (qsizetype i = caption + 2; i < lines.size() && !lines.at(i).startsWith("---"); ++i)
            codes << lines.at(i).left(10).trimmed();
        return codes;
    }

    PageCaptureHost host;
    std::unique_ptr<TRelCnfFornecedor> form;
};

} // namespace

TEST_F(RelCnfFornecedorTest, ChosenSuppliersOnlyAndAnEmptyChoiceRefused)
{
    EXPECT_EQ(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_FORNECEDOR")->Text(), QStringLiteral("T"));
    EXPECT_FALSE(named<TNPanel>(form, "PNL_FORNECEDOR")->isEnabled()) << "collapsed for T";

    typeInto(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_FORNECEDOR"), QStringLiteral("S"));
    EXPECT_TRUE(named<TNPanel>(form, "PNL_FORNECEDOR")->isEnabled());
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum Fornecedor foi selecionado."));
    EXPECT_EQ(form->focusWidget(), named<TNKeyEdit>(form, "EDT_FORNECEDOR"));
    EXPECT_EQ(host.previews, 0);

    // Codes typed and left join the selection; an unknown one is refused and not added.
    for (const QString &code :
         {QStringLiteral("12345"), QStringLiteral("777"), QStringLiteral("200")}) {
        typeInto(named<TNKeyEdit>(form, "EDT_FORNECEDOR"), code);
        QTest::keyClick(named<TNKeyEdit>(form, "EDT_FORNECEDOR"), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // The list keeps the order of typing, with 777 left out, while the printed order checked below
    // is by number: 200 comes before 12345, which a comparison as text would turn round.
    EXPECT_EQ(named<TNDBSelection>(form, "DBS_FORNECEDOR")->GetValueList(),
              QStringLiteral("'12345','200'"));

    presenter->answer(QStringLiteral("Sim"));
    click(form->FConfirmButton);
    ASSERT_EQ(host.previews, 1);
    EXPECT_EQ(printedCodes(), QStringList({QStringLiteral("200"), QStringLiteral("12345")}));

    // Back to "T": every supplier, by code.
    host.pages.clear();
    // The captured pages were dropped just before, so the codes read next can come from this
    // second print alone.
    typeInto(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_FORNECEDOR"), QStringLiteral("T"));
    EXPECT_FALSE(named<TNPanel>(form, "PNL_FORNECEDOR")->isEnabled());
    presenter->answer(QStringLiteral("Sim"));
    click(form->FConfirmButton);
    EXPECT_EQ(printedCodes(),
              QStringList({QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("12345")}));
}

TEST_F(RelCnfFornecedorTest, InstalledPrinterIniGivesOneLinePerRowAndColumnsKeptApart)
{
    // The Printer.ini the install of scripts/run.sh holds, where the report reads it.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    ASSERT_TRUE(QFile::copy(TestEnv::sourceDir() + QStringLiteral("/backoffice/app/Printer.ini"),
                            bin.filePath(QStringLiteral("Printer.ini"))));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(bin.path()));
    // Restores the working folder on each way out, a failed ASSERT included. It is declared after
    // the temporary folder and so is destroyed before it: the process has left that folder by the
    // time it is removed.
    struct Restore
    {
        QString folder;
        ~Restore() { QDir::setCurrent(folder); }
    } restore{previous};

    // Names as long as their columns take: 50 and 30 characters.
    const QString name = QStringLiteral("DISTRIBUIDORA DE PRODUTOS ALIMENTICIOS OMEGA LTDA.");
    const QString tradeName = QStringLiteral("OMEGA ALIMENTOS DISTRIBUIDORA");
    ASSERT_EQ(name.size(), 50);
    // Declared ahead of the INSERT, so that supplier 300 is deleted even when an ASSERT ends the
    // test early.
    struct Remove
    {
        ~Remove()
        {
            ShellSql(QStringLiteral("DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk = 300"));
        }
    } remove;
    ShellSql(QStringLiteral("INSERT INTO tfor_fornecedor (tfor_fornecedor_pk, tfor_nome_razao, "
                            "tfor_fantasia, tfor_num_documento) VALUES (300, '%1', '%2', "
                            "'11222333000181')")
                 .arg(name, tradeName));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FConfirmButton);
    ASSERT_EQ(host.previews, 1);
    EXPECT_EQ(form->FReport->PrinterCodes().printerName, QStringLiteral("Demo"));

    const QStringList lines = host.text().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 10) << qPrintable(host.text());
    // The whole line must match, so a caption that is wrapped, shifted or joined to another line
    // gives -1 and stops the test here.
    const qsizetype caption = lines.indexOf(QStringLiteral(
        "Código     Razao Social                            Fantasia                   CNPJ"));
    ASSERT_GE(caption, 0) << qPrintable(host.text());
    // Both names of supplier 300 are cut to leave one blank before the next column: code 10,
    // blank, name 39, blank, trade name 26, blank, then 14 digits, 92 characters in all. The third
    // place also shows the numeric order, 300 standing between 200 and 12345.
    EXPECT_EQ(lines.mid(caption + 2, 4),
              QStringList({QStringLiteral("       100 DISTRIBUIDORA ALFA LTDA                 "
                                          "ALFA                       11444777000161"),
                           QStringLiteral("       200 INDUSTRIA BETA SA                       "
                                          "BETA                       04252011000110"),
                           QStringLiteral("       300 ") + name.left(39) + QLatin1Char(' ') +
                               tradeName.left(26) + QStringLiteral(" 11222333000181"),
                           QStringLiteral("     12345 COMERCIAL GAMA LTDA                     "
                                          "GAMA                       60701190000104")}));
}
