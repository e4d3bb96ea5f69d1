#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// Files written for the user or for another program.
//
// A file the program names itself is replaced, never written through: a new file is made beside
// the name (created exclusively, owner-only while it is written), and once whole it is renamed
// over the name. Whatever stood under the name (a link, a FIFO, a file of another account) is
// replaced, never followed; an earlier file of that name stays as it was until the rename.

// One such file, written in steps. Not committed, the new file goes with the object.
class TNReplacedFile
{
public:
    explicit TNReplacedFile(QString fileName);
    ~TNReplacedFile();
    TNReplacedFile(const TNReplacedFile &) = delete;
    TNReplacedFile &operator=(const TNReplacedFile &) = delete;

    // Makes the new file beside the name.
    bool Open();
    // Appends `bytes`, each write checked (a full disk is seen here).
    bool Write(const QByteArray &bytes);
    // The new file's path, for a writer that opens files itself; it writes there before Commit().
    QString TemporaryName() const { return m_temporary; }
    // The mode of the file in place (default: that of a regular file under the name, else that of
    // a new file under the process's umask).
    void SetMode(unsigned mode) { m_mode = int(mode); }
    // Flushes the new file to disk and renames it over the name.
    bool Commit();
    // Drops the new file.
    void Cancel();

    QString FileName() const { return m_fileName; }
    // "Não foi possível gravar o arquivo <name>: <cause>" of the last failure.
    QString ErrorString() const { return m_error; }

private:
    bool fail(int error);

    QString m_fileName;
    QString m_temporary;
    QString m_error;
    int m_fd = -1;
    int m_newMode = 0;
    int m_mode = -1;
};

// Writes `bytes` as the file `fileName`, whole or not at all, replacing the name as above. False
// when it cannot, `error` (when given) reading "Não foi possível gravar o arquivo <name>: <cause>".
bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);
// Appends `bytes` to the log file `fileName` (created when missing). Only a regular file of that
// name is written: a link or anything else under it is refused, and nothing waits on a FIFO.
bool AppendToFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);
// "Não foi possível gravar o arquivo <fileName>: <cause>".
QString FileWriteError(const QString &fileName, const QString &cause);

// A value of a delimited file as it keeps its line's shape: when it holds `separator`, a double
// quote or a line break, wrapped in double quotes with its own double quotes doubled, as
// spreadsheets read it; otherwise unchanged.
QString DelimitedValue(QString value, QChar separator);
// A value of a line-per-row file whose layout cannot quote: each line break (CR LF, CR or LF)
// becomes one blank, so that the value stays on its row.
QString OneLineValue(QString value);

// The client's log: the program's name + ".log" in ClientLogFolder(): the folder set, else the
// one the source set gives, else LogPath().
QString ClientLogFolder();
void SetClientLogFolder(const QString &folder);
void SetClientLogFolderSource(std::function<QString()> source);
QString ClientLogFile();
// Appends each of `lines` to the client's log as "dd/MM/yyyy HH:mm:ss : <line>" (the folder made
// when missing). False when it cannot, `error` (when given) saying why.
bool AppendClientLog(const QStringList &lines, QString *error = nullptr);
// The log's note on line `line` (1-based) of `file`, written by `export_`, whose `values` had
// their line breaks turned into blanks: "<export_>: <file>, linha <line>: quebra de linha
// trocada por espaço em <values, comma separated>".
QString LineBreakNote(const QString &export_, const QString &file, qsizetype line,
                      const QStringList &values);
