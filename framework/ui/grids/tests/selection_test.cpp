/*
 * Tests the selection grid against the central database: it copies rows found by a key provider
 * into a dataset of its own and turns them into SQL filters and value lists. The fixture fills two
 * tables once, then gives each test its own session, query, provider and selection. A key is first
 * located, which puts the source query on its row, and AddKey then copies that row. After the
 * provider or its search field changes, Initialize has to run again before keys are added.
 */
#include "ui/grids/tests/gridtestkit.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"
#include "ui/edits/nctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/grids/ndbselection.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stores (one key) and price bands (two keys) in the central database, with providers over them.
class Selection : public ::testing::Test
{
protected:
    // Runs once for the whole suite, which is enough because the tests only read these tables.
    static void SetUpTestSuite()
    {
        // The tables outlive the run, so they are created only if absent and emptied before the
        // insert. Some rows are there for one edge case each: O'NT holds a quote (doubled here for
        // SQL), I;L holds a semicolon, and 1000000 is large enough to tempt a number format into
        // using an exponent.
        CentralDb::instance().psql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS ttst_loja (ttst_loja_pk integer PRIMARY KEY, "
            "ttst_nome varchar(40), ttst_sigla varchar(10), ttst_fator numeric(12,2));"
            "TRUNCATE ttst_loja;"
            "INSERT INTO ttst_loja VALUES (1, 'Centro', 'CT', 1.5), (2, 'Norte', 'O''NT', 2), "
            "(3, 'Sul', 'SL', 2.25), (10, 'Leste', 'LS', 3), (20, 'Oeste', 'OE', 4), (30, 'Ilha', "
            "'I;L', 5), (40, 'Sede', 'SD', 1000000);"
            "CREATE TABLE IF NOT EXISTS ttst_faixa (ttst_tabela integer, ttst_faixa integer, "
            "ttst_nome varchar(20), PRIMARY KEY (ttst_tabela, ttst_faixa));"
            "TRUNCATE ttst_faixa;"
            "INSERT INTO ttst_faixa VALUES (1, 2, 'Primeira'), (3, 4, 'Segunda');"));
    }

    void SetUp() override
    {
        session = std::make_unique<TNSession>(CentralParams());
        session->Connect();

        // The column order matters: the tests read the name as column 1 and the factor as column
        // 3.
        stores = std::make_unique<TNQuery>(
            session.get(),
            QStringLiteral(
                "SELECT TTST_LOJA_PK, TTST_NOME, TTST_SIGLA, TTST_FATOR FROM TTST_LOJA"));
        storeKeys.SetQuery(stores.get());
        // Ties the key to its column with the table name in front, the form in which the expected
        // filters name it.
        storeKeys.KeyList().Strings() = {"0=TTST_LOJA.TTST_LOJA_PK"};
        storeKeys.SearchField = QStringLiteral("TTST_LOJA_PK");
        // Comes after the query, key list and search field are set, and before the labels, since
        // the fields are there only once the query is open.
        storeKeys.SetActive(true);
        // The selection names its own fields after these labels, so they must be set before
        // Initialize.
        stores->FieldByName(QStringLiteral("TTST_LOJA_PK"))
            ->SetDisplayLabel(QStringLiteral("Loja"));
        stores->FieldByName(QStringLiteral("TTST_NOME"))->SetDisplayLabel(QStringLiteral("Nome"));

        selection = new TNDBSelection(&window);
        selection->setObjectName(QStringLiteral("DBS_LOJA"));
        selection->resize(400, 200);
        selection->SetKeyProvider(&storeKeys);
        edit = new QLineEdit(&window);
        edit->move(0, 220);
        window.showActive();
        // A fatal failure here makes the test framework skip the test body, so no test runs on a
        // selection without fields.
        ASSERT_TRUE(selection->Initialize());
    }

    // What a form does when the user leaves the code edit: check the key, then add it.
    void typeAndAdd(const QVariant &code)
    {
        // The text has to be there because AddKey ignores a blank edit.
        edit->setText(code.toString());
        // Puts the source query on the row that AddKey copies. On failure the assertion leaves
        // just this helper; the calling test goes on.
        ASSERT_TRUE(storeKeys.Locate(code));
        selection->AddKey(edit);
    }

    void addStores(std::initializer_list<int> codes)
    {
        // Codes go in as text, the way a user types them.
        for (int code : codes)
            typeAndAdd(QString::number(code));
    }

    QStringList selectedNames()
    {
        QStringList names;
        // Reads by row number, which leaves the current row where it was.
        TNQuery &rows = *selection->Selection();
        for (int i = 0; i < rows.RecordCount(); ++i)
            names << rows.RowValue(i, 1).toString();
        return names;
    }

    // Members are destroyed in reverse order: the window takes the selection and the edit with it
    // first, then go the provider, the query and the session each of them relies on.
    std::unique_ptr<TNSession> session;
    std::unique_ptr<TNQuery> stores;
    TNKeyProvider storeKeys;
    GridWindow window;
    TNDBSelection *selection = nullptr;
    QLineEdit *edit = nullptr;
};

} // namespace

TEST_F(Selection, InitializeTakesTheQueryFieldsByDisplayLabel)
{
    TNQuery &rows = *selection->Selection();
    ASSERT_EQ(rows.FieldCount(), 4);
    // The label "Loja" becomes the field name LOJA, while type and size come from the query's
    // field.
    EXPECT_EQ(rows.Fields(0)->FieldName(), QStringLiteral("LOJA"));
    EXPECT_EQ(rows.Fields(1)->FieldName(), QStringLiteral("NOME"));
    EXPECT_EQ(rows.Fields(0)->DataType(), stores->Fields(0)->DataType());
    EXPECT_EQ(rows.Fields(1)->Size(), stores->Fields(1)->Size());
    EXPECT_TRUE(selection->IsEmpty());
    EXPECT_EQ(selection->DataSet(), &rows);
    EXPECT_EQ(selection->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));

    // Two query fields with one label: the dataset refuses the second.
    stores->FieldByName(QStringLiteral("TTST_SIGLA"))->SetDisplayLabel(QStringLiteral("Nome"));
    // TTST_NOME already carries the label "Nome", so the selection would get two fields called
    // NOME.
    EXPECT_THROW(selection->Initialize(), EDatabaseError);
}

TEST_F(Selection, CheckProviderNamesWhatIsMissingInOrder)
{
    TNKeyProvider noQuery;
    // Never opened, so it has no fields.
    TNQuery closed(session.get(), QStringLiteral("SELECT TTST_LOJA_PK FROM TTST_LOJA"));
    TNKeyProvider noFields;
    noFields.SetQuery(&closed);
    noFields.SearchField = QStringLiteral("TTST_LOJA_PK");
    TNKeyProvider noSearch;
    // This query is open, so the search field is the one thing missing; a name made of blanks
    // counts as missing.
    noSearch.SetQuery(stores.get());
    noSearch.SearchField = QStringLiteral("  ");

    struct Case
    {
        TNKeyProvider *provider;
        const char *message;
    };
    // Each provider gets one step further than the one before. The second has neither a query nor
    // a search field, and the message names the query, which shows the order of the checks.
    const Case cases[] = {
        {nullptr, "KeyProvider missing."},
        {&noQuery, "Source query missing."},
        {&noFields, "Source fields missing."},
        {&noSearch, "Search field missing in keyprovider."},
    };
    for (const Case &c : cases) {
        TNDBSelection probe;
        probe.SetKeyProvider(c.provider);
        // Caught by hand because the text is compared as well as the type; reaching the line after
        // Initialize is itself a failure.
        try {
            probe.Initialize();
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // GetFilter makes the same checks, even on a selection that was never initialized.
        EXPECT_THROW(probe.GetFilter(), std::runtime_error) << c.message;
    }
}

TEST_F(Selection, AddKeyCopiesTheFoundRowAndRefusesADuplicate)
{
    typeAndAdd(QStringLiteral("2"));
    EXPECT_EQ(selectedNames(), QStringList({"Norte"}));
    // The edit is emptied and focused, ready for the next code.
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(selection->Locate(2));
    EXPECT_FALSE(selection->Locate(3));

    // A blank edit adds nothing.
    edit->setText(QStringLiteral("  "));
    selection->AddKey(edit);
    EXPECT_EQ(selection->GetRecordCount(), 1);

    Zemora::ScriptedPresenter presenter;
    // Takes the focus away from the edit, so that finding it there afterwards shows that AddKey
    // moved it back.
    selection->setFocus();
    edit->setText(QStringLiteral("2"));
    ASSERT_TRUE(storeKeys.Locate(QStringLiteral("2")));
    // The user has already been told through the presenter; the exception only stops the caller.
    EXPECT_THROW(selection->AddKey(edit), SilentAbort);
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(
        presenter.records()[0].text,
        QStringLiteral("O código que você está tentando incluir na seleção já foi informado."));
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Atenção"));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(selection->GetRecordCount(), 1);
}

TEST_F(Selection, AddValuesAddsARowOnlyForNewSearchValues)
{
    EXPECT_TRUE(selection->AddValues({"7", "Oeste Novo", "ON", "1,5"}));
    // The other values all differ, yet the row is refused: the search field alone decides what is
    // a duplicate.
    EXPECT_FALSE(selection->AddValues({"7", "Outro nome", "XX", "2"}));
    EXPECT_TRUE(selection->AddValues({"8", "Oeste Velho", "OV", "2"}));
    EXPECT_EQ(selectedNames(), QStringList({"Oeste Novo", "Oeste Velho"}));
    // The text "1,5" has a decimal comma and is stored as the number 1.5.
    EXPECT_EQ(selection->Selection()->RowValue(0, 3).toDouble(), 1.5);
}

TEST_F(Selection, FilterShapes)
{
    const QString column = QStringLiteral("TTST_LOJA.TTST_LOJA_PK");
    // An empty selection gives an empty text, not a condition, so a caller must cope with having
    // no filter.
    EXPECT_EQ(selection->GetFilter(), QString());
    addStores({10});
    EXPECT_EQ(selection->GetFilter(), QStringLiteral("(%1 = 10)").arg(column));
    addStores({20});
    // With several rows an outer pair of parentheses holds the OR together, so the text can be
    // joined to other conditions with AND.
    EXPECT_EQ(selection->GetFilter(), QStringLiteral("((%1 = 10) OR (%1 = 20))").arg(column));
    EXPECT_EQ(selection->Selection()->RecNo(), 2); // the walk ends on the last row
    selection->SetQuoteValue(true);
    EXPECT_EQ(selection->GetFilter(), QStringLiteral("((%1 = '10') OR (%1 = '20'))").arg(column));
}

TEST_F(Selection, ValueLists)
{
    addStores({1, 2, 3});
    // The keys come in the order they were added, with no blank after the comma.
    EXPECT_EQ(selection->GetValueList(), QStringLiteral("1,2,3"));
    selection->SetQuoteValue(true);
    EXPECT_EQ(selection->GetValueList(), QStringLiteral("'1','2','3'"));
}

TEST_F(Selection, ValuesReachSqlEscapedOrAsNumbers)
{
    // Quoted texts have their quotes doubled.
    storeKeys.SearchField = QStringLiteral("TTST_SIGLA");
    // Needed after changing the search field; it also starts the selection with no rows.
    ASSERT_TRUE(selection->Initialize());
    selection->SetQuoteValue(true);
    typeAndAdd(QStringLiteral("CT"));
    // The key is located and stored as it is; the quote is doubled only when SQL text is made from
    // it.
    typeAndAdd(QStringLiteral("O'NT"));
    EXPECT_EQ(selection->GetValueList(), QStringLiteral("'CT','O''NT'"));
    {
        // A key holding ";" is one value: added once, then refused as a duplicate.
        Zemora::ScriptedPresenter presenter;
        typeAndAdd(QStringLiteral("I;L"));
        // A semicolon also separates the names in a search field, so this value would be cut in
        // two if key values were joined and split the same way.
        EXPECT_THROW(typeAndAdd(QStringLiteral("I;L")), SilentAbort);
        EXPECT_EQ(presenter.records().size(), 1);
        // The row was added last. Removing it leaves CT and O'NT for the filter below.
        selection->Selection()->Last();
        selection->Selection()->Delete();
    }
    EXPECT_EQ(
        selection->GetFilter(),
        QStringLiteral("((TTST_LOJA.TTST_SIGLA = 'CT') OR (TTST_LOJA.TTST_SIGLA = 'O''NT'))"));

    // Unquoted, a text that is not a number is refused rather than pasted.
    selection->SetQuoteValue(false);
    // CT and O'NT are not numbers, so neither text can be built without quotes.
    EXPECT_THROW(selection->GetFilter(), EDatabaseError);
    EXPECT_THROW(selection->GetValueList(), EDatabaseError);

    // Decimal numbers are written with ".", whatever the display settings.
    storeKeys.SearchField = QStringLiteral("TTST_FATOR");
    ASSERT_TRUE(selection->Initialize());
    typeAndAdd(1.5);
    typeAndAdd(2.25);
    // The two texts from before are gone, because Initialize emptied the selection.
    EXPECT_EQ(selection->GetValueList(), QStringLiteral("1.5,2.25"));
    EXPECT_EQ(selection->GetFilter(),
              QStringLiteral("((TTST_LOJA.TTST_FATOR = 1.5) OR (TTST_LOJA.TTST_FATOR = 2.25))"));
    // Large values keep fixed notation.
    typeAndAdd(1000000);
    // A general format with six digits would write this number as 1e+06.
    EXPECT_EQ(selection->GetValueList(), QStringLiteral("1.5,2.25,1000000"));
}

TEST_F(Selection, TwoSearchFields)
{
    TNQuery bands(session.get(),
                  QStringLiteral("SELECT TTST_TABELA, TTST_FAIXA, TTST_NOME FROM TTST_FAIXA"));
    TNKeyProvider bandKeys;
    bandKeys.SetQuery(&bands);
    // A colon separates the two columns of the key here, while the search field below separates
    // its names with a semicolon.
    bandKeys.KeyList().Strings() = {"0=TTST_FAIXA.TTST_TABELA:TTST_FAIXA.TTST_FAIXA"};
    bandKeys.SearchField = QStringLiteral("TTST_TABELA;TTST_FAIXA");
    bandKeys.SetActive(true);
    selection->SetKeyProvider(&bandKeys);
    ASSERT_TRUE(selection->Initialize());

    // The query is placed by hand instead of through Locate. AddKey takes both key values from the
    // current row, so the edit needs no more than some text: it holds 1, and the row added is (1,
    // 2).
    bands.First();
    edit->setText(QStringLiteral("1"));
    selection->AddKey(edit);
    const QString one =
        QStringLiteral("((TTST_FAIXA.TTST_TABELA = 1) AND (TTST_FAIXA.TTST_FAIXA = 2))");
    EXPECT_EQ(selection->GetFilter(), one);
    // With two search fields the values are given as a list, in the order of the search field.
    EXPECT_TRUE(selection->Locate(QVariantList{1, 2}));

    bands.Next();
    edit->setText(QStringLiteral("3"));
    selection->AddKey(edit);
    EXPECT_EQ(
        selection->GetFilter(),
        QStringLiteral("(%1 OR ((TTST_FAIXA.TTST_TABELA = 3) AND (TTST_FAIXA.TTST_FAIXA = 4)))")
            .arg(one));
    // Each row becomes a group in parentheses, which suits a comparison of a pair of columns with
    // IN.
    EXPECT_EQ(selection->GetValueList(), QStringLiteral("(1,2),(3,4)"));
}

TEST_F(Selection, DeleteKeysWithAndWithoutConfirmation)
{
    addStores({1, 2, 3});
    QStringList deleted;
    selection->OnAfterDelete = [&](TNQuery &) { deleted << QStringLiteral("row"); };
    selection->setFocus();

    // Confirmed deletes ask first; "Não" keeps every row.
    selection->SetConfirmDelete(true);
    {
        Zemora::ScriptedPresenter presenter;
        // Answers are queued ahead and used in order, one for each question the two key presses
        // raise.
        presenter.answer(QStringLiteral("Não"));
        presenter.answer(QStringLiteral("Não"));
        QTest::keyClick(selection, Qt::Key_Delete);
        QTest::keyClick(selection, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(presenter.records().size(), 2);
        EXPECT_EQ(presenter.records()[0].text,
                  QStringLiteral("Confirma a exclusão do ítem selecionado?"));
        EXPECT_EQ(presenter.records()[1].text,
                  QStringLiteral("Confirma a exclusão de todos os ítens da seleção ?"));
        EXPECT_EQ(presenter.records()[1].header, QStringLiteral("Atenção"));
        // The "&" marks the shortcut letter; the scripted answers name the buttons without it.
        EXPECT_EQ(presenter.records()[1].buttons, QStringList({"&Sim", "&Não"}));
        EXPECT_EQ(selection->GetRecordCount(), 3);
        EXPECT_TRUE(deleted.isEmpty());

        presenter.answer(QStringLiteral("Sim"));
        // Delete acts on the current row, so the row is chosen first, by the selection's field
        // name LOJA.
        selection->Selection()->Locate(QStringLiteral("LOJA"), 2);
        QTest::keyClick(selection, Qt::Key_Delete);
        EXPECT_EQ(selectedNames(), QStringList({"Centro", "Sul"}));
        EXPECT_EQ(deleted.size(), 1);
    }

    // Unconfirmed, Ctrl+Delete clears at once, one event per row; then nothing is asked.
    selection->SetConfirmDelete(false);
    // No answers are queued, since no question is expected from here on.
    Zemora::ScriptedPresenter presenter;
    QTest::keyClick(selection, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(selection->IsEmpty());
    // One row deleted earlier plus the two cleared now.
    EXPECT_EQ(deleted.size(), 3);
    selection->SetConfirmDelete(true);
    // Confirmation is on again, but an empty selection has nothing to ask about.
    QTest::keyClick(selection, Qt::Key_Delete);
    EXPECT_TRUE(presenter.records().isEmpty());
}

TEST_F(Selection, LeavingTheCodeEditAddsTheKeyAndKeepsTheFocus)
{
    // The form's code edit: leaving it checks the key and adds it.
    auto *code = new TNEdit(&window);
    code->move(0, 250);
    code->show();
    code->OnValidate = [&](QWidget *) {
        // A blank edit passes, otherwise the user could never leave it.
        if (code->text().trimmed().isEmpty())
            return;
        ASSERT_TRUE(storeKeys.Locate(code->text()));
        selection->AddKey(code);
    };
    code->setFocus();
    QCoreApplication::processEvents();

    Zemora::ScriptedPresenter presenter;
    // The second "2" is the duplicate: AddKey throws inside the exit handler. In all three rounds
    // the edit ends up empty and still focused, whether the key was added or refused.
    for (const char *typed : {"2", "2", "3"}) {
        SCOPED_TRACE(typed);
        QTest::keyClicks(code, QString::fromLatin1(typed));
        QTest::keyClick(code, Qt::Key_Tab);
        EXPECT_TRUE(code->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), code);
    }
    EXPECT_EQ(selectedNames(), QStringList({"Norte", "Sul"}));
    ASSERT_EQ(presenter.records().size(), 1) << "the duplicate";

    // Nothing typed: the focus moves on.
    QTest::keyClick(code, Qt::Key_Tab);
    // The edit was created last, so Tab wraps round to the first control of the window, the
    // selection.
    EXPECT_EQ(QApplication::focusWidget(), selection);
}
