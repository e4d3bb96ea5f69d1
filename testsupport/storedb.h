#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A Firebird database of the kind the store servers and PDVs keep (SQL dialect 1, character set
// WIN1252), created in ZEMORA_FB_DIR from db/store/<script>.sql and dropped on destruction.
class StoreDb
{
public:
    explicit StoreDb(const QString &script = QStringLiteral("store"));
    ~StoreDb();
    StoreDb(const StoreDb &) = delete;
    StoreDb &operator=(const StoreDb &) = delete;

    QString path() const { return m_path; } // file path on the server
    QString connectionString() const;       // "host:path"
    // Opens a QIBASE connection with connection character set UTF8; closed before the drop.
    QSqlDatabase open(const QString &connectionName);
    // Runs an isql script against this database; throws with isql's output on error.
    QByteArray isql(const QString &sql) const;

    static int runIsql(const QString &script, QByteArray *output);

private:
    QString m_path;
    QStringList m_connections;
};
