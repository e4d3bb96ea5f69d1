/*
 * Runs the service's executable as a real process and judges it from outside. Each Daemon test
 * works on a copy in a temporary folder, with the INI file beside it. Some start it as a service,
 * watch its thread names, its log files, the databases and PostgreSQL's lock views, and stop it
 * with SIGTERM; others run its command line, with the unit folder redirected by an environment
 * variable. The last test calls the install routine directly, to try many folder names. The
 * central database is shared between tests, so those that fill it also have to cope with what
 * earlier ones left.
 */
#include "sap_service/serviceversion.h"
#include "sap_service/srvinterfacesap.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <set>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

// The daemon copied into a folder of its own, beside its INI file.
class Daemon : public ::testing::Test
{
protected:
    // A private copy gives the test a folder whose INI, Log and owner it can change without
    // touching the built executable.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_exe = m_dir.path() + "/ZemoraInterfaceSAP";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZEMORA_SAP_EXE), m_exe));
        // Store rows left in the shared database by an earlier test would give this daemon stores
        // the test did not set up.
        sqlCentral(QStringLiteral("DELETE FROM tloja_sap"));
    }
    // Runs after a failed ASSERT too, when the daemon may still be up. It is killed outright,
    // since a clean stop is what pararEEsperar() checks.
    void TearDown() override
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished();
        }
    }

    void iniciar(const QString &ini)
    {
        escreverArquivo(m_dir.path() + "/ParametrosSistema.ini", ini.toUtf8());
        iniciarComOQueHa();
    }
    // Starts the daemon with whatever stands in its folder under the INI's name.
    void iniciarComOQueHa()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMORA_SAP_TIMINGS"), QStringLiteral("100,200,50,300"));
        m_proc.setProcessEnvironment(env);
        // Standard error joins standard output, so the readAll() in the failure messages shows
        // both.
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.start(m_exe, {});
        // A failed ASSERT in a helper returns from the helper alone; the calling test goes on to
        // its next line.
        ASSERT_TRUE(m_proc.waitForStarted());
    }
    // Linux lists a process's threads as folders under /proc/<pid>/task, with the name of each in
    // its "comm" file. The kernel keeps 15 characters of a name, which "CadastroUsuario" fills
    // exactly. A thread that ends between the listing and the read adds an empty name, and threads
    // of equal name count once.
    std::set<QString> nomesThreads() const
    {
        std::set<QString> nomes;
        const QString task = QStringLiteral("/proc/%1/task").arg(m_proc.processId());
        for (const QString &t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            nomes.insert(QString::fromUtf8(lerArquivo(task + u'/' + t + "/comm").trimmed()));
        return nomes;
    }
    // SIGTERM, then the time until the process ended with exit code 0.
    void pararEEsperar(int limiteMs)
    {
        ::kill(pid_t(m_proc.processId()), SIGTERM);
        // The wait covers the whole shutdown, so `limiteMs` is the longest a blocked or pausing
        // worker may hold it up.
        ASSERT_TRUE(m_proc.waitForFinished(limiteMs)) << "no clean stop";
        // A process ended by the signal's default action would report CrashExit. NormalExit with
        // code 0 means that the daemon handled SIGTERM and left by itself.
        EXPECT_EQ(m_proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_proc.exitCode(), 0) << m_proc.readAll().toStdString();
    }

    QTemporaryDir m_dir;
    QString m_exe;
    QProcess m_proc;
};

} // namespace

// Intervals of 86400 seconds leave the workers pausing for a day after their first pass, so a stop
// within five seconds shows that the pause itself can be interrupted.
TEST_F(Daemon, RunsNamedWorkersAndStopsOnSigtermWhileTheyPauseForADay)
{
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, ativa_reducaoz, assinatura) "
        "VALUES (1021, 21, 'S', 'a'), (1030, 30, 'S', 'b')"));
    iniciar(secaoOracle() +
            "[Loja]\nAtivaTransacao=1\nAtivaReducaoZ=1\nIntervaloReducaoZ=86400\n"
            "IntervaloTransacao=86400\n[Centralizador]\nIntervaloReducaoZRFC=86400\n"
            "IntervaloCadastroUsuario=86400\n");
    // The store workers carry the store's loja_sap_pk in their names: store 1021 gives Tran1021
    // and RedZ1021. The two RFC and user workers and the service's thread exist once, whatever the
    // number of stores.
    const std::set<QString> esperados{
        QStringLiteral("Tran1021"),     QStringLiteral("RedZ1021"),
        QStringLiteral("Tran1030"),     QStringLiteral("RedZ1030"),
        QStringLiteral("ReducaoZRFC"),  QStringLiteral("CadastroUsuario"),
        QStringLiteral("ThreadServico")};
    std::set<QString> nomes;
    // The result is not checked here: `nomes` keeps the last listing, and the loop below names
    // every thread that did not appear. std::includes needs both ranges sorted, which std::set
    // gives, and lets the process have further threads.
    aguardar(
        [&] {
            nomes = nomesThreads();
            return std::includes(nomes.begin(), nomes.end(), esperados.begin(), esperados.end());
        },
        30000);
    for (const QString &n : esperados)
        EXPECT_TRUE(nomes.count(n)) << n.toStdString();
    pararEEsperar(5000);
    // No log file at all means that nothing was logged during start, passes or stop.
    EXPECT_TRUE(arquivosLog(m_dir.path()).isEmpty()) << logCompleto(m_dir.path()).toStdString();
}

TEST_F(Daemon, SigtermEndsAReloadBlockedInTheCentralDatabase)
{
    iniciar(secaoOracle());
    // The lock below must not be taken before the service's thread runs, because the test is about
    // a later reload, not about the start.
    ASSERT_TRUE(
        aguardar([&] { return nomesThreads().count(QStringLiteral("ThreadServico")); }, 30000));
    // Another session holds the store table: the next reload blocks in its query.
    QSqlDatabase bloqueio = CentralDb::instance().open(QStringLiteral("bloqueio"));
    // Set up before the first ASSERT that could leave the test early. The order matters: the
    // rollback frees the table, the assignment drops the last handle, and then the connection can
    // be removed.
    const auto liberar = qScopeGuard([&] {
        bloqueio.rollback();
        bloqueio = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bloqueio"));
    });
    ASSERT_TRUE(bloqueio.transaction());
    // LOCK TABLE without a mode takes ACCESS EXCLUSIVE, which makes even a plain SELECT of another
    // session wait.
    ASSERT_TRUE(QSqlQuery(bloqueio).exec(QStringLiteral("LOCK TABLE tloja_sap")));
    const bool esperando = aguardar(
        [&] {
            // PostgreSQL shows a session's query text to its own role or to a privileged one, so
            // the question is asked as the service's role. This query holds the searched text
            // itself, but it is not waiting for a lock and so does not count.
            return TestRoles::psqlAsServico(
                       QStringLiteral(
                           "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                           "AND query LIKE '%TLOJA_SAP%'"))
                       .trimmed() == "1";
        },
        30000);
    EXPECT_TRUE(esperando);
    // The table is still locked here, since the guard runs when the test returns. The stop
    // therefore cannot rely on the blocked query finishing.
    pararEEsperar(5000);
}

TEST_F(Daemon, InstallAndUninstallWriteAndRemoveTheUnitNamedAfterTheService)
{
    escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                    "[Centralizador]\nNomeServico=Filial2\n");
    const QString unidades = m_dir.path() + "/units";
    QDir().mkpath(unidades);
    // Points the install at a folder of the test instead of the machine's own unit folder.
    const QStringList env{QStringLiteral("ZEMORA_SAP_UNIT_DIR=") + unidades};
    QByteArray out;
    // The account is named because the test may run as root, and a folder owned by root is refused
    // without USER=root.
    ASSERT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("INSTALL"), QStringLiteral("USER=root")},
                                  {}, &out, env),
              0)
        << out.toStdString();
    // The unit's name is the fixed prefix "srvInterfaceSAP_", the INI's NomeServico and
    // ".service".
    const QString arquivo = unidades + "/srvInterfaceSAP_Filial2.service";
    EXPECT_TRUE(out.contains("srvInterfaceSAP_Filial2")) << out.toStdString();
    const QByteArray unidade = lerArquivo(arquivo);
    EXPECT_TRUE(unidade.contains("Description=Zemora Sistemas - Interface SAP Filial2\n"));
    EXPECT_TRUE(unidade.contains(("ExecStart=" + m_exe + "\n").toUtf8())) << unidade.toStdString();
    EXPECT_TRUE(unidade.contains("Type=simple\n"));

    // Uses another spelling of the switch, a slash and lower case, and SILENT, which must leave
    // the output empty.
    ASSERT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("/uninstall"), QStringLiteral("SILENT")},
                                  {}, &out, env),
              0);
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    EXPECT_FALSE(QFile::exists(arquivo));
}

// INSTALL prepares the Log folder for the service's account while running as root. Each case
// plants something else under that name and expects a refusal that leaves both the planted entry
// and a link's target as they were.
TEST_F(Daemon, InstallRefusesALogThatIsALinkAFileOrAnotherAccountsFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of other accounts need root";
    const passwd *pw = ::getpwnam("daemon");
    ASSERT_NE(pw, nullptr);
    // The ids are copied at once because getpwnam() may reuse its static record, and the next call
    // would overwrite what `pw` points to.
    const uid_t conta = pw->pw_uid;
    const gid_t grupo = pw->pw_gid;
    const passwd *outra = ::getpwnam("nobody");
    ASSERT_NE(outra, nullptr);
    const uid_t outraConta = outra->pw_uid;
    // With no USER= argument the install takes the owner of this folder as the account, here
    // "daemon".
    ASSERT_EQ(::chown(QFile::encodeName(m_dir.path()).constData(), conta, grupo), 0);
    escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                    "[Centralizador]\nNomeServico=Filial5\n");
    const QString unidades = m_dir.path() + "/units";
    QDir().mkpath(unidades);
    const QStringList env{QStringLiteral("ZEMORA_SAP_UNIT_DIR=") + unidades};
    const QString arquivo = unidades + "/srvInterfaceSAP_Filial5.service";
    // A folder of root that the service's account would like to own.
    QTemporaryDir alvo;
    ASSERT_TRUE(alvo.isValid());
    const QByteArray alvoNome = QFile::encodeName(alvo.path());
    const QString log = m_dir.path() + "/Log";
    const QByteArray logNome = QFile::encodeName(log);
    // lstat() reports a link itself and not its target. An entry that cannot be read gives
    // uid_t(-1), which matches neither root nor the accounts used here.
    const auto dono = [](const QByteArray &caminho) {
        struct stat st = {};
        return ::lstat(caminho.constData(), &st) == 0 ? st.st_uid : uid_t(-1);
    };

    struct Caso
    {
        const char *plantado;
        std::function<void()> plantar;
        const char *mensagem;
    };
    const Caso casos[] = {
        {"a link to a folder of root",
         [&] { ASSERT_EQ(::symlink(alvoNome.constData(), logNome.constData()), 0); },
         "não é uma pasta"},
        {"a dangling link",
         [&] {
             // The target does not exist, so a folder creation that followed the link would make
             // "nova" inside root's folder. The check below looks for it.
             ASSERT_EQ(::symlink(QByteArray(alvoNome + "/nova").constData(), logNome.constData()),
                       0);
         },
         "não é uma pasta"},
        {"a file", [&] { escreverArquivo(log, "arquivo"); }, "não é uma pasta"},
        {"a folder of another account",
         [&] {
             ASSERT_TRUE(QDir().mkdir(log));
             ASSERT_EQ(::chown(logNome.constData(), outraConta, grupo), 0);
         },
         "pertence a outra conta"},
    };
    // Before planting, the loop clears the name with unlink() for a link or file and rmdir() for a
    // folder; the call that does not fit simply fails.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.plantado);
        ::unlink(logNome.constData());
        ::rmdir(logNome.constData());
        c.plantar();
        // The entry's state before the install. An equal inode afterwards shows that it was not
        // removed and created again, and equal owner and mode that it was not changed in place.
        struct stat antes = {};
        ASSERT_EQ(::lstat(logNome.constData(), &antes), 0);
        QByteArray out;
        EXPECT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("INSTALL")}, {}, &out, env), 1);
        EXPECT_TRUE(out.contains(c.mensagem)) << out.toStdString();
        // The message has to name the offending path as well as the reason.
        EXPECT_TRUE(out.contains(logNome)) << out.toStdString();
        EXPECT_FALSE(QFile::exists(arquivo)) << "a unit was written";
        // Nothing changed: the link's target stays root's, the name keeps what was planted.
        EXPECT_EQ(dono(alvoNome), 0u);
        EXPECT_FALSE(QFileInfo::exists(alvo.path() + "/nova"));
        struct stat depois = {};
        ASSERT_EQ(::lstat(logNome.constData(), &depois), 0);
        EXPECT_EQ(depois.st_ino, antes.st_ino);
        EXPECT_EQ(depois.st_uid, antes.st_uid);
        EXPECT_EQ(depois.st_mode, antes.st_mode);
    }

    // A folder of root under that name is the account's after the install.
    ASSERT_EQ(::rmdir(logNome.constData()), 0); // the last case's folder
    ASSERT_TRUE(QDir().mkdir(log));
    // The test runs as root, so the new folder is root's. This makes the change of owner below the
    // work of the install.
    ASSERT_EQ(dono(logNome), 0u);
    QByteArray out;
    ASSERT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("INSTALL")}, {}, &out, env), 0)
        << out.toStdString();
    EXPECT_EQ(dono(logNome), conta);
    // The line breaks on both sides make this a match of the whole line, so "User=daemon2" would
    // not pass.
    EXPECT_TRUE(lerArquivo(arquivo).contains("\nUser=daemon\n"));
}

TEST_F(Daemon, InstallAndUninstallRefuseANameThatMakesNoUnitBeforeTouchingAnyFile)
{
    // What `systemctl edit` leaves beside a unit, a unit of another service, and a file outside
    // the unit folder.
    const QString unidades = m_dir.path() + "/units";
    ASSERT_TRUE(QDir().mkpath(unidades + "/srvInterfaceSAP_Demo.service.d"));
    ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/outside"));
    escreverArquivo(unidades + "/victim.service", "[Unit]\nDescription=victim\n");
    escreverArquivo(m_dir.path() + "/outside/x.service", "fora");
    // Takes names and contents in one value for comparison. Hidden entries are listed too, so a
    // temporary file left behind would show, and the listing of the test's folder would reveal a
    // new Log folder.
    const auto estado = [&]() -> QByteArray {
        QByteArray tudo;
        for (const QString &pasta :
             QStringList{unidades, unidades + "/srvInterfaceSAP_Demo.service.d",
                         m_dir.path() + "/outside", m_dir.path()})
            tudo += QDir(pasta)
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                        .join(u' ')
                        .toUtf8() +
                    '\n';
        return tudo + lerArquivo(unidades + "/victim.service") +
               lerArquivo(m_dir.path() + "/outside/x.service");
    };
    const QStringList env{QStringLiteral("ZEMORA_SAP_UNIT_DIR=") + unidades};
    // The folder made above gives the first name its meaning:
    // "srvInterfaceSAP_Demo.service.d/../victim.service" resolves to the existing victim.service.
    // The second climbs one level more and reaches outside/x.service. The rest hold characters or
    // forms that the install must turn down, among them an empty name, a template without an
    // instance ("Modelo@") and two "@" signs.
    const char *const recusados[] = {"Demo.service.d/../victim",
                                     "Demo.service.d/../../outside/x",
                                     "../../outside/x",
                                     "..",
                                     "Produção",
                                     "Loja Centro",
                                     "a/b",
                                     "",
                                     "Modelo@",
                                     "a@b@c",
                                     "x;y",
                                     "Loja\\"};
    for (const char *nome : recusados) {
        SCOPED_TRACE(nome);
        escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                        QByteArray("[Centralizador]\nNomeServico=") + nome + "\n");
        // Taken after the INI is written, so that a difference can come from the two commands
        // alone.
        const QByteArray antes = estado();
        // UNINSTALL is tried with the same names as INSTALL, since it would delete the path that
        // INSTALL would write.
        for (const QStringList &args :
             {QStringList{QStringLiteral("INSTALL"), QStringLiteral("USER=root")},
              QStringList{QStringLiteral("UNINSTALL")}}) {
            QByteArray out;
            EXPECT_EQ(TestEnv::runProcess(m_exe, args, {}, &out, env), 1) << out.toStdString();
            EXPECT_TRUE(out.contains("não forma um nome de unidade")) << out.toStdString();
            EXPECT_EQ(estado(), antes) << args.join(u' ').toStdString();
        }
    }

    // Names systemd loads: the unit is written under exactly that name and removed again.
    // The longest: "srvInterfaceSAP_" + 231 + ".service" is a name's 255 bytes.
    for (const QByteArray &nome :
         {QByteArray("Filial-2"), QByteArray("Loja_3.Centro"), QByteArray("a:b"),
          QByteArray("x\\x2dy"), QByteArray("Loja@1"), QByteArray(231, 'L')}) {
        // The C++ literal "x\\x2dy" is the text x\x2dy, a hyphen in systemd's escaping; the
        // backslash must reach the file name unchanged.
        SCOPED_TRACE(nome.toStdString());
        escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                        QByteArray("[Centralizador]\nNomeServico=") + nome + "\n");
        const QString arquivo =
            unidades + "/srvInterfaceSAP_" + QString::fromUtf8(nome) + ".service";
        QByteArray out;
        ASSERT_EQ(TestEnv::runProcess(m_exe,
                                      {QStringLiteral("INSTALL"), QStringLiteral("USER=root")}, {},
                                      &out, env),
                  0)
            << out.toStdString();
        // The unit must be a regular file under the exact name, with nothing decoded or replaced
        // in it.
        EXPECT_TRUE(QFileInfo(arquivo).isFile());
        ASSERT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("UNINSTALL")}, {}, &out, env), 0)
            << out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(arquivo));
    }
}

// The unit's name is first a link to another file, then a folder. A link is replaced or removed as
// a name and its target keeps its content; a folder makes both commands fail.
TEST_F(Daemon, InstallReplacesAndUninstallRemovesTheUnitNameNeverWhatALinkThereNames)
{
    escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                    "[Centralizador]\nNomeServico=Filial6\n");
    const QString unidades = m_dir.path() + "/units";
    ASSERT_TRUE(QDir().mkpath(unidades));
    const QString alvo = m_dir.path() + "/alvo.service";
    escreverArquivo(alvo, "alvo");
    const QString arquivo = unidades + "/srvInterfaceSAP_Filial6.service";
    const QStringList env{QStringLiteral("ZEMORA_SAP_UNIT_DIR=") + unidades};
    const QStringList instalar{QStringLiteral("INSTALL"), QStringLiteral("USER=root")};
    QByteArray out;

    ASSERT_TRUE(QFile::link(alvo, arquivo));
    ASSERT_EQ(TestEnv::runProcess(m_exe, instalar, {}, &out, env), 0) << out.toStdString();
    // isSymLink() looks at the entry itself, so this tells a fresh file from one written through
    // the link.
    EXPECT_FALSE(QFileInfo(arquivo).isSymLink());
    EXPECT_TRUE(lerArquivo(arquivo).startsWith("[Unit]\n"));
    // Opening the link for writing would have put the unit's text into this file.
    EXPECT_EQ(lerArquivo(alvo), QByteArray("alvo"));
    // Nothing but the unit is left in the folder.
    EXPECT_EQ(QDir(unidades).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("srvInterfaceSAP_Filial6.service")});

    // The unit that INSTALL wrote gives way to a new link, so that UNINSTALL meets a link as well.
    ASSERT_TRUE(QFile::remove(arquivo));
    ASSERT_TRUE(QFile::link(alvo, arquivo));
    ASSERT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("UNINSTALL")}, {}, &out, env), 0)
        << out.toStdString();
    // QFile::exists() would follow a link and could not tell whether the link itself is gone;
    // isSymLink() can.
    EXPECT_FALSE(QFileInfo(arquivo).isSymLink());
    EXPECT_EQ(lerArquivo(alvo), QByteArray("alvo"));

    // A folder under the unit's name is neither replaced nor removed.
    ASSERT_TRUE(QDir().mkpath(arquivo + "/dentro"));
    EXPECT_EQ(TestEnv::runProcess(m_exe, instalar, {}, &out, env), 1) << out.toStdString();
    EXPECT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("UNINSTALL")}, {}, &out, env), 1)
        << out.toStdString();
    // The inner folder would be lost if either command had removed the tree under the unit's name.
    EXPECT_TRUE(QFileInfo::exists(arquivo + "/dentro"));
    EXPECT_EQ(QDir(unidades).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("srvInterfaceSAP_Filial6.service")});
}

// Three things take the INI's place in turn: a FIFO, a folder and a file far over the size limit.
// Both commands must refuse them with a message and write nothing, and the service must still
// start and log the reason.
TEST_F(Daemon, AnIniThatIsNoRegularFileIsRefusedAtOnce)
{
    const QString ini = m_dir.path() + "/ParametrosSistema.ini";
    const QString unidades = m_dir.path() + "/units";
    ASSERT_TRUE(QDir().mkpath(unidades));
    const QStringList env{QStringLiteral("ZEMORA_SAP_UNIT_DIR=") + unidades};
    // Opening a FIFO for reading blocks until some process opens it for writing, and here none
    // does.
    const auto fifo = [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0644), 0); };
    const auto pasta = [&] { ASSERT_TRUE(QDir().mkdir(ini)); };
    // 100 MB of line breaks after a valid name.
    const auto grande = [&] {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Centralizador]\nNomeServico=Grande\n");
        // One block is 1048576 bytes, as much as the limit the message names, and a hundred are
        // written. The valid name stands first, so a reader that stopped there would have accepted
        // the file.
        const QByteArray linhas(1024 * 1024, '\n');
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(f.write(linhas), linhas.size());
    };
    for (const std::function<void()> &plantar :
         std::initializer_list<std::function<void()>>{fifo, pasta, grande}) {
        ::unlink(QFile::encodeName(ini).constData());
        ::rmdir(QFile::encodeName(ini).constData());
        plantar();
        SCOPED_TRACE(QFileInfo(ini).isFile() ? "oversized" : "not a regular file");
        for (const QStringList &args :
             {QStringList{QStringLiteral("INSTALL"), QStringLiteral("USER=root")},
              QStringList{QStringLiteral("UNINSTALL")}}) {
            // A read that waits for a writer is ended by `timeout` (exit 124).
            QByteArray out;
            // Exit code 1 is the program's own refusal, which tells it apart from the 124 of a run
            // that hung for 30 seconds.
            EXPECT_EQ(TestEnv::runProcess(QStringLiteral("timeout"),
                                          QStringList{QStringLiteral("30"), m_exe} + args, {}, &out,
                                          env),
                      1)
                << out.toStdString();
            // The loop serves all three cases: the FIFO and the folder lead to the first message,
            // the oversized file to the second.
            EXPECT_TRUE(out.contains("não é um arquivo comum") ||
                        out.contains("arquivo maior que 1048576 bytes, não é lido"))
                << out.toStdString();
            EXPECT_TRUE(out.contains(QFile::encodeName(ini))) << out.toStdString();
        }
        EXPECT_TRUE(QDir(unidades).isEmpty());
        // The refusal must come before the Log folder is prepared.
        EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/Log"));
    }

    // The service itself starts, says why in its log, and stops on SIGTERM.
    ::unlink(QFile::encodeName(ini).constData());
    fifo();
    // iniciar() would try to write INI text into the FIFO, and that open would block for want of a
    // reader.
    iniciarComOQueHa();
    EXPECT_TRUE(aguardar(
        [&] { return logCompleto(m_dir.path()).contains("não é um arquivo comum"); }, 30000))
        << logCompleto(m_dir.path()).toStdString();
    pararEEsperar(10000);
}

// The INSTALL run leaves the unit that the UNINSTALL run after it removes, so the order of the
// inner loop matters. Both signals go through the same pair.
TEST_F(Daemon, SigintAndSigtermEndInstallAndUninstall)
{
    escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                    "[Centralizador]\nNomeServico=Filial7\n");
    const QString unidades = m_dir.path() + "/units";
    ASSERT_TRUE(QDir().mkpath(unidades));
    const QString arquivo = unidades + "/srvInterfaceSAP_Filial7.service";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEMORA_SAP_UNIT_DIR"), unidades);
    for (const int sinal : {SIGINT, SIGTERM}) {
        for (const bool instalar : {true, false}) {
            SCOPED_TRACE(std::string(instalar ? "INSTALL " : "UNINSTALL ") + strsignal(sinal));
            // Its output goes to a full pipe: the process is held in its last write once the
            // unit is written or removed.
            int tubo[2];
            // Non-blocking, so that filling the pipe ends with an error instead of hanging the
            // test. Close-on-exec keeps the child from inheriting the two descriptors beside its
            // standard output.
            ASSERT_EQ(::pipe2(tubo, O_NONBLOCK | O_CLOEXEC), 0);
            const auto fechar = qScopeGuard([&] {
                ::close(tubo[0]);
                ::close(tubo[1]);
            });
            const QByteArray bloco(4096, 'x');
            while (::write(tubo[1], bloco.constData(), size_t(bloco.size())) > 0) {
            }
            // The flag belongs to the open pipe and not to the descriptor, so the child's copy
            // shares it. Without clearing it, the child's write would fail at once instead of
            // waiting.
            ASSERT_EQ(::fcntl(tubo[1], F_SETFL, 0), 0);
            QProcess p;
            p.setProcessEnvironment(env);
            const int saida = tubo[1];
            // Runs in the child between fork and exec. The copy that dup2() makes does not carry
            // close-on-exec, so it survives as standard output of the started program.
            p.setChildProcessModifier([saida] { ::dup2(saida, STDOUT_FILENO); });
            p.start(m_exe, instalar
                               ? QStringList{QStringLiteral("INSTALL"), QStringLiteral("USER=root")}
                               : QStringList{QStringLiteral("UNINSTALL")});
            ASSERT_TRUE(p.waitForStarted());
            // Declared after the guard that closes the pipe, so it runs before it: a process still
            // held is killed while the pipe is open and full.
            const auto matar = qScopeGuard([&] {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished();
                }
            });
            // INSTALL is followed until the unit exists, UNINSTALL until it is gone. From then on
            // the process has done its work on the file and is held by its output.
            EXPECT_TRUE(aguardar([&] { return QFileInfo::exists(arquivo) == instalar; }, 30000));
            ::kill(pid_t(p.processId()), sinal);
            EXPECT_TRUE(p.waitForFinished(30000)) << "the signal did not end it";
            // CrashExit means that the signal's default action ended the process, which a handler
            // merely setting a flag would not allow during the blocked write.
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        }
    }
}

// Stops the daemon at the point where the central database has sales that the store does not yet
// flag as copied. A trigger holds the insert of sale 6 at a gate, the process is killed there, and
// a second run must finish the work without doubling the first five sales.
TEST_F(Daemon, KilledBetweenCentralCommitsAndTheirStoreFlagsARestartCopiesEachSaleOnceAndFlagsAll)
{
    // Counts over a connection of its own, so it sees committed rows alone. Output that is no
    // number gives 0.
    const auto contar = [](const QString &sql) {
        QByteArray out;
        TestEnv::runProcess(QStringLiteral("psql"),
                            {QStringLiteral("-h"), TestEnv::pgHost(), QStringLiteral("-p"),
                             QString::number(TestEnv::pgPort()), QStringLiteral("-U"),
                             TestEnv::pgUser(), QStringLiteral("-d"),
                             conexaoOracle().InstanceOracle, QStringLiteral("-Atc"), sql},
                            {}, &out, {QStringLiteral("PGPASSWORD=") + TestEnv::pgPassword()});
        return out.trimmed().toInt();
    };
    StoreDb loja;
    QVector<VendaLoja> vendas;
    // Ten sales, numbered 1 to 10. The sixth is the one the trigger stops, which leaves five
    // before it and four behind it.
    for (int n = 1; n <= 10; ++n)
        vendas.append(VendaLoja::cupom(n, 5));
    VendaLoja::gravar(loja, vendas);
    limparVendasCentrais();
    // The trigger asks for the gate's key just when the row's number is 6. As a transaction-level
    // lock it needs no unlock: it goes when the insert's transaction ends.
    sqlCentral(
        QStringLiteral(
            "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, "
            "tipo_extracao, assinatura) VALUES (1021, 21, '%1', 'S', 'F', 'a'); "
            "CREATE OR REPLACE FUNCTION f_teste_kill() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN IF NEW.numero_transacao_uk = 6 THEN PERFORM pg_advisory_xact_lock(4304); "
            "END IF; RETURN NEW; END $$; "
            "CREATE TRIGGER tr_teste_kill BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE "
            "FUNCTION f_teste_kill()")
            .arg(loja.connectionString()));
    // Sale 6's insert waits at a gate this test holds.
    auto portao = std::make_unique<Portao>(4304);
    // Covers an early exit at any point below. Sessions waiting at the gate are ended first,
    // because an insert let through could still hold ttransacao and make the DROP TRIGGER wait.
    // `portao` may already be empty, and the trigger already dropped.
    const auto limpar = qScopeGuard([&] {
        for (qint64 pid : portao ? portao->esperando() : QList<qint64>())
            TestRoles::psqlAsServico(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        portao.reset();
        sqlCentral(QStringLiteral(
            "DROP TRIGGER IF EXISTS tr_teste_kill ON ttransacao; DELETE FROM tloja_sap"));
    });
    const QString ini = secaoOracle() + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n";
    iniciar(ini);
    // Sales 1 to 5 committed centrally, sale 6 held in its insert: their flags wait for the batch.
    ASSERT_TRUE(aguardar(
        [&] {
            // Five visible rows are five commits, and one waiter at the gate is the insert of sale
            // 6. Both must hold, or the kill would fall at some other moment.
            return contar(QStringLiteral("SELECT count(*) FROM ttransacao")) == 5 &&
                   portao->esperando().size() == 1;
        },
        20000))
        << contar(QStringLiteral("SELECT count(*) FROM ttransacao")) << " copied\n"
        << m_proc.readAll().toStdString() << logCompleto(m_dir.path()).toStdString();
    QSqlDatabase db = loja.open(QStringLiteral("verificacao_kill"));
    // Joins the flags in order of sale number, one letter for each sale, so a failure shows which
    // sale differs.
    const auto flags = [&] {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT LIST(TPED_INTEGRADO) FROM (SELECT TPED_INTEGRADO FROM "
                              "TPED_PEDIDO_VENDA ORDER BY TPED_NUMERO_PEDIDO_PK)"));
        return q.next() ? q.value(0).toString() : QString();
    };
    // Proves the state the test needs: five sales are in the central database, yet none of the ten
    // is flagged in the store.
    EXPECT_EQ(flags(), QStringLiteral("N,N,N,N,N,N,N,N,N,N"));
    // SIGKILL cannot be handled, so the daemon has no chance to write the flags or to roll back.
    m_proc.kill();
    ASSERT_TRUE(m_proc.waitForFinished(60000));
    // The dead daemon's held insert ends with its backend; the gate opens.
    for (qint64 pid : portao->esperando()) {
        // A backend waiting for a lock does not notice that its client died, so it must be ended
        // by hand. The service's role may end its own sessions.
        TestRoles::psqlAsServico(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        // pg_terminate_backend() just sends a signal. The gate is opened after the backend has
        // gone, so that the old insert cannot slip through.
        EXPECT_TRUE(aguardar([&] { return !backendVivo(pid); }, 30000));
    }
    portao.reset();
    // Without this, the second run would still call the trigger for sale 6.
    sqlCentral(QStringLiteral("DROP TRIGGER tr_teste_kill ON ttransacao"));
    iniciar(ini);
    // Flags for sales 1 to 5 show that the restart recognised them as copied; the others are
    // copied in this run.
    EXPECT_TRUE(aguardar([&] { return flags() == QStringLiteral("S,S,S,S,S,S,S,S,S,S"); }, 20000))
        << flags().toStdString();
    pararEEsperar(10000);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM ttransacao")), 10);
    // Ten rows and ten different numbers together rule out both a lost sale and a doubled one;
    // either count alone would not.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(DISTINCT numero_transacao_uk) FROM ttransacao")),
              10);
    // Each sale made here has one item, so an item copied twice or left out would change this
    // count.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM ttransacao_item")), 10);
    EXPECT_FALSE(logCompleto(m_dir.path()).contains("Erro")) << logCompleto(m_dir.path()).data();
}

// Arguments that ask for information end with code 0, and those the program cannot use end with
// code 2 and the usage text. In neither case may a service be left running.
TEST_F(Daemon, VersionHelpAndUnknownArgumentsPrintAndExitWithoutStartingTheService)
{
    struct Caso
    {
        QStringList args;
        int codigo;
        QByteArray texto;
    };
    const Caso casos[] = {
        {{QStringLiteral("--version")}, 0, "ZemoraInterfaceSAP " + serviceFileVersion().toUtf8()},
        {{QStringLiteral("--help")}, 0, "Uso: ZemoraInterfaceSAP"},
        {{QStringLiteral("--verbose")}, 2, "Uso: ZemoraInterfaceSAP"},
        {{QStringLiteral("SILENT"), QStringLiteral("extra")}, 2, "Uso: ZemoraInterfaceSAP"},
        {{QStringLiteral("USER=root")}, 2, "Uso: ZemoraInterfaceSAP"}, // only with INSTALL
    };
    for (const Caso &c : casos) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_exe, c.args);
        // A service started by mistake runs until stopped: a generous bound catches it.
        const bool terminou = p.waitForFinished(30000);
        // The process is ended before the ASSERT below, which would leave the test with it still
        // running.
        if (!terminou) {
            p.kill();
            p.waitForFinished();
        }
        const QByteArray out = p.readAll();
        ASSERT_TRUE(terminou) << c.args.join(u' ').toStdString() << " started the service";
        EXPECT_EQ(p.exitCode(), c.codigo)
            << c.args.join(u' ').toStdString() << ": " << out.toStdString();
        EXPECT_TRUE(out.contains(c.texto)) << out.toStdString();
    }
    // The service's Log folder serves as the trace of a start, including one too short to be
    // caught by the wait above.
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/Log")) << "the service ran";
}

TEST_F(Daemon, InstallRunsTheServiceSandboxedAsTheOwnerOfItsFolder)
{
    // As root the folder is given to an ordinary account; otherwise it is the tester's own.
    uid_t dono = ::geteuid();
    if (dono == 0) {
        const passwd *pw = ::getpwnam("daemon");
        ASSERT_NE(pw, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid), 0);
        // The expected owner follows the change, so the checks below hold for both ways of running
        // the test.
        dono = pw->pw_uid;
    }
    const QString conta = QString::fromLocal8Bit(::getpwuid(dono)->pw_name);
    escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                    "[Centralizador]\nNomeServico=Filial3\n");
    const QString unidades = m_dir.path() + "/units";
    QDir().mkpath(unidades);
    const QStringList env{QStringLiteral("ZEMORA_SAP_UNIT_DIR=") + unidades};
    QByteArray out;
    ASSERT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("INSTALL")}, {}, &out, env), 0)
        << out.toStdString();
    const QString arquivo = unidades + "/srvInterfaceSAP_Filial3.service";
    const QByteArray unidade = lerArquivo(arquivo);
    const QByteArray linhas[] = {QByteArray("User=") + conta.toUtf8(),
                                 QByteArray("NoNewPrivileges=yes"),
                                 QByteArray("ProtectSystem=strict"),
                                 QByteArray("ReadWritePaths=") + QFile::encodeName(m_dir.path()) +
                                     QByteArray("/Log"),
                                 QByteArray("PrivateTmp=yes"),
                                 QByteArray("ProtectHome=read-only")};
    // Each setting is looked for between two line breaks, so it must fill its line:
    // "ReadWritePaths=" with a second folder behind the first would not match.
    for (const QByteArray &linha : linhas)
        EXPECT_TRUE(unidade.contains(QByteArray(QByteArray("\n") + linha + "\n")))
            << linha.toStdString() << " in\n"
            << unidade.toStdString();
    // The one folder it may write to is there and the account's.
    const QFileInfo log(m_dir.path() + "/Log");
    EXPECT_TRUE(log.isDir());
    EXPECT_EQ(log.ownerId(), dono);

    // The tool is optional: findExecutable() gives an empty path where it is not installed, and
    // the text checks above then stand alone.
    const QString analise = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (!analise.isEmpty()) {
        // Diagnostics of a unit are lines prefixed with its file's path; the exit code stays 0.
        EXPECT_EQ(TestEnv::runProcess(analise, {QStringLiteral("verify"), arquivo}, {}, &out), 0)
            << out.toStdString();
        EXPECT_FALSE(out.contains(QFile::encodeName(arquivo))) << out.toStdString();
    }
}

TEST_F(Daemon, InstallRefusesRootUnlessNamedAndAnUnknownAccount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder owned by root needs root";
    escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                    "[Centralizador]\nNomeServico=Filial4\n");
    const QString unidades = m_dir.path() + "/units";
    QDir().mkpath(unidades);
    const QStringList env{QStringLiteral("ZEMORA_SAP_UNIT_DIR=") + unidades};
    const QString arquivo = unidades + "/srvInterfaceSAP_Filial4.service";
    QByteArray out;
    // The test's folder belongs to root, as the test does, so the install has no ordinary account
    // to choose. It must refuse and tell the user which argument allows root.
    EXPECT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("INSTALL")}, {}, &out, env), 1);
    EXPECT_TRUE(out.contains("USER=root")) << out.toStdString();
    EXPECT_EQ(TestEnv::runProcess(
                  m_exe, {QStringLiteral("INSTALL"), QStringLiteral("USER=zemora-sem-conta")}, {},
                  &out, env),
              1);
    // One check covers both refusals, since either would have left its unit under this name.
    EXPECT_FALSE(QFile::exists(arquivo));

    // Naming root turns the first refusal into a success; the switch is spelled with a dash and in
    // lower case here.
    ASSERT_EQ(TestEnv::runProcess(m_exe, {QStringLiteral("-install"), QStringLiteral("USER=root")},
                                  {}, &out, env),
              0)
        << out.toStdString();
    EXPECT_TRUE(lerArquivo(arquivo).contains("\nUser=root\n"));
}

// Folders holding what a unit setting reads as syntax: the unit is written with each value as
// systemd reads it back (checked by systemd-analyze where the machine has it, and by reading the
// settings back here), or INSTALL is refused with a message and no unit is written.
TEST(InstallUnit, OddFoldersAreQuotedOrRefused)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    // As root an ordinary account is passed in, otherwise the tester's own, so that no case
    // depends on installing for root.
    const QString conta = ::geteuid() == 0
                              ? QStringLiteral("daemon")
                              : QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString unidades = raiz.path() + QStringLiteral("/units");
    ASSERT_TRUE(QDir().mkpath(unidades));
    const QString arquivo = unidades + QStringLiteral("/srvInterfaceSAP_Odd.service");
    const QString analise = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // The pairs say whether a folder can be expressed in a unit. The name with a line break would,
    // if copied as it is, add a "User=root" line of its own.
    const struct
    {
        const char *pasta;
        bool aceita;
    } casos[] = {
        {"com espaço", true},        {"cem%por%cento", true},
        {"custo$HOME", true},        {"a;b", true},
        {"aspas\"dupla", false},     {"aspa'simples", false},
        {"barra\\invertida", false}, {"tab\tulação", false},
        {"linha\nUser=root", false}, {"espaço no fim ", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.pasta);
        // Removes the unit of the case before; otherwise a refused folder would seem to have
        // written one.
        QFile::remove(arquivo);
        const QString pasta = raiz.path() + u'/' + QString::fromUtf8(c.pasta);
        ASSERT_TRUE(QDir().mkpath(pasta));
        escreverArquivo(pasta + QStringLiteral("/ParametrosSistema.ini"),
                        "[Centralizador]\nNomeServico=Odd\n");
        const QString executavel = pasta + QStringLiteral("/ZemoraInterfaceSAP");
        escreverArquivo(executavel, "#!/bin/sh\n");
        // The unit's ExecStart must name something executable for systemd-analyze to accept it;
        // the script is not run by this test.
        ASSERT_EQ(::chmod(QFile::encodeName(executavel).constData(), 0755), 0);
        QString erro;
        try {
            TsrvInterfaceSAP::instalar(pasta, executavel, unidades, conta);
        } catch (const EServico &e) {
            erro = QString::fromUtf8(e.what());
        }
        if (!c.aceita) {
            // Refusal is recognised by the closing words of the message, which promise that
            // nothing was changed; the next line checks that for the unit.
            EXPECT_TRUE(erro.endsWith(QStringLiteral("Nada foi alterado."))) << erro.toStdString();
            EXPECT_FALSE(QFileInfo::exists(arquivo));
            continue;
        }
        ASSERT_EQ(erro, QString());
        const QString texto = QString::fromUtf8(lerArquivo(arquivo));
        // Each setting once, on a line of its own, and read back as the path it names.
        QMap<QString, QStringList> valores;
        // Splits at the first "=", so a value may hold more of them. Section headings and blank
        // lines have none and are skipped.
        for (const QString &linha : texto.split(u'\n'))
            if (const qsizetype igual = linha.indexOf(u'='); igual > 0)
                valores[linha.left(igual)] << linha.mid(igual + 1);
        // A folder name that broke out of its line could add a setting a second time, and its list
        // would then have two values.
        for (const auto &[chave, lista] : valores.asKeyValueRange())
            EXPECT_EQ(lista.size(), 1) << chave.toStdString();
        // systemd reads "%%" as a plain percent sign: "cem%%por%%cento" in the unit stands for the
        // folder "cem%por%cento".
        const auto especificadores = [](QString v) {
            return v.replace(QLatin1String("%%"), QLatin1String("%"));
        };
        // Reads one word back in the order that undoes its writing: first the quotes, then the
        // backslash escapes, then the doubled percent signs. A "$" is left alone, so "custo$HOME"
        // must stand in the unit as it is.
        const auto palavra = [&](QString v) {
            // Quoted when it holds a blank.
            EXPECT_EQ(v.size() >= 2 && v.front() == u'"' && v.back() == u'"', v.contains(u' '))
                << v.toStdString();
            if (v.contains(u' '))
                v = v.mid(1, v.size() - 2);
            QString lida;
            // A backslash is dropped and the character behind it taken as it is; one at the very
            // end of the word stays.
            for (qsizetype i = 0; i < v.size(); ++i)
                lida += v[i] == u'\\' && i + 1 < v.size() ? v[++i] : v[i];
            return especificadores(lida);
        };
        EXPECT_EQ(palavra(valores.value(QStringLiteral("ExecStart")).value(0)), executavel);
        // This setting takes the rest of its line as one path, so its value is compared without
        // removing quotes: "com espaço" must stand there bare.
        EXPECT_EQ(especificadores(valores.value(QStringLiteral("WorkingDirectory")).value(0)),
                  pasta);
        EXPECT_EQ(palavra(valores.value(QStringLiteral("ReadWritePaths")).value(0)),
                  pasta + QStringLiteral("/Log"));
        EXPECT_EQ(valores.value(QStringLiteral("User")), QStringList{conta});
        if (!analise.isEmpty()) {
            QByteArray out;
            EXPECT_EQ(TestEnv::runProcess(analise, {QStringLiteral("verify"), arquivo}, {}, &out),
                      0)
                << out.toStdString();
            // The tool may report a problem under the file's path or under the unit's name, so
            // neither may appear in its output.
            EXPECT_FALSE(out.contains(QFile::encodeName(arquivo))) << out.toStdString();
            EXPECT_FALSE(out.contains("srvInterfaceSAP_Odd")) << out.toStdString();
        }
    }
}
