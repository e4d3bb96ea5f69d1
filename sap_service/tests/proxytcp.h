#pragma once

#include "testsupport/tcplisteners.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback TCP proxy that tests use to cut a server away: forwards 127.0.0.1:port() to a
// target, and can cut every open connection at once.
class ProxyTcp
{
public:
    ProxyTcp(std::string alvoHost, int alvoPorta);
    ~ProxyTcp();
    ProxyTcp(const ProxyTcp &) = delete;
    ProxyTcp &operator=(const ProxyTcp &) = delete;

    int port() const { return m_porta; }
    // Closes every forwarded connection; new connections are still accepted.
    void cortar();
    // While frozen, relays nothing and closes nothing (a silent partition); new connections are
    // still accepted.
    void congelar(bool sim) { m_congelado = sim; }
    // Freezes the link when the round trip numbered `ida` (as idas() counts) starts, holding
    // that request with it; 0: never.
    void congelarNaIda(long ida) { m_congelarNaIda = ida; }
    int conexoes() const { return m_aceitas.load(); }
    // Bytes received on the forwarded connections and not relayed yet (while frozen: the
    // requests that wait for an answer that does not come).
    int retidos();
    // Round trips relayed: each time a client sends after the server last sent (or first), the
    // start of a new request. Counted over every connection since the last zerarIdas().
    long idas() const { return m_idas.load(); }
    void zerarIdas() { m_idas = 0; }
    // Holds every request (as counted by idas()) `ms` milliseconds before relaying it: the
    // latency of a distant server, paid once per round trip.
    void atrasar(int ms) { m_atrasoMs = ms; }

private:
    void aceitar();
    void bombear(int cliente, int servidor);

    std::string m_alvoHost;
    int m_alvoPorta;
    int m_escuta = -1;
    int m_porta = 0;
    std::atomic<bool> m_fim{false};
    std::atomic<bool> m_congelado{false};
    std::atomic<int> m_aceitas{0};
    std::atomic<long> m_idas{0};
    std::atomic<long> m_congelarNaIda{0};
    std::atomic<int> m_atrasoMs{0};
    std::thread m_aceitador;
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_bombas;
};
