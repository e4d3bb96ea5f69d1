/*
 * Gives the deploy tests an installation in a temporary folder, packages to put into the database,
 * and ways to look at what a run left behind. SetUp() makes the folder the current directory and
 * TearDown() goes back to the former one. A test normally builds a package with MakeZip(), hands
 * it to storePackage() and runs the updater with request(). The table outlives the single test, so
 * storePackage() clears it first and TearDown() leaves one withheld row at version 1320.
 */
#include "deploy/tests/updatefixture.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <sys/stat.h>
#include <zip.h>

QByteArray MakeZip(const QList<ZipItem> &items)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference to the source and zip_close() drops it; the extra
    // reference keeps the written bytes readable afterwards, until zip_source_free().
    zip_source_keep(target);
    zip_t *za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!za)
        throw std::runtime_error("zip_open_from_source");
    for (const ZipItem &item : items) {
        // The last argument 0 leaves the bytes with the caller. They are read only in zip_close(),
        // so the items must live until then.
        zip_source_t *s =
            zip_source_buffer(za, item.content.constData(), zip_uint64_t(item.content.size()), 0);
        const zip_int64_t i = zip_file_add(za, item.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        if (i < 0)
            throw std::runtime_error("zip_file_add");
        // Unix keeps the file type and mode in the upper 16 bits: a regular file with 0644 is
        // 0100644, or 0x81A4, and is stored as 0x81A40000.
        zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFREG | item.mode) << 16);
    }
    if (zip_close(za) != 0)
        throw std::runtime_error("zip_close");
    QByteArray out;
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    out.resize(zip_source_tell(target));
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, out.data(), zip_uint64_t(out.size()));
    zip_source_close(target);
    zip_source_free(target);
    return out;
}

QMap<QString, ZipItem> ReadZip(const QString &path)
{
    QMap<QString, ZipItem> items;
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return items;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        ZipItem item;
        item.name = QString::fromUtf8(st.name);
        item.content.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
        zip_fread(f, item.content.data(), st.size);
        zip_fclose(f);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes);
        // Shifting back and masking drops the file type, so 0x81A40000 gives 0644; an entry not
        // marked as Unix gives -1.
        item.mode = opsys == ZIP_OPSYS_UNIX ? int((attributes >> 16) & 07777) : -1;
        items.insert(item.name, item);
    }
    zip_discard(za);
    return items;
}

QMap<QString, QByteArray> Snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Folders are not recorded, so comparing two snapshots shows changed files but not an added
    // empty folder.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        files.insert(QDir(root).relativeFilePath(file),
                     f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

void InstallFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

void InstallFixture::TearDown()
{
    QDir::setCurrent(previousDir);
    CentralDb::instance().psql(QStringLiteral(
        "DELETE FROM tsys_update; INSERT INTO tsys_update (tsys_update_pk, tsys_versao, "
        "tsys_liberado) VALUES ('ZEMORARETAIL', 1320, 'N')"));
}

// The mode is set by chmod because opening applies the umask to a new file and leaves an existing
// file's mode as it was.
void InstallFixture::writeFile(const QString &name, const QByteArray &content, int mode)
{
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    ::chmod(QFile::encodeName(path(name)).constData(), mode_t(mode));
}

QByteArray InstallFixture::readFile(const QString &name) const
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

int InstallFixture::mode(const QString &name) const
{
    struct stat st;
    return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                       : -1;
}

bool InstallFixture::exists(const QString &name) const
{
    return QFileInfo::exists(path(name));
}

// The script writes to started.tmp and renames it, so started.txt appears only with its full line.
// Both names are relative to the directory the client is started in.
void InstallFixture::writeClient(const QString &name, const QByteArray &version)
{
    writeFile(name,
              "#!/bin/sh\necho \"$(date +%s.%N) " + version +
                  "\" > started.tmp && mv started.tmp started.txt\n",
              0755);
}

void InstallFixture::storePackage(const QByteArray &package, const QString &id)
{
    const QString connection = QStringLiteral("deploy_fixture");
    {
        // The block destroys the query and the connection object before removeDatabase(), which
        // must not run while they are in use.
        QSqlDatabase db = CentralDb::instance().open(connection);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM tsys_update")));
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT INTO tsys_update (tsys_update_pk, tsys_versao, tsys_liberado, tsys_binarios) "
            "VALUES (:id, 1330, 'S', :bin)")));
        q.bindValue(QStringLiteral(":id"), id);
        q.bindValue(QStringLiteral(":bin"), package.isEmpty()
                                                ? QVariant(QMetaType::fromType<QByteArray>())
                                                : QVariant(package));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(connection);
}

TSystemUpdateInfo InstallFixture::request() const
{
    // Version 1320 lies below the 1330 that storePackage() writes, so the stored package counts as
    // newer. The name is in capitals while the default key is ZemoraRetail, so the lookup has to
    // ignore case.
    TSystemUpdateInfo info;
    info.uiHost = TestEnv::pgHost();
    info.uiSid = CentralDb::instance().name();
    info.uiPort = QString::number(TestEnv::pgPort());
    info.uiUser = TestEnv::pgUser().toUpper();
    info.uiPassword = TestEnv::pgPassword();
    info.uiAppName = QStringLiteral("ZEMORARETAIL");
    info.uiVersion = QStringLiteral("1320");
    info.uiExeName = QStringLiteral("ZEMORARETAIL");
    return info;
}
