/*
 * Checks the form that links customers to sellers within a unit. Its panel 0 holds the selection,
 * panel 1 shows the existing links and panel 2 lists the customers and sellers about to be linked.
 * The tests confirm a selection, associate it or delete single links, and compare the link table
 * with the expected pairs. SetUp and TearDown both write the same set of links, so tests start
 * from known pairs and leave them behind.
 */
#include "commercial/man_associa_cliente_vendedor.h"
#include "commercial/man_associa_cliente_vendedor_confirma.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"

#include <QPushButton>
#include <QTest>

namespace {

// Values are seller, customer, unit. Unit 1 has 1:10017, 1:1234567893 and 2:10026; unit 2 has
// 2:10017 and 3:10035. The text begins with its own DELETE, so it can be run again at any time,
// and it ends without a semicolon, which SetUp adds before its next statement.
const QString CatalogueLinks = QStringLiteral(
    "DELETE FROM tlnk_cliente_vendedor;"
    "INSERT INTO tlnk_cliente_vendedor (tlnk_vendedor_fk_pk, tlnk_cliente_fk_pk, "
    "tlnk_unidade_fk_pk) VALUES (1, 10017, 1), (2, 10017, 2), (2, 10026, 1), (3, 10035, 2), "
    "(1, 1234567893, 1)");

class ManAssociaClienteVendedorTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        ShellSql(CatalogueLinks + QStringLiteral(";TRUNCATE tsys_usuario_audit"));
        form = openRegistered<TManAssociaClienteVendedor>(
            QStringLiteral("TManAssociaClienteVendedor"));
        ASSERT_NE(form, nullptr);
    }
    // The form is destroyed before its rows are replaced. The links are written again because the
    // tests change them.
    void TearDown() override
    {
        form.reset();
        ShellSql(CatalogueLinks);
        CommercialFixture::TearDown();
    }
    // The links of one unit as "seller:customer" pairs sorted by seller, then customer; unit 2
    // starts as "2:10017,3:10035".
    static QString links(int unit)
    {
        return ShellValue(QStringLiteral("SELECT string_agg(tlnk_vendedor_fk_pk || ':' || "
                                         "tlnk_cliente_fk_pk, ',' ORDER BY tlnk_vendedor_fk_pk, "
                                         "tlnk_cliente_fk_pk) FROM "
                                         "tlnk_cliente_vendedor WHERE tlnk_unidade_fk_pk = %1")
                              .arg(unit));
    }
    // The first column in the order of the query itself, which need not be by code: 1234567893
    // comes before 10026 in the first test. A closed query gives an empty list, just as one
    // without rows does.
    static QStringList codes(TNQuery *q)
    {
        QStringList list;
        for (int r = 0; q->Active() && r < q->RecordCount(); ++r)
            list << q->RowValue(r, 0).toString();
        return list;
    }
    // Clicks and accepts the question; the answer is queued first because the question comes up
    // during the click.
    void associate()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->BtnAssociar);
    }
    std::unique_ptr<TManAssociaClienteVendedor> form;
};

} // namespace

// Three customers and two sellers make 3 x 2 = 6 links in unit 1. Three of them existed before and
// must not appear twice, and the links of unit 2 must stay as they were.
TEST_F(ManAssociaClienteVendedorTest, AllLinksEveryChosenCustomerToEverySellerOfTheUnit)
{
    EXPECT_EQ(form->FEditUnit->Text(), QStringLiteral("1"));
    EXPECT_FALSE(form->BtnAssociar->isEnabled());
    click(form->FConfirmButton);
    ASSERT_EQ(form->CurrentPanel(), 2);
    EXPECT_TRUE(form->BtnAssociar->isEnabled());
    EXPECT_FALSE(form->BtnVerAssociacoes->isEnabled());
    // Active in unit 1 and linked to one of its sellers: 10053 has no seller.
    EXPECT_EQ(codes(form->QRY_CLIENTE_D),
              (QStringList{QStringLiteral("10017"), QStringLiteral("1234567893"),
                           QStringLiteral("10026")}));
    EXPECT_EQ(codes(form->QRY_VENDEDOR_D), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The question and the final message are looked up from this position on, as records at shown
    // and shown + 1.
    const qsizetype shown = presenter->records().size();
    associate();
    EXPECT_EQ(presenter->records().at(shown).text,
              QStringLiteral("Confirma Associação dos Clientes Selecionados?"));
    EXPECT_EQ(presenter->records().at(shown + 1).text,
              QStringLiteral("Processo executado com sucesso! "));
    EXPECT_EQ(links(1),
              QStringLiteral("1:10017,1:10026,1:1234567893,2:10017,2:10026,2:1234567893"));
    EXPECT_EQ(links(2), QStringLiteral("2:10017,3:10035"));
    EXPECT_EQ(form->CurrentPanel(), 1) << "the associations are shown";
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_codigo, ';' ORDER BY ctid) FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("Vendedor : Todos, Todas;Vendedor : Todos, Todas"));
}

// Runs the association twice, first with a customer removed from the list and then with the
// removal cancelled, to show that the removal lasts only until the selection panel is back.
TEST_F(ManAssociaClienteVendedorTest, RemovedAndInactiveCustomersStayOut)
{
    // Unit 2: 1234567893 is linked to seller 2 but inactive there.
    ShellSql(QStringLiteral("INSERT INTO tlnk_cliente_vendedor VALUES (2, 1234567893, 2)"));
    typeInto(form->FEditUnit, QStringLiteral("2"));
    // "S" limits the sellers to those entered next. Tab leaves the edit so that the code is taken.
    typeInto(form->EDT_CONSULTA_VENDEDOR, QStringLiteral("S"));
    typeInto(form->EDT_VENDEDOR_1, QStringLiteral("3"));
    QTest::keyClick(form->EDT_VENDEDOR_1, Qt::Key_Tab);
    click(form->FConfirmButton);
    ASSERT_EQ(form->CurrentPanel(), 2);
    EXPECT_EQ(codes(form->QRY_VENDEDOR_D), QStringList{QStringLiteral("3")});
    // The customers come from the whole unit and not from the chosen seller: 10017 is linked to
    // seller 2, yet it is offered for seller 3.
    EXPECT_EQ(codes(form->QRY_CLIENTE_D),
              (QStringList{QStringLiteral("10017"), QStringLiteral("10035")}));

    // 10017 removed from the chosen data: never passed on.
    form->QRY_CLIENTE_D->First();
    // Queued for the dialog that asks what to remove; it has to come before the "Sim", which
    // answers the question after it. The cast to a reference throws if another dialog turns up.
    presenter->push([](QWidget &w) {
        click(dynamic_cast<TManAssociaClienteVendedorConfirma &>(w).BtnSelecionado);
    });
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnExcluir);
    EXPECT_EQ(form->Exclusions(), QStringLiteral(" AND TCLI_CLIENTE.TCLI_CLIENTE_PK <> 10017"));
    EXPECT_EQ(codes(form->QRY_CLIENTE_D), QStringList{QStringLiteral("10035")});
    associate();
    // Nothing is new here: only 10035 was passed on, and its link to seller 3 existed already.
    EXPECT_EQ(links(2), QStringLiteral("2:10017,2:1234567893,3:10035"));

    // Back on the selection panel the removal is forgotten.
    click(form->BtnCancelar);
    EXPECT_EQ(form->CurrentPanel(), 0);
    EXPECT_EQ(form->Exclusions(), QString());
    click(form->FConfirmButton);
    associate();
    // Now 10017 is passed on as well and gains seller 3. The inactive 1234567893 keeps only the
    // link inserted by the test.
    EXPECT_EQ(links(2), QStringLiteral("2:10017,2:1234567893,3:10017,3:10035"));
    // Searched with contains because the trail holds entries of both runs, and only the one with
    // the removal carries this text.
    EXPECT_TRUE(ShellValue(QStringLiteral("SELECT string_agg(tsys_codigo, ';' ORDER BY ctid) FROM "
                                          "tsys_usuario_audit"))
                    .contains(QStringLiteral("Vendedor(es) : 3, Todas, Exclusão")));
}

// The links panel is reached straight from the selection, without confirming it. Return and Tab
// move between its two grids, and Delete removes the link of the current customer.
TEST_F(ManAssociaClienteVendedorTest, ViewDeletesSingleLinksAndNeedsSellers)
{
    click(form->BtnVerAssociacoes);
    ASSERT_EQ(form->CurrentPanel(), 1);
    EXPECT_EQ(codes(form->QRY_VENDEDOR_V), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Seller 1's links; 10017 has him as default seller.
    EXPECT_EQ(codes(form->QRY_CLIENTE_V),
              (QStringList{QStringLiteral("10017"), QStringLiteral("1234567893")}));
    EXPECT_EQ(form->QRY_CLIENTE_V->RowValue(0, 4).toString(), QStringLiteral("S"));
    // hasFocus() is true only in an active window, so the form is shown and activated before the
    // keys are sent.
    showActive(*form);
    form->GRID_VENDEDOR_V->setFocus();
    QTest::keyClick(form->GRID_VENDEDOR_V, Qt::Key_Return);
    EXPECT_TRUE(form->GRID_CLIENTE_V->hasFocus());
    QTest::keyClick(form->GRID_CLIENTE_V, Qt::Key_Tab);
    EXPECT_TRUE(form->GRID_VENDEDOR_V->hasFocus());
    // Record numbers start at 1, so 2 is the second customer of seller 1, 1234567893.
    form->QRY_CLIENTE_V->SetRecNo(2);
    form->GRID_CLIENTE_V->setFocus();
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->GRID_CLIENTE_V, Qt::Key_Delete);
    EXPECT_EQ(texts().last(), QStringLiteral("Confirma a desassociação do Cliente  COMERCIAL DELTA "
                                             "LTDA com o Vendedor?"));
    EXPECT_EQ(links(1), QStringLiteral("1:10017,2:10026"));
    EXPECT_EQ(codes(form->QRY_CLIENTE_V), QStringList{QStringLiteral("10017")});

    // A unit without sellers.
    click(form->BtnCancelar);
    ShellSql(QStringLiteral("DELETE FROM tlnk_vendedor_unidade WHERE tlnk_unidade_fk_pk = 2"));
    typeInto(form->FEditUnit, QStringLiteral("2"));
    click(form->BtnVerAssociacoes);
    // Put back right after the click and before the checks, since TearDown restores only the
    // customer links, not the sellers of the unit.
    ShellSql(QStringLiteral("INSERT INTO tlnk_vendedor_unidade VALUES (2, 2), (2, 3)"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não existem Vendedores Selecionados ou Cadastrados"));
    EXPECT_EQ(form->CurrentPanel(), 0);
}

// Moving to another seller has to read the customers again, which the test shows with a link added
// behind the form's back.
TEST_F(ManAssociaClienteVendedorTest, ChosenCustomersFollowTheSellerRowAndButtons)
{
    // "&Principal" and "Personalizada" are hidden; the template's "&Padrão" stays.
    EXPECT_FALSE(form->FSelectButton->isVisibleTo(form.get()));
    EXPECT_FALSE(form->FCustomButton->isVisibleTo(form.get()));
    EXPECT_TRUE(form->FDefaultButton->isVisibleTo(form.get()));

    click(form->FConfirmButton);
    ASSERT_EQ(form->CurrentPanel(), 2);
    ASSERT_EQ(codes(form->QRY_CLIENTE_D).size(), 3);
    // A link made meanwhile shows once the current seller changes.
    ShellSql(QStringLiteral("INSERT INTO tlnk_cliente_vendedor (tlnk_vendedor_fk_pk, "
                            "tlnk_cliente_fk_pk, tlnk_unidade_fk_pk) VALUES (1, 10053, 1)"));
    showActive(*form);
    form->GRID_VENDEDOR_D->setFocus();
    // Down moves to seller 2, while the new link belongs to seller 1. Customer 10053 still
    // appears, because the list covers the customers of the unit's sellers and not just those of
    // the current row.
    QTest::keyClick(form->GRID_VENDEDOR_D, Qt::Key_Down);
    EXPECT_EQ(form->QRY_VENDEDOR_D->FieldByName(QStringLiteral("TVND_VENDEDOR_PK"))->AsInteger(),
              2);
    EXPECT_TRUE(codes(form->QRY_CLIENTE_D).contains(QStringLiteral("10053")));
}
