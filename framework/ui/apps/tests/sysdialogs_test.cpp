/*
 * Opens the exit, administration and views dialogs under a ScriptedPresenter, operates them with
 * simulated clicks and keys, and checks their texts and outcomes. The two choice dialogs are table
 * driven: a case pairs a Press, which is a deferred user action, with the number the Show function
 * must return. The views tests build a QMenu, let ShowViewsDialog turn it into a list, and record
 * which menu actions get triggered. Steps are pushed before the dialog is opened, because they run
 * inside the Show call.
 */
#include "ui/apps/app_eviw.h"
#include "ui/apps/app_xdlg.h"
#include "ui/apps/app_ydlg.h"

#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using Zemora::ScriptedPresenter;

namespace {

using Press = std::function<void(TAppChoiceDialog &)>;

// Takes a pointer to member so that a case table can name a button before any dialog exists; the
// button is looked up when the press runs. The cast is unchecked, so the result may be applied to
// a TExitDialog only.
Press click(TNTileImagePushButton *TExitDialog::*button)
{
    return [button](TAppChoiceDialog &d) {
        QTest::mouseClick(static_cast<TExitDialog &>(d).*button, Qt::LeftButton);
    };
}

// The counterpart of click() for TAdminDialog, with the same limit: the dialog passed in must
// really be of that type.
Press clickAdmin(TNTileImagePushButton *TAdminDialog::*button)
{
    return [button](TAppChoiceDialog &d) {
        QTest::mouseClick(static_cast<TAdminDialog &>(d).*button, Qt::LeftButton);
    };
}

// The key goes to the focused child, as it would from a keyboard, or to the dialog itself when
// nothing has the focus.
const Press Esc = [](TAppChoiceDialog &d) {
    QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
};
const Press CloseButton = [](TAppChoiceDialog &d) {
    QTest::mouseClick(d.FCloseButton, Qt::LeftButton);
};
// The header and text labels of the choices, in order.
QStringList labelTexts(const QWidget &dialog, std::initializer_list<const char *> choices)
{
    QStringList texts;
    for (const char *choice : choices)
        for (const char *part : {"Header", "Text"}) {
            // Labels are found by object name, made from the choice and the part: "btnExit" gives
            // "btnExitHeader" and "btnExitText".
            const auto *l = dialog.findChild<QLabel *>(QLatin1String(choice) + QLatin1String(part));
            // An absent label adds "(missing)", so the list keeps two entries per choice and the
            // comparison shows which one is gone.
            texts += l ? l->text() : QStringLiteral("(missing)");
        }
    return texts;
}

// btnCancel and FCloseButton are reached through TAppChoiceDialog, so these presses serve both
// dialogs without a cast.
const Press Cancel = [](TAppChoiceDialog &d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); };

} // namespace

TEST(SystemDialogs, ExitDialogChoicesAndMessage)
{
    struct Case
    {
        const char *what;
        int tasks;
        Press press;
        int result;
    };
    // The four choices return 0 to 3. Esc, the close button and Cancelar must all return 2, the
    // same as Continuar, so dismissing the dialog never ends the session.
    const Case cases[] = {
        {"exit", 0, click(&TExitDialog::btnExit), 0},
        {"logout", 3, click(&TExitDialog::btnLogout), 1},
        {"continue", 0, click(&TExitDialog::btnContinue), 2},
        {"restart", 1, click(&TExitDialog::btnRestart), 3},
        {"Esc", 0, Esc, 2},
        {"close button", 0, CloseButton, 2},
        {"Cancelar", 0, Cancel, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPresenter p;
        // Filled inside the step and compared after ShowExitDialog returns, when the dialog may no
        // longer exist.
        QString info, caption;
        QStringList choices;
        p.push([&](QWidget &w) {
            auto &d = static_cast<TExitDialog &>(w);
            info = d.FInfolabel->text();
            // A focused choice still shows its picture (a bare tile is one colour).
            d.btnExit->setFocus();
            // Renders the button into an image and collects its distinct pixel colours. More than
            // two are required, so a tile with a flat face and a single other colour still fails.
            const QImage face = d.btnExit->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    colours.insert(face.pixel(x, y));
            EXPECT_GT(colours.size(), 2);
            caption = d.lblCaption->text();
            choices = labelTexts(d, {"btnExit", "btnLogout", "btnContinue", "btnRestart"});
            c.press(d);
            EXPECT_FALSE(d.isVisible());
        });
        // Returns once the press has closed the dialog, so the captured texts below are filled by
        // then.
        EXPECT_EQ(ShowExitDialog(c.tasks), c.result);
        EXPECT_EQ(caption, QStringLiteral("Alterar Sessão"));
        EXPECT_EQ(
            choices,
            QStringList(
                {QStringLiteral("Sair"),
                 QStringLiteral("Encerrar todas as tarefas e sair do sistema"),
                 QStringLiteral("Novo Acesso"),
                 QStringLiteral("Encerrar todas as tarefas e acessar com outro usuário"),
                 QStringLiteral("Continuar"),
                 QStringLiteral("Continuar trabalhando na sessão atual"),
                 QStringLiteral("Reiniciar"),
                 QStringLiteral("Encerrar todas as tarefas e reiniciar o sistema em seguida")}));
        // No tasks gives the reassuring message; otherwise the count is put into the warning, so
        // the logout case with 3 tasks expects "Você possui 3 processo(s)".
        if (c.tasks == 0)
            EXPECT_EQ(info, QStringLiteral("Nenhum processo ativo. Esta sessão pode ser "
                                           "encerrada com segurança."));
        else
            EXPECT_EQ(info, QStringLiteral("Você possui %1 processo(s) em execução neste momento. "
                                           "Verifique se os dados estão salvos.")
                                .arg(c.tasks));
    }
}

TEST(SystemDialogs, AdminDialogChoices)
{
    struct Case
    {
        const char *what;
        Press press;
        int result;
    };
    // Dismissing returns 0 here, apart from the two choices 1 and 2, whereas the exit dialog maps
    // a dismissal onto one of its choices.
    const Case cases[] = {
        {"config", clickAdmin(&TAdminDialog::btnConfig), 1},
        {"update", clickAdmin(&TAdminDialog::btnUpdate), 2},
        {"Esc", Esc, 0},
        {"Cancelar", Cancel, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPresenter p;
        p.push([&](QWidget &w) {
            auto &d = static_cast<TAdminDialog &>(w);
            EXPECT_EQ(d.lblCaption->text(), QStringLiteral("Ferramentas de Configuração"));
            EXPECT_EQ(d.btnCancel->text(), QStringLiteral("&Cancelar"));
            EXPECT_EQ(labelTexts(d, {"btnConfig", "btnUpdate"}),
                      QStringList({QStringLiteral("Configurações de Acesso"),
                                   QStringLiteral("Configurar o acesso ao banco de dados e "
                                                  "servidor de aplicações"),
                                   QStringLiteral("Atualização do Sistema"),
                                   QStringLiteral("Baixar e reinstalar o pacote de atualização "
                                                  "do sistema na estação de trabalho")}));
            EXPECT_EQ(d.lblInfo->text(),
                      QStringLiteral("O uso das opções acima requer reinicialização do sistema."));
            c.press(d);
        });
        EXPECT_EQ(ShowAdminDialog(), c.result);
    }
}

TEST(SystemDialogs, ViewsWithNothingEnabledShowTheMessageOnly)
{
    // A disabled entry and a separator leave nothing that could be run, although the menu isn't
    // empty.
    QMenu menu;
    menu.addAction(QStringLiteral("&Vendas"))->setEnabled(false);
    menu.addSeparator();
    ScriptedPresenter p;
    ShowViewsDialog(&menu);
    // No step was pushed: the single record must be the message box, which shows that the list
    // itself was not opened.
    ASSERT_EQ(p.records().size(), 1);
    EXPECT_EQ(p.records()[0].header, QStringLiteral("INFORMAÇÃO"));
    EXPECT_EQ(p.records()[0].text,
              QStringLiteral("Nenhuma consulta está disponível para seu usuário."));
}

TEST(SystemDialogs, ViewsListLetterSearchAndRun)
{
    QMenu menu;
    QStringList ran;
    // Adds a menu entry that logs its own caption when triggered. The caption is captured by copy
    // because the parameter is gone by the time the action fires, while `ran` is shared by
    // reference.
    auto add = [&](const QString &caption, bool enabled) {
        QAction *a = menu.addAction(caption);
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, [&ran, caption] { ran += caption; });
    };
    add(QStringLiteral("&Produtos"), true);
    // The disabled entry and the separator get no row, so list rows differ from menu positions:
    // "&Vendas por loja" is fourth in the menu but row 1 in the list.
    add(QStringLiteral("Clientes"), false);
    menu.addSeparator();
    add(QStringLiteral("&Vendas por loja"), true);
    add(QStringLiteral("Vendas do dia"), true);
    add(QStringLiteral("Caixa && Banco"), true);

    ScriptedPresenter p;
    p.push([&](QWidget &w) {
        auto &form = static_cast<TViewFrm &>(w);
        QStringList captions;
        for (int i = 0; i < form.FListView->count(); ++i)
            captions += form.FListView->item(i)->text();
        // Mnemonic markers are resolved for display: a single '&' disappears and "&&" becomes one
        // '&'.
        EXPECT_EQ(captions,
                  QStringList({QStringLiteral("Produtos"), QStringLiteral("Vendas por loja"),
                               QStringLiteral("Vendas do dia"), QStringLiteral("Caixa & Banco")}));
        EXPECT_EQ(form.FListView->currentRow(), 0);
        EXPECT_EQ(QApplication::focusWidget(), form.FListView);

        // Either case selects the first entry beginning with the letter.
        for (const auto modifier : {Qt::ShiftModifier, Qt::NoModifier}) {
            // Starts on row 2, "Vendas do dia", which also begins with V. Landing on row 1 shows
            // that the search runs from the top and not onward from the current row.
            form.FListView->setCurrentRow(2);
            QTest::keyClick(form.FListView, Qt::Key_V, modifier);
            EXPECT_EQ(form.FListView->currentRow(), 1);
        }
        QTest::keyClick(form.FListView, Qt::Key_Z); // no entry: the selection stays
        EXPECT_EQ(form.FListView->currentRow(), 1);

        // Runs row 1, "Vendas por loja", which becomes the first entry in `ran`.
        QTest::keyClick(form.FListView, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible()); // the chooser stays open
        // "Clientes" is disabled and not listed, so C must find "Caixa & Banco" in row 3.
        QTest::keyClick(form.FListView, Qt::Key_C);
        EXPECT_EQ(form.FListView->currentRow(), 3);
        const QRect r = form.FListView->visualItemRect(form.FListView->item(3));
        // The mouse events below use viewport coordinates, so row 3 has to be scrolled into view
        // or they would miss it. The streamed numbers help to explain a failure.
        EXPECT_TRUE(form.FListView->viewport()->rect().contains(r.center()))
            << r.y() << " " << form.FListView->viewport()->height();
        // The click and the double click together must add one entry to `ran`, so a single click
        // may select but not run.
        QTest::mouseClick(form.FListView->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(form.FListView->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClick(form.FListView, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    ShowViewsDialog(&menu);
    // The logged captions still have their '&' marks, which shows that the menu's own actions were
    // triggered, once each and in order.
    EXPECT_EQ(ran,
              QStringList({QStringLiteral("&Vendas por loja"), QStringLiteral("Caixa && Banco")}));
    ASSERT_EQ(p.records().size(), 1);
    EXPECT_EQ(p.records()[0].header, QStringLiteral("CONSULTAS GERAIS E VISÕES"));
}
