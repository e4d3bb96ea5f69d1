#pragma once

#include <QString>
#include <QStringList>

class QPixmap;
class QImage;

struct TProductResourceInfo
{
    QString piLogo1;
    QString piLogo2;
};

// Pictures and texts stored in the program as Qt resources under ":/res/<NAME>", NAME in upper
// case (pictures as PNG, message tables as UTF-8 text). Every loader returns false instead of
// throwing and leaves its output unchanged on failure.
class TNResourceManager
{
public:
    static QString ResourcePath(const QString &resName);
    static bool Exists(const QString &resName);

    static bool LoadPNG(const QString &resName, QPixmap &picture);
    static bool LoadPNG(const QString &resName, QImage &picture);
    // Any picture format Qt reads (the bitmap resources of panels and fills).
    static bool LoadBitmap(const QString &resName, QPixmap &picture);
    static bool LoadTXT(const QString &resName, QStringList &list);

    // The two logo resource names registered for a product code (the kernel's system name);
    // two empty names for an unknown code.
    static TProductResourceInfo GetProductInfo(const QString &id);
};
