/*
 * Drives the POS login maintenance form through typed text, key presses and clicks, then compares
 * the status label, the recorded messages and the stored rows. Each test starts from one login,
 * for unit 2, written straight into the table before the form is opened. Input goes through the
 * form, while direct SQL prepares the data, interferes with it or reads it back. The steps inside
 * a test build on one another, since the form keeps its state from one save attempt to the next.
 */
#include "core/validation/nkeyprovider.h"
#include "stores_pos/man_pos_controle_login.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString SJaExiste = QStringLiteral("Unidade informada já existe um cadastro!");
const QString SNaoCadastrado = QStringLiteral("O código informado não foi cadastrado.");
const QString SObrigatorio = QStringLiteral("O preenchimento deste campo é obrigatório.");

class ManPosControleLoginTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The table is emptied as well as seeded because rows() reads it whole. The audit table is
        // emptied too, so the zero count checked after an insert covers just that test.
        ShellSql(QStringLiteral("DELETE FROM tpar_edi_pos_controle; TRUNCATE tsys_usuario_audit; "
                                "INSERT INTO tpar_edi_pos_controle VALUES "
                                "(2, 'loja2', 'segredo', 'CHAVE2')"));
        form = openRegistered<TManPosControleLogin>(QStringLiteral("TManPosControleLogin"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form is a fixture member and would otherwise live until the fixture's destructor,
        // which runs after the base TearDown. It is released here while the base set-up still
        // stands.
        form.reset();
        ShellSql(QStringLiteral("DELETE FROM tpar_edi_pos_controle"));
        StoresPosFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // The answer "Sim" is queued before the click, so it is already waiting when the save asks for
    // confirmation.
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // Empties an edit through key events instead of setting its text. One Backspace is enough
    // because typeInto replaces the old content: "segredo" becomes "x", then nothing.
    static void clear(QWidget *edit)
    {
        typeInto(edit, QStringLiteral("x"));
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    // Flattens the table into one string, with '|' between columns and ';' between rows, ordered
    // by unit. The seed alone reads "2|loja2|segredo|CHAVE2". concat_ws skips nulls, so a null
    // column would shorten its row.
    QString rows() const
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(concat_ws('|', tpar_unidade_fk_pk, tpar_username, tpar_password, "
            "tpar_key), ';' ORDER BY tpar_unidade_fk_pk) FROM tpar_edi_pos_controle"));
    }
    std::unique_ptr<TManPosControleLogin> form;
};

} // namespace

// Walks one insertion from refused units to a stored login, without leaving insert mode until the
// last save succeeds.
TEST_F(ManPosControleLoginTest, OneLoginPerUnitOfTheUser)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Login do POS CONTROLE"));
    EXPECT_EQ(form->KP_LOGIN->Caption, QStringLiteral("Consulta de  Login do POS CONTROLE"));

    // Leaving the unit: a unit that has a login, one the user is not linked to.
    const struct
    {
        const char *unit;
        QString message;
    } exits[] = {{"2", SJaExiste}, {"3", SNaoCadastrado}};
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    for (const auto &c : exits) {
        SCOPED_TRACE(c.unit);
        showActive(*form);
        // The count taken before typing proves that leaving the edit raised a new message, so
        // last() cannot pick up one from an earlier step.
        const qsizetype shown = texts().size();
        typeInto(form->EDT_TPAR_UNIDADE_FK_PK, QLatin1String(c.unit));
        QTest::keyClick(form->EDT_TPAR_UNIDADE_FK_PK, Qt::Key_Tab);
        ASSERT_GT(texts().size(), shown);
        EXPECT_EQ(texts().last(), c.message);
        EXPECT_EQ(form->focusWidget(), form->EDT_TPAR_UNIDADE_FK_PK);
    }

    // On saving: the unit again (a login written meanwhile), then the texts in order.
    showActive(*form);
    typeInto(form->EDT_TPAR_UNIDADE_FK_PK, QStringLiteral("1"));
    QTest::keyClick(form->EDT_TPAR_UNIDADE_FK_PK, Qt::Key_Tab);
    typeInto(form->EDT_TPAR_USERNAME, QStringLiteral("loja1"));
    typeInto(form->EDT_TPAR_PASSWORD, QStringLiteral("abc"));
    typeInto(form->EDT_TPAR_KEY, QStringLiteral("K1"));
    QTest::keyClick(form->EDT_TPAR_KEY, Qt::Key_Tab);
    // Unit 1 was free when its edit was left, so this row can be noticed only by a second check
    // during the save.
    ShellSql(QStringLiteral("INSERT INTO tpar_edi_pos_controle VALUES (1, 'x', 'y', 'z')"));
    apply();
    EXPECT_EQ(texts().last(), SJaExiste);
    // A refused save stays in insert mode with the entries kept. That is why "loja1" and "K1" are
    // never retyped, yet appear in the final row.
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    // With the competing row gone, the emptied password is the one thing left for the next save to
    // refuse.
    ShellSql(QStringLiteral("DELETE FROM tpar_edi_pos_controle WHERE tpar_unidade_fk_pk = 1"));
    showActive(*form);
    clear(form->EDT_TPAR_PASSWORD);
    apply();
    EXPECT_EQ(texts().last(), SObrigatorio);
    EXPECT_EQ(form->focusWidget(), form->EDT_TPAR_PASSWORD);
    showActive(*form);
    typeInto(form->EDT_TPAR_PASSWORD, QStringLiteral("abc"));
    QTest::keyClick(form->EDT_TPAR_PASSWORD, Qt::Key_Tab);
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(rows(), QStringLiteral("1|loja1|abc|K1;2|loja2|segredo|CHAVE2"));
    // Inserting a login leaves no audit entry.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_audit")),
              QStringLiteral("0"));
}

// Covers a search without and with a hit, then an edit in which the unit is locked and an emptied
// password blocks the save.
TEST_F(ManPosControleLoginTest, EditKeepsTheUnitAndTheTextsRequired)
{
    typeInto(form->EDT_CONSULTA_LOGIN, QStringLiteral("1"));
    QTest::keyClick(form->EDT_CONSULTA_LOGIN, Qt::Key_Return);
    EXPECT_EQ(status(), QStringLiteral("Pesquisando")) << "unit 1 has no login";
    showActive(*form);
    typeInto(form->EDT_CONSULTA_LOGIN, QStringLiteral("2"));
    QTest::keyClick(form->EDT_CONSULTA_LOGIN, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TPAR_USERNAME->text(), QStringLiteral("loja2"));

    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_FALSE(form->EDT_TPAR_UNIDADE_FK_PK->isEnabled());
    clear(form->EDT_TPAR_PASSWORD);
    QTest::keyClick(form->EDT_TPAR_PASSWORD, Qt::Key_Tab);
    apply();
    EXPECT_EQ(texts().last(), SObrigatorio);
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    showActive(*form);
    // The apostrophe must reach the table as typed, which shows that quotes in a value do not
    // break the update. The user name is left alone and must come back as "loja2".
    typeInto(form->EDT_TPAR_PASSWORD, QStringLiteral("nova'senha"));
    typeInto(form->EDT_TPAR_KEY, QStringLiteral("CH2"));
    QTest::keyClick(form->EDT_TPAR_KEY, Qt::Key_Tab);
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(rows(), QStringLiteral("2|loja2|nova'senha|CH2"));
}

// Two clicks must return the caption, echo mode and style sheet to their starting values. The
// style sheet sets the mask character by its Unicode number, and 42 is the asterisk.
TEST_F(ManPosControleLoginTest, ShowPasswordToggles)
{
    QPushButton *button = form->BtnExibirSenha;
    EXPECT_EQ(button->text(), QStringLiteral("Exibir Senha"));
    EXPECT_EQ(form->EDT_TPAR_PASSWORD->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->EDT_TPAR_PASSWORD->styleSheet(),
              QStringLiteral("lineedit-password-character: 42"));
    click(button);
    EXPECT_EQ(button->text(), QStringLiteral("Esconder Senha"));
    EXPECT_EQ(form->EDT_TPAR_PASSWORD->echoMode(), QLineEdit::Normal);
    click(button);
    EXPECT_EQ(button->text(), QStringLiteral("Exibir Senha"));
    EXPECT_EQ(form->EDT_TPAR_PASSWORD->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->EDT_TPAR_PASSWORD->styleSheet(),
              QStringLiteral("lineedit-password-character: 42"));
}
