/*
 * Drives the form that links customers to sale conditions, and the candidate dialog it opens, by
 * typed keys and clicks, then checks the link rows and audit rows left in the database. The tables
 * are shared, so the fixture puts them back to a fixed set of rows both before and after each
 * test. The dialog runs inside the click that opens it: what a test does there is queued in the
 * presenter beforehand, and answers to its questions are queued the same way. Values seen in the
 * dialog are copied into locals of the test and compared once the click has returned.
 */
#include "commercial/man_ass_exclui_condicoes_venda.h"
#include "commercial/man_condicao_venda_clientes.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"

#include <QPushButton>
#include <QTest>

#include <ostream>

// Readable QString values in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Folds the links of unit 1 into one sorted text of customer:condition pairs, so a single
// comparison catches a missing, extra or wrongly paired row. With no rows string_agg gives NULL,
// which the tests read as an empty string.
const QString SLinksOfUnit1 = QStringLiteral(
    "SELECT string_agg(tlnk_cliente_fk_pk || ':' || tlnk_condicao_venda_fk_pk, ',' ORDER BY "
    "tlnk_cliente_fk_pk, tlnk_condicao_venda_fk_pk) FROM tlnk_cliente_condicao WHERE "
    "tlnk_unidade_fk_pk = 1");
// What SLinksOfUnit1 gives right after restore(): six of the ten rows inserted there, the other
// four belonging to unit 2. Change the two together.
const QString SCatalogueLinks =
    QStringLiteral("10017:1,10017:2,10026:1,10026:2,10053:1,1234567893:1");

class ManCondicaoVendaClientesTest : public CommercialFixture
{
protected:
    // The links are put back before the form is opened, so whatever it loads on opening already
    // comes from the known rows.
    void SetUp() override
    {
        CommercialFixture::SetUp();
        restore();
        form =
            openRegistered<TManCondicaoVendaClientes>(QStringLiteral("TManCondicaoVendaClientes"));
        // A fatal failure here makes the test framework skip the test body, which is why the tests
        // use form without checking it.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes first, while the base fixture it was opened under is still up; the rows
        // are put back after it can no longer write.
        form.reset();
        restore();
        CommercialFixture::TearDown();
    }
    // Emptying the link table before filling it also removes links a test has added. The UPDATE
    // undoes the seller that the review test changes, and the audit table is emptied so that
    // audit() sees only rows written since.
    static void restore()
    {
        ShellSql(QStringLiteral(
            "DELETE FROM tlnk_cliente_condicao;"
            "INSERT INTO tlnk_cliente_condicao (tlnk_unidade_fk_pk, tlnk_cliente_fk_pk, "
            "tlnk_condicao_venda_fk_pk) VALUES (1, 10017, 1), (1, 10017, 2), (2, 10017, 4), "
            "(1, 10026, 1), (1, 10026, 2), (2, 10035, 4), (2, 10035, 5), (1, 1234567893, 1), "
            "(1, 10053, 1), (2, 10053, 4);"
            "UPDATE tlnk_cliente_unidade SET tlnk_vendedor_padrao_fk = 2 WHERE "
            "tlnk_cliente_fk_pk = 10026 AND tlnk_unidade_fk_pk = 1;"
            "TRUNCATE tsys_usuario_audit"));
    }
    // Leaving the edit with Tab is what takes the code in, and the event loop then delivers
    // anything the exit has posted. Calling it again on the same edit adds to the selection
    // instead of replacing it.
    void choose(TNKeyEdit *edit, const QString &code)
    {
        typeInto(edit, code);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Rows written at the same instant would tie on the timestamp, so ctid, the physical position,
    // settles their order; that follows insertion because the table is truncated first. The
    // coalesce keeps a row without a code, since string_agg would skip a NULL.
    static QString audit()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_tipo || ',' || coalesce(tsys_codigo, '') || ',' || "
            "tsys_modulo, ';' ORDER BY tsys_data_hora, ctid) FROM tsys_usuario_audit"));
    }
    // "&Aplicar Filtros" with `step` run on the candidate dialog.
    void applyFilters(const std::function<void(TManAssExluiCondicoesVenda &)> &step)
    {
        // Queued before the click because the dialog is handled while the click is still running.
        // The lambda holds its own copy of step, but what step captures by reference must outlive
        // the click.
        presenter->push([step](QWidget &w) {
            auto *dialog = dynamic_cast<TManAssExluiCondicoesVenda *>(&w);
            // A fatal assertion inside a lambda leaves only the lambda: the step is skipped and
            // the test goes on to its own checks.
            ASSERT_NE(dialog, nullptr);
            step(*dialog);
        });
        click(form->FConfirmButton);
    }
    // Walks the dialog's own query, so it moves the grid's cursor too, and returns it to the first
    // row for whatever the step does next.
    QStringList candidates(TManAssExluiCondicoesVenda &dialog)
    {
        QStringList codes;
        TNQuery *q = dialog.QRY_ASSOC_EXCLUI;
        for (q->First(); !q->Eof(); q->Next())
            codes << q->FieldByName(QStringLiteral("COD_CLIENTE"))->AsString();
        q->First();
        return codes;
    }
    std::unique_ptr<TManCondicaoVendaClientes> form;
};

} // namespace

// The filters are compared as exact text, double spaces included, because they are pasted into
// SQL.
TEST_F(ManCondicaoVendaClientesTest, FiltersAreBuiltFromTheSelections)
{
    // Without a selection both filters are empty, which means no restriction.
    QString filter;
    form->GetProcFilter(filter);
    EXPECT_EQ(filter, QString());
    EXPECT_EQ(form->ConditionFilter(), QString());

    typeInto(form->EDT_TIPO_CONDICAO, QStringLiteral("S"));
    // 2 is chosen before 1 to show that the condition filter keeps the order of entry: IN
    // ('2','1').
    choose(form->EDT_CONDICAO, QStringLiteral("2"));
    choose(form->EDT_CONDICAO, QStringLiteral("1"));
    typeInto(form->EDT_TIPO_SELECAO_CLIENTES, QStringLiteral("S"));
    choose(form->EDT_CLIENTES, QStringLiteral("10017"));
    choose(form->EDT_CLIENTES, QStringLiteral("10026"));
    typeInto(form->EDT_TIPO_SELECAO_VENDEDOR, QStringLiteral("S"));
    choose(form->EDT_VENDEDOR, QStringLiteral("1"));
    typeInto(form->EDT_TIPO_SELECAO_CIDADE, QStringLiteral("S"));
    choose(form->EDT_CIDADE, QStringLiteral("13000000"));
    // No message so far means that each code above was accepted.
    EXPECT_EQ(texts(), QStringList());
    form->GetProcFilter(filter);
    // This text starts with AND and can only extend an existing WHERE, whereas ConditionFilter()
    // brings its own. Customers and sellers go in as bare numbers, the city code as a quoted
    // string.
    EXPECT_EQ(filter, QStringLiteral(" AND TCLI_CLIENTE.TCLI_CLIENTE_PK IN  (10017,10026)"
                                     " AND TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK IN  (1)"
                                     " AND TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK IN ('13000000')"));
    EXPECT_EQ(form->ConditionFilter(),
              QStringLiteral("WHERE  TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK IN ('2','1')"));

    // A customer of another unit is not offered.
    choose(form->EDT_CLIENTES, QStringLiteral("10035"));
    // The whole list is compared, so this is also the first message of the test. A customer of the
    // wrong unit gets the same words as a code that is not registered.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("O código informado não foi cadastrado.")});
}

// The city is switched to a selection before the customers, yet the customers' message comes: the
// order is that of the form's checks, and only the first failure is reported.
TEST_F(ManCondicaoVendaClientesTest, EmptyChoicesAreRefusedInOrder)
{
    typeInto(form->EDT_TIPO_SELECAO_CIDADE, QStringLiteral("S"));
    typeInto(form->EDT_TIPO_SELECAO_CLIENTES, QStringLiteral("S"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" Nenhum Cliente foi selecionado!")});
    EXPECT_EQ(ShellValue(SLinksOfUnit1), SCatalogueLinks);
}

// Links are added only where missing. Four candidates by conditions 1 and 2 make eight pairs; six
// exist already, so 10053:2 and 1234567893:2 are the new ones.
TEST_F(ManCondicaoVendaClientesTest, AllLinksEveryCandidateToEveryActiveCondition)
{
    QStringList listed;
    applyFilters([&](TManAssExluiCondicoesVenda &dialog) {
        listed = candidates(dialog);
        // The confirmation is asked within the next click, so its answer has to be waiting.
        presenter->answer(QStringLiteral("Sim"));
        click(dialog.BTN_LIBERAR);
    });
    // By name: ADMINISTRADORA, ANA PAULA, COMERCIAL DELTA, MERCADO BOM PRECO.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("10053"), QStringLiteral("10017"),
                                   QStringLiteral("1234567893"), QStringLiteral("10026")}));
    EXPECT_EQ(texts().mid(texts().size() - 2),
              (QStringList{QStringLiteral("Confirma a associação de clientes da condição de "
                                          "venda selecionada?"),
                           QStringLiteral("Associação concluída com Sucesso.")}));
    EXPECT_EQ(ShellValue(SLinksOfUnit1),
              QStringLiteral("10017:1,10017:2,10026:1,10026:2,10053:1,10053:2,1234567893:1,"
                             "1234567893:2"));
    // Two rows per run: the dialog writes the customer row, the form the condition row after it.
    EXPECT_EQ(audit(), QStringLiteral("A,Cliente : Selecionados,Faturamento;"
                                      "A,Condição de Venda : Todas, Todas,Faturamento"));

    // Exclusion removes those links again, the inactive condition's untouched.
    ShellSql(QStringLiteral("TRUNCATE tsys_usuario_audit"));
    applyFilters([&](TManAssExluiCondicoesVenda &dialog) {
        presenter->answer(QStringLiteral("Sim"));
        click(dialog.BTN_EXCLUIR);
    });
    EXPECT_EQ(ShellValue(SLinksOfUnit1), QString());
    // Only the dialog's row turns to E for an exclusion; the form's row stays A whichever button
    // was used.
    EXPECT_EQ(audit(), QStringLiteral("E,Cliente : Selecionados,Faturamento;"
                                      "A,Condição de Venda : Todas, Todas,Faturamento"));
}

// Taking a customer off the candidate list concerns this run only: 10053 keeps its link to
// condition 1 and just misses the one to condition 2. Of the other three only 1234567893 lacked
// condition 2, so six links become seven.
TEST_F(ManCondicaoVendaClientesTest, ARemovedCandidateIsNotLinked)
{
    typeInto(form->EDT_TIPO_CONDICAO, QStringLiteral("S"));
    choose(form->EDT_CONDICAO, QStringLiteral("2"));
    QStringList after;
    applyFilters([&](TManAssExluiCondicoesVenda &dialog) {
        // Delete acts on the current row, which is the first by name while nothing has moved the
        // cursor.
        dialog.DBG_CLIENTE->setFocus();
        presenter->answer(QStringLiteral("Sim"));
        QTest::keyClick(dialog.DBG_CLIENTE, Qt::Key_Delete); // ADMINISTRADORA (10053)
        after = candidates(dialog);
        presenter->answer(QStringLiteral("Sim"));
        click(dialog.BTN_LIBERAR);
    });
    EXPECT_TRUE(texts().contains(
        QStringLiteral("O cliente  ADMINISTRADORA DE CARTOES SA será excluído, Confirma?")));
    EXPECT_EQ(after, (QStringList{QStringLiteral("10017"), QStringLiteral("1234567893"),
                                  QStringLiteral("10026")}));
    EXPECT_EQ(ShellValue(SLinksOfUnit1),
              QStringLiteral("10017:1,10017:2,10026:1,10026:2,10053:1,1234567893:1,"
                             "1234567893:2"));
    // The chosen condition appears in the audit as the quoted list used in the filter, in the
    // place where "Todas" stands without a selection.
    EXPECT_EQ(audit(), QStringLiteral("A,Cliente : Selecionados,Faturamento;"
                                      "A,Condição de Venda :'2', Todas,Faturamento"));
}

TEST_F(ManCondicaoVendaClientesTest, ClosingTheDialogLinksNothingButWritesTheFormAudit)
{
    typeInto(form->EDT_TIPO_SELECAO_VENDEDOR, QStringLiteral("S"));
    choose(form->EDT_VENDEDOR, QStringLiteral("2"));
    QStringList listed;
    applyFilters([&](TManAssExluiCondicoesVenda &dialog) {
        listed = candidates(dialog);
        click(dialog.BtnFechar);
    });
    // restore() gives 10026 seller 2 as its default in unit 1, and it is the only customer the
    // seller filter lets through.
    EXPECT_EQ(listed, QStringList{QStringLiteral("10026")});
    EXPECT_EQ(ShellValue(SLinksOfUnit1), SCatalogueLinks);
    // Closing skips the dialog's customer row, but the form still writes its own.
    EXPECT_EQ(audit(), QStringLiteral("A,Condição de Venda : Todas, Houve seleção,Faturamento"));

    // No candidate: nothing shown, no audit.
    ShellSql(QStringLiteral("TRUNCATE tsys_usuario_audit"));
    // The form has to be the active window again before it can take typed keys.
    showActive(*form);
    typeInto(form->EDT_TIPO_SELECAO_CIDADE, QStringLiteral("S"));
    choose(form->EDT_CIDADE, QStringLiteral("20000000"));
    // The number of presenter records so far serves as the starting index into texts(), so the
    // earlier messages are left out.
    const qsizetype before = presenter->records().size();
    click(form->FConfirmButton);
    EXPECT_EQ(texts().mid(before), QStringList{QStringLiteral("Dados não encontrados")});
    EXPECT_EQ(audit(), QString());
}

// The review list also depends on the customer's default seller belonging to the unit. 10026 keeps
// its links to conditions 1 and 2 throughout, yet it is missing from both lists.
TEST_F(ManCondicaoVendaClientesTest, ReviewListsLinkedCustomersAndDeletesOneLink)
{
    // MERCADO BOM PRECO's default seller in unit 1 becomes one of unit 2 only.
    ShellSql(QStringLiteral("UPDATE tlnk_cliente_unidade SET tlnk_vendedor_padrao_fk = 3 WHERE "
                            "tlnk_cliente_fk_pk = 10026 AND tlnk_unidade_fk_pk = 1"));
    click(form->BTN_VISUALIZA_LINHA);
    ASSERT_EQ(form->CurrentPanel(), 1);
    EXPECT_FALSE(form->BTN_VISUALIZA_LINHA->isEnabled());
    // Reads the names and rewinds to the first row, the row on which the Delete key below then
    // acts.
    auto linked = [this] {
        QStringList names;
        TNQuery *q = form->QRY_ASSO_CLIENTE;
        for (q->First(); !q->Eof(); q->Next())
            names << q->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString();
        q->First();
        return names;
    };
    EXPECT_EQ(linked(), (QStringList{QStringLiteral("ADMINISTRADORA DE CARTOES SA"),
                                     QStringLiteral("ANA PAULA FERREIRA"),
                                     QStringLiteral("COMERCIAL DELTA LTDA")}));
    form->DBG_CLIENTES->setFocus();
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->DBG_CLIENTES, Qt::Key_Delete);
    EXPECT_EQ(texts().last(), QStringLiteral("O Cliente  ADMINISTRADORA DE CARTOES SA será "
                                             "excluído da Condição de Venda, Confirma?"));
    EXPECT_EQ(linked(), (QStringList{QStringLiteral("ANA PAULA FERREIRA"),
                                     QStringLiteral("COMERCIAL DELTA LTDA")}));
    // Only 10053:1 is gone; the links of the hidden 10026 are still stored.
    EXPECT_EQ(ShellValue(SLinksOfUnit1),
              QStringLiteral("10017:1,10017:2,10026:1,10026:2,1234567893:1"));

    // The next condition shows its own customers.
    QTest::keyClick(form->DBG_CONDICAO_CLI, Qt::Key_Down);
    EXPECT_EQ(linked(), QStringList{QStringLiteral("ANA PAULA FERREIRA")});
    // In the review panel this button leads back to panel 0 and leaves the form open.
    click(form->BtnFechar);
    EXPECT_EQ(form->CurrentPanel(), 0);
    EXPECT_TRUE(form->BTN_VISUALIZA_LINHA->isEnabled());
}

// The cursor follows the typing itself, regardless of case: "mer" has found the row before Enter
// is pressed. Enter only folds the bar away.
TEST_F(ManCondicaoVendaClientesTest, SearchBarMovesToTheFirstMatchingName)
{
    QString current;
    bool expanded = false, collapsedAfterEnter = false;
    applyFilters([&](TManAssExluiCondicoesVenda &dialog) {
        // A folded bar keeps up to 4 pixels of height, so being open means more than 4 and not
        // merely visible.
        EXPECT_LE(dialog.PNL_BUSCA->height(), 4);
        click(dialog.btnLocalizar);
        expanded = dialog.PNL_BUSCA->height() > 4 && dialog.EDT_LOCALIZA_NOME->hasFocus();
        QTest::keyClicks(dialog.EDT_LOCALIZA_NOME, QStringLiteral("mer"));
        current = dialog.QRY_ASSOC_EXCLUI->FieldByName(QStringLiteral("COD_CLIENTE"))->AsString();
        QTest::keyClick(dialog.EDT_LOCALIZA_NOME, Qt::Key_Return);
        collapsedAfterEnter = dialog.PNL_BUSCA->height() <= 4;
        click(dialog.BtnFechar);
    });
    EXPECT_TRUE(expanded);
    EXPECT_EQ(current, QStringLiteral("10026")); // MERCADO BOM PRECO LTDA
    EXPECT_TRUE(collapsedAfterEnter);
}
