/*
 * Checks the detail templates from both sides: a cached grid detail whose rows reach the database
 * with its master's apply, and fixed detail forms, plain and paged, that write a row as soon as it
 * is applied. Small forms bind queries, update statements and edits to the template's members, and
 * the fixtures seed the tables they read. A test queues a step with the presenter and then calls
 * OpenDetail, which runs the step while the detail is shown. Steps gather status texts, button
 * states and counts, which are compared after the window has closed together with the stored rows
 * read back by SQL. Answers to questions are queued before the click that asks them.
 */
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_detail_fixed_form.h"
#include "shell/templates/tpl_detail_fixed_page_form.h"
#include "shell/templates/tpl_detail_grid_form.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_man_page_form.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// PrintTo(QString) is defined by the maintenance tests of this binary.
void PrintTo(const QString &text, std::ostream *os);

namespace {
// The messages are matched literally against the presenter's records, accents included.
const QString SValueExists =
    QStringLiteral("O código que você está tentando inserir na seleção já existe.");
const QString SGridCannotDelete = QStringLiteral("Este ítem não pode ser excluído.");
const QString SNotFound =
    QStringLiteral("Não foi possivel abrir a manutenção. Nenhum registro encontrado.");

void showActive(QWidget &form)
{
    // Focus checks and key presses need an active window in Qt, and processing the events lets a
    // pending activation take effect before the caller goes on.
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

void click(QAbstractButton *button)
{
    // The events are processed after the click, so that work the handler has queued is done before
    // the caller reads the result.
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// The enabled state of New, Edit, Delete, Cancel and Apply as "NEDCA", "-" for a button off.
template <class Form> QString buttons(const Form &form)
{
    // The position in the list is the position in the text: "NED--" is a detail in browse with
    // rows, "---CA" one with a row under change.
    const std::pair<QAbstractButton *, char> list[] = {{form.FNewButton, 'N'},
                                                       {form.FEditButton, 'E'},
                                                       {form.FDeleteButton, 'D'},
                                                       {form.FCancelButton, 'C'},
                                                       {form.FApplyButton, 'A'}};
    QString text;
    for (const auto &[button, letter] : list)
        text += QLatin1Char(button->isEnabled() ? letter : '-');
    return text;
}

// Makes the record panel of `box` taller than the form, then types PageDown, PageDown, PageUp
// and Ctrl+Home into `edit`: the panel's position after each key, and whether `edit` kept the
// focus.
QStringList scrollSteps(QScrollArea *box, QWidget *edit)
{
    // The filler belongs to the panel and stays there, so a form should go through this once per
    // test. 2000 pixels exceed the 400 the test forms are high.
    auto *filler = new QWidget(box->widget());
    filler->setMinimumHeight(2000);
    box->widget()->layout()->addWidget(filler);
    filler->show(); // added to a shown panel
    QCoreApplication::processEvents();
    QStringList seen;
    // Without enough range the positions would be cut off by the end of the bar. Returning a
    // sentence instead makes the comparison fail with the reason in its output.
    if (box->verticalScrollBar()->maximum() < 100)
        return {QStringLiteral("the record panel does not scroll")};
    // With a step of 5 the keys lead to 5, 10, 5 and 0: down twice, up once, then to the top.
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_PageDown, Qt::NoModifier},
                                                          {Qt::Key_PageDown, Qt::NoModifier},
                                                          {Qt::Key_PageUp, Qt::NoModifier},
                                                          {Qt::Key_Home, Qt::ControlModifier}};
    for (const auto &[key, modifiers] : keys) {
        // The keys go to the edit and not to the scroll area, so the form has to pick them up from
        // a focused record control.
        QTest::keyClick(edit, Qt::Key(key), modifiers);
        seen << QString::number(box->verticalScrollBar()->value());
    }
    seen << (edit->hasFocus() ? QStringLiteral("focus kept") : QStringLiteral("focus moved"));
    return seen;
}

// On a detail's rows in browse: its buttons, Enter on its grid (edit) and the buttons then, the
// scroll steps typed into `edit`, Cancel and the buttons then.
template <class Form> QStringList browseEditCancel(Form &form, QWidget *edit)
{
    // Needs a detail in browse with at least one row. The result has eight entries: the buttons,
    // the buttons in edit, four scroll positions, the focus and the buttons after Cancel.
    QStringList seen{buttons(form)};
    QTest::keyClick(form.FGrid, Qt::Key_Return);
    seen << buttons(form) << scrollSteps(form.FManScrollBox, edit);
    click(form.FCancelButton);
    seen << buttons(form);
    return seen;
}

// The cached grid detail of the tests: rows of tdet_item (master key, code, value, unit), key 0
// the master key and the code, the duplicate guard on.
struct ItemsDetail : TTPLDetailGridForm
{
    TNDBEdit *EDT_CODIGO;
    TNDBEdit *EDT_VALOR;

    explicit ItemsDetail(QWidget *owner = nullptr) : TTPLDetailGridForm(owner)
    {
        // FK receives the master's key. Sorting by code makes the first row predictable: for
        // master 1 it is code 10, the row the tests edit.
        FQD_->SetSQL(QStringLiteral(
            "SELECT TDET_MESTRE_FK, TDET_CODIGO, TDET_VALOR, TDET_UNIDADE_FK FROM TDET_ITEM "
            "WHERE TDET_MESTRE_FK = :FK ORDER BY TDET_CODIGO"));
        // The origin uses the same TABLE.FIELD form as the key list below, which is how a key
        // entry can be related to a field of the query.
        for (const char *name : {"TDET_MESTRE_FK", "TDET_CODIGO", "TDET_VALOR", "TDET_UNIDADE_FK"})
            FQD_->AddField(QLatin1String(name), TNFieldType::Integer)
                ->SetOrigin(QStringLiteral("TDET_ITEM.") + QLatin1String(name));
        FUpdateQD.InsertSQL = QStringLiteral(
            "INSERT INTO tdet_item (tdet_mestre_fk, tdet_codigo, tdet_valor, tdet_unidade_fk) "
            "VALUES (:TDET_MESTRE_FK, :TDET_CODIGO, :TDET_VALOR, :TDET_UNIDADE_FK)");
        // The code can itself be edited, so the row is looked up by its OLD_ values: after a
        // change from 10 to 11 the stored row is still the one with 10.
        FUpdateQD.ModifySQL = QStringLiteral(
            "UPDATE tdet_item SET tdet_codigo = :TDET_CODIGO, tdet_valor = :TDET_VALOR "
            "WHERE tdet_mestre_fk = :OLD_TDET_MESTRE_FK AND tdet_codigo = :OLD_TDET_CODIGO");
        FUpdateQD.DeleteSQL =
            QStringLiteral("DELETE FROM tdet_item WHERE tdet_mestre_fk = :OLD_TDET_MESTRE_FK "
                           "AND tdet_codigo = :OLD_TDET_CODIGO");
        // One key made of two columns. The same code may therefore appear under different masters,
        // while within one master it must be unique.
        FKD->KeyList().Strings() = {
            QStringLiteral("0=TDET_ITEM.TDET_MESTRE_FK:TDET_ITEM.TDET_CODIGO")};
        QWidget *record = FManScrollBox->widget();
        // The edits are children of the scroll box's inner widget and enter its layout in this
        // order, which makes EDT_CODIGO the first record edit that Enter on the grid should reach.
        EDT_CODIGO = new TNDBEdit(record);
        EDT_CODIGO->setObjectName(QStringLiteral("EDT_CODIGO"));
        EDT_CODIGO->SetDataSet(FQD_);
        EDT_CODIGO->SetDataField(QStringLiteral("TDET_CODIGO"));
        EDT_VALOR = new TNDBEdit(record);
        EDT_VALOR->setObjectName(QStringLiteral("EDT_VALOR"));
        EDT_VALOR->SetDataSet(FQD_);
        EDT_VALOR->SetDataField(QStringLiteral("TDET_VALOR"));
        record->layout()->addWidget(EDT_CODIGO);
        record->layout()->addWidget(EDT_VALOR);
        // Ties the template's unit edit to the rows, which is how a single-unit user's unit gets
        // into a new row without being typed.
        FManEditUnit->SetDataSet(FQD_);
        FManEditUnit->SetDataField(QStringLiteral("TDET_UNIDADE_FK"));
        resize(500, 400);
    }
    void NFormCreate() override
    {
        // The setting is made after the base has run, so that nothing the base does to the
        // settings can undo it.
        TTPLDetailGridForm::NFormCreate();
        Settings.DuplicateCheck = true;
    }
};

// The paged master: tdet_mestre, key generated, its grid detail created at creation.
struct MasterForm : TTPLManPageForm
{
    TNDBEdit *EDT_NOME;
    // Null until NFormCreate has run, so openDetail may be used only on a form created through the
    // fixture.
    ItemsDetail *detail = nullptr;

    explicit MasterForm(QWidget *owner = nullptr) : TTPLManPageForm(owner)
    {
        FQM_->SetSQL(QStringLiteral("SELECT TDET_MESTRE_PK, TDET_NOME FROM TDET_MESTRE "
                                    "WHERE TDET_MESTRE_PK = :PK"));
        FQM_->AddField(QStringLiteral("TDET_MESTRE_PK"), TNFieldType::Integer)
            ->SetOrigin(QStringLiteral("TDET_MESTRE.TDET_MESTRE_PK"));
        FQM_->AddField(QStringLiteral("TDET_NOME"), TNFieldType::String, 40)
            ->SetOrigin(QStringLiteral("TDET_MESTRE.TDET_NOME"));
        // The values follow the column order of the table, key first; that key is generated, as no
        // edit on this form is bound to it.
        FUpdateQM.InsertSQL = QStringLiteral("INSERT INTO tdet_mestre VALUES (:TDET_MESTRE_PK, "
                                             ":TDET_NOME)");
        FUpdateQM.ModifySQL = QStringLiteral("UPDATE tdet_mestre SET tdet_nome = :TDET_NOME "
                                             "WHERE tdet_mestre_pk = :OLD_TDET_MESTRE_PK");
        FKM->KeyList().Strings() = {QStringLiteral("0=TDET_MESTRE.TDET_MESTRE_PK")};
        EDT_NOME = new TNDBEdit(FScrollBox0->widget());
        EDT_NOME->setObjectName(QStringLiteral("EDT_NOME"));
        EDT_NOME->SetDataSet(FQM_);
        EDT_NOME->SetDataField(QStringLiteral("TDET_NOME"));
        FScrollBox0->widget()->layout()->addWidget(EDT_NOME);
        resize(600, 400);
    }
    void NFormCreate() override
    {
        TTPLManPageForm::NFormCreate();
        // Hands over the pointer member for CreateDetail to fill. The detail is made once and
        // reused, which lets a test open it repeatedly.
        CreateDetail(detail);
    }
    void open(int pk) { OpenQuery(*FQM_, pk); }
    // Opens the detail for the current master; `step` runs while it is shown.
    void openDetail(const std::function<void(ItemsDetail &)> &step,
                    Zemora::ScriptedPresenter &presenter)
    {
        // The step is copied into the queued function, as that function is stored before it runs.
        // The window is activated first, because the steps type and check the focus.
        presenter.push([this, step](QWidget &w) {
            showActive(w);
            step(*detail);
        });
        // The key is read from the master's current record, so a master that is being inserted
        // passes whatever key it has at that moment.
        detail->OpenDetail(FQM_->FieldByName(QStringLiteral("TDET_MESTRE_PK"))->Value(), {});
    }
};

// Seeds one master for each situation the tests need, and reads the stored rows back as one line
// of text.
class TemplateDetailForm : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Both tables are truncated in one statement, since PostgreSQL refuses to truncate a table
        // that another one references. Master 1 gets two rows, master 2 a single one and master 3
        // none, and the audit table is emptied with them.
        ShellSql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tdet_mestre (tdet_mestre_pk integer PRIMARY KEY, "
            "tdet_nome varchar(40));"
            "CREATE TABLE IF NOT EXISTS tdet_item (tdet_mestre_fk integer NOT NULL "
            "REFERENCES tdet_mestre, tdet_codigo integer NOT NULL, tdet_valor integer, "
            "tdet_unidade_fk integer, PRIMARY KEY (tdet_mestre_fk, tdet_codigo));"
            "GRANT INSERT, UPDATE, DELETE ON tdet_mestre, tdet_item TO zemora_app;"
            "TRUNCATE tdet_mestre, tdet_item, tsys_usuario_audit;"
            "INSERT INTO tdet_mestre VALUES (1, 'Com itens'), (2, 'Um item'), (3, 'Sem itens');"
            "INSERT INTO tdet_item VALUES (1, 10, 100, 1), (1, 20, 200, 1), (2, 30, 300, 1);"));
    }
    std::unique_ptr<MasterForm> master()
    {
        // The form id is static, so it is set just for this creation and cleared again before
        // another form is made.
        TNForm::InitializeInternalFormID(QStringLiteral("MG_TESTE_DETALHE_"));
        std::unique_ptr<MasterForm> form(NewForm<MasterForm>());
        TNForm::InitializeInternalFormID(QString());
        showActive(*form);
        return form;
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
    static QString items()
    {
        // A row reads master:code:value:unit, as in 1:10:100:1, and an empty table gives "-". A
        // null in one of the columns turns its whole entry into null, which string_agg skips, so a
        // row saved without a unit would vanish from the text and fail the comparison.
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tdet_mestre_fk || ':' || tdet_codigo || ':' || "
            "tdet_valor || ':' || tdet_unidade_fk, ',' ORDER BY tdet_mestre_fk, tdet_codigo), "
            "'-') FROM tdet_item"));
    }
    // Types a row into the record panel and applies it (answering the question).
    void typeRow(ItemsDetail &d, int code, int value)
    {
        // The detail must already be inserting or editing. Selecting first makes the typing
        // replace what a refused attempt left in the edits.
        d.EDT_CODIGO->setFocus();
        d.EDT_CODIGO->selectAll();
        QTest::keyClicks(d.EDT_CODIGO, QString::number(code));
        d.EDT_VALOR->setFocus();
        d.EDT_VALOR->selectAll();
        QTest::keyClicks(d.EDT_VALOR, QString::number(value));
        // Queued before the click, since the question is asked and answered inside it.
        presenter->answer(QStringLiteral("Sim"));
        click(d.FApplyButton);
    }
};
} // namespace

TEST_F(TemplateDetailForm, InsertedMasterWritesItsCachedRowsOnlyWithItsApply)
{
    auto form = master();
    // The master itself is new here, so its key is not stored yet when the detail rows are typed.
    click(form->FNewButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Novo"));
    QString opened, afterFirst;
    form->openDetail(
        [&](ItemsDetail &d) {
            // Read as soon as the detail is shown: it has no rows, so it must already be inserting
            // without a click on New.
            opened = d.FStatusValueLabel->text();
            // The cached detail says "Aplicar" because it writes nothing itself; the fixed detail,
            // which saves at once, is labelled "Gravar".
            EXPECT_EQ(d.FApplyButton->text(), QStringLiteral("&Aplicar"));
            EXPECT_FALSE(d.FManUnitPanel->isVisibleTo(&d)) << "single-unit user";
            // The first row needs no click on New, the second one does: after an apply this detail
            // returns to browse.
            typeRow(d, 5, 50);
            afterFirst = d.FStatusValueLabel->text();
            click(d.FNewButton);
            typeRow(d, 6, 60);
            EXPECT_EQ(d.FQD_->RecordCount(), 2);
            EXPECT_TRUE(d.FGrid->isEnabled());
        },
        *presenter);
    EXPECT_EQ(opened, QStringLiteral("Incluindo")) << "the first row starts at once";
    EXPECT_EQ(afterFirst, QStringLiteral("Consultando"));
    // Still the seeded rows, although the detail holds two applied ones. They live in its cache
    // until the master is applied.
    EXPECT_EQ(items(), QStringLiteral("1:10:100:1,1:20:200:1,2:30:300:1"))
        << "nothing written before the master's apply";
    presenter->answer(QStringLiteral("Sim"));
    // The items reference the master, so the foreign key requires the master's row to be written
    // before its cached rows.
    click(form->FApplyButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tdet_nome FROM tdet_mestre WHERE tdet_mestre_pk "
                                        "= (SELECT max(tdet_mestre_pk) FROM tdet_mestre)")),
              QStringLiteral("Novo"));
    // The new master is recognised as the highest key, the generated one lying above the seeded 1
    // to 3. Its rows therefore also sort to the end of the expected text.
    const QString pk = ShellValue(QStringLiteral("SELECT max(tdet_mestre_pk) FROM tdet_mestre"));
    EXPECT_EQ(items(),
              QStringLiteral("1:10:100:1,1:20:200:1,2:30:300:1,%1:5:50:1,%1:6:60:1").arg(pk))
        << "both rows with the new master key, the user's unit";
}

TEST_F(TemplateDetailForm, GridKeysDuplicateGuardAndMasterLink)
{
    auto form = master();
    form->open(1);
    ASSERT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Consultando"));
    // Filled inside the step and compared after the detail has closed, because the master's status
    // has to be caught while the detail is editing.
    QString masterStatus, detailStatus;
    QWidget *focusAfterEnter = nullptr;
    QStringList seen;
    form->openDetail(
        [&](ItemsDetail &d) {
            // A failed ASSERT leaves only the step function. The test goes on after openDetail,
            // which is why focusAfterEnter is checked for null again below.
            ASSERT_TRUE(d.FGrid->isEnabled());
            ASSERT_TRUE(d.FGrid->hasFocus()) << "browse focuses the grid";
            QTest::keyClick(d.FGrid, Qt::Key_Return);
            detailStatus = d.FStatusValueLabel->text();
            masterStatus = form->FStatusValueLabel->text();
            focusAfterEnter = QApplication::focusWidget();
            // The grid is locked while a row is under change, so the row cannot be swapped for
            // another one in the middle of an edit.
            EXPECT_FALSE(d.FGrid->isEnabled());
            // The key of the other row is refused, the row stays in edit.
            d.EDT_CODIGO->selectAll();
            // Row 10 is being edited and 20 is the code of the other row. The duplicate guard
            // refuses it before the confirmation, so no answer is queued.
            QTest::keyClicks(d.EDT_CODIGO, QStringLiteral("20"));
            click(d.FApplyButton);
            seen << d.FStatusValueLabel->text();
            // Its own key passes.
            d.EDT_CODIGO->setFocus();
            d.EDT_CODIGO->selectAll();
            // The guard must leave the row itself out of its search, or an edit that keeps the
            // code 10 could not be applied.
            QTest::keyClicks(d.EDT_CODIGO, QStringLiteral("10"));
            d.EDT_VALOR->setFocus();
            d.EDT_VALOR->selectAll();
            QTest::keyClicks(d.EDT_VALOR, QStringLiteral("111"));
            presenter->answer(QStringLiteral("Sim"));
            click(d.FApplyButton);
            seen << d.FStatusValueLabel->text();
            // A new row with a listed key is refused; a free one passes.
            d.FGrid->setFocus();
            // Insert on the grid does the same as the New button. The grid needs the focus first,
            // as the key would otherwise go to a record edit.
            QTest::keyClick(d.FGrid, Qt::Key_Insert);
            seen << d.FStatusValueLabel->text();
            d.EDT_CODIGO->setFocus();
            QTest::keyClicks(d.EDT_CODIGO, QStringLiteral("20"));
            // Refused, and the new row stays in insert. typeRow can therefore go straight on and
            // replace the 20 with 40.
            click(d.FApplyButton);
            typeRow(d, 40, 400);
            seen << d.FStatusValueLabel->text() << QString::number(d.FQD_->RecordCount());
        },
        *presenter);
    EXPECT_EQ(detailStatus, QStringLiteral("Editando"));
    EXPECT_EQ(masterStatus, QStringLiteral("Editando")) << "the master enters edit";
    ASSERT_NE(focusAfterEnter, nullptr);
    EXPECT_EQ(focusAfterEnter->objectName(), QStringLiteral("EDT_CODIGO"))
        << "Enter is consumed: the first record edit, not one further";
    // In edit after the refused 20, in browse after the own key, then inserting, and in browse
    // again with three rows: 10, 20 and 40.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Editando"), QStringLiteral("Consultando"),
                                 QStringLiteral("Incluindo"), QStringLiteral("Consultando"),
                                 QStringLiteral("3")}));
    // One refusal while editing row 10 and one while inserting, both for the code 20.
    EXPECT_EQ(texts().count(SValueExists), 2);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    // The master's apply sends the cached update and the cached insert together: 100 has become
    // 111, and 40 arrives with the user's unit 1.
    EXPECT_EQ(items(), QStringLiteral("1:10:111:1,1:20:200:1,1:40:400:1,2:30:300:1"));
}

TEST_F(TemplateDetailForm, RefusedDeletesEmptyDetailsAndCancel)
{
    auto form = master();
    // The only row of a detail cannot be deleted (grid key Delete).
    form->open(2);
    // Starts at 0, a count the refused delete cannot produce, so the 1 compared below must come
    // from the step.
    int rows = 0;
    form->openDetail(
        [&](ItemsDetail &d) {
            d.FGrid->setFocus();
            QTest::keyClick(d.FGrid, Qt::Key_Delete);
            rows = d.FQD_->RecordCount();
        },
        *presenter);
    EXPECT_EQ(rows, 1);
    // The refusal is the last text, so no confirmation followed it: the guard acts before the
    // question.
    EXPECT_EQ(texts().last(), SGridCannotDelete);
    EXPECT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Consultando"))
        << "a refused delete leaves the master alone";

    // A stored master without rows: SNotFound, the detail is not shown.
    form->FQM_->Close();
    form->open(3);
    // No step is queued here, because the detail must not be shown. The single new record is the
    // message itself, after which OpenDetail aborts silently.
    const int shown = presenter->records().size();
    EXPECT_THROW(form->detail->OpenDetail(3, {}), SilentAbort);
    ASSERT_EQ(presenter->records().size(), shown + 1);
    EXPECT_EQ(texts().last(), SNotFound);

    // Cancelling the only new row of an empty detail closes it.
    form->FQM_->Close();
    // An unsaved master may have an empty detail, unlike the stored master 3 above, so the detail
    // opens on its first new row.
    click(form->FNewButton);
    bool visibleAfterCancel = true;
    form->openDetail(
        [&](ItemsDetail &d) {
            click(d.FCancelButton);
            // With its only row cancelled there is nothing left to show, so the detail hides
            // itself while the step is still running.
            visibleAfterCancel = d.isVisible();
        },
        *presenter);
    EXPECT_FALSE(visibleAfterCancel);
    EXPECT_EQ(form->detail->ModalResultValue(), -1);
    EXPECT_TRUE(form->detail->IsEmpty());
}

TEST_F(TemplateDetailForm, ButtonsAndScrollKeysFollowTheStateAndTheSettings)
{
    auto form = master();
    form->open(1);
    QStringList seen;
    form->openDetail(
        [&](ItemsDetail &d) {
            // A small step keeps the positions 5, 10, 5 and 0 well within the scroll range.
            d.Settings.ScrollStep = 5;
            seen = browseEditCancel(d, d.EDT_CODIGO);
            // New rows switched off: New stays off for the single-unit user.
            d.Settings.AllowNew = false;
            // The buttons are recomputed on request, so a setting changed while the form is shown
            // needs this call before its effect can be read.
            d.UpdateButtons();
            seen << buttons(d);
        },
        *presenter);
    // The eight entries of browseEditCancel come first; the ninth shows that switching New off
    // takes away just the N.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("NED--"), QStringLiteral("---CA"),
                                 QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("5"),
                                 QStringLiteral("0"), QStringLiteral("focus kept"),
                                 QStringLiteral("NED--"), QStringLiteral("-ED--")}));
}

// Closing the detail cancels the row under change; a detail with stored rows stays open.
TEST_F(TemplateDetailForm, CloseCancelsTheRowAndKeepsADetailWithRows)
{
    auto form = master();
    form->open(1);
    QStringList seen;
    form->openDetail(
        [&](ItemsDetail &d) {
            // The first row is code 10 with the value 100, which the 999 typed below must not
            // replace.
            QTest::keyClick(d.FGrid, Qt::Key_Return);
            d.EDT_VALOR->setFocus();
            d.EDT_VALOR->selectAll();
            QTest::keyClicks(d.EDT_VALOR, QStringLiteral("999"));
            // close() returns false when the form refuses to go. The chain runs from left to right
            // in C++17, so status and value are read after the close attempt.
            seen << (d.close() ? QStringLiteral("closed") : QStringLiteral("open"))
                 << d.FStatusValueLabel->text()
                 << d.FQD_->FieldByName(QStringLiteral("TDET_VALOR"))->AsString();
            // The same for an inserted row: the close drops it and leaves the two stored rows with
            // the detail in browse.
            click(d.FNewButton);
            seen << (d.close() ? QStringLiteral("closed") : QStringLiteral("open"))
                 << d.FStatusValueLabel->text() << QString::number(d.FQD_->RecordCount());
        },
        *presenter);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("open"), QStringLiteral("Consultando"),
                                 QStringLiteral("100"), QStringLiteral("open"),
                                 QStringLiteral("Consultando"), QStringLiteral("2")}));
}

// Closing a detail whose only row is new cancels it and closes; the close request is over
// afterwards, so that the detail's own Cancel ends its next modal show.
TEST_F(TemplateDetailForm, CloseOfTheOnlyNewRowClosesTheDetail)
{
    auto form = master();
    click(form->FNewButton);
    // Each flag starts with the opposite of the expected value, so a step that did not run cannot
    // pass unnoticed.
    bool closed = false, visibleAfterClose = true, visibleAfterCancel = true;
    QString status;
    form->openDetail(
        [&](ItemsDetail &d) {
            // The only row is the new one, so cancelling it empties the detail and this time the
            // close goes through.
            closed = d.close();
            visibleAfterClose = d.isVisible();
        },
        *presenter);
    // The same detail object opens a second time for the master that is still being inserted.
    // Something left over from the first close would show here as a detail that does not start a
    // row or does not react to Cancel.
    form->openDetail(
        [&](ItemsDetail &d) {
            status = d.FStatusValueLabel->text();
            click(d.FCancelButton);
            visibleAfterCancel = d.isVisible();
        },
        *presenter);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(visibleAfterClose);
    EXPECT_EQ(status, QStringLiteral("Incluindo")) << "reopened on a new row";
    EXPECT_FALSE(visibleAfterCancel);
    EXPECT_TRUE(form->detail->IsEmpty());
}

namespace {
// Shown when the database refuses a delete because other rows still refer to the record.
const QString SCannotDelete =
    QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");

// A fixed detail over tfix_item: generated key, the parent key set by InitNewRecord, the unit
// filled for single-unit users, audit as object "FIXO".
struct FixedForm : TTPLDetailFixedForm
{
    TNDBEdit *EDT_PK;
    TNDBEdit *EDT_NOME;
    // Copied into ContinuousInsert by NFormCreate, so it has to be set earlier, as the constructor
    // of the derived form does.
    bool continuous = false;
    // The parent key InitNewRecord last received, kept so that a test can compare it with the key
    // given to OpenDetail.
    QVariant initKey;

    explicit FixedForm(QWidget *owner = nullptr) : TTPLDetailFixedForm(owner)
    {
        setWindowTitle(QStringLiteral("Itens Fixos"));
        // PAI receives the parent key. The order by key decides which row is first (40) and which
        // one Last() reaches (41).
        FQD_->SetSQL(QStringLiteral("SELECT TFIX_ITEM_PK, TFIX_PAI_FK, TFIX_NOME, "
                                    "TFIX_UNIDADE_FK FROM TFIX_ITEM WHERE TFIX_PAI_FK = :PAI "
                                    "ORDER BY TFIX_ITEM_PK"));
        for (const char *name : {"TFIX_ITEM_PK", "TFIX_PAI_FK", "TFIX_UNIDADE_FK"})
            FQD_->AddField(QLatin1String(name), TNFieldType::Integer)
                ->SetOrigin(QStringLiteral("TFIX_ITEM.") + QLatin1String(name));
        FQD_->AddField(QStringLiteral("TFIX_NOME"), TNFieldType::String, 20)
            ->SetOrigin(QStringLiteral("TFIX_ITEM.TFIX_NOME"));
        FUpdateQD.InsertSQL =
            QStringLiteral("INSERT INTO tfix_item VALUES (:TFIX_ITEM_PK, :TFIX_PAI_FK, :TFIX_NOME, "
                           ":TFIX_UNIDADE_FK)");
        // Changes the name and nothing else: the parent and the unit are fixed when the row is
        // inserted.
        FUpdateQD.ModifySQL = QStringLiteral("UPDATE tfix_item SET tfix_nome = :TFIX_NOME WHERE "
                                             "tfix_item_pk = :OLD_TFIX_ITEM_PK");
        FUpdateQD.DeleteSQL =
            QStringLiteral("DELETE FROM tfix_item WHERE tfix_item_pk = :OLD_TFIX_ITEM_PK");
        FKD_->KeyList().Strings() = {QStringLiteral("0=TFIX_ITEM.TFIX_ITEM_PK")};
        QWidget *record = FManScrollBox->widget();
        // Comes first in the layout, yet Enter on the grid is expected to focus EDT_NOME: the
        // generated key is not typed, and this edit is disabled on insert.
        EDT_PK = new TNDBEdit(record);
        EDT_PK->setObjectName(QStringLiteral("EDT_PK"));
        EDT_PK->SetDataSet(FQD_);
        EDT_PK->SetDataField(QStringLiteral("TFIX_ITEM_PK"));
        EDT_NOME = new TNDBEdit(record);
        EDT_NOME->setObjectName(QStringLiteral("EDT_NOME"));
        EDT_NOME->SetDataSet(FQD_);
        EDT_NOME->SetDataField(QStringLiteral("TFIX_NOME"));
        record->layout()->addWidget(EDT_PK);
        record->layout()->addWidget(EDT_NOME);
        FManEditUnit->SetDataSet(FQD_);
        FManEditUnit->SetDataField(QStringLiteral("TFIX_UNIDADE_FK"));
        resize(500, 400);
    }
    void NFormCreate() override
    {
        // The unit setting is made before the base call, so that the base already finds it while
        // it sets the form up. ContinuousInsert is assigned after that call, where the base can no
        // longer replace it.
        Settings().UnitScoped = true;
        TTPLDetailFixedForm::NFormCreate();
        ContinuousInsert = continuous;
    }
    void InitNewRecord(const QVariant &masterKey) override
    {
        initKey = masterKey;
        // Without the parent key the saved row would not match the WHERE of the detail's query and
        // would be gone at the next read.
        FQD_->FieldByName(QStringLiteral("TFIX_PAI_FK"))->SetValue(masterKey);
    }
    bool FillAuditInfo(TArchLogInfo &info) override
    {
        // The object text ends up in the audit row, as in "I,42,FIXO": the kind of change, the
        // generated key, then this text.
        info.ObjectText = QStringLiteral("FIXO");
        info.Module = QStringLiteral("TESTE");
        return true;
    }
};

struct ContinuousFixedForm : FixedForm
{
    // Runs before NFormCreate, which reads the flag; a test could set it too late on a form that
    // is already created.
    explicit ContinuousFixedForm(QWidget *owner = nullptr) : FixedForm(owner) { continuous = true; }
};

// The paged fixed detail over tfix_item: page A the parent key, page B the name (checked by
// ValidatePage), the unit filled through FManEditUnit_ for single-unit users.
struct PageFixedForm : TTPLDetailFixedPageForm
{
    TNDBEdit *EDT_PAI;
    TNDBEdit *EDT_NOME;
    QScrollArea *FScrollBox1;
    // Expected to stay at 0: the override is there to show that the paged form leaves BeforeApply
    // out.
    int beforeApplyCalls = 0;
    // The page indexes in the order they were validated, collected over all attempts to apply.
    QList<int> validatedPages;

    explicit PageFixedForm(QWidget *owner = nullptr) : TTPLDetailFixedPageForm(owner)
    {
        setWindowTitle(QStringLiteral("Itens Fixos Paginados"));
        FQD_->SetSQL(QStringLiteral("SELECT TFIX_ITEM_PK, TFIX_PAI_FK, TFIX_NOME, "
                                    "TFIX_UNIDADE_FK FROM TFIX_ITEM WHERE TFIX_PAI_FK = :PAI "
                                    "ORDER BY TFIX_ITEM_PK"));
        for (const char *name : {"TFIX_ITEM_PK", "TFIX_PAI_FK", "TFIX_UNIDADE_FK"})
            FQD_->AddField(QLatin1String(name), TNFieldType::Integer)
                ->SetOrigin(QStringLiteral("TFIX_ITEM.") + QLatin1String(name));
        FQD_->AddField(QStringLiteral("TFIX_NOME"), TNFieldType::String, 20)
            ->SetOrigin(QStringLiteral("TFIX_ITEM.TFIX_NOME"));
        // Just an insert statement is given, as the test of this form adds a row and neither
        // changes nor deletes one.
        FUpdateQD.InsertSQL =
            QStringLiteral("INSERT INTO tfix_item VALUES (:TFIX_ITEM_PK, :TFIX_PAI_FK, :TFIX_NOME, "
                           ":TFIX_UNIDADE_FK)");
        FKD_->KeyList().Strings() = {QStringLiteral("0=TFIX_ITEM.TFIX_ITEM_PK")};
        // The parent must already have a layout, because the edit is added to it at once.
        auto dbEdit = [this](QWidget *parent, const char *name, const char *field) {
            auto *edit = new TNDBEdit(parent);
            edit->setObjectName(QLatin1String(name));
            edit->SetDataSet(FQD_);
            edit->SetDataField(QLatin1String(field));
            parent->layout()->addWidget(edit);
            return edit;
        };
        EDT_PAI = dbEdit(FScrollBox0->widget(), "EDT_PAI", "TFIX_PAI_FK");
        // Page A comes with the template, page B is added here. It is built without a parent, and
        // addTab makes the page control its owner.
        FScrollBox1 = new TTPLScrollBox;
        FScrollBox1->setObjectName(QStringLiteral("FScrollBox1"));
        FPageControl->addTab(FScrollBox1, QStringLiteral("Página (B)"));
        // Page B was not there when the template set itself up, so its exit is bound by hand;
        // Enter in its last field is expected to apply the form.
        BindScrollBoxExit(FScrollBox1);
        EDT_NOME = dbEdit(FScrollBox1->widget(), "EDT_NOME", "TFIX_NOME");
        FManEditUnit_->SetDataSet(FQD_);
        FManEditUnit_->SetDataField(QStringLiteral("TFIX_UNIDADE_FK"));
        resize(500, 400);
    }
    void InitNewRecord(const QVariant &masterKey) override
    {
        FQD_->FieldByName(QStringLiteral("TFIX_PAI_FK"))->SetValue(masterKey);
    }
    void BeforeApply(TNQuery *) override { ++beforeApplyCalls; }
    void ValidatePage(TNQuery *dataSet, int pageIndex) override
    {
        // Noted before the check, so that a page that fails is in the list as well. Applying with
        // an empty name records 0 and then 1, where FailValidation stops the attempt.
        validatedPages << pageIndex;
        if (pageIndex == 1 &&
            dataSet->FieldByName(QStringLiteral("TFIX_NOME"))->AsString().isEmpty())
            FailValidation(EDT_NOME, QStringLiteral("Informe o nome."), SAlertHeader);
    }
    bool FillAuditInfo(TArchLogInfo &info) override
    {
        info.ObjectText = QStringLiteral("FIXO");
        info.Module = QStringLiteral("TESTE");
        return true;
    }
};

// The rows of the fixed detail: tfix_item 40 and 41 of parent 7, 41 in use.
void CreateFixedRows()
{
    // Two rows are built to be refused: the CHECK rejects the name X, and the reference to 41
    // blocks its delete. Items and references are truncated together because of the foreign key.
    // With 40 and 41 stored, the next generated key is 42.
    ShellSql(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS tfix_item (tfix_item_pk integer PRIMARY KEY, "
        "tfix_pai_fk integer, tfix_nome varchar(20) CHECK (tfix_nome <> 'X'), "
        "tfix_unidade_fk integer);"
        "CREATE TABLE IF NOT EXISTS tfix_ref (tfix_item_fk integer REFERENCES tfix_item);"
        "GRANT INSERT, UPDATE, DELETE ON tfix_item, tfix_ref TO zemora_app;"
        "TRUNCATE tfix_item, tfix_ref, tsys_usuario_audit;"
        "INSERT INTO tfix_item VALUES (40, 7, 'Quarenta', 1), (41, 7, 'Usado', 1);"
        "INSERT INTO tfix_ref VALUES (41);"));
}

// Opens fixed detail forms directly, without a master form, and reads back the stored rows and
// their audit entries.
class TemplateDetailFixedForm : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        CreateFixedRows();
    }
    template <class F = FixedForm> std::unique_ptr<F> fixedForm()
    {
        // Set just for the creation and cleared again, as the form id is static and would
        // otherwise pass to the next form.
        TNForm::InitializeInternalFormID(QStringLiteral("MG_TESTE_FIXO_"));
        std::unique_ptr<F> form(NewForm<F>());
        TNForm::InitializeInternalFormID(QString());
        form->SetModal(true); // as the parent's CreateModalForm makes it
        return form;
    }
    // Opens the form for `parent`; `step` runs while it is shown.
    template <class F> void open(F &form, int parent, const std::function<void(F &)> &step)
    {
        // The form is captured by reference and must outlive OpenDetail, inside which the step
        // runs. The step itself is copied, as it is stored first.
        presenter->push([&form, step](QWidget &w) {
            showActive(w);
            step(form);
        });
        form.OpenDetail(parent, {});
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
    static QString rows()
    {
        // A row reads key:parent:name:unit. A null in one of the parts removes the whole entry
        // from the text, so a missing parent or unit shows up as a missing row.
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tfix_item_pk || ':' || tfix_pai_fk || ':' || tfix_nome "
            "|| ':' || tfix_unidade_fk, ',' ORDER BY tfix_item_pk), '-') FROM tfix_item"));
    }
    static QString audits()
    {
        // Entries with the same timestamp are ordered by ctid, their physical position. An empty
        // audit table gives null here, which the tests compare with an empty QString.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_tipo || ',' || tsys_codigo || ',' || tsys_objeto, ';' "
            "ORDER BY tsys_data_hora, ctid) FROM tsys_usuario_audit"));
    }
    void typeName(TNDBEdit *edit, const QString &text)
    {
        // Selecting first replaces the present text, which matters when a refused name is still in
        // the edit.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};
} // namespace

TEST_F(TemplateDetailFixedForm, RowsAreSavedAtOnceWithGeneratedKeysAndAudit)
{
    auto form = fixedForm<ContinuousFixedForm>();
    QStringList seen;
    // Parent 9 has no rows, so the form opens on a new one. The template argument is spelled out
    // because a lambda cannot be used to deduce a std::function parameter.
    open<ContinuousFixedForm>(*form, 9, [&](ContinuousFixedForm &f) {
        seen << f.FStatusValueLabel->text();
        EXPECT_FALSE(f.EDT_PK->isEnabled()) << "auto-key locks the key edit on insert";
        EXPECT_EQ(f.FApplyButton->text(), QStringLiteral("Gr&avar"));
        // A row refused by the database is still being inserted, and is inserted on the retry.
        typeName(f.EDT_NOME, QStringLiteral("X"));
        // The answer confirms the save, and only then does the database refuse the X. The form
        // must stay in insert with nothing stored.
        presenter->answer(QStringLiteral("Sim"));
        click(f.FApplyButton);
        seen << f.FStatusValueLabel->text() << rows();
        typeName(f.EDT_NOME, QStringLiteral("Novo"));
        presenter->answer(QStringLiteral("Sim"));
        click(f.FApplyButton);
        // The new row being started is not counted: the 1 is the row just saved, and the status is
        // already back to inserting.
        seen << f.FStatusValueLabel->text() << QString::number(f.FQD_->RecordCount());
        // Continuous insert goes on with row after row, so Cancel is the way back to browse. The
        // saved row remains, hence the enabled grid.
        click(f.FCancelButton);
        seen << f.FStatusValueLabel->text();
        EXPECT_TRUE(f.FGrid->isEnabled());
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Incluindo"), QStringLiteral("Incluindo"),
                                 QStringLiteral("40:7:Quarenta:1,41:7:Usado:1"),
                                 QStringLiteral("Incluindo"), QStringLiteral("1"),
                                 QStringLiteral("Consultando")}))
        << "continuous insert re-reads the rows (the saved one) and starts the next row";
    EXPECT_EQ(form->initKey, QVariant(9));
    EXPECT_EQ(rows(), QStringLiteral("40:7:Quarenta:1,41:7:Usado:1,42:9:Novo:1"))
        << "committed at once with a generated key, the parent key and the user's unit";
    // One entry for two attempts: the refused insert leaves no audit, and the retry counts as an
    // insert rather than as an edit.
    EXPECT_EQ(audits(), QStringLiteral("I,42,FIXO")) << "the retried insert is audited 'I'";
}

TEST_F(TemplateDetailFixedForm, GridKeysAndARefusedDelete)
{
    auto form = fixedForm();
    QStringList seen;
    QString focusAfterEnter;
    int questionsBefore = 0;
    open<FixedForm>(*form, 7, [&](FixedForm &f) {
        ASSERT_TRUE(f.FGrid->hasFocus());
        // The row is opened by the grid key; the focus then tells whether the same Enter was also
        // handed on to the record edit, which would have moved it further.
        QTest::keyClick(f.FGrid, Qt::Key_Return);
        seen << f.FStatusValueLabel->text();
        focusAfterEnter =
            QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Back to browse, since the grid is disabled during an edit and could not take the focus
        // for the next key.
        click(f.FCancelButton);
        f.FGrid->setFocus();
        QTest::keyClick(f.FGrid, Qt::Key_Insert);
        seen << f.FStatusValueLabel->text();
        click(f.FCancelButton);
        seen << f.FStatusValueLabel->text();
        // Delete the referenced row: confirmed, refused by the database, rows re-read.
        f.FQD_->Last();
        // The last row is 41, the one tfix_ref points to, so the database refuses its delete.
        f.FGrid->setFocus();
        // Marks where the question will be recorded, so that the two checks below can address it
        // and the message after it by position.
        questionsBefore = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        QTest::keyClick(f.FGrid, Qt::Key_Delete);
        seen << QString::number(f.FQD_->RecordCount()) << f.FStatusValueLabel->text();
    });
    EXPECT_EQ(focusAfterEnter, QStringLiteral("EDT_NOME"))
        << "Enter edits and is consumed: the first record edit, not one further";
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Editando"), QStringLiteral("Incluindo"),
                                 QStringLiteral("Consultando"), QStringLiteral("2"),
                                 QStringLiteral("Consultando")}));
    // Ensures that the question and the refusal are both there before they are read by index.
    ASSERT_GE(presenter->records().size(), questionsBefore + 2);
    EXPECT_EQ(presenter->records().at(questionsBefore).text,
              QStringLiteral("Confirmar a exclusão?"));
    EXPECT_EQ(presenter->records().at(questionsBefore + 1).text, SCannotDelete);
    EXPECT_EQ(rows(), QStringLiteral("40:7:Quarenta:1,41:7:Usado:1"));
    // The delete was confirmed and then failed, so its audit entry must not survive either.
    EXPECT_EQ(audits(), QString()) << "nothing audited";
}

// The refused delete of the last row keeps that row shown (not the first one a reopen would
// bring), and Enter edits it.
TEST_F(TemplateDetailFixedForm, RefusedDeleteKeepsTheRowItTriedToDelete)
{
    auto form = fixedForm();
    QStringList seen;
    open<FixedForm>(*form, 7, [&](FixedForm &f) {
        // Starts on 41 and not on the first row: had the rows simply been reopened after the
        // refusal, 40 would be current and the difference would show.
        f.FQD_->Last();
        f.FGrid->setFocus();
        presenter->answer(QStringLiteral("Sim"));
        QTest::keyClick(f.FGrid, Qt::Key_Delete);
        // Key and name are taken from different places, the dataset and the bound edit, so both
        // have to be back on row 41.
        seen << texts().last() << f.FQD_->FieldByName(QStringLiteral("TFIX_ITEM_PK"))->AsString()
             << f.EDT_NOME->Text() << QString::number(f.FQD_->RecordCount());
        f.FGrid->setFocus();
        // Enter must edit the row that is shown: the status turns to editing and the key is still
        // 41.
        QTest::keyClick(f.FGrid, Qt::Key_Return);
        seen << f.FStatusValueLabel->text()
             << f.FQD_->FieldByName(QStringLiteral("TFIX_ITEM_PK"))->AsString();
        presenter->answer(QStringLiteral("Sim"));
        click(f.FCancelButton);
    });
    EXPECT_EQ(seen,
              (QStringList{SCannotDelete, QStringLiteral("41"), QStringLiteral("Usado"),
                           QStringLiteral("2"), QStringLiteral("Editando"), QStringLiteral("41")}));
    EXPECT_EQ(rows(), QStringLiteral("40:7:Quarenta:1,41:7:Usado:1"));
}

TEST_F(TemplateDetailFixedForm, ButtonsAndScrollKeysFollowTheStateAndTheSettings)
{
    auto form = fixedForm();
    QStringList seen;
    open<FixedForm>(*form, 7, [&](FixedForm &f) {
        // A step other than the one in the grid detail's test, giving 12, 24, 12 and 0, so a fixed
        // scroll distance cannot satisfy both.
        f.Settings().ScrollStep = 12;
        seen = browseEditCancel(f, f.EDT_NOME);
    });
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("NED--"), QStringLiteral("---CA"), QStringLiteral("12"),
                           QStringLiteral("24"), QStringLiteral("12"), QStringLiteral("0"),
                           QStringLiteral("focus kept"), QStringLiteral("NED--")}));
}

TEST_F(TemplateDetailFixedForm, CancelledFirstInsertLeavesAnEmptyDisabledGrid)
{
    auto form = fixedForm();
    QString status;
    bool gridEnabled = true;
    int shown = 0, after = 0;
    open<FixedForm>(*form, 8, [&](FixedForm &f) {
        // Parent 8 has no rows, so the form has opened on a new one. This cancel leaves it without
        // rows, yet shown and in browse.
        click(f.FCancelButton);
        status = f.FStatusValueLabel->text();
        gridEnabled = f.FGrid->isEnabled();
        shown = presenter->records().size();
        // Runs the delete action directly, as the disabled grid would not take the key. With no
        // row present it must end before the question is asked.
        f.ExecuteAction(3);
        after = presenter->records().size();
    });
    EXPECT_EQ(status, QStringLiteral("Consultando"));
    EXPECT_FALSE(gridEnabled);
    EXPECT_EQ(after, shown) << "Delete on no rows asks nothing";
}

TEST_F(TemplateDetailFixedForm, PagedVariantValidatesPagesAndAppliesFromTheLastPage)
{
    // One form goes through a refused apply, a page change by Enter and an apply by Enter, all
    // within the same insert.
    auto form = fixedForm<PageFixedForm>();
    QStringList seen;
    QString focusAfterPageA, focusAfterRefusal;
    int pageAfterRefusal = -1;
    QList<int> validatedOnRefusal;
    open<PageFixedForm>(*form, 9, [&](PageFixedForm &f) {
        seen << f.FStatusValueLabel->text() << QString::number(f.FPageControl->currentIndex());
        // The pages take the place of the single record panel, which therefore stays hidden.
        EXPECT_FALSE(f.FManScrollBox->isVisible());
        EXPECT_FALSE(f.FManUnitPanel_->isVisibleTo(&f)) << "single-unit user";
        EXPECT_TRUE(f.FNextButton->isEnabled()) << "two pages";
        // Page B's check fails: its page is shown with its control focused, nothing written.
        click(f.FApplyButton);
        // Copied now, because the successful apply further down adds to the same list.
        validatedOnRefusal = f.validatedPages;
        pageAfterRefusal = f.FPageControl->currentIndex();
        // Read through the name so that a null focus widget gives an empty string and a failed
        // comparison, not a crash.
        focusAfterRefusal =
            QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // The refusal came from ValidatePage, before any write: the status is unchanged and the
        // two seeded rows are the whole table.
        seen << f.FStatusValueLabel->text() << rows();
        // Enter leaving page A moves to page B.
        f.FPageControl->setCurrentIndex(0);
        // EDT_PAI is the one edit on page A, so Enter in it leaves the page and has to arrive at
        // the first edit of page B.
        f.EDT_PAI->setFocus();
        QTest::keyClick(f.EDT_PAI, Qt::Key_Return);
        // The page change may be finished by a queued event, so the focus is read only after the
        // events have been processed.
        QCoreApplication::processEvents();
        focusAfterPageA =
            QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Enter on the last field of the last page applies.
        typeName(f.EDT_NOME, QStringLiteral("Paginado"));
        presenter->answer(QStringLiteral("Sim"));
        // No button is clicked: on the last page, Enter in the last field leads to the
        // confirmation, whose answer is queued above.
        QTest::keyClick(f.EDT_NOME, Qt::Key_Return);
        QCoreApplication::processEvents();
        seen << f.FStatusValueLabel->text();
    });
    EXPECT_EQ(focusAfterPageA, QStringLiteral("EDT_NOME"));
    EXPECT_EQ(validatedOnRefusal, (QList<int>{0, 1}));
    EXPECT_EQ(pageAfterRefusal, 1);
    EXPECT_EQ(focusAfterRefusal, QStringLiteral("EDT_NOME"));
    EXPECT_TRUE(texts().contains(QStringLiteral("Informe o nome.")));
    EXPECT_TRUE(texts().contains(QStringLiteral("Os dados estão corretos?")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Incluindo"), QStringLiteral("0"),
                                 QStringLiteral("Incluindo"),
                                 QStringLiteral("40:7:Quarenta:1,41:7:Usado:1"),
                                 QStringLiteral("Consultando")}));
    EXPECT_EQ(form->beforeApplyCalls, 0) << "the paged variant never calls BeforeApply";
    EXPECT_EQ(rows(), QStringLiteral("40:7:Quarenta:1,41:7:Usado:1,42:9:Paginado:1"))
        << "the single-unit user's unit came through FManEditUnit_";
    EXPECT_EQ(audits(), QStringLiteral("I,42,FIXO"));
}

// Needs no form and no database: it builds two header lines into bare panels and looks at the
// resulting layouts.
TEST(TemplateDetailHeader, LinesStackCaptionsBesideTheirValues)
{
    TNPanel info;
    TNPanel value;
    QLabel *code = ManHeaderLine(&info, &value, QStringLiteral("Código"), "LBL_CODIGO");
    QLabel *name = ManHeaderLine(&info, &value, QStringLiteral("Nome"), "LBL_NOME");

    // The panels start without a layout, so the helper has to create one for both. Stopping here
    // keeps the calls below from using a null pointer.
    ASSERT_NE(info.layout(), nullptr);
    ASSERT_NE(value.layout(), nullptr);
    ASSERT_EQ(info.layout()->count(), 2);
    ASSERT_EQ(value.layout()->count(), 2);
    auto caption = [&](int row) {
        // Reads the caption from the layout position and not by name, which proves the order of
        // the lines.
        return qobject_cast<QLabel *>(info.layout()->itemAt(row)->widget())->text();
    };
    EXPECT_EQ(caption(0), QStringLiteral("Código"));
    EXPECT_EQ(caption(1), QStringLiteral("Nome"));
    // The returned label is the value side of the line, empty until the form fills it, and it sits
    // at the same index as its caption.
    EXPECT_EQ(value.layout()->itemAt(0)->widget(), code);
    EXPECT_EQ(value.layout()->itemAt(1)->widget(), name);
    EXPECT_EQ(code->objectName(), QStringLiteral("LBL_CODIGO"));
    EXPECT_TRUE(code->text().isEmpty());
    // Just direct children are counted, so a second column made for the second line would give 2.
    EXPECT_EQ(info.findChildren<QLayout *>(QString(), Qt::FindDirectChildrenOnly).size(), 1)
        << "the second line reuses the column of the first";
}

namespace {
// Starts an insert, an edit and a delete of the rows' current row, each inside the exception
// boundary, and cancels what was started.
void changeRows(TNQuery &rows)
{
    // The dataset's own methods are called, past buttons and grid keys, so that a refusal has to
    // come from the rows themselves.
    for (void (TNQuery::*change)() : {&TNQuery::Append, &TNQuery::Edit, &TNQuery::Delete}) {
        // One boundary per change: a refusal raised by Append must not keep Edit and Delete from
        // being tried.
        Zemora::guarded([&] {
            (rows.*change)();
            return true;
        });
        // When a change was accepted, the row is released again, so that the next one starts from
        // browse.
        if (rows.IsEditing())
            rows.Cancel();
    }
}
} // namespace

// A detail changes its master's record only as the master's own Edit may: with Edit off (the
// permission mask) the cached grid detail and a fixed detail the master opens keep New, Edit
// and Delete off, their grid keys do nothing and their rows refuse an insert, an edit or a
// delete however started; the master stays in browse. With Edit on the first change puts the
// master into edit.
TEST_F(TemplateDetailForm, DetailsChangeTheirMasterOnlyAsItsEditMay)
{
    // This fixture seeds the master and item tables; the rows of the fixed detail have to be added
    // for the second half of the test.
    CreateFixedRows();
    struct Case
    {
        quint8 mask;
        QString buttons, master;
    };
    const QString stored = items();
    // Under mask 1 the details may change nothing and the master stays in browse. Under mask 7
    // Edit is on, the three buttons are enabled, and a change in the detail takes the master into
    // edit.
    for (const Case &c : {Case{1, QStringLiteral("-----"), QStringLiteral("Consultando")},
                          Case{7, QStringLiteral("NED--"), QStringLiteral("Editando")}}) {
        SCOPED_TRACE(c.mask);
        auto form = master();
        // Set before the record and the detail are opened, so that their button states are worked
        // out with this mask.
        form->Settings().PermissionMask = c.mask;
        form->open(1);
        ASSERT_EQ(form->FStatusValueLabel->text(), QStringLiteral("Consultando"));
        QStringList grid;
        form->openDetail(
            [&](ItemsDetail &d) {
                grid << buttons(d);
                // With Edit on, just the buttons are of interest here: going on would delete and
                // insert rows and alter what the later checks start from.
                if (c.mask != 1)
                    return;
                d.FGrid->setFocus();
                // The keys that insert, delete and edit in the other tests must leave status and
                // row count as they were.
                for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Return})
                    QTest::keyClick(d.FGrid, key);
                // Tries the same three changes without the user interface, which is where a check
                // made only on the buttons would show.
                changeRows(*d.FQD_);
                grid << d.FStatusValueLabel->text() << QString::number(d.FQD_->RecordCount());
            },
            *presenter);
        if (c.mask == 1) {
            EXPECT_EQ(grid,
                      (QStringList{c.buttons, QStringLiteral("Consultando"), QStringLiteral("2")}));
            // The attempts in the detail must not have reached the master either, not even by
            // switching it to edit.
            EXPECT_EQ(form->FStatusValueLabel->text(), c.master);
            EXPECT_EQ(items(), stored);
        } else {
            EXPECT_EQ(grid, QStringList{c.buttons});
        }

        // A fixed detail of the same master writes at once: nothing without Edit.
        const QString rowsBefore = ShellValue(QStringLiteral(
            "SELECT string_agg(tfix_item_pk || ':' || tfix_nome, ',' ORDER BY 1) FROM tfix_item"));
        // The master as owner is what ties this form to the permission. The unique_ptr deletes it
        // before the master goes, and Qt then removes it from its parent's children, so it is not
        // deleted twice.
        std::unique_ptr<FixedForm> fixed(NewForm<FixedForm>(form.get()));
        // Done by hand, as the form is not created by the master's own call for modal forms.
        fixed->SetModal(true);
        QStringList seen;
        presenter->push([&](QWidget &w) {
            showActive(w);
            seen << buttons(*fixed);
            if (c.mask == 1)
                changeRows(*fixed->FQD_);
            seen << fixed->FStatusValueLabel->text();
        });
        fixed->OpenDetail(7, {});
        // In browse under both masks: with mask 1 the changes were refused, with mask 7 none was
        // tried.
        EXPECT_EQ(seen, (QStringList{c.buttons, QStringLiteral("Consultando")}));
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tfix_item_pk || ':' || tfix_nome, "
                                            "',' ORDER BY 1) FROM tfix_item")),
                  rowsBefore);
        if (c.mask == 7) {
            // Editing the grid detail's row takes the master along.
            form->openDetail(
                [&](ItemsDetail &d) {
                    // The detail opens a second time, and now a row is edited. Its cancel ends the
                    // edit of the row, but the master stays in edit, as the check below expects.
                    d.FGrid->setFocus();
                    QTest::keyClick(d.FGrid, Qt::Key_Return);
                    grid << d.FStatusValueLabel->text();
                    click(d.FCancelButton);
                },
                *presenter);
            EXPECT_EQ(form->FStatusValueLabel->text(), c.master);
        }
    }
}
