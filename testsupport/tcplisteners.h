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

// A relay on 127.0.0.1 to the port `destino` of 127.0.0.1 that counts the bytes it hands from
// the server to its clients: what a client received over the wire. A side that closes closes
// the other.
class RepasseContado
{
public:
    explicit RepasseContado(int destino);
    ~RepasseContado();
    RepasseContado(const RepasseContado &) = delete;
    RepasseContado &operator=(const RepasseContado &) = delete;
    int port() const { return m_porta; }
    long long recebidos() const { return m_recebidos.load(); }

private:
    void repassa(int cliente);

    int m_escuta = -1;
    int m_porta = 0;
    int m_destino = 0;
    std::atomic<bool> m_fim{false};
    std::atomic<long long> m_recebidos{0};
    std::thread m_aceitador;
    std::vector<std::thread> m_repasses; // touched by the accepting thread only
};
