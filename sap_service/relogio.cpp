/*
 * Gives the current time from a replaceable source, or from the system clock when none is set.
 */
#include "sap_service/relogio.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::function<QDateTime()> g_fonte;
} // namespace

namespace Relogio {

QDateTime agora()
{
    std::function<QDateTime()> fonte;
    {
        // Only the copy is made under the lock; the source runs outside it, so it may itself call
        // into this namespace without deadlock.
        std::lock_guard lock(g_mutex);
        fonte = g_fonte;
    }
    return fonte ? fonte() : QDateTime::currentDateTime();
}

QDate hoje()
{
    return agora().date();
}

void definirFonte(std::function<QDateTime()> fonte)
{
    std::lock_guard lock(g_mutex);
    g_fonte = std::move(fonte);
}

} // namespace Relogio
