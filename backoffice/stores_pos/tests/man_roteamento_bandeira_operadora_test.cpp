/*
 * Tests the form that moves card brands of chosen units to another network, at once or on a later
 * day. SetUp seeds three brands, two networks and a single link, unit 1 with brand 1 at R1. The
 * tests mark rows in the unit and brand grids, fill the change panel through prepare() and answer
 * the question through confirm(). Results are read from the link table with links() and from the
 * brand grid with acquirer(). Two further tests cover closing the form as a task of the main
 * window and the layout of the network's name.
 */
#include "core/db/ndataset.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "stores_pos/man_roteamento_bandeira_operadora.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

class ManRoteamentoTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The old rows are removed in the same call, before the fixed codes are inserted again.
        ShellSql(clear() +
                 QStringLiteral(
                     "INSERT INTO ttes_operadora_cartao (ttes_operadora_cartao_pk, ttes_nome) "
                     "VALUES (1, 'VISA'), (2, 'MASTER'), (3, 'ELO');"
                     "INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, ttes_nome) VALUES "
                     "('R1', 'REDE UM'), ('R2', 'REDE DOIS');"
                     "INSERT INTO tlnk_operadora_cartao_unid VALUES (1, 1, 'R1', '1')"));
        form = openRegistered<TManFatRoteamentoBandeiras>(
            QStringLiteral("TManFatRoteamentoBandeiras"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // Schedules and links carry brand and network codes, so they are deleted before the brands
        // and networks themselves.
        return QStringLiteral("DELETE FROM tfat_roteamento_agendado;"
                              "DELETE FROM tlnk_operadora_cartao_unid WHERE "
                              "tlnk_oper_cartao_fk_pk IN (1, 2, 3);"
                              "DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk IN "
                              "('R1', 'R2');"
                              "DELETE FROM ttes_operadora_cartao WHERE ttes_operadora_cartao_pk "
                              "IN (1, 2, 3);");
    }
    static QString links()
    {
        // Each link reads unit/brand=network:code, so the seeded one is "1/1=R1:1". string_agg
        // gives null when there are no rows, which coalesce turns into "-".
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tlnk_unidade_fk_pk || '/' || tlnk_oper_cartao_fk_pk || "
            "'=' || tlnk_rede_cartao_fk_pk || ':' || tlnk_codigo_bandeira_pk, ',' ORDER BY "
            "tlnk_unidade_fk_pk, tlnk_oper_cartao_fk_pk), '-') FROM tlnk_operadora_cartao_unid "
            "WHERE tlnk_oper_cartao_fk_pk IN (1, 2, 3)"));
    }
    void clickSel(TNDBGrid *grid, int row)
    {
        // visualRect is in viewport coordinates, so the click has to be sent to the viewport and
        // not to the grid. Column 0 is the cell that marks a row; rows count from zero, so row 1
        // is the second one.
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    void prepare(const QString &network, const QDate &scheduled = {})
    {
        // The change panel is disabled until this button is clicked, so it comes before any
        // typing.
        click(form->BtnAlterarOperadora);
        typeInto(form->EDT_OPERADORA, network);
        // A default QDate is invalid, so leaving the date out unticks the schedule box and asks
        // for an immediate change.
        form->CHK_AGENDADO->setChecked(scheduled.isValid());
        if (scheduled.isValid())
            typeInto(form->EDT_DATA_AGEND, scheduled.toString(QStringLiteral("dd/MM/yyyy")));
    }
    void confirm()
    {
        // Queued ahead of the click because the question is shown and answered before the click
        // returns.
        presenter->answer(QStringLiteral("Sim"));
        click(form->BtnConfirmar);
    }
    QString acquirer(int brand) const
    {
        // Rows are read by number, looking for the brand's code. A brand that is listed without a
        // link gives an empty string, while "?" means the brand is not in the grid at all.
        TNQuery &q = *form->QRY_BANDEIRAS;
        for (int r = 0; r < q.RecordCount(); ++r)
            if (q.RowValue(r, q.FieldByName(QStringLiteral("COD"))->Index()).toInt() == brand)
                return q.RowValue(r, q.FieldByName(QStringLiteral("ADQUIRENTE"))->Index())
                    .toString();
        return QStringLiteral("?");
    }
    std::unique_ptr<TManFatRoteamentoBandeiras> form;
};

} // namespace

TEST_F(ManRoteamentoTest, ChecksBeforeTheChange)
{
    // The grid opens on unit 1, so brand 1 shows REDE UM through the seeded link.
    EXPECT_EQ(form->QRY_BANDEIRAS->FieldByName(QStringLiteral("ADQUIRENTE"))->DisplayLabel(),
              QStringLiteral("Adquirente [MATRIZ]"));
    EXPECT_EQ(acquirer(1), QStringLiteral("REDE UM"));
    EXPECT_EQ(acquirer(2), QString()) << "a brand without a link";
    EXPECT_FALSE(form->PNL_SEL_OPERADORA->isEnabled());

    // Today is the boundary case: a schedule has to lie strictly after the current date, so this
    // one is refused.
    prepare(QStringLiteral("R2"), QDate::currentDate());
    EXPECT_TRUE(form->PNL_SEL_OPERADORA->isEnabled());
    confirm();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Só é permitido um agendamento para uma data Futura! Verifique."));
    // Tomorrow passes the date check, and the next thing missing is a marked unit.
    typeInto(form->EDT_DATA_AGEND,
             QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
    confirm();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Não foi selecionada nenhuma unidade de negócio! Verifique."));
    // Row 1 is unit 2. The click both counts the unit as selected and makes it the current record.
    clickSel(form->GRD_UNIDADES, 1);
    EXPECT_EQ(form->LBL_TOTAL_UNIDADES->text(),
              QStringLiteral("Total de Unidade(s) selecionada(s): 1"));
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger(), 2)
        << "reopened on the clicked unit";
    // With the date and the unit in place only the brand is missing, and focus moves to the grid
    // where it has to be marked.
    confirm();
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi selecionada nenhuma bandeira! Verifique."));
    EXPECT_EQ(form->focusWidget(), form->GRD_BANDEIRAS);
    // None of the three refused attempts touched the links.
    EXPECT_EQ(links(), QStringLiteral("1/1=R1:1"));

    // "Fechar" sends Escape, which closes the form.
    click(form->BtnFechar);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ManRoteamentoTest, ImmediateChangeAndRefusal)
{
    // Rows 0 and 1 stand for units 1 and 2 here and for brands 1 and 2 in the next loop, so the
    // change covers four combinations.
    for (int row : {0, 1})
        clickSel(form->GRD_UNIDADES, row);
    for (int row : {0, 1})
        clickSel(form->GRD_BANDEIRAS, row);
    EXPECT_EQ(form->LBL_TOTAL_BANDEIRAS->text(),
              QStringLiteral("Total de Bandeira(s) selecionada(s): 2"));
    prepare(QStringLiteral("R2"));
    confirm();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Confirma atualização de operadora para a seleção feita?"));
    // Two units times two brands give four links: 1/1 is rewritten from R1 to R2 and the other
    // three are new. The code after the colon equals the brand's number.
    EXPECT_EQ(links(), QStringLiteral("1/1=R2:1,1/2=R2:2,2/1=R2:1,2/2=R2:2"));
    EXPECT_FALSE(form->PNL_SEL_OPERADORA->isEnabled());
    // Unit 2 was clicked last and stays current after the change, so the acquirers below are those
    // of unit 2. Brand 3 was not marked and remains without one.
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger(), 2);
    EXPECT_EQ(acquirer(1), QStringLiteral("REDE DOIS"));
    EXPECT_EQ(acquirer(3), QString());

    // The network vanishes while the question is shown: the procedure's refusal is shown.
    prepare(QStringLiteral("R1"));
    // A handler takes the place of a plain answer because the delete has to happen after the form
    // accepted R1 and before the question is confirmed. R1 can go, as the first change moved its
    // only link to R2.
    presenter->push([](QWidget &window) {
        ShellSql(QStringLiteral("DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk = 'R1'"));
        // The ampersand marks the shortcut letter in a button's text; it is removed from a copy,
        // so the button itself keeps it.
        for (QAbstractButton *b : window.findChildren<QAbstractButton *>())
            if (b->text().remove(QLatin1Char('&')) == QLatin1String("Sim")) {
                b->click();
                return;
            }
    });
    // Clicked directly instead of through confirm(), which would queue a second answer beside the
    // handler.
    click(form->BtnConfirmar);
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível efetuar transação! Mensagem: "
                                             "Operadora R1 não cadastrada."));
    // After a refusal the panel stays open for another try, unlike after a success, and the links
    // are as the first change left them.
    EXPECT_TRUE(form->PNL_SEL_OPERADORA->isEnabled());
    EXPECT_EQ(links(), QStringLiteral("1/1=R2:1,1/2=R2:2,2/1=R2:1,2/2=R2:2"));
}

TEST_F(ManRoteamentoTest, ScheduleWaitsForItsDay)
{
    // Row 1 is unit 2 and the brand in row 2 is brand 3, a pair with no link yet.
    clickSel(form->GRD_UNIDADES, 1);
    clickSel(form->GRD_BANDEIRAS, 2);
    const QDate tomorrow = QDate::currentDate().addDays(1);
    prepare(QStringLiteral("R2"), tomorrow);
    confirm();
    // The closed panel shows that the schedule was accepted, while the links must not have moved.
    EXPECT_FALSE(form->PNL_SEL_OPERADORA->isEnabled());
    EXPECT_EQ(links(), QStringLiteral("1/1=R1:1"));
    // Exactly one entry is expected, with status A. The date is compared as year-month-day text,
    // which is what Qt::ISODate produces.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tfat_unidade_fk || '/' || "
                                        "tfat_operadora_fk || '=' || tfat_rede_fk || ':' || "
                                        "tfat_data || ':' || tfat_status, ',') "
                                        "FROM tfat_roteamento_agendado")),
              QStringLiteral("2/3=R2:%1:A").arg(tomorrow.toString(Qt::ISODate)));

    // Its day has come: the next call applies it.
    ShellSql(QStringLiteral("UPDATE tfat_roteamento_agendado SET tfat_data = current_date"));
    // Nothing is confirmed here; clicking a brand is enough for the due entry to be carried out,
    // which adds the link 2/3=R2:3.
    clickSel(form->GRD_BANDEIRAS, 2);
    EXPECT_EQ(links(), QStringLiteral("1/1=R1:1,2/3=R2:3"));
    EXPECT_EQ(acquirer(3), QStringLiteral("REDE DOIS"));
    // The entry is kept and its status goes from A to E.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tfat_status FROM tfat_roteamento_agendado")),
              QStringLiteral("E"));
}

// As the program shows it, a task of the main window: "Fechar" closes the task and the window
// shows the task before it, not an empty area.
TEST_F(ManRoteamentoTest, FecharClosesTheTask)
{
    // The form opened by SetUp is released, as this test opens its own inside a main window.
    form.reset();
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    TFormRegistry registry;
    RegisterForms(registry);
    auto window = std::make_unique<TestMainWindow>(registry);
    // Closing may destroy the form, and a QPointer turns null in that case where a plain pointer
    // would dangle.
    QPointer<TManFatRoteamentoBandeiras> task =
        window->OpenTask<TManFatRoteamentoBandeiras>(QStringLiteral("TManFatRoteamentoBandeiras"));
    ASSERT_NE(task, nullptr);
    // It has to be embedded in the main window, not a window of its own, or closing it would prove
    // nothing about tasks.
    ASSERT_FALSE(task->isWindow());
    click(task->BtnFechar);
    QCoreApplication::processEvents();
    // Both outcomes count as closed: the form is already destroyed, or it still exists but is
    // hidden.
    EXPECT_TRUE(!task || !task->isVisible());
    EXPECT_EQ(window->main.FormOf(QStringLiteral("TManFatRoteamentoBandeiras")), nullptr);
    TNForm *shown = window->main.ActiveChild();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, task.data());
    EXPECT_TRUE(shown->isVisible());
    window.reset();
}

// The network's name beside its code stays clear of "Agendado" and is shown whole.
TEST_F(ManRoteamentoTest, NetworkNameShownWholeBesideItsCode)
{
    ShellSql(QStringLiteral("UPDATE ttes_rede_cartao SET ttes_nome = 'REDE DEMO DE CARTOES DE "
                            "CREDITO E DEBITO' WHERE ttes_rede_cartao_pk = 'R2'"));
    // A fixed size makes the measured layout the same on each run.
    form->resize(1366, 700);
    showActive(*form);
    prepare(QStringLiteral("R2"));
    // Leaving the edit with Tab is what brings up the network's name beside the code.
    QTest::keyClick(form->EDT_OPERADORA, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QLabel *name = form->EDT_OPERADORA->InfoLabel();
    ASSERT_EQ(name->text(), QStringLiteral("REDE DEMO DE CARTOES DE CREDITO E DEBITO"));
    // A label narrower than its size hint would cut the text off.
    EXPECT_GE(name->width(), name->sizeHint().width());
    // geometry() is relative to the parent widget, so this comparison holds only while the label
    // and the check box share one parent.
    EXPECT_FALSE(name->geometry().intersects(form->CHK_AGENDADO->geometry()))
        << name->geometry().right() << " over " << form->CHK_AGENDADO->geometry().left();
    EXPECT_LE(name->geometry().right(), name->parentWidget()->width());
}
