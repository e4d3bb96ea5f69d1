#pragma once

#include <QPixmap>
#include <QWidget>

// An image control showing a picture at its own size (top left or centred), stretched, or
// stretched proportionally.
class TNImage : public QWidget
{
public:
    explicit TNImage(QWidget *parent = nullptr);

    const QPixmap &Picture() const { return FPicture; }
    void SetPicture(const QPixmap &picture);

    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);

    // Load a bitmap or PNG resource of the program into the picture; false (picture unchanged)
    // on any error.
    bool LoadFromResourceName(const QString &resName);
    bool LoadPNGFromResourceName(const QString &resName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap FPicture;
    bool FCenter = false;
    bool FStretch = false;
    bool FProportional = false;
};
