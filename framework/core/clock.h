#pragma once

#include <QDateTime>

#include <functional>

// The one source of the current time and of random numbers for code whose output depends on
// them (file names, report headers, tickets); tests fix both.
namespace Clock {
QDateTime now();
QDate today();
// Replaces the time source; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

// Uniform integer in [0, bound).
quint32 random(quint32 bound);
// Replaces the random source; an empty function restores the system generator.
void setRandomSource(std::function<quint32(quint32)> source);
} // namespace Clock
