/*
 * Relays TCP connections from a loopback port to one upstream address and breaks them on request.
 * One thread runs the loop and alone holds the socket pairs; the other methods reach it through
 * shared flags and counters, with a pipe that wakes its poll. A cut returns after the loop has
 * closed the pairs, and new connections are then dropped until restore.
 */
#include "app/tests/display/cutproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int connectTo(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            // The loop goes on only while fd is negative, so without this reset a closed
            // descriptor would be returned as connected.
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// Copies what `from` has to `to`; false at its end or on an error.
bool pass(int from, int to)
{
    char buffer[65536];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    for (ssize_t sent = 0; sent < n;) {
        // A send may take only part: if 40000 of 65536 bytes go, the next starts at offset 40000.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a fatal SIGPIPE.
        const ssize_t w = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        sent += w;
    }
    return true;
}

} // namespace

CutProxy::CutProxy(const std::string &host, int port) : m_host(host), m_upstreamPort(port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(m_listen, 64) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("the proxy cannot listen");
    // The address was bound with port 0, so the kernel picked a free one, which getsockname read
    // back.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { loop(); });
}

CutProxy::~CutProxy()
{
    // Set before the wake, so that the woken loop sees it; the descriptors are closed only after
    // the join, when the loop no longer polls them.
    m_stop = true;
    wake();
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void CutProxy::wake()
{
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
}

void CutProxy::cut()
{
    std::unique_lock lock(m_mutex);
    m_down = true;
    const int asked = ++m_cutsAsked;
    wake();
    // The wait releases the mutex the loop needs. With requests 1 and 2 pending, one pass sets the
    // done count to 2 and frees both callers.
    m_changed.wait(lock, [&] { return m_cutsDone >= asked; });
}

void CutProxy::restore()
{
    m_down = false;
}

void CutProxy::loop()
{
    struct Pair
    {
        int client, server;
    };
    std::vector<Pair> pairs;
    const auto closeAll = [&] {
        for (const Pair &p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        pairs.clear();
    };
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[1].revents) {
            char drain[64];
            // The pipe is non-blocking, so this ends once it is empty.
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
            std::lock_guard lock(m_mutex);
            if (m_cutsDone < m_cutsAsked) {
                closeAll();
                m_cutsDone = m_cutsAsked;
                m_changed.notify_all();
            }
            // After a cut the poll results describe closed sockets, so poll runs again; unread
            // data is reported anew.
            continue;
        }
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            // Slots 0 and 1 are the listener and the pipe, so pair 1 has slots 4 and 5.
            const short in = fds[2 + 2 * i].revents, out = fds[3 + 2 * i].revents;
            const Pair p = pairs[i];
            if ((in && !pass(p.client, p.server)) || (out && !pass(p.server, p.client))) {
                ::close(p.client);
                ::close(p.server);
            } else {
                kept.push_back(p);
            }
        }
        pairs = std::move(kept);
        if (fds[0].revents) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const int server = m_down ? -1 : connectTo(m_host, m_upstreamPort);
            if (server < 0) {
                ++m_refused;
                ::close(client);
            } else {
                pairs.push_back({client, server});
            }
        }
    }
    closeAll();
}
