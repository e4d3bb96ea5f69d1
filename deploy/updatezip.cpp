/*
 * Writes files and zip archives so that a destination is replaced only by a complete file, using
 * libzip for the archives. NewFile carries this: it opens a temporary file beside the destination,
 * takes the data, and renames it on commit, or deletes it if commit is never reached. AddFiles,
 * WriteFile and extractEntry all go through it. Extract looks up the wanted names in the archive
 * and hands each to extractEntry. Functions return a result and put the message in error, without
 * clearing it first, so callers should pass an empty string.
 */
#include "deploy/updatezip.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace UpdateZip {
namespace {

QString bareName(const QString &name)
{
    // Without a separator both searches give -1 and the whole name is kept. "lib/app.dll" gives
    // "app.dll"; a folder entry such as "lib/" gives an empty name.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(cut + 1);
}

QString zipErrorText(int code)
{
    zip_error_t e;
    // A failed zip_open returns no archive to ask, only a code. The text belongs to the error
    // object, so it is copied before zip_error_fini.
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
        // zip_discard drops the archive without saving changes. A successful zip_close has already
        // freed the handle, so AddFiles must clear za afterwards or it would be freed twice.
        if (za)
            zip_discard(za);
    }
};

// A file written under a temporary name beside its destination and moved over it only once
// complete, so that a failed write leaves the destination as it was. Errors carry the system's
// own text.
class NewFile
{
public:
    explicit NewFile(const QString &dest) : m_dest(QFile::encodeName(dest)) {}
    ~NewFile()
    {
        release();
        // m_temp is still set only when commit did not succeed, so this removes an unfinished file
        // and never the destination.
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Creates the temporary file with `mode` (less the umask); never follows a link.
    bool open(mode_t mode, QString &error)
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = m_dest + '.';
            // sizeof letters is 37 with the closing NUL, so the index runs from 0 to 35. The name
            // extends the destination's own path, which keeps both in one directory and lets
            // rename replace the file in one step.
            for (int i = 0; i < 6; ++i)
                name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode);
            if (m_fd >= 0) {
                m_temp = name;
                return true;
            }
            // O_EXCL reports a name already taken as EEXIST, which is worth another random name;
            // other errors would only repeat.
            if (errno != EEXIST)
                break;
        }
        error = qt_error_string(errno);
        return false;
    }
    QString tempName() const { return QFile::decodeName(m_temp); }
    // Closes the descriptor, for a writer that works on the name.
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool write(const char *data, size_t size, QString &error)
    {
        while (size > 0) {
            // write may accept less than asked: of 65536 bytes it may take 40000, and the loop
            // then offers the remaining 25536.
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed(error);
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    // Gives the file `mode` and `mtime` (each unless negative), writes it to the disk and moves it
    // over the destination.
    bool commit(int mode, qint64 mtime, QString &error)
    {
        // After release() there is no descriptor, so mode and mtime are ignored and only the
        // rename is left.
        if (m_fd >= 0) {
            if (mode >= 0 && ::fchmod(m_fd, mode_t(mode)) != 0)
                return failed(error);
            // Set after the last write, because writing would move the time forward again.
            if (mtime >= 0) {
                const struct timespec times[2] = {{time_t(mtime), 0}, {time_t(mtime), 0}};
                if (::futimens(m_fd, times) != 0)
                    return failed(error);
            }
            // Flushed before the rename, so that the destination's name does not come to stand for
            // data that has not reached the disk.
            if (::fsync(m_fd) != 0)
                return failed(error);
            const int fd = m_fd;
            // Cleared before close, so that the destructor does not close the same number again if
            // close reports an error.
            m_fd = -1;
            if (::close(fd) != 0)
                return failed(error);
        }
        if (::rename(m_temp.constData(), m_dest.constData()) != 0)
            return failed(error);
        m_temp.clear();
        return true;
    }

private:
    bool failed(QString &error) const
    {
        error = qt_error_string(errno);
        return false;
    }

    QByteArray m_dest, m_temp;
    int m_fd = -1;
};

// An entry is never written past the size its archive declares for it.
bool extractEntry(zip_t *za, zip_uint64_t index, const zip_stat_t &st, const QString &dest,
                  QString &error)
{
    const auto fail = [&](const QString &why) {
        error = QStringLiteral("Não foi possível extrair \"%1\": %2").arg(dest, why);
        return false;
    };
    // The package's permission bits, never setuid, setgid, sticky or writable by everyone;
    // without them an existing file keeps its own, and a new one gets the usual mode.
    int mode = -1;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits hold the Unix mode. The mask turns 0104755 into 0755, dropping setuid, and
    // 0100666 into 0664, dropping write access for others.
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0)
        mode = int((attributes >> 16) & 0775);
    struct stat existing;
    if (mode < 0 && ::stat(QFile::encodeName(dest).constData(), &existing) == 0)
        mode = int(existing.st_mode & 0777);

    zip_file_t *zf = zip_fopen_index(za, index, 0);
    if (!zf)
        return fail(archiveErrorText(za));
    struct FileCloser
    {
        zip_file_t *zf;
        ~FileCloser() { zip_fclose(zf); }
    } closer{zf};
    NewFile out(dest);
    QString why;
    // With a known mode the file stays owner-only until commit sets it; without one, 0666 less the
    // umask is final.
    if (!out.open(mode < 0 ? 0666 : 0600, why))
        return fail(why);
    const bool sized = st.valid & ZIP_STAT_SIZE;
    zip_uint64_t total = 0;
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(zf, buffer, sizeof buffer)) > 0) {
        // Counted before writing: with 100 bytes declared, a read that brings the total to 150
        // fails at once, and the destructor of out removes the temporary file.
        total += zip_uint64_t(n);
        if (sized && total > st.size)
            return fail(QStringLiteral("o conteúdo excede o tamanho declarado no arquivo "
                                       "compactado (%1 bytes).")
                            .arg(st.size));
        if (!out.write(buffer, size_t(n), why))
            return fail(why);
    }
    if (n < 0)
        return fail(QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(zf))));
    if (!out.commit(mode, (st.valid & ZIP_STAT_MTIME) ? qint64(st.mtime) : -1, why))
        return fail(why);
    return true;
}

} // namespace

bool AddFiles(const QString &archive, const QStringList &files, QString &error)
{
    // libzip writes beside the file it is given, in that file's mode: it is given an owner-only
    // file of ours, moved over the archive once complete. The archive holds files whatever their
    // own modes, so only its owner may read it.
    NewFile partial(archive);
    if (!partial.open(0600, error)) {
        error = QStringLiteral("Não foi possível gravar o arquivo compactado \"%1\": %2")
                    .arg(archive, error);
        return false;
    }
    partial.release();
    zip_t *za = openArchive(partial.tempName(), ZIP_TRUNCATE, error);
    if (!za)
        return false;
    // Declared after partial and so destroyed before it: the archive is discarded first, then its
    // temporary file is unlinked.
    ArchiveCloser closer{za};
    for (const QString &file : files) {
        const QByteArray path = QFile::encodeName(file);
        struct stat info;
        if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            error = QStringLiteral("Arquivo \"%1\" não encontrado.").arg(file);
            return false;
        }
        // Only names the file; libzip reads the contents in zip_close, so the files must stay in
        // place until then.
        zip_source_t *source = zip_source_file(za, path.constData(), 0, 0);
        // ZIP_FL_OVERWRITE lets a file listed twice replace its own entry instead of failing. Once
        // added, the source belongs to the archive; after a failure it must be freed here.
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
        // Mode and time are stored so that a restored file gets its old time and its permissions,
        // as far as extractEntry's mask lets them through.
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
    if (!partial.commit(-1, -1, error)) {
        error = QStringLiteral("Não foi possível gravar o arquivo compactado \"%1\": %2")
                    .arg(archive, error);
        return false;
    }
    return true;
}

bool WriteFile(const QString &file, const QByteArray &bytes, QString &error)
{
    NewFile out(file);
    if (out.open(0600, error) && out.write(bytes.constData(), size_t(bytes.size()), error) &&
        out.commit(-1, -1, error))
        return true;
    error = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(file, error);
    return false;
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

// Stops at the first failure and leaves the files already extracted in place; written names them
// so that the caller can undo them. Files skipped by updateOnly are not listed there.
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
        // Built from the bare name, so folders in an entry or a requested name cannot lead out of
        // destDir.
        const QString dest = dir.filePath(bare);
        if (updateOnly && (st.valid & ZIP_STAT_MTIME)) {
            const QFileInfo existing(dest);
            // Equal times count as up to date: for an entry of time 1000, a file of time 1000 is
            // kept and one of 999 replaced. An entry without a time is extracted regardless.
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
