/*
 * Tests the form for the reasons of point-of-sale operations and the modal form, opened from it,
 * that links a reason to goods groups. Each test starts with reason 4 linked to group ELE; results
 * are read back with reasons() and links(). The modal form blocks the click that opens it, so its
 * steps are pushed to the presenter beforehand as a callback. That callback collects what it sees
 * in a list, and the checks follow once the form has closed.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_motivo_operacoes.h"
#include "stores_pos/man_motivo_operacoes_grupo.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QLabel>
#include <QTest>

namespace {

const QString SNotNegative =
    QStringLiteral("O valor informado precisa ser um número maior ou igual a zero.");
const QString SGrupoInformado = QStringLiteral("Grupo já informado.");

class ManMotivoOperacoesTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Clearing first leaves 4 as the greatest code, so the next new reason must get 5. The
        // NULL is the maximum discount, which a reason of kind A does not have.
        ShellSql(clear() + QStringLiteral("INSERT INTO tbas_motivo_cancelamento VALUES "
                                          "(4, 'CLIENTE DESISTIU', 'A', 'S', NULL);"
                                          "INSERT INTO tlnk_motivo_grupo_mercadoria VALUES "
                                          "(4, 'ELE')"));
        form = openRegistered<TManMotivoOperacoes>(QStringLiteral("TManMotivoOperacoes"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form is released before its rows are deleted and the base fixture shuts down.
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // Links refer to reasons, so they are deleted first.
        return QStringLiteral("DELETE FROM tlnk_motivo_grupo_mercadoria;"
                              "DELETE FROM tbas_motivo_cancelamento;");
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(int code)
    {
        // State 0 is the search state; from elsewhere the search button leads back to it.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_PESQUISA_MOTIVO, QString::number(code));
        QTest::keyClick(form->EDT_PESQUISA_MOTIVO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        // The answer must be queued before the click that asks for it.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    static QString reasons()
    {
        // The coalesce matters: a NULL discount would make the whole text of that reason NULL and
        // drop it from the list. A missing discount shows as '-'.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tbas_pk || ':' || tbas_texto || ':' || tbas_tipo || ':' || "
            "tbas_ativo || ':' || coalesce(tbas_desc_max_item::text, '-'), ',' ORDER BY tbas_pk) "
            "FROM tbas_motivo_cancelamento"));
    }
    static QString links()
    {
        // With no rows string_agg gives NULL, which is turned into '-'.
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tlnk_motivo_fk_pk || ':' || tlnk_grupo_mercadoria_fk_pk, "
            "',' ORDER BY tlnk_grupo_mercadoria_fk_pk), '-') FROM tlnk_motivo_grupo_mercadoria"));
    }
    std::unique_ptr<TManMotivoOperacoes> form;
};

} // namespace

TEST_F(ManMotivoOperacoesTest, DiscountShowsOnlyForKindDAndMayNotBeNegative)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Motivo de Operações no PDV"));
    // Code 99 does not exist: the form reports it and puts the focus back on the code.
    search(99);
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    EXPECT_EQ(form->focusWidget(), form->EDT_PESQUISA_MOTIVO);

    click(form->FSearchButton);
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    // A reason still being inserted has no saved row to link groups to, so the groups button stays
    // disabled until the save.
    EXPECT_FALSE(form->BtnGrupos->isEnabled());
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    typeInto(form->EDT_TBAS_TEXTO, QStringLiteral("desconto gerente"));
    // The loop ends on D, which leaves the discount panel enabled for the values typed below.
    for (const char *kind : {"A", "B", "C", "D"}) {
        typeInto(form->EDT_TBAS_TIPO, QLatin1String(kind));
        EXPECT_EQ(form->PNL_DESC_MAX_ITEM->isEnabled(), QLatin1String(kind) == QLatin1String("D"))
            << kind;
    }
    typeInto(form->EDT_TBAS_ATIVO, QStringLiteral("S"));
    typeInto(form->EDT_TBAS_DESC_MAX_ITEM, QStringLiteral("-1"));
    apply();
    EXPECT_EQ(texts().last(), SNotNegative);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    // The refused save left the table untouched.
    EXPECT_EQ(reasons(), QStringLiteral("4:CLIENTE DESISTIU:A:S:-"));

    // Zero is the lowest discount accepted.
    typeInto(form->EDT_TBAS_DESC_MAX_ITEM, QStringLiteral("0"));
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_TRUE(form->BtnGrupos->isEnabled());
    // The text typed in lower case is stored in capitals, and the discount with two decimals.
    EXPECT_EQ(reasons(), QStringLiteral("4:CLIENTE DESISTIU:A:S:-,5:DESCONTO GERENTE:D:S:0.00"))
        << "the next code after the greatest";
    // Reads the newest audit record, the one with the greatest key, which the save has written
    // with type I.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_objeto || '|' || tsys_modulo || '|' || "
                                        "tsys_tipo FROM tsys_usuario_audit ORDER BY "
                                        "tsys_usuario_audit_pk DESC LIMIT 1")),
              QStringLiteral("MOTIVO_OPERACAO_PDV|FATURAMENTO|I"));

    // An empty text and a kind outside the list are refused.
    click(form->FEditButton);
    // Editing locks the groups button too, although the reason has already been saved.
    EXPECT_FALSE(form->BtnGrupos->isEnabled());
    typeInto(form->EDT_TBAS_TEXTO, QString());
    QTest::keyClick(form->EDT_TBAS_TEXTO, Qt::Key_Delete);
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("O preenchimento deste campo é obrigatório."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TBAS_TEXTO);
    // The text is valid again, so that the check can get as far as the kind.
    typeInto(form->EDT_TBAS_TEXTO, QStringLiteral("OUTRO"));
    typeInto(form->EDT_TBAS_TIPO, QStringLiteral("X"));
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TBAS_TIPO);
}

TEST_F(ManMotivoOperacoesTest, AGroupIsLinkedOnceAndAnUnchangedLinkSavesAgain)
{
    search(4);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_FALSE(form->PNL_DESC_MAX_ITEM->isEnabled());
    QStringList seen;
    // Runs while the click on BtnGrupos below is still waiting for the modal form. It has to be
    // pushed before that click.
    presenter->push([&](QWidget &w) {
        showActive(w);
        TManMotivoOperacoesGrupo &f = *form->FGrupos;
        seen << f.LBL_CODIGO->text() << f.LBL_DESCRICAO->text();
        // The same group again, then one without goods of origin 'S' at secondary code 0.
        click(f.FNewButton);
        // A refused group leaves the form inserting, so the next one is typed over it without
        // another click on the new button. ELE is already linked; XYZ is refused as not
        // registered.
        for (const char *group : {"ELE", "XYZ"}) {
            typeInto(f.EDT_TLNK_GRUPO_MERCADORIA_FK_PK, QLatin1String(group));
            presenter->answer(QStringLiteral("Sim"));
            click(f.FApplyButton);
            seen << texts().last();
        }
        typeInto(f.EDT_TLNK_GRUPO_MERCADORIA_FK_PK, QStringLiteral("CEL"));
        presenter->answer(QStringLiteral("Sim"));
        click(f.FApplyButton);
        seen << f.FStatusValueLabel->text();
        // The link to ELE re-saved unchanged; then moved onto CEL.
        ASSERT_TRUE(
            f.FQD_->Locate(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"), QStringLiteral("ELE")));
        // Saving the link with its own group must not count as a duplicate; the check has to leave
        // out the row being edited.
        click(f.FEditButton);
        presenter->answer(QStringLiteral("Sim"));
        click(f.FApplyButton);
        seen << f.FStatusValueLabel->text();
        ASSERT_TRUE(
            f.FQD_->Locate(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"), QStringLiteral("ELE")));
        // CEL was linked above, so moving ELE onto it would make a duplicate and is refused.
        click(f.FEditButton);
        typeInto(f.EDT_TLNK_GRUPO_MERCADORIA_FK_PK, QStringLiteral("CEL"));
        presenter->answer(QStringLiteral("Sim"));
        click(f.FApplyButton);
        seen << texts().last();
        // Drops the refused change, so that the modal form can close without an edit pending.
        click(f.FCancelButton);
    });
    click(form->BtnGrupos);
    // Two labels, two refused groups, the new link, the unchanged save and the refused move make 7
    // entries.
    ASSERT_EQ(seen.size(), 7) << seen.join('|').toStdString();
    EXPECT_EQ(seen.mid(0, 2),
              (QStringList{QStringLiteral("4"), QStringLiteral("CLIENTE DESISTIU")}));
    EXPECT_EQ(seen.value(2), SGrupoInformado);
    EXPECT_EQ(seen.value(3), QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_EQ(seen.value(4), QStringLiteral("Consultando"));
    EXPECT_EQ(seen.value(5), QStringLiteral("Consultando"));
    EXPECT_EQ(seen.value(6), SGrupoInformado);
    // ELE is still linked after the refused move, and CEL is there once.
    EXPECT_EQ(links(), QStringLiteral("4:CEL,4:ELE"));
}

// The groups' form hides its report button; hidden and shown again (as a task switch does), it
// keeps it hidden and its buttons as the state allows.
TEST_F(ManMotivoOperacoesTest, TheGroupsFormKeepsItsButtonsAcrossAHideAndShow)
{
    search(4);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    QList<bool> seen;
    presenter->push([&](QWidget &w) {
        showActive(w);
        TManMotivoOperacoesGrupo &f = *form->FGrupos;
        // A snapshot of four values: print visible, new visible, new enabled, apply enabled. It is
        // taken twice.
        const auto buttons = [&f] {
            return QList<bool>{f.FPrintButton->isVisible(), f.FNewButton->isVisible(),
                               f.FNewButton->isEnabled(), f.FApplyButton->isEnabled()};
        };
        seen << buttons();
        // The form enters insert before it is hidden, so a reset to the browse state on showing
        // would change the last two values.
        click(f.FNewButton);
        f.hide();
        f.show();
        // Lets the events raised by hiding and showing finish before the second snapshot.
        QCoreApplication::processEvents();
        seen << buttons();
        click(f.FCancelButton);
    });
    click(form->BtnGrupos);
    // Print hidden, Novo shown; enabled in browse, Gravar only while inserting.
    EXPECT_EQ(seen, (QList<bool>{false, true, true, false, false, true, false, true}));
}
