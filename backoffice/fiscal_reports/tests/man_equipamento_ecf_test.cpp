/*
 * Drives the printer registration form through its own widgets, with keys and button clicks, and
 * compares three things: the messages shown, the totalizer rows held by the form and the rows
 * stored in the database. Each test starts with empty printer tables and a newly opened form, then
 * loads its printer with SQL or types one in. The usual path is to open or create a printer, add
 * rate rows with Insert on the grid, save, and then read status, list and stored rows. Messages
 * are read from a running log, so a check on the last one depends on the steps just before it. Two
 * tests replace the fixture's form with one opened as a task of the main window.
 */
#include "core/db/ndataset.h"
#include "fiscal_reports/man_equipamento_ecf.h"
#include "fiscal_reports/rel_cnf_equipamento_ecf.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "shell/main/main_form.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// These texts are compared whole with what the form shows, accents and punctuation included, so
// rewording a message in the form means changing it here too.
const QString SSemTotalizadores = QStringLiteral("Os totalizadores não foram informados.");
const QString SObrigatoria =
    QStringLiteral("A informação de alíquota é obrigatória, uma delas deve-se informado.");
const QString SUmaSo = QStringLiteral("Só pode haver uma alíquota, de ICMS ou de ISS.");
const QString SDuplicada =
    QStringLiteral("Alíquota já Cadastrada, não pode haver duplicidade de alíquotas.");

// Printer 900 with totalizers 01 ICMS 18, 02 ICMS 7, 03 ISS 5.
const QString Printer900 = QStringLiteral(
    "INSERT INTO tfis_equipamento_ecf VALUES (900, 'BE0900', 'A', 'ECF-IF', 1, 1234, '01.00', "
    "DATE '2023-01-02', '10:00:00', 'N', '01.02.03', 5, DATE '2023-02-01', '08:00:00');"
    "INSERT INTO tfis_equipamento_ecf_tot VALUES (900, 1, 18, 0), (900, 2, 7, 0), (900, 3, 0, 5);");

// Holds the open form and the helpers that work it. The helpers that type or click act on the
// member form, except typePrinter, which takes the form as an argument so that it also serves a
// form opened inside the main window.
class ManEquipamentoECFTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        // The base loads the shared data first; the printer tables are then emptied before the
        // form opens, so that it cannot start from rows left by an earlier test.
        FiscalReportsFixture::SetUp();
        clean();
        form = openRegistered<TManEquipamentoECF>(QStringLiteral("TManEquipamentoECF"));
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // the form without checking it again. TearDown still runs, and resetting an empty pointer
        // does nothing.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form is destroyed while the base fixture is still set up, and before the tables
        // behind it are emptied.
        form.reset();
        clean();
        FiscalReportsFixture::TearDown();
    }
    static void clean()
    {
        // The trigger is made by a single test but would outlive it on the table and refuse later
        // inserts, hence the drop with IF EXISTS. Totalizer rows go before the printers they refer
        // to, because a printer in use cannot be deleted.
        ShellSql(QStringLiteral("DROP TRIGGER IF EXISTS trg_test_tot ON tfis_equipamento_ecf_tot; "
                                "DELETE FROM tfis_equipamento_ecf_tot; "
                                "DELETE FROM tfis_equipamento_ecf"));
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Searches for a printer by code, as a user would. Its rows must be in the database before
    // this call, since the search is what brings them into the form.
    void open(int code)
    {
        showActive(*form);
        typeInto(form->EDT_CONSULTA_EQUIP_ECF_, QString::number(code));
        QTest::keyClick(form->EDT_CONSULTA_EQUIP_ECF_, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A new row typed in the rate panel and finished with `key`.
    void addRow(const QString &icms, const QString &iss, Qt::Key key = Qt::Key_Tab)
    {
        // The grid has to hold the focus, as Insert pressed there is what opens the rate panel.
        // Pending events are run before typing so that the panel is ready. This also works on a
        // printer that is just being shown: the insert then puts the form in edit.
        form->FGrid->setFocus();
        QTest::keyClick(form->FGrid, Qt::Key_Insert);
        QCoreApplication::processEvents();
        typeRates(icms, iss, key);
    }
    // Fills the row already open in the panel, without inserting one. Leaving the ISS field with
    // the key is what submits the row to its checks, so after a refusal a test calls this again to
    // correct the same row.
    void typeRates(const QString &icms, const QString &iss, Qt::Key key = Qt::Key_Tab)
    {
        typeInto(form->EDT_TOT_ALIQUOTA_ICMS, icms);
        QTest::keyClick(form->EDT_TOT_ALIQUOTA_ICMS, Qt::Key_Tab);
        typeInto(form->EDT_TOT_ALIQUOTA_ISS, iss);
        QTest::keyClick(form->EDT_TOT_ALIQUOTA_ISS, key);
        QCoreApplication::processEvents();
    }
    // The fields of printer BE0001, each left with Tab.
    static void typePrinter(TManEquipamentoECF &f)
    {
        // The values are typed in this order and partly in lower case on purpose: "be0001",
        // "ecf-mr" and "n" are expected back in upper case. Hours are typed as six digits without
        // colons, so 093000 is stored as 09:30:00. The additional memory indicator is left out,
        // and the new printer test expects it to be stored as NULL.
        const std::pair<QWidget *, QString> values[] = {
            {f.EDT_TFIS_NUMERO_SERIE, QStringLiteral("be0001")},
            {f.EDT_TFIS_TIPO, QStringLiteral("ecf-mr")},
            {f.EDT_TFIS_MODELO_FK, QStringLiteral("3")},
            {f.EDT_TFIS_VERSAO_FIRMWARE, QStringLiteral("01.00.05")},
            {f.EDT_TFIS_DATA_VERSAO, QStringLiteral("02/01/2023")},
            {f.EDT_TFIS_HORA_VERSAO, QStringLiteral("093000")},
            {f.EDT_TFIS_ISSQN, QStringLiteral("n")},
            {f.EDT_TFIS_NUMERO_ORDEM, QStringLiteral("1")},
            {f.EDT_TFIS_DATA_CADASTRO, QStringLiteral("01/02/2023")},
            {f.EDT_TFIS_HORA_CADASTRO, QStringLiteral("080000")}};
        for (const auto &[edit, text] : values) {
            // Tab makes the edit lose the focus, which runs its exit handling, such as the hour
            // check or the brand lookup that follows the model. Pending events are run before the
            // next field is touched.
            typeInto(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
    }
    // The rows as the form holds them, saved or not, in the form's own notation: two-digit index
    // and decimal comma, as in "01:18,00/0,00" for ICMS 18 and no ISS.
    QString list() const
    {
        TNQuery &t = *form->CDS_TOTALIZADORES_;
        QStringList rows;
        for (int row = 0; row < t.RecordCount(); ++row)
            rows << t.RowValue(row, 0).toString() + QLatin1Char(':') +
                        t.RowValue(row, 1).value<TCurrency>().ToText(2) + QLatin1Char('/') +
                        t.RowValue(row, 2).value<TCurrency>().ToText(2);
        return rows.join(QLatin1Char(' '));
    }
    // The rows as the database holds them, in index order. The index has no leading zero and
    // decimals use a point, so the row that list() gives as "01:18,00/0,00" reads "1:18.00/0.00"
    // here. With no rows the aggregate is NULL, not an empty list.
    QString stored(int code) const
    {
        return ShellValue(QStringLiteral("SELECT string_agg(tfis_indice_totalizador_ukn || ':' || "
                                         "tfis_aliquota_icms || '/' || tfis_aliquota_iss, ' ' "
                                         "ORDER BY tfis_indice_totalizador_ukn) FROM "
                                         "tfis_equipamento_ecf_tot WHERE "
                                         "tfis_equipamento_ecf_fk_pk = %1")
                              .arg(code));
    }
    // The answer is given before the click, because a question asked during the save must find it
    // waiting. The outcome is not checked here: tests of refused saves use this too, so the caller
    // looks at the status.
    void apply()
    {
        showActive(*form);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        QCoreApplication::processEvents();
    }
    // Owned by the fixture. Tests that need another form reset it first, and after that the
    // helpers that use it must not be called until it is set again.
    std::unique_ptr<TManEquipamentoECF> form;
};

} // namespace

TEST_F(ManEquipamentoECFTest, NewPrinterWithItsRateRows)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Emissor de Cupom Fiscal (ECF)"));
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->PNL_CODIGO->isVisible());
    EXPECT_TRUE(form->PNL_TOTALIZADORES->isVisible());
    EXPECT_FALSE(form->PNL_MANUT_TOTALIZADOR->isVisible());

    typePrinter(*form);
    EXPECT_EQ(form->EDT_MARCA->Text(), QStringLiteral("DARUMI")) << "the model's brand";

    // The rate rows' checks, each keeping the row in edit.
    struct Case
    {
        QString icms, iss, message;
    };
    // Both rates filled, then neither: a row needs exactly one of the two to be above zero.
    const Case refused[] = {
        {QStringLiteral("18"), QStringLiteral("5"),
         QStringLiteral("Só pode haver uma alíquota, de ICMS ou de ISS.")},
        {QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("A informação de alíquota é obrigatória, uma delas deve-se informado.")},
    };
    // The first row gets index 01, and the panel closes because leaving the ISS field accepted it.
    addRow(QStringLiteral("18"), QStringLiteral("0"));
    EXPECT_EQ(list(), QStringLiteral("01:18,00/0,00"));
    EXPECT_FALSE(form->PNL_MANUT_TOTALIZADOR->isVisible());
    // The same ICMS 18 again is refused and the row stays open. The cases below therefore retype
    // this second row with typeRates; another Insert is not needed.
    addRow(QStringLiteral("18"), QStringLiteral("0"));
    EXPECT_EQ(texts().last(),
              QStringLiteral("Alíquota já Cadastrada, não pode haver duplicidade de alíquotas."));
    EXPECT_TRUE(form->CDS_TOTALIZADORES_->IsEditing());
    for (const Case &c : refused) {
        typeRates(c.icms, c.iss);
        EXPECT_EQ(texts().last(), c.message);
        EXPECT_EQ(form->focusWidget(), form->EDT_TOT_ALIQUOTA_ICMS);
        EXPECT_TRUE(form->CDS_TOTALIZADORES_->IsEditing());
    }
    // The open row finally passes with ICMS 5 and becomes 02. The next row is ISS 5: the same
    // number under the other tax is no duplicate, so it is accepted as 03.
    typeRates(QStringLiteral("5"), QStringLiteral("0"));
    addRow(QStringLiteral("0"), QStringLiteral("5"));
    EXPECT_EQ(list(), QStringLiteral("01:18,00/0,00 02:5,00/0,00 03:0,00/5,00"));
    EXPECT_EQ(form->focusWidget(), form->FGrid);

    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The code is given to the printer when it is saved, so it is read from the form's record
    // afterwards and used to find the stored rows.
    const QString code =
        form->FQM_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK"))->AsString();
    // concat_ws leaves out NULL arguments, which would shift the fields unnoticed; coalesce turns
    // the one that is expected to be NULL into visible text.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT concat_ws('|', tfis_numero_serie, "
                                        "coalesce(tfis_indicativo_mf_adic, 'NULL'), tfis_tipo, "
                                        "tfis_hora_versao, tfis_hora_cadastro, tfis_issqn) FROM "
                                        "tfis_equipamento_ecf WHERE tfis_equipamento_ecf_pk = ") +
                         code),
              QStringLiteral("BE0001|NULL|ECF-MR|09:30:00|08:00:00|N"));
    EXPECT_EQ(stored(code.toInt()), QStringLiteral("1:18.00/0.00 2:5.00/0.00 3:0.00/5.00"));
}

TEST_F(ManEquipamentoECFTest, HourNeedsSixDigits)
{
    ShellSql(Printer900);
    open(900);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    // A blank followed by five digits fills six positions but is not a full hour, so leaving the
    // field must be refused and the focus must come back to it.
    typeInto(form->EDT_TFIS_HORA_CADASTRO, QStringLiteral(" 80000"));
    QTest::keyClick(form->EDT_TFIS_HORA_CADASTRO, Qt::Key_Tab);
    EXPECT_EQ(texts().last(), QStringLiteral("A Hora com formato inválido."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TFIS_HORA_CADASTRO);
    // The message log keeps growing, so an unchanged size after the second attempt shows that the
    // valid hour raised no message.
    const qsizetype shown = texts().size();
    typeInto(form->EDT_TFIS_HORA_CADASTRO, QStringLiteral("080000"));
    QTest::keyClick(form->EDT_TFIS_HORA_CADASTRO, Qt::Key_Tab);
    EXPECT_EQ(texts().size(), shown);
    EXPECT_NE(form->focusWidget(), form->EDT_TFIS_HORA_CADASTRO);
}

TEST_F(ManEquipamentoECFTest, DeleteRenumbersAndSaveRewritesAll)
{
    ShellSql(Printer900);
    open(900);
    ASSERT_EQ(list(), QStringLiteral("01:18,00/0,00 02:7,00/0,00 03:0,00/5,00"));
    EXPECT_EQ(form->EDT_MARCA->Text(), QStringLiteral("BEMAR"));
    form->FGrid->setFocus();
    // Record numbers start at 1, so this is totalizer 02, ICMS 7, the one the question must quote.
    form->CDS_TOTALIZADORES_->SetRecNo(2);
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->FGrid, Qt::Key_Delete);
    EXPECT_EQ(texts().last(), QStringLiteral("Confirma a Exclusão desse Totalizador?\rÍndice: 02 "
                                             "%ICMS: 7,00 %ISS : 0,00"));
    // The ISS 5 row was 03 and moves up to 02, so the indexes stay without gaps.
    EXPECT_EQ(list(), QStringLiteral("01:18,00/0,00 02:0,00/5,00"));

    click(form->FEditButton);
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Index 3 must be gone from the table as well. Had the save just updated the remaining rows,
    // the old third one would still be there.
    EXPECT_EQ(stored(900), QStringLiteral("1:18.00/0.00 2:0.00/5.00"));
}

TEST_F(ManEquipamentoECFTest, NinetyNineTotalizersAtMost)
{
    // The three rows of the shared script are cut to one, and the series adds 2 to 98 with an ICMS
    // rate equal to the index. That gives 98 rows with different rates, one below the limit and
    // with no duplicates.
    ShellSql(QString(Printer900)
                 .replace(QStringLiteral("(900, 1, 18, 0), (900, 2, 7, 0), (900, 3, 0, 5)"),
                          QStringLiteral("(900, 1, 1, 0)")) +
             QStringLiteral("INSERT INTO tfis_equipamento_ecf_tot SELECT 900, i, i, 0 FROM "
                            "generate_series(2, 98) i"));
    open(900);
    ASSERT_EQ(form->CDS_TOTALIZADORES_->RecordCount(), 98);
    // ISS is used because ICMS 5 is already taken by row 5. This is the 99th row, the last one
    // allowed.
    addRow(QStringLiteral("0"), QStringLiteral("5")); // starts the edit
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_EQ(form->CDS_TOTALIZADORES_->RecordCount(), 99);
    EXPECT_FALSE(form->CDS_TOTALIZADORES_->IsEditing());
    form->FGrid->setFocus();
    QTest::keyClick(form->FGrid, Qt::Key_Insert);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Os Totalizadores não podem ultrapassar o limite(99)."));
    EXPECT_EQ(form->CDS_TOTALIZADORES_->RecordCount(), 99);
    // The new row is the only one with an ISS rate, so a maximum of 5.00 together with a count of
    // 99 shows that it was stored with the others.
    apply();
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) || '/' || max(tfis_aliquota_iss) FROM "
                                        "tfis_equipamento_ecf_tot")),
              QStringLiteral("99/5.00"));
}

TEST_F(ManEquipamentoECFTest, FailedSaveKeepsTheStoredRowsAndEditing)
{
    ShellSql(Printer900);
    // The last INSERT of the rewrite fails.
    ShellSql(QStringLiteral(
        "CREATE OR REPLACE FUNCTION trg_test_tot_f() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN IF NEW.tfis_indice_totalizador_ukn = 4 THEN RAISE EXCEPTION 'quarto recusado'; "
        "END IF; RETURN NEW; END $$; CREATE TRIGGER trg_test_tot BEFORE INSERT ON "
        "tfis_equipamento_ecf_tot FOR EACH ROW EXECUTE FUNCTION trg_test_tot_f()"));
    // The trigger refuses index 4, so the fourth row added below makes the save fail after rows 1
    // to 3 have been accepted. Its function is left in the database afterwards, which is why it is
    // made with CREATE OR REPLACE.
    open(900);
    addRow(QStringLiteral("12"), QStringLiteral("0"));
    // The printer's own record is changed too, to show that a failure in the totalizers also
    // undoes the serial number and does not leave half a save.
    typeInto(form->EDT_TFIS_NUMERO_SERIE, QStringLiteral("BE0999"));
    QTest::keyClick(form->EDT_TFIS_NUMERO_SERIE, Qt::Key_Tab);
    apply();
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_EQ(stored(900), QStringLiteral("1:18.00/0.00 2:7.00/0.00 3:0.00/5.00"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tfis_numero_serie FROM tfis_equipamento_ecf")),
              QStringLiteral("BE0900"));
    // The form keeps the unsaved fourth row, so the user loses nothing typed and can correct it
    // and save again.
    EXPECT_EQ(list(), QStringLiteral("01:18,00/0,00 02:7,00/0,00 03:0,00/5,00 04:12,00/0,00"));
}

TEST_F(ManEquipamentoECFTest, PrinterWithTotalizersIsNotDeleted)
{
    ShellSql(Printer900);
    open(900);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Este registro já está sendo usado pelo sistema e "
                                             "não pode ser excluído."));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tfis_equipamento_ecf_tot")),
              QStringLiteral("3"));
}

TEST_F(ManEquipamentoECFTest, SaveNeedsTotalizers)
{
    // Keeps the text before the first semicolon, which is the insert of the printer alone, without
    // its totalizers.
    ShellSql(QString(Printer900).section(QLatin1Char(';'), 0, 0));
    open(900);
    click(form->FEditButton);
    apply();
    EXPECT_EQ(texts().last(), SSemTotalizadores);
    // The focus goes to the grid, where Insert adds the missing row.
    EXPECT_EQ(form->focusWidget(), form->FGrid);
}

TEST_F(ManEquipamentoECFTest, EscapeAsksBeforeDroppingTheRow)
{
    ShellSql(Printer900);
    open(900);
    form->FGrid->setFocus();
    QTest::keyClick(form->FGrid, Qt::Key_Insert);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->PNL_MANUT_TOTALIZADOR->isVisible());
    // The index is assigned on Insert, before any rate is typed: three rows exist, so the new one
    // is 04.
    EXPECT_EQ(form->EDT_TOT_INDICE->text(), QStringLiteral("04"));
    typeInto(form->EDT_TOT_ALIQUOTA_ICMS, QStringLiteral("9"));
    // No: the row stays in edit; Yes: it goes.
    presenter->answer(QStringLiteral("Não"));
    QTest::keyClick(form->EDT_TOT_ALIQUOTA_ICMS, Qt::Key_Escape);
    EXPECT_EQ(texts().last(), QStringLiteral("Deseja Abortar a operação?"));
    EXPECT_TRUE(form->CDS_TOTALIZADORES_->IsEditing());
    presenter->answer(QStringLiteral("Sim"));
    // The key goes to whichever widget has the focus after the first question, as it would for a
    // user pressing Escape again.
    QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->CDS_TOTALIZADORES_->IsEditing());
    EXPECT_EQ(list(), QStringLiteral("01:18,00/0,00 02:7,00/0,00 03:0,00/5,00"));
    EXPECT_EQ(form->focusWidget(), form->FGrid);
    EXPECT_FALSE(form->PNL_MANUT_TOTALIZADOR->isVisible());
}

// As the program shows it: a task of the main window, whose key preview sees every key first.
// The grid is clicked, then Insert pressed on it opens the rate panel for a new totalizer.
TEST_F(ManEquipamentoECFTest, TotalizersAddedWithInsertInTheMainWindow)
{
    // The fixture's own form is closed first, so the one opened by the main window is the one
    // under test.
    form.reset();
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    TFormRegistry registry;
    RegisterForms(registry);
    auto window = std::make_unique<TestMainWindow>(registry);
    auto *task = window->OpenTask<TManEquipamentoECF>(QStringLiteral("TManEquipamentoECF"));
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->isVisible());
    // The form must be a child inside the main window and not a window of its own, otherwise the
    // key preview would not be exercised.
    ASSERT_FALSE(task->isWindow());
    click(task->FNewButton);
    ASSERT_EQ(task->FStatusValueLabel->text(), QStringLiteral("Incluindo"));
    typePrinter(*task);

    const std::pair<QString, QString> rates[] = {{QStringLiteral("18"), QStringLiteral("0")},
                                                 {QStringLiteral("0"), QStringLiteral("5")}};
    for (const auto &[icms, iss] : rates) {
        // The grid's viewport receives mouse clicks, while the focus belongs to the grid itself,
        // which is checked next.
        QTest::mouseClick(task->FGrid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), task->FGrid);
        // Sent to the application's focus widget, so that the key takes the path of a real key
        // press through the main window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        QCoreApplication::processEvents();
        ASSERT_TRUE(task->PNL_MANUT_TOTALIZADOR->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), task->EDT_TOT_ALIQUOTA_ICMS);
        typeInto(task->EDT_TOT_ALIQUOTA_ICMS, icms);
        QTest::keyClick(task->EDT_TOT_ALIQUOTA_ICMS, Qt::Key_Tab);
        typeInto(task->EDT_TOT_ALIQUOTA_ISS, iss);
        QTest::keyClick(task->EDT_TOT_ALIQUOTA_ISS, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_FALSE(task->PNL_MANUT_TOTALIZADOR->isVisible());
    }
    // apply() cannot be used here, since it works on the fixture's form, which was reset above.
    presenter->answer(QStringLiteral("Sim"));
    click(task->FApplyButton);
    EXPECT_EQ(task->FStatusValueLabel->text(), QStringLiteral("Consultando"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(e.tfis_numero_serie || ' ' || "
                                        "t.tfis_indice_totalizador_ukn || ':' || "
                                        "t.tfis_aliquota_icms || '/' || t.tfis_aliquota_iss, ' ' "
                                        "ORDER BY t.tfis_indice_totalizador_ukn) FROM "
                                        "tfis_equipamento_ecf e JOIN tfis_equipamento_ecf_tot t "
                                        "ON t.tfis_equipamento_ecf_fk_pk = "
                                        "e.tfis_equipamento_ecf_pk")),
              QStringLiteral("BE0001 1:18.00/0.00 BE0001 2:0.00/5.00"));
    // The window goes before the registry and the program folder it was opened with.
    window.reset();
}

TEST_F(ManEquipamentoECFTest, PrintButtonOpensTheListing)
{
    form.reset();
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    TFormRegistry registry;
    RegisterForms(registry);
    auto window = std::make_unique<TestMainWindow>(registry);
    TMainForm *main = &window->main;
    auto *opened = window->OpenTask<TManEquipamentoECF>(QStringLiteral("TManEquipamentoECF"));
    ASSERT_NE(opened, nullptr);
    click(opened->FPrintButton);
    // The cast gives null both when no such form was opened and when the form found is of another
    // class, so one check covers both.
    EXPECT_NE(dynamic_cast<TRelCnfEquipamentoECF *>(
                  main->FormOf(QStringLiteral("TRelCnfEquipamentoECF"))),
              nullptr);
    window.reset();
}

// A printer reached by Novo + Gravar, with nothing searched or after a search for another one:
// its refused delete (its totalizers use it) shows that printer, not an empty record nor the one
// searched, and Editar + Gravar works on it.
TEST_F(ManEquipamentoECFTest, RefusedDeleteShowsThePrinterItTriedToDelete)
{
    ShellSql(Printer900);
    const QString SCannotDelete =
        QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");
    // Both passes use the same form and database. The second adds another BE0001 beside the first,
    // so stored rows are looked up by code and not by serial number.
    for (const bool searchedFirst : {false, true}) {
        SCOPED_TRACE(searchedFirst ? "after a search for printer 900" : "nothing searched");
        if (searchedFirst) {
            // The form still shows the printer of the first pass; the search button takes it back
            // to searching before another code is typed.
            click(form->FSearchButton);
            open(900);
            ASSERT_EQ(form->EDT_TFIS_NUMERO_SERIE->Text(), QStringLiteral("BE0900"));
        }
        showActive(*form);
        click(form->FNewButton);
        ASSERT_EQ(status(), QStringLiteral("Incluindo"));
        typePrinter(*form);
        addRow(QStringLiteral("18"), QStringLiteral("0"));
        apply();
        ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join(u'|').toStdString();
        const QString code =
            form->FQM_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK"))->AsString();

        // Marks where the messages of this pass's delete begin, so the loop at the end looks at
        // what was shown from the delete onwards.
        const qsizetype from = presenter->records().size();
        showActive(*form);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FDeleteButton);
        EXPECT_EQ(texts().last(), SCannotDelete);
        EXPECT_EQ(status(), QStringLiteral("Consultando"));
        EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK"))->AsString(),
                  code);
        EXPECT_EQ(form->EDT_TFIS_NUMERO_SERIE->Text(), QStringLiteral("BE0001"));
        EXPECT_EQ(stored(code.toInt()), QStringLiteral("1:18.00/0.00"));

        click(form->FEditButton);
        ASSERT_EQ(status(), QStringLiteral("Editando")) << texts().join(u'|').toStdString();
        // Adding a row and saving shows that the form still points at a real record after the
        // refusal: the row must land on the new printer, while printer 900 keeps its three.
        addRow(QStringLiteral("7"), QStringLiteral("0"));
        apply();
        EXPECT_EQ(status(), QStringLiteral("Consultando")) << texts().join(u'|').toStdString();
        EXPECT_EQ(stored(code.toInt()), QStringLiteral("1:18.00/0.00 2:7.00/0.00"));
        EXPECT_EQ(stored(900), QStringLiteral("1:18.00/0.00 2:7.00/0.00 3:0.00/5.00"));
        for (qsizetype i = from; i < presenter->records().size(); ++i)
            EXPECT_FALSE(presenter->records()[i].text.startsWith(
                QStringLiteral("Este registro não existe mais")))
                << presenter->records()[i].text.toStdString();
    }
}

// Gravar with the rate row still open: the row gets the checks leaving it would give, and is
// stored only when it passes them.
TEST_F(ManEquipamentoECFTest, SaveChecksTheRateRowStillOpen)
{
    // Against rows ICMS 18, ICMS 7 and ISS 5: nothing typed has no rate, 18 repeats row 01, 12
    // with 3 has both rates, and 12 alone passes. A field left blank counts as zero, so the last
    // is stored as "4:12.00/0.00".
    const struct
    {
        const char *icms, *iss;
        QString message; // empty: stored
    } cases[] = {
        {"", "", SObrigatoria},
        {"18", "", SDuplicada},
        {"12", "3", SUmaSo},
        {"12", "", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.icms) + "/" + c.iss);
        // A refused case leaves the form in edit with a row open, so each case starts again with a
        // new form and the original three rows.
        form.reset();
        clean();
        ShellSql(Printer900);
        form = openRegistered<TManEquipamentoECF>(QStringLiteral("TManEquipamentoECF"));
        ASSERT_NE(form, nullptr);
        open(900);
        const qsizetype before = texts().size();
        form->FGrid->setFocus();
        QTest::keyClick(form->FGrid, Qt::Key_Insert);
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->PNL_MANUT_TOTALIZADOR->isVisible());
        typeInto(form->EDT_TOT_ALIQUOTA_ICMS, QLatin1String(c.icms));
        QTest::keyClick(form->EDT_TOT_ALIQUOTA_ICMS, Qt::Key_Tab);
        // No Tab follows, so the row is still open and unchecked when the save is clicked.
        typeInto(form->EDT_TOT_ALIQUOTA_ISS, QLatin1String(c.iss));
        apply();
        if (c.message.isEmpty()) {
            EXPECT_EQ(status(), QStringLiteral("Consultando"));
            EXPECT_EQ(stored(900), QStringLiteral("1:18.00/0.00 2:7.00/0.00 3:0.00/5.00 "
                                                  "4:12.00/0.00"));
        } else {
            // Makes sure this save added a message, so that the text compared next is not left
            // over from an earlier case.
            ASSERT_GT(texts().size(), before);
            EXPECT_EQ(texts().last(), c.message);
            EXPECT_EQ(status(), QStringLiteral("Editando"));
            EXPECT_TRUE(form->CDS_TOTALIZADORES_->IsEditing());
            EXPECT_EQ(stored(900), QStringLiteral("1:18.00/0.00 2:7.00/0.00 3:0.00/5.00"));
        }
    }
}
