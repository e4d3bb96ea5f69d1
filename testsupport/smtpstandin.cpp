/*
 * Plays the server side of an SMTP dialogue on background threads. serve() accepts connections and
 * gives each a thread running session(), which reads lines through Connection and picks a reply by
 * the command's prefix. Commands and completed messages go into vectors shared with the test's
 * thread under m_mutex, and m_changed wakes waitForMessages(). Shutdown rests on m_stop, which the
 * loops look at between polls of 100 ms; the destructor waits for them to notice it.
 */
#include "testsupport/smtpstandin.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

// Compares just the length of the prefix, so "ehlo host" matches "EHLO". A text shorter than the
// prefix fails at its terminating null.
bool startsWithNoCase(const std::string &text, const char *prefix)
{
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string fromBase64(const std::string &text)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

std::string angleAddress(const std::string &argument)
{
    const auto open = argument.find('<');
    const auto close = argument.find('>', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return argument;
    return argument.substr(open + 1, close - open - 1);
}

// Line reader over a socket that gives up when the stand-in stops or the peer closes.
class Connection
{
public:
    Connection(int fd, const std::atomic<bool> &stop) : m_fd(fd), m_stop(stop) {}

    // Bytes after the first CR LF stay in m_buffer for the next call, so a client that sends
    // "RSET\r\nNOOP\r\n" in one packet still gets one reply per command.
    bool readLine(std::string &line)
    {
        for (;;) {
            const auto eol = m_buffer.find("\r\n");
            if (eol != std::string::npos) {
                line = m_buffer.substr(0, eol);
                m_buffer.erase(0, eol + 2);
                return true;
            }
            // The wait is cut into 100 ms slices so that m_stop is seen even when the client is
            // idle; an endless wait would hang the destructor's join.
            pollfd p{m_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            if (m_stop)
                return false;
            if (ready <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            // Zero means the peer closed and a negative value an error; an unfinished line in the
            // buffer is dropped.
            if (n <= 0)
                return false;
            m_buffer.append(chunk, size_t(n));
        }
    }

    void send(const std::string &reply)
    {
        // MSG_NOSIGNAL keeps a client that has already hung up from ending the whole test process
        // with SIGPIPE.
        const std::string out = reply + "\r\n";
        ::send(m_fd, out.data(), out.size(), MSG_NOSIGNAL);
    }

private:
    int m_fd;
    const std::atomic<bool> &m_stop;
    std::string m_buffer;
};

} // namespace

SmtpStandIn::SmtpStandIn() : SmtpStandIn(Options()) {}

SmtpStandIn::SmtpStandIn(Options options) : m_options(std::move(options))
{
    // The socket listens before the constructor returns, so a client may connect at once: the
    // kernel queues it until serve() accepts.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listenFd < 0)
        throw std::runtime_error("SmtpStandIn: socket() failed");
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; getsockname below reads back which.
    addr.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 8) != 0) {
        ::close(m_listenFd);
        throw std::runtime_error("SmtpStandIn: cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
}

SmtpStandIn::~SmtpStandIn()
{
    // The order matters: serve() joins its sessions before it returns, so after this join no
    // thread uses the members or the listening socket, which can then be closed.
    m_stop = true;
    m_thread.join();
    ::close(m_listenFd);
}

std::vector<SmtpStandIn::Message> SmtpStandIn::messages() const
{
    // The copy is made under the lock, so the caller can walk it while sessions go on recording.
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> SmtpStandIn::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

bool SmtpStandIn::waitForMessages(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before waiting, so messages already there count. The count is the
    // total since construction: to wait for a second message, pass 2. False means the timeout ran
    // out first.
    return m_changed.wait_for(lock, timeout, [&] { return m_messages.size() >= count; });
}

void SmtpStandIn::record(const std::string &command)
{
    std::lock_guard lock(m_mutex);
    m_commands.push_back(command);
}

void SmtpStandIn::serve()
{
    std::vector<std::thread> sessions; // one per connection, as a real server
    while (!m_stop) {
        pollfd p{m_listenFd, POLLIN, 0};
        // A bare accept() would block with no chance to see m_stop.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // The descriptor is closed here once session() returns, so session() can return from
        // anywhere without closing it.
        sessions.emplace_back([this, fd] {
            session(fd);
            ::close(fd);
        });
    }
    for (std::thread &t : sessions)
        t.join();
}

void SmtpStandIn::session(int fd)
{
    Connection conn(fd, m_stop);
    std::string line;
    if (m_options.silent) {
        while (conn.readLine(line)) {
        }
        return;
    }
    conn.send("220 standin ESMTP ready");

    Message current;
    bool inMail = false;
    std::string authUser;
    while (conn.readLine(line)) {
        record(line);
        if (startsWithNoCase(line, "EHLO")) {
            // "250-" announces a further line and "250 " the last one, so optional extensions must
            // be added before the SIZE line.
            conn.send("250-standin greets you");
            conn.send("250-8BITMIME");
            if (m_options.offerStartTls)
                conn.send("250-STARTTLS");
            if (m_options.authLogin)
                conn.send("250-AUTH LOGIN");
            conn.send("250 SIZE 10485760");
        } else if (startsWithNoCase(line, "HELO")) {
            conn.send("250 standin");
        } else if (startsWithNoCase(line, "AUTH LOGIN") && m_options.authLogin) {
            // "AUTH LOGIN " is 11 characters long; anything after it is the user name sent along
            // with the command. Without it the name is asked for with a 334 reply.
            std::string user = line.size() > 11 ? fromBase64(line.substr(11)) : std::string();
            if (user.empty()) {
                conn.send("334 VXNlcm5hbWU6");
                if (!conn.readLine(line))
                    return;
                record(line);
                user = fromBase64(line);
            }
            conn.send("334 UGFzc3dvcmQ6");
            if (!conn.readLine(line))
                return;
            record(line);
            if (user == m_options.user && fromBase64(line) == m_options.password) {
                authUser = user;
                conn.send("235 2.7.0 Authentication successful");
            } else {
                conn.send("535 5.7.8 Authentication credentials invalid");
            }
        } else if (startsWithNoCase(line, "MAIL FROM:")) {
            // A non-empty authUser is what marks the session as authenticated.
            if (m_options.authLogin && authUser.empty()) {
                conn.send("530 5.7.0 Authentication required");
                continue;
            }
            // Starts from an empty message so that recipients of an earlier one on this connection
            // are not carried over.
            current = Message{};
            current.from = angleAddress(line.substr(10));
            current.authUser = authUser;
            inMail = true;
            conn.send("250 2.1.0 Ok");
        } else if (startsWithNoCase(line, "RCPT TO:")) {
            if (!inMail) {
                conn.send("503 5.5.1 MAIL first");
                continue;
            }
            current.recipients.push_back(angleAddress(line.substr(8)));
            conn.send("250 2.1.5 Ok");
        } else if (startsWithNoCase(line, "DATA")) {
            if (!inMail || current.recipients.empty()) {
                conn.send("554 5.5.1 No valid recipients");
                continue;
            }
            conn.send("354 End data with <CR><LF>.<CR><LF>");
            std::string data;
            for (;;) {
                // A connection lost in the middle of the data leaves no message behind.
                if (!conn.readLine(line))
                    return;
                if (line == ".")
                    break;
                // Undoes dot-stuffing: "..x" becomes ".x". The lone "." that ends the data was
                // caught above.
                data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
            }
            current.data = data;
            {
                // The message is stored before the 250 goes out, so a client that has seen its
                // mail accepted finds it in messages().
                std::lock_guard lock(m_mutex);
                m_messages.push_back(current);
            }
            m_changed.notify_all();
            // A further DATA is refused until a new MAIL FROM.
            inMail = false;
            conn.send("250 2.0.0 Ok: queued");
        } else if (startsWithNoCase(line, "STARTTLS") && m_options.offerStartTls) {
            conn.send("454 4.7.0 TLS not available due to temporary reason");
        } else if (startsWithNoCase(line, "RSET")) {
            inMail = false;
            conn.send("250 2.0.0 Ok");
        } else if (startsWithNoCase(line, "NOOP")) {
            conn.send("250 2.0.0 Ok");
        } else if (startsWithNoCase(line, "QUIT")) {
            conn.send("221 2.0.0 Bye");
            return;
        } else {
            conn.send("502 5.5.2 Command not recognized");
        }
    }
}
