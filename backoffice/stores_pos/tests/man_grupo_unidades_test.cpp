/*
 * Checks the register of store groups and its printed listing: linking stores by ticking, the
 * colour of price groups, messages on save, and refused deletes. The fixture adds groups 11 to 14
 * beside group 1, links store 1 to 11 and 13, and opens the form. search() brings up a group,
 * tickStore1() clicks the first store, row() reads what the form shows and links() what the table
 * holds. Dialogs and questions run inside the click or key that raises them, so their answers are
 * queued on the presenter beforehand.
 */
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/report/nreport.h"
#include "core/report/tests/reportfixture.h"
#include "stores_pos/man_grupo_unidades.h"
#include "stores_pos/rel_cnf_grupo_unidade.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/tests/rawtitles.h"

#include <QColorDialog>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace {

class ManGrupoUnidadesTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The groups of these tests beside the catalogue's price group 1.
        ShellSql(
            dropGroups() +
            QStringLiteral(
                "TRUNCATE tsys_usuario_audit;"
                "INSERT INTO tund_grupos_unidade (tund_grupo_unidade_pk, tund_descricao, "
                "tund_tipo_grupo) VALUES (11, 'CLIENTES SUL', 'A'), (12, 'CLIENTES NORTE', 'A'), "
                "(13, 'MERCADORIAS', 'B'), (14, 'REDE PROPRIA', 'D');"
                "INSERT INTO tlnk_unidade_grupo VALUES (11, 1), (13, 1)"));
        // Opened once the groups exist. If this fails, googletest skips the test body but still
        // runs TearDown().
        form = openRegistered<TManGrupoUnidades>(QStringLiteral("TManGrupoUnidades"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes first, while the rows it shows and the base fixture are still there.
        form.reset();
        ShellSql(dropGroups());
        StoresPosFixture::TearDown();
    }
    static QString dropGroups()
    {
        // Links before groups, because a group in use cannot be deleted. The limit of 1 also
        // removes groups created by the tests, such as 15.
        return QStringLiteral("DELETE FROM tlnk_unidade_grupo WHERE tlnk_grupo_unidade_fk_pk > 1;"
                              "DELETE FROM tund_grupos_unidade WHERE tund_grupo_unidade_pk > 1;");
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(int group)
    {
        // In a state other than 0 the form must first be sent back to searching. Right after
        // opening this click is skipped.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        // Makes the form the active window, so that the typed keys and Enter reach the search
        // field.
        showActive(*form);
        typeInto(form->EDT_CONSULTA_GRUPO, QString::number(group));
        QTest::keyClick(form->EDT_CONSULTA_GRUPO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A click on the "Sel." cell of store 1 (the first row).
    void tickStore1()
    {
        TNDBGrid *grid = form->GRD_SELECAO_UNIDADES;
        // The rectangle is in viewport coordinates, hence the click on the viewport.
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    // Reads the current record of the store list, not a chosen row, so it tells about store 1 only
    // while the cursor stands there.
    QString row(const char *field) const
    {
        return form->CDS_SELECAO_UNIDADES->FieldByName(QLatin1String(field))->AsString();
    }
    static QString links()
    {
        // The groups of store 1, with price group 1 left out. The seed gives "11,13".
        return ShellValue(QStringLiteral("SELECT string_agg(tlnk_grupo_unidade_fk_pk::text, ',' "
                                         "ORDER BY tlnk_grupo_unidade_fk_pk) FROM "
                                         "tlnk_unidade_grupo WHERE tlnk_unidade_fk_pk = 1 AND "
                                         "tlnk_grupo_unidade_fk_pk > 1"));
    }
    std::unique_ptr<TManGrupoUnidades> form;
};

} // namespace

// Store 1 starts in 11 (kind A) and 13 (kind B). Ticking it in 12, also of kind A, must take it
// out of 11 but leave 13 alone: a store moves between groups of the same kind.
TEST_F(ManGrupoUnidadesTest, TickingMovesUnlinksAndKeepsTheOldLinkWhenTheInsertFails)
{
    search(12);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    ASSERT_TRUE(form->PNL_SELECAO->isEnabled());
    ASSERT_EQ(row("COD"), QStringLiteral("1"));
    EXPECT_EQ(row("SELECIONADO"), QStringLiteral("N"));
    // Before the tick the list already names the group of this kind that the store would leave.
    EXPECT_EQ(row("GRUPO_ATUAL"), QStringLiteral("11 - CLIENTES SUL"));
    EXPECT_EQ(RawColumnTitles(form.get()), QStringList());

    // The state expected after each click. The steps build on one another, so their order matters:
    // unticking works on the link made by the first step, and it does not bring back group 11.
    const struct
    {
        const char *what;
        QString links, selected, current;
    } steps[] = {
        {"moved from group 11", QStringLiteral("12,13"), QStringLiteral("S"),
         QStringLiteral("12 - CLIENTES NORTE")},
        {"unticked", QStringLiteral("13"), QStringLiteral("N"), QString()},
        {"ticked again", QStringLiteral("12,13"), QStringLiteral("S"),
         QStringLiteral("12 - CLIENTES NORTE")},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        tickStore1();
        EXPECT_EQ(links(), s.links);
        EXPECT_EQ(row("COD"), QStringLiteral("1")) << "the cursor stays on the store";
        EXPECT_EQ(row("SELECIONADO"), s.selected);
        EXPECT_EQ(row("GRUPO_ATUAL"), s.current);
    }

    // Back in group 11; a failing insert into group 12 leaves that link in place.
    ShellSql(QStringLiteral(
        "DELETE FROM tlnk_unidade_grupo WHERE tlnk_grupo_unidade_fk_pk = 12;"
        "INSERT INTO tlnk_unidade_grupo VALUES (11, 1);"
        "CREATE FUNCTION ftst_recusa_link() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'recusado'; END $$;"
        "CREATE TRIGGER ttst_recusa_link BEFORE INSERT ON tlnk_unidade_grupo FOR EACH ROW "
        "WHEN (NEW.tlnk_grupo_unidade_fk_pk = 12) EXECUTE FUNCTION ftst_recusa_link()"));
    // Searched again so that the list shows the links just rewritten by SQL. The trigger fails
    // only inserts for group 12, so removing the link to 11 meets no obstacle and has to be undone
    // together with the failed insert.
    search(12);
    tickStore1();
    // The trigger goes before its function, since PostgreSQL refuses to drop a function that a
    // trigger still uses.
    ShellSql(QStringLiteral("DROP TRIGGER ttst_recusa_link ON tlnk_unidade_grupo;"
                            "DROP FUNCTION ftst_recusa_link()"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível atualizar links! Verifique."));
    // The link to 11 is still in the table, and the line below checks that the form shows it too.
    EXPECT_EQ(links(), QStringLiteral("11,13"));
    EXPECT_EQ(row("GRUPO_ATUAL"), QStringLiteral("11 - CLIENTES SUL"));

    // No list while editing.
    click(form->FEditButton);
    EXPECT_FALSE(form->PNL_SELECAO->isEnabled());
}

TEST_F(ManGrupoUnidadesTest, PriceGroupColourComesFromTheDialog)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->PNL_SELECAO->isEnabled());
    // A lower case c is enough: kind C opens the colour panel, and the row is later stored with C.
    typeInto(form->EDT_TUND_TIPO_GRUPO, QStringLiteral("c"));
    EXPECT_TRUE(form->PNL_COR->isEnabled());
    typeInto(form->EDT_TUND_DESCRICAO, QStringLiteral("precos interior"));
    // Typed keys do not reach the colour; Enter on the empty input opens the dialog.
    typeInto(form->EDT_TUND_COR_PADRAO, QStringLiteral("12a"));
    QTest::keyClick(form->EDT_TUND_COR_PADRAO, Qt::Key_Delete);
    EXPECT_EQ(form->EDT_TUND_COR_PADRAO->Text(), QString());
    // The handler is queued before Enter, because the dialog runs inside that key press. The cast
    // to a reference throws if a window other than the colour dialog comes up.
    presenter->push([](QWidget &window) {
        auto &dialog = dynamic_cast<QColorDialog &>(window);
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog.accept();
    });
    QTest::keyClick(form->EDT_TUND_COR_PADRAO, Qt::Key_Return);
    // The colour is stored with red in the lowest byte: 0x12 + 0x34 * 256 + 0x56 * 65536 = 18 +
    // 13312 + 5636096 = 5649426.
    EXPECT_EQ(form->EDT_TUND_COR_PADRAO->Text(), QStringLiteral("5649426"));
    EXPECT_EQ(form->EDT_TUND_COR_PADRAO->Color(), TColor(5649426));
    // Moves the focus off the colour field before saving.
    form->EDT_TUND_DESCRICAO->setFocus();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The seed ends at 14, so the condition picks the new group, which must get number 15. The
    // description typed in lower case is stored in capitals.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tund_grupo_unidade_pk || '|' || tund_descricao || "
                                        "'|' || tund_tipo_grupo || '|' || tund_cor_grupo FROM "
                                        "tund_grupos_unidade WHERE tund_grupo_unidade_pk > 14")),
              QStringLiteral("15|PRECOS INTERIOR|C|5649426"));
    // SetUp() emptied the audit table, so the insert's entry is the one row read here.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || '|' || tsys_codigo || '|' || "
                                        "tsys_objeto || '|' || tsys_modulo FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("I|Código: 15, Descriçao: PRECOS INTERIOR, Tipo: C|GRUPO DE "
                             "UNIDADES|Controle"));
}

// Prints the check listing to a file and compares its lines. Group 11 has a store and group 14 has
// none, which covers both forms of the block under a group heading.
TEST_F(ManGrupoUnidadesTest, CheckListingOfKindsAndStores)
{
    RecordingHost host;
    // The host is shared by the whole class and points to a local object, so it is unset again
    // below before an ASSERT can leave the test.
    TNTextReport::setHost(&host);
    std::unique_ptr<TRelCnfGrupoUnidades> report(new TRelCnfGrupoUnidades);
    // The report is created directly and not through openRegistered(), so the test makes this call
    // itself.
    report->AfterConstruction();
    showActive(*report);
    const QString file = dir.filePath(QStringLiteral("grupos.prn"));
    // With the dialog as target, the host's dialogInfo decides where the print goes: into the file
    // read back below.
    report->FReport->PrintTarget = ptDialog;
    host.answer = true;
    host.confirmDialog = true;
    host.dialogInfo.destination = 1;
    host.dialogInfo.outputFile = file;
    presenter->answer(QStringLiteral("Sim"));
    EXPECT_TRUE(report->Confirm());
    TNTextReport::setHost(nullptr);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    QStringList lines;
    // Carriage returns, leading blanks and trailing padding are removed, so the comparisons below
    // hold for the text and its inner spacing.
    for (QString line : QString::fromLatin1(out.readAll()).split(QLatin1Char('\n')))
        lines << line.remove(QLatin1Char('\r')).trimmed();
    // Index of the first line with that beginning, or -1. The -1 is wrapped in qsizetype because
    // both returns of the lambda must have the same type.
    const auto at = [&lines](const QString &start) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(start))
                return i;
        return qsizetype(-1);
    };
    const qsizetype group1 = at(QStringLiteral("11        CLIENTES SUL"));
    // Checked as fatal, since the index is used in lines.at() right after.
    ASSERT_GE(group1, 0) << lines.join('\n').toStdString();
    // The number fills 10 columns and the description 35: CLIENTES SUL has 12 letters, and 12 + 23
    // blanks = 35. The kind therefore starts in column 46.
    EXPECT_EQ(lines.at(group1), QStringLiteral("11        CLIENTES SUL") +
                                    QString(23, QLatin1Char(' ')) +
                                    QStringLiteral("A-Cadastro de Clientes"));
    // A frame line is 80 wide: 78 for the centred title and one bar on either side.
    EXPECT_EQ(lines.at(group1 + 1), QLatin1Char('|') +
                                        CenterText(QStringLiteral("Unidade(s) Associada(s)"), 78) +
                                        QLatin1Char('|'));
    // Store 1 comes four lines below its group heading, three below the frame title.
    EXPECT_TRUE(lines.at(group1 + 4).startsWith(QStringLiteral("1         ")));
    const qsizetype group4 = at(QStringLiteral("14        REDE PROPRIA"));
    ASSERT_GE(group4, 0);
    EXPECT_TRUE(lines.at(group4).endsWith(QStringLiteral("D-Rede de Lojas")));
    // Without stores the title itself says so, and the closing rule of 79 dashes follows at once
    // with no store lines between.
    EXPECT_EQ(lines.at(group4 + 1),
              QLatin1Char('|') +
                  CenterText(QStringLiteral("Unidade(s) Associada(s) : Nenhuma"), 78) +
                  QLatin1Char('|'));
    EXPECT_EQ(lines.at(group4 + 2), QString(79, QLatin1Char('-')));
    // The end mark must be found, and not before the last seeded group; -1 for a missing one fails
    // too.
    EXPECT_GE(at(QStringLiteral("-----Fim") + QString(50, QLatin1Char('-'))), group4);
}

// A group in use cannot be deleted: the message, and the form stays on the group as it was.
TEST_F(ManGrupoUnidadesTest, RefusedDeleteLeavesTheGroupShown)
{
    // Store 1 is linked to group 11 by the seed, which is what makes the delete fail.
    search(11);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Este registro já está sendo usado pelo sistema e "
                                             "não pode ser excluído."));
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TUND_DESCRICAO->Text(), QStringLiteral("CLIENTES SUL"));
    // The record is still loaded and not just left over in the fields, and the store list still
    // belongs to group 11.
    EXPECT_EQ(form->FQM_->RecordCount(), 1);
    EXPECT_EQ(row("SELECIONADO"), QStringLiteral("S"));
    const qsizetype before = texts().size();
    // Editing must still start after the refusal; if it does not, the texts shown since then are
    // printed.
    click(form->FEditButton);
    EXPECT_EQ(status(), QStringLiteral("Editando")) << texts().mid(before).join(u'|').toStdString();
}

// Gravar on a new group with nothing typed, the user still on the empty kind: one message per
// click or Alt+A, whether or not the display hands the keyboard back after it, and the focus on
// the first field the save refuses.
TEST_F(ManGrupoUnidadesTest, OneMessagePerApply)
{
    const QString required = QStringLiteral("O preenchimento deste campo é obrigatório.");
    // The four combinations of the two ways to save and the two behaviours of the display after a
    // message.
    const struct
    {
        const char *what;
        bool reactivates;
        bool shortcut;
    } cases[] = {
        {"Gravar clicked", false, false},
        {"Gravar clicked, keyboard handed back", true, false},
        {"Alt+A", false, true},
        {"Alt+A, keyboard handed back", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the form is opened again, so the new form runs under this behaviour from the
        // start; the old one is closed first.
        presenter->SetReactivates(c.reactivates);
        form.reset();
        form = openRegistered<TManGrupoUnidades>(QStringLiteral("TManGrupoUnidades"));
        click(form->FNewButton);
        ASSERT_EQ(status(), QStringLiteral("Incluindo"));
        ASSERT_TRUE(form->EDT_TUND_TIPO_GRUPO->hasFocus());
        // The second round starts with the focus on the description, where the first message put
        // it, and must give the same single message again.
        for (int round = 0; round < 2; ++round) {
            const qsizetype before = texts().size();
            if (c.shortcut) // the mnemonic's click comes once the button was shown down
                QTest::keyClick(form->focusWidget(), Qt::Key_A, Qt::AltModifier);
            else
                click(form->FApplyButton);
            // With Alt+A the click comes later than the key press, so the test waits for the first
            // message, for up to 30 seconds.
            ASSERT_TRUE(QTest::qWaitFor([&] { return texts().size() > before; }, 30000)) << round;
            // Gives a second message already queued the chance to appear, so that the exact
            // comparison below would catch it.
            QCoreApplication::processEvents();
            EXPECT_EQ(texts().mid(before), QStringList{required}) << round;
            // The kind is empty as well and had the focus in the first round, but the save stops
            // at the description first.
            EXPECT_EQ(form->focusWidget(), form->EDT_TUND_DESCRICAO) << round;
            EXPECT_EQ(status(), QStringLiteral("Incluindo"));
        }
    }
}

// Novo, filled, Gravar, a store linked to it, Excluir, Sim: refused, and the form shows that
// group (not an empty record, nor group 11 searched before), whose Editar + Gravar works.
TEST_F(ManGrupoUnidadesTest, RefusedDeleteOfANewGroupShowsThatGroup)
{
    // The second pass goes on with the same form, now with group 11 loaded earlier, which is the
    // record a wrong reload would bring back.
    for (const bool searchedFirst : {false, true}) {
        SCOPED_TRACE(searchedFirst ? "after a search for group 11" : "nothing searched");
        if (searchedFirst) {
            search(11);
            ASSERT_EQ(form->EDT_TUND_DESCRICAO->Text(), QStringLiteral("CLIENTES SUL"));
        }
        showActive(*form);
        click(form->FNewButton);
        ASSERT_EQ(status(), QStringLiteral("Incluindo"));
        // Different names let the check after the refusal tell the two new groups apart.
        const QString name = searchedFirst ? QStringLiteral("SEGUNDO") : QStringLiteral("PRIMEIRO");
        typeInto(form->EDT_TUND_TIPO_GRUPO, QStringLiteral("A"));
        // Tab leaves the field as a user would, so that its exit handling runs before the next
        // input.
        QTest::keyClick(form->EDT_TUND_TIPO_GRUPO, Qt::Key_Tab);
        typeInto(form->EDT_TUND_DESCRICAO, name);
        QTest::keyClick(form->EDT_TUND_DESCRICAO, Qt::Key_Tab);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join(u'|').toStdString();
        // The number is assigned on saving, so it is read from the record and used for the link,
        // the comparison and the final query.
        const QString key =
            form->FQM_->FieldByName(QStringLiteral("TUND_GRUPO_UNIDADE_PK"))->AsString();
        // An empty key would turn the insert below into broken SQL, so the test stops here
        // instead.
        ASSERT_FALSE(key.isEmpty());
        // Linked by SQL while the form stays on the group, so the delete is refused by the
        // database's state and not by anything done on screen.
        ShellSql(QStringLiteral("INSERT INTO tlnk_unidade_grupo VALUES (%1, 2)").arg(key));

        showActive(*form);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FDeleteButton);
        EXPECT_EQ(texts().last(), QStringLiteral("Este registro já está sendo usado pelo sistema "
                                                 "e não pode ser excluído."));
        EXPECT_EQ(status(), QStringLiteral("Consultando"));
        // The key rules out both an empty record and group 11; the field below shows that the
        // screen agrees.
        EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TUND_GRUPO_UNIDADE_PK"))->AsString(),
                  key);
        EXPECT_EQ(form->EDT_TUND_DESCRICAO->Text(), name);

        const qsizetype before = texts().size();
        click(form->FEditButton);
        ASSERT_EQ(status(), QStringLiteral("Editando"))
            << texts().mid(before).join(u'|').toStdString();
        // A real change, so that the query at the end can tell whether the save reached this very
        // group.
        typeInto(form->EDT_TUND_DESCRICAO, name + QStringLiteral(" ALTERADO"));
        QTest::keyClick(form->EDT_TUND_DESCRICAO, Qt::Key_Tab);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        EXPECT_EQ(status(), QStringLiteral("Consultando"))
            << texts().mid(before).join(u'|').toStdString();
        // Read by the key kept from the insert: an update that went to another record would leave
        // the old name here.
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tund_descricao FROM tund_grupos_unidade WHERE "
                                            "tund_grupo_unidade_pk = %1")
                                 .arg(key)),
                  name + QStringLiteral(" ALTERADO"));
    }
}
