#pragma once

#include "core/kernel/systemupdate.h"

#include <QStringList>

// The file operations of an update that a test can make fail.
class TUpdateFileSystem
{
public:
    virtual ~TUpdateFileSystem() = default;
    virtual bool FileExists(const QString &path) const; // a regular file
    virtual bool DeleteFile(const QString &path);
};

// The request text of the command line as a request; raises std::runtime_error (SParamError)
// unless it holds exactly 8 items, and the decryption's error for a bad password item.
TSystemUpdateInfo DecodeSystemUpdateInfo(const QString &parameter);

// The deploy program's side of the update: downloads the package named by the request from
// TSYS_UPDATE, backs up and replaces the files its manifest lists and starts the client again.
// Every file it reads, writes or deletes lies in ProgramFolder, whatever the current directory;
// manifest lines must be bare file names other than the updater's own files. One update runs per
// installation: the run holds an exclusive lock on LockFile, which exists only meanwhile.
class TUpdateManager : public TSystemUpdate
{
public:
    TUpdateManager();
    ~TUpdateManager();

    static constexpr const char *PackageFile = "com.zemora.update.zip";
    static constexpr const char *ManifestFile = "com.zemora.update.manifest";
    static constexpr const char *BackupFile = "com.zemora.update.backup.zip";
    static constexpr const char *LockFile = "com.zemora.update.lock";
    static constexpr int RestartDelayMs = 4000;

    TUpdateFileSystem *FileSystem; // not owned; a plain one by default

    // Every failure raises std::runtime_error with the message to show.
    void EndUpdate(const TSystemUpdateInfo &info);

private:
    void LockInstallation(); // raises when another update holds the lock
    void UnlockInstallation();
    void ValidateTarget(const QString &exeName);
    void DownloadPackage(const TSystemUpdateInfo &info);
    void BackupFiles(QStringList &list);
    void InstallFiles(const QStringList &list);
    // The deleted lines, in deletion order; raises SUpdateError after restoring them.
    QStringList DeleteFiles(const QStringList &list);
    void RestartTarget(const QString &exeName);
    bool IsOwnFile(const QString &line) const;
    QString path(const QString &name) const { return ProgramFolder + name; }

    TUpdateFileSystem m_plainFileSystem;
    int m_lock = -1;                      // descriptor of LockFile while a run holds it
    QString m_target;                     // the client's file as found by ValidateTarget
    QString m_appName;                    // the package's key in TSYS_UPDATE
    QString m_updateError, m_targetError; // of the table NSYSTEMUPDATE
};
