/*
 * Runs one set of checks over three registers that share a form type and differ in table, columns
 * and listing. The Registers table supplies the names, so the loops open a form by class name,
 * drive it by keyboard and read the matching table back through SQL. The tests cover mapping and
 * unmapping an ERP code, searching for a class that does not exist, and opening the listing from
 * the print button inside a main window.
 */
#include "shell/main/main_form.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "stores_pos/man_pos_controle_mapa.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString SNaoCadastrado = QStringLiteral("O código informado não foi cadastrado.");

// The three class registers: their class table and the ERP code they map to.
struct Register
{
    // className is the name the form is opened by, and listing the name of the task its print
    // button opens. table, key and erp are pasted into the query of mapped(). erpCode is a code
    // SetUp inserts, so the form can find it.
    const char *className, *table, *key, *erp, *erpCode, *listing;
};
// A new entry also needs its rows in SetUp and TearDown: an ERP record with the given code, and
// classes "A'1" and "B" with no mapping.
const Register Registers[] = {
    {"TManPosControleUnidadeTipo", "tedi_pos_ctr_unit_type", "unittypeid", "unidadefisfk", "ZU",
     "TRelCnfPosControleUnidadeTipo"},
    {"TManPosControleProdutoTipo", "tedi_pos_ctr_prod_type", "producttypeid", "subgrupofk", "ZS",
     "TRelCnfPosControleProdutoTipo"},
    {"TManPosControleProdutoGrupo", "tedi_pos_ctr_prod_group", "productgroupid", "grupofk", "ZG",
     "TRelCnfPosControleProdutoGrupo"},
};

class ManPosControleMapaTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // A''1 is the SQL spelling of A'1, so searching and saving are exercised with a quote in
        // the key. Class B is never edited and shows that a save touches one row. The ERP column
        // starts null in all three tables.
        ShellSql(QStringLiteral(
            "INSERT INTO tbas_unidade_fisica VALUES ('ZU', 'UNIDADE Z');"
            "INSERT INTO tmer_subgrupo_mercadoria VALUES ('ZS', 'SUBGRUPO Z');"
            "INSERT INTO tmer_grupo_mercadoria (tmer_grupo_mercadoria_pk, tmer_descricao) "
            "VALUES ('ZG', 'GRUPO Z');"
            "INSERT INTO tedi_pos_ctr_unit_type VALUES ('A''1', 'Caixa', NULL), ('B', 'Peça', "
            "NULL);"
            "INSERT INTO tedi_pos_ctr_prod_type VALUES ('A''1', 'Bebidas', NULL), ('B', "
            "'Doces', NULL);"
            "INSERT INTO tedi_pos_ctr_prod_group VALUES ('A''1', 'Mercearia', 'ATIVO', NULL, "
            "NULL), ('B', 'Padaria', 'ATIVO', NULL, NULL)"));
    }
    void TearDown() override
    {
        // Class rows are deleted first, so none still holds a Z code when that code's record goes.
        // The ERP tables lose just the seeded record, while the class tables are emptied.
        ShellSql(QStringLiteral(
            "DELETE FROM tedi_pos_ctr_unit_type; DELETE FROM tedi_pos_ctr_prod_type; DELETE FROM "
            "tedi_pos_ctr_prod_group; DELETE FROM tbas_unidade_fisica WHERE "
            "tbas_unidade_fisica_pk = 'ZU'; DELETE FROM tmer_subgrupo_mercadoria WHERE "
            "tmer_subgrupo_mercadoria_pk = 'ZS'; DELETE FROM tmer_grupo_mercadoria WHERE "
            "tmer_grupo_mercadoria_pk = 'ZG'"));
        StoresPosFixture::TearDown();
    }
    static void apply(TManPosControleMapa &form, Zemora::ScriptedPresenter &presenter)
    {
        presenter.answer(QStringLiteral("Sim"));
        click(form.FApplyButton);
    }
    // Lists key=code pairs in key order, for example "A'1=ZU,B=<null>". Without coalesce a null
    // code would make the whole pair null, and string_agg would drop the class from the list.
    QString mapped(const Register &r) const
    {
        return ShellValue(
            QStringLiteral("SELECT string_agg(%1 || '=' || coalesce(%2, '<null>'), "
                           "',' ORDER BY %1) FROM %3")
                .arg(QLatin1String(r.key), QLatin1String(r.erp), QLatin1String(r.table)));
    }
};

} // namespace

// Takes class A'1 of each register through search, a refused code, a valid code and an emptied
// one.
TEST_F(ManPosControleMapaTest, OnlyTheErpCodeIsEdited)
{
    for (const Register &r : Registers) {
        SCOPED_TRACE(r.className);
        std::unique_ptr<TManPosControleMapa> form =
            openRegistered<TManPosControleMapa>(QLatin1String(r.className));
        ASSERT_NE(form, nullptr);
        const auto status = [&form] { return form->FStatusValueLabel->text(); };
        // One digit per button in the order new, edit, delete, apply, print. "01001" means that
        // edit and print are enabled.
        const auto buttons = [&form] {
            QString on;
            for (TNSpeedButton *b : {form->FNewButton, form->FEditButton, form->FDeleteButton,
                                     form->FApplyButton, form->FPrintButton})
                on += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            return on;
        };
        EXPECT_EQ(buttons(), QStringLiteral("00001")) << "search: only the listing";

        typeInto(form->FSearchEdit, QStringLiteral("A'1"));
        QTest::keyClick(form->FSearchEdit, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(status(), QStringLiteral("Consultando"));
        EXPECT_EQ(buttons(), QStringLiteral("01001"));
        EXPECT_TRUE(form->EDT_NAME->isEnabled());

        click(form->FEditButton);
        ASSERT_EQ(status(), QStringLiteral("Editando"));
        // While editing, apply is the one enabled button of the five, so printing has to wait
        // until the edit ends.
        EXPECT_EQ(buttons(), QStringLiteral("00010"));
        EXPECT_FALSE(form->EDT_NAME->isEnabled());
        EXPECT_EQ(form->focusWidget(), form->FErpEdit);

        // An unknown code, on leaving the edit and on saving.
        typeInto(form->FErpEdit, QStringLiteral("QQ"));
        QTest::keyClick(form->FErpEdit, Qt::Key_Tab);
        EXPECT_EQ(texts().last(), SNaoCadastrado);
        EXPECT_EQ(form->focusWidget(), form->FErpEdit);
        // The unknown code is still in the edit, so the save has to refuse it on its own and stay
        // in edit mode.
        apply(*form, *presenter);
        EXPECT_EQ(texts().last(), SNaoCadastrado);
        EXPECT_EQ(status(), QStringLiteral("Editando"));

        showActive(*form);
        // Typed in lower case, "zu" must be stored as "ZU", the spelling of the ERP record.
        typeInto(form->FErpEdit, QString::fromLatin1(r.erpCode).toLower());
        QTest::keyClick(form->FErpEdit, Qt::Key_Tab);
        apply(*form, *presenter);
        ASSERT_EQ(status(), QStringLiteral("Consultando"));
        EXPECT_EQ(mapped(r), QStringLiteral("A'1=%1,B=<null>").arg(QLatin1String(r.erpCode)));

        // Emptied: the class is unmapped again.
        click(form->FEditButton);
        // Typing a character and deleting it empties the edit through real key events.
        typeInto(form->FErpEdit, QStringLiteral("x"));
        QTest::keyClick(form->FErpEdit, Qt::Key_Backspace);
        QTest::keyClick(form->FErpEdit, Qt::Key_Tab);
        apply(*form, *presenter);
        ASSERT_EQ(status(), QStringLiteral("Consultando"));
        // The cleared code must be stored as null. An empty string would read "A'1=" here.
        EXPECT_EQ(mapped(r), QStringLiteral("A'1=<null>,B=<null>"));
    }
}

TEST_F(ManPosControleMapaTest, UnknownClassIsNotOpened)
{
    std::unique_ptr<TManPosControleMapa> form =
        openRegistered<TManPosControleMapa>(QStringLiteral("TManPosControleProdutoGrupo"));
    ASSERT_NE(form, nullptr);
    // SetUp inserts classes A'1 and B, so "C" has no match and the form must stay in search mode.
    typeInto(form->FSearchEdit, QStringLiteral("C"));
    QTest::keyClick(form->FSearchEdit, Qt::Key_Return);
    EXPECT_EQ(texts().last(), SNaoCadastrado);
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Pesquisando"));
}

TEST_F(ManPosControleMapaTest, ReportButtonOpensTheListingAsATask)
{
    // Locals are destroyed in reverse order, so the folder outlives the scope that entered it, and
    // the registry outlives the window built on it.
    QTemporaryDir dir;
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    TFormRegistry registry;
    RegisterForms(registry);
    auto window = std::make_unique<TestMainWindow>(registry);
    TMainForm *main = &window->main;
    for (const Register &r : Registers) {
        SCOPED_TRACE(r.className);
        auto *opened = window->OpenTask<TManPosControleMapa>(QLatin1String(r.className));
        ASSERT_NE(opened, nullptr);
        // One window serves all three passes and earlier listings are not closed, so this check
        // shows that the click below is what opens the listing.
        EXPECT_EQ(main->FormOf(QLatin1String(r.listing)), nullptr);
        click(opened->FPrintButton);
        EXPECT_NE(main->FormOf(QLatin1String(r.listing)), nullptr);
    }
    // main points into this window and must not be used after the reset.
    window.reset();
}
