/*
 * Exercises a parameter form that keeps one row per unit, from opening through insert, edit,
 * cancel and close. A user with several units picks one on a search panel, while a user with a
 * single unit goes straight to that unit's row. A unit without a row puts the form into insert
 * mode. The fixture rebuilds the table contents before each test, and the helpers read rows and
 * audit entries back as short strings. Answers are queued on the presenter before the action that
 * asks.
 */
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_man_param_form.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// A parameter form over tpar_teste: one row per unit, audit as object "PARAM".
struct ParamForm : TTPLManParamForm
{
    TNDBEdit *EDT_VALOR;

    explicit ParamForm(QWidget *owner = nullptr) : TTPLManParamForm(owner)
    {
        setWindowTitle(QStringLiteral("Parametros"));
        // The :U parameter receives the unit number when SearchRecord opens the query, so the
        // result has at most one row.
        FQM_->SetSQL(QStringLiteral("SELECT TPAR_UNIDADE_PK, TPAR_VALOR FROM TPAR_TESTE "
                                    "WHERE TPAR_UNIDADE_PK = :U"));
        for (const char *name : {"TPAR_UNIDADE_PK", "TPAR_VALOR"})
            FQM_->AddField(QLatin1String(name), TNFieldType::Integer)
                ->SetOrigin(QStringLiteral("TPAR_TESTE.") + QLatin1String(name));
        FUpdateQM.InsertSQL =
            QStringLiteral("INSERT INTO tpar_teste VALUES (:TPAR_UNIDADE_PK, :TPAR_VALOR)");
        FUpdateQM.ModifySQL = QStringLiteral("UPDATE tpar_teste SET tpar_valor = :TPAR_VALOR "
                                             "WHERE tpar_unidade_pk = :OLD_TPAR_UNIDADE_PK");
        // A new row takes its key from the unit edit, so that edit must hold the unit before the
        // insert starts. Text that is not a number would give key 0.
        FQM_->OnNewRecord = [this](TNQuery &q) {
            q.FieldByName(QStringLiteral("TPAR_UNIDADE_PK"))->SetValue(FEditUnit->Text().toInt());
        };
        EDT_VALOR = new TNDBEdit(FScrollBox0->widget());
        EDT_VALOR->setObjectName(QStringLiteral("EDT_VALOR"));
        EDT_VALOR->SetDataSet(FQM_);
        EDT_VALOR->SetDataField(QStringLiteral("TPAR_VALOR"));
        FScrollBox0->widget()->layout()->addWidget(EDT_VALOR);
        resize(500, 300);
    }
    // Runs the template's own search step first, then loads the row of the unit in FEditUnit. An
    // empty result is normal and leads to an insert.
    void SearchRecord() override
    {
        TTPLManParamForm::SearchRecord();
        OpenQuery(*FQM_, FEditUnit->Text().toInt(), RaiseOpenError);
    }
    // Supplies the object and module only; the record code in the audit, the unit number, is not
    // set here.
    bool FillAuditInfo(TArchLogInfo &info) override
    {
        info.ObjectText = QStringLiteral("PARAM");
        info.Module = QStringLiteral("TESTE");
        return true;
    }
};

// Activates the window explicitly and then drains pending events, so that focus and key presses
// reach the form's edits.
void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Selects the old text first so that typing replaces it: with 10 in the field, "15" gives 15 and
// not 1015.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

class TemplateParamForm : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The table outlives a test, so it is created only when absent and emptied each time.
        // Every test starts with unit 1 holding 10, and the check on tpar_valor gives a way to
        // make the database refuse a save.
        ShellSql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tpar_teste (tpar_unidade_pk integer PRIMARY KEY, "
            "tpar_valor integer CHECK (tpar_valor > 0));"
            "GRANT INSERT, UPDATE, DELETE ON tpar_teste TO zemora_app;"
            "TRUNCATE tpar_teste, tsys_usuario_audit;"
            "INSERT INTO tpar_teste VALUES (1, 10);"));
    }
    std::unique_ptr<ParamForm> paramForm()
    {
        // No menu item: the unit access is the user's link to the unit.
        std::unique_ptr<ParamForm> form(NewForm<ParamForm>());
        showActive(*form);
        return form;
    }
    void loginMultiUnit()
    {
        MakeShellUser(701, QStringLiteral("teste2"), {1, 2});
        // A failed ASSERT leaves only this helper; the calling test would carry on.
        ASSERT_TRUE(LoginAs(701, 1));
    }
    void searchUnit(ParamForm &form, int unit)
    {
        showActive(form);
        typeInto(form.FEditUnit, QString::number(unit));
        QTest::keyClick(form.FEditUnit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Gives unit:value pairs in unit order, such as "1:15". With no rows string_agg yields NULL,
    // which the tests compare with an empty QString.
    static QString rows()
    {
        return ShellValue(
            QStringLiteral("SELECT string_agg(tpar_unidade_pk || ':' || tpar_valor, ',' ORDER BY "
                           "tpar_unidade_pk) FROM tpar_teste"));
    }
    static QString audits()
    {
        // Sorted by time, with ctid, the row's physical position, deciding between entries that
        // carry the same timestamp.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_tipo || ',' || tsys_codigo || ',' || tsys_objeto, ';' "
            "ORDER BY tsys_data_hora, ctid) FROM tsys_usuario_audit"));
    }
    QString lastText() const
    {
        // Guards the empty list, because calling last() on one is not allowed.
        return presenter->records().isEmpty() ? QString() : presenter->records().last().text;
    }
};
} // namespace

TEST_F(TemplateParamForm, MultiUnitUserSearchesInsertsCancelsAndSavesWithEnter)
{
    loginMultiUnit();
    auto form = paramForm();
    EXPECT_TRUE(form->FUnitPanel->isVisible());
    EXPECT_FALSE(form->FDetailClientPanel->isVisible());
    // Unit 2 has no row: inserting at once; cancel goes back to the search panel.
    searchUnit(*form, 2);
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Incluindo"));
    EXPECT_EQ(form->FUnitNameLabel->text(), QStringLiteral("02 - LOJA 2 LTDA"));
    EXPECT_FALSE(form->FSearchButton->isEnabled());
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    EXPECT_EQ(lastText(), QStringLiteral("Esta transação será cancelada. Deseja continuar?"));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("ATENÇÃO"));
    // State 0 goes with the search panel; the same value is expected after the refused close at
    // the end.
    EXPECT_EQ(form->GetState(), 0);
    EXPECT_TRUE(form->FSearchPanel->isVisible());
    EXPECT_FALSE(form->FDetailClientPanel->isVisible());
    // Unit 1's row: browse, edit, Enter on the only field of the only page asks and saves.
    searchUnit(*form, 1);
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Consultando"));
    EXPECT_TRUE(form->FSearchButton->isEnabled());
    EXPECT_FALSE(form->FPrevButton->isEnabled()) << "one page";
    click(form->FEditButton);
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Editando"));
    typeInto(form->EDT_VALOR, QStringLiteral("15"));
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->EDT_VALOR, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(lastText(), QStringLiteral("Os dados estão corretos?"));
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Consultando"));
    // Unit 2 does not appear, so the cancelled insert wrote nothing, and the audit below holds
    // only the change to unit 1.
    EXPECT_EQ(rows(), QStringLiteral("1:15"));
    EXPECT_EQ(audits(), QStringLiteral("A,1,PARAM")) << "the unit id is the audit's code";
    // Closing from browse sends a multi-unit user back to search.
    bool canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(form->FSearchPanel->isVisible());
    EXPECT_EQ(form->GetState(), 0);
}

TEST_F(TemplateParamForm, SingleUnitUserInsertRetriedAfterARefusalIsAuditedAsInsert)
{
    // Removes the row that SetUp inserted, so the form finds nothing for the user's unit and
    // starts an insert.
    ShellSql(QStringLiteral("DELETE FROM tpar_teste"));
    auto form = paramForm();
    EXPECT_FALSE(form->FUnitPanel->isVisible());
    EXPECT_FALSE(form->FSearchButton->isEnabled());
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Incluindo"))
        << "straight to the user's unit, which has no row";
    // Refused by the table's check: the row is still being inserted.
    typeInto(form->EDT_VALOR, QStringLiteral("0"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Incluindo"));
    EXPECT_EQ(rows(), QString());
    typeInto(form->EDT_VALOR, QStringLiteral("7"));
    // The retry asks again, so it needs an answer of its own.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Consultando"));
    EXPECT_FALSE(form->FSearchButton->isEnabled());
    EXPECT_EQ(rows(), QStringLiteral("1:7"));
    EXPECT_EQ(audits(), QStringLiteral("I,1,PARAM")) << "the retried insert is audited 'I'";
    // From browse a single-unit user may close.
    bool canClose = false;
    form->QueryClose(form.get(), canClose);
    EXPECT_TRUE(canClose);
}

TEST_F(TemplateParamForm, SingleUnitUserCancellingTheNewRowClosesTheForm)
{
    ShellSql(QStringLiteral("DELETE FROM tpar_teste"));
    auto form = paramForm();
    ASSERT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Incluindo"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    // With a single unit there is no search panel to return to, so the cancel closes the form,
    // unlike in the multi-unit test.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rows(), QString());
}
