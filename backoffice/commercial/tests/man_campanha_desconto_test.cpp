/*
 * Tests the discount campaign form and the rules form it opens, against three seeded campaigns.
 * The campaign form looks up an open campaign, links units with the space bar and edits the image;
 * the rules form adds and deletes the campaign's rules. onRules() is the bridge: it looks up
 * campaign 900, queues the steps for the modal rules form and clicks the button that opens it, so
 * the steps run inside that click. Database helpers read the stored result, since what the forms
 * display could differ from it.
 */
#include "commercial/man_campanha_desconto.h"
#include "commercial/man_campanha_regra.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "core/validation/ndbvalidtext.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SObrigatorio = QStringLiteral("O preenchimento deste campo é obrigatório.");

class ManCampanhaDescontoTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // Child rows go before the campaigns they belong to. Campaign 900 is the one worked on,
        // 901 is closed and must not open, and 902 owns rule 50 and coupon G, which must not leak
        // into the results of 900. Files 5 and 6 differ in extension, .bmp against .png. The audit
        // table is emptied so that a row found later was written by the test.
        ShellSql(QStringLiteral(
            "DELETE FROM tcam_regra; DELETE FROM tcam_unidade; DELETE FROM tcam_cupom; "
            "DELETE FROM tcam_campanha; DELETE FROM tpdv_utilits_files WHERE tpdv_codigo IN "
            "(5, 6); TRUNCATE tsys_usuario_audit; "
            "INSERT INTO tcam_campanha (tcam_campanha_pk, tcam_titulo, tcam_status, "
            "tcam_data_inicio, tcam_data_fim, tcam_cupom_multiple, tcam_cupom_max, tcam_nubelo) "
            "VALUES (900, 'NATAL', 'OPENED', '2026-12-01', '2026-12-31', 1, 3, 0), "
            "(901, 'PASCOA', 'CLOSED', '2026-04-01', '2026-04-30', 0, 1, 0), "
            "(902, 'OUTRA', 'OPENED', '2026-05-01', '2026-05-31', 0, 1, 0); "
            "INSERT INTO tcam_cupom VALUES (900, 'A', 0), (900, 'B', 0), (900, 'C', 0), "
            "(900, 'D', 1), (900, 'E', 1), (900, 'F', 2), (902, 'G', 1); "
            "INSERT INTO tcam_unidade VALUES (900, 2); "
            "INSERT INTO tcam_regra VALUES (902, 50, 1, 10, '1', '1', 1); "
            "INSERT INTO tpdv_utilits_files (tpdv_codigo, tpdv_unidade, tpdv_sequencia, "
            "tpdv_extensao, tpdv_ativo, tpdv_descricao) VALUES (5, 1, 1, '.bmp', 'S', "
            "'CUPOM NATAL'), (6, 1, 1, '.png', 'S', 'FOTO')"));
        form = openRegistered<TManCampanhaDesconto>(QStringLiteral("TManCampanhaDesconto"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(QStringLiteral("DELETE FROM tcam_regra; DELETE FROM tcam_unidade; DELETE FROM "
                                "tcam_cupom; DELETE FROM tcam_campanha; DELETE FROM "
                                "tpdv_utilits_files WHERE tpdv_codigo IN (5, 6)"));
        CommercialFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Looks up a campaign by typing its code and pressing Enter. State 0 is the search state; from
    // another state the search button leads back to it first, so the helper can be called several
    // times in one test.
    void search(const QString &code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CODIGO_CAMPANHA, code);
        QTest::keyClick(form->EDT_CODIGO_CAMPANHA, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QString units() const
    {
        QStringList rows;
        TNQuery *q = form->CDS_UNIDADES;
        // Reading the list moves the cursor of the form's own dataset. The current unit is
        // remembered here and located again after the loop, because the space bar acts on the
        // current row and the tests press it after calling this.
        const QVariant current = q->FieldValue(QStringLiteral("TUND_UNIDADE_PK"));
        for (q->First(); !q->Eof(); q->Next())
            rows << q->FieldByName(QStringLiteral("SEL"))->AsString() +
                        q->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsString();
        q->Locate(QStringLiteral("TUND_UNIDADE_PK"), current);
        return rows.join(QLatin1Char(','));
    }
    // Lists the rules of campaign 900 by code, as code:minimum quantity:minimum value:kind:kind
    // value:group. A rule 51 for 2 pieces and 1234.56, kind 1 with value 4 in group 1, reads
    // "51:2:1234.56:1:4:1".
    QString rules() const
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tcam_regra_pk || ':' || tcam_qtd_minima || ':' || "
            "tcam_valor_minimo || ':' || tcam_tipo || ':' || tcam_valor_tipo || ':' || "
            "tcam_id_parent, ',' ORDER BY tcam_regra_pk) FROM tcam_regra WHERE "
            "tcam_campanha_fk_pk = 900"));
    }
    // Campaign 900 looked up, then its rules form, shown active, through `steps`; freed when it
    // returns.
    void onRules(const std::function<void(TManCampanhaRegra *)> &steps)
    {
        search(QStringLiteral("900"));
        ASSERT_EQ(status(), QStringLiteral("Consultando"));
        // The rules form is modal, so this handler runs while click() below is still waiting. That
        // is why it may capture by reference, and why it has to close the window for the click to
        // return.
        presenter->push([&](QWidget &w) {
            showActive(w);
            ASSERT_NE(form->FRegras, nullptr);
            steps(form->FRegras);
            w.close();
        });
        click(form->BtnRegras);
        EXPECT_EQ(form->FRegras, nullptr) << "freed when it returns";
    }
    std::unique_ptr<TManCampanhaDesconto> form;
};

} // namespace

TEST_F(ManCampanhaDescontoTest, OpenCampaignsOnlyCouponsImageAndUnits)
{
    search(QStringLiteral("901"));
    EXPECT_EQ(texts().last(), SNaoAbriu) << "not OPENED";
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    search(QStringLiteral("900"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_FALSE(form->FNewButton->isVisible());
    EXPECT_FALSE(form->FDeleteButton->isVisible());
    // Campaign 900 has six coupons: A, B and C with state 0 are the remaining ones, D and E with
    // state 1 the generated ones. F with state 2 appears in the total alone, and G belongs to
    // campaign 902.
    EXPECT_EQ(form->LBL_CUPONS->text(), QStringLiteral("INSERIDOS: 6 | GERADOS: 2 | RESTANTES: 3"));
    EXPECT_EQ(units(), QStringLiteral("[X]2,[ ]1,[ ]3")) << "linked first, then by code";

    // Space on unit 3 adds it (the list re-read, unit 3 still current); again removes it.
    ASSERT_TRUE(form->CDS_UNIDADES->Locate(QStringLiteral("TUND_UNIDADE_PK"), 3));
    form->GRID_SELECAO_UNIDADES->setFocus();
    QTest::keyClick(form->GRID_SELECAO_UNIDADES, Qt::Key_Space);
    EXPECT_EQ(units(), QStringLiteral("[X]2,[X]3,[ ]1"));
    // Linked units sort first, so unit 3 has moved from the third place to the second. The form
    // has to follow the unit and not the position, or the next space would toggle a different one.
    EXPECT_EQ(form->CDS_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger(), 3);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tcam_unidade_fk_pk::text, ',' ORDER BY "
                                        "1) FROM tcam_unidade WHERE tcam_campanha_fk_pk = 900")),
              QStringLiteral("2,3"));
    QTest::keyClick(form->GRID_SELECAO_UNIDADES, Qt::Key_Space);
    EXPECT_EQ(units(), QStringLiteral("[X]2,[ ]1,[ ]3"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tcam_unidade WHERE "
                                        "tcam_unidade_fk_pk = 3")),
              QStringLiteral("0"));

    // The image: required, a ".bmp" of the repository; only the image is written.
    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    // count() over a column skips nulls, so 0 means that no campaign has an image yet and the
    // refused apply wrote nothing.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(tcam_imagem_fk) FROM tcam_campanha")),
              QStringLiteral("0"));
    // File 6 exists in the repository, so this attempt is refused for its .png extension and not
    // for an unknown code.
    typeInto(form->EDT_TCAM_IMAGEM, QStringLiteral("6"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Editando")) << "not a .bmp";
    typeInto(form->EDT_TCAM_IMAGEM, QStringLiteral("5"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tcam_imagem_fk || '|' || tcam_titulo || '|' || "
                                        "tcam_status FROM tcam_campanha WHERE tcam_campanha_pk = "
                                        "900")),
              QStringLiteral("5|NATAL|OPENED"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_objeto || '|' || tsys_modulo || '|' || "
                                        "tsys_codigo FROM tsys_usuario_audit")),
              QStringLiteral("CAMPANHA DESCONTO|Cadastro|Código: 900, Título: NATAL"));
}

// A new rule row (the rule form's own "new": the campaign form never inserts) starts from the
// campaign, kind "1", not a new group, and an empty rule code to type or have suggested.
TEST_F(ManCampanhaDescontoTest, NewRuleRowStartsFromTheCampaign)
{
    // The last value is the group, so campaign 900 now has groups 1 and 2. With more than one
    // group the form can't choose by itself, which is why the group panel is expected below.
    ShellSql(QStringLiteral("INSERT INTO tcam_regra VALUES (900, 60, 1, 1, '1', '1', 1), "
                            "(900, 61, 1, 1, '1', '1', 2)"));
    onRules([&](TManCampanhaRegra *d) {
        click(d->FNewButton);
        // State 3 is the insert state and state 1 the browse state; the suggestion button and the
        // rule code are enabled in the first and disabled again in the second.
        ASSERT_EQ(d->GetState(), 3);
        EXPECT_EQ(d->EDT_TCAM_CAMPANHA_PK->Text(), QStringLiteral("900"));
        EXPECT_EQ(d->EDT_TCAM_TIPO->Text(), QStringLiteral("1"));
        EXPECT_TRUE(d->PNL_TIPO_A->isVisible());
        EXPECT_FALSE(d->PNL_TIPO_B->isVisible());
        EXPECT_EQ(d->EDT_NOVO_GRUPO->Text(), QStringLiteral("0"));
        EXPECT_TRUE(d->PNL_GRUPO->isVisible()) << "two groups: the group is asked";
        EXPECT_TRUE(d->EDT_TCAM_REGRA_PK->Text().isEmpty());
        EXPECT_TRUE(d->EDT_TCAM_REGRA_PK->isEnabled());
        EXPECT_TRUE(d->EDT_TCAM_REGRA_PK->hasFocus());
        EXPECT_TRUE(d->btnSugestao->isEnabled());
        presenter->answer(QStringLiteral("Sim"));
        click(d->FCancelButton);
        EXPECT_EQ(d->GetState(), 1);
        EXPECT_FALSE(d->btnSugestao->isEnabled());
        EXPECT_FALSE(d->EDT_TCAM_REGRA_PK->isEnabled());
    });
}

TEST_F(ManCampanhaDescontoTest, RulesGroupsCodesAndAFailedInsert)
{
    onRules([&](TManCampanhaRegra *d) {
        EXPECT_EQ(d->LBL_CODIGO_CAMPANHA->text() + QLatin1Char('|') +
                      d->LBL_TITULO_CAMPANHA->text(),
                  QStringLiteral("900|NATAL"));
        EXPECT_FALSE(d->FEditButton->isEnabled());
        EXPECT_FALSE(d->btnSugestao->isEnabled());
        // One attempt to store a rule. An empty `code` means pressing the suggestion button, an
        // empty `group` means leaving the group alone, and `confirm` tells whether the attempt
        // gets as far as the confirmation question. A message of "*" marks the case where another
        // session takes the code in between.
        struct Rule
        {
            QString code, qty, value, kind, kindValue, newGroup, group;
            bool confirm;
            QString message; // shown instead of storing
        };
        // The order matters, since each step relies on the groups left by those before it. Code 50
        // is taken by campaign 902, so codes are unique across campaigns and the suggestion
        // becomes 51. Rule 51 founds group 1, 52 joins it, 53 opens group 2, and from then on 54
        // has to name its group.
        const Rule steps[] = {
            // Another campaign's code.
            {QStringLiteral("50"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("1"), QStringLiteral("0"), QString(), false,
             QStringLiteral("O código informado já existe. Informe outro.")},
            // The first rule: group 1; the suggested code; thousands separators.
            {QString(), QStringLiteral("2"), QStringLiteral("1.234,56"), QStringLiteral("1"),
             QStringLiteral("4"), QStringLiteral("0"), QString(), true, QString()},
            // One group: joins it.
            {QStringLiteral("52"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"),
             QStringLiteral("ELE"), QStringLiteral("0"), QString(), true, QString()},
            // A new group.
            {QStringLiteral("53"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("3"),
             QStringLiteral("1"), QStringLiteral("1"), QString(), true, QString()},
            // Two groups: the group must be typed.
            {QStringLiteral("54"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1"),
             QStringLiteral("P"), QStringLiteral("0"), QString(), false, SObrigatorio},
            {QStringLiteral("54"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1"),
             QStringLiteral("P"), QStringLiteral("0"), QStringLiteral("2"), true, QString()},
            // Another session takes the code while the question is shown: the error is shown and
            // the row stays in insert.
            {QStringLiteral("55"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1"),
             QStringLiteral("1"), QStringLiteral("1"), QString(), true, QStringLiteral("*")},
        };
        for (const Rule &r : steps) {
            SCOPED_TRACE(r.code.toStdString());
            // A refused attempt leaves the form inserting, and the next step then types over the
            // same row. A new row is started after a stored rule, or for the first step.
            if (d->GetState() != 3)
                click(d->FNewButton);
            ASSERT_EQ(d->GetState(), 3);
            EXPECT_TRUE(d->btnSugestao->isEnabled());
            if (r.code.isEmpty())
                click(d->btnSugestao);
            else
                typeInto(d->EDT_TCAM_REGRA_PK, r.code);
            typeInto(d->EDT_TCAM_QTD_MINIMA, r.qty);
            typeInto(d->EDT_TCAM_VALOR_MINIMO, r.value);
            typeInto(d->EDT_TCAM_TIPO, r.kind);
            // The kind decides which of the three value editors is shown, so it is typed before
            // the value. The casts give the branches of the conditional one common type.
            QWidget *value = r.kind == QLatin1String("1")   ? (QWidget *)d->EDT_TCAM_VALOR_TIPO_A
                             : r.kind == QLatin1String("2") ? (QWidget *)d->EDT_TCAM_VALOR_TIPO_B
                                                            : (QWidget *)d->EDT_TCAM_VALOR_TIPO_C;
            EXPECT_TRUE(value->isVisible());
            typeInto(value, r.kindValue);
            typeInto(d->EDT_NOVO_GRUPO, r.newGroup);
            if (!r.group.isEmpty()) {
                EXPECT_TRUE(d->PNL_GRUPO->isVisible());
                typeInto(d->EDT_GRUPO_REGRA, r.group);
            }
            const qsizetype shown = presenter->records().size();
            if (r.message == QLatin1String("*")) {
                // The handler runs while the question is open, after the form's own check has let
                // code 55 through. The rival insert therefore makes the database refuse the row, a
                // path that the first step with code 50 doesn't reach. The "&" is removed because
                // button texts carry their shortcut mark.
                presenter->push([](QWidget &question) {
                    ShellSql(QStringLiteral("INSERT INTO tcam_regra VALUES (902, 55, 1, 1, '1', "
                                            "'1', 1)"));
                    for (QAbstractButton *b : question.findChildren<QAbstractButton *>())
                        if (b->text().remove(QLatin1Char('&')) == QLatin1String("Sim")) {
                            b->click();
                            break;
                        }
                });
            } else if (r.confirm) {
                presenter->answer(QStringLiteral("Sim"));
            }
            click(d->FApplyButton);
            if (r.message.isEmpty()) {
                EXPECT_EQ(d->GetState(), 1);
                EXPECT_EQ(texts().mid(shown),
                          QStringList{QStringLiteral("Os dados estão corretos ?")});
            } else {
                EXPECT_EQ(d->GetState(), 3);
                if (r.message != QLatin1String("*"))
                    EXPECT_EQ(texts().last(), r.message);
                else {
                    const QStringList shownTexts = texts().mid(shown);
                    ASSERT_EQ(shownTexts.size(), 2);
                    // The database's refusal of the same rule, named as the field's.
                    EXPECT_EQ(shownTexts.last(), DBValidTexts().SUnique)
                        << shownTexts.last().toStdString();
                }
            }
        }
        // The typed "1.234,56" is stored as 1234.56, which shows that the point was read as the
        // thousands separator and the comma as the decimal one. Rules 50 and 55 are absent because
        // those attempts were refused.
        EXPECT_EQ(rules(), QStringLiteral("51:2:1234.56:1:4:1,52:0:0.00:2:ELE:1,"
                                          "53:1:5.00:3:1:2,54:1:5.00:1:P:2"));
        // The last step ended in a refusal, so the form is still inserting and must be cancelled
        // before a rule can be located and deleted.
        presenter->answer(QStringLiteral("Sim"));
        click(d->FCancelButton);
        EXPECT_EQ(d->GetState(), 1);
        EXPECT_EQ(d->FQD_->RecordCount(), 4);

        ASSERT_TRUE(d->FQD_->Locate(QStringLiteral("TCAM_REGRA_PK"), 53));
        presenter->answer(QStringLiteral("Sim"));
        click(d->FDeleteButton);
        EXPECT_EQ(d->FQD_->RecordCount(), 3);
    });
    // Rule 54 keeps group 2 although rule 53, which opened that group, is gone: a delete doesn't
    // renumber the groups.
    EXPECT_EQ(rules(), QStringLiteral("51:2:1234.56:1:4:1,52:0:0.00:2:ELE:1,54:1:5.00:1:P:2"));
}
