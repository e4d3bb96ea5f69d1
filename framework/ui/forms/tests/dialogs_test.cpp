#include "ui/forms/modalpresenter.h"
#include "ui/forms/nclh.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nextdialog.h"
#include "ui/forms/nforms.h"
#include "ui/forms/nsystemdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/ngraphics.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using Zemora::ScriptedPresenter;

namespace {
// Left edge of a button on the 760-px strip of a message box.
int stripX(const QPushButton *b)
{
    return b->x() - (TDialog::DesignWidth - 4 - 760) / 2;
}

struct DialogCase
{
    TDialogOption option;
    TDefaultButton defaultButton;
    QStringList captions;
    QList<int> xs;
    const char *focused; // "" when no button has the focus
    // How the user answers: a key on the focused button (after `tabs` Tab presses), or a click
    // on the button with this caption.
    int tabs;
    Qt::Key key;
    const char *click;
    TDialogResult result;
};
} // namespace

TEST(ShowDialog, ButtonsFocusAndResultFollowOptionAndDefaultButton)
{
    const QString ok = QStringLiteral("&OK"), cancel = QStringLiteral("&Cancelar"),
                  yes = QStringLiteral("&Sim"), no = QStringLiteral("&Não");
    const DialogCase cases[] = {
        {doOk, dbDefault, {ok}, {664}, "btnLeft", 0, Qt::Key_Return, nullptr, drOk},
        {doOk, dbCancel, {ok}, {664}, "", 0, Qt::Key_unknown, "OK", drOk},
        {doOkCancel,
         dbDefault,
         {ok, cancel},
         {562, 664},
         "btnMid",
         0,
         Qt::Key_Return,
         nullptr,
         drCancel},
        {doOkCancel, dbOk, {ok, cancel}, {562, 664}, "btnLeft", 0, Qt::Key_Space, nullptr, drOk},
        {doYesNo, dbOk, {yes, no}, {562, 664}, "", 0, Qt::Key_unknown, "Sim", drYes},
        {doYesNo, dbYes, {yes, no}, {562, 664}, "btnLeft", 0, Qt::Key_Return, nullptr, drYes},
        {doYesNo, dbDefault, {yes, no}, {562, 664}, "btnMid", 0, Qt::Key_Return, nullptr, drNo},
        {doYesNoCancel,
         dbCancel,
         {yes, no, cancel},
         {460, 562, 664},
         "btnRight",
         0,
         Qt::Key_Return,
         nullptr,
         drCancel},
        {doYesNoCancel,
         dbDefault,
         {yes, no, cancel},
         {460, 562, 664},
         "btnMid",
         0,
         Qt::Key_Space,
         nullptr,
         drNo},
        {doYesNoCancel,
         dbNo,
         {yes, no, cancel},
         {460, 562, 664},
         "btnMid",
         1,
         Qt::Key_Return,
         nullptr,
         drCancel},
        {doYesNoCancel,
         dbYes,
         {yes, no, cancel},
         {460, 562, 664},
         "btnLeft",
         0,
         Qt::Key_unknown,
         "Não",
         drNo},
    };
    for (const DialogCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " default " << c.defaultButton);
        ScriptedPresenter presenter;
        QList<int> xs;
        presenter.push([&](QWidget &w) {
            auto &box = dynamic_cast<TDialog &>(w);
            for (QPushButton *b : {box.btnLeft, box.btnMid, box.btnRight}) {
                if (b->isVisibleTo(&box))
                    xs.append(stripX(b));
            }
            QWidget *focus = box.focusWidget();
            for (int i = 0; i < c.tabs; ++i) {
                QTest::keyClick(focus, Qt::Key_Tab);
                focus = box.focusWidget();
            }
            if (c.click) {
                for (QPushButton *b : {box.btnLeft, box.btnMid, box.btnRight}) {
                    if (b->isVisibleTo(&box) &&
                        QString(b->text()).remove(QLatin1Char('&')) == QString::fromUtf8(c.click))
                        QTest::mouseClick(b, Qt::LeftButton);
                }
            } else {
                QTest::keyClick(focus, c.key);
            }
        });
        const TDialogResult r =
            ShowDialog(QStringLiteral("Confirma a exclusão do registro?"),
                       QStringLiteral("Exclusão"), c.option, diDefault, c.defaultButton, dsDefault);
        ASSERT_EQ(presenter.records().size(), 1);
        const Zemora::ModalRecord &rec = presenter.records().first();
        EXPECT_EQ(rec.buttons, c.captions);
        EXPECT_EQ(xs, c.xs);
        const bool focusOnButton = rec.focused.startsWith(QLatin1String("btn"));
        EXPECT_EQ(focusOnButton ? rec.focused : QString(), QString::fromLatin1(c.focused));
        EXPECT_EQ(rec.header, QStringLiteral("Exclusão"));
        EXPECT_EQ(rec.text, QStringLiteral("Confirma a exclusão do registro?"));
        EXPECT_EQ(r, c.result);
    }
}

TEST(ShowDialog, DefaultImageDependsOnTheOptionAndOtherClosingGivesNone)
{
    struct
    {
        TDialogOption option;
        TDialogImage image;
        TDialogImage shown;
        const char *icon;
    } cases[] = {
        {doOk, diDefault, diInformation, "DLG_INFO"},
        {doYesNo, diDefault, diQuestion, "DLG_QUEST"},
        {doOkCancel, diStop, diStop, "DLG_STOP"},
        {doOk, diNone, diNone, ""},
    };
    for (const auto &c : cases) {
        ScriptedPresenter presenter;
        TDialogImage shown = diDefault;
        QString icon = QStringLiteral("?");
        presenter.push([&](QWidget &w) {
            auto &box = dynamic_cast<TDialog &>(w);
            shown = box.DialogImage();
            icon = box.IconName();
        });
        // The step does not answer: the presenter closes the box another way.
        EXPECT_EQ(ShowDialog(QStringLiteral("Texto"), QStringLiteral("Aviso"), c.option, c.image,
                             dbDefault),
                  drNone);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(icon, QString::fromLatin1(c.icon));
    }
}

TEST(ShowDialog, EscapeLeavesTheBoxOpen)
{
    ScriptedPresenter presenter;
    bool openAfterEscape = false;
    presenter.push([&](QWidget &w) {
        auto &box = dynamic_cast<TDialog &>(w);
        QTest::keyClick(box.focusWidget(), Qt::Key_Escape);
        QTest::keyClick(&box, Qt::Key_Escape);
        openAfterEscape = box.isVisible();
        QTest::mouseClick(box.btnLeft, Qt::LeftButton);
    });
    EXPECT_EQ(ShowDialog(QStringLiteral("x"), QStringLiteral("y"), doYesNo, diQuestion, dbNo),
              drYes);
    EXPECT_TRUE(openAfterEscape);
}

TEST(ShowDialog, BoxHeightGrowsWithTheTextUpToTheScreenLess100)
{
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    const QString threeLines = QStringLiteral("Primeira linha\rSegunda\rTerceira");
    const QString endless = QString(QStringLiteral("texto muito longo ")).repeated(2000);
    int shortHeight = 0, longHeight = 0, expectedShort = 0;
    ScriptedPresenter presenter;
    presenter.push([&](QWidget &w) {
        auto &box = dynamic_cast<TDialog &>(w);
        shortHeight = box.height();
        QSize extent;
        NGraphics::GetTextExtent(box.sttMessage->font(), threeLines, extent);
        const int lines = 3 + (extent.width() % 2 == 0 ? 1 : 0);
        expectedShort = TDialog::DesignHeight + lines * extent.height();
    });
    presenter.push([&](QWidget &w) { longHeight = w.height(); });
    ShowDialog(threeLines, QString(), doOk, diNone, dbDefault);
    ShowDialog(endless, QString(), doOk, diNone, dbDefault);
    EXPECT_EQ(shortHeight, expectedShort);
    EXPECT_EQ(longHeight, screenHeight - 100);
}

TEST(ShowAlertDialog, FocusGoesToTheNamedControlAfterwards)
{
    TNForm form;
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    second->setObjectName(QStringLiteral("edtCodigo"));
    auto *l = new QVBoxLayout(&form);
    l->addWidget(first);
    l->addWidget(second);
    form.show();
    QApplication::setActiveWindow(&form);
    first->setFocus();

    ScriptedPresenter presenter;
    presenter.answer(QStringLiteral("OK"));
    presenter.answer(QStringLiteral("OK"));
    ShowAlertDialog(QStringLiteral("Código inválido."), QStringLiteral("ATENÇÃO"), 0, second);
    EXPECT_EQ(form.focusWidget(), second);
    first->setFocus();
    ShowAlertDialog(QStringLiteral("Erro grave."), QStringLiteral("ATENÇÃO"), 1, nullptr);
    EXPECT_EQ(form.focusWidget(), first);

    ASSERT_EQ(presenter.records().size(), 2);
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Código inválido."));
    EXPECT_EQ(presenter.records()[0].buttons, QStringList{QStringLiteral("&OK")});
    EXPECT_EQ(presenter.records()[0].result, 0);
}

TEST(ShowAlertDialog, IconFollowsTheKind)
{
    QStringList icons;
    ScriptedPresenter presenter;
    for (int i = 0; i < 2; ++i)
        presenter.push([&](QWidget &w) { icons.append(dynamic_cast<TDialog &>(w).IconName()); });
    ShowAlertDialog(QStringLiteral("a"), QStringLiteral("ATENÇÃO"), 0, nullptr);
    ShowAlertDialog(QStringLiteral("b"), QStringLiteral("ATENÇÃO"), 1, nullptr);
    EXPECT_EQ(icons, (QStringList{QStringLiteral("DLG_WARN"), QStringLiteral("DLG_STOP")}));
}

TEST(ShowExtDialog, ClosesOnlyOnItsKeyAndNamesItInTheInfoLine)
{
    struct
    {
        int closeKey;
        const char *keyName;
        Qt::Key closing;
        QList<Qt::Key> ignored;
    } cases[] = {
        {13, "ENTER", Qt::Key_Return, {Qt::Key_Escape, Qt::Key_Space, Qt::Key_A}},
        {32, "SPACE", Qt::Key_Space, {Qt::Key_Return, Qt::Key_Escape}},
        {65, "ESC", Qt::Key_Escape, {Qt::Key_A, Qt::Key_Return}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyName);
        TNForm form;
        auto *edit = new QLineEdit(&form);
        form.show();
        ScriptedPresenter presenter;
        QString info, header;
        bool openAfterOthers = false, closedByKey = false, buttonTakesFocus = true;
        presenter.push([&](QWidget &w) {
            auto &box = dynamic_cast<TExtDialog &>(w);
            info = box.lblInfo->text();
            header = box.describedHeader();
            buttonTakesFocus = box.btnOk->focusPolicy() != Qt::NoFocus;
            for (Qt::Key k : c.ignored)
                QTest::keyClick(&box, k);
            openAfterOthers = box.isVisible();
            QTest::keyClick(&box, c.closing);
            closedByKey = !box.isVisible();
        });
        ShowExtDialog(QStringLiteral("Limite excedido."), edit, c.closeKey);
        EXPECT_EQ(info, QStringLiteral("Tecle %1 ou clique em OK para fechar esta mensagem.")
                            .arg(QString::fromLatin1(c.keyName)));
        EXPECT_EQ(header, QStringLiteral("ATENÇÃO"));
        EXPECT_TRUE(openAfterOthers);
        EXPECT_TRUE(closedByKey);
        EXPECT_FALSE(buttonTakesFocus);
        EXPECT_EQ(form.focusWidget(), edit);
    }

    ScriptedPresenter presenter;
    bool closed = false;
    presenter.push([&](QWidget &w) {
        QTest::mouseClick(dynamic_cast<TExtDialog &>(w).btnOk, Qt::LeftButton);
        closed = !w.isVisible();
    });
    ShowExtDialog(QStringLiteral("x"), nullptr, 13);
    EXPECT_TRUE(closed);
}

TEST(ShowSystemDialog, AlwaysOceanAcrossTheScreenWithTheButtonsOfShowDialog)
{
    TColorSchemeManager::SetColorScheme(TTileColorScheme::tiRed);
    ASSERT_EQ(TColorSchemeManager::GetColorScheme(), TTileColorScheme::tiRed);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ScriptedPresenter presenter;
    TColor panelColor = 0;
    int width = 0;
    QList<int> xs;
    presenter.push([&](QWidget &w) {
        auto &box = dynamic_cast<TSystemDialog &>(w);
        panelColor = TColorSchemeManager::ControlColor(box.pnlBase);
        width = box.width();
        for (QPushButton *b : {box.btnLeft, box.btnMid, box.btnRight}) {
            if (b->isVisibleTo(&box))
                xs.append(b->mapTo(box.pnlBase, QPoint()).x());
        }
        QTest::keyClick(box.focusWidget(), Qt::Key_Return); // dbDefault: Não
    });
    const TDialogResult r = ShowSystemDialog(QStringLiteral("Deseja encerrar o sistema?"),
                                             QStringLiteral("Sistema"), doYesNoCancel, dbDefault);
    TColorSchemeManager::SetColorScheme(TTileColorScheme::tiOcean);
    EXPECT_EQ(r, drNo);
    EXPECT_EQ(panelColor, TColorSchemeManager::ColorByName(TTileColorScheme::tiOcean,
                                                           QStringLiteral("ColorUp")));
    EXPECT_EQ(width, screen.width());
    EXPECT_EQ(xs, (QList<int>{491, 593, 695}));
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Sistema"));
    EXPECT_EQ(presenter.records()[0].focused, QStringLiteral("btnMid"));
}

TEST(ShowFormHelp, ShowsTheHintOfTheFocusedControlUnlessBlank)
{
    TNForm form;
    form.setWindowTitle(QStringLiteral("Clientes"));
    auto *blank = new QLineEdit(&form);
    blank->setToolTip(QStringLiteral("   "));
    auto *code = new QLineEdit(&form);
    code->setToolTip(QStringLiteral("Código do cliente"));
    form.show();
    QApplication::setActiveWindow(&form);

    ScriptedPresenter presenter;
    bool closedByKey = false;
    presenter.push([&](QWidget &w) {
        QTest::keyClick(&w, Qt::Key_F1);
        closedByKey = !w.isVisible();
    });
    blank->setFocus();
    ShowFormHelp(&form);
    EXPECT_TRUE(presenter.records().isEmpty());
    ShowFormHelp(nullptr);
    code->setFocus();
    ShowFormHelp(&form);
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Clientes"));
    EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Código do cliente"));
    EXPECT_TRUE(closedByKey);
}

TEST(TBaseDialogForm, DraggingTheCaptionMovesTheFramelessWindow)
{
    TDialog box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QPoint start = box.pos();
    QTest::mousePress(box.lblBaseCaption, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(box.lblBaseCaption, QPoint(55, 35));
    QTest::mouseRelease(box.lblBaseCaption, Qt::LeftButton, {}, QPoint(55, 35));
    EXPECT_EQ(box.pos() - start, QPoint(50, 30));
}

// The real save dialog: a name typed without its suffix is checked for overwriting under the
// name that will be written.
TEST(FileDialogs, SaveAddsTheSuffixBeforeAskingToOverwrite)
{
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("nota.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QString question;
    QTimer::singleShot(0, [&question] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QTimer::singleShot(0, [&question] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            dialog->reject();
            return;
        }
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("nota"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const QString name =
        Zemora::getSaveFileName(nullptr, QStringLiteral("Salvar"), dir.path(),
                                QStringLiteral("Texto (*.txt)"), QStringLiteral("txt"));
    EXPECT_TRUE(question.contains(QStringLiteral("nota.txt"))) << question.toStdString();
    EXPECT_EQ(name, dir.filePath(QStringLiteral("nota.txt")));
}

// A modal form that nothing placed opens centred on the window it belongs to: its owner's, or
// the active window for a form without an owner.
TEST(ShowModal, CentresOnTheOwnerOrTheActiveWindow)
{
    QWidget main;
    main.setGeometry(40, 60, 600, 500); // off the screen's centre
    main.show();
    const QPoint centre = main.frameGeometry().center();
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "active window");
        QApplication::setActiveWindow(&main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        ScriptedPresenter presenter;
        QPoint shownCentre;
        presenter.push([&](QWidget &w) { shownCentre = w.frameGeometry().center(); });
        TNForm form(owned ? &main : nullptr);
        form.resize(200, 120);
        form.ShowModal();
        ASSERT_EQ(presenter.records().size(), 1);
        // Off by at most the window frame, unknown before the first show.
        EXPECT_LE(std::abs(shownCentre.x() - centre.x()), 2)
            << shownCentre.x() << " vs " << centre.x();
        EXPECT_LE(std::abs(shownCentre.y() - centre.y()), 2)
            << shownCentre.y() << " vs " << centre.y();
    }
}
