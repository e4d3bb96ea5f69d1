/*
 * Drives the dialog that holds one key per card network and unit, opened from the network form.
 * SetUp seeds two networks with one key each and opens that form. Each test then queues a handler
 * on the presenter and clicks the button that shows the dialog. The handler does its work while
 * the dialog is open and collects what it sees in a string list. The list and the table are
 * compared once the click has returned.
 */
#include "core/db/ndataset.h"
#include "core/validation/ndbvalidtext.h"
#include "stores_pos/man_rede_cartao.h"
#include "stores_pos/man_rede_unidade.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class ManRedeUnidadeTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Clearing first keeps rows left by an interrupted run from colliding with the fixed codes
        // 0991 and 0992.
        ShellSql(clear() +
                 QStringLiteral("INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, ttes_nome) "
                                "VALUES ('0991', 'REDE A'), ('0992', 'REDE B');"
                                "INSERT INTO tlnk_rede_unidade VALUES ('0991', 1, 'KEY1'), "
                                "('0992', 2, 'OUTRA');"));
        networks = openRegistered<TManRedeCartao>(QStringLiteral("TManRedeCartao"));
        ASSERT_NE(networks, nullptr);
    }
    void TearDown() override
    {
        // The form goes first, while its rows and the base fixture still exist.
        networks.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // The link table is emptied completely, not just for the two networks, because keys()
        // lists it without a filter. Links go before the networks whose codes they carry.
        return QStringLiteral(
            "DELETE FROM tlnk_rede_unidade;"
            "DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk IN ('0991', '0992');");
    }
    static QString keys()
    {
        // Gives one entry per row as network:unit:key, for example "0991:1:KEY1,0992:2:OUTRA"
        // after SetUp. The explicit order keeps the comparison independent of how the rows are
        // stored.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tlnk_rede_cartao_fk_pk || ':' || tlnk_unidade_fk_pk || ':' || "
            "tlnk_chave_requisicao, ',' ORDER BY tlnk_rede_cartao_fk_pk, tlnk_unidade_fk_pk) "
            "FROM tlnk_rede_unidade"));
    }
    // Appends a row in the grid and types the unit and the key into its cells.
    static void typeRow(TManRedeUnidade &d, const QString &unit, const QString &key)
    {
        // The loop tests the state before each key press and gives up after five, so a grid that
        // never starts an insert ends in the assertion below instead of hanging.
        d.FGRD->setFocus();
        // Down on the last row appends one.
        for (int i = 0; i < 5 && d.QRY_CHAVES->State() != TNDataSetState::Insert; ++i)
            QTest::keyClick(d.FGRD, Qt::Key_Down);
        // A failed assertion here leaves only this helper; the calling handler goes on.
        ASSERT_EQ(d.QRY_CHAVES->State(), TNDataSetState::Insert);
        // Column 1 takes the unit; Tab then moves on to the key, and Return ends the entry.
        d.FGRD->setCurrentIndex(d.FGRD->model()->index(d.FGRD->currentIndex().row(), 1));
        QTest::keyClicks(d.FGRD, unit);
        QTest::keyClick(d.FGRD, Qt::Key_Tab);
        QTest::keyClicks(d.FGRD, key);
        QTest::keyClick(d.FGRD, Qt::Key_Return);
    }
    std::unique_ptr<TManRedeCartao> networks;
};

} // namespace

TEST_F(ManRedeUnidadeTest, KeysAreUpperCasedBoundAndUniquePerNetworkAndUnit)
{
    QStringList seen;
    presenter->push([&](QWidget &w) {
        showActive(w);
        auto &d = static_cast<TManRedeUnidade &>(w);
        seen << QString::number(d.QRY_CHAVES->RecordCount());
        typeInto(d.EDT_REDE_CARTAO, QStringLiteral("0992"));
        seen << QString::number(d.QRY_CHAVES->RecordCount());
        // The apostrophe checks that the key reaches the database as a value: it must be stored as
        // AB'C, upper-cased and with the quote intact.
        typeRow(d, QStringLiteral("3"), QStringLiteral("ab'c"));
        seen << d.QRY_CHAVES->FieldByName(QStringLiteral("TLNK_CHAVE_REQUISICAO"))->AsString();
        // The same network and unit again.
        typeRow(d, QStringLiteral("2"), QStringLiteral("x"));
        // Unit 2 already has the seeded key OUTRA under 0992, so the second row is refused and the
        // message is the latest text shown.
        seen << texts().last();
        // The first close only drops the refused row, so the dialog still reports visible as "1";
        // the second close really ends it.
        d.close();
        seen << QString::number(d.isVisible());
        d.close();
    });
    click(networks->BtnChaveMfe);
    // The size is asserted first because value() returns an empty string for a missing index,
    // which would hide a handler that stopped early.
    ASSERT_EQ(seen.size(), 5) << seen.join('|').toStdString();
    EXPECT_EQ(seen.value(0), QStringLiteral("2"));
    EXPECT_EQ(seen.value(1), QStringLiteral("1"));
    EXPECT_EQ(seen.value(2), QStringLiteral("AB'C"));
    EXPECT_EQ(seen.value(3), QStringLiteral("Esta Rede Adquirente já está associada a esta "
                                            "Unidade. Verifique novamente."));
    EXPECT_EQ(seen.value(4), QStringLiteral("1")) << "closing in edit cancels the row";
    // Only the accepted row for unit 3 was added; the duplicate for unit 2 left OUTRA untouched.
    EXPECT_EQ(keys(), QStringLiteral("0991:1:KEY1,0992:2:OUTRA,0992:3:AB'C"));
}

TEST_F(ManRedeUnidadeTest, ReplicationUsesTheCurrentRowsNetworkEvenWithEveryRowShown)
{
    // The number of units comes from the database, so the expected totals follow whatever the
    // fixture holds.
    const int units = ShellValue(QStringLiteral("SELECT count(*) FROM tund_unidade")).toInt();
    ASSERT_GE(units, 3);
    QStringList seen;
    presenter->push([&](QWidget &w) {
        showActive(w);
        auto &d = static_cast<TManRedeUnidade &>(w);
        typeInto(d.EDT_REDE_CARTAO, QStringLiteral("0992"));
        // Emptying the filter brings the required-field message but also lifts the restriction to
        // 0992, so both seeded rows are listed again.
        typeInto(d.EDT_REDE_CARTAO, QString());
        QTest::keyClick(d.EDT_REDE_CARTAO, Qt::Key_Delete);
        seen << texts().last() << QString::number(d.QRY_CHAVES->RecordCount());
        d.FGRD->setFocus();
        // KEY1 belongs to 0991 while the last network typed was 0992. If replication used the
        // typed value instead of the current row, the copies would land under the wrong network.
        ASSERT_TRUE(
            d.QRY_CHAVES->Locate(QStringLiteral("TLNK_CHAVE_REQUISICAO"), QStringLiteral("KEY1")));
        // The answer has to be queued before the click, since the question appears while the click
        // is still being handled.
        presenter->answer(QStringLiteral("Sim"));
        click(d.BTN_REPLICAR);
        seen << QString::number(d.QRY_CHAVES->RecordCount());
        d.close();
    });
    click(networks->BtnChaveMfe);
    ASSERT_EQ(seen.size(), 3) << seen.join('|').toStdString();
    EXPECT_EQ(seen.value(0), DBValidTexts().SNotEmpty);
    EXPECT_EQ(seen.value(1), QStringLiteral("2"));
    // Network 0991 ends with one row per unit and 0992 keeps its single row: with 3 units that
    // makes 3 + 1 = 4.
    EXPECT_EQ(seen.value(2), QString::number(units + 1));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tlnk_rede_unidade WHERE "
                                        "tlnk_rede_cartao_fk_pk = '0991' AND "
                                        "tlnk_chave_requisicao = 'KEY1'")),
              QString::number(units));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tlnk_rede_unidade WHERE "
                                        "tlnk_rede_cartao_fk_pk = '0992'")),
              QStringLiteral("1"));
}
