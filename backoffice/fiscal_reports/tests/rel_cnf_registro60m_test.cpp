/*
 * Checks the listing of inconsistent day-closes of ECF printers for one unit and period. Each test
 * types the dates, confirms and reads the report back from a file, so the whole way from the edits
 * to the printed line is covered. The first two tests use unit 1 and the rows already in the
 * table; the last one adds its own rows for unit 2 and removes them again before it checks
 * anything.
 */
#include "core/clock.h"
#include "fiscal_reports/rel_cnf_registro60m.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "fiscal_reports/tests/listingcapture.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"

#include <QPushButton>
#include <QTemporaryDir>

namespace {

class RelCNFRegistro60MTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        Clock::setSource([] { return QDateTime(QDate(2024, 4, 2), QTime(9, 8, 7)); });
        form = openRegistered<TRelCNFRegistro60M>(QStringLiteral("TRelCNFRegistro60M"));
        ASSERT_NE(form, nullptr);
        typeInto(form->FEditUnit, QStringLiteral("1"));
    }
    void TearDown() override
    {
        form.reset();
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    // Fills in both dates and prints through the confirm button. The answer is queued inside the
    // callback, ahead of the click that raises the question.
    QString print(const QString &start, const QString &end)
    {
        typeInto(form->EDT_DATA_INICIAL, start);
        typeInto(form->EDT_DATA_FINAL, end);
        return PrintedToFile(*form->FReport, files.filePath(QStringLiteral("lista.prn")), [this] {
            presenter->answer(QStringLiteral("Sim"));
            click(form->FConfirmButton);
        });
    }

    QTemporaryDir files;
    std::unique_ptr<TRelCNFRegistro60M> form;
};

} // namespace

TEST_F(RelCNFRegistro60MTest, InconsistentDayClosesPrinted)
{
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Listagem de Inconsistências de Equipamentos ECFs."));
    // 03/03: its first COO is not the previous day-close's last + 1.
    EXPECT_EQ(print(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024")),
              GoldenText(QStringLiteral("rel_cnf_registro60m.txt")));
}

TEST_F(RelCNFRegistro60MTest, NothingFoundPrintsNothing)
{
    EXPECT_EQ(print(QStringLiteral("01/04/2024"), QStringLiteral("30/04/2024")), QString());
    EXPECT_EQ(texts().last(), QStringLiteral("Não existem dados para a seleção atual."));
}

// Unit 2's day-closes with 14-digit totals, printed by a user logged in unit 1: the heading
// names unit 2, every figure is printed whole and each column stands apart from the next.
TEST_F(RelCNFRegistro60MTest, TheUnitReportedAndItsWidestTotalsApart)
{
    // Each row breaks one rule only. That of 01/03 has totalizers of 1000 against gross sales of
    // 100; that of 03/03 has equal amounts but starts at document 201, where the earlier row's
    // last, 100, calls for 101.
    ShellSql(
        QStringLiteral("INSERT INTO tfis_registro60m (tfis_unidade_fk_pk, tfis_data_emissao_pk, "
                       "tfis_numero_serie_pk, tfis_numero_maquina_pk, tfis_contador_reducao_z, "
                       "tfis_contador_reinicio, tfis_primeiro_documento, tfis_ultimo_documento, "
                       "tfis_venda_bruta, tfis_valor_totalizador, tfis_integrada) VALUES "
                       "(2, DATE '2024-03-01', 'BE0999', 2, 20, 1, 1, 100, 100, 1000, 'N'), "
                       "(2, DATE '2024-03-03', 'BE0999', 2, 21, 1, 201, 300, 99999999999999.99, "
                       "99999999999999.99, 'N')"));
    typeInto(form->FEditUnit, QStringLiteral("2"));
    const QString printed = print(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    ShellSql(QStringLiteral("DELETE FROM tfis_registro60m WHERE tfis_unidade_fk_pk = 2"));
    const QString store = ShellValue(
        QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE tund_unidade_pk = 2"));
    EXPECT_TRUE(printed.contains(store + QStringLiteral(" - LISTAGEM DE INCONSISTENCIAS")))
        << printed.toStdString();
    // With the same name for both units the heading check above would pass for the wrong unit as
    // well.
    EXPECT_NE(store, ShellValue(QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE "
                                               "tund_unidade_pk = 1")));
    const QStringList lines = printed.split(QLatin1Char('\n'));
    QStringList rows;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("BE0999")))
            rows << line;
    ASSERT_EQ(rows.size(), 2) << printed.toStdString();
    const QList<int> starts = form->Starts();
    ASSERT_EQ(starts.size(), 10);
    // The first start is left out because no column precedes it. For the other nine the character
    // just before the start has to be blank, so a 14-digit total that ran into its neighbour would
    // be caught here.
    for (const QString &row : rows)
        for (const int start : starts.mid(1))
            EXPECT_EQ(row.at(start - 1), QLatin1Char(' ')) << row.toStdString() << " at " << start;
    // The figures of the day-close, whole.
    EXPECT_EQ(
        rows[1].split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 9),
        QStringList({QStringLiteral("BE0999"), QStringLiteral("2"), QStringLiteral("03/03/24"),
                     QStringLiteral("21"), QStringLiteral("100"), QStringLiteral("201"),
                     QStringLiteral("300"), QStringLiteral("99.999.999.999.999,99"),
                     QStringLiteral("99.999.999.999.999,99")}));
    // The message contains spaces of its own, so it is compared with the end of the line and not
    // among the nine fields split above.
    EXPECT_TRUE(rows[1].trimmed().endsWith(
        QStringLiteral("COO inicial diferente do COO final anterior + 1")));
    EXPECT_TRUE(rows[0].trimmed().endsWith(
        QStringLiteral("Soma dos totalizadores (60A) diferente da venda bruta")));
}
