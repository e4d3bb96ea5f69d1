/*
 * Checks that a card terminal and its links to card networks are saved, changed and deleted as one
 * unit. Each test starts from terminal 10 linked to networks 0991 and 0992, works through the
 * form's widgets and compares stored(), which folds terminals and links into one string. A second
 * test makes the database reject link inserts, to prove that a failed save leaves both tables as
 * they were. clear() runs before and after each test, so it also has to undo that trigger.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_maquineta_pos.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QTest>

namespace {

class ManMaquinetaPosTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Clearing first removes rows or a failing trigger left by an interrupted run; that
        // trigger would reject the link inserts here. Networks and terminal go in before the links
        // that refer to them.
        ShellSql(clear() +
                 QStringLiteral("INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, ttes_nome) "
                                "VALUES ('0991', 'REDE A'), ('0992', 'REDE B');"
                                "INSERT INTO tpos_pos VALUES (10, 'CAIXA 1', 'SN1', 1);"
                                "INSERT INTO tlnk_pos_rede_cartao VALUES (10, '0991'), "
                                "(10, '0992');"));
        form = openRegistered<TManMaquinetaPos>(QStringLiteral("TManMaquinetaPos"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form is destroyed while its tables and the base fixture are still in place.
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // The trigger is dropped before its function, which PostgreSQL would not drop while the
        // trigger depends on it. Links go before terminals and networks. Terminals and links are
        // emptied completely, but just the two test networks are deleted.
        return QStringLiteral(
            "DROP TRIGGER IF EXISTS trg_falha_link ON tlnk_pos_rede_cartao;"
            "DROP FUNCTION IF EXISTS falha_link();"
            "DELETE FROM tlnk_pos_rede_cartao; DELETE FROM tpos_pos;"
            "DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk IN ('0991', '0992');");
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(const QString &code)
    {
        // Outside state 0, the search state, the code edit is reached through the search button.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_POS, code);
        QTest::keyClick(form->EDT_CONSULTA_POS, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        // The confirmation is raised inside the click, so its answer has to be waiting.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    static QString stored()
    {
        // Gives code:name:unit:networks per terminal, as in "10:CAIXA 1:1:0991+0992". Both
        // aggregates are ordered to keep the text stable. Without the coalesce, a terminal with no
        // links would turn NULL and vanish from the result; it shows '-' instead.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tpos_pos_pk || ':' || tpos_nome || ':' || tpos_unidade_fk || ':' "
            "|| coalesce((SELECT string_agg(tlnk_rede_cartao_fk_pk, '+' ORDER BY "
            "tlnk_rede_cartao_fk_pk) FROM tlnk_pos_rede_cartao WHERE tlnk_pos_fk_pk = "
            "tpos_pos_pk), '-'), ',' ORDER BY tpos_pos_pk) FROM tpos_pos"));
    }
    std::unique_ptr<TManMaquinetaPos> form;
};

} // namespace

TEST_F(ManMaquinetaPosTest, NetworksAreSavedWithTheTerminal)
{
    search(QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The codes come back quoted and separated by commas. While browsing, the network edit is
    // disabled.
    EXPECT_EQ(form->DBS_ADQUIRENTE->GetValueList(), QStringLiteral("'0991','0992'"));
    EXPECT_FALSE(form->EDT_ADQUIRENTE->isEnabled());

    // A new terminal with one network; a code already used in the unit is refused.
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    // The networks of terminal 10, shown a moment ago, must not carry over to the new terminal.
    EXPECT_TRUE(form->DBS_ADQUIRENTE->IsEmpty());
    EXPECT_TRUE(form->EDT_ADQUIRENTE->isEnabled());
    typeInto(form->EDT_TPOS_POS_PK, QStringLiteral("10"));
    // The duplicate is reported on leaving the edit, before any save.
    QTest::keyClick(form->EDT_TPOS_POS_PK, Qt::Key_Tab);
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado já existe. Informe outro."));
    typeInto(form->EDT_TPOS_POS_PK, QStringLiteral("11"));
    typeInto(form->EDT_TPOS_NOME, QStringLiteral("CAIXA 2"));
    typeInto(form->EDT_TPOS_SERIAL, QStringLiteral("SN2"));
    typeInto(form->EDT_ADQUIRENTE, QStringLiteral("0992"));
    // Leaving the edit hands the typed network over to the selection before the save.
    QTest::keyClick(form->EDT_ADQUIRENTE, Qt::Key_Tab);
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_FALSE(form->EDT_ADQUIRENTE->isEnabled());
    // Unit 1 was not typed; the form filled it in for terminal 11.
    EXPECT_EQ(stored(), QStringLiteral("10:CAIXA 1:1:0991+0992,11:CAIXA 2:1:0992"));

    // Emptying the grid removes every link of the terminal.
    search(QStringLiteral("10"));
    click(form->FEditButton);
    form->DBS_ADQUIRENTE->Clear();
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(stored(), QStringLiteral("10:CAIXA 1:1:-,11:CAIXA 2:1:0992"));

    // A delete takes the links along.
    search(QStringLiteral("11"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(stored(), QStringLiteral("10:CAIXA 1:1:-"));
    // stored() reads links through their terminal, so a link left behind by the delete would not
    // show there. Terminal 10 lost its links earlier, hence zero.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tlnk_pos_rede_cartao")),
              QStringLiteral("0"));
}

TEST_F(ManMaquinetaPosTest, AFailingLinkLeavesTerminalAndLinksUnchanged)
{
    // Rejects any new link row, while updates to the terminal itself still succeed.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION falha_link() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
        "EXCEPTION 'rede recusada'; END; $$;"
        "CREATE TRIGGER trg_falha_link BEFORE INSERT ON tlnk_pos_rede_cartao FOR EACH ROW "
        "EXECUTE FUNCTION falha_link();"));
    search(QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    // Just the name changes, yet the save fails on the trigger: saving an edit writes the links
    // again, even when they were left alone.
    typeInto(form->EDT_TPOS_NOME, QStringLiteral("CAIXA RENOMEADO"));
    apply();
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    // The old name and both links survive, so the terminal update and the link changes were undone
    // together. The form stays in edit with the change pending.
    EXPECT_EQ(stored(), QStringLiteral("10:CAIXA 1:1:0991+0992"));
}
