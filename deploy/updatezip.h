#pragma once

#include <QString>
#include <QStringList>

// The archive operations of the update: entries are stored and extracted under their bare file
// names (folder names are neither stored nor recreated), with their Unix mode and modification
// time. Every operation returns false with a message in `error` when it fails.
namespace UpdateZip {

// Writes a new archive `archive` (replacing any file of that name once complete), readable by its
// owner only, holding `files` (full paths) under their bare names.
bool AddFiles(const QString &archive, const QStringList &files, QString &error);

// The bare names of the entries of `archive`, checked for consistency when opened; empty with a
// message in `error` when it cannot be read as an archive.
QStringList EntryNames(const QString &archive, QString &error);

// Extracts the entries named by `names` into `destDir`. A name matches an entry of the same
// bare file name. With `updateOnly`, an existing file is replaced only by a newer entry. A name
// that matches no entry, or an entry larger than its declared size, is an error; what was
// extracted before stays, and `written` lists the paths written so far.
bool Extract(const QString &archive, const QStringList &names, const QString &destDir,
             bool updateOnly, QString &error, QStringList *written = nullptr);

// Writes `bytes` to `file` (owner-only), replacing it once complete.
bool WriteFile(const QString &file, const QByteArray &bytes, QString &error);

} // namespace UpdateZip
