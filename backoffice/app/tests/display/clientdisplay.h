#pragma once

// The client on a real X display, started through the program's own start-up and driven with
// real key and mouse events: the install folder, the demo data and the fixture that runs it.
#include "app/startup.h"
#include "app/tests/display/cutproxy.h"
#include "app/tests/display/roaddriver.h"
#include "commercial/man_fornecedor.h"
#include "core/db/nsql.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
#include "shell/modules/dm_system.h"
#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"
#include "ui/apps/app_errh.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmaskedit.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ntagselection.h"
#include "ui/login/nsysconnectiondialog.h"
#include "ui/report/nbandedpreview.h"
#include "ui/report/npreview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline const QRgb FocusColour = qRgb(215, 241, 247); // the edits' focus colour, $F7F1D7

// The install folder as the start-up expects it, beside this binary: the deploy program, the
// connection properties and Printer.ini in bin/, ../INI/kernel.ini and the folders it names, and
// the insurance ticket's texts beside kernel.ini (as scripts/run.sh makes it).
inline void WriteInstallFolder(const QString &database, const QString &host, int port)
{
    const QDir bin(QCoreApplication::applicationDirPath());
    QDir top(bin);
    top.cdUp();
    for (const char *sub : {"INI", "spool", "defaults", "errorlog", "deploy"})
        top.mkpath(QLatin1String(sub));
    const QString deploy = bin.filePath(QStringLiteral("com.zemora.deploy.manager"));
    QFile::remove(deploy);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZEMORA_DEPLOY_PROGRAM), deploy));
    const auto write = [](const QString &path, const QStringList &lines) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    };
    write(bin.filePath(QStringLiteral("com.zemora.remote.properties")),
          {QStringLiteral("ResetPending=FALSE"), QStringLiteral("ServicesHost=localhost"),
           QStringLiteral("DatabaseHost=") + host, QStringLiteral("DatabaseName=") + database,
           QStringLiteral("DatabaseUser=PDVUSER"), QStringLiteral("DatabasePort=%1").arg(port),
           QStringLiteral("PasswordHint=0")});
    write(bin.filePath(QStringLiteral("Printer.ini")),
          {QStringLiteral("PrinterName=Demo"), QStringLiteral("CondensedOn=15"),
           QStringLiteral("CondensedOff=18"), QStringLiteral("BoldOn=27#69"),
           QStringLiteral("BoldOff=27#70"), QStringLiteral("EjectPage=12")});
    const QString ticket = top.filePath(QStringLiteral("INI/BilheteSeguro.ini"));
    QFile::remove(ticket);
    ASSERT_TRUE(QFile::copy(TestEnv::sourceDir() +
                                QStringLiteral("/backoffice/fiscal_reports/INI/BilheteSeguro.ini"),
                            ticket));
    const QString root = top.absolutePath();
    write(top.filePath(QStringLiteral("INI/kernel.ini")),
          {QStringLiteral("kDeploy=") + root + QStringLiteral("/deploy"),
           QStringLiteral("kLocal=") + root,
           QStringLiteral("kErrorLog=") + root + QStringLiteral("/errorlog"),
           QStringLiteral("kPrinter=") + root + QStringLiteral("/spool"),
           QStringLiteral("kDefaults=") + root + QStringLiteral("/defaults")});
}

// This binary's central database with the demo data of the client's main run, loaded as
// scripts/run.sh loads it.
inline void LoadDemoData()
{
    static bool loaded = false;
    if (loaded)
        return;
    const QString name = CentralDb::instance().name();
    const QDir demo(TestEnv::sourceDir() + QStringLiteral("/db/central/demo"));
    QStringList scripts;
    for (const QString &f : demo.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        scripts << demo.filePath(f);
    const QDir client(demo.filePath(QStringLiteral("client")));
    for (const QString &f : client.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        scripts << client.filePath(f);
    const QString store = TestEnv::fbHost() + QStringLiteral(":") + TestEnv::fbDir();
    for (const QString &script : scripts) {
        QByteArray out;
        const int rc = CentralDb::runPsql(
            name,
            {QStringLiteral("-1"), QStringLiteral("-v"),
             QStringLiteral("host1=") + store + QStringLiteral("/demo_loja1021.fdb"),
             QStringLiteral("-v"),
             QStringLiteral("host2=") + store + QStringLiteral("/demo_loja1030.fdb"),
             QStringLiteral("-f"), script},
            &out);
        ASSERT_EQ(rc, 0) << script.toStdString() << "\n" << out.toStdString();
    }
    loaded = true;
}

inline QString Value(const QString &sql)
{
    return QString::fromUtf8(CentralDb::instance().psql(sql)).trimmed();
}

// The error reports the program wrote beside itself.
inline int ErrorReportCount()
{
    return int(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/LOG"))
                   .entryList({QStringLiteral("*.ERR")}, QDir::Files)
                   .size());
}

// The visible widget named `name` (a form's name is its class name without the "T").
template <class W = QWidget> inline W *Visible(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *typed = dynamic_cast<W *>(w))
                return typed;
    return nullptr;
}

inline TMainForm *Main()
{
    return Visible<TMainForm>(QStringLiteral("MainForm"));
}

// The focused widget when it is an edit inside `form`.
inline QLineEdit *FocusedEdit(QWidget *form)
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return edit && form->isAncestorOf(edit) ? edit : nullptr;
}

// The widget of `form` that has the keyboard, if any.
inline QWidget *KeyboardIn(QWidget *form)
{
    QWidget *focus = QApplication::focusWidget();
    return form && focus && form->isAncestorOf(focus) ? focus : nullptr;
}

// The preview in front, if any; its page count from the report's page model.
inline int PreviewPages(QWidget *modal)
{
    if (auto *text = dynamic_cast<TNFPreview *>(modal))
        return text->PageCount();
    if (auto *banded = dynamic_cast<TNBandedPreview *>(modal))
        return banded->PageCount();
    return -1;
}

// The visible form of class `className` (its name is the class name without the "T").
inline TNForm *FormNamed(const QString &className)
{
    if (TMainForm *main = Main())
        if (TNForm *task = main->FormOf(className); task && task->isVisible())
            return task;
    return Visible<TNForm>(className.mid(1));
}

// Whether `form` is open with no other window in front of it.
// A closed modal window leaves no window active on a display without a window manager: the
// form's window is activated again, as a window manager does.
inline bool InFront(QWidget *form)
{
    QWidget *modal = RoadDriver::activeModal();
    if (!form || (modal && modal != form->window()))
        return false;
    if (!QApplication::activeWindow())
        form->window()->activateWindow();
    return KeyboardIn(form) != nullptr;
}

// A report form and how a user reaches and fills it.
struct ReportCase
{
    QString report;  // the report form's class
    QString menuKey; // the menu item that opens it, or the maintenance form whose
                     // "&Relatório" opens it
    // The selection typed into the form before "Confirm&ar"; none when its defaults answer.
    std::function<void(TNForm *)> fill;
    // The local parameters (F4) given where the form asks for them; none when its defaults
    // answer.
    std::function<void(TNForm *)> params = {};
};

// `text` typed over the edit `name` of `form`.
inline void TypeInto(QWidget *form, const char *name, const QString &text)
{
    auto *edit = form->findChild<QLineEdit *>(QLatin1String(name));
    EXPECT_NE(edit, nullptr) << name;
    if (edit)
        RoadDriver::typeOver(edit, text);
}

// The date `days` before today as the date edits take it.
inline QString DaysAgo(int days)
{
    return QDate::currentDate().addDays(-days).toString(QStringLiteral("dd/MM/yyyy"));
}

// The analysis of the PDVs' operations of the last week, with the discounts granted (layout 3)
// checked in its parameters.
inline ReportCase AnaliseOperacoesLastWeek()
{
    return {QStringLiteral("TRelAnaliseCancelamentos"),
            QStringLiteral("MG_VIEW_ANALISE_OPERACOES_PDV"),
            [](TNForm *form) {
                TypeInto(form, "EDT_DATA_INICIAL", DaysAgo(7));
                TypeInto(form, "EDT_DATA_FIM", DaysAgo(0));
            },
            [](TNForm *form) {
                QListWidget *list =
                    form->findChild<TNTagSelection *>(QStringLiteral("EDT_LAYOUT"))->CheckList();
                const QPoint at = list->visualItemRect(list->item(3)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::keyClick(list, Qt::Key_Space);
            }};
}

class ClientDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadDemoData();
        if (HasFatalFailure())
            return;
        WriteInstallFolder(CentralDb::instance().name(), TestEnv::pgHost(), TestEnv::pgPort());
        if (HasFatalFailure())
            return;
        // No session left open: a run cut short by a failure leaves its user's session active.
        Value(QStringLiteral("UPDATE tsys_usuario_sessao SET tsys_ativo = 'N' "
                             "WHERE tsys_ativo = 'S'"));
        previousDir = QDir::currentPath();
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }
    void TearDown() override { QDir::setCurrent(previousDir); }

    // The program's run with the road driven from its event loops; its exit code.
    int runClient()
    {
        road.start();
        return ClientStartup::run(*dynamic_cast<ZemoraApplication *>(qApp));
    }

    // The login dialog: user and password typed, the unit chosen with the mouse.
    void login(const QString &user, const QString &password, const QString &unit, bool screenshot)
    {
        road.then(QStringLiteral("the login dialog, the user code focused"), [] {
            auto *d = Visible<TNFSysConnectionDialog>(QStringLiteral("NFSysConnectionDialog"));
            return d && d->FUserCodeEdit->isVisible() && d->FUserCodeEdit->hasFocus();
        });
        if (screenshot)
            road.then(
                QStringLiteral("the login dialog drawn, its edit in the focus colour"), [this] {
                    auto *d =
                        Visible<TNFSysConnectionDialog>(QStringLiteral("NFSysConnectionDialog"));
                    return shot(d, d->FUserCodeEdit, QStringLiteral("login"), QString());
                });
        road.then(
            QStringLiteral("user and password typed"), [] { return true; },
            [user, password] {
                auto *d = Visible<TNFSysConnectionDialog>(QStringLiteral("NFSysConnectionDialog"));
                RoadDriver::typeOver(d->FUserCodeEdit, user);
                RoadDriver::typeOver(d->FUserPwrdEdit, password);
                RoadDriver::click(d->btnOk);
            });
        road.then(
            QStringLiteral("the unit page, unit ") + unit + QStringLiteral(" listed"),
            [unit] {
                auto *d = Visible<TNFSysConnectionDialog>(QStringLiteral("NFSysConnectionDialog"));
                return d && d->grdUnits->isVisible() && unitRow(d->grdUnits, unit) >= 0;
            },
            [unit] {
                auto *d = Visible<TNFSysConnectionDialog>(QStringLiteral("NFSysConnectionDialog"));
                const QModelIndex index =
                    d->grdUnits->model()->index(unitRow(d->grdUnits, unit), 0);
                const QPoint at = d->grdUnits->visualRect(index).center();
                QTest::mouseMove(d->grdUnits->viewport(), at);
                QTest::mouseClick(d->grdUnits->viewport(), Qt::LeftButton, {}, at);
            });
        road.then(QStringLiteral("the main window, no dialog in front"), [] {
            TMainForm *main = Main();
            return main && main->isActiveWindow() && !RoadDriver::activeModal() &&
                   !Visible(QStringLiteral("NFSysConnectionDialog"));
        });
    }
    static int unitRow(QAbstractItemView *grid, const QString &unit)
    {
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString().trimmed() == unit)
                return row;
        return -1;
    }

    // A picture of `window`'s top-level window kept as <name>.png once it is drawn: not uniform,
    // `focused` (when given) in the focus colour, the status label (when given) showing `status`.
    bool shot(QWidget *window, QWidget *focused, const QString &name, const QString &status)
    {
        if (!window || !window->isVisible())
            return false;
        if (focused && !focused->hasFocus())
            return false;
        if (!status.isEmpty()) {
            auto *label = window->findChild<QLabel *>(QStringLiteral("FStatusValueLabel"));
            if (!label || !label->isVisible() || label->text() != status)
                return false;
        }
        const QImage image = Screens::grab(window);
        if (!Screens::varied(image))
            return false;
        if (focused && Screens::shareOf(image, window->window(), focused, FocusColour) < 0.4)
            return false;
        return Screens::keep(image, name);
    }

    // The supplier form in the main window, in `status`.
    static TManFornecedor *supplierForm(const QString &status = {})
    {
        TMainForm *main = Main();
        auto *form =
            main ? dynamic_cast<TManFornecedor *>(main->FormOf(QStringLiteral("TManFornecedor")))
                 : nullptr;
        if (!form || !form->isVisible())
            return nullptr;
        if (!status.isEmpty() &&
            (form->FStatusValueLabel->text() != status || RoadDriver::activeModal()))
            return nullptr;
        return form;
    }

    // The supplier form opened from the menu, supplier `code` searched and "&Editar" clicked.
    void editSupplier(const QString &code)
    {
        road.then(
            QStringLiteral("the supplier form opened"), [] { return true; },
            [] { Main()->MenuItem(QStringLiteral("MG_MAN_FORNECEDOR_"))->trigger(); });
        road.then(
            QStringLiteral("\"Pesquisando\""),
            [] { return supplierForm(QStringLiteral("Pesquisando")) != nullptr; },
            [code] {
                TManFornecedor *form = supplierForm();
                RoadDriver::typeOver(form->EDT_CONSULTA_FORNECEDOR, code);
                QTest::keyClick(form->EDT_CONSULTA_FORNECEDOR, Qt::Key_Return);
            });
        road.then(
            QStringLiteral("\"Consultando\""),
            [] { return supplierForm(QStringLiteral("Consultando")) != nullptr; },
            [] { RoadDriver::click(supplierForm()->FEditButton); });
    }

    // The supplier form closed with Esc once the keyboard is back in it: the first Esc leaves
    // the record for the search, the next closes the form.
    void closeSupplierForm()
    {
        road.then(
            QStringLiteral("the keyboard back in the form"),
            [] { return KeyboardIn(supplierForm(QStringLiteral("Consultando"))) != nullptr; },
            [] { QTest::keyClick(KeyboardIn(supplierForm()), Qt::Key_Escape); });
        road.then(
            QStringLiteral("Esc: back to \"Pesquisando\" or closed"),
            [] {
                return !supplierForm() || KeyboardIn(supplierForm(QStringLiteral("Pesquisando")));
            },
            [] {
                if (QWidget *focus = KeyboardIn(supplierForm()))
                    QTest::keyClick(focus, Qt::Key_Escape);
            });
        road.then(QStringLiteral("the form closed with Esc"), [] { return !supplierForm(); });
    }

    // Ends the run as a user does: the main window closed, "Sair" chosen.
    void exitProgram()
    {
        road.then(
            QStringLiteral("no dialog in front of the main window"),
            [] { return Main() && !RoadDriver::activeModal(); }, [] { Main()->close(); });
        road.then(
            QStringLiteral("the exit dialog"),
            [] {
                QWidget *modal = RoadDriver::activeModal();
                return modal && modal->findChild<QWidget *>(QStringLiteral("btnExit"));
            },
            [] {
                RoadDriver::click(
                    RoadDriver::activeModal()->findChild<QWidget *>(QStringLiteral("btnExit")));
            });
    }

    // The menu item `key` chosen with the mouse: its menu opened on the menu bar, then each
    // submenu down to it.
    void chooseMenu(const QString &key)
    {
        QStringList path;
        for (const TMenuEntry *e = FindMenuEntry(key); e; e = FindMenuEntry(e->Parent))
            path.prepend(e->Key);
        road.then(
            QStringLiteral("the menu bar for ") + key,
            [] { return Main() && !RoadDriver::activeModal() && Main()->isActiveWindow(); },
            [top = path.first()] {
                auto *bar = Main()->findChild<QMenuBar *>(QStringLiteral("MainMenu"));
                const QPoint at = bar->actionGeometry(Main()->MenuItem(top)).center();
                QTest::mouseMove(bar, at);
                QTest::mouseClick(bar, Qt::LeftButton, {}, at);
            });
        for (qsizetype i = 1; i < path.size(); ++i) {
            const QString menu = path[i - 1] + QStringLiteral("Menu");
            const QString item = path[i];
            road.then(
                menu + QStringLiteral(" open"),
                [menu, item] {
                    auto *popup = Visible<QMenu>(menu);
                    return popup && !popup->actionGeometry(Main()->MenuItem(item)).isEmpty();
                },
                [menu, item] {
                    auto *popup = Visible<QMenu>(menu);
                    const QPoint at = popup->actionGeometry(Main()->MenuItem(item)).center();
                    QTest::mouseMove(popup, at);
                    QTest::mouseClick(popup, Qt::LeftButton, {}, at);
                });
        }
    }

    // `className` closed with Esc, pressed where its keyboard is until it is gone.
    void closeWithEscape(const QString &className)
    {
        for (int i = 0; i < 3; ++i)
            road.then(
                QStringLiteral("Esc in ") + className,
                [className] {
                    TNForm *form = FormNamed(className);
                    return !form || InFront(form);
                },
                [className] {
                    if (TNForm *form = FormNamed(className))
                        QTest::keyClick(KeyboardIn(form), Qt::Key_Escape);
                });
        road.then(className + QStringLiteral(" closed"),
                  [className] { return !FormNamed(className) && !RoadDriver::activeModal(); });
    }

    // Whether the form of `className` is open in front with the keyboard. A form that first asks
    // for its local parameters gets them: the message answered "OK", `params` given, then F4 on
    // the parameter panel; a question on the way is answered "Sim".
    RoadDriver::Ready openIn(const QString &className, std::function<void(TNForm *)> params = {})
    {
        auto asked = std::make_shared<bool>(false);
        return [this, className, asked, params] {
            QWidget *modal = RoadDriver::activeModal();
            if (auto *message = dynamic_cast<Zemora::DescribedDialog *>(modal)) {
                if (modal == answered)
                    return false;
                const bool params =
                    message->describedText().contains(QStringLiteral("parâmetros locais (F4)"));
                QAbstractButton *button = RoadDriver::button(modal, params ? QStringLiteral("OK")
                                                                           : QStringLiteral("Sim"));
                if (!button)
                    return false; // a message that the step's bound reports
                answered = modal;
                *asked = *asked || params;
                QTimer::singleShot(0, button, [button] { RoadDriver::click(button); });
                return false;
            }
            TNForm *form = FormNamed(className);
            if (!InFront(form))
                return false;
            if (*asked) {
                *asked = false;
                QTimer::singleShot(0, form, [form, params] {
                    if (params)
                        params(form);
                    QTest::keyClick(KeyboardIn(form) ? KeyboardIn(form) : form, Qt::Key_F4);
                });
                return false;
            }
            return true;
        };
    }

    // The report reached through the menu, filled, confirmed with the mouse and every question
    // answered "Sim"; its preview's pages noted, the preview closed, then the forms.
    void walk(const ReportCase &c)
    {
        const TMenuEntry *entry = FindMenuEntry(c.menuKey);
        ASSERT_NE(entry, nullptr) << c.menuKey.toStdString();
        const QString host = entry->FormClass != c.report ? entry->FormClass : QString();
        chooseMenu(c.menuKey);
        if (!host.isEmpty())
            road.then(host + QStringLiteral(" open, \"&Relatório\" clicked"), openIn(host), [host] {
                RoadDriver::click(
                    FormNamed(host)->findChild<QAbstractButton *>(QStringLiteral("FPrintButton")));
            });
        road.then(c.report + QStringLiteral(" open, its selection filled"),
                  openIn(c.report, c.params), [c] {
                      if (c.fill)
                          c.fill(FormNamed(c.report));
                  });
        road.then(
            c.report + QStringLiteral(" confirmed"), [c] { return InFront(FormNamed(c.report)); },
            [c] {
                // The template's confirm button, or the one of a form's own selection panel.
                TNForm *form = FormNamed(c.report);
                auto *confirm =
                    form->findChild<QAbstractButton *>(QStringLiteral("FConfirmButton"));
                if (!confirm)
                    confirm = form->findChild<QAbstractButton *>(QStringLiteral("BtnConfirmar"));
                RoadDriver::click(confirm);
            });
        road.then(
            c.report + QStringLiteral("'s preview"),
            [this, c] {
                QWidget *modal = RoadDriver::activeModal();
                if (modal && PreviewPages(modal) >= 0)
                    return true;
                // A question on the way is answered "Sim"; any other message ends the walk.
                if (!dynamic_cast<Zemora::DescribedDialog *>(modal) || modal == answered)
                    return false;
                answered = modal;
                if (QAbstractButton *yes = RoadDriver::button(modal, QStringLiteral("Sim")))
                    QTimer::singleShot(0, yes, [yes] { RoadDriver::click(yes); });
                else
                    road.fail(c.report + QStringLiteral(": a message instead of the preview"));
                return false;
            },
            [this, c] { pages[c.report] = PreviewPages(RoadDriver::activeModal()); });
        // Closed with its "&Sair" (banded) or Esc (text), pressed again while it still shows:
        // a press that comes before its modal loop runs is lost.
        auto tried = std::make_shared<QElapsedTimer>();
        road.then(c.report + QStringLiteral("'s preview closed"), [tried] {
            QWidget *preview = RoadDriver::activeModal();
            if (!preview || PreviewPages(preview) < 0)
                return true;
            if (tried->isValid() && !tried->hasExpired(500))
                return false;
            tried->start();
            QTimer::singleShot(0, preview, [preview] {
                if (auto *banded = dynamic_cast<TNBandedPreview *>(preview))
                    RoadDriver::click(banded->FCloseButton);
                else
                    QTest::keyClick(KeyboardIn(preview) ? KeyboardIn(preview) : preview,
                                    Qt::Key_Escape);
            });
            return false;
        });
        closeWithEscape(c.report);
        if (!host.isEmpty())
            closeWithEscape(host);
    }

    RoadDriver road;
    QString previousDir;
    QPointer<QWidget> answered;
    QHash<QString, int> pages;
};
