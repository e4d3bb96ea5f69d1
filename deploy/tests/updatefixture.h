#pragma once

#include "core/kernel/systemupdate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct ZipItem
{
    QString name;
    QByteArray content;
    int mode = 0644;
};

// Zip archives written and read with libzip directly.
QByteArray MakeZip(const QList<ZipItem> &items);
QMap<QString, ZipItem> ReadZip(const QString &path); // by entry name

// Every file under `root` with its content, by path relative to `root`.
QMap<QString, QByteArray> Snapshot(const QString &root);

// An installation folder that is also the current directory, the package of ZEMORARETAIL in
// this binary's central database, and a request that reaches it.
struct InstallFixture : ::testing::Test
{
    QTemporaryDir dir;
    QString previousDir;

    void SetUp() override;
    void TearDown() override;

    QString path(const QString &name) const { return dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &content, int mode = 0644);
    QByteArray readFile(const QString &name) const;
    int mode(const QString &name) const; // permission bits
    bool exists(const QString &name) const;
    // A client that writes the time it started, with `version`, into "started.txt".
    void writeClient(const QString &name, const QByteArray &version);
    // The package row (null package for an empty array) under the key `id`.
    void storePackage(const QByteArray &package,
                      const QString &id = QStringLiteral("ZemoraRetail"));
    TSystemUpdateInfo request() const;
};
