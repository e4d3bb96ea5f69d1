#include "shell/templates/tests/tpl_man_form_fixture.h"
#include "shell/templates/tests/tpl_validation_texts.h"
#include "shell/templates/tpl_handler_scope.h"

TEST_F(TemplateManForm, InsertEditDeleteRoadWithCheckDigitAndAudit)
{
    // The check-digit setting is set by the form after the inherited create handler.
    struct DigitForm : ManItemForm
    {
        using ManItemForm::ManItemForm;
        void NFormCreate() override
        {
            checkDigit = true;
            ManItemForm::NFormCreate();
        }
    };
    auto f = newForm<DigitForm>();
    showActive(*f);
    ShellSql(QStringLiteral("DELETE FROM tman_ref; DELETE FROM tman_item WHERE tman_item_pk = 20"));
    EXPECT_EQ(status(*f), QStringLiteral("Pesquisando"));

    click(f->FNewButton);
    EXPECT_EQ(status(*f), QStringLiteral("Incluindo"));
    EXPECT_FALSE(f->EDT_PK->isEnabled()) << "the generated key is not typed";
    EXPECT_TRUE(f->EDT_NOME->isEnabled());
    f->EDT_NOME->setFocus();
    QTest::keyClicks(f->EDT_NOME, QStringLiteral("Novo item"));
    presenter->answer(QStringLiteral("Sim"));
    click(f->FApplyButton); // the focus stays in the name edit: its text is still pending
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Os dados estão corretos?")});
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1241")),
        QStringLiteral("Novo item"));
    EXPECT_EQ(lastAudit(), QStringLiteral("I,1241,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*f), QStringLiteral("Consultando"));

    click(f->FEditButton);
    EXPECT_EQ(status(*f), QStringLiteral("Editando"));
    EXPECT_FALSE(f->EDT_PK->isEnabled());
    f->EDT_NOME->setFocus();
    f->EDT_NOME->selectAll();
    QTest::keyClicks(f->EDT_NOME, QStringLiteral("Alterado"));
    presenter->answer(QStringLiteral("Sim"));
    click(f->FApplyButton);
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1241")),
        QStringLiteral("Alterado"));
    EXPECT_EQ(lastAudit(), QStringLiteral("A,1241,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*f), QStringLiteral("Consultando"));
    EXPECT_TRUE(f->EDT_PK->isEnabled()) << "browse enables the key edits again";

    presenter->answer(QStringLiteral("Sim"));
    click(f->FDeleteButton);
    EXPECT_EQ(presenter->records().last().text, QStringLiteral("Confirmar a exclusão?"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT count(*) FROM tman_item WHERE tman_item_pk = 1241")),
        QStringLiteral("0"));
    EXPECT_EQ(lastAudit(), QStringLiteral("E,1241,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*f), QStringLiteral("Pesquisando"));
}

TEST_F(TemplateManForm, FailedApplyKeepsTypedValuesAndRetriesWithoutExistenceCheck)
{
    auto form = shownForm();
    click(form->FNewButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Com detalhe"));
    form->addDetail(-1); // violates the detail's check constraint
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item")), QStringLiteral("2"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_detalhe")), QStringLiteral("0"));
    EXPECT_EQ(status(*form), QStringLiteral("Incluindo")) << "nothing stored: still inserting";
    EXPECT_EQ(form->EDT_PK->text(), QString()) << "no key drawn while inserting";
    EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TMAN_NOME"))->AsString(),
              QStringLiteral("Com detalhe"));
    EXPECT_EQ(presenter->records().size(), 2) << "the question and the database error";
    EXPECT_EQ(lastAudit(), QString()) << "nothing audited";

    form->FQD_->Edit();
    form->FQD_->FieldByName(QStringLiteral("TMAN_VALOR"))->SetValue(5);
    form->FQD_->Post();
    const int checks = form->existenceChecks;
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(form->existenceChecks, checks) << "the second apply runs no existence check";
    EXPECT_FALSE(texts().contains(SEmpty));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1235")),
        QStringLiteral("Com detalhe"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_item_fk || ':' || tman_valor FROM tman_detalhe")),
        QStringLiteral("1235:5"));
    EXPECT_EQ(lastAudit(), QStringLiteral("I,1235,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
}

TEST_F(TemplateManForm, RetryAfterAnotherUserTookTheKeyGeneratesAFreshOne)
{
    auto form = shownForm();
    int generated = 0;
    form->onKeyGenerated = [&](const QString &key) {
        if (++generated == 1) // another connection takes the key first
            ShellSql(QStringLiteral("INSERT INTO tman_item VALUES (%1, 'Outro', 1)").arg(key));
    };
    click(form->FNewButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Meu"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(*form), QStringLiteral("Incluindo"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1235")),
        QStringLiteral("Outro"));

    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(generated, 2);
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1236")),
        QStringLiteral("Meu"));
    EXPECT_EQ(lastAudit(), QStringLiteral("I,1236,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
}

TEST_F(TemplateManForm, DeleteOfAReferencedRowAndEditOfAVanishedRow)
{
    auto form = shownForm();
    search(*form, 20);
    ASSERT_EQ(status(*form), QStringLiteral("Consultando"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(texts().last(), SCannotDelete);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item WHERE tman_item_pk = 20")),
              QStringLiteral("1"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_NOME->Text(), QStringLiteral("Usado"));
    EXPECT_EQ(lastAudit(), QString());

    search(*form, 1234);
    ASSERT_EQ(form->EDT_NOME->Text(), QStringLiteral("Primeiro"));
    ShellSql(QStringLiteral("DELETE FROM tman_item WHERE tman_item_pk = 1234"));
    for (TNSpeedButton *button : {form->FEditButton, form->FDeleteButton}) {
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        click(button);
        EXPECT_EQ(texts().last(), SEmpty) << button->objectName().toStdString();
        EXPECT_EQ(presenter->records().last().header, QStringLiteral("INFORMAÇÃO"));
        EXPECT_EQ(presenter->records().size(), shown + (button == form->FDeleteButton ? 2 : 1));
        EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
        EXPECT_EQ(form->FQM_->State(), TNDataSetState::Browse);
    }
}

TEST_F(TemplateManForm, SearchButtonAfterAnEnterSearchOpensTheSearchPanelOnly)
{
    // The record panel is hidden under the focus: the focus passing the search strip is no search.
    auto man = shownForm<ManItemForm>();
    auto page = shownForm<PageItemForm>();
    auto check = [this](auto &form) {
        search(form, 1234);
        ASSERT_EQ(status(form), QStringLiteral("Consultando"));
        ASSERT_EQ(form.searches, 1);
        showActive(form);
        form.EDT_NOME->setFocus();
        click(form.FSearchButton);
        EXPECT_EQ(form.searches, 1);
        EXPECT_EQ(status(form), QStringLiteral("Pesquisando"));
        EXPECT_FALSE(form.FQM_->Active());
        EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('/')).toStdString();
    };
    check(*man);
    check(*page);
}

// The search panel: each caption right above its edit, at the top of the panel. "&Novo" moves
// the focus out of an empty required search edit the form left without an exit rule of its own,
// and validates nothing on the way.
TEST_F(TemplateManForm, SearchCaptionAboveItsEditAndNewValidatesNothing)
{
    auto man = newForm<ManItemForm>();
    auto page = newForm<PageItemForm>();
    auto check = [this](auto &form) {
        auto *column = static_cast<QBoxLayout *>(form.FSearchPanel->layout());
        auto *caption = new QLabel(QStringLiteral("Informar Item"), form.FSearchPanel);
        column->insertWidget(column->indexOf(form.EDT_CODIGO), caption);
        form.EDT_CODIGO->OnValidate = [&form](QWidget *s) { form.TPLForceValidateEmpty(s); };
        form.resize(600, 500);
        showActive(form);
        const int gap = form.EDT_CODIGO->y() - (caption->y() + caption->height());
        EXPECT_GE(gap, 0);
        EXPECT_LE(gap, column->spacing() + 4);
        EXPECT_LE(form.EDT_CODIGO->geometry().bottom(), column->sizeHint().height());

        form.EDT_CODIGO->setFocus();
        const qsizetype shown = texts().size();
        click(form.FNewButton);
        EXPECT_EQ(status(form), QStringLiteral("Incluindo"));
        EXPECT_EQ(texts().mid(shown), QStringList());
        EXPECT_EQ(QApplication::focusWidget(), form.EDT_NOME) << "the key is generated";
    };
    {
        SCOPED_TRACE("single panel");
        check(*man);
    }
    {
        SCOPED_TRACE("paged");
        check(*page);
    }
}

// A form built in search mode lays out none of its panels before it is shown (not at a size they
// do not have yet): the search panel is laid out when the form shows, the record panels stay
// hidden and are not laid out at all.
TEST_F(TemplateManForm, PanelsAreLaidOutWhenTheFormShows)
{
    auto man = newForm<ManItemForm>();
    auto page = newForm<PageItemForm>();
    auto check = [](auto &form, QList<QWidget *> hidden) {
        QCoreApplication::processEvents(); // what building the form posted
        EXPECT_EQ(form.FSearchPanel->layout()->geometry(), QRect());
        for (QWidget *panel : hidden)
            EXPECT_EQ(panel->layout()->geometry(), QRect()) << panel->objectName().toStdString();
        form.resize(600, 500);
        showActive(form);
        EXPECT_TRUE(form.FSearchPanel->isVisible());
        EXPECT_EQ(form.FSearchPanel->layout()->geometry(), form.FSearchPanel->rect());
        for (QWidget *panel : hidden) {
            EXPECT_FALSE(panel->isVisible()) << panel->objectName().toStdString();
            EXPECT_EQ(panel->layout()->geometry(), QRect()) << panel->objectName().toStdString();
        }
    };
    {
        SCOPED_TRACE("single panel");
        check(*man, {man->FStatusPanel});
    }
    {
        SCOPED_TRACE("paged");
        check(*page, {page->FDetailPanel});
    }
}

TEST_F(TemplateManForm, ButtonsFollowStateAndPermissionMask)
{
    struct Case
    {
        quint8 mask;
        // search state: New; browse: Search, New, Edit, Delete
        bool newInSearch, browse[4];
    };
    for (const Case c :
         {Case{0, false, {true, false, false, false}}, Case{1, true, {true, true, false, false}},
          Case{7, true, {true, true, true, true}}}) {
        SCOPED_TRACE(c.mask);
        auto form = shownForm();
        form->Settings().PermissionMask = c.mask;
        form->UpdateButtons();
        const QList<TNSpeedButton *> all{form->FSearchButton, form->FNewButton,
                                         form->FEditButton,   form->FDeleteButton,
                                         form->FCancelButton, form->FApplyButton};
        for (TNSpeedButton *b : all)
            EXPECT_EQ(b->isEnabled(), b == form->FNewButton && c.newInSearch)
                << b->objectName().toStdString();
        search(*form, 1234);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(all[i]->isEnabled(), i < 4 && c.browse[i])
                << all[i]->objectName().toStdString();
        form->ExecuteAction(3);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(all[i]->isEnabled(), i >= 4) << all[i]->objectName().toStdString();
    }
}

// The bars' buttons are shown with the form and hidden with it: the single-panel form's bar,
// the paged form's bar and its detail buttons.
TEST_F(TemplateManForm, BarButtonsAreShownAndHiddenWithTheForm)
{
    auto man = newForm<ManItemForm>();
    auto page = newForm<PageItemForm>();
    ManNamed(new TNSpeedButton(page->FDetailButtonsPanel), "DetailButton");
    const std::pair<QWidget *, QList<TNPanel *>> forms[] = {
        {man.get(), {man->FButtonsPanel}},
        {page.get(), {page->FButtonsPanel, page->FDetailButtonsPanel}}};
    for (const auto &[form, bars] : forms) {
        SCOPED_TRACE(form->objectName().toStdString());
        auto expectShown = [&bars](bool shown) {
            for (TNPanel *bar : bars)
                for (QWidget *b : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    EXPECT_EQ(b->isHidden(), !shown) << b->objectName().toStdString();
        };
        showActive(*form);
        expectShown(true);
        form->hide();
        expectShown(false);
        showActive(*form);
        expectShown(true);
    }
}

TEST_F(TemplateManForm, CancelAndNoAnswers)
{
    auto form = shownForm();
    // Cancel of an insert begun in search mode: back to search.
    click(form->FNewButton);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(texts().last(), QStringLiteral("Esta transação será cancelada. Deseja continuar?"));
    EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));

    // Cancel of an edit: back to browse, the typed value dropped.
    search(*form, 1234);
    click(form->FEditButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("X"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_NOME->Text(), QStringLiteral("Primeiro"));

    // "Não" to delete, to cancel and to apply: nothing changes.
    presenter->answer(QStringLiteral("Não"));
    click(form->FDeleteButton);
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item")), QStringLiteral("2"));
    click(form->FEditButton);
    form->EDT_NOME->setFocus();
    form->EDT_NOME->selectAll();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Novo"));
    for (TNSpeedButton *button : {form->FCancelButton, form->FApplyButton}) {
        presenter->answer(QStringLiteral("Não"));
        click(button);
        EXPECT_EQ(status(*form), QStringLiteral("Editando"));
        EXPECT_EQ(form->focusWidget(), form->EDT_NOME) << button->objectName().toStdString();
        EXPECT_EQ(form->EDT_NOME->Text(), QStringLiteral("Novo"));
    }
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1234")),
        QStringLiteral("Primeiro"));
    EXPECT_EQ(presenter->records().last().buttons,
              (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
}

TEST_F(TemplateManForm, StatusStripEnterAndCloseRequests)
{
    auto form = shownForm();
    search(*form, 1234);
    // Browse: Enter from the last record edit reaches the status strip, which hands the focus
    // to the first record edit.
    expectEnterOnLastEditReturnsToFirst(*form);

    // Edit: the same Enter applies.
    click(form->FEditButton);
    form->EDT_NOME->setFocus();
    form->EDT_NOME->selectAll();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Pelo Enter"));
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Os dados estão corretos?")});
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1234")),
        QStringLiteral("Pelo Enter"));

    // Close requests: browse goes back to search; edit asks to cancel; search closes.
    bool canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));
    search(*form, 1234);
    click(form->FEditButton);
    presenter->answer(QStringLiteral("Não"));
    canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(texts().last(), QStringLiteral("Esta transação será cancelada. Deseja continuar?"));
    EXPECT_EQ(status(*form), QStringLiteral("Editando"));
    presenter->answer(QStringLiteral("Sim"));
    form->QueryClose(form.get(), canClose);
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    form->ExecuteAction(1);
    canClose = false;
    form->QueryClose(form.get(), canClose);
    EXPECT_TRUE(canClose);
}

TEST_F(TemplateManForm, KeyRulesOnInsert)
{
    // A failed key generation refuses the post: the insert stays open.
    struct NoKeyForm : ManItemForm
    {
        using ManItemForm::ManItemForm;
        bool GenerateKey(QString &, QString &) override { return false; }
    };
    auto form = shownForm<NoKeyForm>();
    click(form->FNewButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Sem chave"));
    // The name edit is left for another control: the error goes back to the remembered edit.
    auto *other = new TNEdit(recordClient(*form));
    recordClient(*form)->layout()->addWidget(other);
    other->show();
    other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(other->hasFocus());
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Erro ao criar sequencia"));
    EXPECT_EQ(QApplication::focusWidget(), form->EDT_NOME);
    EXPECT_EQ(status(*form), QStringLiteral("Incluindo"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item")), QStringLiteral("2"));

    // Auto-key mode 2: a refused custom key aborts the post silently.
    struct CustomKeyForm : PageItemForm
    {
        using PageItemForm::PageItemForm;
        int asked = 0;
        bool ValidateCustomKey(bool, TNQuery *) override { return ++asked > 1; }
    };
    auto page = newForm<CustomKeyForm>();
    page->Settings().AutoKeyMode = 2;
    showActive(*page);
    click(page->FNewButton);
    EXPECT_FALSE(page->EDT_PK->isEnabled());
    page->FQM_->FieldByName(QStringLiteral("TMAN_ITEM_PK"))->SetValue(77);
    page->FQM_->FieldByName(QStringLiteral("TMAN_NOME"))->SetValue(QStringLiteral("Própria"));
    const qsizetype shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    click(page->FApplyButton);
    EXPECT_EQ(presenter->records().size(), shown + 1) << "only the question";
    EXPECT_EQ(status(*page), QStringLiteral("Incluindo"));
    presenter->answer(QStringLiteral("Sim"));
    click(page->FApplyButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 77")),
              QStringLiteral("Própria"));

    // A single-unit user: no unit panels; the paged form fills the unit on insert when
    // unit-scoped.
    auto scoped = newForm<ScopedItemForm<TTPLManPageForm>>();
    showActive(*scoped);
    EXPECT_FALSE(scoped->FUnitPanel->isVisibleTo(scoped.get()));
    EXPECT_FALSE(scoped->FManUnitPanel->isVisibleTo(scoped.get()));
    EXPECT_EQ(scoped->FEditUnit->Text(), QStringLiteral("1"));
    click(scoped->FNewButton);
    EXPECT_EQ(scoped->FQM_->FieldByName(QStringLiteral("TMAN_UNIDADE_FK"))->AsString(),
              QStringLiteral("1"));
}

TEST_F(TemplateManForm, ScrollKeysMoveTheRecordPanel)
{
    struct TallForm : ManItemForm
    {
        explicit TallForm(QWidget *owner = nullptr) : ManItemForm(owner)
        {
            auto *filler = new QWidget(FManScrollBox->widget());
            filler->setMinimumHeight(2000);
            FManScrollBox->widget()->layout()->addWidget(filler);
        }
    };
    auto form = shownForm<TallForm>();
    search(*form, 1234);
    QScrollBar *bar = form->FManScrollBox->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    form->EDT_NOME->setFocus();
    QTest::keyClick(form->EDT_NOME, Qt::Key_PageDown);
    QTest::keyClick(form->EDT_NOME, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 16);
    QTest::keyClick(form->EDT_NOME, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 8);
    QTest::keyClick(form->EDT_NOME, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(form->EDT_NOME->hasFocus()) << "Ctrl+Home scrolls without moving the focus";
}

// The record query outlives its form (taken out of it, as a data module's query outlives the
// forms bound to it): the handlers the form and its template put on it end with the form, so the
// query goes on opening, editing and closing without reaching any of it.
TEST_F(TemplateManForm, QueryThatOutlivesItsFormReachesNothingOfIt)
{
    struct WatchedForm : ManItemForm
    {
        using ManItemForm::ManItemForm;
        // Counts kept outside the form, so that a late call is seen, not undefined.
        std::shared_ptr<int> afterCloses = std::make_shared<int>(0);
        std::shared_ptr<int> stateChanges = std::make_shared<int>(0);
        TTPLHandlerScope handlers;
        void NFormCreate() override
        {
            ManItemForm::NFormCreate();
            FMan.After(&TNQuery::AfterClose,
                       handlers.Guard([count = afterCloses](TNQuery &) { ++*count; }));
            connect(FQM_, &TNQuery::stateChanged, handlers.Context(),
                    [count = stateChanges] { ++*count; });
        }
    };
    auto form = shownForm<WatchedForm>();
    search(*form, 1234);
    ASSERT_EQ(form->GetState(), 1);
    const std::shared_ptr<int> afterCloses = form->afterCloses;
    const std::shared_ptr<int> stateChanges = form->stateChanges;
    std::unique_ptr<TNQuery> query(form->FQM_);
    query->Close();
    query->Open();
    EXPECT_EQ(*afterCloses, 1) << "the form's handler runs while the form lives";
    EXPECT_GT(*stateChanges, 0);

    query->setParent(nullptr);
    query->Edit();
    form.reset();
    const int changes = *stateChanges;
    query->FieldByName(QStringLiteral("TMAN_NOME"))->SetValue(QStringLiteral("Sem formulário"));
    query->Cancel();
    query->Close();
    query->Open();
    query->Close();
    EXPECT_EQ(*afterCloses, 1);
    EXPECT_EQ(*stateChanges, changes);
}

// The unit lookup of a user linked to several units: the units he reaches are found with their
// names, a unit of the catalogue he is not linked to is not.
TEST_F(TemplateManForm, UnitLookupFindsTheLoggedUsersUnitsOnly)
{
    MakeShellUser(714, QStringLiteral("senha"), {1, 2}, {QStringLiteral("MG_TESTE_ITEM_")});
    ShellSql(QStringLiteral("INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, "
                            "tund_fantasia) VALUES (3, 'LOJA 3 LTDA', 'LOJA 3') "
                            "ON CONFLICT DO NOTHING"));
    ASSERT_TRUE(LoginAs(714, 1));
    auto form = newForm<ScopedItemForm<TTPLManForm>>();
    showActive(*form);
    ASSERT_TRUE(form->FUnitPanel->isVisibleTo(form.get()));
    const struct
    {
        int unit;
        bool found;
    } cases[] = {{2, true}, {1, true}, {3, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(form->FKeyUnit->Locate(c.unit), c.found) << c.unit;
        if (c.found) {
            EXPECT_EQ(form->FKeyUnit->GetInfoText(),
                      ShellValue(QStringLiteral("SELECT tund_razao_social FROM tund_unidade "
                                                "WHERE tund_unidade_pk = %1")
                                     .arg(c.unit)))
                << c.unit;
        }
    }
}

namespace {
// The item form whose search of a code no row holds fails with a message on the search edit.
template <class Base> struct RefusingSearchForm : ItemForm<Base>
{
    using ItemForm<Base>::ItemForm;
    void SearchRecord() override
    {
        ++this->searches;
        Base::SearchRecord();
        bool ok = false;
        const int code = this->EDT_CODIGO->Text().toInt(&ok);
        RaiseValidationIf(QStringLiteral("Não foi possível abrir a manutenção."),
                          !ok || !OpenQuery(*this->FQM_, code), this->EDT_CODIGO);
    }
};
} // namespace

// Enter on the search edit runs the search from the strip under it; the refusal's message is
// shown once although the form gets the keyboard back when it closes (as on a display, where
// the strip would be entered again), and the code is focused for another search.
TEST_F(TemplateManForm, RefusedSearchShowsItsMessageOnce)
{
    const auto check = [this](auto form) {
        presenter->SetReactivates(true);
        const qsizetype before = presenter->records().size();
        // A code past any whole number: refused before the record is read.
        showActive(*form);
        form->EDT_CODIGO->setFocus();
        form->EDT_CODIGO->SetText(QStringLiteral("123456789012345"));
        QTest::keyClick(form->EDT_CODIGO, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(presenter->records().size() - before, 1);
        EXPECT_EQ(form->searches, 1);
        EXPECT_TRUE(form->EDT_CODIGO->hasFocus());
        EXPECT_EQ(status(*form), form->SSearch);

        // The user goes on: another code searched finds its row.
        search(*form, 1234);
        EXPECT_EQ(presenter->records().size() - before, 1);
        EXPECT_EQ(form->searches, 2);
        EXPECT_EQ(status(*form), form->SBrowse);
        EXPECT_EQ(form->EDT_NOME->text(), QStringLiteral("Primeiro"));
    };
    {
        SCOPED_TRACE("maintenance");
        check(shownForm<RefusingSearchForm<TTPLManForm>>());
    }
    {
        SCOPED_TRACE("paged maintenance");
        check(shownForm<RefusingSearchForm<TTPLManPageForm>>());
    }
}

namespace {
// The item form with a second required field, which the save checks before the name: the
// name's own exit check is the required-field check as well.
template <class Base> struct RequiredItemForm : ItemForm<Base>
{
    TNEdit *EDT_EXTRA;
    explicit RequiredItemForm(QWidget *owner = nullptr) : ItemForm<Base>(owner)
    {
        EDT_EXTRA = new TNEdit(recordClient(*this));
        EDT_EXTRA->setObjectName(QStringLiteral("EDT_EXTRA"));
        recordClient(*this)->layout()->addWidget(EDT_EXTRA);
        for (TNFieldControl *edit : {static_cast<TNFieldControl *>(this->EDT_NOME),
                                     static_cast<TNFieldControl *>(EDT_EXTRA)}) {
            edit->OnBeforeExit = [this](QWidget *s, bool &v) { this->TPLBeforeExit(s, v); };
            edit->OnValidate = [this](QWidget *s) { this->TPLForceValidateEmpty(s); };
        }
    }
    void BeforeApply(TNQuery *dataSet) override
    {
        ItemForm<Base>::BeforeApply(dataSet);
        this->TPLForceValidateEmpty(EDT_EXTRA);
        this->TPLForceValidateEmpty(this->EDT_NOME);
    }
};
} // namespace

// Gravar clicked on a new record while the user is still in its empty name: the save refuses the
// other empty field first, with one message per click, and the focus goes there; whether the
// display gives the keyboard back before or after the focus moves.
TEST_F(TemplateManForm, OneMessagePerApplyWhileInAnEmptyRequiredField)
{
    const auto check = [this](auto newForm) {
        for (const bool reactivates : {false, true}) {
            SCOPED_TRACE(reactivates ? "keyboard handed back" : "window activated by the move");
            presenter->SetReactivates(reactivates);
            auto form = newForm();
            click(form->FNewButton);
            ASSERT_EQ(status(*form), form->SInsert);
            QTest::mouseClick(form->EDT_NOME, Qt::LeftButton);
            ASSERT_TRUE(form->EDT_NOME->hasFocus());
            for (int round = 0; round < 2; ++round) {
                const qsizetype before = texts().size();
                click(form->FApplyButton);
                QCoreApplication::processEvents();
                EXPECT_EQ(texts().mid(before), QStringList{TemplateValidationTexts::SNotEmpty})
                    << round;
                EXPECT_EQ(form->focusWidget(), form->EDT_EXTRA) << round;
                EXPECT_EQ(status(*form), form->SInsert);
            }
            // Filled, the field is left by the user with its check as before.
            QTest::keyClicks(form->EDT_EXTRA, QStringLiteral("x"));
            QTest::mouseClick(form->EDT_NOME, Qt::LeftButton);
            ASSERT_TRUE(form->EDT_NOME->hasFocus());
            const qsizetype before = texts().size();
            QTest::keyClick(form->EDT_NOME, Qt::Key_Tab);
            EXPECT_EQ(texts().mid(before), QStringList{TemplateValidationTexts::SNotEmpty});
            EXPECT_TRUE(form->EDT_NOME->hasFocus());
        }
    };
    {
        SCOPED_TRACE("maintenance");
        check([this] { return shownForm<RequiredItemForm<TTPLManForm>>(); });
    }
    {
        SCOPED_TRACE("single maintenance");
        check([this] { return shownForm<RequiredItemForm<TTPLManSingleForm>>(); });
    }
    {
        SCOPED_TRACE("paged maintenance");
        check([this] { return shownForm<RequiredItemForm<TTPLManPageForm>>(); });
    }
}
