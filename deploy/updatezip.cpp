#include "deploy/updatezip.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

namespace UpdateZip {
namespace {

QString bareName(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(cut + 1);
}

QString zipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

QString archiveErrorText(zip_t *za)
{
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(za)));
}

zip_t *openArchive(const QString &path, int flags, QString &error)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!za)
        error = QStringLiteral("Não foi possível abrir o arquivo compactado \"%1\": %2")
                    .arg(path, zipErrorText(code));
    return za;
}

struct ArchiveCloser
{
    zip_t *za;
    ~ArchiveCloser()
    {
        if (za)
            zip_discard(za);
    }
};

bool extractEntry(zip_t *za, zip_uint64_t index, const zip_stat_t &st, const QString &dest,
                  QString &error)
{
    const auto fail = [&](const QString &why) {
        error = QStringLiteral("Não foi possível extrair \"%1\": %2").arg(dest, why);
        return false;
    };
    zip_file_t *zf = zip_fopen_index(za, index, 0);
    if (!zf)
        return fail(archiveErrorText(za));
    QSaveFile out(dest);
    if (!out.open(QIODevice::WriteOnly)) {
        zip_fclose(zf);
        return fail(out.errorString());
    }
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(zf, buffer, sizeof buffer)) > 0) {
        if (out.write(buffer, n) != n) {
            zip_fclose(zf);
            return fail(out.errorString());
        }
    }
    const QString readError =
        n < 0 ? QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(zf))) : QString();
    zip_fclose(zf);
    if (!readError.isEmpty()) {
        out.cancelWriting();
        return fail(readError);
    }
    if (!out.commit())
        return fail(out.errorString());

    const QByteArray path = QFile::encodeName(dest);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // The package's permission bits, never setuid, setgid, sticky or writable by everyone.
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0)
        ::chmod(path.constData(), mode_t((attributes >> 16) & 0775));
    if (st.valid & ZIP_STAT_MTIME) {
        const struct timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
    }
    return true;
}

} // namespace

bool AddFiles(const QString &archive, const QStringList &files, QString &error)
{
    zip_t *za = openArchive(archive, ZIP_CREATE | ZIP_TRUNCATE, error);
    if (!za)
        return false;
    ArchiveCloser closer{za};
    for (const QString &file : files) {
        const QByteArray path = QFile::encodeName(file);
        struct stat info;
        if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            error = QStringLiteral("Arquivo \"%1\" não encontrado.").arg(file);
            return false;
        }
        zip_source_t *source = zip_source_file(za, path.constData(), 0, 0);
        const zip_int64_t index = source ? zip_file_add(za, bareName(file).toUtf8().constData(),
                                                        source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                         : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            error = QStringLiteral("Não foi possível incluir \"%1\" em \"%2\": %3")
                        .arg(file, archive, archiveErrorText(za));
            return false;
        }
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(info.st_mode & 0177777) << 16);
        zip_file_set_mtime(za, zip_uint64_t(index), info.st_mtime, 0);
    }
    if (zip_close(za) != 0) {
        error = QStringLiteral("Não foi possível gravar o arquivo compactado \"%1\": %2")
                    .arg(archive, archiveErrorText(za));
        return false;
    }
    closer.za = nullptr;
    return true;
}

QStringList EntryNames(const QString &archive, QString &error)
{
    zip_t *za = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS, error);
    if (!za)
        return {};
    const ArchiveCloser closer{za};
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name)
            names.append(bareName(QString::fromUtf8(name)));
    }
    return names;
}

bool Extract(const QString &archive, const QStringList &names, const QString &destDir,
             bool updateOnly, QString &error, QStringList *written)
{
    zip_t *za = openArchive(archive, ZIP_RDONLY, error);
    if (!za)
        return false;
    ArchiveCloser closer{za};

    QHash<QString, zip_uint64_t> entries; // bare name -> first entry of that name
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString bare = name ? bareName(QString::fromUtf8(name)) : QString();
        if (!bare.isEmpty() && !entries.contains(bare))
            entries.insert(bare, zip_uint64_t(i));
    }

    const QDir dir(destDir);
    for (const QString &name : names) {
        const QString bare = bareName(name);
        const auto it = entries.constFind(bare);
        if (it == entries.constEnd()) {
            error =
                QStringLiteral("O arquivo compactado \"%1\" não contém \"%2\".").arg(archive, name);
            return false;
        }
        zip_stat_t st;
        if (zip_stat_index(za, *it, 0, &st) != 0) {
            error = QStringLiteral("Não foi possível ler \"%1\" do arquivo compactado \"%2\": %3")
                        .arg(name, archive, archiveErrorText(za));
            return false;
        }
        const QString dest = dir.filePath(bare);
        if (updateOnly && (st.valid & ZIP_STAT_MTIME)) {
            const QFileInfo existing(dest);
            if (existing.exists() && existing.lastModified().toSecsSinceEpoch() >= st.mtime)
                continue;
        }
        if (!extractEntry(za, *it, st, dest, error))
            return false;
        if (written)
            written->append(dest);
    }
    return true;
}

} // namespace UpdateZip
