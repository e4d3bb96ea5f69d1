/*
 * Drives the view, page, code dialog and modal templates with simulated key presses and mouse
 * clicks, and checks focus, visibility, query state and messages. UserView adds two edits and a
 * fixed query to the template it is given and counts the searches. The switches for search panel
 * and unit travel from a test to that constructor through two file-level variables, so they have
 * to be set before the form is created. Messages and modal dialogs are read back from the
 * presenter's records.
 */
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_custom_id_form.h"
#include "shell/templates/tpl_modal_custom_form.h"
#include "shell/templates/tpl_modal_data_form.h"
#include "shell/templates/tpl_view_page_form.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Read by the UserView constructor, because NewForm is called without arguments. newForm sets the
// first from its parameter; a test that wants the second sets it before calling newForm.
bool gUseSearchPanel = false;
bool gUseUnit = false;

// A view of one user: EDT_PK on the search panel, EDT_NAME in the view.
template <class Base> struct UserView : Base
{
    TNEdit *EDT_PK;
    TNEdit *EDT_NAME;
    int searches = 0;

    explicit UserView(QWidget *owner = nullptr) : Base(owner)
    {
        this->FUseSearchPanel = gUseSearchPanel;
        this->FUseUnit = gUseUnit;
        this->FQV_->SetSQL(QStringLiteral("SELECT TSYS_USUARIO_PK, TSYS_NOME FROM TSYS_USUARIO "
                                          "WHERE TSYS_USUARIO_PK = 700"));
        EDT_PK = new TNEdit(this->FSearchPanel);
        EDT_PK->setObjectName(QStringLiteral("EDT_PK"));
        static_cast<QBoxLayout *>(this->FSearchPanel->layout())->insertWidget(1, EDT_PK);
        QWidget *content = this->FViewContent;
        // FContent0 is named under if constexpr, so the branch is dropped for a base that is not a
        // page form and the same struct compiles for both templates.
        if constexpr (std::is_base_of_v<TTPLViewPageForm, Base>)
            content = this->FContent0;
        EDT_NAME = new TNEdit(content);
        EDT_NAME->setObjectName(QStringLiteral("EDT_NAME"));
        content->layout()->addWidget(EDT_NAME);
        // Makes the search subpanel the next stop after EDT_PK, which is what turns a Tab in
        // EDT_PK into leaving the last search field.
        QWidget::setTabOrder(EDT_PK, this->FSearchSubPanel);
        this->resize(600, 400);
    }
    void SearchRecord() override
    {
        // An exception from the base call skips both the count and the Open, so a search refused
        // that way leaves the counter and the query untouched.
        Base::SearchRecord();
        ++searches;
        this->FQV_->Open();
    }
};

// Makes the form the active window and lets pending events run. Without an active window
// hasFocus() stays false, and the focus checks would fail even when the form behaves correctly.
void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

class TemplateViewForm : public ShellFixture
{
protected:
    // The switches outlive a test, so a true left behind would change the forms of the next one.
    void TearDown() override
    {
        gUseSearchPanel = false;
        gUseUnit = false;
        ShellFixture::TearDown();
    }
    // The internal form ID is set just around the construction and emptied afterwards, so forms
    // created later do not inherit it. The caller owns the form, and the unit switch is left as
    // the test set it.
    template <class T> std::unique_ptr<T> newForm(bool searchPanel, const QString &formId = {})
    {
        gUseSearchPanel = searchPanel;
        TNForm::InitializeInternalFormID(formId);
        std::unique_ptr<T> form(NewForm<T>());
        TNForm::InitializeInternalFormID(QString());
        return form;
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
};
} // namespace

TEST_F(TemplateViewForm, WithoutSearchPanelTheViewOpensAtCreation)
{
    auto form = newForm<UserView<TTPLViewForm>>(false);
    showActive(*form);
    EXPECT_EQ(form->InstanceType(), TInstanceType::itView);
    EXPECT_EQ(form->searches, 1);
    EXPECT_TRUE(form->FQV_->Active());
    EXPECT_TRUE(form->HasRecord());
    EXPECT_TRUE(form->FViewScrollBox->isVisible());
    EXPECT_FALSE(form->FSearchPanel->isVisible());
    EXPECT_TRUE(form->FSearchButton->isEnabled());
    // Closing is allowed: there is no search panel to return to.
    bool canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_TRUE(canClose);
}

// Runs two rounds of search and return on one form: the first goes back through QueryClose, the
// second through the search button. Both must end with the query closed and the search panel
// visible.
TEST_F(TemplateViewForm, SearchPanelOpensOnEnterAndConsultarReturns)
{
    auto form = newForm<UserView<TTPLViewForm>>(true);
    showActive(*form);
    EXPECT_EQ(form->searches, 0);
    EXPECT_TRUE(form->FSearchPanel->isVisible());
    EXPECT_FALSE(form->FViewScrollBox->isVisible());
    EXPECT_FALSE(form->FSearchButton->isEnabled());
    EXPECT_TRUE(form->EDT_PK->hasFocus());

    // Leaving the last search field forwards searches.
    QTest::keyClick(form->EDT_PK, Qt::Key_Tab);
    EXPECT_EQ(form->searches, 1);
    EXPECT_TRUE(form->FViewScrollBox->isVisible());
    EXPECT_FALSE(form->FSearchPanel->isVisible());
    EXPECT_TRUE(form->EDT_NAME->hasFocus());

    // Closing with the view open returns to the search panel and is refused.
    bool canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_FALSE(form->FQV_->Active());
    EXPECT_TRUE(form->FSearchPanel->isVisible());

    QTest::keyClick(form->EDT_PK, Qt::Key_Tab);
    ASSERT_TRUE(form->FQV_->Active());
    QTest::mouseClick(form->FSearchButton, Qt::LeftButton);
    EXPECT_FALSE(form->FQV_->Active());
    EXPECT_TRUE(form->FSearchPanel->isVisible());
    EXPECT_TRUE(form->EDT_PK->hasFocus());
    // The refused call above left canClose false, so it is set again. This time the search panel
    // is already showing, so closing must be accepted.
    canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_TRUE(canClose);
}

// "Consultar" empties the framework's search edits and focuses the first of them; a plain Qt
// edit on the search panel (first among its children) is neither.
TEST_F(TemplateViewForm, ConsultarClearsAndFocusesTheFrameworkSearchEditsOnly)
{
    auto form = newForm<UserView<TTPLViewForm>>(true);
    auto *plain = new QLineEdit(form->FSearchPanel);
    static_cast<QBoxLayout *>(form->FSearchPanel->layout())->insertWidget(1, plain);
    // In Qt, lower() moves a widget to the front of its parent's child list, so code that walks
    // the children meets this edit before EDT_PK.
    plain->lower();
    showActive(*form);
    QTest::keyClicks(form->EDT_PK, QStringLiteral("700"));
    QTest::keyClick(form->EDT_PK, Qt::Key_Tab);
    ASSERT_TRUE(form->FQV_->Active());
    plain->setText(QStringLiteral("kept"));
    QTest::mouseClick(form->FSearchButton, Qt::LeftButton);
    EXPECT_TRUE(form->FSearchPanel->isVisible());
    EXPECT_EQ(form->EDT_PK->Text(), QString());
    EXPECT_EQ(plain->text(), QStringLiteral("kept"));
    EXPECT_TRUE(form->EDT_PK->hasFocus());
}

TEST_F(TemplateViewForm, UnitScopedSearchChecksTheTypedUnit)
{
    // User 710 gets units 1, 2 and 5 and the form MG_TESTE; the cases below play these against
    // unit 3 and MG_OUTRO, which were not given.
    MakeShellUser(710, QStringLiteral("senha"), {1, 2, 5}, {QStringLiteral("MG_TESTE")});
    ASSERT_TRUE(LoginAs(710, 1));
    gUseUnit = true;
    // The form gets the keyboard back after each message, as on a display: a refused search
    // shows its message once.
    presenter->SetReactivates(true);
    // A marker for a text that is known only once a form exists. It is swapped for that form's
    // SAccess before the comparison.
    const QString access = QStringLiteral("access");
    struct Case
    {
        const char *formId;
        QString unit;
        bool opens;
        QStringList texts; // `access`: the form's SAccess
    };
    const QList<Case> cases = {
        {"MG_TESTE", QStringLiteral("2"), true, {}},
        {"", QStringLiteral("5"), true, {}},
        {"MG_OUTRO", QStringLiteral("2"), false, {access}},
        {"MG_TESTE",
         QStringLiteral("3"),
         false,
         {QStringLiteral("O código informado não foi cadastrado.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.formId) + " " + c.unit.toStdString());
        auto form = newForm<UserView<TTPLViewForm>>(true, QString::fromUtf8(c.formId));
        showActive(*form);
        ASSERT_TRUE(form->FUnitPanel->isVisible());
        EXPECT_TRUE(form->FEditUnit->Text().isEmpty());
        ASSERT_TRUE(form->FEditUnit->hasFocus());
        // The presenter keeps the records of earlier cases, so the comparison starts at this
        // count.
        const qsizetype seen = presenter->records().size();
        QTest::keyClicks(form->FEditUnit, c.unit);
        QTest::keyClick(form->FEditUnit, Qt::Key_Tab);
        // When the first Tab moved the focus to EDT_PK, a second one is needed to leave the last
        // search field. If a refusal kept the focus in the unit edit, that Tab is left out.
        if (form->EDT_PK->hasFocus())
            QTest::keyClick(form->EDT_PK, Qt::Key_Tab);
        QStringList expected = c.texts;
        expected.replaceInStrings(access, form->SAccess);
        EXPECT_EQ(texts().mid(seen), expected);
        EXPECT_EQ(form->FQV_->Active(), c.opens);
        EXPECT_EQ(form->FSearchPanel->isVisible(), !c.opens);
        if (c.opens)
            EXPECT_TRUE(form->EDT_NAME->hasFocus());
        else
            EXPECT_TRUE(form->FEditUnit->hasFocus());
    }
}

// The unit lookup's columns carry titles, not the query's column names.
TEST_F(TemplateViewForm, UnitLookupColumnsAreTitled)
{
    MakeShellUser(710, QStringLiteral("senha"), {1, 2}, {QStringLiteral("MG_TESTE")});
    ASSERT_TRUE(LoginAs(710, 1));
    gUseUnit = true;
    auto form = newForm<UserView<TTPLViewForm>>(true, QStringLiteral("MG_TESTE"));
    showActive(*form);
    // Locate runs first because the fields of the lookup are known once its query has been opened.
    ASSERT_TRUE(form->FKeyUnit->Locate(2));
    QStringList titles;
    for (TNField *f : form->FKeyUnit->Query()->FieldList())
        titles << f->DisplayLabel();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Código"), QStringLiteral("Razão Social"),
                                   QStringLiteral("CNPJ")}));
}

TEST_F(TemplateViewForm, PageVariantWithOnePage)
{
    auto form = newForm<UserView<TTPLViewPageForm>>(false);
    showActive(*form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("TPL_VIEW_PAGE_FORM"));
    EXPECT_FALSE(form->FViewScrollBox->isVisible());
    EXPECT_TRUE(form->FPageControl->isVisible());
    EXPECT_EQ(form->VisiblePageCount(), 1);
    EXPECT_FALSE(form->FPrevButton->isEnabled());
    EXPECT_FALSE(form->FNextButton->isEnabled());
    EXPECT_TRUE(form->EDT_NAME->hasFocus());

    // Enter on the last field of the only page: back to page 0 and its first field, nothing
    // else happens.
    QTest::keyClick(form->EDT_NAME, Qt::Key_Return);
    EXPECT_EQ(form->FPageControl->currentIndex(), 0);
    EXPECT_TRUE(form->EDT_NAME->hasFocus());
    EXPECT_TRUE(form->FQV_->Active());
    EXPECT_EQ(form->searches, 1);

    // A second visible page enables Prev/Next; Next and Prev move between the pages.
    auto *page = new QWidget;
    auto *box = new QScrollArea(page);
    form->FPageControl->addTab(page, QStringLiteral("Página (B)"));
    form->UpdateButtons();
    EXPECT_TRUE(form->FNextButton->isEnabled());
    QTest::mouseClick(form->FNextButton, Qt::LeftButton);
    EXPECT_EQ(form->FPageControl->currentIndex(), 1);
    // Next on the last page stays on index 1, unlike Enter, which goes round to page 0.
    QTest::mouseClick(form->FNextButton, Qt::LeftButton);
    EXPECT_EQ(form->FPageControl->currentIndex(), 1);
    QTest::mouseClick(form->FPrevButton, Qt::LeftButton);
    EXPECT_EQ(form->FPageControl->currentIndex(), 0);
    Q_UNUSED(box);
}

TEST_F(TemplateViewForm, EnterMovesThroughThePagesAndBackToPageZero)
{
    // Pages A to D; Enter on a page's field goes to the next visible page, from the last
    // visible one back to page A.
    struct Case
    {
        bool hideD;
        QList<int> pages; // the page after each Enter, starting on page A
    };
    // The numbers are tab indexes, with A as 0. With all pages visible Enter goes 0, 1, 2, 3, 0;
    // with D hidden the step from page 2 goes straight to 0.
    const QList<Case> cases = {{false, {1, 2, 3, 0}}, {true, {1, 2, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hideD);
        auto form = newForm<UserView<TTPLViewPageForm>>(false);
        // Indexed like the tabs: EDT_NAME sits on page 0 and the loop appends one edit for each
        // page it adds, so edits[page] is the field expected to have the focus.
        QList<TNEdit *> edits{form->EDT_NAME};
        for (const QString &letter :
             {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
            auto *page = new QWidget;
            auto *box = new QScrollArea(page);
            box->setWidgetResizable(true);
            auto *content = new QWidget;
            content->setLayout(new QVBoxLayout);
            auto *edit = new TNEdit(content);
            edit->setObjectName(QStringLiteral("EDT_") + letter);
            content->layout()->addWidget(edit);
            box->setWidget(content);
            (new QVBoxLayout(page))->addWidget(box);
            form->WatchScrollBox(box);
            form->FPageControl->addTab(page, QStringLiteral("Página (%1)").arg(letter));
            edits << edit;
        }
        form->FPageControl->setTabVisible(3, !c.hideD);
        showActive(*form);
        int from = 0;
        for (const int page : c.pages) {
            SCOPED_TRACE(from);
            ASSERT_TRUE(edits[from]->hasFocus());
            QTest::keyClick(edits[from], Qt::Key_Return);
            EXPECT_EQ(form->FPageControl->currentIndex(), page);
            EXPECT_TRUE(edits[page]->hasFocus());
            from = page;
        }
        EXPECT_EQ(form->searches, 1);
    }
}

TEST_F(TemplateViewForm, PageKeysScrollTheActivePage)
{
    auto form = newForm<UserView<TTPLViewPageForm>>(false);
    auto *tall = new QWidget(form->FContent0);
    // 3000 pixels of content in a form 400 high leave enough scroll range for two steps, so the
    // expected values are not cut off at the maximum.
    tall->setMinimumHeight(3000);
    form->FContent0->layout()->addWidget(tall);
    showActive(*form);
    ASSERT_TRUE(form->EDT_NAME->hasFocus());
    QScrollBar *bar = form->FScrollBox0->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    // One page key is expected to move the bar by eight single steps. With a single step of 20,
    // for example, that would be 160, and 320 after two keys.
    const int step = 8 * bar->singleStep();
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers shift;
        int value;
    };
    // The cases share one form, so a value counts from where the case before it left the bar;
    // reordering them changes the expected results.
    const QList<Case> cases = {{Qt::Key_PageDown, {}, step},
                               {Qt::Key_PageDown, {}, 2 * step},
                               {Qt::Key_PageUp, {}, step},
                               {Qt::Key_PageDown, {}, 2 * step},
                               {Qt::Key_Home, Qt::ControlModifier, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.shift);
        EXPECT_EQ(bar->value(), c.value);
    }
}

TEST_F(TemplateViewForm, CodeDialog)
{
    TTPLCustomIDForm form;
    EXPECT_FALSE(form.EDT_DIGIT->isEnabled());
    EXPECT_EQ(form.EDT_BASE->maxLength(), 6);

    struct Case
    {
        bool checkDigit;
        QString code;
        QString digit;
    };
    // 12345 gives the digit 9 with the check on and none with it off; 12a gives none even with it
    // on.
    const QList<Case> cases = {
        {true, QStringLiteral("12345"), QStringLiteral("9")},
        {true, QStringLiteral("12a"), QString()},
        {false, QStringLiteral("12345"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        QString shown;
        // Execute does not return until the dialog closes, so the typing is queued beforehand and
        // runs while the dialog is open. The handler has to end by closing it. The digit is copied
        // out before that, and the edit is emptied first because the cases share one form.
        presenter->push([&](QWidget &) {
            form.EDT_BASE->SetText(QString());
            QTest::keyClicks(form.EDT_BASE, c.code);
            shown = form.EDT_DIGIT->Text();
            QTest::mouseClick(form.FCancelButton, Qt::LeftButton);
        });
        EXPECT_FALSE(form.Execute(c.checkDigit));
        EXPECT_EQ(shown, c.digit);
    }

    // Ok on "0": refused with the message, the dialog stays open; then a valid code closes true.
    const qsizetype seen = presenter->records().size();
    bool stayedOpen = false;
    presenter->push([&](QWidget &) {
        form.EDT_BASE->SetText(QStringLiteral("0"));
        QTest::mouseClick(form.FOkButton, Qt::LeftButton);
        // Read inside the handler, right after the refused Ok: a result of 0 means the dialog has
        // not been closed. After Execute returns it would be too late to tell.
        stayedOpen = form.ModalResult() == 0;
        form.EDT_BASE->SetText(QStringLiteral("42"));
        QTest::mouseClick(form.FOkButton, Qt::LeftButton);
    });
    EXPECT_TRUE(form.Execute(true));
    EXPECT_TRUE(stayedOpen);
    // The first new record is the dialog itself, so mid() starts one later and leaves the message.
    EXPECT_EQ(
        texts().mid(seen + 1),
        QStringList{QStringLiteral("O valor informado precisa ser um número maior que zero.")});
    EXPECT_EQ(form.GetCode(), QStringLiteral("42"));

    // Esc: false, not validated.
    const qsizetype before = presenter->records().size();
    presenter->push([&](QWidget &) {
        form.EDT_BASE->SetText(QString());
        QTest::keyClick(form.EDT_BASE, Qt::Key_Escape);
    });
    EXPECT_FALSE(form.Execute(false));
    // One new record, the dialog's own: an empty code cancelled with Esc must not produce a
    // message.
    EXPECT_EQ(presenter->records().size(), before + 1);
}

TEST_F(TemplateViewForm, ModalTemplatesCaptions)
{
    std::unique_ptr<TTPLModalDataForm> data(NewForm<TTPLModalDataForm>());
    std::unique_ptr<TTPLModalCustomForm> custom(NewForm<TTPLModalCustomForm>());
    EXPECT_EQ(data->windowTitle(),
              QStringLiteral("Padrão de Janela Modal Derivado de TTPLDataForm"));
    EXPECT_EQ(custom->windowTitle(),
              QStringLiteral("Padrão de Janela Modal derivado de TTPLCustomForm"));
    EXPECT_EQ(data->FTopBar->Alignment(), Qt::AlignHCenter);
}
