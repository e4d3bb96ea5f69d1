/*
 * Serves the time and random numbers from replaceable sources guarded by one mutex, falling back
 * to the system's own while no source is set.
 */
#include "core/clock.h"

#include <QRandomGenerator>

#include <mutex>

namespace Clock {
namespace {
std::mutex mutex;
std::function<QDateTime()> timeSource;
std::function<quint32(quint32)> randomSource;
} // namespace

QDateTime now()
{
    std::lock_guard lock(mutex);
    // The source runs with the lock held and the mutex is not recursive, so it must not call back
    // into Clock.
    return timeSource ? timeSource() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setSource(std::function<QDateTime()> source)
{
    std::lock_guard lock(mutex);
    timeSource = std::move(source);
}

quint32 random(quint32 bound)
{
    std::lock_guard lock(mutex);
    if (bound == 0)
        return 0;
    return randomSource ? randomSource(bound) : QRandomGenerator::global()->bounded(bound);
}

void setRandomSource(std::function<quint32(quint32)> source)
{
    std::lock_guard lock(mutex);
    randomSource = std::move(source);
}
} // namespace Clock
