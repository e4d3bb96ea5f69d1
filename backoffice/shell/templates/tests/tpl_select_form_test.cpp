/*
 * Drives the report selection template through a small user listing, against a real database, with
 * scripted answers to the modal questions and a recording print host. The global setup is read
 * while the form is constructed, so a test fills it first, then calls newForm(), and sets the
 * WHERE text and the failures on the finished form. From there it goes through RunQuery, Execute
 * or Confirm, or sends keys and clicks, and checks the SQL, the boxes shown, the current panel and
 * the focus. The fixture puts setup back to its defaults after each test.
 */
#include "core/db/ndataset.h"
#include "core/db/nstoredproc.h"
#include "core/report/nreport.h"
#include "core/report/tests/reportfixture.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_report_select_form.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/nforms.h"
#include "ui/forms/nprogressdialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nprocsui.h"
#include "ui/prefs/nlogcontrol.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {
const QString SNoData = QStringLiteral("Não existem dados para a seleção atual.");
const QString SConfirmReport = QStringLiteral("Confirma a geração do relatório ?");
// It has no WHERE of its own, so the template has to supply the keyword; a test that needs a base
// with one extends this text.
const QString SBase = QStringLiteral("SELECT TSYS_USUARIO_PK, TSYS_NOME FROM TSYS_USUARIO");

// What the next report form is built with.
struct FormSetup
{
    // These values take effect in the constructor of UserReport. Changing them later leaves an
    // existing form as it was and affects the next one built.
    QString base = SBase;
    bool useDefault = false;
    bool localParams = false;
    bool useUnit = false;
    QString procedure;
} setup;

// A user listing: main field EDT_NOME, a default-panel field EDT_DEF (and EDT_DEF2, disabled
// unless a test enables it); the WHERE text, a failing panel and control and a raising Execute
// are set by the test.
struct UserReport : TTPLReportSelectForm
{
    TNEdit *EDT_NOME;
    // Created after EDT_NOME, so it is the last field of the main panel, the one whose leaving by
    // Enter confirms the form.
    TNEdit *EDT_LAST;
    TNEdit *EDT_DEF;
    TNEdit *EDT_DEF2;
    TNEdit *EDT_CUS;
    QString where;
    // Panels are numbered 0 main, 1 default and 2 custom, so -1 matches none of them and
    // validation passes.
    int failPanel = -1;
    // When null, ValidatePanel() picks the first field of the failing panel, or EDT_NOME.
    QWidget *failControl = nullptr;
    bool raise = false;
    int executes = 0;
    QStringList printed;
    // When set, it replaces the printing of the rows, and printed then gets no new names.
    std::function<void()> onDetail;

    explicit UserReport(QWidget *owner = nullptr) : TTPLReportSelectForm(owner)
    {
        FQS_->SetSQL(setup.base);
        FUseDefault = setup.useDefault;
        FUseUnit = setup.useUnit;
        // A procedure name switches the form from the plain query to running the procedure; an
        // empty one leaves FSP_ as the base class made it.
        if (!setup.procedure.isEmpty()) {
            FUseProcedure = true;
            FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(), setup.procedure);
        }
        // The number before the equals sign is the key to choose and the rest is the column for
        // ORDER BY. SetCurrentKey(1) therefore sorts by TSYS_NOME, while key 0 sorts by the
        // primary key.
        FKO_->KeyList().Strings() = {QStringLiteral("0=TSYS_USUARIO.TSYS_USUARIO_PK"),
                                     QStringLiteral("1=TSYS_USUARIO.TSYS_NOME")};
        // The order of creation matters: Qt's default tab order follows it, and the tests count on
        // EDT_NOME being first and EDT_LAST last.
        EDT_NOME = new TNEdit(FSelContent);
        EDT_NOME->setObjectName(QStringLiteral("EDT_NOME"));
        FSelContent->layout()->addWidget(EDT_NOME);
        EDT_LAST = new TNEdit(FSelContent);
        EDT_LAST->setObjectName(QStringLiteral("EDT_LAST"));
        FSelContent->layout()->addWidget(EDT_LAST);
        EDT_DEF = new TNEdit(FDefContent);
        EDT_DEF->setObjectName(QStringLiteral("EDT_DEF"));
        FDefContent->layout()->addWidget(EDT_DEF);
        EDT_DEF2 = new TNEdit(FDefContent);
        EDT_DEF2->setObjectName(QStringLiteral("EDT_DEF2"));
        // While this edit is disabled, EDT_DEF is the last field of the default panel that can
        // take the focus. Enabling it gives a test a second field that is not the panel's first.
        EDT_DEF2->setEnabled(false);
        FDefContent->layout()->addWidget(EDT_DEF2);
        EDT_CUS = new TNEdit(FCusContent);
        EDT_CUS->setObjectName(QStringLiteral("EDT_CUS"));
        FCusContent->layout()->addWidget(EDT_CUS);
        FUseLocalParams = setup.localParams;
        FReport->OnPrintDetail = [this](TNTextReport &r) {
            if (onDetail) {
                onDetail();
                return;
            }
            // Goes through the whole result from its first row, and notes each name so that a test
            // can count what was printed without reading the output.
            for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
                const QString name = FQS_->FieldByName(QStringLiteral("TSYS_NOME"))->AsString();
                printed << name;
                r.WriteText(r.CurrentLine() + 1, 1, name);
            }
        };
        resize(600, 400);
    }
    void InitSelection() override
    {
        // Registering EDT_CUS makes its text a stored parameter of the user; without local
        // parameters nothing is registered.
        if (FUseLocalParams)
            FLG_->RegisterControls({EDT_CUS});
    }
    void GetWhereClause(QString &text) override { text = where; }
    void ValidatePanel(int panel) override
    {
        // With failPanel 1 and no failControl the error points at EDT_DEF; with failControl set,
        // that control is named instead, whatever the panel.
        RaiseValidationIf(QStringLiteral("Campo inválido."), panel == failPanel,
                          failControl  ? failControl
                          : panel == 1 ? EDT_DEF
                                       : EDT_NOME);
    }
    void Execute(bool &found) override
    {
        // Counted before the raise, so a run that fails is still seen as started. The "execute
        // raised" case expects 1 for this reason.
        ++executes;
        if (raise)
            throw std::runtime_error("falha no servidor");
        TTPLReportSelectForm::Execute(found);
    }
};

void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    // Focus checks need an active window. The events are processed here so that the show and the
    // activation have taken effect before the test sends keys or looks at the focus.
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

class TemplateSelectForm : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QString rows;
        // Names run against the keys: i = 1 gives (9001, 1, 'ZU30') and i = 30 gives (9030, 1,
        // 'ZU01'). Sorting by key and sorting by name thus start with different rows, which lets a
        // test tell the two orders apart.
        for (int i = 1; i <= 30; ++i)
            rows += QStringLiteral("%1(%2, 1, 'ZU%3')")
                        .arg(i == 1 ? QString() : QStringLiteral(","))
                        .arg(9000 + i)
                        .arg(31 - i, 2, 10, QLatin1Char('0'));
        // The delete comes first, so rows left by an earlier run don't collide with the insert.
        ShellSql(
            QStringLiteral("DELETE FROM tsys_usuario WHERE tsys_usuario_pk BETWEEN 9001 AND 9030;"
                           "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, "
                           "tsys_nome) VALUES ") +
            rows + QLatin1Char(';'));
        // One procedure that does nothing and one that always raises, for the two ways a
        // procedure-based report can end.
        ShellSql(QStringLiteral(
            "CREATE OR REPLACE PROCEDURE ptst_report_ok() LANGUAGE plpgsql AS $$ BEGIN "
            "NULL; END $$;"
            "CREATE OR REPLACE PROCEDURE ptst_report_fail() LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'falhou'; END $$;"));
        // The host is set on the class and not on one report, so it is in place before a test
        // builds its form.
        TNTextReport::setHost(&host);
    }
    void TearDown() override
    {
        // The setup is global; without this reset a base text or procedure name would leak into
        // the next test's form.
        setup = FormSetup{};
        Wait.Hide();
        Progress.Hide();
        ShellFixture::TearDown();
    }
    std::unique_ptr<UserReport> newForm()
    {
        // The form is made without an owner, so the unique_ptr is what deletes it.
        std::unique_ptr<UserReport> form(NewForm<UserReport>());
        return form;
    }
    QStringList texts() const
    {
        // The presenter keeps its records for the whole test. Callers that need just the newest
        // boxes note the count first and take the rest with mid().
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
    static QStringList names(TNQuery &q)
    {
        // Leaves the query at its end, so a caller that needs a current row must move it again.
        QStringList list;
        for (q.First(); !q.Eof(); q.Next())
            list << q.FieldByName(QStringLiteral("TSYS_NOME"))->AsString();
        return list;
    }

    RecordingHost host;
};
} // namespace

TEST_F(TemplateSelectForm, RunQueryBuildsWhereAndOrderFromTheKeyProvider)
{
    auto form = newForm();
    EXPECT_EQ(form->BaseSQL(), SBase);
    EXPECT_EQ(form->FConfirmButton->text(), QStringLiteral("Confirm&ar"));
    EXPECT_EQ(form->InstanceType(), TInstanceType::itReport);

    form->where = QStringLiteral("(TSYS_USUARIO.TSYS_NOME = 'ZU05')");
    ASSERT_TRUE(form->RunQuery());
    const QString sql = form->FQS_->SQL();
    // The clause given has no leading blank, so both blanks before the bracket were put there by
    // the template.
    EXPECT_TRUE(sql.contains(QStringLiteral(" WHERE  (TSYS_USUARIO.TSYS_NOME = 'ZU05')")))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("ORDER BY\nTSYS_USUARIO.TSYS_USUARIO_PK")))
        << sql.toStdString();
    EXPECT_EQ(names(*form->FQS_), QStringList{QStringLiteral("ZU05")});

    // Another current key changes the order; the base text is restored first each time.
    form->where = QStringLiteral(" (TSYS_USUARIO.TSYS_NOME LIKE 'ZU%')");
    ASSERT_TRUE(form->RunQuery());
    // Key 0 sorts by primary key, and the lowest one, 9001, belongs to ZU30. After the change to
    // key 1 the first name is ZU01.
    EXPECT_EQ(names(*form->FQS_).first(), QStringLiteral("ZU30"));
    form->FKO_->SetCurrentKey(1);
    ASSERT_TRUE(form->RunQuery());
    EXPECT_TRUE(form->FQS_->SQL().contains(QStringLiteral("ORDER BY\nTSYS_USUARIO.TSYS_NOME")));
    EXPECT_EQ(names(*form->FQS_).first(), QStringLiteral("ZU01"));
    // This is the third run on the same form. If clauses were added to the previous text, the
    // count would have grown past 1.
    EXPECT_EQ(form->FQS_->SQL().count(QStringLiteral("WHERE")), 1);

    // Nothing matching: not found.
    form->where = QStringLiteral(" (TSYS_USUARIO.TSYS_NOME = 'nobody')");
    EXPECT_FALSE(form->RunQuery());
}

TEST_F(TemplateSelectForm, BaseWithWhereGetsTheClauseAfterABlank)
{
    // A WHERE anywhere in the upper-cased text counts, also in a subquery.
    setup.base = SBase + QStringLiteral(
                             " WHERE tsys_usuario_pk IN (SELECT tsys_usuario_pk FROM tsys_usuario "
                             "where tsys_usuario_pk BETWEEN 9001 AND 9030)");
    auto form = newForm();
    // Starts with AND because the base already has its WHERE and the clause has to continue that
    // condition.
    form->where = QStringLiteral(" AND TSYS_USUARIO.TSYS_NOME IN ('ZU01', 'ZU02')");
    // Filled with a dummy text, so that an empty result proves WherePrefix() cleared it and did
    // not just leave it alone.
    QString prefix = QStringLiteral("x");
    form->WherePrefix(prefix);
    EXPECT_TRUE(prefix.isEmpty());
    ASSERT_TRUE(form->RunQuery());
    EXPECT_TRUE(form->FQS_->SQL().contains(
        QStringLiteral("\n  AND TSYS_USUARIO.TSYS_NOME IN ('ZU01', 'ZU02')")));
    // Sorted by key: ZU02 has 9029 and ZU01 has 9030, so ZU02 comes first.
    EXPECT_EQ(names(*form->FQS_), (QStringList{QStringLiteral("ZU02"), QStringLiteral("ZU01")}));
}

// Tries four ways in which Confirm() stops before printing. Validation comes before the query, so
// a failing panel leaves executes at 0, while the question about the report comes after it, so
// answering no still counts 1. The failing panel is the exception to the test's name: it stays on
// show, so that the field can be corrected.
TEST_F(TemplateSelectForm, ConfirmEndsOnTheMainPanel)
{
    struct Case
    {
        const char *name;
        QString where;
        bool useDefault;
        int failPanel;
        bool raise;
        QString answer; // to the report question
        QStringList texts;
        int executes;
        int panelAfter;
        bool aborted;
    };
    const QString some = QStringLiteral(" (TSYS_USUARIO.TSYS_NOME LIKE 'ZU0%')");
    const QString none = QStringLiteral(" (TSYS_USUARIO.TSYS_NOME = 'nobody')");
    // The raised case expects no box, since the exception reaches the caller instead. The case
    // without rows ends before the report question, so it needs no answer.
    const QList<Case> cases = {
        {"no rows", none, false, -1, false, {}, {SNoData}, 1, 0, false},
        {"execute raised", some, false, -1, true, {}, {}, 1, 0, false},
        {"panel 1 fails",
         some,
         true,
         1,
         false,
         {},
         {QStringLiteral("Campo inválido.")},
         0,
         1,
         true},
        {"no to the report",
         some,
         false,
         -1,
         false,
         QStringLiteral("Não"),
         {SConfirmReport},
         1,
         0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Records of the earlier cases are still in the presenter, so each case compares just what
        // came after this point.
        const qsizetype seen = presenter->records().size();
        // Has to precede newForm(), which reads it; the fields set further down belong to the
        // finished form and can wait.
        setup.useDefault = c.useDefault;
        auto form = newForm();
        showActive(*form);
        form->where = c.where;
        form->failPanel = c.failPanel;
        form->raise = c.raise;
        // A failure on another panel: that panel shown, the failed field (not its first) focused.
        if (c.failPanel == 1) {
            form->EDT_DEF2->setEnabled(true);
            form->failControl = form->EDT_DEF2;
        }
        if (!c.answer.isEmpty())
            presenter->answer(c.answer);
        bool aborted = false;
        bool raised = false;
        // Two kinds of exit are told apart: SilentAbort after a refused validation, whose message
        // was already shown, and the runtime_error from Execute(), which Confirm() must let
        // through.
        try {
            form->Confirm();
        } catch (const SilentAbort &) {
            aborted = true;
        } catch (const std::runtime_error &) {
            raised = true;
        }
        EXPECT_EQ(aborted, c.aborted);
        EXPECT_EQ(raised, c.raise);
        EXPECT_EQ(texts().mid(seen), c.texts);
        EXPECT_EQ(form->executes, c.executes);
        EXPECT_EQ(form->CurrentPanel(), c.panelAfter);
        EXPECT_EQ(form->FSelectPanel->isVisible(), c.panelAfter == 0);
        if (c.failPanel == 1) {
            EXPECT_TRUE(form->EDT_DEF2->hasFocus());
        }
        EXPECT_TRUE(form->printed.isEmpty());
        // Window() can be null if no wait was ever shown, hence the test before isVisible(). A
        // wait left open after the exception would fail here.
        EXPECT_FALSE(Wait.Window() && Wait.Window()->isVisible());
    }
}

// Checks that a panel which isn't in use can't be reached, and that each button is enabled just
// when its action makes sense: Confirmar on the main panel, Principal away from it.
TEST_F(TemplateSelectForm, PanelKeysAndButtons)
{
    auto form = newForm();
    showActive(*form);
    // F3/F4 without those panels: nothing.
    form->OnChildKeyPressed(Qt::Key_F3, {});
    form->OnChildKeyPressed(Qt::Key_F4, {});
    EXPECT_EQ(form->CurrentPanel(), 0);
    EXPECT_FALSE(form->FDefaultButton->isEnabled());
    EXPECT_FALSE(form->FCustomButton->isEnabled());

    // The first form was built without the default panel and stays so; this value is for the
    // second one.
    setup.useDefault = true;
    auto withDefault = newForm();
    showActive(*withDefault);
    EXPECT_TRUE(withDefault->FDefaultButton->isEnabled());
    EXPECT_TRUE(withDefault->FConfirmButton->isEnabled());
    EXPECT_FALSE(withDefault->FSelectButton->isEnabled());
    withDefault->OnChildKeyPressed(Qt::Key_F3, {});
    EXPECT_EQ(withDefault->CurrentPanel(), 1);
    EXPECT_TRUE(withDefault->FDefaultPanel->isVisible());
    EXPECT_FALSE(withDefault->FSelectPanel->isVisible());
    EXPECT_FALSE(withDefault->FConfirmButton->isEnabled());
    EXPECT_TRUE(withDefault->FSelectButton->isEnabled());
    // Switching panels has to move the focus as well, or the keys would go on to a field that is
    // now hidden.
    EXPECT_TRUE(withDefault->EDT_DEF->hasFocus());

    // Closing on another panel returns to the main one and is refused.
    bool canClose = true;
    withDefault->QueryClose(withDefault.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(withDefault->CurrentPanel(), 0);
    // Set back to true because the first call turned it to false. On the main panel the second
    // call must leave it alone, so closing takes two steps from another panel.
    canClose = true;
    withDefault->QueryClose(withDefault.get(), canClose);
    EXPECT_TRUE(canClose);

    // The Principal button; F3 toggles back.
    withDefault->OnChildKeyPressed(Qt::Key_F3, {});
    QTest::mouseClick(withDefault->FSelectButton, Qt::LeftButton);
    EXPECT_EQ(withDefault->CurrentPanel(), 0);
}

TEST_F(TemplateSelectForm, LeavingTheLastMainFieldConfirmsOnEnterOnly)
{
    auto form = newForm();
    showActive(*form);
    // A clause that matches nothing makes Confirm() end with the no-data message. With rows it
    // would ask about the report, and that question has no answer queued here.
    form->where = QStringLiteral(" (TSYS_USUARIO.TSYS_NOME = 'nobody')");

    // Tab: back to the first field, nothing run.
    form->EDT_LAST->setFocus();
    QTest::keyClick(form->EDT_LAST, Qt::Key_Tab);
    EXPECT_EQ(form->executes, 0);
    EXPECT_TRUE(form->EDT_NOME->hasFocus());

    // Enter: confirms.
    form->EDT_LAST->setFocus();
    QTest::keyClick(form->EDT_LAST, Qt::Key_Return);
    EXPECT_EQ(form->executes, 1);
    EXPECT_EQ(texts(), QStringList{SNoData});
    EXPECT_EQ(form->CurrentPanel(), 0);
}

// Calls Execute() directly, without Confirm(), so neither validation nor the report question gets
// in the way of the wait text.
TEST_F(TemplateSelectForm, WaitTextsOfQueryAndProcedure)
{
    struct Case
    {
        QString procedure;
        QString wait;
        bool raises;
    };
    // A form with a procedure announces that it generates the data, one without that it fetches
    // them. The failing procedure shows the same text, since the wait is set before the error
    // comes.
    const QList<Case> cases = {
        {QString(), QStringLiteral("Obtendo  os dados..."), false},
        {QStringLiteral("ptst_report_ok"), QStringLiteral("Gerando  os dados..."), false},
        {QStringLiteral("ptst_report_fail"), QStringLiteral("Gerando  os dados..."), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.procedure.toStdString());
        setup.procedure = c.procedure;
        auto form = newForm();
        form->where = QStringLiteral(" (TSYS_USUARIO.TSYS_NOME LIKE 'ZU%')");
        bool found = false;
        bool raised = false;
        try {
            form->Execute(found);
        } catch (const std::exception &) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises);
        // The clause matches the thirty test rows, so found is true unless the procedure raised,
        // in which case it keeps its initial false.
        EXPECT_EQ(found, !c.raises);
        // ASSERT, because the lines below dereference the window.
        ASSERT_NE(Wait.Window(), nullptr);
        EXPECT_EQ(Wait.Window()->txtInfo->text(), c.wait);
        // The text can still be read after the window is hidden, and hidden it must be even when
        // the procedure failed.
        EXPECT_FALSE(Wait.Window()->isVisible());
    }
}

TEST_F(TemplateSelectForm, PrintsTheRowsWithABoundedProgress)
{
    auto form = newForm();
    showActive(*form);
    const QString file = dir.filePath(QStringLiteral("out.prn"));
    // The report asks the host for its target, and the host's prepared dialog sends the output to
    // a file that can be read back.
    form->FReport->PrintTarget = ptDialog;
    host.answer = true;
    host.confirmDialog = true;
    host.dialogInfo.destination = 1;
    host.dialogInfo.outputFile = file;
    form->where = QStringLiteral(" (TSYS_USUARIO.TSYS_NOME LIKE 'ZU%')");
    // Answers the confirmation question; without it the report would not be printed.
    presenter->answer(QStringLiteral("Sim"));
    EXPECT_TRUE(form->Confirm());
    EXPECT_EQ(form->printed.size(), 30);
    QFile out(file);
    // ASSERT here because without the file the checks of its bytes would say nothing about the
    // printing.
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    EXPECT_TRUE(bytes.contains("ZU01"));
    EXPECT_TRUE(bytes.contains("ZU30"));
    // The host records the wait texts it is given. None of them may mention the report, whatever
    // the case of the letters.
    for (const QString &w : host.waits)
        EXPECT_FALSE(w.contains(QStringLiteral("relatório"), Qt::CaseInsensitive))
            << w.toStdString();
    EXPECT_TRUE(form->FReport->DefaultDialog);
    EXPECT_EQ(form->RecordTotal(), 30);
    // Both numbers are 30 after one pass over the rows: the counter has followed the scrolling up
    // to the total.
    EXPECT_EQ(form->RecordCounter(), 30);

    // A detail handler scrolling past the counted rows: the progress stays at the total.
    form->onDetail = [&] {
        // Calls the scroll handler 45 times by hand although 30 rows were counted. Without a limit
        // the counter would run past the total and the progress beyond its end.
        for (int i = 0; i < 45; ++i)
            form->FQS_->AfterScroll(*form->FQS_);
    };
    // Confirm() asks again on each run, so the second one needs an answer of its own.
    presenter->answer(QStringLiteral("Sim"));
    EXPECT_TRUE(form->Confirm());
    EXPECT_EQ(form->RecordCounter(), 30);
}

TEST_F(TemplateSelectForm, LocalParametersAskedOnceThenLoaded)
{
    // The test has to begin with nothing stored, since a saved value would open the form on its
    // main panel without the request.
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_prefs"));
    setup.localParams = true;
    {
        auto form = newForm();
        showActive(*form);
        // Nothing stored: the custom panel and the request naming the form's caption.
        ASSERT_EQ(presenter->records().size(), 1);
        EXPECT_TRUE(presenter->records()[0].text.contains(
            QStringLiteral("(F4) para \"Padrao de Relatorio com Selecao Basico\"")));
        EXPECT_EQ(form->CurrentPanel(), 2);
        EXPECT_TRUE(form->FCustomButton->isEnabled());
        EXPECT_TRUE(form->EDT_CUS->hasFocus());

        // Enter after the last custom field: asked once (the form gets the keyboard back after
        // the question, as on a display), saved on "Sim", back to the main panel.
        presenter->SetReactivates(true);
        presenter->answer(QStringLiteral("Sim"));
        QTest::keyClicks(form->EDT_CUS, QStringLiteral("LPT1"));
        QTest::keyClick(form->EDT_CUS, Qt::Key_Return);
        // Enter leaves both the field and the panel, yet just one question may follow the request
        // shown at the start.
        ASSERT_EQ(presenter->records().size(), 2);
        EXPECT_EQ(presenter->records()[1].text,
                  QStringLiteral("Um ou mais parâmetros foram alterados. Deseja salvar agora ?"));
        EXPECT_EQ(form->CurrentPanel(), 0);

        // F4 toggles the custom panel; leaving it with F4 asks as Enter does: "Não" stores
        // nothing, the stored value back asks nothing, "Sim" stores.
        // F4 as the main window hands its keys to its task.
        const auto f4 = [&form] { form->OnChildKeyPressed(Qt::Key_F4, {}); };
        struct Case
        {
            QString value, answer;
            bool asked;
            QString stored;
        };
        // The cases build on one another, starting with LPT1 stored by the Enter above. LPT2
        // answered with no leaves LPT1; typing LPT1 again equals the stored value, so nothing is
        // asked; LPT3 answered with yes replaces it. Changing their order would change what each
        // one expects.
        const QList<Case> cases = {
            {QStringLiteral("LPT2"), QStringLiteral("Não"), true, QStringLiteral("LPT1")},
            {QStringLiteral("LPT1"), QString(), false, QStringLiteral("LPT1")},
            {QStringLiteral("LPT3"), QStringLiteral("Sim"), true, QStringLiteral("LPT3")},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(QString(c.value + u' ' + c.answer).toStdString());
            // The first press opens the custom panel and the second, after the new text, leaves
            // it; the question belongs to the second.
            f4();
            ASSERT_EQ(form->CurrentPanel(), 2);
            form->EDT_CUS->SetText(c.value);
            // An answer is queued just where a question is expected, so that none is left over for
            // a later case.
            if (c.asked)
                presenter->answer(c.answer);
            const qsizetype before = presenter->records().size();
            f4();
            EXPECT_EQ(form->CurrentPanel(), 0);
            EXPECT_EQ(presenter->records().size() - before, c.asked ? 1 : 0);
            if (c.asked) {
                EXPECT_EQ(
                    presenter->records().last().text,
                    QStringLiteral("Um ou mais parâmetros foram alterados. Deseja salvar agora ?"));
            }
            // Looks for the value that should be stored and not the one typed: after the refused
            // LPT2 the row with LPT1 must still be there.
            EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_prefs "
                                                "WHERE tsys_valor = '%1'")
                                     .arg(c.stored)),
                      QStringLiteral("1"));
        }
    }
    // Stored: the next form opens on the main panel with the saved value, asking nothing.
    const qsizetype shown = presenter->records().size();
    auto again = newForm();
    EXPECT_EQ(presenter->records().size(), shown);
    EXPECT_EQ(again->CurrentPanel(), 0);
    EXPECT_EQ(again->EDT_CUS->Text(), QStringLiteral("LPT3"));
}

TEST_F(TemplateSelectForm, ClearingTheMainPanelSparesTheSingleUnit)
{
    auto form = newForm();
    showActive(*form);
    // The user logged in by default has a single unit, which the form fills in while hiding the
    // panel. Clearing it would leave a field that the user can't see or fill again.
    const QString unit = form->FEditUnit->Text();
    EXPECT_FALSE(unit.isEmpty());
    EXPECT_FALSE(form->FUnitPanel->isVisible());
    form->EDT_NOME->SetText(QStringLiteral("abc"));
    // The second argument asks for the panel's fields to be cleared, not just for the panel to be
    // shown.
    form->SetPanelMode(0, true);
    EXPECT_TRUE(form->EDT_NOME->Text().isEmpty());
    EXPECT_EQ(form->FEditUnit->Text(), unit);
}

TEST_F(TemplateSelectForm, ButtonBarFollowsTheFormsShowAndHide)
{
    auto form = newForm();
    const QList<QWidget *> controls =
        form->FButtonsPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Keeps the loops below from passing on an empty list.
    ASSERT_GE(controls.size(), 4);
    // Twice: a hidden bar comes back on the next show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        showActive(*form);
        for (QWidget *control : controls)
            EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        form->hide();
        QCoreApplication::processEvents();
        // isHidden() is stricter than a negated isVisible(): in Qt a child of a hidden parent is
        // not visible, yet isHidden() is true for it just when the child itself was hidden. The
        // check thus covers the controls and not merely the form around them.
        for (QWidget *control : controls)
            EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
    }
}

TEST_F(TemplateSelectForm, UnitFieldOfAUserWithSeveralUnits)
{
    // Units 1, 2 and 5 leave a gap at 3, which the first case below uses as a unit this user
    // doesn't have.
    MakeShellUser(710, QStringLiteral("senha"), {1, 2, 5});
    ASSERT_TRUE(LoginAs(710, 1));
    setup.useUnit = true;
    auto form = newForm();
    showActive(*form);
    EXPECT_TRUE(form->FUnitPanel->isVisible());
    // With several units there is no obvious one to fill in, so the field starts empty and takes
    // the focus ahead of EDT_NOME.
    EXPECT_TRUE(form->FEditUnit->Text().isEmpty());
    EXPECT_TRUE(form->FEditUnit->hasFocus());

    // Leaving the unit field with Tab: only a unit of the user passes.
    struct Case
    {
        QString unit;
        QStringList texts;
    };
    // A refused unit shows one message and an accepted one none. Two different units are accepted,
    // 5 and 2, so the field isn't tied to the unit of the login, which is 1.
    const QList<Case> cases = {
        {QStringLiteral("3"), {QStringLiteral("O código informado não foi cadastrado.")}},
        {QString(), {QStringLiteral("O preenchimento deste campo é obrigatório.")}},
        {QStringLiteral("5"), {}},
        {QStringLiteral("2"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit.toStdString());
        const qsizetype seen = presenter->records().size();
        // Emptied before it gets the focus, so the keys don't add to the unit of the previous
        // case.
        form->FEditUnit->SetText(QString());
        form->FEditUnit->setFocus();
        QTest::keyClicks(form->FEditUnit, c.unit);
        QTest::keyClick(form->FEditUnit, Qt::Key_Tab);
        EXPECT_EQ(texts().mid(seen), c.texts);
        // The list of messages also decides the focus: a refusal keeps the user in the unit field,
        // and a valid unit lets Tab go on to EDT_NOME.
        EXPECT_EQ(form->FEditUnit->hasFocus(), !c.texts.isEmpty());
        EXPECT_EQ(form->EDT_NOME->hasFocus(), c.texts.isEmpty());
    }

    // Clearing the main panel also clears the unit of a user with several units.
    form->SetPanelMode(0, true);
    EXPECT_TRUE(form->FEditUnit->Text().isEmpty());
}

TEST_F(TemplateSelectForm, LeavingTheLastDefaultFieldReturnsToTheMainPanel)
{
    setup.useDefault = true;
    auto form = newForm();
    showActive(*form);
    ASSERT_TRUE(form->EDT_NOME->hasFocus());
    // Both keys lead back to the main panel. This differs from the last main field, where Enter
    // confirms and Tab merely goes round to the first field.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        form->EDT_DEF->SetText(QStringLiteral("x"));
        // F3 reaches a form embedded in the main window or run modally; the button always.
        QTest::mouseClick(form->FDefaultButton, Qt::LeftButton);
        ASSERT_EQ(form->CurrentPanel(), 1);
        // EDT_DEF is the first field here and also the last one, as EDT_DEF2 stays disabled, so a
        // single key is enough to leave the panel.
        ASSERT_TRUE(form->EDT_DEF->hasFocus());
        QTest::keyClick(form->EDT_DEF, key);
        EXPECT_EQ(form->CurrentPanel(), 0);
        EXPECT_TRUE(form->FSelectPanel->isVisible());
        EXPECT_FALSE(form->FDefaultPanel->isVisible());
        EXPECT_TRUE(form->EDT_NOME->hasFocus());
        // Enter on this panel must not be taken for a confirmation: the count stays at 0 after
        // both keys.
        EXPECT_EQ(form->executes, 0);
    }
}
