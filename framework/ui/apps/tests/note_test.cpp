/*
 * Tests the notepad form with real files in a temporary folder. The Folder helper makes that
 * folder the form's starting point, and ScriptedPresenter supplies the callbacks, button answers
 * and file names that the dialogs would otherwise ask a user for. These must be queued before
 * ExecuteNotepad, because it runs the form modally. The tests then compare the bytes on disk, the
 * title, the modified state and the recorded message boxes.
 */
#include "ui/apps/app_note.h"

#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using Zemora::ScriptedPresenter;

namespace {

QByteArray readFile(const QString &name)
{
    QFile f(name);
    // The marker separates a file that does not exist from one that is empty, so a test can also
    // check that nothing was written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &name, const QByteArray &data)
{
    QFile f(name);
    // ASSERT ends only this helper, not the test that called it. The file is flushed and closed
    // when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Types any text, accented letters included, as key presses.
void typeText(QWidget *w, const QString &text)
{
    // The character travels as the text of the event with no key code, so letters without a key of
    // their own, such as "ç", can be typed.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Points the notepad at a temporary folder and sets the starting folder to the user's home when
// destroyed, because InitialFolder is static and the temporary folder is deleted.
struct Folder
{
    QTemporaryDir dir;
    Folder() { TNoteForm::InitialFolder = dir.path(); }
    ~Folder() { TNoteForm::InitialFolder = QDir::homePath(); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

// Closing with unsaved text asks; the answer decides whether the text is saved and whether the
// window closes.
TEST(Notepad, ClosingWithUnsavedTextAsks)
{
    struct Case
    {
        const char *answer; // caption clicked; nullptr closes the box without a button
        bool staysOpen;
        bool saved;
    };
    const Case cases[] = {
        {"Sim", false, true},
        {"Não", false, false},
        {"Cancelar", true, false},
        {nullptr, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "box closed");
        Folder folder;
        // Has no extension on purpose: the saved text is later read from "nota.txt", so the form
        // must add ".txt" itself.
        const QString target = folder.path("nota");
        ScriptedPresenter p;
        bool visibleAfterEsc = false;
        p.push([&](QWidget &w) {
            auto &form = static_cast<TNoteForm &>(w);
            EXPECT_FALSE(form.FSaveButton->isEnabled());
            form.FMemo->setFocus();
            QTest::keyClicks(form.FMemo, QStringLiteral("linha um"));
            QTest::keyClick(form.FMemo, Qt::Key_Return);
            typeText(form.FMemo, QStringLiteral("ação"));
            EXPECT_TRUE(form.FSaveButton->isEnabled());
            QTest::keyClick(form.FMemo, Qt::Key_Escape);
            // Taken right after Esc, once the question has been answered, because every window is
            // closed by the time ExecuteNotepad returns.
            visibleAfterEsc = form.isVisible();
            if (visibleAfterEsc) {
                // Leave without saving so that the presenter can close the window.
                form.FMemo->document()->setModified(false);
                form.close();
            }
        });
        if (c.answer)
            p.answer(QString::fromLatin1(c.answer));
        else
            p.push([](QWidget &) {});
        // A file name is queued only where a save is expected, as the other answers must not reach
        // the file dialog.
        if (c.saved)
            p.pushFileName(target);
        ExecuteNotepad();
        EXPECT_EQ(visibleAfterEsc, c.staysOpen);
        ASSERT_GE(p.records().size(), 2);
        EXPECT_EQ(p.records()[1].header, QStringLiteral("ATENÇÃO"));
        EXPECT_EQ(p.records()[1].text,
                  QStringLiteral("O texto do arquivo (Nova Anotação) foi modificado.\n\n Deseja "
                                 "salvar as alterações?"));
        // The memo holds "linha um", a line break and "ação". On disk each line ends in a carriage
        // return and line feed, the last one included.
        EXPECT_EQ(readFile(target + QStringLiteral(".txt")),
                  c.saved ? QByteArray("linha um\r\nação\r\n") : QByteArray("<missing>"));
        if (c.saved) {
            ASSERT_EQ(p.fileRequests().size(), 1);
            // A note that was never saved proposes its title as the file name inside the starting
            // folder.
            EXPECT_EQ(p.fileRequests()[0].directory,
                      folder.dir.filePath(QStringLiteral("(Nova Anotação)")));
        }
    }
}

TEST(Notepad, OpenEditSaveAndNew)
{
    Folder folder;
    const QString name = folder.path("lista.txt");
    writeFile(name, "primeira\r\nsegunda\r\n");
    ScriptedPresenter p;
    p.pushFileName(name); // open
    p.pushFileName(name); // save
    p.push([&](QWidget &w) {
        auto &form = static_cast<TNoteForm &>(w);
        QTest::mouseClick(form.FOpenButton, Qt::LeftButton);
        // The line break at the end of the file does not become an empty last line in the memo.
        // Saving writes it back once, so the file does not grow with each open and save.
        EXPECT_EQ(form.FMemo->toPlainText(), QStringLiteral("primeira\nsegunda"));
        EXPECT_EQ(form.FTitle->text(), QStringLiteral("lista.txt"));
        EXPECT_EQ(form.AskSave(), TNoteForm::GoOn); // nothing typed yet

        form.FMemo->moveCursor(QTextCursor::End);
        QTest::keyClicks(form.FMemo, QStringLiteral(" fim"));
        QTest::mouseClick(form.FSaveButton, Qt::LeftButton);
        // Saving must also clear the modified state, otherwise the click on New below would ask
        // about unsaved text.
        EXPECT_TRUE(form.Saved());
        EXPECT_FALSE(form.FSaveButton->isEnabled());
        EXPECT_EQ(readFile(name), QByteArray("primeira\r\nsegunda fim\r\n"));

        // Saved text: New asks nothing and starts an empty note.
        QTest::mouseClick(form.FNewButton, Qt::LeftButton);
        EXPECT_EQ(form.FMemo->toPlainText(), QString());
        EXPECT_EQ(form.FTitle->text(), QStringLiteral("(Nova Anotação)"));
    });
    ExecuteNotepad();
    // No window may carry the header of the save question, since the text was unchanged or saved
    // at each step.
    for (const auto &r : p.records())
        EXPECT_NE(r.header, QStringLiteral("ATENÇÃO")) << r.text.toStdString();
    ASSERT_EQ(p.fileRequests().size(), 2);
    EXPECT_EQ(p.fileRequests()[0].directory, folder.dir.path());
    EXPECT_EQ(p.fileRequests()[0].caption, QStringLiteral("Abrir"));
    EXPECT_EQ(p.fileRequests()[1].caption, QStringLiteral("Salvar"));
    EXPECT_EQ(p.fileRequests()[1].directory, name); // proposes the current file
}

// Files of older versions are Windows-1252: curly quotes and accents read as written.
TEST(Notepad, OpensWindows1252Text)
{
    Folder folder;
    const QString name = folder.path("antigo.txt");
    // The literal is split after \x93 because a hex escape takes all the hex digits that follow,
    // and the letter "a" is one of them. In Windows-1252 the bytes 93 and 94 are the curly quotes,
    // E7 is "ç" and E3 is "ã".
    writeFile(name, "\x93"
                    "a\xE7\xE3o\x94\r\n");
    ScriptedPresenter p;
    p.pushFileName(name);
    QString shown;
    p.push([&](QWidget &w) {
        auto &form = static_cast<TNoteForm &>(w);
        QTest::mouseClick(form.FOpenButton, Qt::LeftButton);
        // Copied out of the callback because the form no longer exists when the comparison is
        // made.
        shown = form.FMemo->toPlainText();
    });
    ExecuteNotepad();
    EXPECT_EQ(shown, QStringLiteral("\u201Ca\u00E7\u00E3o\u201D"));
}

TEST(Notepad, FailedSaveAndOpenShowTheirBoxesAndKeepTheWindow)
{
    Folder folder;
    // The folder "faltando" is never created, so opening this file for writing fails.
    const QString unwritable = folder.path("faltando/nota.txt");
    const QString missing = folder.path("sumiu.txt");
    ScriptedPresenter p;
    p.pushFileName(unwritable);
    p.pushFileName(missing);
    p.push([&](QWidget &w) {
        auto &form = static_cast<TNoteForm &>(w);
        QTest::keyClicks(form.FMemo, QStringLiteral("texto"));
        QTest::mouseClick(form.FSaveButton, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.Saved());
        // The form keeps the name that was tried even though the save failed, while the title
        // still shows an unnamed note.
        EXPECT_EQ(form.FileName(), unwritable);
        EXPECT_EQ(form.FTitle->text(), QStringLiteral("(Nova Anotação)"));

        // Drop the text, then open a file that is gone.
        form.FMemo->document()->setModified(false);
        QTest::mouseClick(form.FOpenButton, Qt::LeftButton);
        EXPECT_EQ(form.FMemo->toPlainText(), QString());
        EXPECT_EQ(form.FileName(), missing);
        EXPECT_EQ(form.FTitle->text(), QStringLiteral("(Nova Anotação)"));
        EXPECT_TRUE(form.isVisible());
    });
    // Queued after the form's callback because the box opens while that callback is running. Doing
    // nothing leaves the box to be closed without a button.
    p.push([](QWidget &) {}); // the save failure box
    ExecuteNotepad();
    QStringList texts;
    // Windows recorded without a text are skipped, so the list holds just the two failure
    // messages, in the order they occurred.
    for (const auto &r : p.records())
        if (!r.text.isEmpty())
            texts += r.text;
    EXPECT_EQ(texts, QStringList({QStringLiteral("Não foi possível salvar o arquivo nota.txt. "
                                                 "Verifique se a pasta de destino está acessível."),
                                  QStringLiteral("Não foi possível abrir o arquivo sumiu.txt.")}));
}

// New and Open have one picture each: focused or under the mouse they still show it.
TEST(Notepad, ToolButtonsKeepTheirPictureWhenFocused)
{
    ScriptedPresenter p;
    p.push([](QWidget &w) {
        auto &form = static_cast<TNoteForm &>(w);
        for (TNTileImagePushButton *b : {form.FNewButton, form.FOpenButton}) {
            SCOPED_TRACE(b->objectName().toStdString());
            b->setFocus();
            // Without the focus the grab would show the normal state, and the test would pass
            // without checking the focused one.
            ASSERT_TRUE(b->hasFocus());
            // Renders the button into an image in its current state, so the picture can be checked
            // by its pixels.
            const QImage face = b->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    colours.insert(face.pixel(x, y));
            // More than two colours are required, so a plain tile with a one-colour focus frame
            // would still fail.
            EXPECT_GT(colours.size(), 2); // a bare tile is one colour
        }
    });
    ExecuteNotepad();
}
