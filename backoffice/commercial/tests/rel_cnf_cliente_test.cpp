/*
 * Runs the customer listing against a fixed set of five customers and checks the printed text, the
 * selection rules and the column widths. SetUp trims the tables, fixes the clock, installs a host
 * that captures the pages and opens the form. A test then sets the filters, calls confirm() and
 * reads the pages through host.text() or, reduced to unit and code, through printed(). The host is
 * registered for the report class as a whole, so TearDown has to take it out again.
 */
#include "commercial/rel_cnf_cliente.h"
#include "commercial/tests/commercialfixture.h"
#include "commercial/tests/reportcapture.h"
#include "core/clock.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/prefs/nlogcontrol.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

class RelCnfClienteTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The links are deleted before the customers they refer to, so at no point does a link
        // name a missing customer.
        ShellSql(QStringLiteral(
            "DELETE FROM tlnk_cliente_condicao WHERE tlnk_cliente_fk_pk NOT IN (10017, 10026, "
            "10035, 1234567893, 10053);"
            "DELETE FROM tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk NOT IN (10017, 10026, "
            "10035, 1234567893, 10053);"
            "DELETE FROM tcli_cliente WHERE tcli_cliente_pk NOT IN (10017, 10026, 10035, "
            "1234567893, 10053)"));
        // A fixed time keeps whatever the report takes from the clock the same in each run, as a
        // comparison with a stored text needs.
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 10), QTime(17, 52, 14)); });
        host.answer = true; // no printer installed: go on
        TNTextReport::setHost(&host);
        open();
    }
    void TearDown() override
    {
        // The form goes before the host is taken out, so its report still has a host for as long
        // as it exists.
        form.reset();
        TNTextReport::setHost(nullptr);
        CommercialFixture::TearDown();
    }
    void open()
    {
        form = openRegistered<TRelCnfCliente>(QStringLiteral("TRelCnfCliente"));
        ASSERT_NE(form, nullptr);
        if (form->CurrentPanel() == 2) { // first use: the local parameter's default is kept
            EXPECT_EQ(form->EDT_ATIVO_INATIVO->Text(), QStringLiteral("A"));
            form->FLG_->SaveValues();
            // With the values saved, a second form is expected to start on panel 0, the page the
            // tests work on. The old one is destroyed before its successor is built.
            form.reset();
            form = openRegistered<TRelCnfCliente>(QStringLiteral("TRelCnfCliente"));
        }
        ASSERT_EQ(form->CurrentPanel(), 0);
        // In preview the pages reach the capturing host, which also counts them as a preview.
        form->FReport->PrintTarget = ptPreview;
    }
    void confirm()
    {
        // Drops the pages of an earlier run, so host.text() holds the new one alone. A test may
        // therefore confirm several times.
        host.pages.clear();
        presenter->answer(QStringLiteral("Sim"));
        click(form->FConfirmButton);
    }
    // "unit:code" of the printed detail lines.
    QStringList printed() const
    {
        QStringList rows;
        const QStringList lines = host.text().split(QLatin1Char('\n'));
        // Looks for the column caption, the first line that begins with "UN ". If there is none,
        // caption ends at the number of lines, the loop below does not run and the result is
        // empty.
        qsizetype caption = 0;
        while (caption < lines.size() && !lines.at(caption).startsWith(QStringLiteral("UN ")))
            ++caption;
        // The details start two lines below the caption and end at the first empty line. The unit
        // is read from the first two characters and the code from the ten that start at position
        // 3, so " 1 10099      " becomes "1:10099".
        for (qsizetype i = caption + 2; i < lines.size() && !lines.at(i).isEmpty(); ++i)
            rows << lines.at(i).left(2).trimmed() + QLatin1Char(':') +
                        lines.at(i).mid(3, 10).trimmed();
        return rows;
    }
    void choose(TNKeyEdit *edit, const QString &code)
    {
        typeInto(edit, code);
        // Leaving the edit is what moves the typed code into the selection; typing alone does not.
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    // Declared before the form, so it is destroyed after it.
    PageCaptureHost host;
    std::unique_ptr<TRelCnfCliente> form;
};

} // namespace

TEST_F(RelCnfClienteTest, ListingByUnitAndName)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Relatório de Conferência de Clientes"));
    EXPECT_EQ(form->EDT_ORDEM->Text(), QStringLiteral("1"));
    click(form->FDefaultButton);
    typeInto(form->EDT_ORDEM, QStringLiteral("6"));
    click(form->FSelectButton);
    confirm();
    ASSERT_EQ(host.previews, 1);
    // With the variable unset, the path would begin at the root directory and the open below would
    // fail the test.
    QFile golden(QString::fromLocal8Bit(qgetenv("ZEMORA_SOURCE_DIR")) +
                 QStringLiteral("/backoffice/commercial/tests/golden/rel_cnf_cliente.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Compares the text as a whole, so a moved column, a blank or a line break counts as a
    // difference.
    EXPECT_EQ(host.text(), QString::fromUtf8(golden.readAll()));
}

TEST_F(RelCnfClienteTest, ChosenUnitsAndCustomers)
{
    // The customer edit takes a ten-digit code; customers are chosen within the chosen units.
    typeInto(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_CLIENTE"), QStringLiteral("S"));
    choose(named<TNKeyEdit>(form, "EDT_CLIENTE"), QStringLiteral("1234567893"));
    choose(named<TNKeyEdit>(form, "EDT_CLIENTE"), QStringLiteral("10026"));
    // The selection keeps the order of choosing and does not sort by code.
    EXPECT_EQ(named<TNDBSelection>(form, "DBS_CLIENTE")->GetValueList(),
              QStringLiteral("1234567893,10026"));
    confirm();
    // Customer 1234567893 has a link to unit 2 as well, but it is inactive and the filter still
    // stands at "A", so just its line for unit 1 is printed.
    EXPECT_EQ(printed(), (QStringList{QStringLiteral("1:1234567893"), QStringLiteral("1:10026")}));

    typeInto(named<TNTagEdit>(form, "EDT_TIPO_SELECAO_UNIDADE"), QStringLiteral("S"));
    EXPECT_TRUE(named<TNDBSelection>(form, "DBS_CLIENTE")->IsEmpty())
        << "choosing units forgets the customers";
    // Clicked without preparing an answer, because the run is expected to stop at the missing
    // units. These are checked first: the customers are missing too, but they are reported after a
    // unit has been chosen.
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma unidade de negócios foi selecionada."));
    EXPECT_EQ(form->focusWidget(), named<TNKeyEdit>(form, "EDT_UNIDADE"));
    choose(named<TNKeyEdit>(form, "EDT_UNIDADE"), QStringLiteral("2"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum cliente foi selecionado."));
    choose(named<TNKeyEdit>(form, "EDT_CLIENTE"), QStringLiteral("10026")); // not of unit 2
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    choose(named<TNKeyEdit>(form, "EDT_CLIENTE"), QStringLiteral("10017"));
    choose(named<TNKeyEdit>(form, "EDT_CLIENTE"), QStringLiteral("1234567893"));
    confirm();
    EXPECT_EQ(printed(), QStringList{QStringLiteral("2:10017")}) << "inactive in unit 2";

    // Both active and inactive links.
    click(form->FCustomButton);
    typeInto(form->EDT_ATIVO_INATIVO, QStringLiteral("C"));
    click(form->FSelectButton);
    // The units and customers chosen before are still in force after the visit to the options. The
    // one difference is the inactive link, which "C" lets through.
    confirm();
    EXPECT_EQ(printed(), (QStringList{QStringLiteral("2:10017"), QStringLiteral("2:1234567893")}));
}

TEST_F(RelCnfClienteTest, LongNamesKeepTheBlankBeforeTheNextColumn)
{
    // A copy of customer 10017 in unit 1 with a name longer than its column and a full trade
    // name.
    const QString name = QStringLiteral("SUPERMERCADO E DISTRIBUIDORA DE ALIMENTOS PARAISO DO "
                                        "NORTE LTDA");
    const QString tradeName = QStringLiteral("PARAISO DO NORTE SUPERMERCADOS");
    // The trade name has to fill its column to the last character, or a missing blank after it
    // would go unnoticed.
    ASSERT_EQ(tradeName.size(), 30);
    // A failed ASSERT returns from the test at once. The destructor still runs then, so customer
    // 10099 does not stay in the database.
    struct Remove
    {
        ~Remove()
        {
            ShellSql(
                QStringLiteral("DELETE FROM tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk = "
                               "10099; DELETE FROM tcli_cliente WHERE tcli_cliente_pk = 10099"));
        }
    } remove;
    // The row is turned into JSON, the changed keys are laid over it and the result is turned back
    // into a row. The other columns are thus copied without being named. Just the link to unit 1
    // is copied, so the new customer has one line in the report.
    ShellSql(QStringLiteral(
                 "INSERT INTO tcli_cliente SELECT (jsonb_populate_record(NULL::tcli_cliente, "
                 "to_jsonb(c) || jsonb_build_object('tcli_cliente_pk', 10099, 'tcli_nome_razao', "
                 "'%1', 'tcli_fantasia', '%2'))).* FROM tcli_cliente c WHERE tcli_cliente_pk = "
                 "10017;"
                 "INSERT INTO tlnk_cliente_unidade SELECT (jsonb_populate_record("
                 "NULL::tlnk_cliente_unidade, to_jsonb(l) || '{\"tlnk_cliente_fk_pk\": 10099}')).* "
                 "FROM tlnk_cliente_unidade l WHERE tlnk_cliente_fk_pk = 10017 AND "
                 "tlnk_unidade_fk_pk = 1")
                 .arg(name, tradeName));
    confirm();
    ASSERT_EQ(host.previews, 1);
    QString line;
    for (const QString &l : host.text().split(QLatin1Char('\n')))
        if (l.startsWith(QStringLiteral(" 1 10099 ")))
            line = l;
    ASSERT_FALSE(line.isEmpty()) << qPrintable(host.text());
    // The 109 characters are 14 for unit and code, 46 for the name, 1 blank, 30 for the trade name
    // and 18 for the start of the phone columns. The name is longer than 46 and is cut after
    // "ALIMENTOS PARA"; the blank must survive the cut.
    EXPECT_EQ(line.left(109),
              QString(QStringLiteral(" 1 10099      ") + name.left(46) + QLatin1Char(' ') +
                      tradeName + QStringLiteral(" 11   3251 1000   ")))
        << qPrintable(line);
}
