#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "fiscal_reports/viw_monitor_venda.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Unit 1 on 31/03/2024: PDV 1 sales 1 (10:00, 100 cash) and 2 (11:00, 50 card), PDV 2 sale 3
// (10:30, 30 cash); items of goods 1003 and 2001.
const QString MonitorSales = QStringLiteral(R"SQL(
TRUNCATE ttransacao CASCADE;
INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_nome) VALUES (1, 2, 'CAIXA 02');
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
    numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk,
    valor_bruto, valor_liquido, valor_desconto)
VALUES (1, 1, 1, 1, 'S1', TIMESTAMP '2024-03-31 10:00:00', 'SC', 'N', 701, 100, 100, 0),
       (2, 1, 2, 1, 'S1', TIMESTAMP '2024-03-31 11:00:00', 'SC', 'N', 701, 55, 50, 5),
       (3, 1, 3, 2, 'S2', TIMESTAMP '2024-03-31 10:30:00', 'SC', 'N', 701, 30, 30, 0);
INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, codigo_primario_uk,
    codigo_secundario_uk, quantidade, valor_total, valor_desconto)
VALUES (1, 1, 1, 2001, 0, 1, 100, 0), (2, 2, 1, 1003, 0, 2, 50, 5), (3, 3, 1, 1003, 0, 1, 30, 0);
INSERT INTO ttransacao_recebimentos (id_pk, transacao_fk_uk, numero_recebimento_uk,
    tipo_recebimento, valor_recebido)
VALUES (1, 1, 1, 1, 100), (2, 2, 1, 7, 50), (3, 3, 1, 1, 30);
)SQL");

class ViwMonitorVendaTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 31), QTime(12, 0)); });
        ShellSql(MonitorSales);
        form = openRegistered<TViwMonitorVenda>(QStringLiteral("TViwMonitorVenda"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE"));
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    void search(int tab, const QString &base = QStringLiteral("31032024"))
    {
        form->FPageControl->setCurrentIndex(tab);
        typeInto(form->FEditUnit, QStringLiteral("1"));
        typeInto(form->EDT_DATA_BASE, base);
        form->OpenView();
    }
    void clickTitle(TNDBGrid *grid, int column)
    {
        QCoreApplication::processEvents();
        QHeaderView *header = grid->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                   header->height() / 2));
    }
    std::unique_ptr<TViwMonitorVenda> form;
};

} // namespace

TEST_F(ViwMonitorVendaTest, SearchComputesGroupOneThenTheActiveTab)
{
    ShellSql(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS tst_monitor_chamadas (grupo integer); "
        "CREATE OR REPLACE PROCEDURE pctr_monitoracao_venda3(pi_unidade numeric, pi_data date, "
        "pi_acao varchar, pi_op_ant varchar, pi_data_ant date, pi_vendedor numeric, "
        "pi_grupo numeric) LANGUAGE plpgsql AS $$ BEGIN INSERT INTO tst_monitor_chamadas "
        "VALUES (pi_grupo); END $$"));
    search(2);
    const QString calls =
        ShellValue(QStringLiteral("SELECT string_agg(grupo::text, ',') FROM tst_monitor_chamadas"));
    QFile script(qEnvironmentVariable("ZEMORA_SOURCE_DIR") +
                 QStringLiteral("/db/central/730_relatorios_vendas.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    ShellSql(QString::fromUtf8(script.readAll()) +
             QStringLiteral("; DROP TABLE tst_monitor_chamadas"));
    EXPECT_EQ(calls, QStringLiteral("1,3"));
    EXPECT_EQ(form->FPageControl->currentIndex(), 2);
    EXPECT_TRUE(form->FQV_->Active());
    EXPECT_TRUE(form->BtnMonitor->isEnabled());
    EXPECT_EQ(form->DBG_OPERADOR->DataSet(), form->FQV_);
}

TEST_F(ViwMonitorVendaTest, SortColumnsFromTitlesAndArrows)
{
    search(0);
    ASSERT_TRUE(form->FQV_->Active());
    // The total row first, then the PDVs by "Valor Fat Total" descending.
    QStringList rows;
    for (form->FQV_->First(); !form->FQV_->Eof(); form->FQV_->Next())
        rows << form->FQV_->FieldByName(QStringLiteral("RCTR_NOME"))->AsString() +
                    QLatin1Char(' ') +
                    form->FQV_->FieldByName(QStringLiteral("RCTR_TOTAL_REC"))->DisplayText();
    EXPECT_EQ(rows, QStringList({QStringLiteral("TOTAL 180,00"), QStringLiteral("CAIXA 01 150,00"),
                                 QStringLiteral("CAIXA 02 30,00")}));

    struct Case
    {
        int column;
        const char *addition, *label;
    };
    const Case cases[] = {{1, ", RCTR_NOME, RCTR_CODIGO ", "Ordem: Caixa"},
                          {3, ", RCTR_TOTAL_PEDIDO DESC, RCTR_CODIGO ", "Ordem: Pedidos"}};
    for (const Case &c : cases) {
        clickTitle(form->DBG_CAIXA, c.column);
        EXPECT_EQ(form->SortColumn(0), c.column);
        EXPECT_TRUE(form->FQV_->SQL().endsWith(QLatin1String(c.addition)))
            << form->FQV_->SQL().toStdString();
        EXPECT_EQ(form->LBL_ORDEM[0]->text(), QString::fromUtf8(c.label));
    }
    // Right on the last column wraps to the first, Left on the first to the last.
    form->SortBy(0, 17);
    QTest::keyClick(form->DBG_CAIXA, Qt::Key_Right);
    EXPECT_EQ(form->SortColumn(0), 0);
    QTest::keyClick(form->DBG_CAIXA, Qt::Key_Left);
    EXPECT_EQ(form->SortColumn(0), 17);
    EXPECT_TRUE(
        form->FQV_->SQL().endsWith(QStringLiteral(", RCTR_TOTAL_TROCO DESC, RCTR_CODIGO ")));

    // Goods sort by the calculated code.
    form->FPageControl->setCurrentIndex(1);
    form->SortBy(1, 0);
    EXPECT_EQ(form->OrderAddition(1),
              QStringLiteral(", RCTR_CODIGO_CALCULADO, RCTR_CODIGO_CALCULADO "));
}

TEST_F(ViwMonitorVendaTest, ComparisonDates)
{
    const QDate custom(2024, 1, 5);
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(0, QDate(2024, 3, 31), custom), QDate(2024, 3, 30));
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(1, QDate(2024, 3, 31), custom), QDate(2024, 3, 24));
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(2, QDate(2023, 3, 31), custom), QDate(2023, 2, 28));
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(3, QDate(2024, 2, 29), custom), QDate(2023, 2, 28));
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(4, QDate(2024, 3, 31), custom), custom);

    search(3);
    form->RG_PERIODOANT->button(2)->click();
    EXPECT_EQ(form->EDT_DATA->Text(), QStringLiteral("29/02/2024"));
    EXPECT_EQ(form->PNL_DT_ANT->text(), QStringLiteral("29/02/2024"));
    EXPECT_EQ(form->PNL_DT_SEL->text(), QStringLiteral("31/03/2024"));
    EXPECT_EQ(form->FQV_->FieldByName(QStringLiteral("RCTR_NOME"))->AsString(),
              QStringLiteral("10:00"));
}

TEST_F(ViwMonitorVendaTest, ExportWithTheGridsColumns)
{
    search(0);
    const int before = int(presenter->records().size());
    click(form->btnExportar);
    ASSERT_GT(presenter->records().size(), before);
    TNExportFieldList fields;
    ListQueryFields(*form->FQExp_, QLatin1Char(','), fields);
    QStringList labels;
    for (const auto &f : fields)
        labels << f.label;
    EXPECT_EQ(
        labels,
        QStringList({"Código", "Caixa", "Qtde", "Pedidos", "Desconto", "Valor Fat Total",
                     "Pag. IBI", "Saque IBI", "Recarga", "Dinheiro", "Cheq. a Vista", "Cheque Pré",
                     "Ticket", "Promissórias", "Boleto Banc.", "Cartão", "Vale Compra", "Troco"}));

    form->FPageControl->setCurrentIndex(4);
    click(form->btnExportar);
    EXPECT_EQ(texts().last(), QStringLiteral("Não é possível exportar os dados dessa visão."));
}

TEST_F(ViwMonitorVendaTest, GoodsSearchByTextOrLargestNumber)
{
    search(1);
    ASSERT_EQ(form->DBG_MERCADORIA->DataSet(), form->FQV_);
    EXPECT_EQ(form->EDT_CAMPO_MERCADORIA->Text(), QStringLiteral("5"));
    auto current = [this] {
        return form->FQV_->FieldByName(QStringLiteral("RCTR_CODIGO_MERC"))->AsString();
    };
    struct Case
    {
        const char *column, *text, *goods;
    };
    // By total value descending: goods 2001 (quantity 1, 100,00), 1003 (quantity 3, 85,00).
    const Case cases[] = {{"2", "smart", "2001"}, // description, case ignored
                          {"1", "100", "1003"},   // code prefix
                          {"4", "2", "2001"},     // quantity: the largest not above 2 is 1
                          {"4", "5", "1003"},     // the largest not above 5 is 3
                          {"10", "0", "2001"}};   // stock: a text prefix, the first row
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        form->FQV_->Last();
        typeInto(form->EDT_CAMPO_MERCADORIA, QLatin1String(c.column));
        EXPECT_TRUE(form->EDT_CONSULTA_MERCADORIA->text().isEmpty());
        typeInto(form->EDT_CONSULTA_MERCADORIA, QLatin1String(c.text));
        EXPECT_EQ(current(), QLatin1String(c.goods));
    }
    // A title click makes its column the search column.
    QCoreApplication::processEvents();
    QHeaderView *header = form->DBG_MERCADORIA->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2,
                             header->height() / 2));
    EXPECT_EQ(form->EDT_CAMPO_MERCADORIA->Text(), QStringLiteral("3"));
}
