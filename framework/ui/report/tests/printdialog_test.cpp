/*
 * Tests the print dialog by itself and as opened from the preview: its starting choices, the
 * refusal of bad input, cancelling, tab order, and printing into a file including failed writes.
 * Tests that only look at the dialog show it with the fixture's activate and send it keys and
 * clicks. Those that go through Execute or Print queue callbacks and answers in a
 * ScriptedPresenter beforehand, because the modal call does not return until the window is done.
 * The callbacks act on the open window, and the presenter's records are compared afterwards.
 */
#include "ui/report/tests/reportuifixture.h"

#include "testsupport/filesizelimit.h"
#include "testsupport/readonlyfolder.h"
#include "ui/forms/nwaitdialog.h"

#include <optional>

TEST_F(ReportUiTest, PrintDialogChoices)
{
    struct Case
    {
        TPrintTarget target;
        bool rangeEnabled;
    };
    // Only from the preview may a range be chosen.
    for (const Case c : {Case{ptPreview, true}, Case{ptDialog, false}}) {
        // Report and dialog are built anew in each pass, since the dialog takes its starting
        // values from the report: copies 2 and last page 3 come from the calls below.
        TNTextReport r;
        r.PrintTarget = c.target;
        r.setCopies(2);
        spool(r, 3);
        TFPrintDialog dialog(r);
        activate(dialog);
        EXPECT_EQ(dialog.FDeviceCombo->currentText(), QStringLiteral("Impressora Selecionada"));
        EXPECT_EQ(dialog.FSelectCombo->currentText(), QStringLiteral("Todas as Páginas"));
        EXPECT_EQ(dialog.FSelectCombo->isEnabled(), c.rangeEnabled);
        EXPECT_EQ(dialog.FModeCombo->currentText(), QStringLiteral("Matricial(Default)"));
        EXPECT_EQ(dialog.FOrientCombo->currentText(), QStringLiteral("Retrato (Default)"));
        EXPECT_FALSE(dialog.FOrientCombo->isEnabled());
        EXPECT_FALSE(dialog.FIniPageEdit->isEnabled());
        EXPECT_EQ(dialog.FIniPageEdit->text(), QStringLiteral("1"));
        EXPECT_EQ(dialog.FEndPageEdit->text(), QStringLiteral("3"));
        EXPECT_EQ(dialog.FNumCopyEdit->text(), QStringLiteral("2"));
        EXPECT_EQ(QApplication::focusWidget(), dialog.FPrintButton);

        dialog.FModeCombo->setFocus();
        // The keys go through the combo box as a user's would, so the dialog's reaction to the
        // change is tested along with the selection.
        QTest::keyClick(dialog.FModeCombo, Qt::Key_Down);
        EXPECT_EQ(dialog.FModeCombo->currentText(), QStringLiteral("Jato de Tinta"));
        EXPECT_EQ(dialog.FOrientCombo->currentText(), QStringLiteral("Paisagem"));
        EXPECT_TRUE(dialog.FOrientCombo->isEnabled());
        // Going back to the first mode must also undo the orientation that the second one chose,
        // not just disable its box.
        QTest::keyClick(dialog.FModeCombo, Qt::Key_Up);
        EXPECT_EQ(dialog.FOrientCombo->currentText(), QStringLiteral("Retrato (Default)"));
        EXPECT_FALSE(dialog.FOrientCombo->isEnabled());

        dialog.FDeviceCombo->setFocus();
        QTest::keyClick(dialog.FDeviceCombo, Qt::Key_Down);
        EXPECT_EQ(dialog.FDeviceCombo->currentText(), QStringLiteral("Arquivo"));
        EXPECT_FALSE(dialog.FSelPrinterCombo->isEnabled());
        EXPECT_FALSE(dialog.FModeCombo->isEnabled());

        if (c.rangeEnabled) {
            dialog.FSelectCombo->setFocus();
            QTest::keyClick(dialog.FSelectCombo, Qt::Key_Down);
            // Two steps are needed: the first lands on "Página Atual", the second on the range
            // entry at index 2, which the tests below select directly.
            QTest::keyClick(dialog.FSelectCombo, Qt::Key_Down);
            EXPECT_EQ(dialog.FSelectCombo->currentText(), QStringLiteral("Selecionar Faixa"));
            EXPECT_TRUE(dialog.FIniPageEdit->isEnabled());
            EXPECT_TRUE(dialog.FEndPageEdit->isEnabled());
        }
        QFile::remove(r.SpoolFileName());
    }
}

TEST_F(ReportUiTest, PrintDialogRefusesInvalidPagesAndCopies)
{
    struct Case
    {
        const char *edit;
        QString typed;
        // The default lets most cases leave this out; only the case whose last page depends on the
        // first page sets it.
        QString first = QStringLiteral("1"); // typed into the first page edit before
    };
    // The report has 3 pages, so 0 and 4 lie outside it as first page and 9 as last page. In the
    // fourth case last page 1 exists but comes before first page 2. Copies may be neither empty
    // nor 0.
    const Case cases[] = {
        {"FIniPageEdit", "0"},      {"FIniPageEdit", "4"}, {"FEndPageEdit", "9"},
        {"FEndPageEdit", "1", "2"}, {"FNumCopyEdit", ""},  {"FNumCopyEdit", "0"},
    };
    for (const Case &c : cases) {
        TNTextReport r;
        spool(r, 3);
        TFPrintDialog dialog(r);
        activate(dialog);
        // The page edits are disabled until the range entry is chosen, and a disabled edit cannot
        // take the focus or the typed text.
        dialog.FSelectCombo->setCurrentIndex(2);
        typeAndLeave(dialog.FIniPageEdit, c.first);
        // Created only after the first page has been typed, so the single record expected below
        // belongs to the edit under test.
        Zemora::ScriptedPresenter presenter;
        // The lookup goes by object name, so the dialog's widgets must carry the names of their
        // members; a renamed widget would give a null pointer here.
        auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(c.edit));
        typeAndLeave(edit, c.typed);
        ASSERT_EQ(presenter.records().size(), 1) << c.edit << " " << c.typed.toStdString();
        EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Atenção"));
        EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Valor inválido."));
        EXPECT_EQ(dialog.focusWidget(), edit) << c.edit;
        // Print stays in the dialog too.
        QTest::mouseClick(dialog.FPrintButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        QFile::remove(r.SpoolFileName());
    }
}

// Cancel closes the dialog whatever the edit it takes the focus from holds.
TEST_F(ReportUiTest, PrintDialogCancelsOverAnInvalidEdit)
{
    for (const char *name : {"FNumCopyEdit", "FIniPageEdit", "FEndPageEdit"}) {
        TNTextReport r;
        spool(r, 3);
        TFPrintDialog dialog(r);
        Zemora::ScriptedPresenter presenter;
        // Runs while Execute has the dialog open. It captures the dialog and the name by
        // reference, which holds because Execute returns within the same pass of the loop.
        presenter.push([&](QWidget &) {
            dialog.FSelectCombo->setCurrentIndex(2);
            auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name));
            edit->setFocus();
            // With the old text selected, the typed "0" replaces it; otherwise "1" could become
            // "10" or "01" instead of a plain zero.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("0"));
            // Proves that the click on Cancel really takes the focus from the invalid edit, which
            // is the situation under test.
            ASSERT_EQ(QApplication::focusWidget(), edit);
            QTest::mouseClick(dialog.FCancelButton, Qt::LeftButton);
        });
        TPrinterDialogInfo info;
        EXPECT_FALSE(dialog.Execute(info)) << name;
        EXPECT_FALSE(dialog.isVisible()) << name;
        // The dialog itself, no message.
        EXPECT_EQ(presenter.records().size(), 1) << name;
        QFile::remove(r.SpoolFileName());
    }
}

TEST_F(ReportUiTest, PrintFromThePreviewIntoAFile)
{
    TNTextReport r;
    r.DefaultPath = dir.path();
    r.DefaultHeader = false;
    r.DocumentName = QStringLiteral("Listagem");
    // Print calls this to produce the pages itself, so the test needs no spool call. Page 1 is
    // already open, hence NewPage only from the second page on.
    r.OnPrintDetail = [](TNTextReport &rep) {
        for (int p = 1; p <= 3; ++p) {
            if (p > 1)
                rep.NewPage();
            rep.WriteDoubleStrike(0, 0, QStringLiteral("Pagina %1").arg(p));
        }
    };
    // Given without an extension on purpose: the checks below expect ".prn" to be added.
    const QString out = dir.filePath(QStringLiteral("saida"));
    Zemora::ScriptedPresenter presenter;
    presenter.answer(QStringLiteral("Sim")); // no printer: go on anyway
    int shownPages = 0;
    // Queued windows are served in the order they open: the preview first, then the dialog that
    // its print button brings up. The click on that button returns only when the dialog is done,
    // so the close click comes last.
    presenter.push([&](QWidget &w) {
        auto &preview = dynamic_cast<TNFPreview &>(w);
        shownPages = preview.PageCount();
        // Moves to page 2, so that "Página Atual" in the dialog means a page other than the first.
        QTest::mouseClick(preview.FNextButton, Qt::LeftButton);
        QTest::mouseClick(preview.FPrintButton, Qt::LeftButton); // the dialog below runs
        QTest::mouseClick(preview.FCloseButton, Qt::LeftButton);
    });
    presenter.push([](QWidget &w) {
        auto &dialog = dynamic_cast<TFPrintDialog &>(w);
        dialog.FDeviceCombo->setFocus();
        QTest::keyClick(dialog.FDeviceCombo, Qt::Key_Down); // Arquivo
        dialog.FSelectCombo->setFocus();
        QTest::keyClick(dialog.FSelectCombo, Qt::Key_Down); // Página Atual
        QTest::mouseClick(dialog.FPrintButton, Qt::LeftButton);
    });
    presenter.pushFileName(out);

    EXPECT_TRUE(r.Print());
    EXPECT_EQ(shownPages, 3);
    ASSERT_EQ(presenter.fileRequests().size(), 1);
    // The save request starts from the document's name; PrintDialogConfirmation, which sets none,
    // gets "Relatorio" instead.
    EXPECT_EQ(presenter.fileRequests()[0].directory, QStringLiteral("Listagem"));
    QFile file(out + QStringLiteral(".prn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only page 2 is written, with the control sequences around its double-struck text and a
    // closing form feed. The escape \x1b ends before the W, as W is not a hex digit.
    EXPECT_EQ(file.readAll(), QByteArray("\x1bW1Pagina 2 \x1bW0\f"));
    // The wait window showed the sending and is hidden again.
    ASSERT_NE(Wait.Window(), nullptr);
    EXPECT_EQ(Wait.Window()->txtInfo->text(),
              QStringLiteral("Enviando 1 cópia(s) em ") + out + QStringLiteral(".prn"));
    EXPECT_FALSE(Wait.Window()->isVisible());
    // Print must remove its own spool file, unlike the tests that call spool and delete theirs by
    // hand.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("TMP_*.PRN")}).isEmpty());
}

// Printed into a file ("Arquivo") on a full disk or into a read-only folder: the cause is shown,
// the earlier file stays as it was and no empty or cut file is left.
TEST_F(ReportUiTest, PrintIntoAFileIsWholeOrRefusedWithItsCause)
{
    TNTextReport r;
    r.DefaultPath = dir.path();
    r.DefaultHeader = false;
    r.OnPrintDetail = [](TNTextReport &rep) {
        // The shortest line, "Linha 1 da listagem", has 19 characters, so 40 lines make at least
        // 760 bytes, well over the 256 allowed in the full disk pass.
        for (int line = 0; line < 40; ++line)
            rep.WriteText(line, 0, QStringLiteral("Linha %1 da listagem").arg(line + 1));
    };
    // Kept apart from the fixture's folder, which holds the spool file, so that making the target
    // read-only hits the output alone.
    QTemporaryDir target;
    const QString out = target.filePath(QStringLiteral("saida.prn"));
    const QByteArray earlier("earlier print\r\n");
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "read-only folder");
        {
            // Written again in each pass, so both start from the same earlier content; the block
            // closes the file before printing begins.
            QFile old(out);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(earlier);
        }
        Zemora::ScriptedPresenter presenter;
        presenter.answer(QStringLiteral("Sim")); // no printer: go on anyway
        presenter.push([&](QWidget &w) {
            auto &preview = dynamic_cast<TNFPreview &>(w);
            {
                // At most one of the two is filled in each pass. Both end with this block, so the
                // restriction covers the sending only: the report was spooled before the preview
                // opened, and the next pass can write to the folder again.
                std::optional<FileSizeLimit> limit;
                std::optional<ReadOnlyFolder> readOnly;
                if (full)
                    limit.emplace(256); // less than the page
                else
                    readOnly.emplace(target.path());
                QTest::mouseClick(preview.FPrintButton, Qt::LeftButton); // the dialog below runs
            }
            QTest::mouseClick(preview.FCloseButton, Qt::LeftButton);
        });
        presenter.push([](QWidget &w) {
            auto &dialog = dynamic_cast<TFPrintDialog &>(w);
            dialog.FDeviceCombo->setFocus();
            QTest::keyClick(dialog.FDeviceCombo, Qt::Key_Down); // Arquivo
            QTest::mouseClick(dialog.FPrintButton, Qt::LeftButton);
        });
        presenter.pushFileName(out);

        r.Print();
        // The presenter also records the windows and the question that came before, so the error
        // is looked for in the last text only.
        QStringList texts;
        for (const Zemora::ModalRecord &record : presenter.records())
            texts << record.text;
        const QString prefix =
            QStringLiteral("Não foi possivel enviar dados para o dispositivo de saida.\n"
                           "Não foi possível gravar o arquivo ") +
            out + QStringLiteral(": ");
        ASSERT_FALSE(texts.isEmpty());
        // The cause comes after the prefix and its wording may differ between systems, so the test
        // asks only that some text follows.
        EXPECT_TRUE(texts.last().startsWith(prefix) && texts.last().size() > prefix.size())
            << texts.join(QLatin1Char('|')).toStdString();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), earlier);
        // Hidden files are listed too, so a temporary file left under a dotted name would fail the
        // test.
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("saida.prn")});
    }
}

TEST_F(ReportUiTest, PrintDialogConfirmation)
{
    struct Case
    {
        const char *name;
        bool toFile;
        QString fileName; // answer of the save dialog; empty: cancelled
        QString message;  // shown instead of closing
        bool confirmed;
    };
    const QString noPrinter = QStringLiteral("Nenhum dispositivo de impressão está disponível. O "
                                             "dispositivo pode não ter sido instalado.");
    const Case cases[] = {
        {"printer, none installed", false, {}, noPrinter, false},
        {"file dialog cancelled", true, {}, {}, false},
        {"file chosen", true, QStringLiteral("/tmp/x/relatorio"), {}, true},
    };
    // Two pages and three copies differ from each other and from 1, so a mix-up between the fields
    // of info would show in the checks at the end.
    for (const Case &c : cases) {
        TNTextReport r;
        r.setCopies(3);
        spool(r, 2);
        TFPrintDialog dialog(r);
        Zemora::ScriptedPresenter presenter;
        bool stayed = false;
        presenter.push([&](QWidget &) {
            if (c.toFile) {
                dialog.FDeviceCombo->setFocus();
                QTest::keyClick(dialog.FDeviceCombo, Qt::Key_Down);
            }
            QTest::mouseClick(dialog.FPrintButton, Qt::LeftButton);
            // Read inside the callback, right after the click: once Execute has returned, the
            // dialog is gone in every case and would tell nothing.
            stayed = dialog.isVisible();
        });
        // With no name queued, the save dialog counts as cancelled, which must leave the print
        // dialog open without a message.
        if (!c.fileName.isEmpty())
            presenter.pushFileName(c.fileName);
        TPrinterDialogInfo info;
        EXPECT_EQ(dialog.Execute(info), c.confirmed) << c.name;
        EXPECT_EQ(stayed, !c.confirmed) << c.name;
        QStringList texts;
        for (const Zemora::ModalRecord &rec : presenter.records())
            texts << rec.text;
        // The dialog itself, then the message it showed.
        QStringList expected{QString()};
        if (!c.message.isEmpty())
            expected << c.message;
        EXPECT_EQ(texts, expected) << c.name;
        if (c.toFile) {
            ASSERT_EQ(presenter.fileRequests().size(), 1) << c.name;
            EXPECT_EQ(presenter.fileRequests()[0].directory, QStringLiteral("Relatorio"));
        }
        // The values of info matter only after a confirmed dialog. Destination 1 and range 0 equal
        // the positions of "Arquivo" and "Todas as Páginas" in their boxes, and the file name has
        // gained its ".prn".
        if (c.confirmed) {
            EXPECT_EQ(info.destination, 1);
            EXPECT_EQ(info.outputFile, QStringLiteral("/tmp/x/relatorio.prn"));
            EXPECT_EQ(info.range, 0);
            EXPECT_EQ(info.firstPage, 1);
            EXPECT_EQ(info.lastPage, 2);
            EXPECT_EQ(info.copies, 3);
        }
        QFile::remove(r.SpoolFileName());
    }
}

// Tab from the cancel button (or from no control) enters the option panel at the printer box,
// Shift+Tab from the print button at the copies edit; moves inside the panel or out of it keep
// the tab order.
TEST_F(ReportUiTest, PrintDialogTabIntoTheBorderPanel)
{
    struct Case
    {
        const char *from; // nullptr: no control has the focus
        bool back;
        const char *to;
        bool toFile = false; // destination "Arquivo": printer and mode boxes disabled
    };
    // The first three cases enter the panel from outside, the next four move inside it or leave
    // it. In the last one the printer and mode boxes are disabled, so entry falls to the
    // destination box.
    const Case cases[] = {
        {"FCancelButton", false, "FSelPrinterCombo"},
        {"FPrintButton", true, "FNumCopyEdit"},
        {nullptr, false, "FSelPrinterCombo"},
        {"FSelPrinterCombo", false, "FModeCombo"},
        {"FSelPrinterCombo", true, "FCancelButton"},
        {"FNumCopyEdit", false, "FPrintButton"},
        {"FPrintButton", false, "FCancelButton"},
        {"FCancelButton", false, "FDeviceCombo", true},
    };
    TNTextReport r;
    r.PrintTarget = ptPreview;
    spool(r, 3);
    // One spooled report serves all cases, but each gets its own dialog, so neither focus nor
    // destination carries over.
    for (const Case &c : cases) {
        const std::string name = std::string(c.from ? c.from : "nowhere") +
                                 (c.back ? " Shift+Tab" : " Tab") + (c.toFile ? " (file)" : "");
        TFPrintDialog dialog(r);
        activate(dialog);
        // The expected targets make sense only while both controls sit inside the panel, so a
        // changed layout stops the test here.
        ASSERT_TRUE(dialog.FBorderPanel->isAncestorOf(dialog.FSelPrinterCombo));
        ASSERT_TRUE(dialog.FBorderPanel->isAncestorOf(dialog.FNumCopyEdit));
        if (c.toFile)
            dialog.FDeviceCombo->setCurrentIndex(1);
        // A key press needs a receiver even when no control has the focus; the dialog itself then
        // takes it.
        QWidget *from = &dialog;
        if (c.from) {
            from = dialog.findChild<QWidget *>(QLatin1String(c.from));
            from->setFocus();
        } else if (QWidget *focused = QApplication::focusWidget()) {
            // An activated dialog puts the focus on its print button, so "nowhere" has to be made
            // by clearing it.
            focused->clearFocus();
        }
        QCoreApplication::processEvents();
        // Qt reports Shift+Tab as the separate key Backtab, so a plain Tab with the Shift modifier
        // would not stand for the same key press.
        if (c.back)
            QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(from, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        EXPECT_EQ(focused ? focused->objectName().toStdString() : "none", c.to) << name;
        dialog.close();
    }
    QFile::remove(r.SpoolFileName());
}
