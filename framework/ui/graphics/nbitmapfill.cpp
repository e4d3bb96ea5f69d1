/*
 * Fills a widget with repeated copies of one pixmap: setting a pixmap schedules a repaint, and the
 * paint event tiles it over the current width and height.
 */
#include "ui/graphics/nbitmapfill.h"

#include "ui/graphics/ngraphics.h"
#include "ui/graphics/nresourcemanager.h"

#include <QPainter>

TNBitmapFill::TNBitmapFill(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
}

void TNBitmapFill::SetBitmap(const QPixmap &bitmap)
{
    FBitmap = bitmap;
    update();
}

bool TNBitmapFill::LoadFromResourceName(const QString &resName)
{
    QPixmap bitmap;
    if (!TNResourceManager::LoadBitmap(resName, bitmap))
        return false;
    SetBitmap(bitmap);
    return true;
}

void TNBitmapFill::paintEvent(QPaintEvent *)
{
    // Without a bitmap nothing is painted, so the background stays visible.
    if (FBitmap.isNull())
        return;
    QPainter painter(this);
    NGraphics::TileBitmap(FBitmap, painter, width(), height());
}
