#pragma once

#include <atomic>
#include <thread>
#include <vector>

// A listener on 127.0.0.1 whose accept queue is full: a connect there gets no answer at all
// (its SYN is dropped), as with a host that is down behind a router.
class ServidorMudo
{
public:
    ServidorMudo();
    ~ServidorMudo();
    ServidorMudo(const ServidorMudo &) = delete;
    ServidorMudo &operator=(const ServidorMudo &) = delete;
    int port() const { return m_porta; }

private:
    int m_escuta = -1;
    int m_porta = 0;
    std::vector<int> m_enchimento;
};

// A listener on 127.0.0.1 that accepts every connection and closes it at once: a port that
// answers but speaks no protocol.
class ServidorFechaLogo
{
public:
    ServidorFechaLogo();
    ~ServidorFechaLogo();
    ServidorFechaLogo(const ServidorFechaLogo &) = delete;
    ServidorFechaLogo &operator=(const ServidorFechaLogo &) = delete;
    int port() const { return m_porta; }
    int accepted() const { return m_aceitas.load(); }

private:
    int m_escuta = -1;
    int m_porta = 0;
    std::atomic<bool> m_fim{false};
    std::atomic<int> m_aceitas{0};
    std::thread m_aceitador;
};
