/*
 * Checks how the request text is decoded, then drives TUpdateManager::EndUpdate() against a
 * temporary installation and a package row in the central database. A typical test writes the old
 * files, stores a package whose manifest names the files to replace, runs endUpdate() and looks at
 * the error text, the files and the traces of a restart. Files and package must be in place before
 * that call, and a snapshot is taken right before it. Failures are provoked through the package,
 * the rows, the file system object, names already taken in the folder or a file-size limit; the
 * old contents must then still be there and the client must not have started.
 */
#include "deploy/tests/updatefixture.h"
#include "deploy/updatemanager.h"

#include "core/kernel/nmessages.h"
#include "core/kernel/nsecurity.h"

#include "testsupport/centraldb.h"
#include "testsupport/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>

namespace {

// Runs `fn` and returns the text of the exception it throws, or an empty string when it returns
// normally. Tests read an empty result as success, so an exception without a text would look like
// success too.
QString failure(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(DecodeSystemUpdateInfo, ItemsInOrderWithThePasswordDecrypted)
{
    // The password holds a separator of its own. It is encrypted before the parts are joined, so
    // that separator does not add an item.
    const QString pwd = NSecurity::EncryptString(QStringLiteral("s3cr|et"));
    const QString body = QStringLiteral(" db1|central|5432|PDVUSER|") + pwd +
                         QStringLiteral("|ZemoraRetail|1320|ZEMORARETAIL");
    for (const QString &text : QStringList{QLatin1Char('"') + body + QLatin1Char('"'), body}) {
        const TSystemUpdateInfo i = DecodeSystemUpdateInfo(text);
        EXPECT_EQ(i.uiHost, QStringLiteral(" db1")); // not trimmed
        EXPECT_EQ(i.uiSid, QStringLiteral("central"));
        EXPECT_EQ(i.uiPort, QStringLiteral("5432"));
        EXPECT_EQ(i.uiUser, QStringLiteral("PDVUSER"));
        EXPECT_EQ(i.uiPassword, QStringLiteral("s3cr|et"));
        EXPECT_EQ(i.uiAppName, QStringLiteral("ZemoraRetail"));
        // The text has no item for uiDate, so the field stays empty.
        EXPECT_TRUE(i.uiDate.isEmpty());
        EXPECT_EQ(i.uiVersion, QStringLiteral("1320"));
        EXPECT_EQ(i.uiExeName, QStringLiteral("ZEMORARETAIL"));
    }
    // The encoder's text comes back whole.
    TSystemUpdateInfo sent = DecodeSystemUpdateInfo(body);
    sent.uiHost = QStringLiteral("db1");
    const TSystemUpdateInfo back = DecodeSystemUpdateInfo(EncodeSystemUpdateInfo(sent));
    EXPECT_EQ(back.uiHost, sent.uiHost);
    EXPECT_EQ(back.uiPassword, sent.uiPassword);
    EXPECT_EQ(back.uiExeName, sent.uiExeName);
}

TEST(DecodeSystemUpdateInfo, WrongItemCountsAreRefused)
{
    const QString pwd = NSecurity::EncryptString(QStringLiteral("x"));
    // Eight items are needed. Blank items are not counted: h, s, 1, a blank user, the password,
    // app, 1 and EXE come to 7, not 8. The count is what stops the items after the gap from being
    // read one place too early.
    const struct
    {
        QString text;
        int received;
    } cases[] = {
        {QStringLiteral("\"h|s|1|u|") + pwd + QStringLiteral("|app|1|EXE|extra\""), 9},
        {QStringLiteral("\"h|s|1| |") + pwd + QStringLiteral("|app|1|EXE\""), 7}, // blank user
        {QStringLiteral("h|s|1||") + pwd + QStringLiteral("|app|1|EXE"), 7},      // empty user
        {QStringLiteral("\""), 1}, // one character: kept, one item
        {QString(), 0},
    };
    for (const auto &c : cases) {
        const QString message = failure([&] { DecodeSystemUpdateInfo(c.text); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Numero de parâmetros inválido na chamada ao "
                                                      "gerenciador de atualizações. Esperado: <8> "
                                                      "Recebido: <%1> (")
                                           .arg(c.received)))
            << message.toStdString();
    }
    const QString nine =
        failure([] { DecodeSystemUpdateInfo(QStringLiteral("a|b|c|d|e|f|g|h|i")); });
    EXPECT_TRUE(nine.endsWith(QStringLiteral("(a\nb\nc\nd\ne\nf\ng\nh\ni).")))
        << nine.toStdString();
    // A password item that is no cipher text fails with the decryption's error.
    EXPECT_FALSE(
        failure([] { DecodeSystemUpdateInfo(QStringLiteral("a|b|c|d|e|f|g|h")); }).isEmpty());
}

// Deletion refused for chosen names, whatever permissions say.
class LockingFileSystem : public TUpdateFileSystem
{
public:
    QStringList locked;
    bool DeleteFile(const QString &path) override
    {
        // Reports failure without touching the file, as for a locked one; names not in the list
        // are really deleted by the base class.
        if (locked.contains(QFileInfo(path).fileName()))
            return false;
        return TUpdateFileSystem::DeleteFile(path);
    }
};

// Points a TUpdateManager at the fixture's folder with a file system whose deletions can be
// refused. `updater` holds a pointer to `fs`, so `fs` is declared first and is destroyed after it.
struct UpdateManagerTest : InstallFixture
{
    LockingFileSystem fs;
    TUpdateManager updater;

    void SetUp() override
    {
        InstallFixture::SetUp();
        updater.ProgramFolder = dir.path() + QLatin1Char('/');
        updater.FileSystem = &fs;
        // The request asks for ZEMORARETAIL, so the name on disk differs from it in case. If a run
        // starts this client, started.txt appears.
        writeClient(QStringLiteral("ZemoraRetail"), "v1");
    }
    QString endUpdate()
    {
        return failure([this] { updater.EndUpdate(request()); });
    }
    // Five installed files f1..f5 and a package that replaces them and adds new.txt.
    void installFive()
    {
        // Six names are listed but only f1 to f5 exist beforehand; new.txt tells an extracted
        // package from an untouched folder.
        QList<ZipItem> items{{QStringLiteral("com.zemora.update.manifest"),
                              "f1\r\nf2\r\nf3\r\nf4\r\nf5\r\nnew.txt\r\n"}};
        for (int i = 1; i <= 5; ++i) {
            const QString name = QStringLiteral("f%1").arg(i);
            writeFile(name, "old " + name.toLatin1());
            items.append({name, "new " + name.toLatin1()});
        }
        items.append({QStringLiteral("new.txt"), "new"});
        storePackage(MakeZip(items));
    }
    // The names in the installation, sorted bytewise.
    QStringList listing() const
    {
        // Hidden entries and folders are included, so a leftover temporary file or folder shows up
        // in the comparison.
        QStringList names =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    }
    // started.txt is the client's trace, the other two are the updater's working files. The backup
    // is left out because some failures keep it; tests check it on their own.
    void expectNoRestartAndNoWork()
    {
        EXPECT_FALSE(exists(QStringLiteral("started.txt")));
        EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.zip")));
        EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.manifest")));
    }
};

TEST_F(UpdateManagerTest, LockedFileRestoresTheDeletedOnesAndStops)
{
    installFive();
    // f3 stands in the middle of the list, so there are files before it and after it whose old
    // content must survive.
    fs.locked = {QStringLiteral("f3")};
    const QString message = endUpdate();
    EXPECT_EQ(message, FormatMessage("NSYSTEMUPDATE", "SUpdateError", {QStringLiteral("f3")}));
    for (const char *name : {"f1", "f2", "f3", "f4", "f5"})
        EXPECT_EQ(readFile(QString::fromLatin1(name)), QByteArray("old ") + name) << name;
    EXPECT_FALSE(exists(QStringLiteral("new.txt"))); // the package was not extracted
    // The backup stays after the failure and has five entries, since new.txt was not installed and
    // had nothing to save.
    EXPECT_EQ(ReadZip(path(QStringLiteral("com.zemora.update.backup.zip"))).size(), 5);
    expectNoRestartAndNoWork();
}

// A folder with something in it takes the backup's name: it can be neither opened for writing nor
// replaced by a renamed file. Deletions may start only once the backup exists, so f1 to f5 must be
// as they were.
TEST_F(UpdateManagerTest, FailedBackupStopsBeforeAnyDeletion)
{
    installFive();
    // Nothing can be written under the backup's name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("com.zemora.update.backup.zip/x")));
    const QString message = endUpdate();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível criar a cópia de segurança")))
        << message.toStdString();
    for (const char *name : {"f1", "f2", "f3", "f4", "f5"})
        EXPECT_EQ(readFile(QString::fromLatin1(name)), QByteArray("old ") + name) << name;
    EXPECT_FALSE(exists(QStringLiteral("new.txt")));
    expectNoRestartAndNoWork();
}

TEST_F(UpdateManagerTest, FailedExtractionPutsTheInstallationBack)
{
    // The package carries 0644 for a.dat, so finding 0600 afterwards shows that the mode was
    // restored with the content.
    writeFile(QStringLiteral("a.dat"), "old a", 0600);
    writeFile(QStringLiteral("c.dat"), "old c");
    // c.dat is listed but missing from the package: the extraction fails after a.dat and b.dat.
    storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\nb.dat\nc.dat\n"},
                          {QStringLiteral("a.dat"), "new a", 0644},
                          {QStringLiteral("b.dat"), "new b"}}));
    const QString message = endUpdate();
    EXPECT_TRUE(message.contains(QStringLiteral("c.dat")) &&
                message.endsWith(QStringLiteral("Os arquivos anteriores foram restaurados.")))
        << message.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("a.dat")), "old a");
    EXPECT_EQ(mode(QStringLiteral("a.dat")), 0600);
    EXPECT_EQ(readFile(QStringLiteral("c.dat")), "old c");
    EXPECT_FALSE(exists(QStringLiteral("b.dat"))); // was not installed before
    expectNoRestartAndNoWork();
}

TEST_F(UpdateManagerTest, MissingEmptyOrDamagedPackagesSaySoAndTouchNothing)
{
    writeFile(QStringLiteral("a.dat"), "old a");
    // Half of this archive lacks the directory that a zip keeps at its end, which makes the
    // truncated case.
    const QByteArray good = MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\n"},
                                     {QStringLiteral("a.dat"), "new"}});
    const QString damaged =
        QStringLiteral("O pacote de atualização do sistema (ZEMORARETAIL) está danificado");
    const struct
    {
        const char *what;
        QByteArray package; // null: a null package
        QString reasonStart;
    } cases[] = {
        {"null package",
         {},
         QStringLiteral("Nenhum pacote de atualização do sistema (ZEMORARETAIL) foi encontrado no "
                        "banco de dados.")},
        {"no manifest entry", MakeZip({{QStringLiteral("a.dat"), "new a"}}),
         damaged + QStringLiteral(": não contém a lista de arquivos "
                                  "\"com.zemora.update.manifest\".")},
        {"not a zip", "not a zip", damaged + QStringLiteral(". Não foi possível abrir o arquivo")},
        {"truncated", good.left(good.size() / 2), damaged + QStringLiteral(". ")},
    };
    // storePackage() clears the table, so each case meets only its own row. No backup may exist
    // afterwards: these packages have to be refused before the installation is copied or changed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        storePackage(c.package);
        const QString message = endUpdate();
        EXPECT_TRUE(message.startsWith(c.reasonStart)) << message.toStdString();
        EXPECT_EQ(readFile(QStringLiteral("a.dat")), "old a");
        EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.backup.zip")));
        expectNoRestartAndNoWork();
    }
    // No row at all, and a package of no bytes.
    storePackage(good, QStringLiteral("OTHERAPP"));
    EXPECT_TRUE(endUpdate().startsWith(QStringLiteral("Nenhum pacote de atualização")));
    storePackage(good);
    // storePackage() turns an empty array into NULL, so a value of zero bytes is set with SQL. The
    // two are told apart: NULL counts as no package found, zero bytes as an empty package.
    CentralDb::instance().psql(QStringLiteral("UPDATE tsys_update SET tsys_binarios = ''::bytea"));
    EXPECT_EQ(endUpdate(),
              QStringLiteral("O pacote de atualização do sistema (ZEMORARETAIL) está vazio."));
    EXPECT_EQ(readFile(QStringLiteral("a.dat")), "old a");
    expectNoRestartAndNoWork();
}

// The installation is a folder "inst" inside the fixture's folder, which stands for its parent.
TEST_F(UpdateManagerTest, ManifestLinesThatAreNotBareFileNamesFailBeforeAnythingIsTouched)
{
    // Placing the installation one level down gives lines such as ../evil a real file to hit
    // inside the temporary folder, where the test can watch it.
    const QString inst = path(QStringLiteral("inst"));
    ASSERT_TRUE(QDir(inst).mkpath(QStringLiteral("plugins")));
    updater.ProgramFolder = inst + QLatin1Char('/');
    const auto put = [this](const char *name, const QByteArray &content) {
        writeFile(QString::fromLatin1(name), content);
    };
    put("inst/ZemoraRetail", readFile(QStringLiteral("ZemoraRetail")));
    put("inst/a.dat", "old a");
    put("inst/plugins/libp.so", "old plugin");
    // This text must survive, which shows that the lines are checked before a new backup is
    // written.
    put("inst/com.zemora.update.backup.zip", "earlier backup");
    put("evil", "outside");
    put("x", "outside x");
    const QString absolute = path(QStringLiteral("evil"));
    // Both kinds of slash are refused, and so are the two dot names. The last line is built with
    // its length, 5 + 1 + 4 = 10, because the zero byte would otherwise end it at a.dat; the
    // message shows that byte as a backslash and a 0.
    const struct
    {
        QString line;
        QString shown; // in the message, when not the line itself
    } cases[] = {
        {QStringLiteral("plugins/libp.so"), {}},
        {QStringLiteral("plugins\\libp.so"), {}},
        {QStringLiteral("../evil"), {}},
        {QStringLiteral("..\\evil"), {}},
        {QStringLiteral("..\\..\\x"), {}},
        {absolute, {}},
        {QStringLiteral("."), {}},
        {QStringLiteral(".."), {}},
        {QString::fromUtf8("a.dat\0evil", 10), QStringLiteral("a.dat\\0evil")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The bad line comes after a good one, whose file must stay as well.
        const QByteArray manifest = "a.dat\r\n\r\n" + c.line.toUtf8() + "\r\n";
        // The package also has entries under the bare names libp.so, evil and x, so an updater
        // that merely dropped the folder part would find something to install and the snapshot
        // would differ.
        storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"), manifest},
                              {QStringLiteral("a.dat"), "new a"},
                              {QStringLiteral("plugins/libp.so"), "new plugin"},
                              {QStringLiteral("libp.so"), "stray plugin"},
                              {QStringLiteral("evil"), "written inside"},
                              {QStringLiteral("x"), "written x"}}));
        // Covers the parent folder too, so a write outside inst is seen.
        const QMap<QString, QByteArray> before = Snapshot(dir.path());
        EXPECT_EQ(endUpdate(),
                  QStringLiteral("O pacote de atualização do sistema (ZEMORARETAIL) está "
                                 "danificado: a linha \"%1\" da sua lista de arquivos não é um "
                                 "nome de arquivo. Nenhum arquivo foi alterado.")
                      .arg(c.shown.isEmpty() ? c.line : c.shown));
        EXPECT_EQ(Snapshot(dir.path()), before);
        EXPECT_FALSE(exists(QStringLiteral("started.txt")));
        EXPECT_FALSE(exists(QStringLiteral("inst/started.txt")));
    }
}

// The updater's own files, under any case, refused as manifest lines like names of other
// folders.
TEST_F(UpdateManagerTest, ManifestLinesNamingTheUpdatersOwnFilesFailBeforeAnythingIsTouched)
{
    writeFile(QStringLiteral("a.dat"), "old a");
    writeFile(QStringLiteral("com.zemora.update.backup.zip"),
              MakeZip({{QStringLiteral("a.dat"), "earlier a"}}));
    writeFile(QStringLiteral("com.zemora.deploy.manager"), "the updater", 0755);
    for (const char *own :
         {"com.zemora.update.backup.zip", "COM.ZEMORA.UPDATE.BACKUP.ZIP", "com.zemora.update.zip",
          "com.zemora.update.manifest", "com.zemora.update.lock", "com.zemora.deploy.manager"}) {
        SCOPED_TRACE(own);
        QList<ZipItem> items{
            {QStringLiteral("com.zemora.update.manifest"), QByteArray("a.dat\r\n") + own + "\r\n"},
            {QStringLiteral("a.dat"), "new a"}};
        // The manifest's own name is already in the list as its first entry; MakeZip() would throw
        // on a second entry of that name.
        if (!items.constFirst().name.endsWith(QLatin1String(own)))
            items.append({QString::fromLatin1(own), "replaced"});
        storePackage(MakeZip(items));
        const QMap<QString, QByteArray> before = Snapshot(dir.path());
        EXPECT_EQ(endUpdate(),
                  QStringLiteral("O pacote de atualização do sistema (ZEMORARETAIL) está "
                                 "danificado: a linha \"%1\" da sua lista de arquivos nomeia um "
                                 "arquivo do próprio atualizador. Nenhum arquivo foi alterado.")
                      .arg(QString::fromLatin1(own)));
        EXPECT_EQ(Snapshot(dir.path()), before);
        EXPECT_FALSE(exists(QStringLiteral("started.txt")));
    }
}

// A link planted under the lock's name is never followed.
TEST_F(UpdateManagerTest, LockThatIsALinkIsRefused)
{
    writeFile(QStringLiteral("a.dat"), "old a");
    writeFile(QStringLiteral("target"), "not the lock's");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target")),
                            path(QStringLiteral("com.zemora.update.lock"))));
    storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\n"},
                          {QStringLiteral("a.dat"), "new a"}}));
    const QMap<QString, QByteArray> before = Snapshot(dir.path());
    const QString message = endUpdate();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral(
            "Não foi possível reservar a instalação para a atualização (arquivo \"%1\"):")
            .arg(path(QStringLiteral("com.zemora.update.lock")))))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("Nenhum arquivo foi alterado.")));
    EXPECT_EQ(Snapshot(dir.path()), before);
    // Snapshot() reads through links, so a plain file with the same content would compare equal;
    // that the link itself is still there needs its own check.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("com.zemora.update.lock"))).isSymLink());
    expectNoRestartAndNoWork();
}

// `zip` with the size that its entry `name` declares (local header and central directory) set to
// `size`.
QByteArray WithDeclaredSize(QByteArray zip, const QByteArray &name, quint32 size)
{
    // Zip numbers are little-endian: 1000 is 0x3E8 and is written as E8 03 00 00.
    const auto put32 = [&zip](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((value >> (8 * i)) & 0xff);
    };
    const auto get16 = [&zip](qsizetype at) {
        return int(quint8(zip[at])) | int(quint8(zip[at + 1])) << 8;
    };
    int patched = 0;
    for (qsizetype at = 0; (at = zip.indexOf("PK", at)) >= 0; ++at) {
        // A local header has its name length at offset 26, the full size at 22 and the name at 30;
        // in a central directory entry these are 28, 24 and 46. The signature is tested first, so
        // the offsets are used only after it matched. Other hits for PK, such as the end record,
        // fit neither branch and are passed over.
        if (zip.mid(at, 4) == QByteArray("PK\3\4", 4) && zip.mid(at + 30, get16(at + 26)) == name) {
            put32(at + 22, size);
            ++patched;
        } else if (zip.mid(at, 4) == QByteArray("PK\1\2", 4) &&
                   zip.mid(at + 46, get16(at + 28)) == name) {
            put32(at + 24, size);
            ++patched;
        }
    }
    EXPECT_EQ(patched, 2);
    return zip;
}

// An entry declaring 1,000 bytes that inflates to megabytes is not written.
TEST_F(UpdateManagerTest, EntryLargerThanItsDeclaredSizeIsRefusedAndTheInstallationPutBack)
{
    writeFile(QStringLiteral("a.dat"), "old a");
    writeFile(QStringLiteral("b.dat"), "old b");
    // b.dat holds 8 << 20 = 8388608 zero bytes, which deflate to little, but declares 1000. a.dat
    // comes first in the list, so there is a good entry ahead of the refused one.
    storePackage(
        WithDeclaredSize(MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\nb.dat\n"},
                                  {QStringLiteral("a.dat"), "new a"},
                                  {QStringLiteral("b.dat"), QByteArray(8 << 20, '\0')}}),
                         "b.dat", 1000));
    const QString message = endUpdate();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral(
            "Não foi possível extrair os arquivos da atualização: Não foi possível "
            "extrair \"%1\": o conteúdo excede o tamanho declarado no arquivo compactado "
            "(1000 bytes).")
            .arg(path(QStringLiteral("b.dat")))))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("Os arquivos anteriores foram restaurados.")));
    EXPECT_EQ(readFile(QStringLiteral("a.dat")), "old a");
    EXPECT_EQ(readFile(QStringLiteral("b.dat")), "old b");
    // The whole folder is compared, so neither a partial b.dat under another name nor a lock file
    // may remain; only the backup is new.
    EXPECT_EQ(listing(), (QStringList{QStringLiteral("ZemoraRetail"), QStringLiteral("a.dat"),
                                      QStringLiteral("b.dat"),
                                      QStringLiteral("com.zemora.update.backup.zip")}));
    expectNoRestartAndNoWork();
}

// A file that cannot be written whole (a full disk: a file-size limit here) is reported with the
// system's reason, and nothing half-written stays.
TEST_F(UpdateManagerTest, WriteErrorsNameTheirCause)
{
    QByteArray noise(256 << 10, Qt::Uninitialized); // does not compress
    // The fixed seed gives the same bytes on each run. The range is counted in 32-bit numbers:
    // 262144 bytes are 65536 of them.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()),
                                  noise.size() / qsizetype(sizeof(quint32)));
    const QByteArray manifest = "a.dat\nbig.dat\n";
    // In the first case 262144 bytes of noise stay above the limit of 64 << 10 = 65536, so the
    // package itself cannot be written. In the second, 4194304 equal bytes pack far below 1 << 20
    // = 1048576, so the package is written and big.dat fails. The order matters: the second case
    // leaves a backup, which the listing of the first must not contain.
    const struct
    {
        const char *what;
        QByteArray package;
        rlim_t limit;
        QString reasonStart;
        bool backup; // written before the failure
    } cases[] = {
        {"package",
         MakeZip({{QStringLiteral("com.zemora.update.manifest"), manifest},
                  {QStringLiteral("a.dat"), "new a"},
                  {QStringLiteral("big.dat"), noise}}),
         64 << 10,
         QStringLiteral("Não foi possível gravar o arquivo \"%1\": ")
             .arg(path(QStringLiteral("com.zemora.update.zip"))),
         false},
        {"entry",
         MakeZip({{QStringLiteral("com.zemora.update.manifest"), manifest},
                  {QStringLiteral("a.dat"), "new a"},
                  {QStringLiteral("big.dat"), QByteArray(4 << 20, 'z')}}),
         1 << 20,
         QStringLiteral("Não foi possível extrair os arquivos da atualização: Não foi possível "
                        "extrair \"%1\": ")
             .arg(path(QStringLiteral("big.dat"))),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(QStringLiteral("a.dat"), "old a");
        storePackage(c.package);
        QString message;
        {
            // The block ends the limit's life before the checks and before the next round writes
            // its files.
            const FileSizeLimit limit(c.limit);
            message = endUpdate();
        }
        EXPECT_TRUE(message.startsWith(c.reasonStart + qt_error_string(EFBIG)))
            << message.toStdString();
        EXPECT_EQ(readFile(QStringLiteral("a.dat")), "old a");
        EXPECT_FALSE(exists(QStringLiteral("big.dat")));
        QStringList left{QStringLiteral("ZemoraRetail"), QStringLiteral("a.dat")};
        if (c.backup)
            left.append(QStringLiteral("com.zemora.update.backup.zip"));
        EXPECT_EQ(listing(), left);
        expectNoRestartAndNoWork();
    }
}

} // namespace

// Rows whose keys differ only in case: the package installed is one released for a version
// above the running one (1320), whichever row the key's case picks; none such is refused with
// nothing changed.
TEST_F(UpdateManagerTest, OnlyAReleasedNewerPackageIsInstalled)
{
    // The two packages install different texts in a.dat, so its content tells which row was used.
    const QByteArray released = MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\n"},
                                         {QStringLiteral("a.dat"), "ok"}});
    const QByteArray withheld = MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\n"},
                                         {QStringLiteral("a.dat"), "withheld"}});
    struct Row
    {
        const char *key;
        int version;
        const char *flag;
        const QByteArray *package;
    };
    // A row counts when its flag is S and its version is above 1320. In the first case 1320 is not
    // above 1320 and the 1330 row has N, so nothing qualifies; in the last, 1340 with N is passed
    // over for the released 1330. The refused cases run first because started.txt, once written,
    // would stay and fail the later checks for no restart.
    const struct
    {
        const char *what;
        std::vector<Row> rows;
        QByteArray installed; // empty: refused
    } cases[] = {
        {"released but not newer, withheld newer in another case",
         {{"ZEMORARETAIL", 1320, "S", &released}, {"ZemoraRetail", 1330, "N", &withheld}},
         {}},
        {"withheld only", {{"ZEMORARETAIL", 1330, "N", &withheld}}, {}},
        {"released but older", {{"ZemoraRetail", 1310, "S", &released}}, {}},
        // Last: these start the client.
        {"withheld in another case, released in the request's",
         {{"ZemoraRetail", 1330, "N", &withheld}, {"ZEMORARETAIL", 1330, "S", &released}},
         "ok"},
        {"withheld in the request's case, released in another",
         {{"ZEMORARETAIL", 1340, "N", &withheld}, {"zemoraretail", 1330, "S", &released}},
         "ok"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(QStringLiteral("a.dat"), "old a");
        {
            // Named connections are global, so the block lets `db` and `q` go before
            // removeDatabase() is called; the next round can then open the same name anew.
            const QString connection = QStringLiteral("deploy_rows");
            QSqlDatabase db = CentralDb::instance().open(connection);
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM tsys_update")));
            // These rows go in directly because storePackage() clears the table on each call and
            // writes a fixed version and flag.
            for (const Row &r : c.rows) {
                ASSERT_TRUE(q.prepare(QStringLiteral(
                    "INSERT INTO tsys_update (tsys_update_pk, tsys_versao, tsys_liberado, "
                    "tsys_binarios) VALUES (:id, :v, :f, :bin)")));
                q.bindValue(QStringLiteral(":id"), QString::fromLatin1(r.key));
                q.bindValue(QStringLiteral(":v"), r.version);
                q.bindValue(QStringLiteral(":f"), QString::fromLatin1(r.flag));
                q.bindValue(QStringLiteral(":bin"), *r.package);
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("deploy_rows"));
        const QString message = endUpdate();
        if (c.installed.isEmpty()) {
            EXPECT_TRUE(message.startsWith(
                QStringLiteral("O pacote de atualização do sistema (ZEMORARETAIL) não está "
                               "liberado para uma versão maior que a 1320")))
                << message.toStdString();
            EXPECT_EQ(readFile(QStringLiteral("a.dat")), "old a");
            expectNoRestartAndNoWork();
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(readFile(QStringLiteral("a.dat")), c.installed);
        }
    }
}
