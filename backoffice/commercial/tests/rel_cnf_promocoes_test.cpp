/*
 * Checks the promotions report over its layouts: which panels each layout opens, which choices are
 * refused, the filter handed to the database procedure, and the file that is written. The fixture
 * loads promotions 901 and 902 with their goods and customers, and answers the print dialog
 * through a recording host. Layout and other local parameters sit on a panel of their own, reached
 * through local(); unit, promotion, customer and supplier choices are typed with leave(). print()
 * reads the written file back as plain text, mostly for comparison with stored golden files.
 */
#include "commercial/rel_cnf_promocoes.h"
#include "commercial/tests/commercialfixture.h"
#include "core/clock.h"
#include "core/report/tests/reportfixture.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

const QString SProcedure = QStringLiteral("PREL_CNF_PROMOCAO");

// Two promotions of unit 1 with goods of three suppliers and two customers.
const QString SData = QStringLiteral(
    "INSERT INTO tped_promocao (tped_unidade_fk, tped_promocao_pk, tped_nome, tped_data_inicial, "
    "tped_data_final, tped_unidades_minima_pedido, tped_valor_minimo_pedido, "
    "tped_variacoes_cond_venda, tped_pagamento_premiacao, tped_todas_condicoes_venda, "
    "tped_todos_clientes, tped_tipo_promocao, tped_dispensa_ressarc_subst, tped_tipo_selecao, "
    "tped_preco_cadastro, tped_desc_promo_grp_prazo, tped_venda_interna_web, "
    "tped_venda_externa_palmtop, tped_venda_externa_manual, tped_venda_balcao_varejo, "
    "tped_venda_interna_telemark, tped_venda_interna_televend, tped_venda_cliente_inform, "
    "tped_venda_interna_varejo, tped_venda_balcao_atacado) VALUES "
    "(1, 901, 'NATAL ALFA', DATE '2026-12-01', DATE '2026-12-31', 2, 150, 'N', 'S', 'N', 'N', "
    "'PR', 'N', 'T', 'S', 'N', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S'), "
    "(1, 902, 'OUTONO BETA', DATE '2027-03-01', DATE '2027-03-31', 1, 0, 'S', 'N', 'S', 'S', "
    "'DS', 'S', 'T', 'S', 'N', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S');"
    "INSERT INTO tped_promocao_item (tped_promocao_item_fk_pk, tped_codigo_pri_fk_pk, "
    "tped_codigo_sec_fk_pk, tped_qtde_minima, tped_qtde_maxima, tped_qtde_limite_faixa1, "
    "tped_qtde_limite_faixa2, tped_qtde_limite_faixa3, tped_qtde_limite_faixa4, "
    "tped_qtde_limite_faixa5, tped_preco_faixa1, tped_preco_faixa3, tped_desconto_faixa1, "
    "tped_premio_unidade_faixa1, tped_premio_unidade_faixa3, tped_qtde_emb_venda) VALUES "
    "(901, 1001, 0, 1, 999999999, 10, 0, 50, 0, 0, 1200, 1150, 0, 2.5, 1, NULL), "
    "(901, 1003, 0, 1, 999999999, 999999999, 0, 0, 0, 0, 5, NULL, 0, 0, NULL, 2), "
    "(902, 1004, 0, 1, 500, 500, 0, 0, 0, 0, 45, NULL, 3.5, 0, NULL, NULL), "
    "(902, 1008, 0, 1, 500, 500, 0, 0, 0, 0, 300, NULL, 10, 0, NULL, NULL);"
    "INSERT INTO tlnk_promocao_cliente VALUES (901, 10017), (901, 10026), (902, 10017);"
    // the catalogue's price of 1003, which another test of this binary changes
    "UPDATE tmer_estoque SET tmer_preco_venda = 29.90 WHERE tmer_unidade_fk_pk = 1 "
    "AND tmer_codigo_pri_fk_pk = 1003;"
    "UPDATE tmer_estoque SET tmer_qtde_estoque = 150 WHERE tmer_unidade_fk_pk = 1 "
    "AND tmer_codigo_pri_fk_pk = 1003;"
    "UPDATE tmer_estoque SET tmer_qtde_estoque = 7 WHERE tmer_unidade_fk_pk = 1 "
    "AND tmer_codigo_pri_fk_pk = 1001;");
// Links and goods go before the promotions they refer to. The range 900 to 999 is kept for these
// tests and covers not just 901 and 902 but also 903 and 904, which one test adds. The last
// statement clears every stock quantity, among them the two the test data sets.
const QString SCleanup = QStringLiteral(
    "DELETE FROM tlnk_promocao_cliente WHERE tlnk_promocao_fk_pk BETWEEN 900 AND 999;"
    "DELETE FROM tped_promocao_item WHERE tped_promocao_item_fk_pk BETWEEN 900 AND 999;"
    "DELETE FROM tped_promocao WHERE tped_promocao_pk BETWEEN 900 AND 999;"
    "UPDATE tmer_estoque SET tmer_qtde_estoque = NULL WHERE tmer_qtde_estoque IS NOT NULL;");

QString sourceRoot()
{
    // The environment variable wins when it is set. Otherwise the root is three folders above this
    // source file, which lies in backoffice/commercial/tests.
    const QString root = qEnvironmentVariable("ZEMORA_SOURCE_DIR");
    return root.isEmpty()
               ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../..")
               : root;
}

// An unreadable file gives a text that names it, so the comparison fails and shows which file was
// wanted. That text differs from the "<no file>" of print(), so a missing golden file and a
// missing report cannot match each other.
QString golden(const QString &name)
{
    QFile f(sourceRoot() + QStringLiteral("/backoffice/commercial/tests/golden/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                       : QStringLiteral("<missing %1>").arg(name);
}

// Drives the form as a user would and keeps the last written report both as raw bytes and as plain
// text. Tests start on the selection panel, and local() brings them back to it, so leave() can be
// used on the choice edits right after either.
class RelCnfPromocoesTest : public PromotionFixture
{
protected:
    void SetUp() override
    {
        PromotionFixture::SetUp();
        // Cleaning first removes rows that an interrupted run may have left, which would clash
        // with the keys inserted here. The goods cover the cases the layouts must show: 1001 has
        // limits 10, 0 and 50 in its first three bands, and 1003 is sold in packs of 2 at a price
        // of 5.
        ShellSql(SCleanup + SData);
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 12), QTime(10, 5, 9)); });
        host.answer = true; // no printer installed: go on
        // The host stands in for the print dialog: it confirms, and dialogInfo holds what a user
        // would have entered, here an output file in the test's own folder.
        host.confirmDialog = true;
        host.dialogInfo.destination = 1;
        host.dialogInfo.outputFile = dir.filePath(QStringLiteral("relatorio.prn"));
        TNTextReport::setHost(&host);
        form = openRegistered<TRelCnfPromocoes>(QStringLiteral("TRelCnfPromocoes"));
        ASSERT_NE(form, nullptr);
        // Going through the dialog leads to a written file with its printer codes, which the
        // double strike check needs; the other tests read the same file as text.
        form->FReport->PrintTarget = ptDialog;
        form->FReport->DefaultPath = dir.path();
        // No local parameters stored yet: the form opened on their panel.
        ASSERT_EQ(form->CurrentPanel(), 2);
        // Goes over to the selection panel, where the tests expect to begin.
        click(form->FSelectButton);
    }
    void TearDown() override
    {
        // The form goes first, while its host is still registered and its rows still exist; the
        // rows are deleted before the base fixture ends.
        form.reset();
        TNTextReport::setHost(nullptr);
        Clock::setSource({});
        ShellSql(SCleanup);
        PromotionFixture::TearDown();
    }
    void leave(QWidget *edit, const QString &text)
    {
        // The edit must be able to hold and lose the focus, because it is the Tab that makes the
        // form check a code and add it to its list. Events still waiting are then run, so the
        // caller sees the finished state.
        showActive(*form);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // The local parameters, typed on their panel.
    void local(const QString &layout, const QString &breakType = QStringLiteral("N"),
               const QString &current = QStringLiteral("N"),
               const QString &percent = QStringLiteral("0,00"))
    {
        // The layout is typed first because it decides which of the other edits are enabled.
        // Arguments left out are typed too, with their defaults, so a later call without them sets
        // the current-only choice back to "N" and, under G, the percentage to 0,00.
        showActive(*form);
        click(form->FCustomButton);
        leave(form->EDT_TIPO_LAYOUT, layout);
        // Enabled for layouts G and H; under the others breakType is ignored.
        if (form->EDT_QUEBRAR_FORNECEDOR->isEnabled())
            leave(form->EDT_QUEBRAR_FORNECEDOR, breakType);
        leave(form->EDT_LISTAR_PROMOCOES_VIGENTES, current);
        // Enabled for layout G alone; elsewhere percent is ignored.
        if (form->EDT_PERC_DIFER_PRECOS_2_3->isEnabled())
            leave(form->EDT_PERC_DIFER_PRECOS_2_3, percent);
        click(form->FSelectButton);
    }
    // Empties a refused edit, which kept the focus.
    static void erase(QWidget *edit)
    {
        // The widget passed must be a QLineEdit, since the cast is not checked. No Tab follows, so
        // emptying the edit does not count as leaving it.
        static_cast<QLineEdit *>(edit)->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    // Chooses the two test promotions.
    void choosePromotions()
    {
        // The type comes first because "S" opens the list edit. Each leave adds one code, which
        // gives the list 901,902. Units, if a test chooses them, must be chosen before this, since
        // typing in the unit edit empties the promotions.
        leave(form->EDT_TIPO_SELECAO_PROMOCOES, QStringLiteral("S"));
        leave(form->EDT_PROMOCOES, QStringLiteral("901"));
        leave(form->EDT_PROMOCOES, QStringLiteral("902"));
    }
    // Confirms the report and returns the file written, printer codes removed: pages split at
    // form feeds, trailing blanks and blank lines at a page's end dropped.
    QString print()
    {
        // Without this, a print that is refused would read the file of the print before; now it
        // yields "<no file>".
        QFile::remove(host.dialogInfo.outputFile);
        showActive(*form);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FConfirmButton);
        QFile f(host.dialogInfo.outputFile);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<no file>");
        // Kept with the printer codes, because the text built below no longer shows them.
        raw = f.readAll();
        QStringList pages;
        for (const QByteArray &page : raw.split('\f')) {
            QStringList lines;
            const QString text =
                QString::fromLatin1(PreviewText(page, form->FReport->PrinterCodes()));
            for (QString line : text.split(QLatin1Char('\n'))) {
                // The carriage return goes first: as long as it ends the line, the blanks before
                // it are not at the end and would stay.
                line.remove(QLatin1Char('\r'));
                while (line.endsWith(QLatin1Char(' ')))
                    line.chop(1);
                lines << line;
            }
            while (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            // A page with nothing left on it is dropped, such as the empty piece after a closing
            // form feed. Golden files therefore hold one form feed line between pages and a single
            // newline at the end.
            if (!lines.isEmpty())
                pages << lines.join(QLatin1Char('\n'));
        }
        return pages.join(QStringLiteral("\n\f\n")) + QLatin1Char('\n');
    }
    // Asks the form for the condition directly, so the selection can be checked without a print.
    QString filter()
    {
        QString text;
        form->GetProcFilter(text);
        return text;
    }

    // Declared before the form, so it is destroyed after it and the form does not outlive its
    // host.
    RecordingHost host;
    // The bytes of the last report that print() could read; the next successful print replaces
    // them.
    QByteArray raw;
    std::unique_ptr<TRelCnfPromocoes> form;
};

} // namespace

// The defaults, then the panels each layout and type opens.
TEST_F(RelCnfPromocoesTest, PanelsFollowLayoutAndTypes)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Relatório de Conferência de Promoções"));
    for (TNTagEdit *e : {form->EDT_TIPO_SELECAO_UNIDADE, form->EDT_TIPO_SELECAO_PROMOCOES,
                         form->EDT_TIPO_SELECAO_CLIENTES, form->EDT_TIPO_SELECAO_FORNECEDOR})
        EXPECT_EQ(e->Text(), QStringLiteral("T")) << e->objectName().toStdString();
    EXPECT_EQ(form->EDT_LISTAR_DADOS_ESTOQUE->Text(), QStringLiteral("N"));
    EXPECT_EQ(form->EDT_TIPO_LAYOUT->Text(), QStringLiteral("A"));
    EXPECT_EQ(form->EDT_QUEBRAR_FORNECEDOR->Text(), QStringLiteral("N"));
    EXPECT_EQ(form->EDT_LISTAR_PROMOCOES_VIGENTES->Text(), QStringLiteral("N"));
    EXPECT_EQ(form->EDT_PERC_DIFER_PRECOS_2_3->Text(), QStringLiteral("0,00"));
    // isHidden tells whether the panel itself was hidden, whatever the state of the windows around
    // it.
    EXPECT_FALSE(form->PNL_TIPO_SELECAO_UNIDADE->isHidden()) << "the user reaches two units";

    // One row per layout with the panels it should open. The suppliers flag also stands for the
    // supplier break panel, which opens under the same layouts.
    struct Case
    {
        QString layout;
        bool customers, suppliers, percent;
    };
    for (const Case &c : {Case{QStringLiteral("A"), false, false, false},
                          Case{QStringLiteral("C"), true, false, false},
                          Case{QStringLiteral("G"), false, true, true},
                          Case{QStringLiteral("H"), false, true, false}}) {
        // The same form is used for all rows, so each step also checks that panels opened by the
        // layout before are closed again: going from C to G must close the customers.
        local(c.layout);
        EXPECT_EQ(form->PNL_TIPO_SELECAO_CLIENTES->isEnabled(), c.customers)
            << c.layout.toStdString();
        EXPECT_EQ(form->PNL_TIPO_SELECAO_FORNECEDOR->isEnabled(), c.suppliers)
            << c.layout.toStdString();
        EXPECT_EQ(form->PNL_QUEBRAR_FORNECEDOR->isEnabled(), c.suppliers) << c.layout.toStdString();
        EXPECT_EQ(form->PNL_PERC_DIFER_PRECOS_2_3->isEnabled(), c.percent)
            << c.layout.toStdString();
        // Both types are still "T" here, so the lists stay closed even under layouts that open the
        // type panels.
        EXPECT_FALSE(form->PNL_FORNECEDOR->isEnabled()) << "supplier type T";
        EXPECT_FALSE(form->PNL_CLIENTES->isEnabled()) << "customer type T";
    }
    // H: "E" opens the supplier list; leaving H collapses it with its type kept.
    leave(form->EDT_TIPO_SELECAO_FORNECEDOR, QStringLiteral("E"));
    EXPECT_TRUE(form->PNL_FORNECEDOR->isEnabled());
    local(QStringLiteral("A"));
    EXPECT_FALSE(form->PNL_FORNECEDOR->isEnabled());
    EXPECT_EQ(form->EDT_TIPO_SELECAO_FORNECEDOR->Text(), QStringLiteral("E"));
}

// Choices are checked in order; lookups narrow to the chosen units; a unit the user does not
// reach is refused; a change of the unit edit empties the other choices.
TEST_F(RelCnfPromocoesTest, ChoicesAndTheirChecks)
{
    // Units and promotions both ask for a list and both lists are empty. The message names the
    // units, so they are checked before the promotions.
    leave(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("S"));
    EXPECT_TRUE(form->PNL_UNIDADE->isEnabled());
    leave(form->EDT_TIPO_SELECAO_PROMOCOES, QStringLiteral("S"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma unidade de negócios foi selecionada."));
    leave(form->EDT_PROMOCOES, QStringLiteral("901"));
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma unidade de negócios foi selecionada."))
        << "the promotion lookup needs units first";
    EXPECT_TRUE(form->DBS_PROMOCAO->IsEmpty());
    erase(form->EDT_PROMOCOES);

    // The count shows that the refused unit brings exactly one new message.
    const qsizetype before = texts().size();
    leave(form->EDT_UNIDADE, QStringLiteral("3"));
    ASSERT_EQ(texts().size(), before + 1);
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_TRUE(form->DBS_UNIDADE->IsEmpty());
    erase(form->EDT_UNIDADE);
    leave(form->EDT_UNIDADE, QStringLiteral("2"));
    EXPECT_EQ(form->DBS_UNIDADE->GetValueList(), QStringLiteral("2"));

    // Promotion 901 is of unit 1: not found among unit 2's.
    leave(form->EDT_PROMOCOES, QStringLiteral("901"));
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_TRUE(form->DBS_PROMOCAO->IsEmpty());
    erase(form->EDT_PROMOCOES);
    // Unit 2 is now chosen, so the unit check passes and the empty promotion list is the next to
    // be refused.
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma promoção foi selecionada."));

    // With unit 1 added to the choice, the same code 901 that was refused under unit 2 is found.
    leave(form->EDT_UNIDADE, QStringLiteral("1"));
    leave(form->EDT_PROMOCOES, QStringLiteral("901"));
    EXPECT_EQ(form->DBS_PROMOCAO->GetValueList(), QStringLiteral("901"));
    // Typed without a Tab: the promotion list is emptied by the change of text and does not wait
    // for the edit to be left.
    typeInto(form->EDT_UNIDADE, QStringLiteral("2"));
    EXPECT_TRUE(form->DBS_PROMOCAO->IsEmpty()) << "typing in the unit edit empties the choice";
    erase(form->EDT_UNIDADE);

    // With "T" the empty promotion list no longer matters, so the next confirmation gets as far as
    // the customers.
    leave(form->EDT_TIPO_SELECAO_PROMOCOES, QStringLiteral("T"));
    local(QStringLiteral("C"));
    leave(form->EDT_TIPO_SELECAO_CLIENTES, QStringLiteral("S"));
    local(QStringLiteral("A")); // the collapsed type keeps its value
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum cliente foi selecionado."))
        << "whatever the layout";
    local(QStringLiteral("C"));
    // Layout C was needed again to reach this edit. The "S" would otherwise go on being refused
    // and hide the supplier check that follows.
    leave(form->EDT_TIPO_SELECAO_CLIENTES, QStringLiteral("T"));

    local(QStringLiteral("G"));
    leave(form->EDT_TIPO_SELECAO_FORNECEDOR, QStringLiteral("S"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum fornecedor foi selecionado."));
    EXPECT_EQ(form->focusWidget(), form->EDT_FORNECEDOR);
    // "E" without suppliers passes the checks.
    leave(form->EDT_TIPO_SELECAO_FORNECEDOR, QStringLiteral("E"));
    // Declining ends the run without a report. The question itself is the proof wanted here, since
    // it comes after the checks have passed.
    presenter->answer(QStringLiteral("Não"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Confirma a geração do relatório ?"));
}

// The procedure's filter for a table of selections.
TEST_F(RelCnfPromocoesTest, FilterOfTheSelection)
{
    const QString units = QStringLiteral(" AND (TPED_PROMOCAO.TPED_UNIDADE_FK IN (1,2))");
    EXPECT_EQ(filter(), units) << "unit type T: the user's units";

    // H is one of the layouts that enable the supplier type, without which "E" could not be typed.
    local(QStringLiteral("H"));
    leave(form->EDT_TIPO_SELECAO_FORNECEDOR, QStringLiteral("E"));
    EXPECT_EQ(filter(), units) << "E with no supplier excludes nothing";
    leave(form->EDT_FORNECEDOR, QStringLiteral("12345"));
    leave(form->EDT_FORNECEDOR, QStringLiteral("100"));
    EXPECT_EQ(filter(),
              units + QStringLiteral(
                          " AND (TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK NOT IN (12345,100))"));
    // Going from "E" to "S" keeps the chosen suppliers and turns NOT IN into IN; the codes stay in
    // the order typed.
    leave(form->EDT_TIPO_SELECAO_FORNECEDOR, QStringLiteral("S"));
    EXPECT_EQ(
        filter(),
        units + QStringLiteral(" AND (TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK IN (12345,100))"));
    // The supplier type and its list are still filled in, so it is the layout alone that drops the
    // condition.
    local(QStringLiteral("A"));
    EXPECT_EQ(filter(), units) << "suppliers narrow layouts G and H only";

    // The units are chosen before the promotions, because typing a unit empties the promotion
    // list.
    leave(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("S"));
    leave(form->EDT_UNIDADE, QStringLiteral("1"));
    choosePromotions();
    local(QStringLiteral("C"), QStringLiteral("N"), QStringLiteral("S"));
    leave(form->EDT_TIPO_SELECAO_CLIENTES, QStringLiteral("S"));
    leave(form->EDT_CLIENTES, QStringLiteral("10026"));
    // Conditions follow in a fixed order: units, promotions, customers, end date. The blank after
    // the last bracket is part of the text. The date is compared with the database's CURRENT_DATE,
    // so the clock fixed by the fixture has no say in it.
    EXPECT_EQ(filter(), QStringLiteral(" AND (TPED_PROMOCAO.TPED_UNIDADE_FK IN (1))"
                                       " AND (TPED_PROMOCAO.TPED_PROMOCAO_PK IN (901,902))"
                                       " AND (TLNK_PROMOCAO_CLIENTE.TLNK_CLIENTE_FK_PK IN (10026))"
                                       " AND (TPED_PROMOCAO.TPED_DATA_FINAL >= CURRENT_DATE) "));
    // No report has been printed in this test, so these keys must be in place before printing.
    // value(0) gives an empty string, and so a plain failure, if the list has no entries.
    EXPECT_EQ(
        form->FKO_->KeyList().Strings().value(0),
        QStringLiteral("0=RREL_CNF_PROMOCAO.RREL_UNIDADE:RREL_CNF_PROMOCAO.RREL_NOME_PROMOCAO:"
                       "RREL_CNF_PROMOCAO.RREL_NOME_CLIENTE:RREL_CNF_PROMOCAO.RREL_DATA_INICIAL:"
                       "RREL_CNF_PROMOCAO.RREL_DATA_FINAL:RREL_CNF_PROMOCAO.RREL_FLAG"));
}

// Layout A: a block per promotion, a line per goods and its further bands, numbered without
// gaps (band 2 has no limit, band 3 prints as the second line).
TEST_F(RelCnfPromocoesTest, GoodsAndBandsOfEachPromotion)
{
    // Good 1001 is the case to watch: band 1 ends at 10 with price 1200, band 2 has limit 0, and
    // band 3 ends at 50 with price 1150. Two lines are printed for it, not three.
    choosePromotions();
    local(QStringLiteral("A"));
    EXPECT_EQ(print(), golden(QStringLiteral("rel_cnf_promocoes_a.txt")));
    // Read after the print, once the report has been set up for the layout.
    EXPECT_EQ(form->FReport->Columns(), 156);
    EXPECT_EQ(form->FReport->PrintMode, pmSuperCondensed);
}

// Layout G: a price list per promotion (a page each), the sale price adjusted by the percentage
// and the unit price per sales pack; suppliers by line or by page; stock on demand.
TEST_F(RelCnfPromocoesTest, PriceListByBreakAndStock)
{
    struct Case
    {
        QString breakType, stock, percent, file;
    };
    choosePromotions();
    // Each row changes the break type and also the percentage or the stock choice, so the three
    // files cover a raised and a lowered price and a listing with stock. The chosen promotions
    // hold for all three, since local() leaves the selection alone.
    for (const Case &c : {Case{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("10,00"),
                               QStringLiteral("rel_cnf_promocoes_g_n.txt")},
                          Case{QStringLiteral("L"), QStringLiteral("N"), QStringLiteral("-10,00"),
                               QStringLiteral("rel_cnf_promocoes_g_l.txt")},
                          Case{QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("10,00"),
                               QStringLiteral("rel_cnf_promocoes_g_p.txt")}}) {
        local(QStringLiteral("G"), c.breakType, QStringLiteral("N"), c.percent);
        EXPECT_EQ(form->EDT_PERC_DIFER_PRECOS_2_3->Text(), c.percent);
        // The stock choice sits on a different panel from the local parameters, so it is opened
        // for this edit and then left for the selection panel again.
        click(form->FDefaultButton);
        leave(form->EDT_LISTAR_DADOS_ESTOQUE, c.stock);
        click(form->FSelectButton);
        EXPECT_EQ(print(), golden(c.file)) << c.file.toStdString();
        EXPECT_EQ(form->FReport->Columns(), 95);
        EXPECT_EQ(form->FReport->PrintMode, pmCondensed);
    }
    // The promotion line in double strike.
    const TPrinterCodes &codes = form->FReport->PrinterCodes();
    // Looked up in raw, which after the loop holds the report of the last case, "P". Code and text
    // are searched as one piece, so nothing may stand between them.
    const QByteArray line =
        codes[TPrinterCodes::DoubleStrikeOn] + QByteArray("Promocao : NATAL ALFA");
    const qsizetype at = raw.indexOf(line);
    ASSERT_GE(at, 0);
    const qsizetype off = raw.indexOf(codes[TPrinterCodes::DoubleStrikeOff], at + line.size());
    ASSERT_GE(off, 0);
    // Measures from the end of the text to the code that ends double strike. At most one byte may
    // lie between them; a larger gap would mean that the text after the promotion name is struck
    // twice as well.
    EXPECT_LE(off - at - line.size(), 1) << "the code closes the line";
}

// Layouts B (goods, then their promotions), C (customers of each promotion), E (promotions of
// each customer) and H (goods by supplier; the second promotion starts with the supplier the
// first ended with and still names it).
TEST_F(RelCnfPromocoesTest, OtherLayouts)
{
    // Chosen once for the four layouts, because changing the local parameters does not touch the
    // selection.
    choosePromotions();
    for (const QString &layout :
         {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("H")}) {
        local(layout);
        // The layout letter in lower case completes the name, so "B" is compared with
        // rel_cnf_promocoes_b.txt.
        const QString file = QStringLiteral("rel_cnf_promocoes_%1.txt").arg(layout.toLower());
        EXPECT_EQ(print(), golden(file)) << file.toStdString();
    }
}

// A message of the procedure is shown and nothing is printed; D prepares no rows.
TEST_F(RelCnfPromocoesTest, ProcedureMessageAndLayoutWithoutRows)
{
    choosePromotions();
    local(QStringLiteral("D"));
    EXPECT_EQ(print(), QStringLiteral("<no file>"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não existem dados para a seleção atual."));

    // The procedure replaced below belongs to the database and not to this test, so its own script
    // is run again on the way out, before TearDown and also after a failed check.
    struct Restore
    {
        ~Restore()
        {
            QFile script(sourceRoot() + QStringLiteral("/db/central/593_rel_cnf_promocao.sql"));
            if (script.open(QIODevice::ReadOnly))
                ShellSql(QString::fromUtf8(script.readAll()));
        }
    } restore;
    // The substitute stores a row as well as a message. Rows to print therefore exist, and it must
    // be the message that stops the report.
    ShellSql(QStringLiteral(
        "CREATE OR REPLACE PROCEDURE prel_cnf_promocao(pi_layout varchar, "
        "pi_where_process varchar, INOUT po_mensagem varchar) LANGUAGE plpgsql AS $$ BEGIN "
        "INSERT INTO rrel_cnf_promocao (rrel_flag, rrel_promocao_pk) VALUES (0, 901); "
        "po_mensagem := 'Promoções em processamento.'; END; $$"));
    local(QStringLiteral("A"));
    EXPECT_EQ(print(), QStringLiteral("<no file>"));
    EXPECT_EQ(texts().last(), QStringLiteral("Promoções em processamento."));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("ATENÇÃO"));
}

// Only current promotions: one ending today is listed, one that ended yesterday is not.
TEST_F(RelCnfPromocoesTest, CurrentPromotionsIncludeTheLastDay)
{
    // Copies 901 under new keys and names, with end dates counted from CURRENT_DATE since the
    // filter uses the database's day. Columns are filled by position, so the SELECT must follow
    // the order of the table. The goods copy stops at the first band's price and leaves the
    // remaining columns to their defaults.
    ShellSql(QStringLiteral(
        "INSERT INTO tped_promocao SELECT tped_unidade_fk, p.pk, p.nome, CURRENT_DATE - 10, "
        "p.fim, tped_unidades_minima_pedido, tped_valor_minimo_pedido, "
        "tped_variacoes_cond_venda, tped_pagamento_premiacao, tped_todas_condicoes_venda, "
        "tped_todos_clientes, tped_tipo_promocao, tped_dispensa_ressarc_subst, "
        "tped_tipo_selecao, tped_preco_cadastro, tped_desc_promo_grp_prazo, "
        "tped_venda_interna_web, tped_venda_externa_palmtop, tped_venda_externa_manual, "
        "tped_venda_balcao_varejo, tped_venda_interna_telemark, tped_venda_interna_televend, "
        "tped_venda_cliente_inform, tped_venda_interna_varejo, tped_venda_balcao_atacado "
        "FROM tped_promocao, (VALUES (903, 'TERMINA HOJE', CURRENT_DATE), "
        "(904, 'TERMINOU ONTEM', CURRENT_DATE - 1)) AS p(pk, nome, fim) "
        "WHERE tped_promocao_pk = 901;"
        "INSERT INTO tped_promocao_item SELECT p.pk, tped_codigo_pri_fk_pk, "
        "tped_codigo_sec_fk_pk, tped_qtde_minima, tped_qtde_maxima, tped_qtde_limite_faixa1, "
        "tped_qtde_limite_faixa2, tped_qtde_limite_faixa3, tped_qtde_limite_faixa4, "
        "tped_qtde_limite_faixa5, tped_preco_faixa1 FROM tped_promocao_item, "
        "(VALUES (903), (904)) AS p(pk) WHERE tped_promocao_item_fk_pk = 901 "
        "AND tped_codigo_pri_fk_pk = 1003"));
    leave(form->EDT_TIPO_SELECAO_PROMOCOES, QStringLiteral("S"));
    // Both are chosen by code, so the absence of 904 from the first print can be put down to the
    // restriction and not to the choice.
    for (const QString &code : {QStringLiteral("903"), QStringLiteral("904")})
        leave(form->EDT_PROMOCOES, code);
    local(QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("S"));
    const QString text = print();
    EXPECT_TRUE(text.contains(QStringLiteral("Promocao : TERMINA HOJE"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("TERMINOU ONTEM"))) << text.toStdString();

    // Without the restriction both are listed.
    local(QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("N"));
    // Shows that 904 has goods to print, without which its absence above would prove nothing.
    EXPECT_TRUE(print().contains(QStringLiteral("Promocao : TERMINOU ONTEM")));
}

// Layout G's sale price: an unreadable percentage leaves the band-1 price as it is.
TEST_F(RelCnfPromocoesTest, UnreadablePercentageKeepsThePrice)
{
    leave(form->EDT_TIPO_SELECAO_PROMOCOES, QStringLiteral("S"));
    leave(form->EDT_PROMOCOES, QStringLiteral("901"));
    local(QStringLiteral("G"));
    // Set directly and after local(), which types 0,00 into this edit. Nothing opens the panel
    // again before the print, so the "-" is what the report gets to read.
    form->EDT_PERC_DIFER_PRECOS_2_3->SetText(QStringLiteral("-"));
    const QStringList lines = print().split(QLatin1Char('\n'));
    // Searches by the start of the line, so headings before the goods do not matter; the ASSERT
    // guards the use of the iterator if the line is absent.
    const auto cable = std::find_if(lines.begin(), lines.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("CABO HDMI 2M"));
    });
    ASSERT_NE(cable, lines.end());
    // The band price is 5 for a pack of 2, which gives 2,50 a unit and 5,00 as the unchanged
    // price. print() cuts trailing blanks, so the text must match right to the end of the line.
    EXPECT_EQ(cable->mid(64), QStringLiteral("  2,50     5,00"));
}

// The chosen customers and excluded suppliers narrow the prepared rows.
TEST_F(RelCnfPromocoesTest, CustomersAndSuppliersNarrowTheRows)
{
    // Typing the unit choice out, and not leaving it at "T", is what puts "Unidade(s): 1" in the
    // header checked below.
    leave(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("S"));
    leave(form->EDT_UNIDADE, QStringLiteral("1"));
    choosePromotions();
    local(QStringLiteral("C"));
    leave(form->EDT_TIPO_SELECAO_CLIENTES, QStringLiteral("S"));
    // Customer 10026 is linked to 901 alone, while 10017 is linked to both promotions. Choosing
    // the first must therefore drop the other customer and the whole of 902.
    leave(form->EDT_CLIENTES, QStringLiteral("10026"));
    QString text = print();
    EXPECT_TRUE(text.contains(QStringLiteral("MERCADO BOM PRECO LTDA"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ANA PAULA"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("OUTONO BETA"))) << "no customer chosen there";
    // The header names the chosen units and promotions.
    EXPECT_EQ(text.split(QLatin1Char('\n')).value(3),
              QStringLiteral("Unidade(s): 1 - Promocao(oes): 901,902"));

    local(QStringLiteral("H"));
    leave(form->EDT_TIPO_SELECAO_FORNECEDOR, QStringLiteral("E"));
    // With "E" the code names the supplier to leave out: its goods must go while those of the
    // other suppliers are still printed.
    leave(form->EDT_FORNECEDOR, QStringLiteral("200"));
    text = print();
    EXPECT_FALSE(text.contains(QStringLiteral("INDUSTRIA BETA"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TV LED 32 POLEGADAS")));
    EXPECT_TRUE(text.contains(QStringLiteral("CAIXA DE SOM PORTATIL")));
}

// A user of one unit chooses no units: the type panel is hidden and the filter takes the
// user's unit.
TEST_F(RelCnfPromocoesTest, SingleUnitUser)
{
    // The form opened in SetUp belongs to the user with two units. It is closed before the login
    // and a new one opened after it, so that the unit panel is set up for the new user.
    form.reset();
    ASSERT_TRUE(LoginAs(802, 1));
    form = openRegistered<TRelCnfPromocoes>(QStringLiteral("TRelCnfPromocoes"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->PNL_TIPO_SELECAO_UNIDADE->isHidden());
    EXPECT_EQ(form->EDT_TIPO_SELECAO_UNIDADE->Text(), QStringLiteral("T"));
    // The type is "T" as for the user of two units, whose filter reads IN (1,2); here the same
    // type gives the one unit.
    EXPECT_EQ(filter(), QStringLiteral(" AND (TPED_PROMOCAO.TPED_UNIDADE_FK IN (1))"));
}
