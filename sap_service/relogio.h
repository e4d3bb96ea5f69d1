#pragma once

#include <QDateTime>

#include <functional>

// The service's one source of the current time; tests fix it.
namespace Relogio {
QDateTime agora();
QDate hoje();
// Replaces the time source; an empty function restores the system clock.
void definirFonte(std::function<QDateTime()> fonte);
} // namespace Relogio
