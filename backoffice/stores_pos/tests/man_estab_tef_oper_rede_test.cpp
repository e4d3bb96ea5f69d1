/*
 * Drives the form that gives an identifier to a store, card network and card brand, and checks the
 * list, the screen texts and the stored links. SetUp() seeds brands, networks and two links before
 * the form opens, so its first list already holds them. The tests then act as a user through
 * clickCell() and typeIdentifier() and compare two views: listed() for what the form holds in
 * QRY_DADOS, links() for what the table holds. Answers to questions are queued on the presenter
 * before the keystroke that raises them.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_estab_tef_oper_rede.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QTest>

namespace {

class ManEstabTefTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Unit 3 is a store network; brand 3 is accepted by no network but has a link row.
        ShellSql(clear() +
                 QStringLiteral(
                     "UPDATE tund_unidade SET tund_tipo_unidade = 'D' WHERE tund_unidade_pk = 3;"
                     "INSERT INTO ttes_operadora_cartao (ttes_operadora_cartao_pk, ttes_nome) "
                     "VALUES (1, 'VISA'), (2, 'MASTER'), (3, 'ELO');"
                     "INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, ttes_nome, "
                     "ttes_operadoras_aceitas) VALUES ('R1', 'REDE UM', '1,2'), "
                     "('1''2', 'REDE ASPA', '1'), ('REDE-DE-VINTE-CHARS1', 'REDE LONGA', '2');"
                     "INSERT INTO tlnk_unid_operadora_cartao VALUES (1, 3, 'R1', 'E-ELO'), "
                     "(2, 2, 'R1', 'E-22')"));
        // Opened after the seed, because the first test reads the list with no refresh in between.
        form = openRegistered<TManCadTEFOperadoraXAutorizadora>(
            QStringLiteral("TManCadTEFOperadoraXAutorizadora"));
        // A fatal failure here makes googletest skip the test body but still run TearDown(), where
        // resetting a null form does no harm.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes before the rows it shows and before the base fixture is torn down.
        form.reset();
        // Unit 3 is not created here, only changed, so its type goes back to NULL for the tests
        // that follow.
        ShellSql(clear() + QStringLiteral("UPDATE tund_unidade SET tund_tipo_unidade = NULL "
                                          "WHERE tund_unidade_pk = 3"));
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // Links are deleted before the networks and brands whose keys they carry. In SQL '1''2' is
        // the code 1'2. SetUp() runs this too, so rows left by an interrupted run cannot collide
        // with its inserts.
        return QStringLiteral("DELETE FROM tlnk_unid_operadora_cartao;"
                              "DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk IN "
                              "('R1', '1''2', 'REDE-DE-VINTE-CHARS1');"
                              "DELETE FROM ttes_operadora_cartao WHERE ttes_operadora_cartao_pk "
                              "IN (1, 2, 3);");
    }
    // The listed combinations of units 1 to 3 (other tests keep stores of their own):
    // unit/network/brand=identifier.
    QString listed() const
    {
        QStringList rows;
        TNQuery &q = *form->QRY_DADOS;
        // Rows are read by number instead of by stepping the cursor. A combination without a link
        // shows nothing after the equals sign: store 1, network R1, brand 1 gives "1/R1/1=".
        for (int r = 0; r < q.RecordCount(); ++r)
            if (q.RowValue(r, q.FieldByName(QStringLiteral("UNIDADE"))->Index()).toInt() <= 3)
                rows << QStringLiteral("%1/%2/%3=%4")
                            .arg(q.RowValue(r, q.FieldByName(QStringLiteral("UNIDADE"))->Index())
                                     .toString(),
                                 q.RowValue(r, q.FieldByName(QStringLiteral("COD_REDE"))->Index())
                                     .toString(),
                                 q.RowValue(r,
                                            q.FieldByName(QStringLiteral("COD_OPERADORA"))->Index())
                                     .toString(),
                                 q.RowValue(
                                      r, q.FieldByName(QStringLiteral("TLNK_IDENTIFICADOR_ESTAB"))
                                             ->Index())
                                     .toString());
        return rows.join(QLatin1Char(','));
    }
    static QString links()
    {
        // string_agg gives NULL for an empty table, which coalesce turns into '-'. A link with a
        // NULL identifier would drop out of the text, as || with NULL is NULL and string_agg skips
        // it.
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tlnk_unidade_fk_pk || '/' || tlnk_rede_autoriz_fk_pk || "
            "'/' || tlnk_operadora_cartao_fk_pk || '=' || tlnk_identificador_estab, ',' ORDER BY "
            "tlnk_unidade_fk_pk, tlnk_rede_autoriz_fk_pk, tlnk_operadora_cartao_fk_pk), '-') "
            "FROM tlnk_unid_operadora_cartao"));
    }
    void clickCell(TNDBGrid *grid, int row, int column)
    {
        // visualRect() answers in viewport coordinates, so the click must go to the viewport and
        // not to the grid itself.
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    // Types into the identifier cell of the list row; Enter posts it.
    void typeIdentifier(const QString &unit, const QString &network, int brand, const QString &text)
    {
        TNQuery &q = *form->QRY_DADOS;
        // Locate() puts the cursor on the combination, and CurrentRow() below turns that into a
        // grid row. A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(q.Locate(QStringLiteral("UNIDADE;COD_REDE;COD_OPERADORA"),
                             QVariantList{unit.toInt(), network, brand}));
        form->GRD_DADOS->setFocus();
        form->GRD_DADOS->setCurrentIndex(form->GRD_DADOS->model()->index(q.CurrentRow(), 3));
        QTest::keyClick(form->GRD_DADOS, Qt::Key_F2);
        QLineEdit *editor = form->GRD_DADOS->CellEditor();
        ASSERT_NE(editor, nullptr);
        // The stored value is removed first, so the text replaces it instead of being added to it.
        // With blanks as text the cell ends up holding just those blanks.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TManCadTEFOperadoraXAutorizadora> form;
};

} // namespace

// The accepted brands are in ttes_operadoras_aceitas: R1 takes 1 and 2, 1'2 takes 1, and the long
// code takes 2. That makes 2 + 1 + 1 = 4 rows for a store.
TEST_F(ManEstabTefTest, AcceptedCombinationsOfTheSelection)
{
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Manutenção dados TEF - Operadora X Autorizadora "));
    // No selection: every accepted combination of the units not of type 'D'; brand 3 is
    // accepted by no network, so its link row is never listed.
    EXPECT_EQ(listed(), QStringLiteral("1/1'2/1=,1/R1/1=,1/R1/2=,1/REDE-DE-VINTE-CHARS1/2=,"
                                       "2/1'2/1=,2/R1/1=,2/R1/2=E-22,2/REDE-DE-VINTE-CHARS1/2="));
    // The label counts the whole list, including stores above 3 that listed() leaves out, so it is
    // compared with RecordCount() and not with 8.
    EXPECT_EQ(form->LBL_DADOS_SELECIONADOS->text(),
              QStringLiteral("Dados Selecionados: %1").arg(form->QRY_DADOS->RecordCount()));
    EXPECT_FALSE(form->QRY_UNIDADES->Locate(QStringLiteral("COD"), 3)) << "a store network";

    // Any cell of the unit grid toggles; the grid stays on its row.
    clickCell(form->GRD_UNIDADES, 1, 2);
    // Grid row 1 is store 2, clicked in column 2 and marked all the same.
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("COD"))->AsInteger(), 2);
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString(),
              QStringLiteral("[X]"));
    // Store 2 alone leaves its four accepted combinations.
    EXPECT_EQ(form->LBL_DADOS_SELECIONADOS->text(), QStringLiteral("Dados Selecionados: 4"));
    // Networks toggle only from the "Sel." column; the code with a quote is selected as typed.
    clickCell(form->GRD_REDES_AUT, 0, 2);
    EXPECT_EQ(form->LBL_DADOS_SELECIONADOS->text(), QStringLiteral("Dados Selecionados: 4"));
    // Network row 0 is 1'2, which accepts brand 1 only, so one of the four rows remains.
    clickCell(form->GRD_REDES_AUT, 0, 0);
    EXPECT_EQ(listed(), QStringLiteral("2/1'2/1="));
    clickCell(form->GRD_OPERADORAS, 1, 0);
    EXPECT_EQ(listed(), QString()) << "MASTER is not accepted by 1'2";
    EXPECT_EQ(form->LBL_DADOS_SELECIONADOS->text(), QStringLiteral("Dados Selecionados: 0"));
    // Second clicks take back store 2 and network 1'2. MASTER stays selected, so the list shows
    // the stores again with the two networks that accept brand 2.
    clickCell(form->GRD_UNIDADES, 1, 0);
    clickCell(form->GRD_REDES_AUT, 0, 0);
    EXPECT_EQ(listed(), QStringLiteral("1/R1/2=,1/REDE-DE-VINTE-CHARS1/2=,2/R1/2=E-22,"
                                       "2/REDE-DE-VINTE-CHARS1/2="));
}

TEST_F(ManEstabTefTest, IdentifiersWrittenAsTypedAndDeletedWhenBlank)
{
    // No link exists for this combination, so posting inserts one. The quote and the outer blanks
    // must reach the table unchanged.
    typeIdentifier(QStringLiteral("1"), QStringLiteral("1'2"), 1, QStringLiteral(" 12'34 "));
    EXPECT_EQ(links(), QStringLiteral("1/1'2/1= 12'34 ,1/R1/3=E-ELO,2/R1/2=E-22"));
    // Here a link exists (E-22), and the same keystrokes update it.
    typeIdentifier(QStringLiteral("2"), QStringLiteral("R1"), 2, QStringLiteral("E-99"));
    EXPECT_EQ(links(), QStringLiteral("1/1'2/1= 12'34 ,1/R1/3=E-ELO,2/R1/2=E-99"));

    // Blanks: the question; No leaves the row, Yes deletes it.
    presenter->answer(QStringLiteral("Não"));
    // Three blanks count as no identifier, so Enter asks before deleting. The answer had to be
    // queued first, since the question comes up inside this call.
    typeIdentifier(QStringLiteral("2"), QStringLiteral("R1"), 2, QStringLiteral("   "));
    EXPECT_EQ(texts().last(),
              QStringLiteral("Confirma exclusão da configuração do Estabelecimento?"));
    EXPECT_EQ(links(), QStringLiteral("1/1'2/1= 12'34 ,1/R1/3=E-ELO,2/R1/2=E-99"));
    presenter->answer(QStringLiteral("Sim"));
    typeIdentifier(QStringLiteral("1"), QStringLiteral("1'2"), 1, QStringLiteral("  "));
    EXPECT_EQ(links(), QStringLiteral("1/R1/3=E-ELO,2/R1/2=E-99"));

    // A network code of the full length of network codes is linked.
    typeIdentifier(QStringLiteral("1"), QStringLiteral("REDE-DE-VINTE-CHARS1"), 2,
                   QStringLiteral("E-20"));
    EXPECT_EQ(links(), QStringLiteral("1/R1/3=E-ELO,1/REDE-DE-VINTE-CHARS1/2=E-20,2/R1/2=E-99"));

    // A write the database refuses (here a rule of the test's own) is rolled back and its error
    // shown; the row shows its stored value again.
    ShellSql(QStringLiteral("ALTER TABLE tlnk_unid_operadora_cartao ADD CONSTRAINT ck_teste_recusa "
                            "CHECK (tlnk_identificador_estab <> 'RECUSADO')"));
    const int before = texts().size();
    typeIdentifier(QStringLiteral("1"), QStringLiteral("R1"), 2, QStringLiteral("RECUSADO"));
    // The constraint is dropped before the checks, because the ASSERT below would end the test and
    // leave it on the shared table.
    ShellSql(
        QStringLiteral("ALTER TABLE tlnk_unid_operadora_cartao DROP CONSTRAINT ck_teste_recusa"));
    // Exactly one new text: the refusal is reported once.
    ASSERT_EQ(texts().size(), before + 1);
    EXPECT_TRUE(texts().last().contains(QLatin1String("ck_teste_recusa")))
        << texts().last().toStdString();
    EXPECT_EQ(links(), QStringLiteral("1/R1/3=E-ELO,1/REDE-DE-VINTE-CHARS1/2=E-20,2/R1/2=E-99"));
    // Store 1, R1, brand 2 has no link, so its stored value is empty and RECUSADO must be gone
    // from the row.
    EXPECT_EQ(form->QRY_DADOS->FieldByName(QStringLiteral("TLNK_IDENTIFICADOR_ESTAB"))->AsString(),
              QString());
    // After the rollback a further write must succeed, which a transaction left in its failed
    // state would prevent.
    typeIdentifier(QStringLiteral("2"), QStringLiteral("R1"), 2, QStringLiteral("E-100"));
    EXPECT_EQ(links(), QStringLiteral("1/R1/3=E-ELO,1/REDE-DE-VINTE-CHARS1/2=E-20,2/R1/2=E-100"))
        << "the session goes on";
}
