/*
 * Drives the form that registers a printer's day-close (Redução Z) through its edits, buttons and
 * grid keys, then compares the status label, the recorded message boxes and the tables. The form
 * finds its records in the register tables tfis_registro60m and tfis_registro60a, while saving and
 * deleting act on treducaoz and treducaoz_item, so many tests seed the second pair to match the
 * first. The clock is fixed, which lets the tests compare stored timestamps exactly. Answers to
 * questions are queued before the click or key that raises them, because the question runs inside
 * it.
 */
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "fiscal_reports/man_registro60m.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "ui/browse/nselect.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <memory>
#include <ostream>

// GoogleTest finds this overload through the namespace of its argument. QString lives in the
// global namespace, so the function has to stay outside the anonymous one below; inside it, failed
// comparisons would no longer print readable text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Expected when the record on screen is gone by the time it is opened for editing. It must not
// appear when the re-read itself fails, which a later test checks separately.
const QString SNaoExiste = QStringLiteral(
    "A informação que você está tentando excluir, editar ou gravar não existe no servidor. Os "
    "dados podem ter sido excluídos por outro usuário ou processo. Utilize a consulta.");
// Blocks the deletion of a record whose exported flag is S, and comes before any confirmation
// question.
const QString SExportada = QStringLiteral(
    "Não é possível excluir este registro pois o mesmo já foi enviado para o SINTEGRA.");
// Comes from the form's own look-up while a new day-close is typed. A duplicate noticed only by
// the database's unique key has a different text.
const QString SLancamento = QStringLiteral("Lançamento já Cadastrado.");
const QString SSomaDiferente = QStringLiteral("Soma dos Totalizadores diferente da Venda Bruta.");

// A day-close of 01/03/2024 as the service copied it and the sender accepted it.
const QString SentDayClose = QStringLiteral(
    "INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk, "
    "numero_serie_impressora_uk, data_hora_movimento_uk, coo, data_hora_gravacao, coo_inicial, "
    "coo_final, gt_inicial, gt_final, contador_reducao_z, cro, valor_acumulado, descontos_icms, "
    "acrescimos_icms, cancelamentos_icms, sangria, suprimento, integrado, "
    "observacao_integracao) VALUES (500, 1, 1, 1, '%1', '2024-03-01 18:30:00', 101, "
    "'2024-03-01 18:31:00', 1, 100, 900, 1000, 10, 1, 100, 0, 0, 10, 0, 0, 'S', 'OK SAP'); "
    "INSERT INTO treducaoz_item VALUES (900, 500, 101, 5, 'ICM3', 17, 'IC0', '0', 60), "
    "(901, 500, 101, 6, 'ICM3', 0, 'IC6', '6', 30)");

class ManRegistro60MTest : public FiscalReportsFixture
{
protected:
    // The audit table is emptied because the tests compare its whole content. The clock is set
    // before the form is created so that the form never sees the real time. Its 345 milliseconds
    // do not show up in the expected timestamps, which end at the second.
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        ShellSql(QStringLiteral("TRUNCATE tsys_usuario_audit"));
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12, 345)); });
        form = openRegistered<TManRegistro60M>(QStringLiteral("TManRegistro60M"));
        ASSERT_NE(form, nullptr);
    }
    // The form is destroyed while the fixed clock is still in force, and the clock is given back
    // before the base fixture ends, so other tests in the same program see the normal time.
    void TearDown() override
    {
        form.reset();
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Leaving an edit with Tab is what triggers its exit check, its presets and the move to the
    // next edit. The events are processed so that the focus has settled before a test asks for it.
    static void tab(QWidget *w)
    {
        QTest::keyClick(w, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QString field(const char *name) const
    {
        return form->FQM_->FieldByName(QLatin1String(name))->AsString();
    }
    // Opens the day-close of `serial`, printer `ecf` and counter `crz` of March 2024.
    void search(const QString &serial, const QString &ecf, const QString &crz)
    {
        // State 0 is the one in which the search edits can be used. From another state the search
        // button is pressed first, which lets the tests search again after viewing a record.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_DATA_EMISSAO_INI_, QStringLiteral("01032024"));
        typeInto(form->EDT_DATA_EMISSAO_FIN_, QStringLiteral("31032024"));
        typeInto(form->EDT_NUM_MAQUINA, serial);
        tab(form->EDT_NUM_MAQUINA);
        // The printer and counter edits come into play only while more than one day-close matches.
        // If the serial alone is enough, the record opens at once and these steps are skipped, so
        // one helper serves both cases.
        if (form->EDT_NUM_ECF->hasFocus()) {
            typeInto(form->EDT_NUM_ECF, ecf);
            tab(form->EDT_NUM_ECF);
        }
        if (form->EDT_NUM_REDUCAO->hasFocus()) {
            typeInto(form->EDT_NUM_REDUCAO, crz);
            tab(form->EDT_NUM_REDUCAO);
        }
    }
    // Types a new day-close of unit 1 up to the gross sale (the grand total follows it).
    void typeNew(const QString &date, const QString &serial, const QString &printer,
                 const QString &crz, const QString &cooInicial, const QString &cooFinal,
                 const QString &gross)
    {
        showActive(*form);
        click(form->FNewButton);
        typeInto(form->EDT_TFIS_DATA_EMISSAO_PK, date);
        // Date and serial go in before the printer because the printer is preset from them when
        // its edit is entered. A caller that passes an empty printer keeps that preset; one whose
        // serial has no coupons that day must name it.
        typeInto(form->EDT_TFIS_NUMERO_SERIE_PK, serial);
        typeInto(form->EDT_TFIS_NUMERO_MAQUINA_PK, printer);
        typeInto(form->EDT_TFIS_CAIXA_FK, QStringLiteral("1"));
        typeInto(form->EDT_TFIS_CONTADOR_REDUCAO_Z, crz);
        typeInto(form->EDT_TFIS_CONTADOR_REINICIO, QStringLiteral("1"));
        typeInto(form->EDT_TFIS_PRIMEIRO_DOCUMENTO, cooInicial);
        typeInto(form->EDT_TFIS_ULTIMO_DOCUMENTO, cooFinal);
        typeInto(form->EDT_TFIS_VENDA_BRUTA, gross);
        typeInto(form->EDT_TFIS_VALOR_ACRESCIMO, QStringLiteral("0"));
        typeInto(form->EDT_TFIS_VALOR_SANGRIA, QStringLiteral("0"));
        typeInto(form->EDT_TFIS_VALOR_SUPRIMENTO, QStringLiteral("0"));
    }
    // Changes the amount of the totalizer `code` through the grid keys.
    void setTotalizer(const QString &code, const QString &amount)
    {
        // Moves the table to the wanted row first, since Return on the grid edits the current one.
        // The second Return, in the amount edit, finishes the row. Within a test a failed check
        // here leaves only this helper.
        ASSERT_TRUE(form->CDS_TOTALIZADORES_->Locate(QStringLiteral("TOT_DESC_PK"), code));
        form->FGrid->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(form->FGrid, Qt::Key_Return);
        ASSERT_TRUE(form->EDT_TOT_VALOR->hasFocus());
        typeInto(form->EDT_TOT_VALOR, amount);
        QTest::keyClick(form->EDT_TOT_VALOR, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The answer is queued before the click because the question is asked while the click is being
    // handled. A save that is refused before the question does not need it, so such tests click
    // the button directly.
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // The totalizer table as "description=amount type" lines.
    QStringList totalizers() const
    {
        // Runs through the table itself, not a copy, and leaves it on the last row. A test that
        // then presses a key on the grid acts on that last row unless it locates another one
        // first.
        QStringList rows;
        TNQuery &t = *form->CDS_TOTALIZADORES_;
        for (t.First(); !t.Eof(); t.Next())
            rows << t.FieldByName(QStringLiteral("TOT_DESCRICAO"))->AsString() + QLatin1Char('=') +
                        t.FieldByName(QStringLiteral("TOT_VALOR"))->AsCurrency().ToText(2) +
                        QLatin1Char(' ') + t.FieldByName(QStringLiteral("DESC_TIPO"))->AsString();
        return rows;
    }
    static QString header(const QString &where)
    {
        // concat_ws leaves out nulls, which would shift the fields after them. The two columns
        // that may be null are therefore replaced: an empty text for the typed-in flag and a dash
        // for the integration remark. Tests that cut the result by position rely on this.
        return ShellValue(
            QStringLiteral("SELECT concat_ws('|', id_pk, numero_loja_uk, numero_pdv_uk, "
                           "numero_impressora_uk, numero_serie_impressora_uk, "
                           "data_hora_movimento_uk, coo, data_hora_gravacao, coo_inicial, "
                           "coo_final, gt_inicial, gt_final, contador_reducao_z, cro, "
                           "valor_acumulado, descontos_icms, acrescimos_icms, cancelamentos_icms, "
                           "sangria, suprimento, integrado, coalesce(digitada, ''), "
                           "coalesce(observacao_integracao, '-')) FROM treducaoz WHERE ") +
            where);
    }
    static QString items(const QString &id)
    {
        // Items come in sequence order, separated by " ; ", so two items give exactly one
        // semicolon. Some tests count semicolons for that reason.
        return ShellValue(QStringLiteral("SELECT string_agg(concat_ws('|', coo_uk, sequencia_uk, "
                                         "codigo_imposto_sap, aliquota, direito_fiscal, "
                                         "situacao_tributaria, valor_imposto), ' ; ' ORDER BY "
                                         "sequencia_uk) FROM treducaoz_item WHERE "
                                         "numero_reducaoz_fk_uk = ") +
                          id);
    }

    std::unique_ptr<TManRegistro60M> form;
};

} // namespace

TEST_F(ManRegistro60MTest, TotalizerRowsFollowTheUnitsRatesAndStoredCodes)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Redução Z"));
    EXPECT_FALSE(form->FManUnitPanel->isVisible()) << "the form has its own unit field";
    // The last two digits of a code are decimals: 1700 reads as 17,00%.
    EXPECT_EQ(TManRegistro60M::TotalizerDescription(QStringLiteral("1700")),
              QStringLiteral("TOTALIZADOR 17,00%"));

    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    // Cancellations and discounts come first, then the unit's rates in ascending order, then the
    // three codes without a rate. The rows checked next follow the same order, so a position in
    // the list can be used to find a row.
    EXPECT_EQ(form->BuildTotalizerCodes(), QStringLiteral("CANC/DESC/0700/1200/1700/2500/F/I/N"));
    EXPECT_EQ(totalizers(),
              QStringList({"CANCELAMENTOS=0,00 T-ICMS", "DESCONTOS=0,00 T-ICMS",
                           "TOTALIZADOR 07,00%=0,00 T-ICMS", "TOTALIZADOR 12,00%=0,00 T-ICMS",
                           "TOTALIZADOR 17,00%=0,00 T-ICMS", "TOTALIZADOR 25,00%=0,00 T-ICMS",
                           "SUBST. TRIBUTÁRIA=0,00 T-ICMS", "ISENTOS=0,00 T-ICMS",
                           "NÃO INCIDÊNCIA=0,00 T-ICMS"}));

    // Unit 2: its own state's ICMS rate and its service rate.
    typeInto(form->EDT_TFIS_UNIDADE_FK_PK, QStringLiteral("2"));
    tab(form->EDT_TFIS_UNIDADE_FK_PK);
    // Here the rate codes carry a letter for their tax: T1800 becomes an ICMS row of 18% and S0500
    // a service-tax row of 5%. Unit 1's codes have no letter and show as ICMS.
    EXPECT_EQ(form->BuildTotalizerCodes(), QStringLiteral("CANC/DESC/T1800/S0500/F/I/N"));
    // Rebuilds the rows from the codes of the unit just typed; without this call the comparison
    // below would not be known to concern unit 2.
    form->LoadTotalizers();
    EXPECT_EQ(totalizers(),
              QStringList({"CANCELAMENTOS=0,00 T-ICMS", "DESCONTOS=0,00 T-ICMS",
                           "TOTALIZADOR 18,00%=0,00 T-ICMS", "TOTALIZADOR 05,00%=0,00 S-ISSQN",
                           "SUBST. TRIBUTÁRIA=0,00 T-ICMS", "ISENTOS=0,00 T-ICMS",
                           "NÃO INCIDÊNCIA=0,00 T-ICMS"}));
    // Cancelling an insertion asks for confirmation, so the answer is queued first. The form has
    // to leave the insertion before the search below can start.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);

    // A stored code outside the unit's list is shown as a row of its own.
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("12"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"))
        << texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(field("TFIS_DATA_EMISSAO_PK"), QStringLiteral("03/03/2024"));
    const QStringList rows = totalizers();
    // Nine rows from unit 1's code list and one more for the stored code 0712, which the list does
    // not have. It is appended at the end, at index 9, so the usual rows keep their places.
    EXPECT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.value(4), QStringLiteral("TOTALIZADOR 17,00%=200,00 T-ICMS"));
    EXPECT_EQ(rows.value(9), QStringLiteral("TOTALIZADOR 07,12%=100,00 T-ICMS"));
    // The 200,00 at 17% and the 100,00 at 7,12% add up to the 300,00 shown. Were the extra row
    // left out, the difference would read 100,00 and not zero.
    EXPECT_EQ(form->LBL_TOTALIZADORES->text(), QStringLiteral("300,00"));
    EXPECT_EQ(form->LBL_DIFERENCA->text(), QStringLiteral("0,00"));
}

TEST_F(ManRegistro60MTest, SearchNarrowsBySerialPrinterAndCounter)
{
    showActive(*form);
    typeInto(form->EDT_DATA_EMISSAO_INI_, QStringLiteral("01032024"));
    typeInto(form->EDT_DATA_EMISSAO_FIN_, QStringLiteral("31032024"));
    typeInto(form->EDT_NUM_MAQUINA, QStringLiteral("BE0123"));
    tab(form->EDT_NUM_MAQUINA);
    // The serial has day-closes of more than one counter in March, so instead of opening one the
    // form reveals the next edit. The printer does not settle it either, and the counter finally
    // picks the record of 01/03/2024.
    ASSERT_TRUE(form->PNL_NUM_ECF->isVisible()) << "two day-closes in the period";
    ASSERT_TRUE(form->EDT_NUM_ECF->hasFocus());
    typeInto(form->EDT_NUM_ECF, QStringLiteral("1"));
    tab(form->EDT_NUM_ECF);
    ASSERT_TRUE(form->EDT_NUM_REDUCAO->hasFocus()) << "two day-closes of that printer";
    typeInto(form->EDT_NUM_REDUCAO, QStringLiteral("10"));
    tab(form->EDT_NUM_REDUCAO);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(field("TFIS_DATA_EMISSAO_PK"), QStringLiteral("01/03/2024"));
    EXPECT_EQ(form->LBL_DATA_INTEGRACAO->text(), QStringLiteral("01/03/2024 23:00:00"));
    EXPECT_EQ(form->LBL_INTEGRADA->text(), QStringLiteral("S"));
    // isHidden() is true only for a widget that was itself hidden, while isVisible() would also be
    // false because of a hidden parent. It is the stricter check here.
    EXPECT_TRUE(form->PNL_NUM_ECF->isHidden()) << "hidden again on the mode change";

    // A serial outside the period's list is refused on its edit.
    click(form->FSearchButton);
    // Same serial, but a period of one day in which it has no day-close. The serial is valid in
    // general, so the refusal shows that the list of serials depends on the dates typed before it.
    typeInto(form->EDT_DATA_EMISSAO_INI_, QStringLiteral("02032024"));
    typeInto(form->EDT_DATA_EMISSAO_FIN_, QStringLiteral("02032024"));
    typeInto(form->EDT_NUM_MAQUINA, QStringLiteral("BE0123"));
    tab(form->EDT_NUM_MAQUINA);
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
}

TEST_F(ManRegistro60MTest, NewDayCloseIsPresetAndCheckedAgainstItsNeighbours)
{
    click(form->FNewButton);
    EXPECT_TRUE(form->PNL_ANTERIOR->isVisible());
    typeInto(form->EDT_TFIS_DATA_EMISSAO_PK, QStringLiteral("02032024"));
    typeInto(form->EDT_TFIS_NUMERO_SERIE_PK, QStringLiteral("BE0123"));
    // Typing nothing still moves the focus into the printer edit, and that entry is enough to fill
    // in the preset once the date and serial are known.
    typeInto(form->EDT_TFIS_NUMERO_MAQUINA_PK, QString());
    EXPECT_EQ(form->EDT_TFIS_NUMERO_MAQUINA_PK->Text(), QStringLiteral("1"))
        << "the printer of the serial's coupons that day";
    tab(form->EDT_TFIS_NUMERO_MAQUINA_PK);
    // The previous document number is padded to eight characters, hence the leading spaces.
    // Leaving the printer edit loads the neighbours: the day-close of 01/03 ended at document 100
    // and grand total 1.000,00, and its counter 10 and restart counter 1 are offered as starting
    // values.
    EXPECT_EQ(form->EDT_COO_ANTERIOR->Text(), QStringLiteral("     100"));
    EXPECT_EQ(form->EDT_GT_ANTERIOR->Text(), QStringLiteral("1.000,00"));
    EXPECT_EQ(field("TFIS_PRIMEIRO_DOCUMENTO"), QStringLiteral("100"));
    EXPECT_EQ(field("TFIS_CONTADOR_REDUCAO_Z"), QStringLiteral("10"));
    EXPECT_EQ(field("TFIS_CONTADOR_REINICIO"), QStringLiteral("1"));
    typeInto(form->EDT_TFIS_CAIXA_FK, QStringLiteral("1"));
    typeInto(form->EDT_TFIS_VENDA_BRUTA, QStringLiteral("100"));
    tab(form->EDT_TFIS_VENDA_BRUTA);
    // The grand total is derived when the gross sale is left: 1.000,00 from the previous day-close
    // plus the 100,00 typed gives 1.100,00.
    EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TFIS_VALOR_TOTALIZADOR"))->AsCurrency(),
              TCurrency(1100))
        << "gross + previous GT";

    // The flag separates two kinds of message. A warning has no header and lets the focus move on;
    // an error has the header ATENÇÃO and keeps the focus in the edit until the value is right.
    struct Case
    {
        QWidget *edit;
        QString value, message;
        bool error;
    };
    // The neighbours have counters 10 and 12, so 11 is the only counter without a warning: 10
    // equals the previous one, 12 the next one, and 13 passes it. Document 350 lies beyond the
    // next day-close's 300. The total 1050 is below the 1100 reached by adding the gross sale to
    // the previous total.
    const Case cases[] = {
        {form->EDT_TFIS_CONTADOR_REDUCAO_Z, QStringLiteral("10"),
         QStringLiteral("Contador de Redução Z está Igual ao Anterior.\rRedução Anterior: 10\r"
                        "Data de Movimentação: 01/03/2024"),
         false},
        {form->EDT_TFIS_CONTADOR_REDUCAO_Z, QStringLiteral("12"),
         QStringLiteral("Contador de Redução Z está Igual a Redução Posterior.\rRedução "
                        "Posterior: 12\rData de Movimentação: 03/03/2024"),
         false},
        {form->EDT_TFIS_CONTADOR_REDUCAO_Z, QStringLiteral("13"),
         QStringLiteral("Contador de Redução Z está Superior a Redução Posterior.\rRedução "
                        "Posterior: 12\rData de Movimentação: 03/03/2024"),
         false},
        {form->EDT_TFIS_ULTIMO_DOCUMENTO, QStringLiteral("350"),
         QStringLiteral("Contador de COO está Superior a Redução Posterior.\rRedução Posterior: "
                        "300\rData de Movimentação: 03/03/2024"),
         false},
        {form->EDT_TFIS_VALOR_TOTALIZADOR, QStringLiteral("1050"),
         QStringLiteral("Valor está menor que a soma do anterior e Venda Bruta."), true},
    };
    for (const Case &c : cases) {
        const qsizetype before = presenter->records().size();
        showActive(*form);
        typeInto(c.edit, c.value);
        tab(c.edit);
        // Exactly one box per value: a second one would mean that one check set off another, and
        // none that the check did not run.
        ASSERT_EQ(presenter->records().size(), before + 1) << c.value.toStdString();
        const Zemora::ModalRecord &shown = presenter->records().last();
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.header, c.error ? QStringLiteral("ATENÇÃO") : QString());
        EXPECT_EQ(c.edit->hasFocus(), c.error) << "a warning lets the work go on";
    }
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    // The checks run while the record is being typed and the save button is never pressed, so no
    // header may exist yet.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM treducaoz")), QStringLiteral("0"));
}

TEST_F(ManRegistro60MTest, NewDayCloseWritesTheSapHeaderAndItsTaxedItems)
{
    // The empty printer keeps the preset one. Counter 11 fits between the neighbours 10 and 12,
    // and documents 101 to 200 follow the previous 100, so no warning gets in the way of the
    // messages counted below.
    typeNew(QStringLiteral("02032024"), QStringLiteral("BE0123"), QString(), QStringLiteral("11"),
            QStringLiteral("101"), QStringLiteral("200"), QStringLiteral("100"));
    setTotalizer(QStringLiteral("1700"), QStringLiteral("60"));
    setTotalizer(QStringLiteral("F"), QStringLiteral("30"));
    // 60 and 30 cover 90 of the gross sale of 100, which leaves 10,00 open.
    EXPECT_EQ(form->LBL_DIFERENCA->text(), QStringLiteral("10,00"));
    const qsizetype shown = presenter->records().size();
    click(form->FApplyButton);
    // One box only: the sum is checked before the confirmation question, which is why no answer
    // was queued for this click.
    ASSERT_EQ(presenter->records().size(), shown + 1);
    EXPECT_EQ(texts().last(), QStringLiteral("Soma dos Totalizadores diferente da Venda Bruta."));
    setTotalizer(QStringLiteral("CANC"), QStringLiteral("10"));
    EXPECT_EQ(form->LBL_TOTALIZADORES->text(), QStringLiteral("100,00"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"))
        << texts().join(QLatin1Char('/')).toStdString();

    // The id is given out on insertion and not known beforehand. The table was empty, so the
    // highest id belongs to the new row.
    const QString id = ShellValue(QStringLiteral("SELECT max(id_pk) FROM treducaoz"));
    // The movement time is set to the last second of the day, the document number is the last one
    // plus one (200 gives 201), and the writing time is the fixed clock. The grand totals run from
    // 1000 to 1100. The cancelled 10 has its own column, and the trailing N and S mean not yet
    // sent and typed by hand.
    EXPECT_EQ(header(QStringLiteral("true")),
              id + QStringLiteral("|1|1|1|BE0123|2024-03-02 23:59:59|201|2024-03-05 10:11:12|101|"
                                  "200|1000.0000|1100.0000|11|1|100.0000|0.0000|0.0000|10.0000|"
                                  "0.0000|0.0000|N|S|-"));
    // Cancellations do not become items; only the taxed and substitution amounts do. The sender's
    // condition therefore holds as 60 + 30 in items, plus 0 in discounts and 10 in cancellations,
    // which equals the gross 100. The F row gets rate 0 and its own tax codes.
    EXPECT_EQ(items(id), QStringLiteral("201|1|ICM3|17.0000|IC0|0|60.0000 ; "
                                        "201|2|ICM3|0.0000|IC6|6|30.0000"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tfis_registro60m")),
              QStringLiteral("2"))
        << "the register is never written";
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo || '|' || tsys_modulo || "
                                        "'|' || tsys_objeto, ' ; ') FROM tsys_usuario_audit")),
              QStringLiteral("I|Exportação Fiscal|dados referente a redução Z da ECF 1 COO: "
                             "11Data do Movimento: 02/03/2024 LOJA: 1"));
    // The sender's pending selection takes it.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(r.id_pk::text, ',') FROM treducaoz r "
                  "JOIN tloja_sap ls ON ls.loja_zemora_uk = r.numero_loja_uk "
                  "JOIN tcxa_caixa cxa ON cxa.tcxa_unidade_fk_pk = r.numero_loja_uk "
                  "AND cxa.tcxa_caixa_pk = r.numero_pdv_uk WHERE r.integrado = 'N' "
                  "AND ls.ativa_reducaoz_rfc = 'S' AND r.coo_inicial > 0 AND r.coo_final > 0 "
                  "AND r.coo_final > r.coo_inicial AND r.valor_acumulado = coalesce((SELECT "
                  "sum(i.valor_imposto) FROM treducaoz_item i WHERE i.numero_reducaoz_fk_uk = "
                  "r.id_pk), 0) + r.descontos_icms + r.cancelamentos_icms")),
              id);
}

TEST_F(ManRegistro60MTest, EditRewritesTheSentDayCloseUnderItsIdentity)
{
    ShellSql(SentDayClose.arg(QStringLiteral("BE0123")));
    // The register row with counter 10 is the one that the seeded header 500 copies, so the form
    // and the SAP tables now describe the same day-close.
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    // The date is part of what identifies the day-close, so an edit may not change it. The restart
    // counter is locked as well.
    EXPECT_FALSE(form->EDT_TFIS_DATA_EMISSAO_PK->isEnabled());
    EXPECT_FALSE(form->EDT_TFIS_CONTADOR_REINICIO->isEnabled());

    // An item insert that fails leaves the old rows and the user's values.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION fail_item() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.valor_imposto = 30 THEN RAISE EXCEPTION 'falha forçada'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER fail_item BEFORE INSERT ON treducaoz_item FOR EACH ROW EXECUTE FUNCTION "
        "fail_item()"));
    // A change to the header, so the failed save has something to lose there. The trigger rejects
    // the item of 30, which is written after the one of 60, so the failure comes midway through
    // the work.
    typeInto(form->EDT_TFIS_VALOR_SANGRIA, QStringLiteral("5"));
    tab(form->EDT_TFIS_VALOR_SANGRIA);
    apply();
    // Removed before the checks, so that the second save can succeed and a failed check does not
    // leave the trigger behind.
    ShellSql(QStringLiteral("DROP TRIGGER fail_item ON treducaoz_item; DROP FUNCTION fail_item()"));
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_EQ(field("TFIS_VALOR_SANGRIA"), QStringLiteral("5"));
    // Counting from zero, field 20 is the sent flag, followed by the typed-in flag and the remark.
    // They still read S, empty and OK SAP, so the header update was undone together with the
    // items.
    EXPECT_EQ(header(QStringLiteral("id_pk = 500")).section(QLatin1Char('|'), 20),
              QStringLiteral("S||OK SAP")); // integrado, digitada, observation unchanged
    EXPECT_EQ(items(QStringLiteral("500")).count(QLatin1Char(';')), 1);

    // Saves again without typing anything. The withdrawal of 5 must still be in the form after the
    // failure for the next check to find it.
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"))
        << texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM treducaoz")), QStringLiteral("1"));
    // The row keeps id 500 and document 101, but the sent flag goes back to N and the remark is
    // cleared, so the day-close will be sent once more. The time of day becomes 23:59:59 and the
    // typed-in flag N, unlike the S of a new day-close.
    EXPECT_EQ(header(QStringLiteral("id_pk = 500")),
              QStringLiteral("500|1|1|1|BE0123|2024-03-01 23:59:59|101|2024-03-05 10:11:12|1|100|"
                             "900.0000|1000.0000|10|1|100.0000|0.0000|0.0000|10.0000|5.0000|"
                             "0.0000|N|N|-"));
    // The items were replaced, not updated: the old sequence numbers 5 and 6 are now 1 and 2.
    EXPECT_EQ(items(QStringLiteral("500")), QStringLiteral("101|1|ICM3|17.0000|IC0|0|60.0000 ; "
                                                           "101|2|ICM3|0.0000|IC6|6|30.0000"));
    // A single A entry for two save attempts: the audit line of the failed one was rolled back or
    // never written.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo, '') FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("A"));
}

// An edit has no SAP copy to replace: refused with the form's message (no key-less insert
// reaching the unexpected-error box), still editing, nothing written.
TEST_F(ManRegistro60MTest, EditWithoutSapRowIsRefusedAndWritesNothing)
{
    // This test does not seed treducaoz, so the register row found here has no header to update
    // there.
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("12"));
    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    const qsizetype shown = presenter->records().size();
    apply();
    // Two boxes: the confirmation question and then the refusal. A third would be the
    // unexpected-error box that this path must avoid.
    EXPECT_EQ(presenter->records().size(), shown + 2) << texts().join(u'|').toStdString();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Esta Redução Z não foi encontrada nas tabelas de integração com o "
                             "SAP. Nenhuma alteração foi gravada."));
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM treducaoz")), QStringLiteral("0"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_audit")),
              QStringLiteral("0"));
}

TEST_F(ManRegistro60MTest, DeleteRemovesOnlyTheSapRows)
{
    ShellSql(SentDayClose.arg(QStringLiteral("BE0123")));
    // Only the register row carries the exported flag, and the deletion is refused because of it
    // although the rows to be deleted are in the SAP tables.
    ShellSql(QStringLiteral("UPDATE tfis_registro60m SET tfis_exportada = 'S' WHERE "
                            "tfis_contador_reducao_z = 10"));
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    const qsizetype shown = presenter->records().size();
    click(form->FDeleteButton);
    ASSERT_EQ(presenter->records().size(), shown + 1) << "no question before the refusal";
    EXPECT_EQ(texts().last(), SExportada);

    ShellSql(QStringLiteral("UPDATE tfis_registro60m SET tfis_exportada = 'N'"));
    // The record is searched again after the flag changed in the database, so that the form works
    // with the new value and not with the one it read before.
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // After a deletion there is no record left to show and the form goes back to searching.
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT (SELECT count(*) FROM treducaoz) + (SELECT "
                                        "count(*) FROM treducaoz_item)")),
              QStringLiteral("0"));
    // Both register rows remain, so the same day-close can still be found by the search further
    // down even though its SAP copy is gone.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tfis_registro60m")),
              QStringLiteral("2"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || '|' || tsys_objeto FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("E|dados referente a redução Z da ECF 1 COO: 10Data do Movimento: "
                             "'01/03/2024' LOJA: 1"));

    // Deleted by another connection: the edit re-check says so.
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Removes the register row while the form still displays it. Opening an edit reads the record
    // again first, so the loss is noticed before the user can type.
    ShellSql(QStringLiteral("DELETE FROM tfis_registro60m WHERE tfis_contador_reducao_z = 10"));
    click(form->FEditButton);
    EXPECT_EQ(texts().last(), SNaoExiste);
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Informação"));
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
}

TEST_F(ManRegistro60MTest, QuotedSerialsAreBoundAndADayCloseIsNotSentTwice)
{
    // New with a serial holding a quote, then the same day-close typed again.
    for (int round = 0; round < 2; ++round) {
        typeNew(QStringLiteral("04032024"), QStringLiteral("BE'01"), QStringLiteral("2"),
                QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("50"),
                QStringLiteral("100"));
        // In the second round the refusal comes while the values are being typed. The texts are
        // searched, not just the last one compared, because the helper goes on filling the other
        // edits afterwards.
        if (round == 1) {
            EXPECT_TRUE(texts().contains(SLancamento));
            break;
        }
        setTotalizer(QStringLiteral("F"), QStringLiteral("100"));
        apply();
        ASSERT_EQ(status(), QStringLiteral("Consultando"))
            << texts().join(QLatin1Char('/')).toStdString();
        // Leaves the saved record, so that the second round starts a new day-close from the search
        // state as a user would.
        click(form->FSearchButton);
    }
    // One serial and not two: the second attempt wrote nothing. The apostrophe is stored once, as
    // typed, so it was passed as a value and not as part of the statement.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(numero_serie_impressora_uk, ',') FROM "
                                        "treducaoz")),
              QStringLiteral("BE'01"));

    // A register row of that serial is edited and deleted through its identity.
    presenter->answer(QStringLiteral("Sim"));
    // The loop ended in the middle of the second insertion, so that one has to be given up, with
    // its question answered, before a search is possible.
    click(form->FCancelButton);
    // The SAP tables are emptied so that header 500 is the only one afterwards. The serial is
    // renamed in the register header and in its totals alike, as the two belong together by
    // serial.
    ShellSql(QStringLiteral("DELETE FROM treducaoz_item; DELETE FROM treducaoz; UPDATE "
                            "tfis_registro60m SET tfis_numero_serie_pk = 'BE''01' WHERE "
                            "tfis_contador_reducao_z = 10; UPDATE tfis_registro60a SET "
                            "tfis_numero_serie_pk = 'BE''01' WHERE tfis_contador_reducao_z_pk = "
                            "10"));
    // The serial is placed inside an SQL literal, so its quote must be doubled here. The form is
    // given the plain BE'01 in the search below.
    ShellSql(SentDayClose.arg(QStringLiteral("BE''01")));
    search(QStringLiteral("BE'01"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"))
        << texts().join(QLatin1Char('/')).toStdString();
    click(form->FEditButton);
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"))
        << texts().join(QLatin1Char('/')).toStdString();
    // The first five fields are the id and the identity. They are unchanged after the edit, so the
    // header with the quoted serial was found and updated, not added a second time.
    EXPECT_EQ(header(QStringLiteral("true")).section(QLatin1Char('|'), 0, 4),
              QStringLiteral("500|1|1|1|BE'01"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM treducaoz")), QStringLiteral("0"));
}

// The SAP tables hold one day-close per store, printer, serial and day: a day-close the service
// copied under another counter is that day's, and a new one for the same day is refused.
TEST_F(ManRegistro60MTest, NewDayCloseOfADayAlreadyInTheSapTablesIsRefused)
{
    // The serial is filled in before the update is appended. The seeded row is then moved to the
    // day typed below, at 10:30, with printer 2 and counter 99, so it differs from the new
    // day-close in time of day and counter.
    ShellSql(SentDayClose.arg(QStringLiteral("BE0777")) +
             QStringLiteral("; UPDATE treducaoz SET data_hora_movimento_uk = '2024-03-04 "
                            "10:30:00', numero_impressora_uk = 2, contador_reducao_z = 99"));
    typeNew(QStringLiteral("04032024"), QStringLiteral("BE0777"), QStringLiteral("2"),
            QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("100"));
    EXPECT_TRUE(texts().contains(SLancamento)) << texts().join(QLatin1Char('/')).toStdString();
    // Still the service's own row with its counter 99. Comparing counters would have let the new
    // one through, since 5 differs from 99.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(id_pk || '|' || contador_reducao_z, "
                                        "',') FROM treducaoz")),
              QStringLiteral("500|99"));
}

TEST_F(ManRegistro60MTest, GridKeysMaintainTheTotalizers)
{
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    ASSERT_TRUE(
        form->CDS_TOTALIZADORES_->Locate(QStringLiteral("TOT_DESC_PK"), QStringLiteral("1700")));
    form->FGrid->setFocus();
    QCoreApplication::processEvents();

    // Delete asks first; any grid key puts the day-close into edit.
    presenter->answer(QStringLiteral("Não"));
    QTest::keyClick(form->FGrid, Qt::Key_Delete);
    // The form has switched to editing although the deletion was declined: the key itself causes
    // the switch, not the answer.
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_EQ(presenter->records().last().text,
              QStringLiteral("Confirma a Exclusão desse Totalizador?\rTotalizador: "
                             "TOTALIZADOR 17,00%"));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Atenção"));
    // Counting walks the table to its last row, so the 17% row must be located again before the
    // next Delete, or the key would act on another totalizer.
    EXPECT_EQ(totalizers().size(), 9);
    ASSERT_TRUE(
        form->CDS_TOTALIZADORES_->Locate(QStringLiteral("TOT_DESC_PK"), QStringLiteral("1700")));
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->FGrid, Qt::Key_Delete);
    EXPECT_EQ(totalizers().size(), 8);
    // The total follows at once: 40,00 is what the remaining rows add up to without the one just
    // removed.
    EXPECT_EQ(form->LBL_TOTALIZADORES->text(), QStringLiteral("40,00"));

    // Insert offers the codes that are not F, I or N; a code and type already there is refused.
    QStringList choices;
    // The callback runs during the Insert key press below, while choices is still in scope. It
    // copies the list before choosing the first line, the cancellations.
    presenter->push([&choices](QWidget &w) {
        auto &chooser = dynamic_cast<TNFSelect &>(w);
        for (int i = 0; i < chooser.lstItems->count(); ++i)
            choices << chooser.lstItems->item(i)->text();
        chooser.lstItems->setCurrentRow(0);
        QTest::keyClick(chooser.lstItems, Qt::Key_Return);
    });
    QTest::keyClick(form->FGrid, Qt::Key_Insert);
    EXPECT_EQ(choices, QStringList({"A - CANC-CANCELAMENTOS", "B - DESC-DESCONTOS",
                                    "C - 0700-TOTALIZADOR 07,00%", "D - 1200-TOTALIZADOR 12,00%",
                                    "E - 1700-TOTALIZADOR 17,00%", "F - 2500-TOTALIZADOR 25,00%"}));
    showActive(*form);
    ASSERT_TRUE(form->EDT_TOT_VALOR->hasFocus());
    typeInto(form->EDT_TOT_VALOR, QStringLiteral("5"));
    // Code and type together must be unique. Cancellations already exist with type T, so T is
    // refused and the focus stays; with S the same code is accepted as another row.
    typeInto(form->EDT_TOT_TIPO, QStringLiteral("T"));
    tab(form->EDT_TOT_TIPO);
    EXPECT_EQ(texts().last(), QStringLiteral("Totalizador já cadastrado."));
    EXPECT_TRUE(form->EDT_TOT_TIPO->hasFocus());
    showActive(*form);
    typeInto(form->EDT_TOT_TIPO, QStringLiteral("S"));
    tab(form->EDT_TOT_TIPO);
    EXPECT_TRUE(form->FGrid->hasFocus());
    EXPECT_TRUE(form->PNL_MANUT_TOTALIZADOR->isHidden());
    // Eight rows were left after the deletion, so the new one is at index 8. Reading the rows also
    // leaves the table on it, so the Return key below edits this row.
    EXPECT_EQ(totalizers().value(8), QStringLiteral("CANCELAMENTOS=5,00 S-ISSQN"));

    // Esc, and closing the form, cancel the row being edited; the form stays open.
    for (int round = 0; round < 2; ++round) {
        // Each round types 99 and gives it up, the first with Esc and the second by trying to
        // close. The row must read 5,00 both times.
        QTest::keyClick(form->FGrid, Qt::Key_Return);
        ASSERT_TRUE(form->EDT_TOT_VALOR->hasFocus());
        typeInto(form->EDT_TOT_VALOR, QStringLiteral("99"));
        if (round == 0)
            QTest::keyClick(form->EDT_TOT_VALOR, Qt::Key_Escape);
        else {
            // Starts as true so that the form has to turn it to false itself. While a row is being
            // edited, the close request is used up by cancelling that row.
            bool canClose = true;
            form->QueryClose(form.get(), canClose);
            EXPECT_FALSE(canClose);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->PNL_MANUT_TOTALIZADOR->isHidden());
        EXPECT_EQ(totalizers().value(8), QStringLiteral("CANCELAMENTOS=5,00 S-ISSQN"));
        EXPECT_EQ(status(), QStringLiteral("Editando"));
        showActive(*form);
        // The panel with the amount edit is hidden now, so the grid needs the focus back before
        // the next round's Return.
        form->FGrid->setFocus();
    }
}

// As the program shows it, a task of the main window: the grid's keys reach the form through
// its host; Esc is the main window's, whose close query cancels the row and keeps the task.
TEST_F(ManRegistro60MTest, GridKeysReachTheFormAsATaskOfTheMainWindow)
{
    // The form made in SetUp is its own window, so it is closed here and the test opens another
    // one inside a main window.
    form.reset();
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    // Declared outside the block so that the registry outlives the window that was built with it.
    TFormRegistry registry;
    RegisterForms(registry);
    {
        TestMainWindow window(registry);
        auto *task = window.OpenTask<TManRegistro60M>(QStringLiteral("TManRegistro60M"));
        ASSERT_NE(task, nullptr);
        // Confirms the premise of the test: the form is embedded in its host and is no window of
        // its own, so its keys pass through the host first.
        ASSERT_FALSE(task->isWindow());
        // The fixture's helpers read `form`; the window owns the task.
        form.reset(task);
        // Takes the pointer away from the fixture without deleting the task, even if a check
        // leaves the test early. It is declared after the window and therefore runs before the
        // window is destroyed; otherwise the window and the fixture would both delete the task.
        const struct Release
        {
            std::unique_ptr<TManRegistro60M> &form;
            ~Release() { (void)form.release(); }
        } release{form};
        search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
        ASSERT_EQ(status(), QStringLiteral("Consultando"));
        ASSERT_TRUE(task->CDS_TOTALIZADORES_->Locate(QStringLiteral("TOT_DESC_PK"),
                                                     QStringLiteral("1700")));
        task->FGrid->setFocus();
        QCoreApplication::processEvents();

        // The count is taken after the search, so that the single box expected below is the
        // question raised by the Delete key. Two would mean that the key was handled both by the
        // host and by the form.
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        QTest::keyClick(task->FGrid, Qt::Key_Delete);
        ASSERT_EQ(presenter->records().size(), shown + 1);
        EXPECT_EQ(presenter->records().last().text,
                  QStringLiteral("Confirma a Exclusão desse Totalizador?\rTotalizador: "
                                 "TOTALIZADOR 17,00%"));
        EXPECT_EQ(totalizers().size(), 8);
        EXPECT_EQ(status(), QStringLiteral("Editando"));

        showActive(window.main);
        task->FGrid->setFocus();
        // Besides taking the rows for comparison, this leaves the table on its last row, which is
        // the one Return opens for editing.
        const QStringList before = totalizers();
        QTest::keyClick(task->FGrid, Qt::Key_Return);
        ASSERT_TRUE(task->EDT_TOT_VALOR->hasFocus());
        typeInto(task->EDT_TOT_VALOR, QStringLiteral("99"));
        QTest::keyClick(task->EDT_TOT_VALOR, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // Esc in a main window could also close the task. Finding the same form still registered
        // shows that the key was spent on cancelling the row.
        EXPECT_EQ(window.main.FormOf(QStringLiteral("TManRegistro60M")), task);
        EXPECT_TRUE(task->PNL_MANUT_TOTALIZADOR->isHidden());
        EXPECT_EQ(totalizers(), before);
        EXPECT_EQ(status(), QStringLiteral("Editando"));
    }
}

TEST_F(ManRegistro60MTest, ZeroGrossSaleIsConfirmedAndLeavesTheTotalizersClosed)
{
    click(form->FNewButton);
    typeInto(form->EDT_TFIS_VENDA_BRUTA, QStringLiteral("0"));
    presenter->answer(QStringLiteral("Não"));
    // Nothing is typed; moving into the next edit is what makes the form leave the gross sale and
    // ask about the zero.
    typeInto(form->EDT_TFIS_VALOR_TOTALIZADOR, QString());
    EXPECT_EQ(presenter->records().last().text,
              QStringLiteral("Valor de Venda Bruta do dia Zerado, Confirma que não houve "
                             "Movimentação no ECF no dia?"));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Atenção"));
    showActive(*form);
    EXPECT_TRUE(form->EDT_TFIS_VENDA_BRUTA->hasFocus()) << "No returns to the gross sale";
    presenter->answer(QStringLiteral("Sim"));
    typeInto(form->EDT_TFIS_VALOR_TOTALIZADOR, QString());
    showActive(*form);
    // With Yes the focus may move on. A day without sales has no amounts to split, so the
    // totalizer panel stays disabled.
    EXPECT_TRUE(form->EDT_TFIS_VALOR_TOTALIZADOR->hasFocus());
    EXPECT_FALSE(form->PNL_TOTALIZADORES->isEnabled());
}

TEST_F(ManRegistro60MTest, FailedDeleteKeepsTheRecordAndWritesNoAudit)
{
    // Seeds one header with two items. The trigger created next refuses the deletion of the
    // header, so the deletion as a whole has to fail.
    ShellSql(SentDayClose.arg(QStringLiteral("BE0123")));
    ShellSql(QStringLiteral(
        "CREATE FUNCTION keep_header() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
        "EXCEPTION 'em uso'; END $$; CREATE TRIGGER keep_header BEFORE DELETE ON treducaoz "
        "FOR EACH ROW EXECUTE FUNCTION keep_header()"));
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // Dropped before the checks so that no failed check leaves it in the database for later tests.
    ShellSql(QStringLiteral("DROP TRIGGER keep_header ON treducaoz; DROP FUNCTION keep_header()"));
    EXPECT_EQ(texts().last(),
              QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser "
                             "excluído."));
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(field("TFIS_CONTADOR_REDUCAO_Z"), QStringLiteral("10"));
    // One header, two items and no audit line: whatever the deletion had already done to the items
    // was undone together with it.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT (SELECT count(*) FROM treducaoz) || '/' || "
                                        "(SELECT count(*) FROM treducaoz_item) || '/' || "
                                        "(SELECT count(*) FROM tsys_usuario_audit)")),
              QStringLiteral("1/2/0"));
}

TEST_F(ManRegistro60MTest, PrintButtonOpensTheInconsistencyListingAsATask)
{
    form.reset();
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    TFormRegistry registry;
    RegisterForms(registry);
    {
        TestMainWindow window(registry);
        auto *opened = window.OpenTask<TManRegistro60M>(QStringLiteral("TManRegistro60M"));
        ASSERT_NE(opened, nullptr);
        // Makes sure the listing is not open beforehand, so that finding it after the click proves
        // that the button opened it.
        EXPECT_EQ(window.main.FormOf(QStringLiteral("TRelCNFRegistro60M")), nullptr);
        click(opened->FPrintButton);
        EXPECT_NE(window.main.FormOf(QStringLiteral("TRelCNFRegistro60M")), nullptr);
    }
}

// Two workstations pass the checks for the same new day-close; the one that writes second meets
// the unique key of the day-close's identity and is told so, with nothing written.
TEST_F(ManRegistro60MTest, DayCloseWrittenFirstElsewhereIsRegisteredAlready)
{
    typeNew(QStringLiteral("04032024"), QStringLiteral("BE0888"), QStringLiteral("2"),
            QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("100"));
    // With 100 in the F row the totalizers equal the gross sale, so the save gets past the sum
    // check and reaches the insert.
    setTotalizer(QStringLiteral("F"), QStringLiteral("100"));
    // The other writer's header lands between this form's checks and its insert.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION outro_posto() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF pg_trigger_depth() = 1 THEN INSERT INTO treducaoz (id_pk, numero_loja_uk, "
        "numero_pdv_uk, numero_impressora_uk, numero_serie_impressora_uk, "
        "data_hora_movimento_uk, integrado) VALUES (NEW.id_pk + 100000, NEW.numero_loja_uk, 1, "
        "NEW.numero_impressora_uk, NEW.numero_serie_impressora_uk, "
        "NEW.data_hora_movimento_uk - interval '1 hour', 'S'); END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER outro_posto BEFORE INSERT ON treducaoz FOR EACH ROW EXECUTE FUNCTION "
        "outro_posto()"));
    // During this save the trigger first inserts a rival header for the same identity, one hour
    // earlier but still on the same day. Its id is shifted by 100000, so the clash is on the
    // identity and not on the primary key. The depth test stops the rival's own insert from firing
    // another one without end.
    apply();
    ShellSql(QStringLiteral("DROP TRIGGER outro_posto ON treducaoz; DROP FUNCTION outro_posto()"));
    // Not the text of the form's own look-up: that look-up found nothing, and the message here
    // stems from the unique key.
    EXPECT_EQ(texts().last(), QStringLiteral("Registro já Cadastrado."))
        << texts().join(QLatin1Char('/')).toStdString();
    // Still being written, with the values typed.
    EXPECT_TRUE(
        QStringList({QStringLiteral("Incluindo"), QStringLiteral("Editando")}).contains(status()))
        << status().toStdString();
    EXPECT_EQ(field("TFIS_NUMERO_SERIE_PK"), QStringLiteral("BE0888"));
    // Zero, not one: the rival row was inserted within the same transaction as the form's and
    // vanishes with its rollback.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM treducaoz")), QStringLiteral("0"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tfis_registro60m WHERE "
                                        "tfis_numero_serie_pk = 'BE0888'")),
              QStringLiteral("0"));
}

// A failed re-read of the record is the application's error, not a record deleted by others.
TEST_F(ManRegistro60MTest, FailedRecheckIsNotADeletedRecord)
{
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // With the table renamed, the re-read ends in an error instead of an empty result. Those two
    // must not be confused, since only an empty result means that the record was deleted.
    ShellSql(QStringLiteral("ALTER TABLE tfis_registro60m RENAME TO tfis_registro60m_fora"));
    const qsizetype shown = presenter->records().size();
    click(form->FEditButton);
    // Renamed back straight after the click and before the checks, because the base fixture and
    // later tests need the table under its name.
    ShellSql(QStringLiteral("ALTER TABLE tfis_registro60m_fora RENAME TO tfis_registro60m"));
    QStringList headers, shownTexts;
    // Collects each box shown since the click, as the error may come with more than one and the
    // order is not fixed here.
    for (qsizetype i = shown; i < presenter->records().size(); ++i) {
        headers << presenter->records().at(i).header;
        shownTexts << presenter->records().at(i).text;
    }
    EXPECT_TRUE(headers.contains(QStringLiteral("CONDIÇÃO INESPERADA")))
        << headers.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(shownTexts.contains(SNaoExiste));
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
}

// The unit changed in an edit: the SAP copy found is the one of the day-close as it was read,
// replaced under its identity with the new unit; no key-less insert.
TEST_F(ManRegistro60MTest, UnitChangedInAnEditMovesItsSapCopy)
{
    ShellSql(SentDayClose.arg(QStringLiteral("BE0123")));
    // The day-close is on till 1, which must exist in unit 2 as well for the new combination to be
    // accepted. The conflict clause covers a database that already has it.
    ShellSql(QStringLiteral("INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_nome) "
                            "VALUES (2, 1, 'CAIXA 01 LOJA 2') ON CONFLICT DO NOTHING"));
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    typeInto(form->EDT_TFIS_UNIDADE_FK_PK, QStringLiteral("2"));
    tab(form->EDT_TFIS_UNIDADE_FK_PK);
    const qsizetype shown = presenter->records().size();
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"))
        << texts().mid(shown).join(u'|').toStdString();
    // Still id 500, now under store 2. A search by the new unit would have found no header, so the
    // old identity must have been used to find the row.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(id_pk || ':' || numero_loja_uk, ',') "
                                        "FROM treducaoz")),
              QStringLiteral("500:2"));
    // One separator means two items: they stayed with the header and were not doubled by the move.
    EXPECT_EQ(items(QStringLiteral("500")).count(QLatin1Char(';')), 1);
}

// Gravar with a totalizer amount typed and not left: the row is finished as leaving it would,
// and the sum is checked on the amount typed, not on the one it replaced.
TEST_F(ManRegistro60MTest, SaveTakesTheTotalizerAmountStillBeingTyped)
{
    ShellSql(SentDayClose.arg(QStringLiteral("BE0123")));
    search(QStringLiteral("BE0123"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    // Kept to show at the end that the refused save left the stored items alone.
    const QString before = items(QStringLiteral("500"));
    form->CDS_TOTALIZADORES_->First();
    const QString code =
        form->CDS_TOTALIZADORES_->FieldByName(QStringLiteral("TOT_DESC_PK"))->AsString();
    const TCurrency old =
        form->CDS_TOTALIZADORES_->FieldByName(QStringLiteral("TOT_VALOR"))->AsCurrency();
    form->FGrid->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(form->FGrid, Qt::Key_Return);
    ASSERT_TRUE(form->EDT_TOT_VALOR->hasFocus());
    // Built from the old amount so that it differs from it whatever the seed holds. Adding 625 to
    // a sum that matched the gross sale is certain to break the match.
    const TCurrency typed = old + TCurrency::FromText(QStringLiteral("625"));
    typeInto(form->EDT_TOT_VALOR, typed.ToText(2));
    const qsizetype shown = texts().size();
    // The amount edit still has the focus and neither Return nor Tab was pressed, so the save
    // itself has to finish the row. Checking the old amount would have let the sum pass.
    apply();
    // The sum no longer matches the gross sale: refused, the amount typed kept, nothing written.
    ASSERT_GT(texts().size(), shown);
    EXPECT_EQ(texts().last(), SSomaDiferente);
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    ASSERT_TRUE(form->CDS_TOTALIZADORES_->Locate(QStringLiteral("TOT_DESC_PK"), code));
    // The refusal does not throw the typed amount away: the row holds it, so the user can correct
    // another totalizer and save again.
    EXPECT_EQ(form->CDS_TOTALIZADORES_->FieldByName(QStringLiteral("TOT_VALOR"))->AsCurrency(),
              typed);
    EXPECT_EQ(items(QStringLiteral("500")), before);
}
