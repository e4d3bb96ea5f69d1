#pragma once

#include <QPixmap>
#include <QWidget>

// A control that tiles its bitmap over its area.
class TNBitmapFill : public QWidget
{
public:
    explicit TNBitmapFill(QWidget *parent = nullptr);

    const QPixmap &Bitmap() const { return FBitmap; }
    void SetBitmap(const QPixmap &bitmap);
    // Loads a bitmap resource; false (bitmap unchanged) on any error.
    bool LoadFromResourceName(const QString &resName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap FBitmap;
};
