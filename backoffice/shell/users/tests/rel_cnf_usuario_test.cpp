/*
 * Drives the user listing form through real mouse and key events and checks the text it prints.
 * SetUp seeds a small set of users and installs a recording report host and a fixed clock. A test
 * then logs in, opens the form, fills its edits and calls run(), which confirms and reads the
 * printed file back. The login comes before openForm because the visible panels and the listed
 * users differ by who is logged in. The second test compares the whole print, page by page, with
 * lines built from exact column positions.
 */
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/report/nreport.h"
#include "core/report/tests/reportfixture.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/users/rel_cnf_usuario.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/nforms.h"
#include "ui/forms/nprogressdialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Key events and setFocus need an active window. Processing the pending events here lets the show
// and the activation take effect before a test checks visibility or types.
void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

// Sector 7 holds administrator 720 (owned by the super user) and the users 721 and 722 he
// owns, all of unit 1.
struct ListingTest : ShellFixture
{
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The same text is given to InitializeInternalFormID in openForm, so the right granted
        // here and the form's id have to stay equal.
        const QStringList rights{QStringLiteral("MG_MAN_USUARIOS_")};
        MakeShellUser(999, QStringLiteral("super1"), {1}, rights);
        for (int user : {720, 721, 722})
            MakeShellUser(user, QStringLiteral("senha1"), {1}, rights);
        // The updates run after MakeShellUser because they change existing rows. User 999 gets no
        // name here, which is why the print is expected to call him "USUARIO 999". The differing
        // S, N and NULL values make the columns distinguishable: tsys_param_default is 'N' for 720
        // and prints "Nao", but NULL for 721 and 722 and prints blank.
        ShellSql(QStringLiteral(
            "INSERT INTO tbas_setor VALUES (7, 'CONFERENCIA') ON CONFLICT DO NOTHING;"
            "UPDATE tsys_usuario SET tsys_setor_fk = 7, tsys_proprietario_fk = 999, tsys_admin "
            "= 'S', tsys_nome = 'ANA ADMINISTRADORA', tsys_data_cad = '2026-01-05 08:00', "
            "tsys_senha_expira = 'S', tsys_data_senha_expira = '2026-06-30', tsys_alterar_senha "
            "= 'N', tsys_envia_mensagem = 'S', tsys_param_default = 'N' WHERE tsys_usuario_pk = "
            "720;"
            "UPDATE tsys_usuario SET tsys_setor_fk = 7, tsys_proprietario_fk = 720, tsys_admin "
            "= 'N', tsys_data_cad = '2026-02-01 09:30', tsys_senha_expira = 'N', "
            "tsys_alterar_senha = 'S', tsys_envia_mensagem = 'N', tsys_param_default = NULL "
            "WHERE tsys_usuario_pk IN (721, 722);"
            "UPDATE tsys_usuario SET tsys_nome = 'BRUNO' WHERE tsys_usuario_pk = 721;"
            "UPDATE tsys_usuario SET tsys_nome = 'CARLA' WHERE tsys_usuario_pk = 722;"));
        TNTextReport::setHost(&host);
        // The page heading carries date and time, so an exact comparison is possible only with a
        // fixed clock: this value prints as 10/12/2026 and 17:52:14.
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 10), QTime(17, 52, 14)); });
    }
    // Undoes the global state before the base fixture ends. The host is a member of this fixture,
    // so the report class must drop its address before the fixture is destroyed.
    void TearDown() override
    {
        Clock::setSource({});
        TNTextReport::setHost(nullptr);
        Wait.Hide();
        Progress.Hide();
        ShellFixture::TearDown();
    }
    std::unique_ptr<TRelCnfUsuarios> openForm()
    {
        // The id is static state, not an argument of the form, so it has to be set before
        // construction. It is emptied again afterwards so that it doesn't carry over to a form
        // created later.
        TNForm::InitializeInternalFormID(QStringLiteral("MG_MAN_USUARIOS_"));
        std::unique_ptr<TRelCnfUsuarios> form(NewForm<TRelCnfUsuarios>());
        TNForm::InitializeInternalFormID(QString());
        showActive(*form);
        return form;
    }
    // Confirms the selection and prints the report into a file; its text.
    QString run(TRelCnfUsuarios &form)
    {
        const QString file = dir.filePath(QStringLiteral("listagem.prn"));
        // A file left by an earlier run in the same test would otherwise be read as this run's
        // output. With it removed, a report that prints nothing gives an empty string.
        QFile::remove(file);
        form.FReport->PrintTarget = ptDialog;
        host.answer = true;
        host.confirmDialog = true;
        host.dialogInfo = TPrinterDialogInfo{};
        host.dialogInfo.destination = 1;
        host.dialogInfo.outputFile = file;
        // The dialog data and this answer must be in place before the click, because the click
        // handler runs to its end inside mouseClick and there is no later moment to reply.
        presenter->answer(QStringLiteral("Sim"));
        Zemora::guarded([&] {
            QTest::mouseClick(form.FConfirmButton, Qt::LeftButton);
            return true;
        });
        QFile out(file);
        // Latin-1 maps each byte to one character, so positions in the text equal positions in the
        // file.
        return out.open(QIODevice::ReadOnly) ? QString::fromLatin1(out.readAll()) : QString();
    }
    // Selecting everything first makes the typed text replace the old content instead of adding to
    // it.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The pages of a printed text, each as its lines without trailing blanks or printer codes.
    static QList<QStringList> pages(const QString &text)
    {
        // For example "A\n\fB\n\f" gives two pages, [A] and [B]: the empty piece after the last
        // form feed loses its blank line and is dropped.
        QList<QStringList> list;
        for (const QString &page : text.split(QLatin1Char('\f'))) {
            QStringList lines;
            for (QString line : page.split(QLatin1Char('\n'))) {
                // The control characters go before the blanks are trimmed, since a carriage return
                // at the end of a line would hide the blanks in front of it.
                line.remove(QRegularExpression(QStringLiteral("[\\x00-\\x09\\x0b-\\x1f]")));
                while (line.endsWith(QLatin1Char(' ')))
                    line.chop(1);
                lines << line;
            }
            while (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            if (!lines.isEmpty())
                list << lines;
        }
        return list;
    }
    // Returns the keys in the order of the form's query, and leaves that query at its end.
    static QStringList ids(TRelCnfUsuarios &form)
    {
        QStringList list;
        for (form.FQS_->First(); !form.FQS_->Eof(); form.FQS_->Next())
            list << form.FQS_->FieldByName(QStringLiteral("TSYS_USUARIO_PK"))->AsString();
        return list;
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
    RecordingHost host;
};

// A line of 132 columns with each text at its (0-based) column.
QString at(std::initializer_list<std::pair<int, QString>> items)
{
    QString line(132, QLatin1Char(' '));
    // Each text overwrites as many blanks as it has characters, so later columns don't shift: {3,
    // "721"} and {8, "BRUNO"} give "   721  BRUNO". An empty text changes nothing.
    for (const auto &[column, text] : items)
        line.replace(column, text.size(), text);
    // pages() trims its lines in the same way, so both sides of a comparison have no trailing
    // blanks.
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

// An odd remainder leaves the extra blank on the right: "Ordem: Por Nome" has 15 characters, so
// (132 - 15) / 2 puts 58 blanks in front.
QString centred(const QString &text)
{
    return QString((132 - text.size()) / 2, QLatin1Char(' ')) + text;
}

} // namespace

TEST_F(ListingTest, APlainUserListsOnlyHimselfAndTheRolesPanels)
{
    ASSERT_TRUE(LoginAs(721, 1));
    auto form = openForm();
    EXPECT_FALSE(form->PNL_TIPO_SELECAO_SETOR->isVisible());
    EXPECT_FALSE(form->FDefaultButton->isVisible());
    EXPECT_EQ(form->EDT_ORDEM->Text(), QStringLiteral("B"));
    const QString out = run(*form);
    EXPECT_EQ(ids(*form), QStringList{"721"});
    EXPECT_TRUE(out.contains(QLatin1String("   721  BRUNO"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("CARLA")));

    // The administrator: the users he owns and himself.
    ASSERT_TRUE(LoginAs(720, 1));
    // A new form is opened after the second login; the plain user's form stays alive beside it
    // until the test ends.
    auto admin = openForm();
    EXPECT_TRUE(admin->PNL_TIPO_SELECAO_SETOR->isVisible());
    EXPECT_FALSE(admin->PNL_IMPRIME_RESUMO->isVisible());
    const QString adminOut = run(*admin);
    // 721 and 722 come first, grouped under their owner 720, with BRUNO before CARLA. 720 himself
    // follows because his owner is 999.
    EXPECT_EQ(ids(*admin), (QStringList{"721", "722", "720"})) << "by sector, owner and name";
    EXPECT_FALSE(adminOut.contains(QLatin1String("USUARIO 700")));

    // Sectors to be chosen, none chosen.
    type(admin->EDT_TIPO_SELECAO_SETOR, QStringLiteral("S"));
    EXPECT_TRUE(admin->PNL_SETOR->isVisible());
    presenter->answer(QStringLiteral("Sim"));
    Zemora::guarded([&] {
        QTest::mouseClick(admin->FConfirmButton, Qt::LeftButton);
        return true;
    });
    EXPECT_TRUE(texts().contains(QStringLiteral("Nenhum setor foi selecionado.")))
        << texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ListingTest, TheSuperUsersListingOfASectorWithTheSummary)
{
    ASSERT_TRUE(LoginAs(999, 1));
    // Read from the database so that the expected headings follow whatever name the unit has
    // there.
    const QString unit = ShellValue(
        QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE tund_unidade_pk = 1"));
    auto form = openForm();
    EXPECT_TRUE(form->FDefaultButton->isVisible());
    type(form->EDT_TIPO_SELECAO_SETOR, QStringLiteral("S"));
    type(form->EDT_SETOR, QStringLiteral("7"));
    // Leaving the edit with Tab is what turns the typed code into a selected sector. The assertion
    // below stops the test if that failed, as the report needs a chosen sector.
    Zemora::guarded([&] {
        QTest::keyClick(form->EDT_SETOR, Qt::Key_Tab);
        return true;
    });
    ASSERT_EQ(form->DBS_SETOR->GetRecordCount(), 1) << texts().join(QLatin1Char('|')).toStdString();
    form->EDT_IMPRIME_RESUMO->SetText(QStringLiteral("S"));
    const QList<QStringList> printed = pages(run(*form));

    const QString dashes(132, QLatin1Char('-'));
    const QString header = QStringLiteral(
        "Codigo  Nome                            Dt Cad    Dt Expira  Senha Expira  Alt. Senha  "
        "Env. Mens.  Default");
    const auto top = [&](int page) {
        return QStringList{dashes,
                           centred(unit +
                                   QStringLiteral(" - RELATORIO DE CONFERENCIA DO CADASTRO "
                                                  "DE USUARIOS - DATA: 10/12/2026  HORA: "
                                                  "17:52:14  PAGINA: ") +
                                   QString::number(page)),
                           centred(QStringLiteral("Ordem: Por Nome")), dashes};
    };
    // The columns are those of `header`: Nome at 8, Dt Cad at 40, Dt Expira at 50, Senha Expira at
    // 61, Alt. Senha at 75, Env. Mens. at 87, Default at 99. A three-digit code starts at 3 so
    // that it ends under the last letter of Codigo.
    const QString bruno =
        at({{3, "721"}, {8, "BRUNO"}, {40, "01/02/2026"}, {61, "Nao"}, {75, "Sim"}, {87, "Nao"}});
    const QString carla =
        at({{3, "722"}, {8, "CARLA"}, {40, "01/02/2026"}, {61, "Nao"}, {75, "Sim"}, {87, "Nao"}});
    // The text at column 108 stands to the right of the last heading and is expected in the
    // summary, not in the listing.
    const auto ana = [](bool admin) {
        return at({{3, "720"},
                   {8, "ANA ADMINISTRADORA"},
                   {40, "05/01/2026"},
                   {50, "30/06/2026"},
                   {61, "Sim"},
                   {75, "Nao"},
                   {87, "Sim"},
                   {99, "Nao"},
                   {108, admin ? "Sim" : ""}});
    };
    QStringList first = top(1);
    // Two groups share the page, one for each owner. The unit and sector lines are not repeated
    // for the second group.
    first << centred(QStringLiteral("Unidade: ") + unit)
          << QStringLiteral("Setor:........ CONFERENCIA")
          << QStringLiteral("Administrador: ANA ADMINISTRADORA") << QString() << header << dashes
          << bruno << carla << QString() << dashes << QStringLiteral("Administrador: USUARIO 999")
          << QString() << header << dashes << ana(false);
    // The summary starts on its own page and shows 720 alone, the one user of the sector seeded
    // with tsys_admin = 'S', under his owner as supervisor.
    QStringList second = top(2);
    second << centred(QStringLiteral("Unidade: ") + unit) << dashes
           << centred(QStringLiteral("***          ADMINISTRADORES          ***"))
           << centred(QStringLiteral("SUPERVISOR: USUARIO 999")) << dashes << header << dashes
           << ana(true) << QString() << QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-'));
    // Must stop the test on failure, because at(0) and at(1) below require both pages to exist.
    ASSERT_EQ(printed.size(), 2) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(printed.at(0).join(QLatin1Char('\n')).toStdString(),
              first.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(printed.at(1).join(QLatin1Char('\n')).toStdString(),
              second.join(QLatin1Char('\n')).toStdString());
}
