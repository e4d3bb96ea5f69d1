#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

class EInvalidIdException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class EInvalidKeyException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Key=Value lines kept in "com.zemora.<id>.properties" in the program's folder.
class TStringProperties
{
public:
    // `folder` empty: ProgramDataPath(), the executable's folder unless it cannot be written (a
    // file not there yet is then read from the executable's folder).
    explicit TStringProperties(const QString &folder = {});

    QString Folder() const;
    // Full path of the file of `id`; raises EInvalidIdException unless `id` is alphanumeric.
    QString FileName(const QString &id) const;

    void Clear() { m_lines.clear(); }
    int Count() const { return int(m_lines.size()); }
    const QStringList &Lines() const { return m_lines; }
    bool HasKey(const QString &key) const;
    // The value of the first line whose name equals the trimmed key (any case); empty if absent.
    QString GetValue(const QString &key) const;
    // Raises EInvalidKeyException for a key holding a blank or "=".
    void SetValue(const QString &key, const QString &value);

    // Replaces the lines with the file's; false when it cannot be read (the lines are then empty).
    bool Load(const QString &id);
    // Writes one line each, CR LF; raises std::runtime_error when the file cannot be written.
    void Save(const QString &id) const;

private:
    int indexOf(const QString &key) const;

    mutable QString m_folder;
    mutable bool m_defaultFolder = false; // the program's own, not one given
    QStringList m_lines;
};

// The connection properties file com.zemora.remote.properties.
class TNRemoteConfig
{
public:
    explicit TNRemoteConfig(const QString &folder = {});

    // Reads the file; a missing, unreadable or empty file gives the seven defaults, IsEmpty()
    // and false.
    bool Load();
    void Save() const;
    bool IsEmpty() const { return m_empty; }
    QString FileName() const;

    QString ResetPending, ServicesHost, DatabaseHost, DatabaseName, DatabaseUser, DatabasePort,
        PasswordHint;

    int GetDatabasePort() const;
    void SetDatabasePort(int port);
    int GetPasswordHint() const;
    void SetPasswordHint(int hint);
    bool IsResetPending() const;
    void SetResetPending(bool pending);

private:
    TStringProperties m_properties;
    bool m_empty = true;
};
