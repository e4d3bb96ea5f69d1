/*
 * Tests the form that exports a data dump for each marked store through a library in the program
 * folder and uploads it to the database. SetUp makes stores 1 to 3 active for the list and
 * replaces the clock. A test then installs one build of the library, marks stores, confirms, and
 * compares the marks with the recorded calls. Marks and calls complement each other: an uploaded
 * store loses its mark, while one not reached or failed keeps it. The files lie in a folder shared
 * with the program, so TearDown removes what was put there.
 */
#include "core/clock.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "stores_pos/man_difusao_pdv.h"
#include "stores_pos/tests/storesposfixture.h"
#include "testsupport/programfolderlock.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/grids/ndbgrids.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

class ManDifusaoPdvTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        DropUnits(QStringLiteral("7"));
        // Store 7 gets the flag `N` and stays off the list until a test switches it to `S`. Store
        // 8 is inserted without a server name and is left out of the update, so it must not appear
        // either.
        ShellSql(QStringLiteral(
            "DELETE FROM tloja_sap WHERE loja_zemora_uk IN (3, 7, 8);"
            "INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, tund_fantasia) "
            "VALUES (7, 'LOJA 7 LTDA', 'LOJA 7');"
            "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, nome_servidor_pdv) VALUES "
            "(1003, 3, 'srv3'), (1007, 7, 'srv7'), (1008, 8, NULL) ON CONFLICT DO NOTHING;"
            "UPDATE tloja_sap SET ativa_difusao = CASE loja_zemora_uk WHEN 7 THEN 'N' ELSE 'S' "
            "END WHERE loja_zemora_uk IN (1, 2, 3, 7);"
            "DELETE FROM tsys_export_dump_chamada"));
        // Every reading of the clock is one second later.
        Clock::setSource(
            [this] { return QDateTime(QDate(2026, 5, 4), QTime(9, 0)).addSecs(ticks++); });
        form = openRegistered<TManDifusaoPdv>(QStringLiteral("TManDifusaoPdv"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        // The source captures this fixture, so it must be taken out before the fixture is
        // destroyed; a later clock reading would otherwise use a dead object.
        Clock::setSource({});
        // Deletes the copied libraries and then the export folder, as a leftover library would
        // defeat the test that expects none.
        for (const QString &name : std::as_const(libraries))
            QFile::remove(ExePath() + name);
        QDir(ExePath() + QStringLiteral("temploja")).removeRecursively();
        DropUnits(QStringLiteral("7"));
        ShellSql(QStringLiteral("DELETE FROM tloja_sap WHERE loja_zemora_uk IN (3, 7, 8);"
                                "UPDATE tloja_sap SET ativa_difusao = NULL;"
                                "DELETE FROM tsys_export_dump_chamada"));
        StoresPosFixture::TearDown();
    }
    // Each build goes under a spelling of its own (found without regard to case), as a process
    // keeps a library loaded by its path.
    void installExporter(const QString &from, const QString &name)
    {
        // QFile::copy does not overwrite, so an earlier file of that name is removed first. A
        // failed assertion leaves just this helper and not the calling test.
        QFile::remove(ExePath() + name);
        ASSERT_TRUE(QFile::copy(from, ExePath() + name));
        libraries << name;
    }
    // Store code plus mark in the list's current order, for example `1N 2S 3N`. The walk moves the
    // form's cursor, and the bookmark restores it so that the next key press meets the expected
    // store.
    QString marks() const
    {
        QStringList out;
        TNQuery *cds = form->CDS_UNIDADES_SERV;
        const TNBookmark here = cds->GetBookmark();
        for (cds->First(); !cds->Eof(); cds->Next())
            out << cds->FieldByName(QStringLiteral("LOJA_ZEMORA"))->AsString() +
                       cds->FieldByName(QStringLiteral("SELECIONADO"))->AsString();
        cds->GotoBookmark(here);
        return out.join(QLatin1Char(' '));
    }
    // Row and column count from 0. Column 0 is the one where a click changes the mark.
    void clickCell(int row, int column)
    {
        const QRect cell =
            form->GRID_UNIDADES->visualRect(form->GRID_UNIDADES->model()->index(row, column));
        QTest::mouseClick(form->GRID_UNIDADES->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The answer is queued first because the question appears during the click.
    void confirm()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FConfirmButton);
    }
    // One entry per recorded call in the order they were made, fields separated by `|` and calls
    // by `;`. The time and the dump bytes are left out and checked separately.
    static QString calls()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(pi_unidade || '|' || pi_opcao || '|' || pi_origem || '|' || "
            "pi_mensagem || '|' || pi_sequencia, ';' ORDER BY chamada_pk) FROM "
            "tsys_export_dump_chamada"));
    }

    int ticks = 0;
    // As a member it exists before SetUp runs and until after TearDown has removed the files.
    // Declared ahead of `form`, it is also destroyed after it.
    ProgramFolderLock programFolder; // the exporter and its store folders lie beside the program
    QStringList libraries;
    std::unique_ptr<TManDifusaoPdv> form;
};

} // namespace

TEST_F(ManDifusaoPdvTest, MarksStoresByClickSpaceAndButton)
{
    EXPECT_EQ(marks(), QStringLiteral("1N 2N 3N"));
    EXPECT_EQ(form->FConfirmButton->text(), QStringLiteral("Ger&ar Difusão"));
    EXPECT_FALSE(form->FDefaultButton->isVisible());
    clickCell(1, 0);
    EXPECT_EQ(marks(), QStringLiteral("1N 2S 3N"));
    clickCell(1, 2); // another column leaves the mark
    // Space acts on the current row, which the click in column 2 left at store 2, so its mark goes
    // from S back to N.
    QTest::keyClick(form->GRID_UNIDADES, Qt::Key_Space);
    EXPECT_EQ(marks(), QStringLiteral("1N 2N 3N"));

    click(form->btnSelecao);
    EXPECT_EQ(marks(), QStringLiteral("1S 2S 3S"));
    EXPECT_EQ(form->btnSelecao->text(), QStringLiteral("Nenhum"));
    click(form->btnSelecao);
    EXPECT_EQ(marks(), QStringLiteral("1N 2N 3N"));
    EXPECT_EQ(form->btnSelecao->text(), QStringLiteral("Todos"));

    // A title click sorts by that column; showing the form again keeps the current store.
    QHeaderView *header = form->GRID_UNIDADES->horizontalHeader();
    // The point lies 5 pixels inside section 3 and at half its height, so that the click lands on
    // the title and not on the border used for resizing.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
    EXPECT_EQ(marks(), QStringLiteral("2N 3N 1N")); // LOJA CENTRO, LOJA NORTE, MATRIZ
    form->CDS_UNIDADES_SERV->Locate(QStringLiteral("LOJA_ZEMORA"), 2);
    form->hide();
    // Changed while the form is hidden: store 7 turning up afterwards proves that showing the form
    // reads the list again, while the cursor has to stay on store 2.
    ShellSql(QStringLiteral("UPDATE tloja_sap SET ativa_difusao = 'S' WHERE loja_zemora_uk = 7"));
    showActive(*form);
    EXPECT_EQ(form->CDS_UNIDADES_SERV->FieldByName(QStringLiteral("LOJA_ZEMORA"))->AsInteger(), 2);
    EXPECT_EQ(form->focusWidget(), form->GRID_UNIDADES);
    EXPECT_TRUE(marks().contains(QStringLiteral("7N")));
}

TEST_F(ManDifusaoPdvTest, UploadsEveryMarkedStoreInListOrder)
{
    // Without the library nothing starts.
    click(form->btnSelecao);
    // A plain click without a queued answer, because the missing library is reported before the
    // question is asked.
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Biblioteca Exportacao.dll não encontrada na Pasta do aplicativo "
                             "Zemora Retail. Favor inserí-la e tentar realizar a exportação "
                             "novamente."));

    // A file that is no library: the run stops at the first store.
    {
        // The inner block closes the file, so its bytes are written out before the run tries to
        // load it.
        QFile broken(ExePath() + QStringLiteral("ExportacaO.dll"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("nada");
        libraries << broken.fileName().mid(ExePath().size());
    }
    confirm();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Problema na leitura da Biblioteca Exportacao.dllFavor "
                             "realizar a exportação novamente."));
    // No store was uploaded, so all three marks remain and the next run can use them.
    EXPECT_EQ(marks(), QStringLiteral("1S 2S 3S"));
    // The name is looked up without regard to case, so the broken file has to go before the good
    // library arrives under another spelling.
    QFile::remove(ExePath() + QStringLiteral("ExportacaO.dll"));

    installExporter(QStringLiteral(ZEMORA_APP_DIR "/Exportacao.dll"),
                    QStringLiteral("Exportacao.dll"));
    confirm();
    EXPECT_EQ(calls(), QStringLiteral("1|C|A|Arquivo DUMP gerado com sucesso.|0;"
                                      "2|C|A|Arquivo DUMP gerado com sucesso.|0;"
                                      "3|C|A|Arquivo DUMP gerado com sucesso.|0"));
    EXPECT_EQ(marks(), QStringLiteral("1N 2N 3N"));
    const QStringList times = ShellValue(QStringLiteral("SELECT string_agg(pi_tempo, ' ' ORDER BY "
                                                        "chamada_pk) FROM "
                                                        "tsys_export_dump_chamada"))
                                  .split(QLatin1Char(' '));
    // Stops the test here if the count is wrong, as the indexing below would go out of range.
    // Comparing the times as text is sound because they all have the fixed form checked below.
    ASSERT_EQ(times.size(), 3);
    EXPECT_LT(times[0], times[1]);
    EXPECT_LT(times[1], times[2]);
    EXPECT_TRUE(times[0].contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))));

    // The uploaded bytes are the store's archive, which another tool reads.
    const QString dump = ExePath() + QStringLiteral("temploja/2/02_pdvdump.zip");
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT encode(pi_dump, 'hex') FROM "
                                        "tsys_export_dump_chamada WHERE pi_unidade = 2")),
              QString::fromLatin1(file.readAll().toHex()));
    // With `-t` unzip checks the archive without extracting it, and 0 means no error. If the tool
    // cannot be started, execute returns a negative number and the test fails.
    EXPECT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tqq"), dump}), 0);

    // Nothing marked: only the message, after the question.
    confirm();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Não há unidades selecionadas para Difusão. Selecione pelo menos uma "
                             "unidade e clique no botão Gerar Difusão."));
    EXPECT_EQ(texts().at(texts().size() - 2), QStringLiteral("Confirma a difusão de Dados ?"));
}

TEST_F(ManDifusaoPdvTest, AFailingStoreStopsTheRunAndKeepsTheEarlierUploads)
{
    installExporter(QStringLiteral(ZEMORA_EXTERNAL_TEST_DIR "/fail2/Exportacao.dll"),
                    QStringLiteral("EXPORTACAO.DLL"));
    click(form->btnSelecao);
    confirm();
    EXPECT_EQ(texts().last(), QStringLiteral("Ocorreu um erro na Difusão de Dados. \rMessagem: "
                                             "Falha ao exportar os dados da unidade 2"));
    EXPECT_EQ(calls(), QStringLiteral("1|C|A|Arquivo DUMP gerado com sucesso.|0"));
    // Store 1 was uploaded and lost its mark; 2 failed and 3 was never reached, so another run
    // would start again at store 2.
    EXPECT_EQ(marks(), QStringLiteral("1N 2S 3S"));
}

TEST_F(ManDifusaoPdvTest, AnOldDumpIsNotUploadedWhenNoneWasWritten)
{
    ShellSql(QStringLiteral("UPDATE tloja_sap SET ativa_difusao = 'S' WHERE loja_zemora_uk = 7"));
    installExporter(QStringLiteral(ZEMORA_EXTERNAL_TEST_DIR "/noexport/Exportacao.dll"),
                    QStringLiteral("exportacao.dll"));
    const QString old = ExePath() + QStringLiteral("temploja/7/07_pdvdump.zip");
    QDir().mkpath(QFileInfo(old).path());
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("dump de ontem");
    // Closed before the run, so that the old dump is complete on disk and not held open by the
    // test.
    file.close();
    // The form was opened before store 7 became active, so it is hidden and shown to read the list
    // again. Store 7 then stands in row 3.
    form->hide();
    showActive(*form);
    ASSERT_EQ(marks(), QStringLiteral("1N 2N 3N 7N"));
    clickCell(3, 0);

    QStringList errors;
    // The missing dump surfaces as an exception, not as a message box, so the handler is swapped
    // to collect its text. It refers to the local `errors` and is therefore put back right after
    // the run.
    const Zemora::ExceptionHandler previous = Zemora::setExceptionHandler(
        [&](std::exception_ptr e) { errors << Zemora::exceptionMessage(e); });
    confirm();
    Zemora::setExceptionHandler(previous);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("07_pdvdump.zip")))
        << errors.first().toStdString();
    EXPECT_EQ(calls(), QString());
    EXPECT_EQ(marks(), QStringLiteral("1N 2N 3N 7S"));
    // The old dump is gone although the library wrote nothing, so yesterday's bytes could not be
    // taken for a new export. The store keeps its mark.
    EXPECT_FALSE(QFile::exists(old));
}
