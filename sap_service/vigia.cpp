/*
 * One thread sleeps until the shared deadline changes or passes, and calls the given function once
 * for a deadline that passes. Arming and disarming move that deadline under the mutex and wake the
 * thread.
 */
#include "sap_service/vigia.h"

TVigia::TVigia(std::chrono::milliseconds limite, std::function<void()> aoEstourar)
    : m_limite(limite), m_aoEstourar(std::move(aoEstourar)),
      m_prazo(std::chrono::steady_clock::time_point::max())
{
    m_thread = std::jthread([this](std::stop_token parada) { vigiar(parada); });
}

TVigia::~TVigia()
{
    // m_thread is declared last, so its destruction joins the thread while the mutex and condition
    // still exist.
    m_thread.request_stop();
    m_cv.notify_all();
}

void TVigia::armar(std::chrono::milliseconds limite)
{
    m_limite = limite;
    armar();
}

void TVigia::armar()
{
    {
        std::lock_guard lock(m_mutex);
        m_prazo = std::chrono::steady_clock::now() + m_limite.load();
        m_estourou = false;
    }
    m_cv.notify_all();
}

std::chrono::steady_clock::time_point TVigia::prazo() const
{
    std::lock_guard lock(m_mutex);
    return m_prazo;
}

void TVigia::desarmar()
{
    std::unique_lock lock(m_mutex);
    // m_estourou is left as it is, so a caller can still ask after disarming.
    m_prazo = std::chrono::steady_clock::time_point::max();
    m_cv.notify_all();
    // A call under way belongs to the time now ended: none runs once this returns.
    m_cv.wait(lock, [this] { return !m_disparando; });
}

void TVigia::vigiar(std::stop_token parada)
{
    std::unique_lock lock(m_mutex);
    while (!parada.stop_requested()) {
        const auto prazo = m_prazo;
        if (prazo == std::chrono::steady_clock::time_point::max()) {
            m_cv.wait(lock, parada, [&] { return m_prazo != prazo; });
            continue;
        }
        if (m_cv.wait_until(lock, parada, prazo, [&] { return m_prazo != prazo; }))
            continue; // re-armed or disarmed
        // The wait also returns false on a stop request, which must not fire the function.
        if (parada.stop_requested())
            return;
        // Reset before unlocking, so a deadline armed during the call survives it.
        m_prazo = std::chrono::steady_clock::time_point::max();
        m_estourou = true;
        m_disparando = true;
        lock.unlock();
        m_aoEstourar();
        lock.lock();
        m_disparando = false;
        m_cv.notify_all();
    }
}
