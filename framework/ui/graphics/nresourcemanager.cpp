#include "ui/graphics/nresourcemanager.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <utility>

QString TNResourceManager::ResourcePath(const QString &resName)
{
    return QStringLiteral(":/res/") + resName.trimmed().toUpper();
}

bool TNResourceManager::Exists(const QString &resName)
{
    return !resName.trimmed().isEmpty() && QFile::exists(ResourcePath(resName));
}

namespace {
bool readResource(const QString &resName, QByteArray &data)
{
    if (resName.trimmed().isEmpty())
        return false;
    QFile file(TNResourceManager::ResourcePath(resName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return true;
}

// Reads `data` as `format` first without probing the image plug-ins (a probe loads every one of
// them); data that is not of that format is read as before.
bool decode(const QByteArray &data, const char *format, QImage &image)
{
    if (format) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        if (reader.read(&image))
            return true;
    }
    return image.loadFromData(data, format);
}
} // namespace

bool TNResourceManager::LoadPNG(const QString &resName, QImage &picture)
{
    QByteArray data;
    if (!readResource(resName, data))
        return false;
    QImage image;
    if (!decode(data, "PNG", image))
        return false;
    picture = image;
    return true;
}

bool TNResourceManager::LoadPNG(const QString &resName, QPixmap &picture)
{
    QImage image;
    if (!LoadPNG(resName, image))
        return false;
    // Handed over, the decoded image is converted in place rather than copied.
    picture = QPixmap::fromImage(std::move(image));
    return true;
}

bool TNResourceManager::LoadBitmap(const QString &resName, QPixmap &picture)
{
    QByteArray data;
    if (!readResource(resName, data))
        return false;
    // A format the data's signature names spares loading every image plug-in to probe it.
    const char *format = data.startsWith("BM")                  ? "BMP"
                         : data.startsWith("\x89PNG\r\n\x1a\n") ? "PNG"
                                                                : nullptr;
    QImage image;
    if (!decode(data, format, image))
        return false;
    picture = QPixmap::fromImage(std::move(image));
    return true;
}

bool TNResourceManager::LoadTXT(const QString &resName, QStringList &list)
{
    QByteArray data;
    if (!readResource(resName, data))
        return false;
    QString text = QString::fromUtf8(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    list = lines;
    return true;
}

TProductResourceInfo TNResourceManager::GetProductInfo(const QString &id)
{
    // Products of this framework and the resource names of their two logos.
    struct Product
    {
        const char *id;
        const char *logo1;
        const char *logo2;
    };
    static const Product products[] = {
        {"ZEMORARETAIL", "COM_LOGO_ZEMORARETAIL1", "COM_LOGO_ZEMORARETAIL2"},
    };
    const QString key = id.trimmed().toUpper();
    for (const Product &p : products) {
        if (key == QLatin1String(p.id))
            return {QString::fromLatin1(p.logo1), QString::fromLatin1(p.logo2)};
    }
    return {};
}
