/*
 * Works the goods picture form from end to end: consulting a goods, adding numbered rows, loading
 * a file into a row, removing a row and saving. Goods 1002 starts with two pictures, 1003 with
 * three, and 1004 is given none. Leaving an edit is what starts its checks and writes new rows, so
 * input goes through `leave` and `newPictures`, while pictures, removals and descriptions go
 * through `clickCell`. File names for the file dialog are queued on `presenter` before the click
 * that opens it, and `rows` turns the stored pictures of a goods into one comparable string.
 */
#include "commercial/man_mercadoria_imagem.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/nmercedit.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <ostream>

void PrintTo(const QString &text, std::ostream *os);

namespace {

// The blank at the end belongs to the message; the comparison is exact and would fail without it.
const QString SFormato = QStringLiteral("Formato de imagem incorreto. ");

class ManMercadoriaImagemTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // Checked before the change of folder, because the path is only usable if the temporary
        // folder could be created.
        ASSERT_TRUE(files.isValid());
        QDir::setCurrent(files.path()); // the preview files go to the working folder
        // One byte per picture is enough here: `rows` shows length 1 for these, 0 for new rows
        // without a picture, and the size of `jpeg` for a loaded one.
        ShellSql(QStringLiteral(
            "DELETE FROM tmer_mercadoria_imagem; "
            "INSERT INTO tmer_mercadoria_imagem VALUES "
            "(1002, 0, 1, 'FRENTE', '\\x01'::bytea, '.png'), "
            "(1002, 0, 2, 'VERSO', '\\x02'::bytea, '.png'), "
            "(1003, 0, 1, 'A', '\\x01'::bytea, '.png'), (1003, 0, 2, 'B', '\\x02'::bytea, '.png'), "
            "(1003, 0, 3, 'C', '\\x03'::bytea, '.png')"));
        // A real JPEG is encoded in memory, with the buffer writing straight into `jpeg`. The same
        // bytes are later written to disk and compared with the stored column.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPG"));
        form = openRegistered<TManMercadoriaImagem>(QStringLiteral("TManMercadoriaImagem"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        // The current folder is moved away from `files` first, since that folder is deleted after
        // TearDown and some platforms refuse to delete a folder that is current.
        QDir::setCurrent(QDir::tempPath());
        CommercialFixture::TearDown();
    }
    // Tab makes the edit lose the focus, which starts its checks; the posted events are then run,
    // so their effects are in place when the test looks.
    void leave(QWidget *edit, const QString &text)
    {
        showActive(*form);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // "Novo" for a goods and `count` new pictures (Tab from the number into the insert strip).
    void newPictures(const QString &goods, const QString &count)
    {
        // The order matters: the count edit is disabled in consult, so New comes first, then the
        // goods, and last the count, whose exit writes the rows.
        click(form->BtnNovo);
        leave(form->EDT_MERCADORIA, goods);
        leave(form->EDT_QTDE_IMAGENS, count);
    }
    // Looks the column up by field name, so the tests do not depend on the order of the grid's
    // columns. The ASSERT leaves only this helper, not the test that called it.
    void clickCell(int row, const char *field)
    {
        TNDBGrid *grid = form->GRD_IMAGENS;
        int column = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->ColumnField(c)->FieldName() == QLatin1String(field))
                column = c;
        ASSERT_GE(column, 0) << field;
        showActive(*form);
        // visualRect gives viewport coordinates, so the click is sent to the viewport and not to
        // the grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
        QCoreApplication::processEvents();
    }
    // The file is closed when `f` goes out of scope, so the bytes are on disk before the form is
    // given the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Gives sequence:description:length:extension for each row. The coalesce is needed because
    // `||` with a null gives null and string_agg skips nulls: a new row without an extension would
    // vanish from the result, where it now reads "3: :0:-".
    QString rows(int goods) const
    {
        return ShellValue(
            QStringLiteral("SELECT string_agg(tmer_sequencia_uk || ':' || tmer_descricao_imagem "
                           "|| ':' || length(tmer_imagem) || ':' || "
                           "coalesce(tmer_formato_imagem, '-'), ',' ORDER BY tmer_sequencia_uk) "
                           "FROM tmer_mercadoria_imagem WHERE tmer_codigo_pri_fk_uk = %1")
                .arg(goods));
    }
    QTemporaryDir files;
    QByteArray jpeg;
    std::unique_ptr<TManMercadoriaImagem> form;
};

} // namespace

// Consult needs pictures; editing needs a goods; entering 3 for a goods with 2 writes rows 3-5
// at once, with a blank description and an empty picture; saving stops at sequence 3.
TEST_F(ManMercadoriaImagemTest, NewRowsAreWrittenAtOnceAndSavingWantsTheirPictures)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Imagens da Mercadoria"));
    EXPECT_EQ(form->Mode(), QLatin1Char('C'));
    EXPECT_FALSE(form->EDT_QTDE_IMAGENS->isEnabled());
    // Goods 1004 has no rows, so leaving the edit in consult brings the message.
    leave(form->EDT_MERCADORIA, QStringLiteral("1004"));
    EXPECT_EQ(texts().last(),
              QStringLiteral("Não existe imagens para mercadoria informada, clique em novo "
                             "informando a mercadoria e a quantidade."));
    form->EDT_MERCADORIA->SetText(QString());
    click(form->BtnEditar);
    EXPECT_EQ(texts().last(), QStringLiteral("Informe a mercadoria para poder editar"));

    newPictures(QStringLiteral("1002"), QStringLiteral("3"));
    EXPECT_EQ(form->Mode(), QLatin1Char('N'));
    // Read before Save is clicked: the two existing rows are untouched, and the three new ones
    // carry on from sequence 2 as 3, 4 and 5.
    EXPECT_EQ(rows(1002), QStringLiteral("1:FRENTE:1:.png,2:VERSO:1:.png,3: :0:-,4: :0:-,5: :0:-"));
    EXPECT_EQ(form->GRD_IMAGENS->model()->rowCount(), 5);
    EXPECT_TRUE(form->GRD_IMAGENS->hasFocus());
    // Down or Tab on the last row does nothing: no new row, the focus stays.
    TNDBGrid *grid = form->GRD_IMAGENS;
    // Row 4 counts from zero and is the last of the five. The second key starts from the same
    // cell, because the first must not have moved it.
    grid->setCurrentIndex(grid->model()->index(4, 1));
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Down}) {
        QTest::keyClick(grid, key);
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(4, 1)) << key;
        EXPECT_TRUE(grid->hasFocus()) << key;
    }
    EXPECT_EQ(grid->model()->rowCount(), 5);

    // Rows 3, 4 and 5 all lack a picture, but the message names the first of them. The form stays
    // in new mode, so the pictures can still be filled in.
    click(form->BtnGravar);
    EXPECT_EQ(texts().last(),
              QStringLiteral("A imagem da mercadoria sequencia: 3 não foi informada."));
    EXPECT_EQ(form->Mode(), QLatin1Char('N'));
}

// A chosen picture is stored byte for byte with its extension; only .png, .jpg, .jpeg and .bmp
// are taken, as written (capitals and parts such as ".jp" refused); the description is typed in
// its cell; "Gr&avar" reports success under "Atenção" and returns to consult.
TEST_F(ManMercadoriaImagemTest, PictureRoundTripsAndTheExtensionIsCheckedExactly)
{
    newPictures(QStringLiteral("1002"), QStringLiteral("1"));
    ASSERT_EQ(form->GRD_IMAGENS->model()->rowCount(), 3);
    // Moves the dataset to the new row, so `format` reads that row's extension after each click.
    // In the grid the same row has index 2.
    form->QRY_MERCADORIA_GRID->Last();
    TNField *format = form->QRY_MERCADORIA_GRID->FieldByName(QStringLiteral("TMER_FORMATO_IMAGEM"));
    // The refused names come first, while the row has no extension yet, so a refusal must leave
    // the field empty. After an accepted name the field would still hold the earlier extension and
    // that expectation would fail.
    const struct
    {
        const char *name;
        bool accepted;
    } cases[] = {{"x.jp", false}, {"x.JPG", false}, {"x.gif", false},  {"x", false},
                 {"x.png", true}, {"x.jpeg", true}, {"foto.jpg", true}};
    for (const auto &c : cases) {
        // Counted before the click, so only messages caused by this file are compared; an accepted
        // file must show none.
        const qsizetype shown = presenter->records().size();
        presenter->pushFileName(writeFile(QString::fromLatin1(c.name), jpeg));
        clickCell(2, "IMAGEM");
        EXPECT_EQ(texts().mid(shown), c.accepted ? QStringList{} : QStringList{SFormato}) << c.name;
        const QString name = QString::fromLatin1(c.name);
        // The expected extension starts at the dot: x.jpeg gives .jpeg. A name without a dot, such
        // as x, is among the refused ones and never gets that far.
        EXPECT_EQ(format->AsString(),
                  c.accepted ? name.mid(name.indexOf(QLatin1Char('.'))) : QString())
            << c.name;
    }
    EXPECT_TRUE(presenter->fileRequests().last().filter.startsWith(
        QStringLiteral("All (*.png;*.png;*.jpg;*.jpeg;*.bmp;)")));
    EXPECT_TRUE(QFile::exists(form->PreviewFileName()));
    EXPECT_TRUE(QFileInfo(form->PreviewFileName()).fileName().startsWith(QStringLiteral("cadImg")));
    // A missing file and a folder are no picture: one plain message each, nothing loaded.
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("pasta.jpg")));
    for (const char *name : {"nada.jpg", "pasta.jpg"}) {
        const qsizetype shown = presenter->records().size();
        presenter->pushFileName(files.filePath(QString::fromLatin1(name)));
        clickCell(2, "IMAGEM");
        EXPECT_EQ(texts().mid(shown), QStringList{QStringLiteral("Arquivo não existe.")}) << name;
        // The extension is still the one from foto.jpg, the last accepted case: a failed choice
        // keeps the picture loaded before it.
        EXPECT_EQ(format->AsString(), QStringLiteral(".jpg")) << name;
    }

    // Typing goes straight into the clicked cell, and Return ends the entry before Save is
    // clicked.
    clickCell(2, "TMER_DESCRICAO_IMAGEM");
    QTest::keyClicks(form->GRD_IMAGENS, QStringLiteral("LATERAL"));
    QTest::keyClick(form->GRD_IMAGENS, Qt::Key_Return);
    click(form->BtnGravar);
    EXPECT_EQ(texts().last(), QStringLiteral("Os dados foram gravados com sucesso!"));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Atenção"));
    EXPECT_EQ(form->Mode(), QLatin1Char('C'));
    // Sequence 3 has the description typed above, the full size of the JPEG and the extension of
    // the last accepted file; the two seeded rows keep their single byte.
    EXPECT_EQ(rows(1002),
              QStringLiteral("1:FRENTE:1:.png,2:VERSO:1:.png,3:LATERAL:%1:.jpg").arg(jpeg.size()));
    // ShellValue returns text, so the bytes travel as hex and are turned back before the
    // comparison.
    EXPECT_EQ(
        QByteArray::fromHex(ShellValue(QStringLiteral("SELECT encode(tmer_imagem, 'hex') FROM "
                                                      "tmer_mercadoria_imagem WHERE "
                                                      "tmer_codigo_pri_fk_uk = 1002 AND "
                                                      "tmer_sequencia_uk = 3"))
                                .toLatin1()),
        jpeg);
}

// After sequence 2 of 3 is removed, a new picture takes sequence 4 (not the row count + 1).
TEST_F(ManMercadoriaImagemTest, NewSequenceFollowsTheHighestAfterARemoval)
{
    leave(form->EDT_MERCADORIA, QStringLiteral("1003"));
    ASSERT_EQ(form->GRD_IMAGENS->model()->rowCount(), 3);
    click(form->BtnEditar);
    ASSERT_EQ(form->Mode(), QLatin1Char('E'));
    // The goods cannot be changed while its pictures are being edited.
    EXPECT_FALSE(form->EDT_MERCADORIA->isEnabled());
    // Row index 1 is sequence 2, picture B. Removing it leaves 1 and 3, with no renumbering.
    clickCell(1, "EXCLUIR");
    EXPECT_EQ(form->GRD_IMAGENS->model()->rowCount(), 2);
    click(form->BtnGravar);
    EXPECT_EQ(texts().last(), QStringLiteral("Os dados foram gravados com sucesso!"));
    EXPECT_EQ(rows(1003), QStringLiteral("1:A:1:.png,3:C:1:.png"));

    // Two rows are left, so the row count plus one would give 3, which picture C already has; the
    // highest sequence plus one gives 4.
    newPictures(QStringLiteral("1003"), QStringLiteral("1"));
    EXPECT_EQ(rows(1003), QStringLiteral("1:A:1:.png,3:C:1:.png,4: :0:-"));
}

// The preview files are written into a folder of the form's own, removed with the form.
TEST_F(ManMercadoriaImagemTest, PreviewFilesGoWithTheForm)
{
    // Consulting a goods with pictures is enough to produce a preview file; no edit is needed.
    leave(form->EDT_MERCADORIA, QStringLiteral("1002"));
    // The path is copied while the form is alive. After the reset the static QFileInfo::exists is
    // used, because a QFileInfo object may answer from cached data.
    const QFileInfo preview(form->PreviewFileName());
    ASSERT_TRUE(preview.exists());
    EXPECT_NE(preview.absolutePath(), QDir::current().absolutePath());
    EXPECT_EQ(QDir::current().entryList({QStringLiteral("cadImg*")}, QDir::Files), QStringList{});
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(preview.absoluteFilePath()));
    EXPECT_FALSE(QFileInfo::exists(preview.absolutePath()));
}

// A number of pictures whose sequences the column cannot hold is refused in its edit with the
// message naming the column, nothing is written, and saving then claims nothing was stored.
TEST_F(ManMercadoriaImagemTest, ANumberPastTheSequenceColumnIsRefusedAndNothingClaimedSaved)
{
    const QString before = rows(1004);
    newPictures(QStringLiteral("1004"), QStringLiteral("5123456789012345"));
    // Sixteen digits are typed and ten remain, and those ten still make a number too large for the
    // column, so the range check has to refuse it as well.
    EXPECT_EQ(form->EDT_QTDE_IMAGENS->Text(), QStringLiteral("5123456789"));
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_EQ(texts().last(), QStringLiteral("O valor informado em \"Quantidade de Imagens\" é "
                                             "maior do que o campo comporta."));
    EXPECT_TRUE(form->EDT_QTDE_IMAGENS->hasFocus());
    EXPECT_EQ(rows(1004), before);

    // Saving with no rows gives the same message as consulting a goods without pictures. The mode
    // stays new, so the number can be corrected without clicking New again.
    click(form->BtnGravar);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Não existe imagens para mercadoria informada, clique em novo "
                             "informando a mercadoria e a quantidade."));
    EXPECT_FALSE(texts().contains(QStringLiteral("Os dados foram gravados com sucesso!")));
    EXPECT_EQ(form->Mode(), QLatin1Char('N'));
    EXPECT_EQ(rows(1004), before);

    // A number the column holds goes on as before.
    leave(form->EDT_QTDE_IMAGENS, QStringLiteral("2"));
    // The goods is still 1004 from the earlier entry. With no rows stored, the numbering starts at
    // 1.
    EXPECT_EQ(rows(1004), QStringLiteral("1: :0:-,2: :0:-"));
}
