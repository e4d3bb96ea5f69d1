/*
 * Drives the query export wizard as a user would, with clicks and key presses on its real dialog,
 * and compares the file, the log and the messages with exact expectations. ExportRun hands a
 * script to the presenter, and ExportQuery then plays it while the dialog is open, so most checks
 * sit inside lambdas that run in the middle of that call. Answers to questions must be queued
 * before the click that raises them. The fixture gives each test a database session and a
 * temporary folder; the field chooser is tested alone, without either.
 */
#include "core/clock.h"
#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/silentabort.h"
#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"
#include "ui/edits/ncombobox.h"
#include "ui/edits/nctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"
#include "ui/wizard/nqueryexportwizard.h"
#include "ui/wizard/nwizard.h"
#include "ui/wizard/nwizarddialog.h"
#include "ui/wizard/nwizardfinishpage.h"
#include "ui/wizard/tests/wizardtestutil.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using Zemora::ScriptedPresenter;

namespace {

const QString FailedPrefix = QStringLiteral(
    "Não é possível concluir o assistente. A mensagem a seguir pode ajudá-lo a identificar a causa "
    "do problema: ");

// A file that cannot be opened yields a marker text, so a missing file is not mistaken for an
// empty one and shows up plainly in a failed comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Types the text as key presses, so the edit reacts as it does to a user. Delete removes the
// selected old text first; with an empty text that is all that happens, which leaves the field
// empty.
void setText(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Runs the export wizard on `query`; `onPage2` runs on the dialog after every field was moved
// to the right list and the wizard went to page 2.
struct ExportRun
{
    TNQueryExportWizard component;
    ScriptedPresenter presenter;

    // Returns the dialog's modal result. The script is queued first because ExportQuery does not
    // return until the dialog has ended; the script must therefore end it, normally by a click on
    // the cancel button.
    int run(TNQuery *query,
            const std::function<void(TWizardDialog &, TExportWizardPage2 &)> &onPage2)
    {
        presenter.push([&](QWidget &window) {
            // A reference cast: a window of another type throws here, so the steps below do not
            // act on the wrong one.
            auto &d = dynamic_cast<TWizardDialog &>(window);
            TExportWizardPage1 *page1 = component.Page1();
            // Adding all the fields is what makes page 1 valid and enables Next for the click that
            // follows.
            EXPECT_FALSE(d.FNextButton->isEnabled()) << "no field chosen yet";
            click(page1->FAddAllButton);
            click(d.FNextButton);
            TExportWizardPage2 *page2 = component.Page2();
            EXPECT_EQ(d.ShownPage(), page2);
            onPage2(d, *page2);
        });
        return component.ExportQuery(query);
    }

    // Executes on page 2 and waits for the end of the run.
    void execute(TWizardDialog &d)
    {
        // When the target exists, the answer to the overwrite question must be queued before
        // calling this. The wait is needed because the export runs on a worker and the click
        // returns early.
        click(d.FExecButton);
        EXPECT_TRUE(waitUntil([&] { return !component.Wizard().Running(); }));
    }
};

class QueryExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Sends the client log to this test's own folder, so the log checks see only lines written
        // by this test.
        SetClientLogFolder(dir.filePath(QStringLiteral("LOG")));
    }
    void TearDown() override { SetClientLogFolder(QString()); }
    // The page takes a name without an extension, so tests pass the same bare name here and get
    // the full target path.
    QString path(const QString &name) const { return dir.filePath(name + QStringLiteral(".csv")); }

    TNSession session{CentralParams()};
    QTemporaryDir dir;
};

} // namespace

TEST_F(QueryExport, RefusesMissingOrEmptyQueries)
{
    // Three unusable states: never opened, open without rows, and open with a row but in edit
    // mode. The null query in the list below is the fourth, and the only one with the message
    // about an invalid query.
    TNQuery closed(&session, QStringLiteral("SELECT 1 AS x"));
    TNQuery empty(&session, QStringLiteral("SELECT 1 AS x WHERE false"));
    empty.Open();
    TNQuery editing(&session, QStringLiteral("SELECT 1 AS x"));
    editing.Open();
    editing.Edit();
    struct Case
    {
        TNQuery *query;
        QString message;
    };
    const QString invalid = QStringLiteral("A consulta informada não é válida.");
    const QString noData = QStringLiteral("Não existem dados disponíveis para exportação.");
    for (const Case &c : {Case{nullptr, invalid}, Case{&closed, noData}, Case{&empty, noData},
                          Case{&editing, noData}}) {
        // A new presenter for each case starts with no records, so the count of one below belongs
        // to this case alone.
        ScriptedPresenter presenter;
        TNQueryExportWizard component;
        // The refusal reaches the user as an alert and the caller as an exception, so both are
        // checked.
        EXPECT_THROW(component.ExportQuery(c.query), SilentAbort);
        ASSERT_EQ(presenter.records().size(), 1) << "one alert, no wizard";
        EXPECT_EQ(presenter.records()[0].text, c.message);
    }
}

// Every column kind the writer knows, with default options (";" separator, SQL dates, no text
// quotes, header line), written on the worker from a copy of the rows.
TEST_F(QueryExport, WritesTheGoldenFile)
{
    TNQuery query(
        &session,
        QStringLiteral("SELECT 7 AS codigo, 'D''Avila' || chr(13) || chr(10) || 'Filho ' AS nome, "
                       "1234.5::numeric(12,2) AS valor, DATE '2024-12-31' AS dia, "
                       "TIMESTAMP '2024-12-31 08:05:09' AS momento, NULL::varchar AS vazio "
                       "UNION ALL SELECT 8, 'Ação', 0.25, NULL, NULL, 'x' ORDER BY 1"));
    query.Open();
    // A display label replaces the field name in the header line; the columns without one appear
    // under their names in capitals.
    query.FieldByName(QStringLiteral("NOME"))->SetDisplayLabel(QStringLiteral("Nome do cliente"));
    // Moves to the second row, so an export that walked this query from the start would leave
    // RecNo changed.
    query.Next();
    const int rowBefore = query.RecNo();

    ExportRun e;
    const int result = e.run(&query, [&](TWizardDialog &d, TExportWizardPage2 &page2) {
        setText(page2.FDirEdit, dir.path());
        setText(page2.FFileEdit, QStringLiteral("relatorio final"));
        EXPECT_EQ(page2.TargetPath(), path(QStringLiteral("relatorio final")));
        e.execute(d);
        // On failure the wizard's own error text is printed, which says more than a false flag.
        EXPECT_TRUE(e.component.Wizard().Completed())
            << e.component.Wizard().ErrorText().toStdString();
        EXPECT_EQ(d.ShownPage(), d.FinishPage());
        EXPECT_EQ(d.FinishPage()->lblInfo->text(), QStringLiteral("Concluido."));
        EXPECT_EQ(d.FCancelButton->text(), QStringLiteral("&Fechar"));
        // The last progress text stays in place after the run, so it can still be read here.
        EXPECT_EQ(e.component.Wizard().DialogOptions().WaitMessage(),
                  QStringLiteral("Exportando 100%"));
        click(d.FCancelButton);
    });
    // Completed runs close with 1, even though the button clicked is the cancel button under its
    // closing caption.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(query.RecNo(), rowBefore) << "the bound query was not walked";
    // Row one shows the conversions: the apostrophe is doubled, CR and LF become one blank each,
    // the blank after Filho is dropped, 1234.50 is written as 1234,5 and the null ends the line as
    // an empty field. In row two the null dates are empty as well.
    EXPECT_EQ(readFile(path(QStringLiteral("relatorio final"))),
              ToWindows1252(u"CODIGO;Nome do cliente;VALOR;DIA;MOMENTO;VAZIO\n"
                            u"7;D''Avila  Filho;1234,5;31/12/2024;31/12/2024 08:05:09;\n"
                            u"8;Ação;0,25;;;x\n"));
    // The name's line break, turned into a blank, noted in the client's log with its line.
    const QString notes = QString::fromUtf8(readFile(ClientLogFile()));
    EXPECT_TRUE(notes.contains(QStringLiteral(" : Exportação de consulta: %1, linha 2: quebra de "
                                              "linha trocada por espaço em Nome do cliente\n")
                                   .arg(path(QStringLiteral("relatorio final")))))
        << notes.toStdString();
    // CR and LF together make one note, and the second record adds none.
    EXPECT_EQ(notes.count(QStringLiteral("Exportação de consulta: ")), 1) << notes.toStdString();
}

// A value or caption holding the chosen separator or a double quote is wrapped in double quotes
// (its own double quotes doubled), so every line keeps its fields; every other value is written
// as before.
TEST_F(QueryExport, ValuesHoldingTheSeparatorKeepTheLineShape)
{
    TNQuery query(&session, QStringLiteral("SELECT * FROM (VALUES (1, 'Silva; Souza'), "
                                           "(2, 'Diz \"oi\"; tchau'), (3, 'Diz \"oi\"'), "
                                           "(4, 'a|b')) v (codigo, nome) ORDER BY 1"));
    query.Open();
    query.FieldByName(QStringLiteral("NOME"))->SetDisplayLabel(QStringLiteral("Nome; razão"));
    // Runs the same rows with the semicolon (0) and the pipe (2), so that what is quoted can be
    // seen to depend on the separator.
    for (const int token : {0, 2}) {
        // A name for each choice, so the second run does not meet the first one's file and ask
        // about overwriting.
        const QString name = QStringLiteral("sep%1").arg(token);
        ExportRun e;
        e.run(&query, [&](TWizardDialog &d, TExportWizardPage2 &page2) {
            setText(page2.FDirEdit, dir.path());
            setText(page2.FFileEdit, name);
            page2.FTokenCombo->setCurrentIndex(token);
            e.execute(d);
            EXPECT_TRUE(e.component.Wizard().Completed())
                << e.component.Wizard().ErrorText().toStdString();
            click(d.FCancelButton);
        });
        // Silva; Souza is quoted only with the semicolon and a|b only with the pipe. The values
        // with double quotes are quoted in both files: Diz "oi" gains a doubled pair around oi and
        // an outer pair, which leaves three quotes at its end.
        EXPECT_EQ(readFile(path(name)), token == 0 ? ToWindows1252(u"CODIGO;\"Nome; razão\"\n"
                                                                   u"1;\"Silva; Souza\"\n"
                                                                   u"2;\"Diz \"\"oi\"\"; tchau\"\n"
                                                                   u"3;\"Diz \"\"oi\"\"\"\n"
                                                                   u"4;a|b\n")
                                                   : ToWindows1252(u"CODIGO|Nome; razão\n"
                                                                   u"1|Silva; Souza\n"
                                                                   u"2|\"Diz \"\"oi\"\"; tchau\"\n"
                                                                   u"3|\"Diz \"\"oi\"\"\"\n"
                                                                   u"4|\"a|b\"\n"))
            << "separator choice " << token;
    }
}

// Page 2's choices reach the writer: a row limit, the pipe, dates year-first and the quote
// choice, which is passed although "Não formatar" disables its list.
TEST_F(QueryExport, LimitSeparatorAndQuoteChoices)
{
    // Gives 250 rows, more than the limit chosen below, with the day counted from the row number:
    // row 1 is 31 December 2024 and row 100 is 9 April 2025.
    TNQuery query(&session, QStringLiteral("SELECT g AS n, DATE '2024-12-30' + g AS dia FROM "
                                           "generate_series(1, 250) g ORDER BY g"));
    query.Open();
    ExportRun e;
    e.run(&query, [&](TWizardDialog &d, TExportWizardPage2 &page2) {
        setText(page2.FDirEdit, dir.path());
        setText(page2.FFileEdit, QStringLiteral("limite"));
        page2.FLimitCombo->setCurrentIndex(1);
        page2.FTokenCombo->setCurrentIndex(2);
        // Chosen before FEscapeCombo, because that choice leaves this list disabled. The quotes
        // around the dates in the file show that the value still counts.
        page2.FQuoteCombo->setCurrentIndex(1);
        page2.FEscapeCombo->setCurrentIndex(1);
        EXPECT_FALSE(page2.FQuoteCombo->isEnabled());
        e.execute(d);
        EXPECT_TRUE(e.component.Wizard().Completed())
            << e.component.Wizard().ErrorText().toStdString();
        click(d.FCancelButton);
    });
    const QList<QByteArray> lines = readFile(path(QStringLiteral("limite"))).split('\n');
    // Splitting at LF gives the header, 100 rows and one empty piece after the final LF, 102 in
    // all.
    ASSERT_EQ(lines.size(), 102) << "header, 100 lines, nothing after the last LF";
    EXPECT_EQ(lines[0], "N|DIA");
    EXPECT_EQ(lines[1], "1|'2024/12/31'");
    EXPECT_EQ(lines[100], "100|'2025/04/09'");
}

// The worker writes from a copy of the rows taken when the run starts: the bound query may be
// closed (a grid refresh) while the file is written.
TEST_F(QueryExport, WritesFromACopyOfTheRows)
{
    // Some 20000 rows of 200 characters make about 4 MB, to give the worker enough to do that the
    // query is closed while it is still writing.
    TNQuery query(
        &session,
        QStringLiteral(
            "SELECT g AS n, repeat('x', 200) AS t FROM generate_series(1, 20000) g ORDER BY g"));
    query.Open();
    ExportRun e;
    e.run(&query, [&](TWizardDialog &d, TExportWizardPage2 &page2) {
        setText(page2.FDirEdit, dir.path());
        setText(page2.FFileEdit, QStringLiteral("copia"));
        // Clicks directly and does not use execute(), which would wait for the end and leave no
        // room to close the query during the run.
        click(d.FExecButton);
        query.Close();
        EXPECT_TRUE(waitUntil([&] { return !e.component.Wizard().Running(); }));
        EXPECT_TRUE(e.component.Wizard().Completed())
            << e.component.Wizard().ErrorText().toStdString();
        click(d.FCancelButton);
    });
    const QList<QByteArray> lines = readFile(path(QStringLiteral("copia"))).split('\n');
    // One header, 20000 rows and the empty piece after the last LF. With the header at index 0,
    // index 20000 is the last row.
    ASSERT_EQ(lines.size(), 20002);
    EXPECT_TRUE(lines[20000].startsWith("20000;xxx"));
}

// An unsupported column fails the run: the message box with the writer's text, no file left,
// back on page 2 with Execute enabled; leaving asks first.
TEST_F(QueryExport, UnsupportedTypeFailsAndLeavesNoFile)
{
    // The boolean column is the unsupported one; the integer beside it is a kind the writer
    // handles.
    TNQuery query(&session, QStringLiteral("SELECT 1 AS n, true AS ativo"));
    query.Open();
    ExportRun e;
    const int result = e.run(&query, [&](TWizardDialog &d, TExportWizardPage2 &page2) {
        setText(page2.FDirEdit, dir.path());
        setText(page2.FFileEdit, QStringLiteral("tipo"));
        e.execute(d);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("tipo"))));
        // Record 0 is the wizard dialog itself, so the failure box is record 1.
        ASSERT_EQ(e.presenter.records().size(), 2);
        const Zemora::ModalRecord &box = e.presenter.records()[1];
        EXPECT_EQ(box.header, QStringLiteral("ATENÇÃO"));
        EXPECT_EQ(box.text, FailedPrefix + QStringLiteral("Tipo de dados ainda não suportado."));
        EXPECT_EQ(d.ShownPage(), &page2);
        EXPECT_TRUE(d.FExecButton->isEnabled());

        // Queued before the click, since the question is asked and answered inside it.
        e.presenter.answer(QStringLiteral("Não"));
        click(d.FCancelButton);
        EXPECT_TRUE(d.isVisible()) << "\"Não\" keeps the wizard open";
        EXPECT_EQ(e.presenter.records().last().text, QStringLiteral("Deseja sair do assistente ?"));
        e.presenter.answer(QStringLiteral("Sim"));
        // The key goes to the edit, not to the button: the dialog's event filter catches Esc there
        // and clicks the cancel button, so this also covers the keyboard way out.
        QTest::keyClick(page2.FFileEdit, Qt::Key_Escape);
    });
    // 2 is the cancelled result, also after a failed run.
    EXPECT_EQ(result, 2);
}

// An existing target is overwritten only after "Sim"; a second run in the same dialog asks again.
TEST_F(QueryExport, AsksBeforeOverwriting)
{
    TNQuery query(&session, QStringLiteral("SELECT 'novo' AS t"));
    query.Open();
    const QString target = path(QStringLiteral("existente"));
    {
        // The inner block closes the file, and so writes out its contents, before the wizard looks
        // at it.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antigo\n");
    }
    ExportRun e;
    e.run(&query, [&](TWizardDialog &d, TExportWizardPage2 &page2) {
        setText(page2.FDirEdit, dir.path());
        setText(page2.FFileEdit, QStringLiteral("existente"));
        e.presenter.answer(QStringLiteral("Não"));
        // A plain click, as no run is expected to start: the old contents must survive and page 2
        // must stay in front.
        click(d.FExecButton);
        EXPECT_EQ(
            e.presenter.records().last().text,
            QStringLiteral("O arquivo \"%1\" já existe. Deseja sobreescrevê-lo ?").arg(target));
        EXPECT_FALSE(e.component.Wizard().Running());
        EXPECT_EQ(readFile(target), "antigo\n");
        EXPECT_EQ(d.ShownPage(), &page2);

        e.presenter.answer(QStringLiteral("Sim"));
        // The same dialog is used for the second try, which shows that a refusal does not block a
        // later run.
        e.execute(d);
        EXPECT_TRUE(e.component.Wizard().Completed());
        click(d.FCancelButton);
    });
    // The old line is gone completely: the file is replaced, not appended to.
    EXPECT_EQ(readFile(target), "T\nnovo\n");
}

// The field chooser: checked items move in list order and arrive unchecked; up and down keep
// the item current; refresh restores the full list; valid only with fields chosen.
TEST(ExportWizardPage1, MovesOrdersAndRefreshes)
{
    const TNExportFieldList fields{{QStringLiteral("Código"), QStringLiteral("A")},
                                   {QStringLiteral("B"), QStringLiteral("B")},
                                   {QStringLiteral("Cidade"), QStringLiteral("C")}};
    // No dialog surrounds the page here, so it finds no wizard to notify and its state is read
    // from the page directly.
    TExportWizardPage1 page(fields);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Joins the field names kept in the items' user data, not the labels on display: the item
    // labelled Código reads as A.
    const auto names = [](const QListWidget *list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->data(Qt::UserRole).toString();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(names(page.FFromList), QStringLiteral("A,B,C"));
    EXPECT_FALSE(page.Valid());
    EXPECT_FALSE(page.FToList->isVisible());
    EXPECT_TRUE(page.FEmptyLabel->isVisible());
    EXPECT_EQ(page.FEmptyLabel->text(), QStringLiteral("Nenhum Dado Selecionado"));
    EXPECT_FALSE(page.FAddSelectedButton->isEnabled());

    // Ticked in reverse, C before A, so the A,C expected below proves that list order decides and
    // not the order of ticking.
    page.FFromList->item(2)->setCheckState(Qt::Checked);
    page.FFromList->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(page.FAddSelectedButton->isEnabled());
    click(page.FAddSelectedButton);
    EXPECT_EQ(names(page.FFromList), QStringLiteral("B"));
    EXPECT_EQ(names(page.FToList), QStringLiteral("A,C"));
    EXPECT_EQ(page.FToList->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(page.FToList->item(0)->text(), QStringLiteral("Código"));
    EXPECT_TRUE(page.Valid());
    EXPECT_TRUE(page.FToList->isVisible());
    EXPECT_FALSE(page.FEmptyLabel->isVisible());

    click(page.FAddAllButton);
    // B is added behind the fields already chosen and not sorted back between A and C.
    EXPECT_EQ(names(page.FToList), QStringLiteral("A,C,B"));
    EXPECT_FALSE(page.FFromList->isVisible());
    EXPECT_FALSE(page.FAddAllButton->isEnabled());

    // Lets pending layout work finish, because the item's rectangle is read next and the click is
    // aimed at its centre.
    QCoreApplication::processEvents();
    const QRect first = page.FToList->visualItemRect(page.FToList->item(0));
    // Item views receive mouse events on their viewport, so the click goes there. It makes A the
    // current item, which the up and down buttons act on.
    QTest::mouseClick(page.FToList->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_FALSE(page.FUpButton->isEnabled()) << "the first item cannot go up";
    EXPECT_TRUE(page.FDownButton->isEnabled());
    // A stays current as it moves: A,C,B becomes C,A,B and then C,B,A, with the current row going
    // from 0 to 2. The step up afterwards gives C,A,B.
    click(page.FDownButton);
    click(page.FDownButton);
    EXPECT_EQ(names(page.FToList), QStringLiteral("C,B,A"));
    EXPECT_EQ(page.FToList->currentRow(), 2);
    EXPECT_FALSE(page.FDownButton->isEnabled()) << "the last item cannot go down";
    click(page.FUpButton);
    EXPECT_EQ(names(page.FToList), QStringLiteral("C,A,B"));
    // Position 1 is A again, and its label has survived the moves.
    EXPECT_EQ(page.SelectedFields().at(1).label, QStringLiteral("Código"));

    click(page.FRefreshButton);
    // The original order returns, not the order in which the fields had been chosen.
    EXPECT_EQ(names(page.FFromList), QStringLiteral("A,B,C"));
    EXPECT_EQ(page.FToList->count(), 0);
    EXPECT_FALSE(page.FToList->isVisible());
    EXPECT_TRUE(page.FEmptyLabel->isVisible());
    EXPECT_FALSE(page.Valid());
}

// Page 2: defaults, name and folder rules, and the message line (the folder's message stands
// when both are wrong).
TEST_F(QueryExport, DestinationRules)
{
    struct NameCase
    {
        const char *name;
        bool valid;
    };
    // Dots fail at the start, doubled, or parted by a blank; a slash, a question mark and a name
    // of blanks only fail too. Single blanks, hyphens and underscores inside a name pass.
    for (const NameCase &c :
         {NameCase{"a..b", false}, NameCase{".x", false}, NameCase{"a b/c", false},
          NameCase{"a. .b", false}, NameCase{"x?", false}, NameCase{"   ", false},
          NameCase{"relatorio final", true}, NameCase{"vendas-2024_v1", true}})
        EXPECT_EQ(TExportWizardPage2::IsValidFileName(QString::fromUtf8(c.name)), c.valid)
            << c.name;
    // A folder must be absolute and must exist: the relative name fails the first condition and
    // the missing one the second.
    EXPECT_TRUE(TExportWizardPage2::IsValidFolder(dir.path()));
    EXPECT_TRUE(TExportWizardPage2::IsValidFolder(QStringLiteral("/")));
    EXPECT_FALSE(TExportWizardPage2::IsValidFolder(QStringLiteral("relative")));
    EXPECT_FALSE(TExportWizardPage2::IsValidFolder(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(TExportWizardPage2::IsValidFolder(QString()));

    // Fixes the date that goes into the proposed file name, here 31122024. The source is shared by
    // the whole process, so the last line of the test clears it.
    Clock::setSource([] { return QDateTime(QDate(2024, 12, 31), QTime(10, 0)); });
    TNQuery query(&session, QStringLiteral("SELECT 1 AS n"));
    query.Open();
    ExportRun e;
    e.run(&query, [&](TWizardDialog &d, TExportWizardPage2 &page2) {
        EXPECT_EQ(page2.FFileEdit->text(),
                  GetWindowsUserName() + QStringLiteral("_export_31122024"));
        EXPECT_EQ(page2.FDirEdit->text(), GetSpecialFolder(0));
        EXPECT_EQ(QApplication::focusWidget(), page2.FDirEdit);
        setText(page2.FDirEdit, dir.path());
        // With the folder valid and the name empty, the message is about the name.
        setText(page2.FFileEdit, QString());
        EXPECT_EQ(d.FMessageLabel->text(),
                  QStringLiteral("Informe o nome do arquivo a ser exportado sem a extensão."));
        EXPECT_FALSE(d.FExecButton->isEnabled());
        // Now both fields are empty and the folder's message takes over.
        setText(page2.FDirEdit, QString());
        EXPECT_EQ(d.FMessageLabel->text(),
                  QStringLiteral("Informe a pasta onde o arquivo será gravado."));
        // The name is changed while the folder is still empty; only when the folder is put right
        // does the message about the invalid name appear.
        setText(page2.FFileEdit, QStringLiteral("a..b"));
        setText(page2.FDirEdit, dir.path());
        EXPECT_EQ(d.FMessageLabel->text(), QStringLiteral("O nome do arquivo não é válido."));
        EXPECT_FALSE(d.FExecButton->isEnabled());
        setText(page2.FFileEdit, QStringLiteral("ok"));
        // With both fields right the message line is emptied, so no old error stays behind.
        EXPECT_EQ(d.FMessageLabel->text(), QString());
        EXPECT_TRUE(d.FExecButton->isEnabled());
        setText(page2.FDirEdit, dir.filePath(QStringLiteral("missing")));
        EXPECT_EQ(d.FMessageLabel->text(),
                  QStringLiteral("A pasta informada não existe ou é inválida."));
        EXPECT_FALSE(d.FExecButton->isEnabled());

        // Queues the folder that the selection dialog will return; it replaces the missing one
        // typed above, which makes Execute available again.
        e.presenter.pushFileName(dir.path());
        click(page2.FFolderButton);
        EXPECT_EQ(e.presenter.fileRequests().last().caption,
                  QStringLiteral("Selecionar Pasta para Exportação"));
        EXPECT_EQ(page2.FDirEdit->text(), dir.path()) << "the chosen folder replaces the text";
        EXPECT_TRUE(d.FExecButton->isEnabled());

        // Going back is allowed from a valid page 2, and the cancel question is then answered from
        // page 1, so leaving does not depend on the page.
        click(d.FPrevButton);
        EXPECT_EQ(d.ShownPage(), e.component.Page1());
        e.presenter.answer(QStringLiteral("Sim"));
        click(d.FCancelButton);
    });
    Clock::setSource({});
}
