/*
 * Works the registers through a real main window: SetUp logs in user 702, builds a TMainForm over
 * the registry and loads the menu rights, and the tests then open a form by its menu key or class
 * name and type and click in it. What happened is read from the active child form, the texts the
 * presenter recorded and the tables. The derived fixtures change only the rights SetUp gives the
 * user. Answers to questions are queued before the click that raises them.
 */
#include "commercial/man_condicao_venda.h"
#include "commercial/man_fornecedor.h"
#include "commercial/man_promocao.h"
#include "commercial/man_transportadores.h"
#include "commercial/rel_cnf_cond_venda.h"
#include "commercial/rel_cnf_fornecedor.h"
#include "commercial/rel_cnf_promocoes.h"
#include "commercial/tests/commercialfixture.h"
#include "commercial/tests/reportcapture.h"
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "shell/main/main_form.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

namespace {

// Unit 2 is refused with two different texts: this one when the unit edit is left, the next one
// when the search itself checks the access.
const QString SNotExist = QStringLiteral("O código informado não foi cadastrado.");
const QString SAccess = QStringLiteral(
    "A unidade de negócios informada não existe ou você não possui permissão de acesso à "
    "unidade através desta tela. Por favor consulte o administrador do sistema.");

// Through the main window, as a user of units 1 and 2 with the carrier right in unit 1 only.
class MainRoadTest : public CommercialFixture
{
protected:
    // The order matters: user and rows first, then the login, then the current directory and the
    // program folder, and the main form last.
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The call happens in SetUp and not in a constructor, so the rights() of a derived fixture
        // takes effect.
        MakeShellUser(702, QStringLiteral("senha"), {1}, rights());
        // The user also gets unit 2, but without a right there. Two carriers remain, 7 and 5, so a
        // count of 2 later means that nothing was added. The audit trail starts empty, so audit()
        // returns only what the test caused.
        ShellSql(QStringLiteral("INSERT INTO tlnk_usuario_unidade VALUES (702, 2);"
                                "DELETE FROM tbas_transportador WHERE tbas_transportador_pk <> 7;"
                                "INSERT INTO tbas_transportador (tbas_unidade_fk_pk, "
                                "tbas_transportador_pk, tbas_nome, tbas_cidade_cep_fk) VALUES "
                                "(2, 5, 'DA LOJA 2', '01310100');"
                                "TRUNCATE tsys_usuario_audit"));
        ASSERT_TRUE(LoginAs(702, 1));
        // Kept before the change so that TearDown can put it back; the current directory belongs
        // to the whole process.
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        WriteProgramFolder(dir.path());
        RegisterCommercialForms(registry);
        form = std::make_unique<TMainForm>(&registry);
        form->AfterConstruction();
        form->LoadMenuRights(); // as after the login
        form->show();
        // Qt gives keyboard focus only within the active window, and the tests check focus
        // widgets.
        QApplication::setActiveWindow(form.get());
    }
    // The menu rights of user 702 in unit 1.
    virtual QStringList rights() const
    {
        return {QStringLiteral("MG_CADASTRO_CONTROLE_"), QStringLiteral("MG_MAN_TRANSPORTADORES_")};
    }
    // The window goes first, while the directory and the base fixture it was built on are still in
    // place.
    void TearDown() override
    {
        // The form is null when a failed ASSERT ended SetUp early. Clearing both handlers keeps
        // them from running while the window is destroyed.
        if (form) {
            form->OnClose = nullptr;
            form->OnCloseQuery = nullptr;
        }
        form.reset();
        QDir::setCurrent(previousDir);
        CommercialFixture::TearDown();
    }
    // Events are processed before returning, so work the item has posted is done when the caller
    // looks at the active child. A failed ASSERT leaves only this helper, not the test, so the
    // callers check the form they get.
    void trigger(const QString &key)
    {
        QAction *item = form->MenuItem(key);
        ASSERT_NE(item, nullptr) << key.toStdString();
        Zemora::guarded([item] {
            item->trigger();
            return true;
        });
        QCoreApplication::processEvents();
    }
    // The open task as the user's row holds it, "description/instance". A null in either column
    // would make the whole text null, as || does in SQL.
    QString task() const
    {
        return ShellValue(QStringLiteral("SELECT tsys_desc_tarefa || '/' || tsys_inst_tarefa "
                                         "FROM tsys_usuario WHERE tsys_usuario_pk = 702"));
    }
    // One "type,code,object,module" entry per row, in order of time; ctid settles rows with the
    // same time stamp, in the order they lie in the table. A row with a null in one of these
    // columns would drop out of string_agg.
    QString audit() const
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_tipo || ',' || tsys_codigo || ',' || tsys_objeto || ',' || "
            "tsys_modulo, ';' ORDER BY tsys_data_hora, ctid) FROM tsys_usuario_audit"));
    }
    // Declared before the form, which holds a pointer to it: members are destroyed in reverse
    // order, so the registry outlives the window.
    TFormRegistry registry;
    std::unique_ptr<TMainForm> form;
    QString previousDir;
};

// The same user holding the supplier register's right.
class SupplierRoadTest : public MainRoadTest
{
protected:
    // Replaces the base list instead of adding to it, so this user has no right to the carrier
    // register.
    QStringList rights() const override
    {
        return {QStringLiteral("MG_CADASTRO_FAT_"), QStringLiteral("MG_MAN_FORNECEDOR_")};
    }
};

} // namespace

// One pass through the life of a carrier: refused item, refused unit, refused CNPJ, insert,
// change, delete, close. The steps build on each other, as the audit check near the end expects
// the trail of the whole pass.
TEST_F(MainRoadTest, CarrierRoadThroughTheMainWindow)
{
    // Read before a form is opened; closing the carrier form at the end must bring this same task
    // back.
    const QString homeTask = task();
    // Without the right the item is disabled and opens nothing.
    QAction *supplier = form->MenuItem(QStringLiteral("MG_MAN_FORNECEDOR_"));
    ASSERT_NE(supplier, nullptr);
    EXPECT_FALSE(supplier->isEnabled());
    // A disabled QAction ignores trigger(), so no form of the class may exist afterwards.
    trigger(QStringLiteral("MG_MAN_FORNECEDOR_"));
    EXPECT_EQ(form->FormOf(QStringLiteral("TManFornecedor")), nullptr);

    trigger(QStringLiteral("MG_MAN_TRANSPORTADORES_"));
    auto *carrier = dynamic_cast<TManTransportadores *>(form->ActiveChild());
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->FormID(), QStringLiteral("MG_MAN_TRANSPORTADORES_"));
    EXPECT_EQ(task(), QStringLiteral("Manutenção de Transportadores/ManTransportador"));
    EXPECT_EQ(carrier->FStatusValueLabel->text(), QStringLiteral("Pesquisando"));

    // Unit 2: no right there. The template's unit edit lists only the units the form reaches,
    // so leaving it refuses unit 2 before any search.
    typeInto(carrier->FEditUnit, QStringLiteral("2"));
    typeInto(carrier->EDT_CONSULTA_TRANSPORTADOR, QStringLiteral("5"));
    QTest::keyClick(carrier->EDT_CONSULTA_TRANSPORTADOR, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(), SNotExist);
    EXPECT_EQ(carrier->focusWidget(), carrier->FEditUnit);
    EXPECT_EQ(carrier->FStatusValueLabel->text(), QStringLiteral("Pesquisando"));
    EXPECT_FALSE(carrier->FQM_->Active());
    // The search hook runs the template's access check on the unit as well.
    carrier->FEditUnit->SetText(QStringLiteral("2"));
    carrier->EDT_CONSULTA_TRANSPORTADOR->SetText(QStringLiteral("5"));
    Zemora::guarded([carrier] {
        carrier->SearchRecord();
        return true;
    });
    EXPECT_EQ(texts().last(), SAccess);
    EXPECT_FALSE(carrier->FQM_->Active());
    // The new record takes its unit from here: the saved key is expected to be 1:8.
    typeInto(carrier->FEditUnit, QStringLiteral("1"));

    click(carrier->FNewButton);
    EXPECT_EQ(carrier->FStatusValueLabel->text(), QStringLiteral("Incluindo"));
    typeInto(carrier->EDT_TBAS_NOME, QStringLiteral("TRANSPORTES SIGMA"));
    typeInto(carrier->EDT_TBAS_ENDERECO, QStringLiteral("RUA C 30"));
    typeInto(carrier->EDT_TBAS_BAIRRO, QStringLiteral("CENTRO"));
    typeInto(carrier->EDT_TBAS_CIDADE_CEP_FK, QStringLiteral("20040020"));
    typeInto(carrier->EDT_TBAS_FONE_DDD, QStringLiteral("21"));
    typeInto(carrier->EDT_TBAS_FONE_PREFIXO, QStringLiteral("2222"));
    typeInto(carrier->EDT_TBAS_FONE_FINAL, QStringLiteral("3333"));
    typeInto(carrier->EDT_TBAS_CONTATO, QStringLiteral("RUI"));
    typeInto(carrier->EDT_TBAS_TIPO_PESSOA, QStringLiteral("J"));
    // Wrong only in the last check digit. The weighted sum for that digit is 120, which leaves 10
    // when divided by 11, so the digit is 11 - 10 = 1 and the number has to end in 81, not 80.
    typeInto(carrier->EDT_TBAS_CNPJ_CPF, QStringLiteral("11222333000180"));
    // Moving on to this field is what makes the CNPJ edit check its text, hence the message right
    // after.
    typeInto(carrier->EDT_TBAS_INSCR_ESTADUAL, QStringLiteral("ISENTO"));
    EXPECT_EQ(texts().last(), QStringLiteral("CNPJ inválido!"));
    EXPECT_EQ(carrier->focusWidget(), carrier->EDT_TBAS_CNPJ_CPF) << "focus kept";
    // Still carriers 7 and 5 from SetUp: the refused number has written nothing.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tbas_transportador")),
              QStringLiteral("2"));
    typeInto(carrier->EDT_TBAS_CNPJ_CPF, QStringLiteral("11222333000181"));
    presenter->answer(QStringLiteral("Sim"));
    click(carrier->FApplyButton);
    EXPECT_EQ(carrier->FStatusValueLabel->text(), QStringLiteral("Consultando"));
    // The six rates were not typed. Adding them in one expression shows that none was saved as
    // null, since a single null would make the whole text null. Code 8 is one above 7, the highest
    // left by SetUp.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tbas_unidade_fk_pk || ':' || tbas_transportador_pk || ':' || "
                  "tbas_taxa_frete + tbas_taxa_redespacho + tbas_taxa_conhecimento + "
                  "tbas_taxa_icms_outros_estados + tbas_taxa_icms_estado + tbas_taxa_advaloren "
                  "FROM tbas_transportador WHERE tbas_nome = 'TRANSPORTES SIGMA'")),
              QStringLiteral("1:8:0.0000"));

    click(carrier->FEditButton);
    typeInto(carrier->EDT_TBAS_CONTATO, QStringLiteral("EVA"));
    presenter->answer(QStringLiteral("Sim"));
    click(carrier->FApplyButton);
    presenter->answer(QStringLiteral("Sim"));
    click(carrier->FDeleteButton);
    EXPECT_EQ(carrier->FStatusValueLabel->text(), QStringLiteral("Pesquisando"));
    // Insert, change and delete leave one entry each, all for code 8; the refused unit and the
    // refused CNPJ leave none.
    EXPECT_EQ(audit(), QStringLiteral("I,8,MANUTENÇÃO DE TRANSPORTADORES,Controle;"
                                      "A,8,MANUTENÇÃO DE TRANSPORTADORES,Controle;"
                                      "E,8,MANUTENÇÃO DE TRANSPORTADORES,Controle"));

    carrier->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(task(), homeTask);
}

// A carrier searched with Return, then one click on "&Editar": the record is being edited, with
// the focus in it and no message shown.
TEST_F(MainRoadTest, CarrierSearchedWithReturnEditsOnTheFirstClick)
{
    trigger(QStringLiteral("MG_MAN_TRANSPORTADORES_"));
    auto *carrier = dynamic_cast<TManTransportadores *>(form->ActiveChild());
    ASSERT_NE(carrier, nullptr);
    typeInto(carrier->FEditUnit, QStringLiteral("1"));
    QTest::keyClick(carrier->FEditUnit, Qt::Key_Return);
    typeInto(carrier->EDT_CONSULTA_TRANSPORTADOR, QStringLiteral("7"));
    QTest::keyClick(carrier->EDT_CONSULTA_TRANSPORTADOR, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(carrier->FStatusValueLabel->text(), QStringLiteral("Consultando"));
    ASSERT_TRUE(carrier->FEditButton->isEnabled());

    // Messages are counted before the click, so mid(shown) below holds only those the click itself
    // raised.
    const qsizetype shown = presenter->records().size();
    click(carrier->FEditButton);
    EXPECT_EQ(carrier->FStatusValueLabel->text(), QStringLiteral("Editando"));
    EXPECT_EQ(carrier->FQM_->State(), TNDataSetState::Edit);
    EXPECT_EQ(texts().mid(shown), QStringList());
    // The focus has to be in the form but outside the search panel. The null test comes first
    // because there may be no focus widget at all.
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && carrier->isAncestorOf(focus) &&
                !carrier->FSearchPanel->isAncestorOf(focus))
        << (focus ? focus->objectName().toStdString() : "no focus");
    // Ends the edit, so that the form is not still editing when TearDown destroys the window.
    presenter->answer(QStringLiteral("Sim"));
    click(carrier->FCancelButton);
}

// The listing is compared with a stored text, so whatever shows in it has to be fixed first: the
// suppliers in the table and the clock.
TEST_F(SupplierRoadTest, PrintButtonOpensTheListing)
{
    // The unit links go before the suppliers they refer to.
    ShellSql(QStringLiteral(
        "DELETE FROM tlnk_fornecedor_unidade WHERE tlnk_fornecedor_fk_pk NOT IN (100, 200, 12345);"
        "DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk NOT IN (100, 200, 12345)"));
    Clock::setSource([] { return QDateTime(QDate(2026, 12, 10), QTime(17, 52, 14)); });
    PageCaptureHost host;
    host.answer = true; // no printer installed: go on
    TNTextReport::setHost(&host);
    // Declared after the host, so it is destroyed before it, and the report class never keeps a
    // pointer to a dead object, even when an ASSERT leaves the test early.
    struct Restore
    {
        ~Restore() { TNTextReport::setHost(nullptr); }
    } restore;

    trigger(QStringLiteral("MG_MAN_FORNECEDOR_"));
    auto *supplier = dynamic_cast<TManFornecedor *>(form->ActiveChild());
    ASSERT_NE(supplier, nullptr);
    click(supplier->FPrintButton);
    auto *listing = dynamic_cast<TRelCnfFornecedor *>(form->ActiveChild());
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->windowTitle(), QStringLiteral("Listagem de Fornecedor"));
    // Set between opening the form and confirming, because the confirm button starts the report.
    listing->FReport->PrintTarget = ptPreview;
    presenter->answer(QStringLiteral("Sim"));
    click(listing->FConfirmButton);
    ASSERT_EQ(host.pages.size(), 1);

    // Without the variable the root is three levels above this source's folder. A relative
    // __FILE__ would be resolved against the current directory, which SetUp has moved, so such a
    // build needs the variable.
    QString root = qEnvironmentVariable("ZEMORA_SOURCE_DIR");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../..");
    QFile golden(root +
                 QStringLiteral("/backoffice/commercial/tests/golden/rel_cnf_fornecedor.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so line ends count in the comparison too.
    EXPECT_EQ(host.text(), QString::fromUtf8(golden.readAll()));
}

namespace {

// The same user holding the sales-condition register's right.
class ConditionRoadTest : public MainRoadTest
{
protected:
    // Again a full replacement of the base list: only the two keys given here are granted.
    QStringList rights() const override
    {
        return {QStringLiteral("MG_CADASTRO_FAT_"), QStringLiteral("MG_MAN_CONDICAO_VENDA_")};
    }
};

} // namespace

TEST_F(ConditionRoadTest, PrintButtonOpensTheCheckReport)
{
    trigger(QStringLiteral("MG_MAN_CONDICAO_VENDA_"));
    auto *conditions = dynamic_cast<TManCondicaoVenda *>(form->ActiveChild());
    ASSERT_NE(conditions, nullptr);
    click(conditions->FPrintButton);
    auto *report = dynamic_cast<TRelCnfCondVenda *>(form->ActiveChild());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(),
              QStringLiteral("Relatório de Conferência de Condições de Venda"));
}

// The promotion register's print button opens the promotion check report as a task.
TEST_F(MainRoadTest, PromotionPrintButtonOpensTheCheckReport)
{
    // Opened by class name and not through the menu, as the rights of this fixture hold no
    // promotion item.
    form->OpenForm(QStringLiteral("TManPromocao"), nullptr);
    auto *promotions = dynamic_cast<TManPromocao *>(form->ActiveChild());
    ASSERT_NE(promotions, nullptr);
    click(promotions->FPrintButton);
    auto *report = dynamic_cast<TRelCnfPromocoes *>(form->ActiveChild());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Relatório de Conferência de Promoções"));
}
