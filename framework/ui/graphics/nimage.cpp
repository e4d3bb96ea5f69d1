/*
 * Shows a pixmap in a widget: setters and successful loads store state and request a repaint, and
 * paintEvent works out size and position afresh, so a resize needs no bookkeeping.
 */
#include "ui/graphics/nimage.h"

#include "ui/graphics/nresourcemanager.h"

#include <QPainter>

TNImage::TNImage(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
}

void TNImage::SetPicture(const QPixmap &picture)
{
    FPicture = picture;
    update();
}

void TNImage::SetCenter(bool value)
{
    if (FCenter != value) {
        FCenter = value;
        update();
    }
}

void TNImage::SetStretch(bool value)
{
    if (FStretch != value) {
        FStretch = value;
        update();
    }
}

void TNImage::SetProportional(bool value)
{
    if (FProportional != value) {
        FProportional = value;
        update();
    }
}

bool TNImage::LoadFromResourceName(const QString &resName)
{
    QPixmap picture;
    if (!TNResourceManager::LoadBitmap(resName, picture))
        return false;
    SetPicture(picture);
    return true;
}

bool TNImage::LoadPNGFromResourceName(const QString &resName)
{
    QPixmap picture;
    if (!TNResourceManager::LoadPNG(resName, picture))
        return false;
    SetPicture(picture);
    return true;
}

void TNImage::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    QSize size = FPicture.size();
    // Proportional alone only shrinks a picture that is too large, while together with Stretch it
    // also enlarges. A 210x105 picture in a 105x105 widget becomes 105x52, and Center then puts it
    // at y = (105 - 52) / 2 = 26.
    if (FStretch)
        size = FProportional ? size.scaled(this->size(), Qt::KeepAspectRatio) : this->size();
    else if (FProportional && (size.width() > width() || size.height() > height()))
        size = size.scaled(this->size(), Qt::KeepAspectRatio);
    QPoint pos(0, 0);
    if (FCenter)
        pos = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.drawPixmap(QRect(pos, size), FPicture);
}
