/*
 * Keeps a list of pictures and the index of the current one, and on a timer tick hands that index
 * to OnAnimate before moving it on. The index is -1 while the list is empty and becomes 0 with the
 * first picture added. Ticks arrive between Start and Stop, and Start does nothing on an empty
 * list.
 */
#include "ui/graphics/nimagemanager.h"

#include "ui/graphics/nresourcemanager.h"

#include <QPixmap>
#include <QTimer>

TNImageManager::TNImageManager(QObject *owner) : QObject(owner), FTimer(std::make_unique<QTimer>())
{
    FTimer->setInterval(1000);
    QObject::connect(FTimer.get(), &QTimer::timeout, this, [this] { Animate(); });
}

TNImageManager::~TNImageManager()
{
    FTimer->stop();
}

void TNImageManager::Clear()
{
    FList.clear();
    FIndex = -1;
}

bool TNImageManager::AddEmpty()
{
    FList.push_back(std::make_unique<QPixmap>());
    if (FIndex < 0)
        FIndex = 0;
    return true;
}

bool TNImageManager::AddPNGFromResourceName(const QString &resName)
{
    QPixmap picture;
    if (!TNResourceManager::LoadPNG(resName, picture))
        return false;
    FList.push_back(std::make_unique<QPixmap>(picture));
    if (FIndex < 0)
        FIndex = 0;
    return true;
}

QPixmap *TNImageManager::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FList[size_t(index)].get();
}

void TNImageManager::Next()
{
    // Three pictures run 0, 1, 2, 0 while FLoop is set; a single one stays at 0 and an empty list
    // at -1.
    if (FIndex >= 0 && FIndex < Count() - 1)
        ++FIndex;
    else if (FIndex == Count() - 1 && FIndex > 0 && FLoop)
        FIndex = 0;
}

void TNImageManager::Start()
{
    if (FList.empty())
        return;
    FTimer->setInterval(int(FInterval));
    FTimer->start();
}

void TNImageManager::Stop()
{
    FTimer->stop();
}

bool TNImageManager::IsRunning() const
{
    return FTimer->isActive();
}

void TNImageManager::Animate()
{
    // Clear leaves the timer running, so a tick can find the list empty.
    if (FList.empty() || !OnAnimate)
        return;
    OnAnimate(this, FIndex);
    Next();
    if (IsLast() && !FLoop)
        Stop();
}

bool TNImageManager::IsLast() const
{
    return !FList.empty() && FIndex == Count() - 1;
}
