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
    const std::uint64_t pedido = m_proximo++;
    m_fila.push_back(pedido);
    const bool atendido = m_cv.wait(lock, parada, [&] {
        return m_encerrado || (m_fila.front() == pedido && m_emUso < std::max(1, tamanho));
    });
    m_fila.erase(std::find(m_fila.begin(), m_fila.end(), pedido));
    if (!atendido || m_encerrado) {
        lock.unlock();
        m_cv.notify_all(); // the next request may be first now
        return Vaga();
    }
    ++m_emUso;
    lock.unlock();
    m_cv.notify_all();
    return Vaga(this);
}

void TPoolCentral::devolver()
{
    {
        std::lock_guard lock(m_mutex);
        --m_emUso;
    }
    m_cv.notify_all();
}

void TPoolCentral::encerrar()
{
    {
        std::lock_guard lock(m_mutex);
        m_encerrado = true;
    }
    m_cv.notify_all();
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
