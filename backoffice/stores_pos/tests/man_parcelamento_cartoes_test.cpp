#include "core/db/ndataset.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "stores_pos/man_parcelamento_cartoes.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nfloatedit.h"
#include "ui/grids/ndbgrids.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString SSemUnidade =
    QStringLiteral("Não foi selecionada nenhuma unidade de Negócio! Verifique.");

class ManParcelamentoTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Unit 1 has live plans for both brands; store network 461 holds units 2 and 3.
        ShellSql(clear() +
                 QStringLiteral(
                     "INSERT INTO ttes_operadora_cartao (ttes_operadora_cartao_pk, ttes_nome) "
                     "VALUES (1, 'VISA'), (2, 'MASTER');"
                     "INSERT INTO ttes_parcelamento_cartao VALUES "
                     "(1, 1, 1, 1, 10, 2.5, 2, 6, 50), (1, 2, 1, 3, 20, 1.99, 4, 10, 30);"
                     "INSERT INTO tund_grupos_unidade (tund_grupo_unidade_pk, tund_descricao, "
                     "tund_tipo_grupo) VALUES (461, 'REDE TESTE', 'D'), (462, 'CADASTRO', 'B');"
                     "INSERT INTO tlnk_unidade_grupo VALUES (461, 2), (461, 3)"));
        form = openRegistered<TManFatParcelamentoCartoes>(
            QStringLiteral("TManFatParcelamentoCartoes"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        return QStringLiteral("DELETE FROM tger_parcelamento_agendado;"
                              "DELETE FROM ttes_parcelamento_cartao;"
                              "DELETE FROM tlnk_unidade_grupo WHERE tlnk_grupo_unidade_fk_pk IN "
                              "(461, 462);"
                              "DELETE FROM tund_grupos_unidade WHERE tund_grupo_unidade_pk IN "
                              "(461, 462);"
                              "DELETE FROM ttes_operadora_cartao WHERE ttes_operadora_cartao_pk "
                              "IN (1, 2);");
    }
    void clickSel(TNDBGrid *grid, int row)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    QString field(TNQuery *q, const char *name) const
    {
        return q->FieldByName(QLatin1String(name))->AsString();
    }
    // The column over units 1 to 3 (other tests keep stores of their own).
    QString unitColumn(const char *name) const
    {
        QStringList values;
        TNQuery &q = *form->QRY_UNIDADES;
        for (int r = 0; r < std::min(3, q.RecordCount()); ++r)
            values << q.RowValue(r, q.FieldByName(QLatin1String(name))->Index()).toString();
        return values.join(QLatin1Char(','));
    }
    static QString plans()
    {
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(concat_ws('|', ttes_unidade_fk_pk, ttes_operadora_fk_pk, "
            "ttes_parc_ini, ttes_parc_fin, ttes_parc_min, ttes_tx_juros, ttes_parc_ini_juros, "
            "ttes_parc_fin_juros, ttes_parc_min_juros), ',' ORDER BY ttes_unidade_fk_pk, "
            "ttes_operadora_fk_pk), '-') FROM ttes_parcelamento_cartao"));
    }
    void confirm()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->BtnConfirmar);
    }
    std::unique_ptr<TManFatParcelamentoCartoes> form;
};

} // namespace

TEST_F(ManParcelamentoTest, EditingThePlanOfTheCurrentUnit)
{
    EXPECT_EQ(form->LBL_CONFIGURACAO->text(), QStringLiteral("Configuração [MATRIZ]"));
    ASSERT_EQ(form->QRY_BANDEIRAS->RecordCount(), 2);
    EXPECT_EQ(field(form->QRY_BANDEIRAS, "PARC_FIN"), QStringLiteral("1"));

    // Nothing selected: refused before any question or call.
    clickSel(form->GRD_BANDEIRAS, 0);
    const int before = texts().size();
    click(form->BtnConfirmar);
    ASSERT_EQ(texts().size(), before + 1);
    EXPECT_EQ(texts().last(), SSemUnidade);

    // Selecting moves to the unit and loads its plan; the brand marks stay.
    for (int row : {0, 1})
        clickSel(form->GRD_UNIDADES, row);
    EXPECT_EQ(form->LBL_TOTAL_UNIDADES->text(),
              QStringLiteral("Total de Unidade(s) selecionada(s): 2"));
    EXPECT_EQ(form->LBL_CONFIGURACAO->text(), QStringLiteral("Configuração [LOJA CENTRO]"));
    EXPECT_EQ(field(form->QRY_BANDEIRAS, "PARC_FIN"), QString());
    EXPECT_EQ(field(form->QRY_BANDEIRAS, "SEL"), QStringLiteral("[X]"));
    form->QRY_UNIDADES->First();
    EXPECT_EQ(field(form->QRY_BANDEIRAS, "PARC_FIN"), QStringLiteral("1"));

    // The in-place controls follow the brand grid's focus.
    EXPECT_FALSE(form->SPN_PARC_FIN_DOWN->isVisible());
    form->GRD_BANDEIRAS->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->SPN_PARC_FIN_DOWN->isVisible());
    EXPECT_EQ(form->EDT_TX_JUROS->Text(), QStringLiteral("2,50"));

    // 1 - 1 = 0 is sent; the procedure refuses it and the grid shows the stored plan.
    click(form->SPN_PARC_FIN_DOWN);
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível efetuar transação! Mensagem: A "
                                             "parcela final não pode ser menor que a parcela "
                                             "inicial."));
    EXPECT_EQ(field(form->QRY_BANDEIRAS, "PARC_FIN"), QStringLiteral("1"));
    showActive(*form); // the window is active again once the message box has closed
    form->GRD_BANDEIRAS->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->SPN_PARC_FIN_JUROS_UP->isVisible());
    click(form->SPN_PARC_FIN_JUROS_UP);
    EXPECT_EQ(field(form->QRY_BANDEIRAS, "PARC_FIN_JUROS"), QStringLiteral("7"));

    // A typed rate; the edit takes no minus sign.
    form->EDT_TX_JUROS->setFocus();
    form->EDT_TX_JUROS->selectAll();
    QTest::keyClicks(form->EDT_TX_JUROS, QStringLiteral("-3,25"));
    QTest::keyClick(form->EDT_TX_JUROS, Qt::Key_Return);
    EXPECT_EQ(form->QRY_BANDEIRAS->FieldByName(QStringLiteral("TX_JUROS"))->AsFloat(), 3.25);

    // The marked brand of the edited plan goes to both selected units at once.
    confirm();
    EXPECT_EQ(texts().last(), QStringLiteral("Confirma os dados?"));
    EXPECT_EQ(plans(), QStringLiteral("1|1|1|1|10.00|3.2500|2|7|50.00,1|2|1|3|20.00|1.9900|4|10|"
                                      "30.00,2|1|1|1|10.00|3.2500|2|7|50.00"));
}

TEST_F(ManParcelamentoTest, GroupsAndScheduledChange)
{
    // A store network selects its units.
    clickSel(form->GRD_REDES, 0);
    EXPECT_EQ(field(form->QRY_REDES, "SEL"), QStringLiteral("[X]"));
    EXPECT_EQ(unitColumn("SEL"), QStringLiteral("[ ],[X],[X]"));
    clickSel(form->GRD_REDES, 0);
    EXPECT_EQ(unitColumn("SEL"), QStringLiteral("[ ],[ ],[ ]"));
    for (int row : {1, 0})
        clickSel(form->GRD_UNIDADES, row);
    for (int row : {0, 1})
        clickSel(form->GRD_BANDEIRAS, row);

    const QDate tomorrow = QDate::currentDate().addDays(1);
    form->CHK_AGENDADO->setChecked(true);
    typeInto(form->EDT_DATA_AGEND, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    confirm();
    EXPECT_EQ(texts().last(),
              QStringLiteral("A data de agendamento deve ser superior a data atual! Verifique."));
    typeInto(form->EDT_DATA_AGEND, tomorrow.toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(form->LBL_CONFIGURACAO->text(), QStringLiteral("Configuração [MATRIZ] Agendada: ") +
                                                  tomorrow.toString(QStringLiteral("dd/MM/yyyy")));
    confirm();
    EXPECT_EQ(texts().last(), QStringLiteral("O preenchimento deste campo é obrigatório."));
    typeInto(form->EDT_HISTORICO, QStringLiteral("promo natal"));
    confirm();
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(concat_ws('|', tger_unidade_fk_pk, tger_sequencia_pk, "
                  "tger_operadora_fk_pk, tger_status, tger_data, tger_historico, tger_parc_fin), "
                  "',' ORDER BY tger_unidade_fk_pk, tger_operadora_fk_pk) "
                  "FROM tger_parcelamento_agendado")),
              QStringLiteral("1|1|1|A|%1|PROMO NATAL|1,1|1|2|A|%1|PROMO NATAL|3,"
                             "2|1|1|A|%1|PROMO NATAL|1,2|1|2|A|%1|PROMO NATAL|3")
                  .arg(tomorrow.toString(Qt::ISODate)));
    EXPECT_EQ(plans().count(QLatin1Char(',')), 1) << "no live plan written";
    // The grids are not reloaded after the change.
    EXPECT_EQ(unitColumn("AGENDAMENTO"), QStringLiteral("Não,Não,Não"));
    form->Reabrir(form->QRY_UNIDADES, QStringLiteral("TUND_UNIDADE_PK"));
    EXPECT_EQ(unitColumn("AGENDAMENTO"), QStringLiteral("Sim,Sim,Não"));

    // Unticked, the hidden date still loads the scheduled plan; the change goes live.
    form->CHK_AGENDADO->setChecked(false);
    EXPECT_FALSE(form->EDT_DATA_AGEND->isVisible());
    ShellSql(QStringLiteral("UPDATE tger_parcelamento_agendado SET tger_parc_fin = 9 "
                            "WHERE tger_unidade_fk_pk = 1 AND tger_operadora_fk_pk = 1"));
    clickSel(form->GRD_UNIDADES, 1);
    EXPECT_EQ(field(form->QRY_UNIDADES, "SEL"), QStringLiteral("[ ]"));
    form->QRY_UNIDADES->First();
    form->QRY_BANDEIRAS->First();
    EXPECT_EQ(field(form->QRY_BANDEIRAS, "PARC_FIN"), QStringLiteral("9"));
    clickSel(form->GRD_BANDEIRAS, 1);
    confirm();
    EXPECT_EQ(plans(), QStringLiteral("1|1|1|9|10.00|2.5000|2|6|50.00,1|2|1|3|20.00|1.9900|4|10|"
                                      "30.00"));
}

// As the program shows it: a task of the main window. Once the brand grid has the focus, the
// number edit lies over the "% Juros" cell, at its size: a click on the cell lands in it, the typed
// rate goes to the edited plan and "Confirmar Alteração" stores it. "Fechar" closes the task.
TEST_F(ManParcelamentoTest, TypedInPlaceInTheMainWindowAndClosed)
{
    form.reset();
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    TFormRegistry registry;
    RegisterForms(registry);
    auto window = std::make_unique<TestMainWindow>(registry);
    QPointer<TManFatParcelamentoCartoes> task =
        window->OpenTask<TManFatParcelamentoCartoes>(QStringLiteral("TManFatParcelamentoCartoes"));
    ASSERT_NE(task, nullptr);
    ASSERT_FALSE(task->isWindow());
    QWidget &main = window->main;
    // A click where the user sees `grid`'s cell: it lands on whatever is drawn there.
    const auto clickCell = [&main](TNDBGrid *grid, int row, int column) {
        grid->scrollTo(grid->model()->index(row, column)); // as the user scrolls to it
        QCoreApplication::processEvents();
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        const QPoint at = grid->viewport()->mapTo(&main, cell.center());
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    TNDBGrid *brands = task->GRD_BANDEIRAS;
    const int rate = 6; // "% Juros"
    ASSERT_EQ(brands->ColumnField(rate)->FieldName(), QStringLiteral("TX_JUROS"));
    clickCell(task->GRD_UNIDADES, 0, 0); // unit 1 selected
    clickCell(brands, 1, 0);             // brand 2 marked
    clickCell(brands, 1, rate);          // the edits are shown since the grid has the focus
    ASSERT_TRUE(task->EDT_TX_JUROS->isVisible());
    EXPECT_EQ(task->EDT_TX_JUROS->geometry(), brands->visualRect(brands->model()->index(1, rate)));
    ASSERT_EQ(QApplication::focusWidget(), task->EDT_TX_JUROS);
    task->EDT_TX_JUROS->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4,5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(task->QRY_BANDEIRAS->FieldByName(QStringLiteral("TX_JUROS"))->AsFloat(), 4.5);

    presenter->answer(QStringLiteral("Sim"));
    click(task->BtnConfirmar);
    EXPECT_EQ(plans(), QStringLiteral("1|1|1|1|10.00|2.5000|2|6|50.00,1|2|1|3|20.00|4.5000|4|10|"
                                      "30.00"));

    click(task->BtnFechar);
    QCoreApplication::processEvents();
    // Gone from the main window, which shows the task before it instead of an empty area.
    EXPECT_TRUE(!task || !task->isVisible());
    EXPECT_EQ(window->main.FormOf(QStringLiteral("TManFatParcelamentoCartoes")), nullptr);
    TNForm *shown = window->main.ActiveChild();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, task.data());
    EXPECT_TRUE(shown->isVisible());
    window.reset();
}

// Each cell a value is typed into, as the program shows the form (a task of the main window) and
// as a window of its own: a double click on the cell, or F2 on it, puts the focus into the number
// edit lying over the cell at its size; the typed value shows in the grid and, confirmed, is
// stored. "Inicial" takes no typing.
TEST_F(ManParcelamentoTest, NumberCellsTypedInPlaceByDoubleClickAndF2)
{
    form.reset();
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    TFormRegistry registry;
    RegisterForms(registry);
    struct Cell
    {
        const char *field;
        const char *edit;
        double byDoubleClick, byF2; // typed as "12,5"
    };
    struct Placement
    {
        bool asTask;
        Cell cells[3];
        const char *stored;
    } placements[] = {
        {true,
         {{"PARC_MIN", "EDT_PARC_MIN", 12.5, 13},
          {"TX_JUROS", "EDT_TX_JUROS", 3.75, 4},
          {"PARC_MIN_JUROS", "EDT_PARC_MIN_JUROS", 45, 46}},
         "1|1|1|1|13.00|4.0000|2|6|46.00,1|2|1|3|20.00|1.9900|4|10|30.00"},
        {false,
         {{"PARC_MIN", "EDT_PARC_MIN", 14, 15.25},
          {"TX_JUROS", "EDT_TX_JUROS", 5, 6.5},
          {"PARC_MIN_JUROS", "EDT_PARC_MIN_JUROS", 47, 48}},
         "1|1|1|1|15.25|6.5000|2|6|48.00,1|2|1|3|20.00|1.9900|4|10|30.00"},
    };
    for (const Placement &p : placements) {
        SCOPED_TRACE(p.asTask ? "a task of the main window" : "a window of its own");
        std::unique_ptr<TestMainWindow> window;
        std::unique_ptr<TManFatParcelamentoCartoes> own;
        TManFatParcelamentoCartoes *f = nullptr;
        if (p.asTask) {
            window = std::make_unique<TestMainWindow>(registry);
            f = window->OpenTask<TManFatParcelamentoCartoes>(
                QStringLiteral("TManFatParcelamentoCartoes"));
        } else {
            own = openRegistered<TManFatParcelamentoCartoes>(
                QStringLiteral("TManFatParcelamentoCartoes"));
            f = own.get();
        }
        ASSERT_NE(f, nullptr);
        QWidget *top = f->window();
        TNDBGrid *brands = f->GRD_BANDEIRAS;
        // Where the user sees `grid`'s cell, scrolled to it, in the window's coordinates.
        const auto cellAt = [top](TNDBGrid *grid, int row, int column) {
            grid->scrollTo(grid->model()->index(row, column));
            QCoreApplication::processEvents();
            const QRect cell = grid->visualRect(grid->model()->index(row, column));
            return grid->viewport()->mapTo(top, cell.center());
        };
        const auto click = [top](QPoint at) {
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
            QCoreApplication::processEvents();
        };
        const auto columnOf = [brands](const char *field) {
            for (int c = 0; c < brands->model()->columnCount(); ++c)
                if (brands->ColumnField(c)->FieldName() == QLatin1String(field))
                    return c;
            return -1;
        };
        const auto typeAndEnter = [](double value) {
            QTest::keyClicks(QApplication::focusWidget(),
                             QString::number(value).replace(u'.', u','));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        // Unit 1 selected and brand 1 marked (kept from the placement before).
        if (field(f->QRY_UNIDADES, "SEL") != QLatin1String("[X]"))
            click(cellAt(f->GRD_UNIDADES, 0, 0));
        if (field(f->QRY_BANDEIRAS, "SEL") != QLatin1String("[X]"))
            click(cellAt(brands, 0, 0));
        ASSERT_EQ(field(f->QRY_BANDEIRAS, "SEL"), QStringLiteral("[X]"));
        const int initial = columnOf("PARC_INI");
        ASSERT_GE(initial, 0);

        // "Inicial": neither F2 nor typing edits it.
        click(cellAt(brands, 0, initial));
        ASSERT_EQ(QApplication::focusWidget(), brands);
        QTest::keyClick(brands, Qt::Key_F2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        EXPECT_EQ(QApplication::focusWidget(), brands);
        EXPECT_EQ(field(f->QRY_BANDEIRAS, "PARC_INI"), QStringLiteral("1"));

        for (const Cell &c : p.cells) {
            SCOPED_TRACE(c.field);
            const int column = columnOf(c.field);
            ASSERT_GE(column, 0);
            auto *edit = f->findChild<TNFloatEdit *>(QLatin1String(c.edit));
            ASSERT_NE(edit, nullptr);
            const auto expectEditorOverCell = [&] {
                const QRect cell = brands->visualRect(brands->model()->index(0, column));
                EXPECT_EQ(edit->geometry(), cell);
                ASSERT_EQ(QApplication::focusWidget(), edit)
                    << "the focus is on "
                    << (QApplication::focusWidget()
                            ? QApplication::focusWidget()->objectName().toStdString()
                            : std::string("nothing"));
                edit->selectAll();
            };
            const auto expectShown = [&](double value) {
                EXPECT_EQ(f->QRY_BANDEIRAS->FieldByName(QLatin1String(c.field))->AsFloat(), value);
                EXPECT_EQ(brands->model()->index(0, column).data().toString(),
                          QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value, 'f', 2));
            };

            // A double click on the cell.
            const QPoint at = cellAt(brands, 0, column);
            QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, at);
            QCoreApplication::processEvents();
            expectEditorOverCell();
            if (HasFatalFailure())
                return;
            typeAndEnter(c.byDoubleClick);
            expectShown(c.byDoubleClick);

            // F2 once the grid's current cell is reached by the keyboard from "Inicial".
            click(cellAt(brands, 0, initial));
            ASSERT_EQ(QApplication::focusWidget(), brands);
            while (brands->currentIndex().column() < column)
                QTest::keyClick(brands, Qt::Key_Right);
            ASSERT_EQ(brands->currentIndex().column(), column);
            QTest::keyClick(brands, Qt::Key_F2);
            expectEditorOverCell();
            if (HasFatalFailure())
                return;
            typeAndEnter(c.byF2);
            expectShown(c.byF2);
        }

        presenter->answer(QStringLiteral("Sim"));
        click(f->BtnConfirmar->mapTo(top, f->BtnConfirmar->rect().center()));
        EXPECT_EQ(plans(), QLatin1String(p.stored));
    }
}

// The current brand's "Final" cells carry ▲▼ at their right: the value stands in the room left of
// them, drawn and changed there while the buttons change it.
TEST_F(ManParcelamentoTest, FinalCellsShowTheirValueBesideTheirSpinButtons)
{
    form->resize(1366, 700);
    TNDBGrid *brands = form->GRD_BANDEIRAS;
    struct Spin
    {
        const char *field;
        QToolButton *up;
        const char *after;
    } spins[] = {{"PARC_FIN", form->SPN_PARC_FIN_UP, "2"},
                 {"PARC_FIN_JUROS", form->SPN_PARC_FIN_JUROS_UP, "7"}};
    for (const Spin &s : spins) {
        SCOPED_TRACE(s.field);
        showActive(*form);
        brands->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(s.up->isVisible());
        click(s.up);
        showActive(*form);
        brands->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(field(form->QRY_BANDEIRAS, s.field), QLatin1String(s.after));
        int column = -1;
        for (int c = 0; c < brands->model()->columnCount(); ++c)
            if (brands->ColumnField(c) && brands->ColumnField(c)->FieldName() == s.field)
                column = c;
        ASSERT_GE(column, 0);
        const QModelIndex at = brands->model()->index(form->QRY_BANDEIRAS->CurrentRow(), column);
        brands->scrollTo(at); // as the user scrolls to it; the buttons follow
        QCoreApplication::processEvents();
        EXPECT_EQ(at.data(Qt::DisplayRole).toString(), QLatin1String(s.after));
        const QRect cell = brands->visualRect(at);
        ASSERT_TRUE(s.up->isVisible());
        ASSERT_TRUE(cell.contains(s.up->geometry())) << "the buttons lie in their cell";
        // Drawn: the cell left of the buttons holds more than its background.
        const QRect room(cell.left() + 2, cell.top() + 2, s.up->x() - cell.left() - 4,
                         cell.height() - 4);
        ASSERT_GT(room.width(), 0);
        const QImage shot = brands->viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRgb background = shot.pixel(QPoint(room.left(), room.top()) * ratio);
        int drawn = 0;
        for (int y = room.top(); y <= room.bottom(); ++y)
            for (int x = room.left(); x <= room.right(); ++x)
                drawn += shot.pixel(QPoint(x, y) * ratio) != background;
        EXPECT_GT(drawn, 0) << "nothing drawn left of the spin buttons";
    }
}
