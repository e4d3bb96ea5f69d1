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
