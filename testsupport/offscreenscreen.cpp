/*
 * Writes a JSON configuration with a single screen into a temporary folder and names it in
 * QT_QPA_PLATFORM, where Qt looks when the application object is built.
 */
#include "testsupport/offscreenscreen.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

void UseOffscreenScreen(const QSize &size)
{
    // After one call the variable reads offscreen:configfile=..., which differs from plain
    // "offscreen", so a second call returns here and the first size stays.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    // The platform reads the file when the application is made; the folder goes at exit.
    static std::unique_ptr<QTemporaryDir> folder;
    folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        qFatal("no temporary folder for the offscreen screen: %s",
               qPrintable(folder->errorString()));
    const QString path = folder->filePath(QStringLiteral("offscreen.json"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(config.errorString()));
    // Each arg() fills both places of its number: 800 by 600 also gives the name Screen800x600.
    config.write(
        QStringLiteral("{\"screens\": [{\"name\": \"Screen%1x%2\", \"x\": 0, \"y\": 0, "
                       "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, \"dpr\": 1}]}\n")
            .arg(size.width())
            .arg(size.height())
            .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}
