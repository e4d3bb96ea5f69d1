/*
 * Drives the login, unit and password dialogs against a test database, offscreen, and checks
 * messages, focus, results and stored data. Tests push scripts into a ScriptedPresenter; a script
 * runs when its dialog is shown and types or clicks like a user, and a dialog opened from within
 * takes the next script. makeUser prepares the accounts and Client stands for one running program
 * with its own session. Expectations on texts rest on the presenter's records, where the dialog
 * started by the test comes first and message boxes follow.
 */
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nkernel.h"
#include "core/session/nsysconnection.h"
#include "ui/edits/nmaskedit.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/login/app_sdlg.h"
#include "ui/login/npwddialog.h"
#include "ui/login/nsysconnectiondialog.h"

#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/offscreenscreen.h"
#include "testsupport/testenv.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using Zemora::ScriptedPresenter;

// In the global namespace because googletest finds PrintTo through the namespace of the argument's
// type, and QString lives there; in the unnamed namespace below it would not be found.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The login window is shown on a screen of the size the program runs on: windows are kept
// inside the screen, and it is wider than the offscreen platform's default one.
QApplication *createTestApplication(int &argc, char **argv)
{
    // Qt loads its platform plugin while the application object is constructed, so the screen is
    // set first. The 960 x 651 login window fits into 1366 x 768.
    UseOffscreenScreen(QSize(1366, 768));
    return new ZemoraApplication(argc, argv);
}

namespace {

const QString kPawrd = QStringLiteral("Senha inválida.");
const QString kAccess = QStringLiteral("Acesso negado. Entre em contato com o administrador.");

QString psql(const QString &text)
{
    // Trimmed so that the line end of the output does not disturb comparisons and toInt.
    return QString::fromUtf8(CentralDb::instance().psql(text)).trimmed();
}

// A user of sector 1 linked to `units`; `set` adjusts further columns.
void makeUser(int id, const QString &password, const QList<int> &units, const QString &set = {})
{
    // Old rows of the user go first, so a test can be repeated on the same database.
    QString text =
        QStringLiteral(
            "DELETE FROM tsys_usuario_sessao WHERE tsys_usuario_fk = %1;"
            "DELETE FROM tsys_usuario WHERE tsys_usuario_pk = %1;"
            "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, tsys_nome, tsys_senha) "
            "VALUES (%1, 1, 'José %1', '%2');")
            .arg(id)
            .arg(password);
    // %1 is the unit and %2 the user: for user 603 with units 1 and 3 the links are (603, 1) and
    // (603, 3). A unit that already exists is kept as it is, so users can share units.
    for (int unit : units)
        text +=
            QStringLiteral("INSERT INTO tund_unidade (tund_unidade_pk, tund_fantasia, tund_cnpj) "
                           "VALUES (%1, 'LOJA %1', '12345678000199') ON CONFLICT DO NOTHING;"
                           "INSERT INTO tlnk_usuario_unidade VALUES (%2, %1);")
                .arg(unit)
                .arg(id);
    if (!set.isEmpty())
        text += QStringLiteral("UPDATE tsys_usuario SET %1 WHERE tsys_usuario_pk = %2;")
                    .arg(set)
                    .arg(id);
    psql(text);
}

// One running program: a session to the test database, a kernel and a connection with the real
// dialogs installed. Members are destroyed in reverse order, so the connection goes before the
// kernel and session it works with.
struct Client
{
    QTemporaryDir dir;
    TNSession session{CentralParams()};
    TNKernel kernel{dir.path()};
    TNSysConnection connection;
    QStringList errors;

    Client()
    {
        kernel.SetDataBase(&session);
        kernel.ProductInfo.SetSystemName(QStringLiteral("ZEMORARETAIL"));
        connection.Kernel = &kernel;
        connection.LoginProcedure = QStringLiteral("PSYS_USER_LOGIN_EX");
        connection.LogoutProcedure = QStringLiteral("PSYS_USER_LOGOUT_EX");
        connection.PasswordProcedure = QStringLiteral("PSYS_USER_PAWRD");
        // Four wrong passwords allow another try and the fifth closes the dialog.
        connection.MaxPasswordErrors = 4;
        InstallSessionDialogs(connection);
        // Must follow InstallSessionDialogs, which sets its own handler. Errors are collected
        // here, so a test can check that none came up.
        connection.ShowException = [this](std::exception_ptr e) {
            errors << Zemora::exceptionMessage(e);
        };
    }
};

TNFSysConnectionDialog &loginDialog(QWidget &w)
{
    // Throws std::bad_cast if another dialog is shown than the script expects.
    return dynamic_cast<TNFSysConnectionDialog &>(w);
}

// The window manager gives the window back its activation when a message box closed.
void activate(QWidget *w)
{
    QApplication::setActiveWindow(w->window());
}

void type(QWidget *w, const QString &text)
{
    activate(w);
    w->setFocus();
    QTest::keyClicks(w, text);
}

// Sends the key to w without giving it the focus first, unlike type, so that tests can observe
// where the dialog itself puts the focus.
void key(QWidget *w, Qt::Key k)
{
    activate(w);
    QTest::keyClick(w, k);
}

// Types user and password and leaves the password with Enter (the focus enters btnOk).
void enterCredentials(TNFSysConnectionDialog &d, const QString &code, const QString &password)
{
    type(d.FUserCodeEdit, code);
    // Enter works as Tab here. The second one moves the focus to btnOk, whose check runs before
    // this call returns, message boxes and a forced password change included.
    key(d.FUserCodeEdit, Qt::Key_Return);
    type(d.FUserPwrdEdit, password);
    key(d.FUserPwrdEdit, Qt::Key_Return);
}

QStringList texts(const ScriptedPresenter &p, int from = 1)
{
    // Record 0 is the dialog the test opened itself, so by default the list holds what was shown
    // on top of it.
    QStringList out;
    for (qsizetype i = from; i < p.records().size(); ++i)
        out << p.records().at(i).text;
    return out;
}

} // namespace

namespace {

// Relative luminance of a colour (sRGB), as contrast ratios use it.
double luminance(const QColor &c)
{
    // Undoes the sRGB gamma of a channel from 0 to 1. The weights below add up to 1, so black
    // gives 0 and white 1.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The major version of the libpq this process loaded (its file is named libpq.so.5.<major>).
QString loadedLibpqMajor()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("libpq\\.so\\.5\\.(\\d+)")).match(maps.readAll());
    // For a mapped file libpq.so.5.15 this is "15"; with no match it is empty, which the test
    // treats as a failure.
    return m.captured(1);
}

} // namespace

TEST(LoginDialog, WordmarkReadsAndTheBuildLineNamesTheDatabaseClient)
{
    Client c;
    TNFSysConnectionDialog d(c.connection);
    d.show();
    // The picture can be taken once the window is on the screen; showEvent has filled the version
    // and clock labels by then.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QImage shot = d.grab().toImage();

    // The logo's transparent corner shows the band it stands on; its white wordmark must stand
    // out from it (a contrast ratio of at least 3 to 1), and the wordmark must be there.
    const QRect logo(d.imgLogo->mapTo(&d, QPoint(0, 0)), d.imgLogo->size());
    const QColor band = shot.pixelColor(logo.topLeft());
    // White has luminance 1, so the ratio is (1 + 0.05) / (band + 0.05). A ratio of 3 means a band
    // of at most 0.30.
    EXPECT_GE(1.05 / (luminance(band) + 0.05), 3.0) << band.name().toStdString();
    int white = 0;
    // bottom() and right() are the last pixels inside the rectangle, hence <=. Of the 320 x 120
    // pixels more than 300 have to be nearly white.
    for (int y = logo.top(); y <= logo.bottom(); ++y)
        for (int x = logo.left(); x <= logo.right(); ++x)
            white += luminance(shot.pixelColor(x, y)) > 0.9;
    EXPECT_GT(white, 300);
    // The version and the clock stand on the same band and are drawn in white as well.
    EXPECT_EQ(d.lblVersion->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(d.lblHour->palette().color(QPalette::WindowText), QColor(Qt::white));

    const QString build = d.lblBuild->text();
    const QString major = loadedLibpqMajor();
    ASSERT_FALSE(major.isEmpty());
    // The version is compared with the library in this process and not with a fixed number, so the
    // test holds when the library is updated.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" / 2015 M10 libpq %1\\.\\d+$").arg(major))
                    .match(build)
                    .hasMatch())
        << build.toStdString();
}

// The dialog built ahead with the connection's PrepareLoginDialog (the start-up builds it while
// it waits on the server) is the one the next login shows, as a new one shows; the login after
// it builds its own.
TEST(LoginDialog, ADialogBuiltAheadIsTheOneTheNextLoginShows)
{
    Client c;
    // Top level widgets include hidden ones, so a dialog built but not yet shown is found.
    const auto pending = [] {
        QList<TNFSysConnectionDialog *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = dynamic_cast<TNFSysConnectionDialog *>(w))
                found << d;
        return found;
    };
    // A dialog left over from another test would spoil the counts below.
    ASSERT_TRUE(pending().isEmpty());
    ASSERT_TRUE(c.connection.PrepareLoginDialog);
    c.connection.PrepareLoginDialog(c.connection);
    c.connection.PrepareLoginDialog(c.connection); // the first stays the one
    ASSERT_EQ(pending().size(), 1);
    // QPointer turns null when the dialog is destroyed. The second script then compares with null,
    // so a new dialog at the same address cannot pass for the old one.
    const QPointer<TNFSysConnectionDialog> ahead = pending().first();
    EXPECT_FALSE(ahead->isVisible());

    ScriptedPresenter p;
    QList<bool> wasAhead;
    QStringList hours;
    // One script per login; Esc on the first page ends each with failure.
    for (int i = 0; i < 2; ++i)
        p.push([&](QWidget &w) {
            TNFSysConnectionDialog &d = loginDialog(w);
            wasAhead << (&d == ahead.data());
            hours << d.lblHour->text();
            EXPECT_EQ(d.PageIndex(), 0);
            key(d.FUserCodeEdit, Qt::Key_Escape);
        });
    int user = -1, unit = -1;
    EXPECT_FALSE(c.connection.LoginDialog(c.connection, user, unit));
    EXPECT_TRUE(ahead.isNull()); // gone with its login
    EXPECT_FALSE(c.connection.LoginDialog(c.connection, user, unit));
    EXPECT_EQ(wasAhead, (QList<bool>{true, false}));
    ASSERT_EQ(hours.size(), 2);
    EXPECT_FALSE(hours[0].isEmpty()); // shown as a new one is: the clock set on show
    EXPECT_TRUE(pending().isEmpty());
}

// Work tables a start-up left pending are made once the dialog is drawn, before any key: the
// dialog is shown with them still pending. A table that cannot be copied closes the dialog and
// Login throws its error.
TEST(LoginDialog, PendingWorkTablesAreMadeOnceTheDialogIsDrawn)
{
    // Temporary tables belong to one session, so this count has to run on the client's session and
    // not through psql.
    const QString tempTables =
        QStringLiteral("SELECT count(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND "
                       "relkind = 'r'");
    const int workTables =
        psql(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                            "c.relnamespace WHERE n.nspname = 'work' AND c.relkind = 'r'"))
            .toInt();
    ASSERT_GT(workTables, 0);
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "a table that cannot be copied" : "the tables copied");
        Client c;
        c.session.Connect();
        if (taken) // a TEMP table of a work table's name: its copy cannot be made
            c.session.ExecSQL(QStringLiteral("CREATE TEMP TABLE rsys_selecao (id integer)"));
        // Deferred after connecting, so the tables are still pending when the dialog is shown.
        c.session.DeferWorkTables();
        ScriptedPresenter p;
        bool shownPending = false, made = false, openAfter = false;
        int temp = -1;
        p.push([&](QWidget &w) {
            shownPending = w.isVisible() && c.session.WorkTablesPending();
            // Waiting runs the event loop, which the dialog's queued call needs. The pending state
            // is expected to end in the failing round too.
            made = QTest::qWaitFor([&] { return !c.session.WorkTablesPending(); }, 30000);
            openAfter = w.isVisible() && loginDialog(w).ModalResult() == 0;
            // In the failing round the dialog has closed itself, so no Esc is sent and temp stays
            // -1.
            if (openAfter) {
                TNQuery q(&c.session, tempTables);
                q.Open();
                temp = q.Fields(0)->AsInteger();
                key(loginDialog(w).FUserCodeEdit, Qt::Key_Escape);
            }
        });
        QString error;
        try {
            // Esc makes Login return false; in the failing round it throws and the handler keeps
            // the text.
            EXPECT_FALSE(c.connection.Login());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(shownPending);
        EXPECT_TRUE(made);
        EXPECT_EQ(openAfter, !taken);
        if (taken) {
            EXPECT_TRUE(error.contains(QStringLiteral("rsys_selecao"))) << error.toStdString();
            EXPECT_FALSE(c.session.Connected());
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(temp, workTables);
        }
        // The failure is thrown to the caller of Login and is not shown through ShowException.
        EXPECT_TRUE(c.errors.isEmpty()) << c.errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(LoginDialog, WrongPasswordsUpToTheLimitThenAccessDenied)
{
    makeUser(601, QStringLiteral("certa1"), {1});
    Client c;
    ScriptedPresenter p;
    QStringList focusAfter, passwordAfter;
    int resultAfterFourth = -1;
    p.push([&](QWidget &w) {
        TNFSysConnectionDialog &d = loginDialog(w);
        EXPECT_EQ(d.PageIndex(), 0);
        // Typed once: a wrong password clears the password field but leaves the code.
        type(d.FUserCodeEdit, QStringLiteral("601"));
        // One round more than the limit of 4 set in Client.
        for (int i = 0; i < 5; ++i) {
            type(d.FUserPwrdEdit, QStringLiteral("errada"));
            key(d.FUserPwrdEdit, Qt::Key_Return);
            focusAfter << (w.focusWidget() ? w.focusWidget()->objectName() : QString());
            passwordAfter << d.FUserPwrdEdit->text();
            // After the fourth error the dialog must still be open, which a result of 0 shows.
            if (i == 3)
                resultAfterFourth = d.ModalResult();
        }
    });
    int user = -1, unit = -1;
    EXPECT_FALSE(ShowLoginDialog(c.connection, user, unit));
    EXPECT_EQ(texts(p), (QStringList{kPawrd, kPawrd, kPawrd, kPawrd, kAccess}));
    EXPECT_EQ(p.records().at(1).header, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(p.records().at(0).result, TNFSysConnectionDialog::mrFailure);
    EXPECT_EQ(resultAfterFourth, 0);
    // The fifth round is left out, because the closing path neither clears the password nor puts
    // the focus back.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(focusAfter.at(i), QStringLiteral("FUserPwrdEdit")) << i;
        EXPECT_TRUE(passwordAfter.at(i).isEmpty()) << i;
    }
    EXPECT_FALSE(c.connection.Connected);
}

TEST(LoginDialog, RecognitionFailuresKeepTheDialogOnTheCredentialsPage)
{
    // 602 has no unit, 606 has a password that ran out yesterday, and 4321 is not created at all.
    makeUser(602, QStringLiteral("certa2"), {});
    makeUser(606, QStringLiteral("certa6"), {1},
             QStringLiteral("tsys_senha_expira = 'S', tsys_data_senha_expira = CURRENT_DATE - 1"));
    const struct
    {
        const char *code, *password, *message;
        const char *focus;
    } cases[] = {
        {"602", "certa2", "Nenhuma unidade está associada ao usuário.", "FUserPwrdEdit"},
        {"4321", "x", "Usuário <4321> não localizado.", "FUserCodeEdit"},
        {"606", "certa6",
         "José 606, sua conta está bloqueada devido ao vencimento da sua senha. Entre em contato "
         "com o "
         "administrador da conta para solicitar uma nova senha.",
         "FUserPwrdEdit"},
    };
    for (const auto &tc : cases) {
        Client c;
        ScriptedPresenter p;
        QString focus;
        // Starts with values the checks below reject, so a script that does not run cannot pass.
        bool pwdButton = true;
        int page = -1;
        p.push([&](QWidget &w) {
            TNFSysConnectionDialog &d = loginDialog(w);
            enterCredentials(d, QString::fromUtf8(tc.code), QString::fromUtf8(tc.password));
            focus = w.focusWidget() ? w.focusWidget()->objectName() : QString();
            pwdButton = d.btnPwd->isVisible();
            page = d.PageIndex();
        });
        int user = -1, unit = -1;
        EXPECT_FALSE(ShowLoginDialog(c.connection, user, unit));
        EXPECT_EQ(texts(p), QStringList{QString::fromUtf8(tc.message)}) << tc.code;
        EXPECT_EQ(focus, QLatin1String(tc.focus)) << tc.code;
        EXPECT_FALSE(pwdButton) << tc.code;
        EXPECT_EQ(page, 0);
    }
}

TEST(LoginDialog, ForcedChangeWritesTheNewPasswordAndLogsIntoTheChosenUnit)
{
    makeUser(603, QStringLiteral("antiga1"), {1, 3}, QStringLiteral("tsys_alterar_senha = 'S'"));
    Client c;
    ScriptedPresenter p;
    QString passwordShown;
    p.push([&](QWidget &w) {
        TNFSysConnectionDialog &d = loginDialog(w);
        // The forced change happens inside this call: the focus reaches btnOk, the credentials
        // match and the second script answers the password dialog.
        enterCredentials(d, QStringLiteral("603"), QStringLiteral("antiga1"));
        passwordShown = d.FUserPwrdEdit->text();
        EXPECT_EQ(w.focusWidget(), d.btnOk);
        // Ok validates again. That passes without another password dialog, because the edit holds
        // the new password and the change flag has been reset.
        key(d.btnOk, Qt::Key_Return);
        EXPECT_EQ(d.PageIndex(), 1);
        EXPECT_FALSE(d.btnPwd->isVisible());
        EXPECT_EQ(d.grdUnits->model()->rowCount(), 2);
        EXPECT_EQ(d.grdUnits->model()->headerData(1, Qt::Horizontal).toString(),
                  QStringLiteral("Nome Fantasia"));
        EXPECT_EQ(d.lblLogin->text(), QStringLiteral("JOSE 603"));
        // SetPage chose row 0, so Down leads to row 1, which is unit 3 as units are sorted by
        // number.
        key(d.grdUnits, Qt::Key_Down);
        key(d.grdUnits, Qt::Key_Return);
    });
    // The forced change: the new password twice, then Ok.
    p.push([&](QWidget &w) {
        auto &pwd = dynamic_cast<TPwdDialog &>(w);
        EXPECT_EQ(pwd.lblInfo->text(),
                  QStringLiteral("Sua senha de acesso expirou. Por favor, digite uma nova senha."));
        type(pwd.edtPwd1, QStringLiteral("nova123"));
        type(pwd.edtPwd2, QStringLiteral("nova123"));
        pwd.btnOk->click();
    });
    int user = -1, unit = -1;
    ASSERT_TRUE(ShowLoginDialog(c.connection, user, unit));
    EXPECT_EQ(user, 603);
    EXPECT_EQ(unit, 3);
    // The password dialog has an empty text in the records; the success message follows it.
    EXPECT_EQ(texts(p),
              (QStringList{QString(), QStringLiteral("Sua senha foi alterada com sucesso.")}));
    EXPECT_EQ(p.records().at(1).header, QStringLiteral("ALTERAR SENHA"));
    EXPECT_EQ(passwordShown, QStringLiteral("nova123"));
    EXPECT_EQ(
        psql(QStringLiteral("SELECT tsys_senha || '|' || tsys_alterar_senha FROM tsys_usuario "
                            "WHERE tsys_usuario_pk = 603")),
        QStringLiteral("nova123|N"));
    EXPECT_TRUE(c.errors.isEmpty()) << c.errors.join(QLatin1Char('\n')).toStdString();
}

// Page 1 lists the units in the framework's grid under the three titles; a click on a cell of a
// row enters that unit. The pictures of the dialog are all there.
TEST(LoginDialog, UnitGridAndPictures)
{
    makeUser(609, QStringLiteral("certa9"), {1, 2});
    Client c;
    ScriptedPresenter p;
    p.push([&](QWidget &w) {
        TNFSysConnectionDialog &d = loginDialog(w);
        for (const char *name : {"imgLogo", "imgLogin", "imgDivider", "imgUser", "imgInfo1"}) {
            const auto *label = d.findChild<QLabel *>(QLatin1String(name));
            ASSERT_NE(label, nullptr) << name;
            EXPECT_FALSE(label->pixmap().isNull()) << name;
        }
        // Artwork and divider belong to neither page list, so they stay visible on both pages.
        EXPECT_TRUE(d.imgLogin->isVisible());
        EXPECT_TRUE(d.imgDivider->isVisible());
        enterCredentials(d, QStringLiteral("609"), QStringLiteral("certa9"));
        key(d.btnOk, Qt::Key_Return);
        // An ASSERT in a script leaves the script and not the test; the lines after the push still
        // run.
        ASSERT_EQ(d.PageIndex(), 1);
        EXPECT_TRUE(d.imgLogin->isVisible());
        EXPECT_TRUE(d.imgDivider->isVisible());

        auto *grid = d.findChild<TNDBGrid *>(QStringLiteral("grdUnits"));
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->isVisible());
        EXPECT_EQ(grid->DataSet(), &d.UnitsDataSet());
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QStringList titles;
        for (int col = 0; col < grid->model()->columnCount(); ++col)
            titles << grid->model()->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Unidade"), QStringLiteral("Nome Fantasia"),
                                       QStringLiteral("CNPJ")}));
        ASSERT_EQ(grid->model()->rowCount(), 2);
        EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("LOJA 2"));
        activate(grid);
        // visualRect is relative to the viewport, so the click goes there. Row 1 holds unit 2, and
        // a cell outside the unit column has to serve as well.
        const QRect cell = grid->visualRect(grid->model()->index(1, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    int user = -1, unit = -1;
    ASSERT_TRUE(ShowLoginDialog(c.connection, user, unit));
    EXPECT_EQ(user, 609);
    EXPECT_EQ(unit, 2);
    EXPECT_TRUE(c.errors.isEmpty()) << c.errors.join(QLatin1Char('\n')).toStdString();
}

TEST(LoginDialog, VoluntaryChangeFromThePasswordButton)
{
    makeUser(608, QStringLiteral("certa8"), {1});
    Client c;
    ScriptedPresenter p;
    bool visibleBefore = true, visibleAfterCheck = false;
    QString password, focus;
    p.push([&](QWidget &w) {
        TNFSysConnectionDialog &d = loginDialog(w);
        type(d.FUserCodeEdit, QStringLiteral("608"));
        // Hidden until the user is recognised, which happens when the password is left.
        visibleBefore = d.btnPwd->isVisible();
        key(d.FUserCodeEdit, Qt::Key_Return);
        type(d.FUserPwrdEdit, QStringLiteral("certa8"));
        key(d.FUserPwrdEdit, Qt::Key_Return);
        visibleAfterCheck = d.btnPwd->isVisible();
        activate(&w);
        // The second script answers the password dialog before this line returns.
        QTest::mouseClick(d.btnPwd, Qt::LeftButton);
        password = d.FUserPwrdEdit->text();
        focus = w.focusWidget() ? w.focusWidget()->objectName() : QString();
        key(d.FUserCodeEdit, Qt::Key_Escape);
    });
    p.push([](QWidget &w) {
        auto &pwd = dynamic_cast<TPwdDialog &>(w);
        EXPECT_EQ(pwd.lblInfo->text(), QStringLiteral("Digite a nova senha nos campos abaixo."));
        type(pwd.edtPwd1, QStringLiteral("outra88"));
        type(pwd.edtPwd2, QStringLiteral("outra88"));
        pwd.btnOk->click();
    });
    int user = -1, unit = -1;
    EXPECT_FALSE(ShowLoginDialog(c.connection, user, unit));
    EXPECT_FALSE(visibleBefore);
    EXPECT_TRUE(visibleAfterCheck);
    // ChangePassword puts the new password into the edit, so the user need not type it again.
    EXPECT_EQ(password, QStringLiteral("outra88"));
    EXPECT_EQ(focus, QStringLiteral("btnOk"));
    EXPECT_EQ(texts(p),
              (QStringList{QString(), QStringLiteral("Sua senha foi alterada com sucesso.")}));
    EXPECT_EQ(
        psql(QStringLiteral("SELECT tsys_senha FROM tsys_usuario WHERE tsys_usuario_pk = 608")),
        QStringLiteral("outra88"));
}

TEST(LoginDialog, CancelledForcedChangeStaysWithThePasswordKept)
{
    makeUser(607, QStringLiteral("antiga7"), {1}, QStringLiteral("tsys_alterar_senha = 'S'"));
    Client c;
    ScriptedPresenter p;
    QString password;
    int page = -1;
    p.push([&](QWidget &w) {
        TNFSysConnectionDialog &d = loginDialog(w);
        enterCredentials(d, QStringLiteral("607"), QStringLiteral("antiga7"));
        password = d.FUserPwrdEdit->text();
        page = d.PageIndex();
    });
    // Sent straight to the edit: the dialog previews keys, so Esc pressed in a field cancels it.
    p.push(
        [](QWidget &w) { QTest::keyClick(dynamic_cast<TPwdDialog &>(w).edtPwd1, Qt::Key_Escape); });
    int user = -1, unit = -1;
    EXPECT_FALSE(ShowLoginDialog(c.connection, user, unit));
    EXPECT_EQ(p.records().size(), 2); // the login and the password dialog, no message
    EXPECT_EQ(password, QStringLiteral("antiga7"));
    EXPECT_EQ(page, 0);
    // The flag is untouched, so the change is still demanded at the next try.
    EXPECT_EQ(psql(QStringLiteral(
                  "SELECT tsys_alterar_senha FROM tsys_usuario WHERE tsys_usuario_pk = 607")),
              QStringLiteral("S"));
}

TEST(LoginDialog, InUseQuestionOncePerPressAndRefusedUnitKeepsTheChoiceOpen)
{
    makeUser(604, QStringLiteral("certa4"), {1, 2});
    // An active session row for 604 makes the account count as in use.
    psql(QStringLiteral(
        "INSERT INTO tsys_usuario_sessao (tsys_usuario_fk, tsys_ticket_sessao, tsys_ativo) "
        "VALUES (604, 77, 'S')"));
    Client c;
    ScriptedPresenter p;
    QList<int> pages;
    p.push([&](QWidget &w) {
        TNFSysConnectionDialog &d = loginDialog(w);
        enterCredentials(d, QStringLiteral("604"), QStringLiteral("certa4"));
        key(d.btnOk, Qt::Key_Return); // answered No
        pages << d.PageIndex();
        d.btnOk->setFocus();
        key(d.btnOk, Qt::Key_Return); // answered Yes
        pages << d.PageIndex();
        // The link to unit 2 goes away while the list is shown: that unit is refused.
        psql(QStringLiteral("DELETE FROM tlnk_usuario_unidade WHERE tlnk_usuario_fk = 604 AND "
                            "tlnk_unidade_fk = 2"));
        d.grdUnits->setCurrentIndex(d.grdUnits->model()->index(1, 0));
        // Units are reloaded during this call, but the chosen number 2 was read before. One unit
        // is left, so the answer is the access message and not the one about missing units. FAsked
        // is still set, so no third question comes.
        key(d.grdUnits, Qt::Key_Return);
        pages << d.PageIndex();
        // Esc on the units page goes back, Esc on the credentials page gives up.
        key(d.grdUnits, Qt::Key_Escape);
        pages << d.PageIndex();
        key(d.FUserCodeEdit, Qt::Key_Escape);
    });
    // The answers go to the two questions in this order.
    p.answer(QStringLiteral("Não"));
    p.answer(QStringLiteral("Sim"));
    int user = -1, unit = -1;
    EXPECT_FALSE(ShowLoginDialog(c.connection, user, unit));
    EXPECT_EQ(pages, (QList<int>{0, 1, 1, 0}));
    const QString inUse = QStringLiteral(
        "É possível que esta conta (604) esteja sendo utilizada por outro usuário neste momento ou "
        "que você "
        "tenha saído de forma anormal do sistema. Caso um usuário esteja usando a sua conta, ele "
        "será obrigado "
        "a sair do sistema se você continuar o acesso. Tem certeza que deseja continuar?");
    EXPECT_EQ(texts(p), (QStringList{inUse, inUse, kAccess}));
    EXPECT_EQ(p.records().at(1).focused, QStringLiteral("btnMid")); // No is the default
    EXPECT_EQ(p.records().at(0).result, TNFSysConnectionDialog::mrFailure);
}

TEST(PasswordDialog, RulesOfTheNewPassword)
{
    TUserInfo info;
    info.TSYS_USUARIO_PK = 605;
    info.TSYS_SENHA = QStringLiteral("atual99");
    // Rows one to three fail on length, on the current password and on the confirmation. Row four
    // leaves an empty first field, which is reported without clearing anything. Row five leaves
    // with Up and does not press Ok, so no message may come.
    const struct
    {
        const char *first, *second;
        bool up;    // leave the confirmation with the Up arrow
        bool click; // then press Ok
        const char *message;
        // Name of the field emptied by the failed check, or empty if both keep their text.
        const char *cleared;
    } cases[] = {
        {"abc12", "abc12", false, true, "Uma senha precisa possuir pelo menos 6 digitos.",
         "edtPwd1"},
        {"atual99", "atual99", false, true, "Escolha uma senha diferente da senha atual.",
         "edtPwd1"},
        {"nova123", "nova124", false, true, "A senha digitada não está correta. Tente novamente.",
         "edtPwd2"},
        {"", "nova123", true, true, "O preenchimento deste campo é obrigatório.", ""},
        {"nova123", "nova124", true, false, nullptr, ""},
    };
    for (const auto &tc : cases) {
        ScriptedPresenter p;
        QString firstAfter, secondAfter;
        p.push([&](QWidget &w) {
            auto &d = dynamic_cast<TPwdDialog &>(w);
            EXPECT_EQ(d.lblInfo->text(), QStringLiteral("Digite a nova senha nos campos abaixo."));
            type(d.edtPwd1, QString::fromUtf8(tc.first));
            type(d.edtPwd2, QString::fromUtf8(tc.second));
            if (tc.up)
                key(d.edtPwd2, Qt::Key_Up);
            if (tc.click) {
                activate(&w);
                QTest::mouseClick(d.btnOk, Qt::LeftButton);
            }
            firstAfter = d.edtPwd1->text();
            secondAfter = d.edtPwd2->text();
            activate(&w);
            // Cancel takes no focus, so this click adds no check and no message.
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        });
        // A fresh copy per case shows that Cancel leaves the password in the record alone.
        TUserInfo copy = info;
        EXPECT_FALSE(ShowPasswordDialog(copy, false)) << tc.first;
        EXPECT_EQ(copy.TSYS_SENHA, info.TSYS_SENHA);
        // Exactly one message is allowed, although a mismatch is checked both on leaving the
        // confirmation and on Ok.
        EXPECT_EQ(texts(p), tc.message ? QStringList{QString::fromUtf8(tc.message)} : QStringList{})
            << tc.first;
        EXPECT_EQ(firstAfter, QLatin1String(tc.cleared) == QLatin1String("edtPwd1")
                                  ? QString()
                                  : QString::fromUtf8(tc.first))
            << tc.first;
        EXPECT_EQ(secondAfter, QLatin1String(tc.cleared) == QLatin1String("edtPwd2")
                                   ? QString()
                                   : QString::fromUtf8(tc.second))
            << tc.first;
    }

    // A valid new password is returned.
    ScriptedPresenter p;
    p.push([](QWidget &w) {
        auto &d = dynamic_cast<TPwdDialog &>(w);
        // A quote is part of the password and has to come back unchanged; 7 characters are within
        // the limits.
        type(d.edtPwd1, QStringLiteral("nova'12"));
        type(d.edtPwd2, QStringLiteral("nova'12"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    TUserInfo copy = info;
    EXPECT_TRUE(ShowPasswordDialog(copy, true));
    EXPECT_EQ(copy.TSYS_SENHA, QStringLiteral("nova'12"));
}

TEST(SessionWatch, AnotherLoginEndsTheSessionWithTheSessionEndedMessage)
{
    makeUser(610, QStringLiteral("certa0"), {1});
    Client a;
    // Replaces the login dialog and returns user 610 with unit 1, so no login window is shown for
    // either client.
    a.connection.LoginDialog = [](TNSysConnection &, int &u, int &n) {
        u = 610;
        n = 1;
        return true;
    };
    ASSERT_TRUE(a.connection.Login());
    ScriptedPresenter p;
    bool ended = false;
    a.connection.OnSessionFinished = [&](TNSysConnection &s) {
        // The session is closed before the message is shown, and ended is set after it, so the
        // wait below also covers the message.
        s.Logout();
        ShowSessionEndedDialog(QStringLiteral("ZEMORA RETAIL"));
        ended = true;
    };
    a.connection.SetSessionWatch(true);
    int checks = 0;
    TNEventManager &watch = a.connection.SessionWatch();
    // The original handler is kept and called after counting, since replacing it would cut off the
    // watch's own handling.
    const auto finish = watch.OnFinish;
    watch.OnFinish = [&](TNEventManager &m) {
        ++checks;
        finish(m);
    };

    // The watch checks every 10 s: the first check that starts after b's login ends a's
    // session (one under way meanwhile may have read the row before it). Counted, not timed.
    const int checksBefore = checks;
    Client b;
    b.connection.LoginDialog = a.connection.LoginDialog;
    // The same user logs in a second time, which has to end the session of a.
    ASSERT_TRUE(b.connection.Login());
    // Runs the event loop for up to two minutes, ample for checks 10 seconds apart.
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 120000));
    EXPECT_GE(checks - checksBefore, 1);
    EXPECT_LE(checks - checksBefore, 2);
    // The login dialogs were bypassed, so the session-ended message is the one record.
    ASSERT_EQ(p.records().size(), 1);
    EXPECT_EQ(p.records().at(0).header, QStringLiteral("SESSÃO ENCERRADA"));
    EXPECT_EQ(
        p.records().at(0).text,
        QStringLiteral(
            "A sua sessão de trabalho no ZEMORA RETAIL foi encerrada. Isso aconteceu porque outro "
            "usuário conectou-se ao sistema usando a sua senha (não compartilhe a sua senha) ou "
            "sua "
            "credencial de acesso foi excluída por um administrador do sistema.\n\nPara continuar "
            "trabalhando é necessário que você faça login no sistema novamente."));
    // a is out while b, the later login, keeps its session.
    EXPECT_FALSE(a.connection.Connected);
    EXPECT_TRUE(b.connection.IsSessionActive());
}
