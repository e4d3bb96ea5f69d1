// The client on a real X display, started through the program's own start-up and driven with
// real key and mouse events; modal windows are the real ones, answered as they come up.
#include "app/startup.h"
#include "app/tests/display/cutproxy.h"
#include "app/tests/display/roaddriver.h"
#include "commercial/man_fornecedor.h"
#include "core/db/nsql.h"
#include "shell/main/main_form.h"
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
#include "ui/login/nsysconnectiondialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QRgb FocusColour = qRgb(215, 241, 247); // the edits' focus colour, $F7F1D7

// The install folder as the start-up expects it, beside this binary: the deploy program, the
// connection properties and Printer.ini in bin/, ../INI/kernel.ini and the folders it names.
void WriteInstallFolder(const QString &database, const QString &host, int port)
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
void LoadDemoData()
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

QString Value(const QString &sql)
{
    return QString::fromUtf8(CentralDb::instance().psql(sql)).trimmed();
}

// The visible widget named `name` (a form's name is its class name without the "T").
template <class W = QWidget> W *Visible(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *typed = dynamic_cast<W *>(w))
                return typed;
    return nullptr;
}

TMainForm *Main()
{
    return Visible<TMainForm>(QStringLiteral("MainForm"));
}

// The focused widget when it is an edit inside `form`.
QLineEdit *FocusedEdit(QWidget *form)
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return edit && form->isAncestorOf(edit) ? edit : nullptr;
}

// The widget of `form` that has the keyboard, if any.
QWidget *KeyboardIn(QWidget *form)
{
    QWidget *focus = QApplication::focusWidget();
    return form && focus && form->isAncestorOf(focus) ? focus : nullptr;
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

    RoadDriver road;
    QString previousDir;
};

// The supplier road: login, the menu with the mouse, search, edit and save, a new supplier
// refused for its CNPJ and saved once corrected; pictures of each step kept.
TEST_F(ClientDisplayTest, SupplierRoadWithMouseAndKeys)
{
    Value(QStringLiteral("DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk = 501;"
                         "UPDATE tfor_fornecedor SET tfor_fantasia = 'ALFA' "
                         "WHERE tfor_fornecedor_pk = 100"));
    const QString othersSql = QStringLiteral(
        "SELECT md5(string_agg(t::text, '|' ORDER BY tfor_fornecedor_pk)) FROM tfor_fornecedor t "
        "WHERE tfor_fornecedor_pk NOT IN (100, 501)");
    const QString others = Value(othersSql);
    const auto supplier = [](int code) {
        return Value(QStringLiteral("SELECT tfor_nome_razao || '|' || tfor_fantasia || '|' || "
                                    "tfor_num_documento FROM tfor_fornecedor "
                                    "WHERE tfor_fornecedor_pk = %1")
                         .arg(code));
    };

    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), true);

    // "Gerência de Vendas" > "Cadastro Geral" > "Fornecedor", clicked.
    road.then(
        QStringLiteral("the menu bar"), [] { return true; },
        [] {
            auto *bar = Main()->findChild<QMenuBar *>(QStringLiteral("MainMenu"));
            QAction *group = Main()->MenuItem(QStringLiteral("MG_VAREJO_"));
            const QPoint at = bar->actionGeometry(group).center();
            QTest::mouseMove(bar, at);
            QTest::mouseClick(bar, Qt::LeftButton, {}, at);
        });
    const auto clickIn = [](const QString &menu, const QString &key) {
        auto *popup = Visible<QMenu>(menu);
        QAction *item = Main()->MenuItem(key);
        const QPoint at = popup->actionGeometry(item).center();
        QTest::mouseMove(popup, at);
        QTest::mouseClick(popup, Qt::LeftButton, {}, at);
    };
    road.then(
        QStringLiteral("\"Gerência de Vendas\" open"),
        [] { return Visible<QMenu>(QStringLiteral("MG_VAREJO_Menu")) != nullptr; },
        [clickIn] {
            clickIn(QStringLiteral("MG_VAREJO_Menu"), QStringLiteral("MG_CADASTRO_FAT_"));
        });
    road.then(
        QStringLiteral("\"Cadastro Geral\" open, drawn on the screen"),
        [] {
            auto *submenu = Visible<QMenu>(QStringLiteral("MG_CADASTRO_FAT_Menu"));
            if (!submenu)
                return false;
            // On the screen once the screen shows what the submenu draws.
            const QImage screen = Screens::grabScreen();
            return Screens::sameShare(screen.copy(submenu->geometry()), submenu->grab().toImage()) >
                       0.9 &&
                   Screens::keep(screen, QStringLiteral("menu"));
        },
        [clickIn] {
            clickIn(QStringLiteral("MG_CADASTRO_FAT_Menu"), QStringLiteral("MG_MAN_FORNECEDOR_"));
        });

    // The status panel is hidden while searching: the label's text is checked, not drawn.
    road.then(
        QStringLiteral("the supplier form \"Pesquisando\", drawn"),
        [this] {
            TManFornecedor *form = supplierForm(QStringLiteral("Pesquisando"));
            return form && shot(form, FocusedEdit(form), QStringLiteral("pesquisando"), QString());
        },
        [] {
            TManFornecedor *form = supplierForm();
            RoadDriver::typeOver(form->EDT_CONSULTA_FORNECEDOR, QStringLiteral("100"));
            QTest::keyClick(form->EDT_CONSULTA_FORNECEDOR, Qt::Key_Return);
        });
    road.then(
        QStringLiteral("supplier 100 \"Consultando\", drawn"),
        [this] {
            TManFornecedor *form = supplierForm(QStringLiteral("Consultando"));
            return form && form->EDT_TFOR_FANTASIA->text() == QLatin1String("ALFA") &&
                   shot(form, FocusedEdit(form), QStringLiteral("consultando"),
                        QStringLiteral("Consultando"));
        },
        [] { RoadDriver::click(supplierForm()->FEditButton); });
    road.then(
        QStringLiteral("\"Editando\""),
        [] { return supplierForm(QStringLiteral("Editando")) != nullptr; },
        [] {
            RoadDriver::typeOver(supplierForm()->EDT_TFOR_FANTASIA, QStringLiteral("ALFA NOVA"));
        });
    road.then(
        QStringLiteral("the new name typed, drawn"),
        [this] {
            TManFornecedor *form = supplierForm(QStringLiteral("Editando"));
            return form && form->EDT_TFOR_FANTASIA->text() == QLatin1String("ALFA NOVA") &&
                   shot(form, form->EDT_TFOR_FANTASIA, QStringLiteral("editando"),
                        QStringLiteral("Editando"));
        },
        [] { RoadDriver::click(supplierForm()->FApplyButton); });
    road.answer(QStringLiteral("Os dados estão corretos?"), QStringLiteral("Sim"));
    road.then(
        QStringLiteral("saved, back in \"Consultando\""),
        [] { return supplierForm(QStringLiteral("Consultando")) != nullptr; },
        [&] {
            EXPECT_EQ(supplier(100), QStringLiteral("DISTRIBUIDORA ALFA LTDA|ALFA NOVA|"
                                                    "11444777000161"));
            EXPECT_EQ(Value(othersSql), others) << "only the edited row changed";
            RoadDriver::click(supplierForm()->FNewButton);
        });

    // A new supplier: a wrong CNPJ refused, then corrected and saved.
    road.then(
        QStringLiteral("\"Incluindo\", drawn"),
        [this] {
            TManFornecedor *form = supplierForm(QStringLiteral("Incluindo"));
            return form && shot(form, FocusedEdit(form), QStringLiteral("incluindo"),
                                QStringLiteral("Incluindo"));
        },
        [] {
            TManFornecedor *form = supplierForm();
            RoadDriver::typeOver(form->EDT_TFOR_FORNECEDOR_PK, QStringLiteral("501"));
            RoadDriver::typeOver(form->EDT_TFOR_NOME_RAZAO, QStringLiteral("FORNECEDOR DELTA"));
            RoadDriver::typeOver(form->EDT_TFOR_FANTASIA, QStringLiteral("DELTA"));
            RoadDriver::typeOver(form->EDT_TFOR_NUM_DOCUMENTO, QStringLiteral("60701190000105"));
            RoadDriver::click(form->FApplyButton);
        });
    // The CNPJ is checked before the question.
    road.answer(QStringLiteral("CNPJ inválido!"), QStringLiteral("OK"));
    road.then(
        QStringLiteral("still \"Incluindo\", the CNPJ focused"),
        [] {
            TManFornecedor *form = supplierForm(QStringLiteral("Incluindo"));
            return form && form->EDT_TFOR_NUM_DOCUMENTO->hasFocus();
        },
        [&] {
            EXPECT_EQ(supplier(501), QString()) << "nothing written";
            TManFornecedor *form = supplierForm();
            RoadDriver::typeOver(form->EDT_TFOR_NUM_DOCUMENTO, QStringLiteral("33000167000101"));
            RoadDriver::click(form->FApplyButton);
        });
    road.answer(QStringLiteral("Os dados estão corretos?"), QStringLiteral("Sim"));
    road.then(
        QStringLiteral("the new supplier saved, \"Consultando\""),
        [] { return supplierForm(QStringLiteral("Consultando")) != nullptr; },
        [&] {
            EXPECT_EQ(supplier(501), QStringLiteral("FORNECEDOR DELTA|DELTA|33000167000101"));
            EXPECT_EQ(Value(othersSql), others);
        });
    closeSupplierForm();
    exitProgram();

    EXPECT_EQ(runClient(), 0);
    EXPECT_FALSE(road.failed()) << road.failure().toStdString() << "\nmodal windows: "
                                << road.modalTexts().join(u'|').toStdString();
    EXPECT_TRUE(road.finished());
}

// The user's session ended from outside while a supplier is being edited: the session watch
// shows "SESSÃO ENCERRADA" within about 20 s, the program's run ends, the edit is not written.
TEST_F(ClientDisplayTest, SessionEndedFromOutsideEndsTheProgram)
{
    Value(QStringLiteral("UPDATE tfor_fornecedor SET tfor_fantasia = 'BETA' "
                         "WHERE tfor_fornecedor_pk = 200"));
    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), false);
    editSupplier(QStringLiteral("200"));
    QElapsedTimer sinceEnded;
    road.then(
        QStringLiteral("\"Editando\""),
        [] { return supplierForm(QStringLiteral("Editando")) != nullptr; },
        [&] {
            RoadDriver::typeOver(supplierForm()->EDT_TFOR_FANTASIA,
                                 QStringLiteral("BETA ALTERADO"));
            // Another login of the same user ends this one's session row.
            Value(QStringLiteral("UPDATE tsys_usuario_sessao SET tsys_ativo = 'N' "
                                 "WHERE tsys_usuario_fk = 999 AND tsys_ativo = 'S'"));
            sinceEnded.start();
        });
    road.then(
        QStringLiteral("\"SESSÃO ENCERRADA\""),
        [&] {
            return RoadDriver::activeModal() && !road.modals().isEmpty() &&
                   road.modals().last().header == QStringLiteral("SESSÃO ENCERRADA");
        },
        [&] {
            EXPECT_LT(sinceEnded.elapsed(), 25000);
            RoadDriver::click(RoadDriver::button(RoadDriver::activeModal(), QStringLiteral("OK")));
        });

    // The session watch's message ends the program's run: run() returns.
    runClient();
    EXPECT_FALSE(road.failed()) << road.failure().toStdString() << "\nmodal windows: "
                                << road.modalTexts().join(u'|').toStdString();
    EXPECT_TRUE(road.finished());
    EXPECT_EQ(Value(QStringLiteral("SELECT tfor_fantasia FROM tfor_fornecedor "
                                   "WHERE tfor_fornecedor_pk = 200")),
              QStringLiteral("BETA"));
}

// The error reports the program wrote beside itself.
int ErrorReportCount()
{
    return int(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/LOG"))
                   .entryList({QStringLiteral("*.ERR")}, QDir::Files)
                   .size());
}

// The central database restarted (its connections dropped, new ones refused) while a supplier
// is "Editando": "Gr&avar" reports the error through the program's handler and writes nothing;
// the form keeps its mode and the typed values; the session watch meanwhile finds no verdict.
// With the server back the second "Gr&avar" saves, and the reconnected session has its TEMP
// work tables again.
TEST_F(ClientDisplayTest, DatabaseRestartWhileEditing)
{
    Value(QStringLiteral("UPDATE tfor_fornecedor SET tfor_fantasia = 'GAMA' "
                         "WHERE tfor_fornecedor_pk = 12345"));
    CutProxy proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    WriteInstallFolder(CentralDb::instance().name(), QStringLiteral("127.0.0.1"), proxy.port());
    const int reportsBefore = ErrorReportCount();
    int refusedAfterError = 0;

    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("2"), false);
    editSupplier(QStringLiteral("12345"));
    road.then(
        QStringLiteral("\"Editando\""),
        [] { return supplierForm(QStringLiteral("Editando")) != nullptr; },
        [&] {
            RoadDriver::typeOver(supplierForm()->EDT_TFOR_FANTASIA, QStringLiteral("GAMA NOVA"));
            proxy.cut();
            RoadDriver::click(supplierForm()->FApplyButton);
        });
    road.answer(QStringLiteral("Os dados estão corretos?"), QStringLiteral("Sim"));
    road.then(
        QStringLiteral("the error report"),
        [] { return dynamic_cast<TEHeader *>(RoadDriver::activeModal()) != nullptr; },
        [&] {
            EXPECT_GT(ErrorReportCount(), reportsBefore) << "report file written";
            refusedAfterError = proxy.refused();
            RoadDriver::click(dynamic_cast<TEHeader *>(RoadDriver::activeModal())->btnContinue);
        });
    road.then(QStringLiteral("still \"Editando\" with the typed name"), [] {
        TManFornecedor *form = supplierForm(QStringLiteral("Editando"));
        return form && form->EDT_TFOR_FANTASIA->text() == QLatin1String("GAMA NOVA");
    });
    // The session watch's next round meets the refusal: no verdict, the program goes on.
    road.then(QStringLiteral("the session watch refused a connection"),
              [&] { return proxy.refused() > refusedAfterError; });
    road.then(
        QStringLiteral("no verdict on the session"), [] { return true; },
        [&] {
            EXPECT_EQ(Value(QStringLiteral("SELECT tfor_fantasia FROM tfor_fornecedor "
                                           "WHERE tfor_fornecedor_pk = 12345")),
                      QStringLiteral("GAMA"))
                << "nothing half-saved";
            EXPECT_TRUE(supplierForm(QStringLiteral("Editando")));
            proxy.restore();
            RoadDriver::click(supplierForm()->FApplyButton);
        });
    road.answer(QStringLiteral("Os dados estão corretos?"), QStringLiteral("Sim"));
    road.then(
        QStringLiteral("saved, \"Consultando\""),
        [] { return supplierForm(QStringLiteral("Consultando")) != nullptr; },
        [&] {
            EXPECT_EQ(Value(QStringLiteral(
                          "SELECT string_agg(tfor_fantasia, ',') FROM tfor_fornecedor "
                          "WHERE tfor_fornecedor_pk = 12345 OR tfor_fantasia LIKE 'GAMA%'")),
                      QStringLiteral("GAMA NOVA"));
        });
    closeSupplierForm();
    // The program's own session, reconnected, reaches its TEMP work tables by their bare names.
    road.then(
        QStringLiteral("the work tables of the reconnected session"), [] { return true; },
        [] {
            TNSession &session = DM_SYSTEM->DBSession;
            EXPECT_NO_THROW(
                SelectCount(session, QStringLiteral("RSYS_SELECAO"), QStringLiteral("1 = 1")));
            EXPECT_EQ(SelectCount(session, QStringLiteral("pg_class"),
                                  QStringLiteral("relname = 'rsys_selecao' AND "
                                                 "relpersistence = 't' AND "
                                                 "pg_table_is_visible(oid)")),
                      1);
        });
    exitProgram();

    EXPECT_EQ(runClient(), 0);
    EXPECT_FALSE(road.failed()) << road.failure().toStdString() << "\nmodal windows: "
                                << road.modalTexts().join(u'|').toStdString();
    EXPECT_TRUE(road.finished());
}

} // namespace
