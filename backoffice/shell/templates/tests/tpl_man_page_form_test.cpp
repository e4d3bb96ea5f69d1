/*
 * Drives master forms built on the paged template with simulated clicks and key presses, then
 * checks the form status, the recorded messages, the table rows and the audit line. A typical run
 * searches a key or starts a new record, types into the edits and applies, with the database read
 * back afterwards. The tests share the fixture's scripted presenter, which records each message
 * and hands back queued answers. An answer therefore has to be queued before the click or key that
 * raises the question. Local form types add what a scenario needs, such as a required local
 * parameter or a second page.
 */
#include "shell/templates/tests/tpl_man_form_fixture.h"

namespace {

// A paged form with one required local parameter, EDT_PARAM on the custom panel; saving it fails
// validation while `refuse` is set.
struct PageParamForm : PageItemForm
{
    TNEdit *EDT_PARAM;
    bool refuse = false;
    explicit PageParamForm(QWidget *owner = nullptr) : PageItemForm(owner)
    {
        // Parented to the scroll box's widget, so Qt deletes the edit together with that widget
        // and no destructor is needed here.
        EDT_PARAM = new TNEdit(FCusScrollBox->widget());
        EDT_PARAM->setObjectName(QStringLiteral("EDT_PARAM"));
        FCusScrollBox->widget()->layout()->addWidget(EDT_PARAM);
    }
    void NFormCreate() override
    {
        // The flag goes in before the base call, so whatever the base creation does already sees a
        // form with local parameters.
        LocalParams = true;
        PageItemForm::NFormCreate();
    }
    // Relies on the constructor having built EDT_PARAM; the pointer is handed over as it is at
    // this moment.
    void AfterCreate() override { RegisterLocalParams({EDT_PARAM}); }
    void BeforeSaveParams() override
    {
        if (refuse)
            FailValidation(EDT_PARAM, QStringLiteral("Parâmetro inválido"), SConfirmHeader);
    }
};

} // namespace

TEST_F(TemplateManForm, PagedMasterAndCachedDetailsInOneTransaction)
{
    auto form = shownForm<PageItemForm>();
    ASSERT_NE(form->detail, nullptr);
    // The comparison depends on order: the master query comes first and the detail second, so
    // swapping them fails the test.
    EXPECT_EQ(form->ApplyList(), (QList<TNQuery *>{form->FQM_, form->detail->FQD_}));
    EXPECT_EQ(form->FPageControl->tabText(0), QStringLiteral(" Informações Gerais"));
    EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));
    click(form->FNewButton);
    EXPECT_EQ(status(*form), QStringLiteral("Incluindo"));
    // The key edit is locked on this insert, so the user types no key; the saved row is looked up
    // below under 1235.
    EXPECT_FALSE(form->EDT_PK->isEnabled());
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Mestre"));
    TNQuery *qd = form->detail->FQD_;
    // The detail is opened with -1, not with a master key, because the master row is still being
    // inserted at this point.
    OpenQuery(*qd, -1);
    // Neither row is given a foreign key here, yet both must end up with tman_item_fk 1235 once
    // the form has applied.
    for (int value : {7, 8}) {
        qd->Append();
        qd->FieldByName(QStringLiteral("TMAN_VALOR"))->SetValue(value);
        qd->Post();
    }
    // Queued first because the question comes up while the click is still being handled.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("CONFIRMAR"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1235")),
        QStringLiteral("Mestre"));
    // Joins each detail row as key:value, sorted by value so that the result does not depend on
    // storage order. Rows 7 and 8 under master 1235 give "1235:7,1235:8".
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tman_item_fk || ':' || tman_valor, ',' "
                                        "ORDER BY tman_valor) FROM tman_detalhe")),
              QStringLiteral("1235:7,1235:8"));
    EXPECT_EQ(lastAudit(), QStringLiteral("I,1235,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_FALSE(qd->Active()) << "details closed after the apply";
}

TEST_F(TemplateManForm, PagedSinglePageEnterAndPaging)
{
    auto form = shownForm<PageItemForm>();
    // The lambda holds a raw pointer rather than the owning one. The edit that stores it belongs
    // to the form, so the callback does not outlive its target.
    form->EDT_NOME->OnValidate = [f = form.get()](QWidget *s) { f->TPLForceValidateEmpty(s); };
    // True when both buttons are disabled. With a single page there is nowhere to go, so this must
    // hold while searching, browsing and editing alike.
    auto pagingOff = [&] {
        return !form->FPrevButton->isEnabled() && !form->FNextButton->isEnabled();
    };
    EXPECT_TRUE(pagingOff());
    search(*form, 1234);
    ASSERT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_TRUE(pagingOff());

    // Browse: Enter on the last field returns to the first edit.
    expectEnterOnLastEditReturnsToFirst(*form);

    // Edit: a failed validation of the last field does nothing more.
    click(form->FEditButton);
    EXPECT_TRUE(pagingOff());
    // Focus moves at once only inside the active window, so the form is activated again before
    // setFocus and the key presses.
    showActive(*form);
    form->EDT_NOME->setFocus();
    form->EDT_NOME->selectAll();
    // Empties the field, so that the Return below meets the required-field check with no text in
    // it.
    QTest::keyClick(form->EDT_NOME, Qt::Key_Delete);
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Compares the whole message list, not just the last entry: the confirmation question must not
    // follow the failed validation.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("O preenchimento deste campo é obrigatório.")});
    EXPECT_EQ(status(*form), QStringLiteral("Editando"));

    // Edit: Enter on the last field applies.
    showActive(*form);
    form->EDT_NOME->setFocus();
    // The field was left empty by the step above, so the typed text becomes the complete name and
    // not an addition to the old one.
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Pelo Enter"));
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(), QStringLiteral("Os dados estão corretos?"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1234")),
        QStringLiteral("Pelo Enter"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    // The type letter is A for a changed row, where the insert in the previous test gives I.
    EXPECT_EQ(lastAudit(), QStringLiteral("A,1234,ITEM,TESTE,Cadastro de Itens"));
}

TEST_F(TemplateManForm, DifferencesBetweenTheSinglePanelAndThePagedTemplates)
{
    // Linking the user to units 1 and 2 is what makes the unit panel appear; the login itself is
    // at unit 1.
    MakeShellUser(701, QStringLiteral("teste2"), {1, 2});
    ASSERT_TRUE(LoginAs(701, 1));
    // Unit-scoped form, New from search: what the unit field got and whether the key edit was
    // enabled; Cancel back to search: what the search kept in FEditUnit.
    auto road = [&](auto form, int autoKeyMode) {
        form->Settings().AutoKeyMode = quint8(autoKeyMode);
        showActive(*form);
        EXPECT_TRUE(form->FUnitPanel->isVisibleTo(form.get())) << "multi-unit user";
        click(form->FNewButton);
        const QString unit = form->FQM_->FieldByName(QStringLiteral("TMAN_UNIDADE_FK"))->AsString();
        const bool keyEnabled = form->EDT_PK->isEnabled();
        // Filled in during the insert so that the cancel shows a difference: TTPLManForm still
        // holds "1" afterwards, while TTPLManPageForm comes back empty.
        form->FEditUnit->SetText(QStringLiteral("1"));
        presenter->answer(QStringLiteral("Sim"));
        click(form->FCancelButton);
        EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));
        // The multi-argument arg() replaces all the markers in one pass, so a percent sign inside
        // a value is not taken for another marker.
        return QStringLiteral("%1|%2|%3|%4")
            .arg(unit, keyEnabled ? QStringLiteral("on") : QStringLiteral("off"),
                 form->FEditUnit->Text(), presenter->records().last().header);
    };
    struct Case
    {
        // Selects the template in the loop below and labels the trace; no form is looked up by
        // this name.
        const char *form;
        int autoKeyMode;
        // unit field after insert | key edit on insert | FEditUnit after search | header of the
        // cancel question
        QString expected;
    };
    for (const Case &c : {Case{"TTPLManForm", 1, QStringLiteral("1|off|1|ATENÇÃO")},
                          Case{"TTPLManForm", 0, QStringLiteral("1|on|1|ATENÇÃO")},
                          Case{"TTPLManPageForm", 1, QStringLiteral("|off||CONFIRMAR")},
                          Case{"TTPLManPageForm", 0, QStringLiteral("|on||CONFIRMAR")}}) {
        SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.autoKeyMode));
        // The choice sits outside the lambda because each branch instantiates it with its own form
        // type; both return a QString, so the conditional compiles.
        const QString result =
            QLatin1String(c.form) == QLatin1String("TTPLManForm")
                ? road(newForm<ScopedItemForm<TTPLManForm>>(), c.autoKeyMode)
                : road(newForm<ScopedItemForm<TTPLManPageForm>>(), c.autoKeyMode);
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(TemplateManForm, PagedRequiredLocalParametersOpenTheCustomPanel)
{
    // With no stored preferences the required parameter has no value, which forces the form onto
    // the custom panel, number 2.
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_prefs"));
    auto form = newForm<PageParamForm>();
    EXPECT_TRUE(form->HasLocalParams());
    EXPECT_EQ(form->CurrentPanel(), 2);
    // isHidden reads the panel's own flag, so the check also works when the form's window is not
    // on screen.
    EXPECT_FALSE(form->FCustomPanel->isHidden());
    EXPECT_TRUE(form->FSearchPanel->isHidden());
    ASSERT_EQ(presenter->records().size(), 1);
    EXPECT_TRUE(texts().last().startsWith(QStringLiteral(
        "É necessário que você forneça os parâmetros locais (F4) para \"Cadastro de Itens\". ")))
        << texts().last().toStdString();
    EXPECT_TRUE(texts().last().contains(QStringLiteral("\n\n ATENÇÃO: Caso não saiba")));
    TInstanceUserInfo info;
    form->GetInstanceUserInfo(info);
    // The header is the user name taken from the form's instance information, not a fixed caption
    // like the other questions use.
    EXPECT_EQ(presenter->records().last().header, info.UserName);
    for (TNSpeedButton *b : {form->FNewButton, form->FSearchButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // A close request on the custom panel is refused and goes back to the previous panel.
    bool canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(form->CurrentPanel(), 0);
    EXPECT_FALSE(form->FSearchPanel->isHidden());
    EXPECT_TRUE(form->FNewButton->isEnabled());
}

TEST_F(TemplateManForm, PagedTwoPagesEnterMovesOnAndPageValidationShowsItsPage)
{
    // Adds a second page holding one edit, and a check on page 0 that rejects the name "ruim".
    // This separates the page where Enter is pressed from the page that fails.
    struct TwoPageForm : PageItemForm
    {
        TNEdit *EDT_EXTRA;
        explicit TwoPageForm(QWidget *owner = nullptr) : PageItemForm(owner)
        {
            auto *box = new QScrollArea;
            box->setWidgetResizable(true);
            auto *client = new QWidget;
            // The layout has to be set before client->layout() is used below, which would
            // otherwise return null.
            client->setLayout(new QVBoxLayout);
            EDT_EXTRA = new TNEdit(client);
            EDT_EXTRA->setObjectName(QStringLiteral("EDT_EXTRA"));
            client->layout()->addWidget(EDT_EXTRA);
            box->setWidget(client);
            FPageControl->addTab(box, QStringLiteral("Outros"));
            BindScrollBoxExit(box);
        }
        void ValidatePage(TNQuery *dataSet, int pageIndex) override
        {
            if (pageIndex == 0 && dataSet->FieldByName(QStringLiteral("TMAN_NOME"))->AsString() ==
                                      QLatin1String("ruim"))
                FailValidation(EDT_NOME, QStringLiteral("Nome inválido"), SConfirmHeader);
        }
    };
    auto form = shownForm<TwoPageForm>();
    EXPECT_FALSE(form->FPrevButton->isEnabled());
    search(*form, 1234);
    // Previous is enabled even though page 0 is showing: with two pages the buttons follow the
    // form's state, not the current page.
    EXPECT_TRUE(form->FPrevButton->isEnabled());
    EXPECT_TRUE(form->FNextButton->isEnabled());
    click(form->FNextButton);
    EXPECT_EQ(form->FPageControl->currentIndex(), 1);
    click(form->FNextButton); // nothing past the last page
    EXPECT_EQ(form->FPageControl->currentIndex(), 1);
    click(form->FPrevButton);
    EXPECT_EQ(form->FPageControl->currentIndex(), 0);

    click(form->FEditButton);
    showActive(*form);
    form->EDT_NOME->setFocus();
    form->EDT_NOME->selectAll();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("ruim"));
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The bad name does not hold the user back here: Enter moves to page 1 with no message, and
    // the check of page 0 shows up only at the apply.
    EXPECT_EQ(form->FPageControl->currentIndex(), 1) << "Enter on the page's last field";
    EXPECT_TRUE(form->EDT_EXTRA->hasFocus());
    EXPECT_TRUE(presenter->records().isEmpty());

    // Enter leaving the last page applies; the check of page 0 fails there.
    QTest::keyClick(form->EDT_EXTRA, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Nome inválido")});
    // The failure brings page 0 back to the front and puts the focus on the offending edit,
    // although Enter was pressed on page 1.
    EXPECT_EQ(form->FPageControl->currentIndex(), 0);
    EXPECT_EQ(form->focusWidget(), form->EDT_NOME);
    EXPECT_EQ(status(*form), QStringLiteral("Editando"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1234")),
        QStringLiteral("Primeiro"));
}

TEST_F(TemplateManForm, PagedLocalParametersSavedWithF4)
{
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_prefs"));
    auto form = newForm<PageParamForm>();
    form->SetModal(true); // F4 reaches a form of its own window when it runs modally
    showActive(*form);
    ASSERT_EQ(form->CurrentPanel(), 2);
    form->EDT_PARAM->setFocus();
    QTest::keyClicks(form->EDT_PARAM, QStringLiteral("42"));
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->EDT_PARAM, Qt::Key_F4);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Um ou mais parâmetros foram alterados. Deseja salvar agora ?"));
    EXPECT_EQ(form->CurrentPanel(), 0);
    // One registered parameter leaves one stored row.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_prefs")),
              QStringLiteral("1"));

    // A save that fails keeps the custom panel.
    showActive(*form);
    // Sent to whichever widget now has the focus, since the save has hidden the panel that holds
    // EDT_PARAM. From the search panel F4 opens the custom one.
    QTest::keyClick(form->focusWidget(), Qt::Key_F4);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->CurrentPanel(), 2);
    form->refuse = true;
    form->EDT_PARAM->setFocus();
    QTest::keyClicks(form->EDT_PARAM, QStringLiteral("7"));
    QTest::keyClick(form->EDT_PARAM, Qt::Key_F4);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(), QStringLiteral("Parâmetro inválido"));
    EXPECT_EQ(form->CurrentPanel(), 2);

    // Stored values: a new form opens on the search panel with them.
    form.reset();
    presenter = std::make_unique<Zemora::ScriptedPresenter>();
    auto again = newForm<PageParamForm>();
    EXPECT_EQ(again->CurrentPanel(), 0);
    // Still 42, so the refused save left the stored value untouched.
    EXPECT_EQ(again->EDT_PARAM->Text(), QStringLiteral("42"));
    EXPECT_TRUE(presenter->records().isEmpty());
}
