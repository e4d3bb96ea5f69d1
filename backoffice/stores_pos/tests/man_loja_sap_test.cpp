/*
 * Drives the SAP settings form through its own widgets against the database, then checks the
 * messages, the focus and the stored tloja_sap row of unit 7. The fixture prepares that unit
 * without a SAP row, fixes the clock and opens the form; helpers then search, fill a new record
 * and save, while row() reads the result straight from the table, past the form. An answer to a
 * question has to be given to the presenter before the click that raises it. The form must be
 * destroyed before its test data is removed and the base fixture shuts down.
 */
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "stores_pos/man_loja_sap.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QTest>

namespace {

// Compared whole with what the form shows, so the wording must match it letter for letter.
const QString SNaoAbriu = QStringLiteral(
    "Não foi possível abrir a manutenção! Caso esta mensagem seja apresentada novamente, "
    "possívelmente o cadastro para a loja informada ainda não foi efetuado!");
const QString SNotEmpty = QStringLiteral("O preenchimento deste campo é obrigatório.");

class ManLojaSapTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the SQL, the presenter and the form below rely on
        // it.
        StoresPosFixture::SetUp();
        // ON CONFLICT keeps a unit or user link left by an interrupted run from failing the
        // insert. The DELETE makes unit 7 start without a SAP row, which the first failed search
        // depends on.
        ShellSql(QStringLiteral(
            "INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, tund_fantasia) "
            "VALUES (7, 'LOJA 7 LTDA', 'LOJA 7') ON CONFLICT DO NOTHING;"
            "INSERT INTO tlnk_usuario_unidade VALUES (701, 7) ON CONFLICT DO NOTHING;"
            "DELETE FROM tloja_sap WHERE loja_zemora_uk = 7"));
        // A fixed time lets the tests compare the stored extraction dates to the second.
        Clock::setSource([] { return QDateTime(QDate(2026, 5, 4), QTime(9, 15, 30)); });
        form = openRegistered<TManLojaSap>(QStringLiteral("TManLojaSap"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes before its rows and before the base teardown. The deletes then run from
        // the rows that point to the unit to the unit itself.
        form.reset();
        ShellSql(QStringLiteral("DELETE FROM tloja_sap WHERE loja_zemora_uk = 7;"
                                "DELETE FROM tlnk_usuario_unidade WHERE tlnk_unidade_fk = 7;"
                                "DELETE FROM tund_unidade WHERE tund_unidade_pk = 7"));
        StoresPosFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(const QString &unit)
    {
        // State 0 is the search state. From another state the search button has to bring the form
        // back there before a unit can be typed.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->FEditUnit, unit);
        QTest::keyClick(form->FEditUnit, Qt::Key_Return);
        // Lets events queued by the Return key run, so that callers see the finished search.
        QCoreApplication::processEvents();
    }
    // New for unit 7 with every required value; `skip` lists edits left empty.
    void fillNew(const QList<QWidget *> &skip = {}, bool withDate = true)
    {
        click(form->FNewButton);
        // Values are typed in this order. The extraction type is absent on purpose: the form
        // supplies it. The lower-case "s" checks that the flag is stored as "S".
        const QList<QPair<QWidget *, QString>> values = {
            {form->FManEditUnit, QStringLiteral("7")},
            {form->EDT_LOJA_SAP_PK, QStringLiteral("107")},
            {form->EDT_HOST_SERVIDOR, QStringLiteral("loja7")},
            {form->EDT_NOME_SERVIDOR_PDV, QStringLiteral("SRV7")},
            {form->EDT_ATIVA_TRANSACAO, QStringLiteral("s")},
            {form->EDT_ATIVA_REDUCAOZ, QStringLiteral("S")},
            {form->EDT_ATIVA_VALE, QStringLiteral("N")},
            {form->EDT_ATIVA_TRANSACAO_RFC, QStringLiteral("N")},
            {form->EDT_ATIVA_REDUCAOZ_RFC, QStringLiteral("S")},
            {form->EDT_ATIVA_DIFUSAO, QStringLiteral("S")},
            {form->EDT_DIRETORIO_ARQUIVOS, QStringLiteral("/difusao")},
            {form->EDT_DIRETORIO_SERVIDOR_PDV, QStringLiteral("/liberacao")},
            {form->EDT_ASSINATURA, QStringLiteral("ASS7")},
        };
        for (const auto &[edit, value] : values)
            if (!skip.contains(edit))
                typeInto(edit, value);
        // Typed without separators as day, month, year: 01022026 is stored as 2026-02-01.
        if (withDate)
            typeInto(form->EDT_DATA_INICIO, QStringLiteral("01022026"));
        // Moves the focus off the last edit filled, so that its leave handling has run before the
        // caller saves.
        form->EDT_LOJA_SAP_PK->setFocus();
    }
    void apply()
    {
        // Queued first, because the click does not return until the question has been answered.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    QString row() const
    {
        // Several rows would be joined by ';', so a result without one also proves that there is a
        // single row. A NULL in a listed column makes that row's text NULL, and string_agg skips
        // it.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(loja_sap_pk || '|' || host_servidor || '|' || ativa_transacao || "
            "'|' || ativa_difusao || '|' || tipo_extracao || '|' || data_inicio_extracao || '|' "
            "|| data_fim_extracao || '|' || data_inicio_integracao || '|' || assinatura, ';') "
            "FROM tloja_sap WHERE loja_zemora_uk = 7"));
    }
    // Owned by the fixture and released in TearDown, ahead of the database cleanup.
    std::unique_ptr<TManLojaSap> form;
};

} // namespace

TEST_F(ManLojaSapTest, NewRowTakesTheMomentAndTypeAndChangesItsSapNumberInPlace)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Configurações de Integração/Difusão"));
    search(QStringLiteral("7"));
    // Unit 7 exists but has no SAP row: the form reports it, stays in search and leaves the focus
    // on the unit for another try.
    EXPECT_EQ(texts().last(), SNaoAbriu);
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    EXPECT_EQ(form->focusWidget(), form->FEditUnit);

    fillNew();
    // fillNew() did not type this value; a new record starts with it.
    EXPECT_EQ(form->EDT_TIPO_EXTRACAO->Text(), QStringLiteral("F"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Both extraction dates equal the fixed clock, while the integration date is the one typed.
    EXPECT_EQ(row(), QStringLiteral("107|loja7|S|S|F|2026-05-04 09:15:30|2026-05-04 09:15:30|"
                                    "2026-02-01 00:00:00|ASS7"));

    // A later edit moves the SAP number, never the extraction dates.
    Clock::setSource([] { return QDateTime(QDate(2026, 6, 1), QTime(8, 0)); });
    // The clock now stands at 1 June, so a save that stamped the dates again would show up in the
    // final comparison.
    search(QStringLiteral("7"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    typeInto(form->EDT_LOJA_SAP_PK, QStringLiteral("207"));
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // One row with 207 in place of 107: the key was updated, not inserted as a second row.
    EXPECT_EQ(row(), QStringLiteral("207|loja7|S|S|F|2026-05-04 09:15:30|2026-05-04 09:15:30|"
                                    "2026-02-01 00:00:00|ASS7"));
}

TEST_F(ManLojaSapTest, PageChecksStopAtTheFirstEmptyFieldInOrder)
{
    // Two fields are empty, far apart in the form's order. The message and the focus must belong
    // to the first, the host.
    fillNew({form->EDT_HOST_SERVIDOR, form->EDT_ASSINATURA});
    apply();
    EXPECT_EQ(texts().last(), SNotEmpty);
    EXPECT_EQ(form->focusWidget(), form->EDT_HOST_SERVIDOR);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));

    // A flag outside its list is refused before the directories.
    typeInto(form->EDT_HOST_SERVIDOR, QStringLiteral("loja7"));
    typeInto(form->EDT_ASSINATURA, QStringLiteral("ASS7"));
    // SetText() puts the values in without key strokes. The flag and the directory are both wrong
    // at once, so the message tells which check ran first.
    form->EDT_ATIVA_VALE->SetText(QStringLiteral("X"));
    form->EDT_DIRETORIO_ARQUIVOS->SetText(QString());
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_EQ(form->focusWidget(), form->EDT_ATIVA_VALE);
    // Neither attempt reached the table.
    EXPECT_EQ(row(), QString());
}

TEST_F(ManLojaSapTest, EmptyBaseDateFailsOnTheColumnAndAMissingOneReadsAsTheZeroDate)
{
    fillNew({}, false);
    QString error;
    // Captures what would otherwise go to the unexpected-error handling. The lambda holds a
    // reference to the local error, so the previous handler is put back right after the save.
    const Zemora::ExceptionHandler previous = Zemora::setExceptionHandler(
        [&error](std::exception_ptr e) { error = Zemora::exceptionMessage(e); });
    apply();
    Zemora::setExceptionHandler(previous);
    // No page check: the column's refusal is the field's message, not the unexpected-error box.
    EXPECT_EQ(texts().last(), QStringLiteral("O preenchimento deste campo é obrigatório."));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(status(), QStringLiteral("Incluindo")); // the refused insert is still an insert
    EXPECT_EQ(row(), QString());

    // Leaves the pending insert, confirming the question, so that the form can search again.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    // Written past the form, with no integration start date, to see how the form shows such a row.
    ShellSql(QStringLiteral("INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) "
                            "VALUES (107, 7, 'ASS7')"));
    search(QStringLiteral("7"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Day zero of the TDateTime convention, shown as a date instead of an empty edit.
    EXPECT_EQ(form->EDT_DATA_INICIO->Text(), QStringLiteral("30/12/1899"));
}
