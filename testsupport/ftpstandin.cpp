/*
 * Runs a small FTP server on one background thread, serving one client after another. The
 * constructor binds the port before starting the thread, so clients can connect as soon as it
 * returns; serve() accepts them and session() answers commands and keeps uploads in memory. The
 * test's thread reads files and commands under the mutex and steers a stalled upload through
 * atomics. Waits are cut into short polls that watch m_stop, which lets the destructor end the
 * thread.
 */
#include "testsupport/ftpstandin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

// A socket listening on 127.0.0.1 and a free port; -1 on failure.
int listenLoopback(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The zeroed address leaves the port at 0, which makes the kernel pick a free one;
    // getsockname() below reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Waits up to `ms` for `fd` to be readable, watching `stop`.
bool waitReadable(int fd, const std::atomic<bool> &stop, int ms)
{
    // Polling in slices of 100 ms bounds how long a stop request goes unnoticed. A poll error
    // counts as not readable and uses up a slice.
    for (int waited = 0; waited < ms && !stop; waited += 100) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
            return true;
    }
    return false;
}

// Cuts the control connection's byte stream into lines. One recv() may bring half a line or
// several, so the rest stays in m_buffer: after "USER a\r\nPASS" the first line is "USER a" and
// "PASS" waits for its end.
class Control
{
public:
    Control(int fd, const std::atomic<bool> &stop) : m_fd(fd), m_stop(stop) {}

    // False ends the session: the client closed, the server is stopping or 30 s passed without new
    // data.
    bool readLine(std::string &line)
    {
        for (;;) {
            const auto eol = m_buffer.find("\r\n");
            if (eol != std::string::npos) {
                line = m_buffer.substr(0, eol);
                m_buffer.erase(0, eol + 2);
                return true;
            }
            if (!waitReadable(m_fd, m_stop, 30000))
                return false;
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, size_t(n));
        }
    }

    void send(const std::string &reply)
    {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error; otherwise SIGPIPE
        // would end the test process.
        const std::string out = reply + "\r\n";
        ::send(m_fd, out.data(), out.size(), MSG_NOSIGNAL);
    }

private:
    int m_fd;
    const std::atomic<bool> &m_stop;
    std::string m_buffer;
};

std::string upper(std::string text)
{
    // The cast matters because toupper() is undefined for negative char values.
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

FtpStandIn::FtpStandIn(std::string user, std::string password)
    : m_user(std::move(user)), m_password(std::move(password))
{
    m_listenFd = listenLoopback(m_port);
    if (m_listenFd < 0)
        throw std::runtime_error("FtpStandIn: cannot listen on 127.0.0.1");
    // Started in the body, when all members exist: the mutex and the containers the thread uses
    // are declared after m_thread.
    m_thread = std::thread([this] { serve(); });
}

FtpStandIn::~FtpStandIn()
{
    m_stop = true;
    // Joined before the listening socket is closed, as the thread may still be polling it.
    m_thread.join();
    ::close(m_listenFd);
}

void FtpStandIn::holdAfter(std::size_t bytes)
{
    // The flags are reset before the limit is set, so a session that sees the new limit cannot
    // take an earlier release() for its own.
    m_released = false;
    m_clientLeft = false;
    m_holdAfter = bytes;
}

std::map<std::string, std::string> FtpStandIn::files() const
{
    std::lock_guard lock(m_mutex);
    return m_files;
}

std::vector<std::string> FtpStandIn::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void FtpStandIn::record(const std::string &command)
{
    std::lock_guard lock(m_mutex);
    m_commands.push_back(command);
}

void FtpStandIn::serve()
{
    while (!m_stop) {
        if (!waitReadable(m_listenFd, m_stop, 100))
            continue;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        session(fd); // one client at a time
        ::close(fd);
    }
}

void FtpStandIn::session(int fd)
{
    Control conn(fd, m_stop);
    conn.send("220 standin FTP ready");
    std::string line, user;
    bool loggedIn = false;
    int dataFd = -1;
    auto closeData = [&dataFd] {
        if (dataFd >= 0)
            ::close(dataFd);
        dataFd = -1;
    };
    while (conn.readLine(line)) {
        record(line);
        const auto space = line.find(' ');
        // Without a space, substr() takes the whole line as the verb. "stor a b.txt" gives "STOR"
        // and the argument "a b.txt".
        const std::string verb = upper(line.substr(0, space));
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (verb == "USER") {
            user = arg;
            conn.send("331 Password required");
        } else if (verb == "PASS") {
            // The user name is judged only here, together with the password; USER gets 331 for any
            // name.
            loggedIn = user == m_user && arg == m_password;
            conn.send(loggedIn ? "230 Logged in" : "530 Login incorrect");
        } else if (verb == "QUIT") {
            conn.send("221 Bye");
            break;
        } else if (!loggedIn) {
            conn.send("530 Not logged in");
        } else if (verb == "PWD") {
            conn.send("257 \"/\" is the current directory");
        } else if (verb == "TYPE") {
            conn.send("200 Type set");
        } else if (verb == "PASV") {
            closeData();
            int port = 0;
            dataFd = listenLoopback(port);
            // The buffer is shrunk only if a hold is already set, so holdAfter() has to come
            // before the client's PASV.
            if (dataFd >= 0 && m_holdAfter > 0) {
                const int small = 4096; // inherited by the accepted data connection
                ::setsockopt(dataFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            }
            if (dataFd < 0) {
                conn.send("425 Cannot open data connection");
                continue;
            }
            // The port is sent as two bytes: 50000 becomes 195,80, as 195 * 256 + 80 = 50000.
            conn.send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                      std::to_string(port % 256) + ")");
        } else if (verb == "STOR") {
            if (dataFd < 0 || !waitReadable(dataFd, m_stop, 10000)) {
                conn.send("425 Use PASV first");
                continue;
            }
            const int data = ::accept(dataFd, nullptr, nullptr);
            // A listener serves one transfer; the next STOR needs a PASV of its own.
            closeData();
            conn.send("150 Opening data connection");
            std::string content;
            char chunk[8192];
            bool left = false;
            for (;;) {
                const std::size_t hold = m_holdAfter;
                // Checked before each read, so up to one chunk more than the limit may be taken:
                // with 10000, a full read of 8192 is followed by another before the hold.
                if (hold > 0 && content.size() >= hold && !m_released) {
                    left = holdUntilReleased(fd);
                    if (left)
                        break;
                }
                if (!waitReadable(data, m_stop, 10000))
                    break;
                const ssize_t n = ::recv(data, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                content.append(chunk, size_t(n));
            }
            ::close(data);
            // A dropped transfer ends the whole session, with no file stored and no 226 sent.
            if (left)
                break;
            {
                // Stored before the 226 reply, so a client that has seen the reply finds its file
                // in files().
                std::lock_guard lock(m_mutex);
                m_files[arg] = content;
            }
            conn.send("226 Transfer complete");
        } else {
            conn.send("502 Command not implemented");
        }
    }
    closeData();
}

bool FtpStandIn::holdUntilReleased(int control)
{
    m_holding = true;
    bool left = false;
    for (int waited = 0; waited < 60000 && !m_stop && !m_released && !left; waited += 20) {
        // The data connection closing is the end of the file; the control one, a client gone.
        pollfd p{control, POLLRDHUP, 0};
        if (::poll(&p, 1, 20) > 0)
            left = (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    // Set before m_holding is cleared, so a test that sees the hold end reads the final value.
    m_clientLeft = left;
    m_holding = false;
    // Without a release, time running out or a stop also drops the transfer.
    return left || !m_released;
}
