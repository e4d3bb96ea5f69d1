/*
 * Exercises the self-checkout configuration form: colour and image inputs, saving with its audit
 * row, and the grid that ties stores to a configuration. SetUp seeds image files 950 to 953 and
 * configurations 10 and 11, with store 2 already tied to 11, so that conflicts between
 * configurations can be provoked. Tests act through clicks and keys, with dialog replies queued on
 * `presenter` beforehand. The outcome is read twice: from the form's own store query with
 * `stores()` and from the link table with `links()`.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_configuracao_self.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString SRequired = QStringLiteral("O preenchimento deste campo é obrigatório.");

class ManConfiguracaoSelfTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Links are deleted before the configurations they belong to. The four files differ on
        // purpose: 950 and 951 are active pictures, one with an upper-case extension, 952 is a
        // sound and 953 is an inactive picture. Configuration 10 starts without stores.
        ShellSql(QStringLiteral(
            "DELETE FROM tpar_self_unidades; DELETE FROM tpar_self_checkout;"
            "DELETE FROM tpdv_utilits_files WHERE tpdv_codigo BETWEEN 950 AND 959;"
            "INSERT INTO tpdv_utilits_files (tpdv_codigo, tpdv_unidade, tpdv_sequencia, "
            "tpdv_extensao, tpdv_ativo, tpdv_descricao) VALUES "
            "(950, 1, 1, '.png', 'S', 'logo.png'), (951, 1, 1, '.JPEG', 'S', 'fundo.jpeg'),"
            "(952, 1, 1, '.mp3', 'S', 'som.mp3'), (953, 1, 1, '.png', 'N', 'inativo.png');"
            "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) VALUES "
            "(1003, 3, NULL);"
            "INSERT INTO tpar_self_checkout VALUES "
            "(10, 'LOJAS DO SUL', 'clRed', 'clRed', 'clRed', 950, 950, 950, 950, 'clRed', "
            "'clRed', 951, 951, 951, 'clRed', 'clRed'),"
            "(11, 'LOJAS DO NORTE', 'clRed', 'clRed', 'clRed', 950, 950, 950, 950, 'clRed', "
            "'clRed', 951, 951, 951, 'clRed', 'clRed');"
            "INSERT INTO tpar_self_unidades VALUES (11, 2)"));
        form = openRegistered<TManConfiguracaoSelf>(QStringLiteral("TManConfiguracaoSelf"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        // The seeded files and store 3 are removed here as well as the configurations, so that
        // tests using the same database do not find them.
        ShellSql(
            QStringLiteral("DELETE FROM tpar_self_unidades; DELETE FROM tpar_self_checkout;"
                           "DELETE FROM tpdv_utilits_files WHERE tpdv_codigo BETWEEN 950 AND 959;"
                           "DELETE FROM tloja_sap WHERE loja_zemora_uk = 3"));
        StoresPosFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Works from any state: unless the state is 0, the search button is clicked first to get back
    // to the code input. An unknown code is allowed, and the caller then reads the message.
    void search(const QString &code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_CONF_SELF, code);
        QTest::keyClick(form->EDT_CONSULTA_CONF_SELF, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Lists the form's query as store code plus tick, for example `1[ X ] 2[   ]`. This moves the
    // cursor of the live dataset, so the bookmark puts the form back on its current store;
    // otherwise a later key press would act on another row.
    QString stores() const
    {
        QStringList out;
        TNQuery *q = form->QRY_UNIDADES;
        const TNBookmark here = q->GetBookmark();
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsString() +
                       q->FieldByName(QStringLiteral("SEL"))->AsString();
        q->GotoBookmark(here);
        return out.join(QLatin1Char(' '));
    }
    // Pairs of configuration and store, such as `10:1 11:2`, for all configurations and not just
    // the one on screen. With no rows string_agg yields null, which the tests compare as an empty
    // string.
    static QString links()
    {
        return ShellValue(
            QStringLiteral("SELECT string_agg(tpar_self_fk_pk || ':' || tpar_self_unidade_fk, ' ' "
                           "ORDER BY tpar_self_fk_pk, tpar_self_unidade_fk) "
                           "FROM tpar_self_unidades"));
    }
    // `row` counts from 0, so row 1 is store 2 in the seeded list. The cell's rectangle is in
    // viewport coordinates, which is why the click goes to the viewport and not to the grid.
    void clickStore(int row)
    {
        const QRect cell =
            form->GRID_UNIDADES->visualRect(form->GRID_UNIDADES->model()->index(row, 0));
        QTest::mouseClick(form->GRID_UNIDADES->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Must be called before the action that opens the dialog. The cast is unchecked, so the next
    // window shown has to be a QColorDialog.
    void pushColor(const QColor &color)
    {
        presenter->push([color](QWidget &window) {
            auto &dialog = static_cast<QColorDialog &>(window);
            dialog.setCurrentColor(color);
            dialog.accept();
        });
    }
    std::unique_ptr<TManConfiguracaoSelf> form;
};

} // namespace

// Needs neither form nor database. Colours without a standard name are written as `$00` followed
// by blue, green and red: red 12, green 34, blue 56 in hex becomes `$00563412`.
TEST(SelfColorText, StandardNamesElseHexOfBgr)
{
    const struct
    {
        QColor color;
        const char *text;
    } cases[] = {{QColor(255, 0, 0), "clRed"},
                 {QColor(0, 0, 128), "clNavy"},
                 {QColor(0, 0, 0), "clBlack"},
                 {QColor(255, 255, 255), "clWhite"},
                 {QColor(192, 192, 192), "clSilver"},
                 {QColor(0, 255, 255), "clAqua"},
                 {QColor(0x12, 0x34, 0x56), "$00563412"},
                 {QColor(0xAB, 0xCD, 0xEF), "$00EFCDAB"}};
    for (const auto &c : cases)
        EXPECT_EQ(SelfColorText(c.color), QLatin1String(c.text)) << c.text;
}

TEST_F(ManConfiguracaoSelfTest, SavesAConfigurationWithColoursFromTheDialog)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    typeInto(form->EDT_TPAR_DESCRICAO, QStringLiteral("LOJAS DO LESTE"));

    // Leaving an empty colour input opens the dialog; cancelled, the input is required.
    form->EDT_TPAR_COR_DEFAULT_1->setFocus();
    // The reply is queued before the focus moves, because the move itself opens the dialog.
    presenter->push([](QWidget &window) { static_cast<QDialog &>(window).reject(); });
    form->EDT_TPAR_COR_DEFAULT_2->setFocus();
    ASSERT_GE(presenter->records().size(), 2);
    // Cancelling leaves two records, the colour dialog and then the message, so the dialog is the
    // last but one. The size check above keeps this index in range.
    EXPECT_EQ(presenter->records().at(presenter->records().size() - 2).className,
              QStringLiteral("QColorDialog"));
    EXPECT_EQ(texts().last(), SRequired);
    // The focus is back on the first colour, which lets the next step leave that input a second
    // time.
    EXPECT_EQ(form->focusWidget(), form->EDT_TPAR_COR_DEFAULT_1);

    // Chosen in the dialog: leaving it empty, or through its button.
    pushColor(QColor(255, 0, 0));
    form->EDT_TPAR_COR_DEFAULT_2->setFocus();
    EXPECT_EQ(form->EDT_TPAR_COR_DEFAULT_1->Text(), QStringLiteral("clRed"));
    pushColor(QColor(0x12, 0x34, 0x56));
    click(form->findChild<QPushButton *>(QStringLiteral("EDT_TPAR_COR_DEFAULT_2_BTN")));
    EXPECT_EQ(form->EDT_TPAR_COR_DEFAULT_2->Text(), QStringLiteral("$00563412"));
    // The remaining colours are typed before they are left, so they are not empty and no dialog
    // has to be answered for them.
    for (TNDBEdit *e : {form->EDT_TPAR_COR_DEFAULT_3, form->EDT_TPAR_AS_COR_DEFAULT_1,
                        form->EDT_TPAR_AS_COR_DEFAULT_2, form->EDT_TPAR_AS_COR_FONT_1,
                        form->EDT_TPAR_AS_COR_FONT_2})
        typeInto(e, QStringLiteral("clBlue"));

    // An image must be an active picture of the repository.
    typeInto(form->EDT_TPAR_LOGO_CLIENTE_1_FK, QStringLiteral("950"));
    typeInto(form->EDT_TPAR_LOGO_CLIENTE_2_FK, QStringLiteral("951"));
    typeInto(form->EDT_TPAR_IMG_AGRADECIMENTO_FK, QStringLiteral("950"));
    for (TNKeyDBEdit *e : {form->EDT_TPAR_AS_IMG_FUNDO_FK, form->EDT_TPAR_AS_IMG_FUNDO_2_FK,
                           form->EDT_TPAR_AS_IMG_MERCADORIA_FK})
        typeInto(e, QStringLiteral("951"));
    // Takes the focus off the image inputs before the loop changes one of their fields directly.
    form->EDT_TPAR_DESCRICAO->setFocus();
    for (const char *code : {"952", "953"}) { // not a picture; not active
        // Writing to the field instead of typing into the edit leaves the check to the apply
        // click, which must refuse the code and move the focus to the input at fault.
        form->FQM_->FieldByName(QStringLiteral("TPAR_LOGO_CLIENTE_2_FK"))->SetValue(code);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
        EXPECT_EQ(form->focusWidget(), form->EDT_TPAR_LOGO_CLIENTE_2_FK)
            << form->focusWidget()->objectName().toStdString();
    }

    // Puts a valid picture back; the insert is still open after both refusals, so the same record
    // can now be saved.
    form->FQM_->FieldByName(QStringLiteral("TPAR_LOGO_CLIENTE_2_FK"))->SetValue(951);
    form->EDT_TPAR_DESCRICAO->setFocus();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    ASSERT_EQ(status(), QStringLiteral("Consultando"))
        << texts().join(QLatin1Char('\n')).toStdString();
    // The new code is 12, following the seeded 10 and 11. `tpar_logo_empresa_fk` is expected to
    // hold 951 although no input of that name is filled here. A null in any selected column would
    // turn the whole text null and fail the comparison.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tpar_selfcheckout_params_pk || '|' || tpar_cor_default_1 || '|' || "
                  "tpar_cor_default_2 || '|' || tpar_logo_cliente_2_fk || '|' || "
                  "tpar_logo_empresa_fk FROM tpar_self_checkout WHERE tpar_descricao = 'LOJAS "
                  "DO LESTE'")),
              QStringLiteral("12|clRed|$00563412|951|951"));
    // The newest audit row must carry type `I` and the code 12 just generated.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tsys_tipo || '|' || tsys_objeto || '|' || tsys_modulo || '|' || "
                  "tsys_codigo FROM tsys_usuario_audit ORDER BY tsys_usuario_audit_pk DESC "
                  "LIMIT 1")),
              QStringLiteral("I|Configuração Self-Checkout|Faturamento|12"));
    EXPECT_TRUE(form->PNL_UNIDADES->isVisible());
    // Store 2 shows no tick although configuration 11 holds it: ticks stand for the configuration
    // on screen.
    EXPECT_EQ(stores(), QStringLiteral("1[   ] 2[   ]"));
}

TEST_F(ManConfiguracaoSelfTest, StoresOfAnotherConfigurationCannotBeTicked)
{
    search(QStringLiteral("99"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção."));

    search(QStringLiteral("10"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Store 3 has no signature and is not listed.
    EXPECT_EQ(stores(), QStringLiteral("1[   ] 2[   ]"));
    clickStore(1);
    EXPECT_EQ(texts().last(), QStringLiteral("Não é possível associar a unidade. Está unidade se "
                                             "encontra asssociada a outra configuração."));
    EXPECT_EQ(links(), QStringLiteral("11:2"));
    clickStore(0);
    EXPECT_EQ(stores(), QStringLiteral("1[ X ] 2[   ]"));
    EXPECT_EQ(links(), QStringLiteral("10:1 11:2"));
    form->GRID_UNIDADES->setFocus();
    // Return toggles the current row, which is still store 1 from the click above, so its link is
    // removed again.
    QTest::keyClick(form->GRID_UNIDADES, Qt::Key_Return);
    EXPECT_EQ(links(), QStringLiteral("11:2"));

    // Marking all passes over store 2, which belongs to configuration 11, and still links store 1.
    click(form->BTN_MARCAR_TODOS);
    EXPECT_EQ(stores(), QStringLiteral("1[ X ] 2[   ]"));
    EXPECT_EQ(links(), QStringLiteral("10:1 11:2"));
    click(form->BTN_MARCAR_TODOS); // the existing pair does no harm
    EXPECT_EQ(links(), QStringLiteral("10:1 11:2"));
    // Unmarking all removes the pairs of configuration 10 and must leave `11:2` alone.
    click(form->BTN_DESMARCAR_TODOS);
    EXPECT_EQ(links(), QStringLiteral("11:2"));

    // Deleting a configuration frees its stores.
    search(QStringLiteral("11"));
    EXPECT_EQ(stores(), QStringLiteral("1[   ] 2[ X ]"));
    // Answering no leaves the configuration and its link in place, so the same delete can be
    // repeated with yes.
    presenter->answer(QStringLiteral("Não"));
    click(form->FDeleteButton);
    EXPECT_EQ(links(), QStringLiteral("11:2"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tpar_self_checkout")),
              QStringLiteral("1"));
    EXPECT_EQ(links(), QString());
    search(QStringLiteral("10"));
    click(form->BTN_MARCAR_TODOS);
    // With configuration 11 gone, marking all now takes store 2 as well.
    EXPECT_EQ(links(), QStringLiteral("10:1 10:2"));
}
