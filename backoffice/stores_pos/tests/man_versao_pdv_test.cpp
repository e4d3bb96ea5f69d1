/*
 * Tests the form that maintains program versions, where product, version number and release
 * together identify a row. SetUp replaces the whole control table with two rows of product ABC,
 * version 1.5 release 2 and version 12 release 0. search() walks through the three search fields
 * with Return, as a user would, and apply() saves with the confirmation answered. The tests cover
 * the cleaning of typed values, saving under a new key, the order of the checks on saving and the
 * size limit of the version number. What was stored is compared through rows(), which shows the
 * table as one line of text.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_versao_pdv.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

namespace {

class ManVersaoPDVTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The two rows differ in active flag and MD5, so a test can tell from those fields which
        // one was found. The table is emptied here and not in TearDown, so each test starts from
        // these two rows.
        ShellSql(QStringLiteral(
            "DELETE FROM tsys_controle;"
            "INSERT INTO tsys_controle (tsys_produto, tsys_numero_versao, tsys_release, "
            "tsys_data_versao, tsys_ativa, tsys_md5, tsys_sp) VALUES "
            "('ABC', 1.5, '2', DATE '2025-01-10', 'S', 'AAAA', 3),"
            "('ABC', 12, '0', DATE '2025-02-10', 'N', NULL, 0)"));
        form = openRegistered<TManVersaoPDV>(QStringLiteral("TManVersaoPDV"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        StoresPosFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(const QString &product, const QString &version, const QString &release)
    {
        // State 0 is the search state; the button is needed only when a row is shown or being
        // edited.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_PRODUTO, product);
        // Return leaves each field and so triggers its cleaning; after the release it also starts
        // the search.
        QTest::keyClick(form->EDT_CONSULTA_PRODUTO, Qt::Key_Return);
        typeInto(form->EDT_CONSULTA_VERSAO, version);
        QTest::keyClick(form->EDT_CONSULTA_VERSAO, Qt::Key_Return);
        typeInto(form->EDT_CONSULTA_RELEASE, release);
        QTest::keyClick(form->EDT_CONSULTA_RELEASE, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    static QString rows()
    {
        // A missing MD5 is shown as "-", since a null in the concatenation would make the entry
        // null and string_agg would leave it out. The version prints with its one decimal, so the
        // 12 inserted by SetUp reads 12.0.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_produto || '|' || tsys_numero_versao || '|' || tsys_release "
            "|| '|' || tsys_ativa || '|' || coalesce(tsys_md5, '-') || '|' || tsys_sp, ';' "
            "ORDER BY tsys_produto, tsys_numero_versao) FROM tsys_controle"));
    }
    std::unique_ptr<TManVersaoPDV> form;
};

} // namespace

TEST_F(ManVersaoPDVTest, SearchInputsAreCleanedOnExit)
{
    // Letters and points leave the version, the product is upper-cased: 1.2a is version 12.
    search(QStringLiteral("abc"), QStringLiteral("1.2a"), QStringLiteral("0"));
    EXPECT_EQ(form->EDT_CONSULTA_PRODUTO->Text(), QStringLiteral("ABC"));
    EXPECT_EQ(form->EDT_CONSULTA_VERSAO->Text(), QStringLiteral("12"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The flag N belongs to the version 12 row, which confirms that 1.2a was not read as 1.2.
    EXPECT_EQ(form->EDT_TSYS_ATIVA->Text(), QStringLiteral("N"));

    // A comma stays and reads as the decimal separator; the release keeps its digits only.
    search(QStringLiteral("ABC"), QStringLiteral("1,5"), QStringLiteral("2x"));
    EXPECT_EQ(form->EDT_CONSULTA_RELEASE->Text(), QStringLiteral("2"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Only the row of version 1.5 has this MD5, so "1,5" was read as one and a half and not as 15.
    EXPECT_EQ(form->EDT_TSYS_MD5->Text(), QStringLiteral("AAAA"));

    // No row has version 1.6. The form then stays in the search state and puts the focus on the
    // version, not on the release that was left last.
    search(QStringLiteral("ABC"), QStringLiteral("1,6"), QStringLiteral("2"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não existem dados disponíveis para consulta."));
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    EXPECT_EQ(form->focusWidget(), form->EDT_CONSULTA_VERSAO);
}

TEST_F(ManVersaoPDVTest, SavesWithReleaseZeroAndRewritesTheRowUnderANewKey)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    // The date is typed without separators, day first: 1 March 2026.
    typeInto(form->EDT_TSYS_DATA_VERSAO, QStringLiteral("01032026"));
    typeInto(form->EDT_TSYS_ATIVA, QStringLiteral("s"));
    typeInto(form->EDT_TSYS_NUMERO_VERSAO, QStringLiteral("2,1"));
    typeInto(form->EDT_TSYS_PRODUTO, QStringLiteral("xyz"));
    // Moving the focus out of the product finishes that field before the save.
    form->EDT_TSYS_DATA_VERSAO->setFocus();
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(texts().last(), QStringLiteral("Processo concluído com sucesso."));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("CONCLUÍDO"));
    // The release was never typed and is stored as 0. The lower-case "s" and "xyz" arrive in
    // capitals, and the MD5 stays null.
    EXPECT_EQ(rows(), QStringLiteral("ABC|1.5|2|S|AAAA|3;ABC|12.0|0|N|-|0;XYZ|2.1|0|S|-|0"));

    // Leaving the release empty shows "0" at once.
    search(QStringLiteral("ABC"), QStringLiteral("1,5"), QStringLiteral("2"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    // Empties the release; leaving the field for the MD5 then fills in the zero, before anything
    // is applied.
    typeInto(form->EDT_TSYS_RELEASE, QString());
    QTest::keyClick(form->EDT_TSYS_RELEASE, Qt::Key_Backspace);
    form->EDT_TSYS_MD5->setFocus();
    EXPECT_EQ(form->EDT_TSYS_RELEASE->Text(), QStringLiteral("0"));
    // Together with the emptied release this changes two parts of the key, from 1.5 release 2 to
    // 1.7 release 0.
    typeInto(form->EDT_TSYS_NUMERO_VERSAO, QStringLiteral("1,7"));
    form->EDT_TSYS_MD5->setFocus();
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // Still three rows: the old key is gone and no second copy was inserted. Flag and MD5 moved
    // along with the row, while the last column went from 3 to 0.
    EXPECT_EQ(rows(), QStringLiteral("ABC|1.7|0|S|AAAA|0;ABC|12.0|0|N|-|0;XYZ|2.1|0|S|-|0"));
}

TEST_F(ManVersaoPDVTest, ApplyChecksInOrder)
{
    click(form->FNewButton);
    // One round of the check: the change to make first, then the field that must get the focus and
    // the message that must appear.
    struct Step
    {
        const char *what;
        std::function<void()> change;
        QWidget *focus;
        QString message;
    };
    const QString empty = QStringLiteral("O preenchimento deste campo é obrigatório.");
    // The steps build on each other within one insert. Each supplies what the step before was
    // refused for, so the array order is the order of the checks and cannot be shuffled.
    const Step steps[] = {
        {"no date", [] {}, form->EDT_TSYS_DATA_VERSAO, empty},
        {"no product", [&] { typeInto(form->EDT_TSYS_DATA_VERSAO, QStringLiteral("01032026")); },
         form->EDT_TSYS_PRODUTO, empty},
        {"no version", [&] { typeInto(form->EDT_TSYS_PRODUTO, QStringLiteral("P")); },
         form->EDT_TSYS_NUMERO_VERSAO, empty},
        {"a negative version",
         [&] { typeInto(form->EDT_TSYS_NUMERO_VERSAO, QStringLiteral("-1")); },
         form->EDT_TSYS_NUMERO_VERSAO,
         QStringLiteral("O valor informado precisa ser um número maior ou igual a zero.")},
        {"no active flag",
         [&] {
             // Written through the data set's fields and not typed: 1 repairs the negative
             // version, and X is a flag that is not among the registered codes.
             form->FQM_->FieldByName(QStringLiteral("TSYS_NUMERO_VERSAO"))->SetValue(1);
             form->FQM_->FieldByName(QStringLiteral("TSYS_ATIVA"))->SetValue(QStringLiteral("X"));
         },
         form->EDT_TSYS_ATIVA, QStringLiteral("O código informado não foi cadastrado.")},
    };
    for (const Step &s : steps) {
        // Names the step in a failure message, which would otherwise look the same for each round.
        SCOPED_TRACE(s.what);
        s.change();
        // The focus is parked on a field that no step expects, so finding it on the right one
        // afterwards shows that applying moved it there.
        form->EDT_TSYS_MD5->setFocus();
        apply();
        EXPECT_EQ(texts().last(), s.message);
        EXPECT_EQ(form->focusWidget(), s.focus);
        EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    }
    // The five refused attempts stored nothing; only the two rows of SetUp are there.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_controle")),
              QStringLiteral("2"));
}

// The version number takes no more than its numeric(4,1) column: typed digits stop at three
// before the comma and one after it; fifteen pasted digits are refused in the edit with the
// message naming the field, and the insert stores nothing until the number fits.
TEST_F(ManVersaoPDVTest, VersionNumberTakesNoMoreThanItsColumn)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    typeInto(form->EDT_TSYS_DATA_VERSAO, QStringLiteral("01032026"));
    typeInto(form->EDT_TSYS_ATIVA, QStringLiteral("s"));
    typeInto(form->EDT_TSYS_PRODUTO, QStringLiteral("xyz"));
    // The digits after 123 are dropped, the comma is taken, and of the 25 behind it only the 2
    // fits, which leaves "123,2".
    typeInto(form->EDT_TSYS_NUMERO_VERSAO, QStringLiteral("123456789012345,25"));
    EXPECT_EQ(form->EDT_TSYS_NUMERO_VERSAO->Text(), QStringLiteral("123,2"));

    // Selecting everything makes the paste replace "123,2" instead of adding to it.
    form->EDT_TSYS_NUMERO_VERSAO->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("123456789012345"));
    QTest::keyClick(form->EDT_TSYS_NUMERO_VERSAO, Qt::Key_V, Qt::ControlModifier);
    // Counting the texts first lets the comparison cover just what Tab causes, so exactly one
    // message is allowed.
    const qsizetype before = texts().size();
    QTest::keyClick(form->EDT_TSYS_NUMERO_VERSAO, Qt::Key_Tab);
    EXPECT_EQ(texts().mid(before),
              QStringList{QStringLiteral("O valor informado em \"Número Versão\" é maior do que "
                                         "o campo comporta.")});
    EXPECT_TRUE(form->EDT_TSYS_NUMERO_VERSAO->hasFocus());
    // Applying with the oversized number still in the edit must keep the form in the insert and
    // leave the table as it was.
    apply();
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(rows(), QStringLiteral("ABC|1.5|2|S|AAAA|3;ABC|12.0|0|N|-|0"));

    // The largest value that numeric(4,1) can hold: four digits in all, one of them after the
    // comma. It has to be accepted and stored unchanged.
    typeInto(form->EDT_TSYS_NUMERO_VERSAO, QStringLiteral("999,9"));
    form->EDT_TSYS_DATA_VERSAO->setFocus();
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(rows(), QStringLiteral("ABC|1.5|2|S|AAAA|3;ABC|12.0|0|N|-|0;XYZ|999.9|0|S|-|0"));
}
