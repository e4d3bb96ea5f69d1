/*
 * Tests the kernel's start-up pieces: product data, password list, kernel.ini, message texts and
 * above all Connect, which runs against a real PostgreSQL central database. KernelFixture joins a
 * temporary folder, a session and a kernel set up for that database; each test chooses the user,
 * the password rows and the hint. Rows carry either kRight, which the server accepts, or a wrong
 * password, so the row that connects is known beforehand. The outcome is read back from the
 * server's current_user and from the hint saved in the folder.
 */
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/nmessages.h"
#include "core/kernel/nsecurity.h"
#include "core/kernel/passwordlist.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The client's login role that setup makes (PDVUSER: password required, rights on the central
// schema) and its password, which the shipped password list holds.
const QString kRight = NSecurity::DecryptString(TPasswordList::Parse(TPasswordList::Shipped())
                                                    .ForUser(QStringLiteral("PDVUSER"))
                                                    .value(0)
                                                    .Password);

// Lower case, as the server reports it in current_user; some tests upper-case it to show that the
// kernel accepts either.
QString testRole()
{
    return QStringLiteral("pdvuser");
}

// Returns void because ASSERT_TRUE needs it. A failed open ends this helper alone; the calling
// test goes on and is marked failed.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The data is flushed when f is destroyed on return, so the caller can have the file read at
    // once.
    f.write(data);
}

// A kernel whose properties point at this binary's central database.
struct KernelFixture
{
    // Declared first because the kernel's initialiser uses its path. Members are destroyed in
    // reverse, so the kernel goes before the session it points to, and the folder goes last.
    QTemporaryDir dir;
    TNSession session;
    TNKernel kernel{dir.path()};

    // Sets the connection fields directly and writes no file, so a properties file in the folder
    // can only come from a later save by the kernel. The default hint 0 matches none of the row
    // numbers these tests use.
    explicit KernelFixture(const QString &user, const QList<TPasswordRow> &rows, int hint = 0)
    {
        kernel.SetDataBase(&session);
        TNRemoteConfig &c = kernel.RemoteConfig();
        c.DatabaseHost = TestEnv::pgHost();
        c.SetDatabasePort(TestEnv::pgPort());
        c.DatabaseName = CentralDb::instance().name();
        c.DatabaseUser = user;
        c.SetPasswordHint(hint);
        kernel.ProductInfo.PasswordXML = TPasswordList::Build(rows);
    }
    // Reads the disk through a separate object, not the kernel's own fields; -1 tells that no file
    // was saved.
    int savedHint()
    {
        TNRemoteConfig saved(dir.path());
        return saved.Load() ? saved.GetPasswordHint() : -1;
    }
    // Asks the server itself, which shows both that the main session is open and under which role.
    QString currentUser()
    {
        TNQuery q(&session, QStringLiteral("SELECT current_user AS u"));
        q.Open();
        return q.Fields(0)->AsString();
    }
};

// Encrypts the password, as Connect expects to find it in the list.
TPasswordRow row(int id, const QString &user, const QString &password)
{
    return {id, user, NSecurity::EncryptString(password)};
}

} // namespace

TEST(ProductInfo, RangesUpperCaseAndVersionTexts)
{
    TProductInfo p;
    const struct
    {
        std::function<void()> set;
        const char *message;
    } refused[] = {
        {[&] { p.SetSystemVersion(999); }, "System version must be between [1000] and [999999]"},
        {[&] { p.SetSystemVersion(1000000); },
         "System version must be between [1000] and [999999]"},
        {[&] { p.SetProductVersion(9); }, "Product version must be between [10] and [99]"},
        {[&] { p.SetProductVersion(100); }, "Product version must be between [10] and [99]"},
        {[&] { p.SetSystemName(QStringLiteral("  ")); }, "System name cannot be empty or null"},
        {[&] { p.SetProductName(QString()); }, "Product name cannot be empty or null"},
    };
    // Caught by hand instead of with EXPECT_THROW, so that the exact message can be compared.
    for (const auto &r : refused) {
        try {
            r.set();
            ADD_FAILURE() << r.message;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
    // No setter has succeeded so far: the refused values must not have been stored, which leaves
    // the lower bounds.
    EXPECT_EQ(p.SystemVersion(), 1000);
    EXPECT_EQ(p.ProductVersion(), 10);

    p.SetSystemName(QStringLiteral("zemoraRetail"));
    p.SetProductName(QStringLiteral("Zemora Retail"));
    p.SetSystemVersion(1320);
    p.SetProductVersion(13);
    p.ReleaseDate = QDateTime(QDate(2021, 10, 19), QTime(20, 45));
    EXPECT_EQ(p.SystemName(), QStringLiteral("ZEMORARETAIL"));
    EXPECT_EQ(p.GetTitle(), QStringLiteral("ZEMORA RETAIL 1.3"));
    EXPECT_EQ(p.GetSystemVersionText(), QStringLiteral("1.3.2.0"));
    EXPECT_EQ(p.GetVersionInfo(), QStringLiteral("1.3 1.3.2.0 19/10/2021 20:45"));
    p.SetSystemVersion(999999);
    EXPECT_EQ(p.GetSystemVersionText(), QStringLiteral("9.9.9.9.9.9"));
}

TEST(PasswordList, ParsesPacketsWhateverTheAttributeOrder)
{
    // The three rows give their attributes in different orders, and the first has a RowState that
    // is no field of the list.
    const QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"),
        QStringLiteral("<METADATA><FIELDS><FIELD attrname=\"TSYS_SENHA_PK\" "
                       "fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"),
        QStringLiteral("<ROWDATA><ROW RowState=\"4\" TSYS_SENHA=\"c1\" TSYS_NOME=\"AppUser\" "
                       "TSYS_SENHA_PK=\"3\"/>"),
        QStringLiteral("<ROW TSYS_SENHA_PK=\"1\" TSYS_NOME=\"PDVUSER\" TSYS_SENHA=\"c2\"/>"),
        QStringLiteral("<ROW TSYS_NOME=\"APPUSER\" TSYS_SENHA_PK=\"8\" "
                       "TSYS_SENHA=\"c3\"/></ROWDATA></DATAPACKET>"),
    };
    const TPasswordList list = TPasswordList::Parse(lines);
    ASSERT_EQ(list.Rows().size(), 3);
    EXPECT_EQ(list.ById(1)->User, QStringLiteral("PDVUSER"));
    // An absent number gives an empty optional, not a default row.
    EXPECT_FALSE(list.ById(2).has_value());
    // Matches both AppUser (3) and APPUSER (8) and keeps the packet's order, which the indexes
    // below rely on.
    const QList<TPasswordRow> app = list.ForUser(QStringLiteral("appuser"));
    ASSERT_EQ(app.size(), 2);
    EXPECT_EQ(app[0].Id, 3);
    EXPECT_EQ(app[0].Password, QStringLiteral("c1"));
    EXPECT_EQ(app[1].Id, 8);
    EXPECT_TRUE(list.ForUser(QStringLiteral("APP'USER")).isEmpty());

    // What Build writes, Parse must read back with the same rows in the same order.
    const QList<TPasswordRow> built = TPasswordList::Parse(TPasswordList::Build(app)).Rows();
    ASSERT_EQ(built.size(), 2);
    EXPECT_EQ(built[1].Id, 8);

    // XML that is cut off raises, and so does the lone ROW outside a packet below.
    EXPECT_THROW(TPasswordList::Parse({QStringLiteral("<DATAPACKET><ROWDATA>")}),
                 std::runtime_error);
    EXPECT_THROW(TPasswordList::Parse({QStringLiteral("<ROW TSYS_SENHA_PK=\"x\"/>")}),
                 std::runtime_error);
}

TEST(Kernel, LoadsKernelIniFromTheIniFolderBesideTheCurrentOne)
{
    QTemporaryDir dir;
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end, before dir is deleted.
    const QString previous = QDir::currentPath();
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    // From bin, the file is sought at ../INI/kernel.ini, which is the INI folder created below.
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("bin"))));
    TNKernel kernel(dir.path());
    EXPECT_FALSE(kernel.LoadKernelIni());
    writeFile(dir.filePath(QStringLiteral("INI/kernel.ini")), {});
    // An empty file counts as not loaded, just like a missing one.
    EXPECT_FALSE(kernel.LoadKernelIni());
    // Covers a key in another case (KDEFAULTS), a line without "=" that must be skipped without
    // stopping the reading, and CR LF ends that must not stay in the values. No deploy path is
    // given, so that one stays empty.
    writeFile(dir.filePath(QStringLiteral("INI/kernel.ini")),
              "kPrinter=/srv/impressao\r\nKDEFAULTS=/srv/padrao\r\nsem "
              "igual\r\nkErrorLog=/var/log/z\r\n");
    EXPECT_TRUE(kernel.LoadKernelIni());
    EXPECT_EQ(kernel.PrinterPath(), QStringLiteral("/srv/impressao"));
    EXPECT_EQ(kernel.DefaultsPath(), QStringLiteral("/srv/padrao"));
    EXPECT_EQ(kernel.ErrorLogPath(), QStringLiteral("/var/log/z"));
    EXPECT_TRUE(kernel.DeployPath().isEmpty());
    QDir::setCurrent(previous);
}

TEST(Kernel, ConnectTriesTheHintThenEveryRowOfTheUserAndRemembersTheOneThatWorked)
{
    const QString user = testRole().toUpper();
    {
        KernelFixture f(user,
                        {row(4, QStringLiteral("APPOUTRO"), kRight),
                         row(5, user, QStringLiteral("errada")), row(6, user.toLower(), kRight)});
        QString error;
        // Row 4 has the right password but belongs to another user, and row 5 has a wrong one. Row
        // 6 connects although its user is written in lower case, so 6 becomes the hint in memory
        // and on disk.
        ASSERT_TRUE(f.kernel.Connect(error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(f.currentUser(), user.toLower());
        EXPECT_EQ(f.kernel.RemoteConfig().GetPasswordHint(), 6);
        EXPECT_EQ(f.savedHint(), 6);

        // The next start reads the file and connects on the remembered row first: the user's
        // own rows would all fail now.
        TNSession nextSession;
        TNKernel next(f.dir.path());
        next.SetDataBase(&nextSession);
        ASSERT_TRUE(next.RemoteConfig().Load());
        next.ProductInfo.PasswordXML = TPasswordList::Build(
            {row(5, user, QStringLiteral("errada")), row(6, QStringLiteral("APPOUTRO"), kRight)});
        // Row 6 now belongs to APPOUTRO, so success shows that the hint picks a row by its number,
        // whoever its user is.
        ASSERT_TRUE(next.Connect(error)) << error.toStdString();
        EXPECT_TRUE(nextSession.Connected());

        // Nothing of the user connects: the last failure is reported.
        f.kernel.ProductInfo.PasswordXML =
            TPasswordList::Build({row(5, user, QStringLiteral("errada")),
                                  {7, user, QStringLiteral("bm90IGEgY2lwaGVy")}});
        // The hint names a failing row as well. Row 7 holds text that did not come from
        // EncryptString; Connect must still answer false with a message and not raise.
        f.kernel.RemoteConfig().SetPasswordHint(5);
        EXPECT_FALSE(f.kernel.Connect(error));
        EXPECT_FALSE(error.isEmpty());
        // The session was open from the first Connect; a failed one must not leave it connected.
        EXPECT_FALSE(f.session.Connected());
    }
    {
        // A connection on the remembered row saves nothing.
        KernelFixture f(user, {row(6, user, kRight)}, 6);
        QString error;
        ASSERT_TRUE(f.kernel.Connect(error)) << error.toStdString();
        EXPECT_EQ(f.currentUser(), user.toLower());
        // The hint was already 6 and the fixture wrote no file, so -1 shows that Connect did not
        // save.
        EXPECT_EQ(f.savedHint(), -1);
    }
}

TEST(Kernel, BadUsersFailBeforeAnyNetworkAccess)
{
    const QString badUser =
        QStringLiteral("<%1> não é um usuário do banco de dados válido. Apenas usuários que "
                       "iniciam com o prefixo <APP> ou <PDV> podem ser usados. ");
    const struct
    {
        QString user;
        QString message;
    } cases[] = {
        {QStringLiteral("SYSTEM"), badUser.arg(QStringLiteral("SYSTEM"))},
        {QString(), badUser.arg(QString())},
        {QStringLiteral("app'x"), QStringLiteral("O usuário PostgreSQL informado na configuração "
                                                 "do sistema <app'x> não foi previamente "
                                                 "registrado no arquivo de segurança XML.")},
    };
    // SYSTEM and the empty name fail on the prefix. The name app'x passes it, in lower case, and
    // fails because no row has that user.
    for (const auto &c : cases) {
        KernelFixture f(c.user, {row(1, QStringLiteral("APPUSER"), kRight)});
        // The top-level domain "invalid" is reserved and never resolves, so an attempt to connect
        // would give another error than the one expected.
        f.kernel.RemoteConfig().DatabaseHost = QStringLiteral("host.invalid");
        QString error;
        EXPECT_FALSE(f.kernel.Connect(error));
        EXPECT_EQ(error, c.message);
    }
    // A quote in the name is compared, not pasted into a filter.
    KernelFixture f(QStringLiteral("APP'X"), {row(1, QStringLiteral("app'x"), kRight)});
    // The row's app'x equals the name but for case, so the user counts as registered.
    EXPECT_NO_THROW(f.kernel.ValidateDatabaseUser(QStringLiteral("APP'X")));
}

TEST(Kernel, ConnectOnAWorkerFindsTheRowAndTheKernelThreadOpensTheMainSession)
{
    const QString user = testRole();
    KernelFixture f(user, {row(5, user, QStringLiteral("errada")), row(9, user, kRight)});
    TNBackgroundWorker worker;
    bool connected = false;
    QString error;
    QThread *thread = nullptr;
    worker.OnExecute = [&](TNBackgroundWorker &) {
        thread = QThread::currentThread();
        connected = f.kernel.Connect(error);
    };
    // The handler writes its results by reference; they are read below only after the run has
    // ended. True means that it did not raise, not that it connected.
    ASSERT_TRUE(worker.RunAndWait(true));
    EXPECT_NE(thread, QThread::currentThread());
    ASSERT_TRUE(connected) << error.toStdString();
    // A Connect on another thread finds and saves the working row but leaves the main session
    // closed. The kernel's own thread must then open it with OpenMainSession.
    EXPECT_FALSE(f.session.Connected());
    EXPECT_EQ(f.savedHint(), 9);
    f.kernel.OpenMainSession();
    EXPECT_EQ(f.currentUser(), user);
    EXPECT_THROW(f.kernel.OpenMainSession(), EKernel); // one opening per Connect
}

TEST(Kernel, ShippedPasswordListOpensThePdvUserOfSetup)
{
    KernelFixture f(QStringLiteral("PDVUSER"), {});
    // Replaces the fixture's empty list, so the user, the row and its password all come from what
    // the client ships.
    f.kernel.ProductInfo.PasswordXML = TPasswordList::Shipped();
    QString error;
    ASSERT_TRUE(f.kernel.Connect(error)) << error.toStdString();
    EXPECT_EQ(f.currentUser(), QStringLiteral("pdvuser"));
    // The hint started at 0, so the 1 on disk is the number of the shipped row that connected.
    EXPECT_EQ(f.savedHint(), 1);
    // Its rights reach the central tables.
    TNQuery q(&f.session, QStringLiteral("SELECT COUNT(*) FROM TSYS_UPDATE"));
    // The count itself does not matter: opening the query is enough to show that the role may read
    // the table.
    EXPECT_NO_THROW(q.Open());
}

TEST(Kernel, WithoutSessionRaisesDatabasePropertyMissing)
{
    TNKernel kernel;
    try {
        // No SetDataBase was called, and even Disconnect must then raise instead of passing
        // quietly.
        kernel.Disconnect();
        ADD_FAILURE();
    } catch (const EKernel &e) {
        EXPECT_STREQ(e.what(), "Database property missing.");
    }
}

TEST(MessageFormat, ReplacesPlaceholdersInOrder)
{
    // %d and %s alike take the next text in turn, %% becomes a single %, and a bar inside an
    // argument is left as it is.
    EXPECT_EQ(FormatMessage(QStringLiteral("Esperado: <%d> Recebido: <%d> (%s). 100%%"),
                            {QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("a|b")}),
              QStringLiteral("Esperado: <8> Recebido: <7> (a|b). 100%"));
    // Given a table and a key, the text is looked up first and then filled in the same way.
    EXPECT_EQ(FormatMessage("NSYSTEMUPDATE", "STargetError", {QStringLiteral("ZEMORARETAIL")}),
              QStringLiteral("Executável principal do sistema <ZEMORARETAIL> não encontrado."));
}
