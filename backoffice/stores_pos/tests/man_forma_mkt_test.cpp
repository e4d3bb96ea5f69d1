/*
 * Checks three payment registers through their forms: marketplace receipt forms with their store
 * links, digital wallets, and the one-row Sorocred settings. PaymentRegistersTest seeds guide
 * layout files, owns whichever form a test opens through open(), and offers status(), apply() and
 * audit() on the shared base form type. ManFormaMKTTest adds what the marketplace form needs and
 * keeps a typed pointer to the same form. A test types into the fields, saves with apply(), then
 * compares the status text, the last message, the table row and the audit rows.
 */
#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "stores_pos/man_carteira_digital.h"
#include "stores_pos/man_configuracao_parcelas_sorocred.h"
#include "stores_pos/man_forma_mkt.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QTest>

namespace {

// Shown when a typed code has no match among the values its field accepts; here both a layout file
// and the Sorocred highlight letter run into it.
const QString SNotFound = QStringLiteral("O código informado não foi cadastrado.");

// The three small payment registers share one fixture: each test opens its form.
class PaymentRegistersTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The three files differ in what makes a guide layout: 901 is active with extension .fr3,
        // 902 is inactive, and 903 is active but a .txt. Only 901 may be accepted.
        ShellSql(clear() +
                 QStringLiteral(
                     "INSERT INTO tpdv_utilits_files (tpdv_codigo, tpdv_unidade, tpdv_sequencia, "
                     "tpdv_extensao, tpdv_ativo, tpdv_descricao) VALUES "
                     "(901, 1, 1, '.fr3', 'S', 'FILIPETA'), (902, 1, 1, '.FR3', 'N', 'ANTIGA'),"
                     "(903, 1, 1, '.txt', 'S', 'TEXTO')"));
    }
    void TearDown() override
    {
        // The form is destroyed while its rows and the base fixture still exist.
        man.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // Links are deleted before the forms they point to. The audit table is emptied as well, so
        // audit() returns just what the running test caused.
        return QStringLiteral("DELETE FROM tlnk_forma_mkt_unidade; DELETE FROM tbas_forma_mkt;"
                              "DELETE FROM ttes_carteira_digital;"
                              "DELETE FROM ttes_configuracao_sorocred;"
                              "DELETE FROM tpdv_utilits_files WHERE tpdv_codigo > 900;"
                              "DELETE FROM tsys_usuario_audit;");
    }
    // Opens a registered form and hands its ownership to man, which knows it by its base type. The
    // typed pointer returned is a plain view, valid until man is reset, and null if the form could
    // not be opened, so callers assert on it first.
    template <typename F> F *open(const char *name)
    {
        auto form = openRegistered<F>(QLatin1String(name));
        F *raw = form.get();
        man.reset(form.release());
        return raw;
    }
    QString status() const { return man->FStatusValueLabel->text(); }
    void apply()
    {
        // Saving asks for confirmation inside the click, so the answer has to be queued before it.
        presenter->answer(QStringLiteral("Sim"));
        click(man->FApplyButton);
    }
    static QString audit()
    {
        // One entry per audit row, in key order and split by semicolons. A NULL in one of the
        // columns would make its whole entry vanish, since || with NULL is NULL and string_agg
        // skips it.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_tipo || ',' || tsys_codigo || ',' || tsys_objeto || ',' || "
            "tsys_modulo || ',' || tsys_instancia, ';' ORDER BY tsys_usuario_audit_pk) "
            "FROM tsys_usuario_audit"));
    }
    std::unique_ptr<TTPLManForm> man;
};

class ManFormaMKTTest : public PaymentRegistersTest
{
protected:
    void SetUp() override
    {
        PaymentRegistersTest::SetUp();
        // The base SetUp() must have run by now: it seeds the layout files and creates what open()
        // relies on.
        form = open<TManFormaMKT>("TManFormaMKT");
        ASSERT_NE(form, nullptr);
    }
    // Fills a valid record except for the layout, which the caller chooses. The two guide flags
    // are not typed: the form has to supply them.
    void fill(const QString &layout)
    {
        typeInto(form->EDT_TBAS_DESCRICAO, QStringLiteral("IFOOD"));
        typeInto(form->EDT_TBAS_PERMITE_OUTRO_REC, QStringLiteral("N"));
        typeInto(form->EDT_TBAS_SOLICITA_PEDIDO_ORIGEM, QStringLiteral("S"));
        typeInto(form->EDT_TBAS_SOLICITA_PARCELAMENTO, QStringLiteral("N"));
        typeInto(form->EDT_TBAS_FINALIZADORA_SAP, QStringLiteral("ZMKT"));
        typeInto(form->EDT_TBAS_MEIO_VENDA, QStringLiteral("DL"));
        typeInto(form->EDT_TBAS_ARQUIVO_CONTROLE_FK, layout);
        typeInto(form->EDT_TBAS_ATIVO, QStringLiteral("S"));
    }
    void clickSel(int row)
    {
        // Column 0 is the mark column; the cell's rectangle is in viewport coordinates, so the
        // click goes to the viewport.
        const QRect cell =
            form->GRD_UNIDADES->visualRect(form->GRD_UNIDADES->model()->index(row, 0));
        QTest::mouseClick(form->GRD_UNIDADES->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    static QString links()
    {
        // Entries read form-store, so "3-2,4-1" means form 3 with store 2 and form 4 with store 1.
        // No links at all gives an empty text instead of NULL.
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tlnk_forma_mkt_fk_pk || '-' || tlnk_unidade_fk_pk, ',' "
            "ORDER BY tlnk_forma_mkt_fk_pk, tlnk_unidade_fk_pk), '') FROM tlnk_forma_mkt_unidade"));
    }
    // Not owned: man holds the form and the base TearDown() deletes it.
    TManFormaMKT *form = nullptr;
};

} // namespace

TEST_F(ManFormaMKTTest, NewFormSavedWithBothGuideFlagsAndAnActiveLayout)
{
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Cadastro de Forma de Recebimento para Marketplace"));
    // The table is empty at this point, so searching for code 5 must end in the message and open
    // nothing.
    typeInto(form->EDT_CONSULTA_FORMA_MKT, QStringLiteral("5"));
    QTest::keyClick(form->EDT_CONSULTA_FORMA_MKT, Qt::Key_Return);
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção."));

    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->PNL_SELECAO_UNIDADES->isVisible());
    // Both flag panels are locked during the insert, yet the saved row below must carry S in both
    // flags.
    EXPECT_FALSE(form->PNL_EMITE_CONTROLE_ENTREGA->isEnabled());
    EXPECT_FALSE(form->PNL_EMITE_CONTROLE_DEST->isEnabled());
    // Inactive files and other extensions are not guide layouts.
    for (const char *layout : {"902", "903"}) {
        // A refused save leaves the form inserting, so the next round fills the same new record
        // again.
        fill(QLatin1String(layout));
        apply();
        EXPECT_EQ(texts().last(), SNotFound) << layout;
        EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    }
    fill(QStringLiteral("901"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // concat_ws skips NULLs, so an empty column would shorten the text and fail the comparison.
    // The two S values after DL are the flags nobody typed.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT concat_ws('|', tbas_codigo_pk, tbas_descricao, tbas_permite_outro_rec, "
                  "tbas_solicita_pedido_origem, tbas_solicita_parcelamento, tbas_finalizadora_sap,"
                  " tbas_meio_venda, tbas_emite_controle_entrega, tbas_emite_controle_dest, "
                  "tbas_arquivo_controle_fk, tbas_ativo) FROM tbas_forma_mkt")),
              QStringLiteral("1|IFOOD|N|S|N|ZMKT|DL|S|S|901|S"));
    EXPECT_EQ(audit(), QStringLiteral("I,1,Forma Marketplace,Faturamento,Cadastro de Forma de "
                                      "Recebimento para Marketplace"));
    // A saved marketplace form can be neither deleted nor printed from here, while its store list
    // becomes visible.
    EXPECT_FALSE(form->FDeleteButton->isEnabled());
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    EXPECT_TRUE(form->PNL_SELECAO_UNIDADES->isVisible());

    // The lookup shows the flags as words.
    form->KP_CONSULTA_FORMA_MKT_->Refresh();
    // fill() typed N here and S below; the table keeps the letters and the lookup query gives NÃO
    // and SIM.
    EXPECT_EQ(form->QS_CONSULTA_FORMA_MKT_->FieldByName(QStringLiteral("TBAS_PERMITE_OUTRO_REC"))
                  ->AsString(),
              QStringLiteral("NÃO"));
    EXPECT_EQ(
        form->QS_CONSULTA_FORMA_MKT_->FieldByName(QStringLiteral("TBAS_SOLICITA_PEDIDO_ORIGEM"))
            ->AsString(),
        QStringLiteral("SIM"));
}

TEST_F(ManFormaMKTTest, StoreLinksInBrowseOnly)
{
    // Form 4 is there as a control: its link to store 1 must survive whatever is done to form 3.
    ShellSql(QStringLiteral("INSERT INTO tbas_forma_mkt (tbas_codigo_pk, tbas_descricao, "
                            "tbas_ativo) VALUES (3, 'RAPPI', 'S'), (4, 'OUTRA', 'S');"
                            "INSERT INTO tlnk_forma_mkt_unidade VALUES (3, 2), (4, 1)"));
    typeInto(form->EDT_CONSULTA_FORMA_MKT, QStringLiteral("3"));
    QTest::keyClick(form->EDT_CONSULTA_FORMA_MKT, Qt::Key_Return);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    ASSERT_EQ(form->QRY_UNIDADES->RecordCount(), 2) << "the stores with a signed SAP link";
    // The last of the two rows is store 2, the one linked to form 3 by the seed.
    form->QRY_UNIDADES->Last();
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString(),
              QStringLiteral("[ X ]"));

    // Row 0 is store 1. The first click adds 3-1, the second removes it, and each is written at
    // once without a save.
    clickSel(0);
    EXPECT_EQ(links(), QStringLiteral("3-1,3-2,4-1"));
    clickSel(0);
    EXPECT_EQ(links(), QStringLiteral("3-2,4-1"));
    // Enter on the grid toggles the current row just as a click does, and the cursor is still on
    // store 1.
    form->GRD_UNIDADES->setFocus();
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_Return);
    EXPECT_EQ(links(), QStringLiteral("3-1,3-2,4-1"));
    // Removed directly in the table, so form 3 is again linked to store 2 only when the button
    // below is clicked.
    ShellSql(QStringLiteral("DELETE FROM tlnk_forma_mkt_unidade WHERE tlnk_unidade_fk_pk = 1 "
                            "AND tlnk_forma_mkt_fk_pk = 3"));

    // Only the missing link is added; the other form's links stay.
    click(form->BtnMarcarTodos);
    EXPECT_EQ(links(), QStringLiteral("3-1,3-2,4-1"));
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString(),
              QStringLiteral("[ X ]"));
    // Clearing the marks deletes form 3's links and leaves 4-1.
    click(form->BtnDesmarcarTodos);
    EXPECT_EQ(links(), QStringLiteral("4-1"));

    click(form->FEditButton);
    EXPECT_FALSE(form->PNL_SELECAO_UNIDADES->isVisible());
}

TEST_F(PaymentRegistersTest, UsedWalletCodeRefusedOnInsertOnly)
{
    auto *form = open<TManCarteiraDigital>("TManCarteiraDigital");
    ASSERT_NE(form, nullptr);
    // Written after the form was opened, so the duplicate check has to find a code that was not
    // there at that time.
    ShellSql(QStringLiteral("INSERT INTO ttes_carteira_digital VALUES "
                            "('PIX01', 'PIX', 'ZPIX', 'I001', 'C001')"));
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    typeInto(form->EDT_TTES_CODIGO_PK, QStringLiteral("PIX01"));
    typeInto(form->EDT_TTES_DESCRICAO, QStringLiteral("OUTRA"));
    // Leaving the code field is enough to raise the message, before any save.
    QTest::keyClick(form->EDT_TTES_CODIGO_PK, Qt::Key_Tab);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Informe outro código, pois esse já existe em uma outra carteira "
                             "digital."));
    typeInto(form->EDT_TTES_FINALIZADORA_SAP, QStringLiteral("ZMP"));
    typeInto(form->EDT_TTES_INSTITUICAO_SAP, QStringLiteral("I002"));
    typeInto(form->EDT_TTES_COD_PAGTO_APLI_SAP, QStringLiteral("C002"));
    // The last text already is this message from the Tab above, so only the count shows that the
    // save raised it again. Exactly one new text also means no confirmation question came up
    // beside the refusal.
    const int before = texts().size();
    apply();
    EXPECT_EQ(texts().size(), before + 1);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Informe outro código, pois esse já existe em uma outra carteira "
                             "digital."));
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));

    // A free code on the same record is enough to save it; the refusal lost none of the other
    // fields.
    typeInto(form->EDT_TTES_CODIGO_PK, QStringLiteral("MPAGO"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));

    // Editing keeps the code, which exists: accepted.
    click(form->FEditButton);
    // The code counts as locked when the field is either disabled or read-only; it fails only if
    // the user could really type in it.
    EXPECT_FALSE(form->EDT_TTES_CODIGO_PK->isEnabled() && !form->EDT_TTES_CODIGO_PK->isReadOnly());
    typeInto(form->EDT_TTES_DESCRICAO, QStringLiteral("MERCADO PAGO"));
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // The edit changed the description of MPAGO alone; PIX01 keeps the values written by SQL.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(concat_ws('|', ttes_codigo_pk, ttes_descricao, "
                  "ttes_finalizadora_sap, ttes_instituicao_sap, ttes_cod_pagto_apli_sap), ';' "
                  "ORDER BY ttes_codigo_pk) FROM ttes_carteira_digital")),
              QStringLiteral("MPAGO|MERCADO PAGO|ZMP|I002|C002;PIX01|PIX|ZPIX|I001|C001"));
    EXPECT_EQ(audit(), QStringLiteral("I,MPAGO,Carteira Digital,Faturamento,Cadastro de Carteira "
                                      "Digital;A,MPAGO,Carteira Digital,Faturamento,Cadastro de "
                                      "Carteira Digital"));
}

TEST_F(PaymentRegistersTest, SorocredKeepsASingleRow)
{
    auto *form = open<TManConfiguracaoParcelasSorocred>("TManConfiguracaoParcelasSorocred");
    ASSERT_NE(form, nullptr);
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    // The nine texts get T0 to T8. The query below reads the first and the last, which shows that
    // the array's ends reach the right columns.
    for (int i = 0; i < 9; ++i)
        typeInto(form->EDT_TEXTOS[i], QStringLiteral("T%1").arg(i));
    // D is not an accepted highlight letter, so the save is refused and the form keeps inserting;
    // a lower case b is accepted and stored as B.
    typeInto(form->EDT_TTES_DESTAQUE, QStringLiteral("D"));
    apply();
    EXPECT_EQ(texts().last(), SNotFound);
    typeInto(form->EDT_TTES_DESTAQUE, QStringLiteral("b"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT concat_ws('|', ttes_codigo_pk, ttes_titulo_fixa, ttes_rodape_sjuros, "
                  "ttes_destaque) FROM ttes_configuracao_sorocred")),
              QStringLiteral("1|T0|T8|B"));
    EXPECT_EQ(audit(), QStringLiteral("I,1,Config. Parc. Sorocred,Faturamento,Config. Parc. "
                                      "Sorocred"));

    // The row written by another session is seen too: the lookup is read again first.
    click(form->FSearchButton);
    // The saved row disappears behind the form's back. New must now be allowed, which it would not
    // be if the form trusted the row it had read before.
    ShellSql(QStringLiteral("DELETE FROM ttes_configuracao_sorocred"));
    click(form->FNewButton);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    // Cancelling an insert asks first, so the answer is queued ahead of the click.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    // The opposite case: a row with code 7 appears without the form's doing, and New must be
    // refused with one message and the form still searching.
    ShellSql(QStringLiteral("INSERT INTO ttes_configuracao_sorocred (ttes_codigo_pk) VALUES (7)"));
    const int before = texts().size();
    click(form->FNewButton);
    ASSERT_EQ(texts().size(), before + 1);
    EXPECT_EQ(
        texts().last(),
        QStringLiteral("Apenas um registro é permitido. Edite as informações se necessário."));
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
}
