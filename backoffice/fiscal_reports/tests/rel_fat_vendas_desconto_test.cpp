#include "core/clock.h"
#include "core/db/nstoredproc.h"
#include "core/report/nbandedreport.h"
#include "core/validation/ntagprovider.h"
#include "fiscal_reports/rel_fat_vendas_desconto.h"
#include "fiscal_reports/rel_fat_vendas_desconto_sumarizado.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/grids/ntagselection.h"
#include "ui/prefs/nlogcontrol.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// Sales of 05/03/2024: unit 1 coupon 101 (gross 100) with a user discount of 10 by user 801
// and a loyalty (QX) one of 5, coupon 102 (gross 50) with an item discount of 5 on goods 1003,
// coupon 103 of gross 0 with a user discount of 1, coupon 104 cancelled with a supervisor
// discount; unit 2 coupon 201 (gross 200) with a promotion discount of 20.
const QString DiscountSales = QStringLiteral(R"SQL(
TRUNCATE ttransacao CASCADE;
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
    numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk,
    valor_bruto, valor_liquido, valor_desconto, nome_consumidor)
VALUES (1, 1, 101, 1, 'S1', TIMESTAMP '2024-03-05 10:00:00', 'SC', 'N', 701, 100, 85, 15, 'ANA'),
       (2, 1, 102, 1, 'S1', TIMESTAMP '2024-03-05 11:00:00', 'SC', 'N', 701, 50, 45, 5, 'BIA'),
       (3, 1, 103, 1, 'S1', TIMESTAMP '2024-03-05 12:00:00', 'SC', 'N', 701, 0, 0, 1, 'CAU'),
       (4, 1, 104, 1, 'S1', TIMESTAMP '2024-03-05 13:00:00', 'SC', 'S', 701, 80, 70, 10, 'DUDA'),
       (5, 2, 201, 1, 'S2', TIMESTAMP '2024-03-05 10:00:00', 'SC', 'N', 701, 200, 180, 20, 'EVA');
INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, total,
                                  usuario_autorizacao)
VALUES (11, 1, 'DC', 'DESCONTO OPERADOR', 'CLIENTE FIEL', 10, 801),
       (12, 1, 'QX', 'MINHA QX', NULL, 5, NULL),
       (31, 3, 'DC', 'DESCONTO OPERADOR', 'BRINDE', 1, 801),
       (41, 4, 'DS', 'DESCONTO SUPERVISOR', 'AVARIA', 10, 802),
       (51, 5, 'DP', 'PROMOCAO', 'OFERTA', 20, NULL);
INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, codigo_primario_uk,
                             codigo_secundario_uk, valor_total, valor_desconto)
VALUES (21, 2, 1, 1003, 0, 45, 5);
)SQL");

class RelFatVendasDescontoTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 20), QTime(9, 8, 7)); });
        ShellSql(DiscountSales);
        open();
        typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01032024"));
        typeInto(form->EDT_DATA_FINAL, QStringLiteral("31032024"));
    }
    void open()
    {
        const QString name = QStringLiteral("TRelFatVendasComDesconto");
        form = openRegistered<TRelFatVendasComDesconto>(name);
        ASSERT_NE(form, nullptr);
        if (form->CurrentPanel() == 2) { // first use: the local parameters' defaults are kept
            EXPECT_EQ(form->EDT_LAYOUT->Text(), QStringLiteral("A"));
            form->FLG_->SaveValues();
            form = openRegistered<TRelFatVendasComDesconto>(name);
        }
        ASSERT_EQ(form->CurrentPanel(), 0);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE"));
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    void percentages(const QString &min, const QString &max)
    {
        form->EDT_MIN_PERC_APLICADO->setText(min);
        form->EDT_MAX_PERC_APLICADO->setText(max);
    }
    void checkKinds(const QStringList &codes)
    {
        for (int i = 0; i < form->EDT_TIPO_DESCONTO->Count(); ++i)
            form->EDT_TIPO_DESCONTO->SetChecked(
                i, codes.contains(form->TAG_TIPODESCONTO->TagList().Strings().at(i).left(2)));
    }
    bool run()
    {
        const int before = int(presenter->records().size());
        presenter->answer(QStringLiteral("Não"));
        click(form->FConfirmButton);
        return presenter->records().size() > before &&
               presenter->records().last().className == QStringLiteral("TNBandedPreview");
    }
    QStringList allTexts() const
    {
        QStringList texts;
        for (int p = 0; p < form->frxReport->PageCount(); ++p)
            texts += form->frxReport->PageTexts(p);
        return texts;
    }
    void restoreScript()
    {
        QFile script(qEnvironmentVariable("ZEMORA_SOURCE_DIR") +
                     QStringLiteral("/db/central/730_relatorios_vendas.sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        ShellSql(QString::fromUtf8(script.readAll()));
    }

    std::unique_ptr<TRelFatVendasComDesconto> form;
};

} // namespace

TEST_F(RelFatVendasDescontoTest, FilterTexts)
{
    const QString stores = QStringLiteral(" AND (TTRANSACAO.NUMERO_LOJA_UK IN(1,2))");
    const QString between = QStringLiteral(" AND  (TTRANSACAO.VALOR_DESCONTO /"
                                           "TTRANSACAO.VALOR_BRUTO) BETWEEN ");
    struct Case
    {
        const char *min, *max;
        QStringList kinds;
        QString where1, where2, interval, minhaQx;
    };
    const Case cases[] = {
        {"0",
         "100",
         {},
         stores + between + "0.00 AND 1.00",
         stores + between + "0.00 AND 1.00",
         "0 a 100%",
         "N"},
        {"",
         "100",
         {},
         stores + between + "0.00 AND 1.00",
         stores + between + "0.00 AND 1.00",
         "0 a 100%",
         "N"},
        {"0", "0", {}, stores, stores, "0 a 100%", "N"},
        {"10",
         "10",
         {},
         stores + between + "0.10 AND 0.10",
         stores + between + "0.10 AND 0.10",
         "10%",
         "N"},
        {"10",
         "12,5",
         {},
         stores + between + "0.10 AND 0.125",
         stores + between + "0.10 AND 0.125",
         "10 a 12,5%",
         "N"},
        {"0", "0", {"QX"}, stores + " AND  O.TIPO IN ('QX') ", stores, "0 a 100%", "S"},
        {"0", "0", {"DC", "DS"}, stores + " AND  O.TIPO IN ('DC', 'DS') ", stores, "0 a 100%", "N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.min) + "/" + c.max + " " + c.kinds.join(",").toStdString());
        percentages(QLatin1String(c.min), QLatin1String(c.max));
        checkKinds(c.kinds);
        QString filter;
        form->GetProcFilter(filter);
        form->SetProcParams(filter);
        EXPECT_EQ(form->WhereProcess(), c.where1);
        EXPECT_EQ(form->WhereProcess2(), c.where2);
        EXPECT_EQ(form->IntervalText(), c.interval);
        EXPECT_EQ(form->FSP_->ParamValue(QStringLiteral("PI_LISTA_MINHAQX")).toString(), c.minhaQx);
    }

    // Goods groups filter the item discounts only; chosen units replace the user's list.
    percentages(QStringLiteral("0"), QStringLiteral("0"));
    checkKinds({});
    typeInto(form->EDT_SELECAO_GRUPO_MERCADORIAS, QStringLiteral("S"));
    QTest::keyClick(form->EDT_SELECAO_GRUPO_MERCADORIAS, Qt::Key_Tab);
    typeInto(form->EDT_GRUPO_MERCADORIAS, QStringLiteral("ELE"));
    QTest::keyClick(form->EDT_GRUPO_MERCADORIAS, Qt::Key_Tab);
    typeInto(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("S"));
    QTest::keyClick(form->EDT_TIPO_SELECAO_UNIDADE, Qt::Key_Tab);
    typeInto(form->EDT_UNIDADE, QStringLiteral("2"));
    QTest::keyClick(form->EDT_UNIDADE, Qt::Key_Tab);
    QString filter;
    form->GetProcFilter(filter);
    const QString store2 = QStringLiteral(" AND (TTRANSACAO.NUMERO_LOJA_UK IN(2))");
    EXPECT_EQ(form->WhereProcess(), store2);
    EXPECT_EQ(form->WhereProcess2(),
              store2 + QStringLiteral(" AND TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK IN ('ELE')"));
}

TEST_F(RelFatVendasDescontoTest, AGroupPerStoreWithoutLoyaltyRows)
{
    percentages(QStringLiteral("0"), QStringLiteral("0"));
    checkKinds({QStringLiteral("QX"), QStringLiteral("DC"), QStringLiteral("DP")});
    ASSERT_TRUE(run());
    const TNBandedReport &r = *form->frxReport;
    const QStringList texts = allTexts();
    const QString store1 = ShellValue(
        QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE tund_unidade_pk = 1"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Centro:  1 - ") + store1));
    EXPECT_EQ(texts.filter(QStringLiteral("Centro:  ")).size(), 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("Tipo de Desconto Selecionado: 'QX', 'DC', 'DP'")) ||
                texts.contains(QStringLiteral("Tipo de Desconto Selecionado: 'DC', 'DP', 'QX'")));

    // Rows: coupon, kind, percentage, reason; the QX discount is not shown, the sale of gross
    // 0 has no percentage, the cancelled sale is left out.
    QStringList rows;
    for (const QStringList &row : r.DataRows())
        rows << row[1] + QLatin1Char(' ') + row[9] + QLatin1Char(' ') + row[6] + QLatin1Char(' ') +
                    row[11];
    EXPECT_EQ(rows, QStringList({QStringLiteral("101 Tipo-USU 10,00 Motivo:CLIENTE FIEL"),
                                 QStringLiteral("102 Tipo-ITEM 10,00 Motivo:"),
                                 QStringLiteral("103 Tipo-USU  Motivo:BRINDE"),
                                 QStringLiteral("201 Tipo-PROM 10,00 ")}));
    // Unit 1's totals (the loyalty discount listed, so counted): 21 of 150.
    const QString totals = texts.filter(QStringLiteral("Totais por Centro")).value(0);
    EXPECT_EQ(totals, QStringLiteral("Totais por Centro\nValor Total de Desconto: 21,00\n"
                                     "Percentual Total de Desconto: 14,00%"));
    EXPECT_EQ(texts.filter(QStringLiteral("Totais por Tipos")).value(0),
              QStringLiteral("Totais por Tipos de Descontos\nITEM  5,00  10,00%\n"
                             "QX  5,00  5,00%\nUSU  11,00  11,00%\n"));
    EXPECT_EQ(texts.filter(QStringLiteral("Totais por Usu")).value(0),
              QStringLiteral("Totais por Usuários\n801  11,00  11,00%\n"));

    // Layout "B": the totals only.
    form->EDT_LAYOUT->SetText(QStringLiteral("B"));
    ASSERT_TRUE(run());
    EXPECT_TRUE(form->frxReport->DataRows().isEmpty());
    EXPECT_EQ(allTexts().filter(QStringLiteral("Totais por Centro")).size(), 2);
}

TEST_F(RelFatVendasDescontoTest, AFailedRunShowsTheProcedureMessage)
{
    ShellSql(QStringLiteral(
        "CREATE OR REPLACE PROCEDURE prel_fat_vendas_com_desconto(pi_data_inicial varchar, "
        "pi_data_final varchar, pi_where_process varchar, pi_where_process2 varchar, "
        "pi_lista_minhaqx varchar, INOUT po_mensagem varchar) LANGUAGE plpgsql AS $$ BEGIN "
        "INSERT INTO rfat_vendas_com_desconto (rfat_numero_loja_uk, rfat_tipo) VALUES (1, 'DC'); "
        "po_mensagem := 'Falhou'; END $$"));
    const bool previewed = run();
    restoreScript();
    EXPECT_FALSE(previewed);
    EXPECT_EQ(texts().last(), QStringLiteral("Falhou"));
}

namespace {

// Besides the sales above: unit 1 coupon 105 (gross 30, discount 3) with a cancelled twin,
// unit 2 coupon 202 of gross 3 with a discount of 2.
const QString SummarisedSales = QStringLiteral(R"SQL(
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
    numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk,
    valor_bruto, valor_liquido, valor_desconto, nome_consumidor)
VALUES (6, 1, 105, 1, 'S1', TIMESTAMP '2024-03-06 10:00:00', 'SC', 'N', 701, 30, 27, 3, 'FÁBIO'),
       (7, 1, 105, 1, 'S1', TIMESTAMP '2024-03-06 10:05:00', 'SC', 'S', 701, 30, 27, 3, 'FÁBIO'),
       (8, 2, 202, 1, 'S2', TIMESTAMP '2024-03-06 10:00:00', 'SC', 'N', 701, 3, 1, 2, 'GIL');
INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, total,
                                  usuario_autorizacao)
VALUES (61, 6, 'DC', 'DESCONTO OPERADOR', NULL, 3, 801),
       (81, 8, 'DC', 'DESCONTO OPERADOR', NULL, 2, 802);
)SQL");

class RelFatVendasDescontoSumarizadoTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 20), QTime(9, 8, 7)); });
        ShellSql(DiscountSales + SummarisedSales);
        const QString name = QStringLiteral("TRelFatVendasComDescontoSumarizado");
        form = openRegistered<TRelFatVendasComDescontoSumarizado>(name);
        ASSERT_NE(form, nullptr);
        if (form->CurrentPanel() == 2) {
            form->FLG_->SaveValues();
            form = openRegistered<TRelFatVendasComDescontoSumarizado>(name);
        }
        ASSERT_EQ(form->CurrentPanel(), 0);
        form->EDT_MIN_PERC_APLICADO->setText(QStringLiteral("0"));
        form->EDT_MAX_PERC_APLICADO->setText(QStringLiteral("0"));
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE"));
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    std::unique_ptr<TRelFatVendasComDescontoSumarizado> form;
};

} // namespace

TEST_F(RelFatVendasDescontoSumarizadoTest, DiscountsWithoutCancelledTwins)
{
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01032024"));
    typeInto(form->EDT_DATA_FINAL, QStringLiteral("31032024"));
    const int before = int(presenter->records().size());
    presenter->answer(QStringLiteral("Sim"));
    click(form->FConfirmButton);
    ASSERT_GT(presenter->records().size(), before + 1);
    EXPECT_EQ(presenter->records()[before].text, QStringLiteral("Deseja listar o relatório?"));
    EXPECT_EQ(presenter->records()[before].header, QStringLiteral("Confimação"));
    EXPECT_EQ(presenter->records().last().className, QStringLiteral("TNBandedPreview"));

    // Coupon, kind code, percentage: 105 (cancelled twin) and 104 (cancelled) absent; the
    // share truncated (2 of 3: 66,66).
    QStringList rows;
    for (const QStringList &row : form->frxReport->DataRows())
        rows << row[1] + QLatin1Char(' ') + row[9] + QLatin1Char(' ') + row[6];
    EXPECT_EQ(rows,
              QStringList({QStringLiteral("101 Tipo-DC 10,00"), QStringLiteral("101 Tipo-QX 5,00"),
                           QStringLiteral("103 Tipo-DC "), QStringLiteral("201 Tipo-DP 10,00"),
                           QStringLiteral("202 Tipo-DC 66,66")}));
    QStringList totals;
    for (int p = 0; p < form->frxReport->PageCount(); ++p)
        totals += form->frxReport->PageTexts(p).filter(QStringLiteral("Totais por Centro"));
    // Unit 2: 22 of 203, truncated.
    EXPECT_EQ(totals.value(1), QStringLiteral("Totais por Centro\nValor Total de Desconto: 22,00\n"
                                              "Percentual Total de Desconto: 10,83%"));

    // A period without sales.
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01042024"));
    typeInto(form->EDT_DATA_FINAL, QStringLiteral("30042024"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Não existem dados para consulta."));
}
