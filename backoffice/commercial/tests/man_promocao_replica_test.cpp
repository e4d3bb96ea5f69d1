/*
 * Drives the promotion form through typed keys and clicks, then checks the dialogs raised, the
 * form's fields and the rows left in the database. One fixture holds the form on its own; the
 * other opens it as a task of a main window, where the copy button can open a further task. Both
 * insert their promotions and preferences through ShellSql on top of the base fixture. Answers to
 * modal questions are queued on the presenter before the click that raises them, and a count of
 * its records taken beforehand tells new dialogs from old ones.
 */
#include "commercial/man_promocao.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "shell/main/main_form.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

class ManPromocaoReplicaTest : public PromotionFixture
{
protected:
    void SetUp() override
    {
        PromotionFixture::SetUp();
        // The preference row goes in before the form is created, so whatever the form reads while
        // opening already finds 'N'.
        ShellSql(QStringLiteral("INSERT INTO tsys_usuario_prefs VALUES (701, 'ZEMORARETAIL', "
                                "'MANPROMOCAO', 'EDT_INFORMAR_PRECO_VENDA', 'N')"));
        form = openRegistered<TManPromocao>(QStringLiteral("TManPromocao"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the form
        // without checking it. TearDown still runs, and resetting an empty pointer does no harm.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // Left to the member's own destructor, the form would go only after the base fixture's
        // cleanup had run.
        form.reset();
        PromotionFixture::TearDown();
    }
    // Reads from the form's own query, so it tells which record the form stands on, whatever the
    // search panel shows. The name must be a field of that query, because the result is used
    // without a null check.
    QString field(const char *name) const
    {
        return form->FQM_->FieldByName(QLatin1String(name))->AsString();
    }
    std::unique_ptr<TManPromocao> form;
};

} // namespace

TEST_F(ManPromocaoReplicaTest, ReplicaCopiesTheOpenRecordNotTheSearchedOne)
{
    // Promotion 30 differs from the later one in name and has one item. Both differences would
    // show in the copy if the wrong record were taken.
    ShellSql(QStringLiteral(
        "INSERT INTO tped_promocao VALUES (1, 30, 'OUTRA', DATE '2026-01-01', DATE '2026-12-31', "
        "1, 0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', "
        "'N', 'N'); INSERT INTO tped_promocao_item (tped_promocao_item_fk_pk, "
        "tped_codigo_pri_fk_pk, tped_codigo_sec_fk_pk, tped_qtde_minima, tped_qtde_maxima, "
        "tped_qtde_limite_faixa1) VALUES (30, 1003, 0, 1, 10, 10)"));
    showActive(*form);
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_PROMOCAO, QStringLiteral("30"));
    QTest::keyClick(form->EDT_CONSULTA_PROMOCAO, Qt::Key_Return);
    ASSERT_EQ(field("TPED_NOME"), QStringLiteral("OUTRA"));

    // A new promotion for all customers saved while the search panel still names 30.
    click(form->FNewButton);
    // The form is filled field by field as a user would do it. The 'S' for all customers is what
    // later gives the copy its customer links to compare.
    typeInto(form->EDT_TPED_TIPO_SELECAO, QStringLiteral("A"));
    typeInto(form->EDT_TPED_NOME, QStringLiteral("LIQUIDA"));
    typeInto(form->EDT_TPED_DATA_INICIAL, QStringLiteral("01/03/2026"));
    typeInto(form->EDT_TPED_DATA_FINAL, QStringLiteral("31/03/2026"));
    typeInto(form->EDT_TPED_UNIDADES_MINIMA_PEDIDO, QStringLiteral("1"));
    typeInto(form->EDT_TPED_VALOR_MINIMO_PEDIDO, QStringLiteral("0"));
    typeInto(form->EDT_TPED_TODOS_CLIENTES, QStringLiteral("S"));
    typeInto(form->EDT_TPED_DESC_PROMO_GRP_PRAZO, QStringLiteral("N"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    // The code is given on saving, so it is read back here. An empty one means the save did not go
    // through, and the dialog texts are then printed to tell why.
    const QString code = field("TPED_PROMOCAO_PK");
    ASSERT_FALSE(code.isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    // Without this the test would prove nothing: the panel has to name 30 while the open record is
    // the new promotion.
    ASSERT_EQ(form->EDT_CONSULTA_PROMOCAO->Text(), QStringLiteral("30"));
    ASSERT_TRUE(form->BtnReplica->isEnabled());

    const qsizetype shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->BtnReplica);
    const QList<Zemora::ModalRecord> seen = presenter->records().mid(shown);
    // Entries 0 and 1 are read below, so a shorter list has to stop the test here.
    ASSERT_GE(seen.size(), 2) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        seen.at(0).text,
        QStringLiteral("A Promoção < %1-LIQUIDA > será Replicada. Confirma o processo?").arg(code));
    EXPECT_EQ(seen.at(0).header, QStringLiteral("Responda"));
    EXPECT_EQ(seen.at(1).objectName, QStringLiteral("ManPromocaoReplicadaInfo"));

    // The copy: next code, same store and name, the new promotion's links; opened for editing.
    const QString copy = QString::number(code.toInt() + 1);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tped_unidade_fk || ':' || tped_nome FROM "
                                        "tped_promocao WHERE tped_promocao_pk = ") +
                         copy),
              QStringLiteral("1:LIQUIDA"));
    // The ORDER BY inside the aggregate fixes the order of the codes; without it the text could
    // differ from run to run.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tlnk_cliente_fk_pk::text, ',' ORDER BY "
                                        "tlnk_cliente_fk_pk) FROM tlnk_promocao_cliente WHERE "
                                        "tlnk_promocao_fk_pk = ") +
                         copy),
              QStringLiteral("10017,10026,10053,1234567893"));
    // Promotion 30 has one item and the new one none, so a count of 1 would mean that the searched
    // promotion was copied.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tped_promocao_item WHERE "
                                        "tped_promocao_item_fk_pk = ") +
                         copy),
              QStringLiteral("0"));
    EXPECT_EQ(field("TPED_PROMOCAO_PK"), copy);
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Editando"));
}

namespace {

// The register as a task of the main window.
class ManPromocaoMainTest : public PromotionFixture
{
protected:
    void SetUp() override
    {
        PromotionFixture::SetUp();
        ShellSql(QStringLiteral(
            "INSERT INTO tped_promocao VALUES (1, 30, 'OUTRA', DATE "
            "'2026-01-01', DATE '2026-12-31', 1, 0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', "
            "'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N'); "
            "INSERT INTO tsys_usuario_prefs VALUES (701, 'ZEMORARETAIL', 'MANPROMOCAO', "
            "'EDT_INFORMAR_PRECO_VENDA', 'N'), (701, 'ZEMORARETAIL', 'MANPROMOCAOREPLICADA', "
            "'EDT_PROMOCAO_VIGENTE', 'N')"));
        previousDir = QDir::currentPath();
        // The working directory belongs to the whole process. It is switched before the program
        // folder is written and the window built, and TearDown puts it back for the tests that
        // follow.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        WriteProgramFolder(dir.path());
        // The forms have to be in the registry before OpenTask asks for one by its name.
        RegisterCommercialForms(registry);
        window = std::make_unique<TestMainWindow>(registry);
        main = &window->main;
        form = window->OpenTask<TManPromocao>(QStringLiteral("TManPromocao"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the registry and the folder still exist. The directory is
        // left next, because QTemporaryDir removes its folder when the fixture is destroyed and
        // some platforms refuse to delete the current directory.
        window.reset();
        QDir::setCurrent(previousDir);
        PromotionFixture::TearDown();
    }
    TFormRegistry registry;
    std::unique_ptr<TestMainWindow> window;
    // Points into the window object, so it is valid only until TearDown resets the window.
    TMainForm *main = nullptr;
    TManPromocao *form = nullptr;
    QTemporaryDir dir;
    QString previousDir;
};

} // namespace

TEST_F(ManPromocaoMainTest, ReplicaWithoutRecordAndUnitsOpenTheirForms)
{
    // No promotion open: the copy form as a task of its own.
    click(form->BtnReplica);
    EXPECT_NE(main->FormOf(QStringLiteral("TManPromocaoReplicada")), nullptr);

    // A promotion open: the store copy form, modally.
    main->OpenForm(QStringLiteral("TManPromocao"), nullptr);
    // The pointer from SetUp is used again, so the test counts on OpenForm returning to the task
    // already open instead of making a second one.
    typeInto(form->FEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_CONSULTA_PROMOCAO, QStringLiteral("30"));
    QTest::keyClick(form->EDT_CONSULTA_PROMOCAO, Qt::Key_Return);
    ASSERT_EQ(form->FQM_->FieldByName(QStringLiteral("TPED_NOME"))->AsString(),
              QStringLiteral("OUTRA"));
    const qsizetype shown = presenter->records().size();
    click(form->BtnUnidades);
    // Exactly one new record, so last() below is surely the dialog of this click.
    ASSERT_EQ(presenter->records().size(), shown + 1);
    EXPECT_EQ(presenter->records().last().objectName, QStringLiteral("ManPromocaoUnidade"));
}
