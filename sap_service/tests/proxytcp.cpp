/*
 * Relays bytes between loopback clients and one target, so that a test can delay, freeze or cut
 * the traffic. One thread accepts, and each accepted connection gets a relay thread that owns its
 * two sockets until it closes them. The switches are atomics that the relay threads look at
 * between reads, while m_mutex guards the socket list and the thread list. Stopping has a fixed
 * order: m_fim, the listener, the accepting thread, the sockets, then the relay threads.
 */
#include "sap_service/tests/proxytcp.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The port is left at 0, so the kernel picks a free one and getsockname() reads back which.
int escutar(int backlog, int *porta)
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
    *porta = ntohs(a.sin_port);
    return fd;
}

int conectar(const std::string &host, int porta)
{
    addrinfo dica{};
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *r = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(porta).c_str(), &dica, &r) != 0)
        return -1;
    int fd = -1;
    // Tries the addresses in turn until one connects; fd goes back to -1 after a failure, which
    // keeps the loop going and is the result when none connects.
    for (addrinfo *a = r; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(r);
    return fd;
}

} // namespace

ProxyTcp::ProxyTcp(std::string alvoHost, int alvoPorta)
    : m_alvoHost(std::move(alvoHost)), m_alvoPorta(alvoPorta)
{
    m_escuta = escutar(64, &m_porta);
    m_aceitador = std::thread([this] { aceitar(); });
}

ProxyTcp::~ProxyTcp()
{
    // Set before the shutdown, so that the accepting thread, woken with an error, takes it as the
    // end and not as one more failed accept.
    m_fim = true;
    ::shutdown(m_escuta, SHUT_RDWR);
    m_aceitador.join();
    ::close(m_escuta);
    cortar();
    std::vector<std::thread> bombas;
    {
        std::lock_guard lock(m_mutex);
        bombas.swap(m_bombas);
    }
    // Joined outside the lock: a relay thread takes m_mutex to leave, so joining it with the mutex
    // held would never end.
    for (std::thread &t : bombas)
        t.join();
}

void ProxyTcp::cortar()
{
    std::lock_guard lock(m_mutex);
    // Only shuts down: the relay thread wakes and closes the descriptors itself, also under
    // m_mutex, so a number in this list is never one already closed.
    for (int fd : m_sockets)
        ::shutdown(fd, SHUT_RDWR);
}

int ProxyTcp::retidos()
{
    std::lock_guard lock(m_mutex);
    int total = 0;
    for (int fd : m_sockets) {
        int n = 0;
        if (::ioctl(fd, FIONREAD, &n) == 0)
            total += n;
    }
    return total;
}

void ProxyTcp::aceitar()
{
    while (!m_fim) {
        const int cliente = ::accept4(m_escuta, nullptr, nullptr, SOCK_CLOEXEC);
        if (cliente < 0) {
            if (m_fim)
                return;
            continue;
        }
        const int servidor = conectar(m_alvoHost, m_alvoPorta);
        if (servidor < 0) {
            ::close(cliente);
            continue;
        }
        ++m_aceitas;
        // Relayed at once, as the endpoints sent it (no coalescing of small writes).
        const int sim = 1;
        for (int fd : {cliente, servidor})
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
        // Held until the thread is stored, so a connection that ends at once waits for its sockets
        // to be listed before it erases them.
        std::lock_guard lock(m_mutex);
        m_sockets.push_back(cliente);
        m_sockets.push_back(servidor);
        m_bombas.emplace_back([this, cliente, servidor] { bombear(cliente, servidor); });
    }
}

void ProxyTcp::bombear(int cliente, int servidor)
{
    pollfd fds[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
    char buf[16384];
    bool servidorFalou = true; // the last data came from the server (or none came yet)
    for (;;) {
        if (m_congelado && !m_fim) {
            ::usleep(50000); // looks at the switch again: relays nothing meanwhile
            continue;
        }
        if (::poll(fds, 2, 200) < 0)
            break;
        bool fim = false;
        for (int i = 0; i < 2 && !fim; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                fim = true;
                break;
            }
            bool reter = false;
            // Two client reads with no server data between them count as one round trip; the first
            // client read after an answer starts the next.
            if (i == 0 && servidorFalou) {
                if (++m_idas == m_congelarNaIda.load())
                    m_congelado = reter = true;
                // The latency a test asks for: the time is the subject, not a wait for an event.
                if (const int atraso = m_atrasoMs.load(); atraso > 0)
                    ::usleep(useconds_t(atraso) * 1000);
            }
            while (reter && m_congelado && !m_fim)
                ::usleep(50000); // the request that froze the link is held with it
            servidorFalou = i == 1;
            for (ssize_t feito = 0; feito < n;) {
                const ssize_t w = ::write(fds[1 - i].fd, buf + feito, size_t(n - feito));
                if (w <= 0) {
                    fim = true;
                    break;
                }
                feito += w;
            }
        }
        if (fim || m_fim)
            break;
    }
    std::lock_guard lock(m_mutex);
    for (int fd : {cliente, servidor}) {
        ::shutdown(fd, SHUT_RDWR);
        std::erase(m_sockets, fd);
        ::close(fd);
    }
}
