/*
 * Tests the credit card maintenance form and the check listing printed from the same table. The
 * first test runs a table of cases, each of which fills a new card, applies it and expects either
 * a saved row or one message with the focus on the faulty edit. The second covers the numbering of
 * cards, the customer taken over from the operator and the audit entry. The third closes the
 * maintenance form, prints chosen cards into a file under a fixed clock and compares its lines
 * column by column. Cards with codes up to 3 are taken as given, and those above belong to the
 * tests.
 */
#include "core/clock.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/report/nreport.h"
#include "core/report/tests/reportfixture.h"
#include "core/validation/ndbvalidtext.h"
#include "stores_pos/man_cartao_credito.h"
#include "stores_pos/rel_cnf_cartao_credito.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString SDesconto =
    QStringLiteral("Percentual do desconto não pode ser maior ou igual a 100%. Verifique!");
const QString SCnpj = QStringLiteral("Informe um CNPJ válido para a Credenciadora de Cartão!");

class ManCartaoCreditoTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Clearing first removes what an interrupted run may have left. The operators 5 and 6 have
        // different customers, so a change of operator can be seen in the customer edit.
        ShellSql(clear() + QStringLiteral("INSERT INTO ttes_operadora_cartao VALUES "
                                          "(5, 'ADM', 10053), (6, 'OUTRA', 10026);"));
        form = openRegistered<TManCartaoCredito>(QStringLiteral("TManCartaoCredito"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form is released before its rows are deleted and the base fixture is torn down.
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // Cards 1 to 3 stay, so the next free code is 4. The text ends with a semicolon, which
        // lets SetUp append its INSERT to it.
        return QStringLiteral("DELETE FROM ttes_cartao_credito WHERE ttes_cartao_credito_pk > 3;"
                              "DELETE FROM ttes_operadora_cartao;"
                              "DELETE FROM tsys_usuario_audit WHERE tsys_objeto = "
                              "'CARTAO DE CREDITO';");
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void apply()
    {
        // The answer must be ready before the click, since the question is asked while the click
        // is handled.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // A new card with every mandatory value, without instalments and TEF.
    void newCard()
    {
        // After a saved case the form still shows that card, so it goes back to state 0 before New
        // is pressed.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        click(form->FNewButton);
        // ASSERT macros need a function that returns void, and a failure leaves just this helper.
        ASSERT_EQ(status(), QStringLiteral("Incluindo"));
        // The operator comes before the customer because leaving the operator edit writes that
        // operator's customer; the other way round, the typed customer could be overwritten.
        typeInto(form->EDT_TTES_OPERADORA, QStringLiteral("5"));
        typeInto(form->EDT_TTES_CLIENTE_CENTRAL_FK, QStringLiteral("10053"));
        typeInto(form->EDT_TTES_NOME, QStringLiteral("cartao teste"));
        typeInto(form->EDT_TTES_STATUS, QStringLiteral("A"));
        typeInto(form->EDT_TTES_VENDEDOR_CENTRAL_FK, QStringLiteral("1"));
        typeInto(form->EDT_TTES_DIA_VENCIMENTO, QStringLiteral("30"));
        typeInto(form->EDT_TTES_USA_TEF, QStringLiteral("N"));
    }
    static QString saved()
    {
        // Reads all cards above 3 as one text, so a case must leave at most one.
        // "4|1|10053|1|1|0.00|A|-|N|0.00" is card 4 of unit 1 for customer 10053, instalments 1 to
        // 1, minimum 0.00, financing A, no coefficient, no deduction and no discount. Only the
        // coefficient is expected to be NULL; a NULL in another column would blank the whole text.
        // Without a card the result is empty.
        return ShellValue(QStringLiteral(
            "SELECT ttes_cartao_credito_pk || '|' || ttes_unidade_fk_pk || '|' || "
            "ttes_cliente_central_fk || '|' || ttes_parcela_inicial || '|' || "
            "ttes_parcela_final || '|' || ttes_parcela_minima || '|' || ttes_parcelamento_adm "
            "|| '|' || coalesce(ttes_coeficiente_juros::text, '-') || '|' || ttes_abate_taxa_adm "
            "|| '|' || "
            "ttes_percentual_desc_promo FROM ttes_cartao_credito WHERE ttes_cartao_credito_pk "
            "> 3"));
    }
    std::unique_ptr<TManCartaoCredito> form;
};

} // namespace

TEST_F(ManCartaoCreditoTest, ApplyForcesInstalmentValuesAndRefusesInconsistentOnes)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Manutenção de Cartões de Crédito"));
    // The message is taken from the validation texts, so the test follows their wording.
    const QString notZero = DBValidTexts().SNotZero;
    // One new card and its expected outcome. A case has either a message and a focus function, or
    // a row; the loop reads only the half that applies, which is why the other may stay empty or
    // null.
    struct Case
    {
        const char *what;
        // Runs on a card that newCard() has already filled, so it types just what differs.
        std::function<void(TManCartaoCredito &)> fill;
        QString message; // empty: the card is saved
        // A plain function pointer. The lambdas have to name QWidget * as their return type to
        // convert to it, because the edits are of derived types.
        QWidget *(*focus)(TManCartaoCredito &);
        QString row; // the saved row
    };
    const std::vector<Case> cases = {
        {"no instalments: hidden values forced",
         [](TManCartaoCredito &f) {
             // Instalments are switched on first so that the dependent values can be typed, and
             // off again at the end. The typed 5, 9, 20,00 and C must not survive: the row has 1,
             // 1, 0.00 and A.
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("C"));
             typeInto(f.EDT_TTES_PARCELA_INICIAL, QStringLiteral("5"));
             typeInto(f.EDT_TTES_PARCELA_FINAL, QStringLiteral("9"));
             typeInto(f.EDT_TTES_PARCELA_MINIMA, QStringLiteral("20,00"));
             typeInto(f.EDT_TTES_PREDATA, QStringLiteral("N"));
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("N"));
         },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|1|0.00|A|-|N|0.00")},
        {"store financing without minimum",
         [](TManCartaoCredito &f) {
             // With financing C the minimum instalment is mandatory, so 0 is refused and the focus
             // goes to it.
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("C"));
             typeInto(f.EDT_TTES_PARCELA_MINIMA, QStringLiteral("0"));
         },
         notZero,
         [](TManCartaoCredito &f) -> QWidget * { return f.EDT_TTES_PARCELA_MINIMA; },
         {}},
        {"administrator financing without coefficient",
         [](TManCartaoCredito &f) {
             // With financing B it is the coefficient that may not be empty.
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("B"));
             typeInto(f.EDT_TTES_COEFICIENTE_JUROS, QString());
         },
         DBValidTexts().SNotEmpty,
         [](TManCartaoCredito &f) -> QWidget * { return f.EDT_TTES_COEFICIENTE_JUROS; },
         {}},
        {"administrator financing: minimum stored as 0",
         [](TManCartaoCredito &f) {
             // The minimum of 15,00 is accepted under C and then loses its meaning when the
             // financing changes to B, so the row has 0.00. The last instalment 6 is kept, and the
             // coefficient 1,05 is stored as 1.05000000.
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("C"));
             typeInto(f.EDT_TTES_PARCELA_MINIMA, QStringLiteral("15,00"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("B"));
             typeInto(f.EDT_TTES_PARCELA_FINAL, QStringLiteral("6"));
             typeInto(f.EDT_TTES_COEFICIENTE_JUROS, QStringLiteral("1,05"));
             typeInto(f.EDT_TTES_PREDATA, QStringLiteral("N"));
             typeInto(f.EDT_TTES_CDC, QStringLiteral("N"));
         },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|6|0.00|B|1.05000000|N|0.00")},
        {"discount 100",
         [](TManCartaoCredito &f) { typeInto(f.EDT_TTES_PERC_DESC_PROMO, QStringLiteral("100")); },
         SDesconto,
         [](TManCartaoCredito &f) -> QWidget * { return f.EDT_TTES_PERC_DESC_PROMO; },
         {}},
        {"discount 99,40",
         [](TManCartaoCredito &f) {
             // The highest discount tried below the limit: 99,40 typed with a comma is stored as
             // 99.40, while exactly 100 is refused in the case before.
             typeInto(f.EDT_TTES_PERC_DESC_PROMO, QStringLiteral("99,40"));
         },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|1|0.00|A|-|N|99.40")},
        {"no fees: empty deduction stored as N",
         [](TManCartaoCredito &f) { typeInto(f.EDT_ABATE_TAXA_ADM, QString()); },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|1|0.00|A|-|N|0.00")},
        {"TEF with a wrong CNPJ",
         [](TManCartaoCredito &f) {
             typeInto(f.EDT_TTES_USA_TEF, QStringLiteral("S"));
             // The check digits for 112223330001 are 81, so the final 2 makes the number invalid.
             // The next case leaves the CNPJ empty and is saved, so the number is checked only
             // when it is filled in.
             typeInto(f.EDT_TTES_CNPJ_CREDENCIADORA, QStringLiteral("11222333000182"));
         },
         SCnpj,
         [](TManCartaoCredito &f) -> QWidget * { return f.EDT_TTES_CNPJ_CREDENCIADORA; },
         {}},
        {"TEF without CNPJ",
         [](TManCartaoCredito &f) { typeInto(f.EDT_TTES_USA_TEF, QStringLiteral("S")); },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|1|0.00|A|-|N|0.00")},
    };
    for (const Case &c : cases) {
        // Adds the name of the case to each failure, as all cases share the checks below.
        SCOPED_TRACE(c.what);
        newCard();
        c.fill(*form);
        // Messages pile up over the whole test. Counting them here limits the comparison to those
        // shown by this apply, not by the filling or by earlier cases.
        const qsizetype shown = texts().size();
        apply();
        if (c.message.isEmpty()) {
            // A valid card brings up the confirmation question and nothing else.
            EXPECT_EQ(texts().mid(shown), QStringList{QStringLiteral("Os dados estão corretos?")})
                << form->focusWidget()->objectName().toStdString();
            EXPECT_EQ(status(), QStringLiteral("Consultando"));
            EXPECT_EQ(saved(), c.row);
        } else {
            // The refusal is the only text shown, so validation runs before the question is asked.
            EXPECT_EQ(texts().mid(shown), QStringList{c.message});
            EXPECT_EQ(form->focusWidget(), c.focus(*form))
                << form->focusWidget()->objectName().toStdString();
            // A refused card stays open for correction and nothing reaches the table.
            EXPECT_EQ(status(), QStringLiteral("Incluindo"));
            EXPECT_EQ(saved(), QString());
            // The open insert has to be cancelled, with its own confirmation, before the next case
            // can start a new card.
            presenter->answer(QStringLiteral("Sim"));
            click(form->FCancelButton);
        }
        // Without this the next card would get code 5 and saved() would find two rows, while the
        // cases expect a single card 4.
        ShellSql(
            QStringLiteral("DELETE FROM ttes_cartao_credito WHERE ttes_cartao_credito_pk > 3"));
    }
}

TEST_F(ManCartaoCreditoTest, CodeIsTheTableMaximumPlusOneAndOperatorBringsItsCustomer)
{
    click(form->FNewButton);
    // No customer is typed in this test. Moving on to the name edit leaves the operator, and its
    // customer 10053 appears by itself.
    typeInto(form->EDT_TTES_OPERADORA, QStringLiteral("5"));
    typeInto(form->EDT_TTES_NOME, QStringLiteral("cartao teste"));
    EXPECT_EQ(form->EDT_TTES_CLIENTE_CENTRAL_FK->Text(), QStringLiteral("10053"));
    typeInto(form->EDT_TTES_STATUS, QStringLiteral("A"));
    typeInto(form->EDT_TTES_DIA_VENCIMENTO, QStringLiteral("30"));
    typeInto(form->EDT_TTES_USA_TEF, QStringLiteral("N"));
    // Another operator overwrites the customer; the record moves to unit 2, whose own highest
    // card is 2.
    typeInto(form->FManEditUnit, QStringLiteral("2"));
    typeInto(form->EDT_TTES_OPERADORA, QStringLiteral("6"));
    // Tab leaves the operator edit, which is what brings in the new customer.
    QTest::keyClick(form->EDT_TTES_OPERADORA, Qt::Key_Tab);
    EXPECT_EQ(form->EDT_TTES_CLIENTE_CENTRAL_FK->Text(), QStringLiteral("10026"));
    // Going back to operator 5 restores customer 10053, which the saved row is compared with.
    typeInto(form->EDT_TTES_OPERADORA, QStringLiteral("5"));
    QTest::keyClick(form->EDT_TTES_OPERADORA, Qt::Key_Tab);
    typeInto(form->EDT_TTES_VENDEDOR_CENTRAL_FK, QStringLiteral("2"));
    // The last instalment below the first is refused on leaving its edit.
    typeInto(form->EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
    // First instalment 3 and last 2 form an impossible range; the message appears on Tab, before
    // any apply, and the focus stays on the last one.
    typeInto(form->EDT_TTES_PARCELA_INICIAL, QStringLiteral("3"));
    typeInto(form->EDT_TTES_PARCELA_FINAL, QStringLiteral("2"));
    QTest::keyClick(form->EDT_TTES_PARCELA_FINAL, Qt::Key_Tab);
    EXPECT_EQ(texts().last(),
              QStringLiteral("A parcela final não pode ser menor que a parcela inicial! "
                             "Verifique."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TTES_PARCELA_FINAL);
    // Without instalments both numbers are forced to 1, so the refused range no longer stands in
    // the way of the save.
    typeInto(form->EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("N"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join('|').toStdString();
    // Code 4 follows the highest code in the whole table, which is 3. Counting within unit 2 would
    // have given 3.
    EXPECT_EQ(saved(), QStringLiteral("4|2|10053|1|1|0.00|A|-|N|0.00"));
    // The entry has type 'I' for the insert and names the form's title as its instance.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || '|' || tsys_modulo || '|' || "
                                        "tsys_instancia FROM tsys_usuario_audit WHERE "
                                        "tsys_objeto = 'CARTAO DE CREDITO'")),
              QStringLiteral("I|Faturamento|Manutenção de Cartões de Crédito"));
}

namespace {

// `line` with `text` written from column `column` on.
QString placed(QString line, int column, const QString &text)
{
    // The line is padded first so that the replacement overwrites exactly the length of the text
    // and shifts nothing. Writing "  3" at column 3 of " 1" pads it to six characters and gives "
    // 1   3".
    if (line.size() < column + text.size())
        line = line.leftJustified(column + text.size());
    line.replace(column, text.size(), text);
    return line;
}

} // namespace

TEST_F(ManCartaoCreditoTest, CheckListingOfTheChosenCardsByName)
{
    form.reset();
    // Card 9 has no administrator customer.
    ShellSql(QStringLiteral("INSERT INTO ttes_cartao_credito (ttes_cartao_credito_pk, "
                            "ttes_unidade_fk_pk, ttes_cliente_central_fk, ttes_nome, "
                            "ttes_parcelamento_adm) VALUES (9, 1, NULL, 'SEM CLIENTE', 'C')"));
    // The heading prints date and time, so a fixed clock makes its text predictable: 04/05/2026
    // and 09:15:30.
    Clock::setSource([] { return QDateTime(QDate(2026, 5, 4), QTime(9, 15, 30)); });
    RecordingHost host;
    // The host stands in for the print dialog and answers it with the values set below.
    TNTextReport::setHost(&host);
    auto report = openRegistered<TRelCnfCartaoCredito>(QStringLiteral("TRelCnfCartaoCredito"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->FEditUnit->Text(), QStringLiteral("1"));
    EXPECT_EQ(report->EDT_ORDEM->Text(), QStringLiteral("B"));
    typeInto(report->EDT_TIPO_SELECAO, QStringLiteral("S"));
    report->EDT_CARTAO_CREDITO->setFocus();
    // With selection "S" and no card listed, the report is refused and the focus goes to the card
    // edit.
    click(report->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum cartão foi selecionado."));
    EXPECT_EQ(report->focusWidget(), report->EDT_CARTAO_CREDITO);
    for (const char *card : {"1", "3", "9"}) {
        typeInto(report->EDT_CARTAO_CREDITO, QLatin1String(card));
        // Tab takes the typed card into the selection and leaves the edit ready for the next one.
        QTest::keyClick(report->EDT_CARTAO_CREDITO, Qt::Key_Tab);
    }
    const QString file = dir.filePath(QStringLiteral("cartoes.prn"));
    // The print target is the dialog; the host confirms it with destination 1 and a file name, so
    // the report ends up in a file that can be read back.
    report->FReport->PrintTarget = ptDialog;
    host.answer = true;
    host.confirmDialog = true;
    host.dialogInfo.destination = 1;
    host.dialogInfo.outputFile = file;
    presenter->answer(QStringLiteral("Sim"));
    EXPECT_TRUE(report->Confirm());
    // The host is a local object, so the static pointer to it is cleared before it goes out of
    // scope.
    TNTextReport::setHost(nullptr);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    QStringList lines;
    // Carriage returns and trailing blanks are dropped, so the comparisons don't depend on line
    // endings or padding.
    for (QString line : QString::fromLatin1(out.readAll()).split(QLatin1Char('\n')))
        lines << line.remove(QLatin1Char('\r')).remove(QRegularExpression(QStringLiteral("\\s+$")));
    // The caption line is the anchor; the heading above and the details below are addressed
    // relative to it.
    const qsizetype caption = lines.indexOf(
        QStringLiteral("UN Cod Nome do Cartao   Tx.Adm AV. Tx.Adm AP. Tx.Juros     Codigo Nome "
                       "Cliente                  Parcelamento"));
    // indexOf gives -1 when the caption is missing. At least 5 also keeps caption - 5 inside the
    // list.
    ASSERT_GE(caption, 5) << lines.join('\n').toStdString();
    const QString rule(132, QLatin1Char('-'));
    // Taking the last 132 characters ignores anything that precedes the rule on this line.
    EXPECT_EQ(lines.at(caption - 5).right(132), rule);
    // The expected title takes its indent from the printed line, up to the first 'M'. The wording
    // is therefore compared exactly, but the centring is not.
    EXPECT_EQ(lines.at(caption - 4),
              CenterText(QStringLiteral("MATRIZ - RELATORIO DE CONFERENCIA DO CADASTRO DE "
                                        "CARTOES DE CREDITO - DATA: 04/05/2026  HORA: "
                                        "09:15:30  PAGINA: 1"),
                         132)
                  .trimmed()
                  .prepend(QString(lines.at(caption - 4).indexOf(QLatin1Char('M')), ' ')));
    EXPECT_EQ(lines.at(caption - 3).trimmed(), QStringLiteral("Ordem: Por Nome"));
    EXPECT_EQ(lines.at(caption - 2), rule);
    EXPECT_EQ(lines.at(caption + 1), rule);
    // Builds a detail line from its fixed columns. Unit, interest rate and customer are the same
    // for both printed cards and are set here; the arguments come already padded to the width of
    // their column.
    auto detail = [](const char *code, const char *name, const char *cash, const char *term,
                     const char *financing) {
        QString line = placed(QString(), 0, QStringLiteral(" 1"));
        line = placed(line, 3, QLatin1String(code));
        line = placed(line, 7, QLatin1String(name));
        line = placed(line, 27, QLatin1String(cash));
        line = placed(line, 38, QLatin1String(term));
        line = placed(line, 47, QStringLiteral("  0,00%"));
        line = placed(line, 55, QStringLiteral("     10053"));
        line = placed(line, 66, QStringLiteral("ADMINISTRADORA DE CARTOES SA"));
        return placed(line, 96, QLatin1String(financing));
    };
    // Order "B" sorts by name, so ELO DEBITO with code 3 precedes VISA CREDITO with code 1,
    // although card 1 was chosen first.
    EXPECT_EQ(lines.at(caption + 2), detail("  3", "ELO DEBITO", "     1,50%", "   1,50%",
                                            "A - Parcelamento nao definido"));
    EXPECT_EQ(lines.at(caption + 3), detail("  1", "VISA CREDITO", "     2,50%", "   3,50%",
                                            "C - Venda parcelada pela Loja"));
    // Card 9 was chosen as well but gets no line: the details end after two cards, and the closing
    // line follows.
    EXPECT_EQ(lines.at(caption + 4), QString());
    EXPECT_EQ(lines.at(caption + 5), QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')));
    ShellSql(QStringLiteral("DELETE FROM ttes_cartao_credito WHERE ttes_cartao_credito_pk = 9"));
}
