#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPixmap;
class QTimer;

// A list of pictures cycled by a timer (the dialogs' animated icons).
class TNImageManager : public QObject
{
public:
    explicit TNImageManager(QObject *owner = nullptr);
    ~TNImageManager() override;

    void Clear();
    bool AddEmpty();
    // Appends the PNG resource as a picture; false (nothing appended) when it cannot be loaded.
    bool AddPNGFromResourceName(const QString &resName);

    int Count() const { return int(FList.size()); }
    // The picture at index, nullptr out of range; without index the current one.
    QPixmap *Get(int index) const;
    QPixmap *Get() const { return Get(FIndex); }
    int Index() const { return FIndex; }

    void Next();
    void Start();
    void Stop();
    bool IsRunning() const;
    // One timer step at once.
    void Animate();
    bool IsLast() const;

    unsigned Interval() const { return FInterval; }
    // Takes effect at the next Start.
    void SetInterval(unsigned value) { FInterval = value; }

    // (Sender, Frame): called with the frame to show.
    std::function<void(TNImageManager *, int)> OnAnimate;

private:
    std::unique_ptr<QTimer> FTimer;
    std::vector<std::unique_ptr<QPixmap>> FList;
    int FIndex = -1;
    bool FLoop = true;
    unsigned FInterval = 1000;
};
