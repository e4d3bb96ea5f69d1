/*
 * Counts the places in use under one mutex and queues the requests that find none free. A returned
 * place is counted again for the first waiter before its thread wakes, so a newcomer cannot slip
 * in between.
 */
#include "sap_service/poolcentral.h"

#include <algorithm>

void TPoolCentral::Vaga::devolver()
{
    if (m_pool)
        std::exchange(m_pool, nullptr)->devolver();
}

TPoolCentral::Vaga TPoolCentral::emprestar(int tamanho, std::stop_token parada)
{
    std::unique_lock lock(m_mutex);
    if (m_encerrado || parada.stop_requested())
        return Vaga();
    const int limite = std::max(1, tamanho);
    // A free place is not enough: while others wait, a new request queues behind them.
    if (m_fila.empty() && m_emUso < limite) {
        ++m_emUso;
        return Vaga(this);
    }
    Pedido pedido;
    pedido.limite = limite;
    m_fila.push_back(&pedido);
    pedido.cv.wait(lock, parada, [&] { return pedido.atendido || m_encerrado; });
    if (pedido.atendido && !m_encerrado)
        return Vaga(this);
    // The place was already counted for this request, so it is uncounted here; otherwise the
    // request is still queued and its pointer must go before the stack frame does.
    if (pedido.atendido)
        --m_emUso; // handed over as the service stopped
    else
        m_fila.erase(std::find(m_fila.begin(), m_fila.end(), &pedido));
    // Limits may differ: with 1 place in use, a departing head of limit 1 was blocking a request
    // of limit 3.
    atender(); // the request behind may be first now
    return Vaga();
}

void TPoolCentral::atender()
{
    while (!m_fila.empty() && !m_encerrado && m_emUso < m_fila.front()->limite) {
        Pedido *primeiro = m_fila.front();
        m_fila.pop_front();
        ++m_emUso;
        primeiro->atendido = true;
        // Under the mutex: the request cannot leave its wait (and its stack) before this returns.
        primeiro->cv.notify_one();
    }
}

void TPoolCentral::devolver()
{
    std::lock_guard lock(m_mutex);
    --m_emUso;
    atender();
}

void TPoolCentral::encerrar()
{
    std::lock_guard lock(m_mutex);
    m_encerrado = true;
    for (Pedido *p : m_fila)
        p->cv.notify_one();
}

int TPoolCentral::emUso() const
{
    std::lock_guard lock(m_mutex);
    return m_emUso;
}

int TPoolCentral::aguardando() const
{
    std::lock_guard lock(m_mutex);
    return int(m_fila.size());
}
