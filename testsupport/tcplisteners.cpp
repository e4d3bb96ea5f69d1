/*
 * Provides loopback servers that misbehave or measure, for testing TCP clients. ServidorMudo has
 * no thread, since it works by never accepting; the other two run aceitaAte(), which polls the
 * listener and calls a handler on its own thread. Their destructors set m_fim, join the threads
 * and only then close the listener those threads poll.
 */
#include "testsupport/tcplisteners.h"

#include <cstdint>
#include <functional>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The port is left at 0 for the kernel to choose and read back through getsockname.
int listenLoopback(int backlog, int *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    *port = ntohs(a.sin_port);
    return fd;
}

// Sends all of `data` on `fd`; false when the other side is gone.
bool sendAll(int fd, const char *data, ssize_t size)
{
    // send() may take only part of the data, so the rest is offered again from where it stopped.
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Accepts on `escuta` until `fim`, handing each connection to `recebe`.
std::thread aceitaAte(int escuta, const std::atomic<bool> &fim, std::function<void(int)> recebe)
{
    // The flag is held by reference and must outlive the thread, which the owners ensure by
    // joining in their destructors. The handler runs on this thread, so a slow one holds up later
    // connections.
    return std::thread([escuta, &fim, recebe = std::move(recebe)] {
        while (!fim) {
            pollfd p{escuta, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                recebe(fd);
        }
    });
}

} // namespace

ServidorMudo::ServidorMudo()
{
    m_escuta = listenLoopback(0, &m_porta);
    // Fill the accept queue (a backlog of 0 still holds one connection): later SYNs are dropped.
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because the second connect gets no answer and would otherwise stall the
        // constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(m_porta));
        ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        // Kept open until destruction, so that the place in the queue stays taken.
        m_enchimento.push_back(fd);
    }
    // The queue is full once the first connection is established (the second's SYN is dropped).
    pollfd p{m_enchimento.front(), POLLOUT, 0};
    // Writable only means that the connect has ended; SO_ERROR tells whether it succeeded.
    int erro = 0;
    socklen_t n = sizeof erro;
    if (::poll(&p, 1, 60000) != 1 || ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &erro, &n) != 0 ||
        erro != 0)
        throw std::runtime_error("cannot fill the accept queue on 127.0.0.1");
}

ServidorMudo::~ServidorMudo()
{
    for (int fd : m_enchimento)
        ::close(fd);
    ::close(m_escuta);
}

ServidorFechaLogo::ServidorFechaLogo()
{
    m_escuta = listenLoopback(16, &m_porta);
    m_aceitador = aceitaAte(m_escuta, m_fim, [this](int fd) {
        // Counted before the close, so a client that sees its connection closed already finds it
        // in accepted().
        ++m_aceitas;
        ::close(fd);
    });
}

ServidorFechaLogo::~ServidorFechaLogo()
{
    m_fim = true;
    m_aceitador.join();
    ::close(m_escuta);
}

RepasseContado::RepasseContado(int destino) : m_destino(destino)
{
    m_escuta = listenLoopback(16, &m_porta);
    m_aceitador = aceitaAte(
        m_escuta, m_fim, [this](int fd) { m_repasses.emplace_back([this, fd] { repassa(fd); }); });
}

RepasseContado::~RepasseContado()
{
    m_fim = true;
    // The accepting thread is joined first because it adds to m_repasses; after that the vector
    // can be walked without a lock.
    m_aceitador.join();
    for (std::thread &t : m_repasses)
        t.join();
    ::close(m_escuta);
}

void RepasseContado::repassa(int cliente)
{
    const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(m_destino));
    // If the destination refuses, the loop is skipped and the client is simply closed.
    bool aberto =
        servidor >= 0 && ::connect(servidor, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    char buffer[64 * 1024];
    while (aberto && !m_fim) {
        // Index 0 is the client and 1 the server, so p[1 - i] below is the opposite side, and only
        // bytes read at i == 1 are counted.
        pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0)
            continue;
        for (int i = 0; i < 2 && aberto; ++i) {
            // A hang-up or error also sets revents; recv() then returns 0 or less, which ends the
            // relay and closes both sides.
            if (!p[i].revents)
                continue;
            const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
            aberto = n > 0 && sendAll(p[1 - i].fd, buffer, n);
            if (aberto && i == 1)
                m_recebidos += n;
        }
    }
    if (servidor >= 0)
        ::close(servidor);
    ::close(cliente);
}
