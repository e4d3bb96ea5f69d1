#include "testsupport/httpstandin.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace {
bool equalsNoCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
} // namespace

// Names compare without regard to case, as HTTP requires. A missing header and an empty one both
// give an empty string.
std::string HttpStandIn::Request::header(const std::string &name) const
{
    for (const auto &[key, value] : headers)
        if (equalsNoCase(key, name))
            return value;
    return {};
}

HttpStandIn::HttpStandIn() : m_server(std::make_unique<httplib::Server>())
{
    start();
}

HttpStandIn::HttpStandIn(const std::string &certFile, const std::string &keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), m_tls(true)
{
    // httplib reports an unusable certificate or key only through is_valid(), not by throwing.
    if (!m_server->is_valid())
        throw std::runtime_error("HttpStandIn: certificate or key not usable: " + certFile);
    start();
}

void HttpStandIn::start()
{
    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        Response canned;
        bool known = false;
        {
            std::lock_guard lock(m_mutex);
            Request r;
            r.method = req.method;
            r.path = req.path;
            r.query.insert(req.params.begin(), req.params.end());
            r.headers.insert(req.headers.begin(), req.headers.end());
            r.body = req.body;
            // Recorded before the lookup and the hold, so requests() also shows unknown paths and
            // requests still waiting for their answer.
            m_requests.push_back(std::move(r));
            const auto it = m_responses.find(req.path);
            if (it != m_responses.end()) {
                // Copied under the lock, so a later setResponse() does not change an answer that
                // is being held or delayed.
                canned = it->second;
                known = true;
            }
        }
        if (!known) {
            res.status = 404;
            return;
        }
        {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            // wait() gives up the mutex while it blocks, so the test can still call requests(),
            // waiting() or release(). When nothing is held it returns without unlocking, and
            // waiting() never sees the brief count.
            m_released.wait(lock, [this] { return !m_held; });
            --m_waiting;
        }
        // The slow answer a test asks for: the time is the subject (a client's time-out).
        if (canned.delay.count() > 0)
            std::this_thread::sleep_for(canned.delay);
        res.status = canned.status;
        if (canned.dropConnection) {
            // Headers go out, then the provider fails: the client sees the connection close
            // before the announced body arrived.
            res.set_content_provider(canned.body.size() + 1, canned.contentType,
                                     [](size_t, size_t, httplib::DataSink &) { return false; });
            return;
        }
        if (canned.padding > 0) {
            // Streamed in pieces: the body, then blanks up to the padding.
            const std::size_t total = canned.body.size() + canned.padding;
            // Shared by pointer because the provider is copied into httplib; every copy must
            // advance the same position.
            const auto sent = std::make_shared<std::size_t>(0);
            auto piece = [this, canned, total, sent](httplib::DataSink &sink) {
                static const std::string blanks(64 * 1024, ' ');
                const std::size_t offset = *sent;
                const bool inBody = offset < canned.body.size();
                // A body of 10 bytes with a padding of 100000 goes out as 10, 65536 and 34464
                // bytes.
                const std::size_t n =
                    inBody ? canned.body.size() - offset : std::min(blanks.size(), total - offset);
                if (!sink.write(inBody ? canned.body.data() + offset : blanks.data(), n))
                    return false; // the client went away
                if (!inBody)
                    m_paddedSent += n;
                *sent += n;
                // A chunked answer announces no length, so done() has to mark its end; otherwise
                // httplib stops at the announced total.
                if (*sent == total && canned.chunked)
                    sink.done();
                return true;
            };
            if (canned.chunked)
                res.set_chunked_content_provider(
                    canned.contentType,
                    [piece](size_t, httplib::DataSink &sink) mutable { return piece(sink); });
            else
                res.set_content_provider(total, canned.contentType,
                                         [piece](size_t, size_t, httplib::DataSink &sink) mutable {
                                             return piece(sink);
                                         });
            return;
        }
        res.set_content(canned.body, canned.contentType.c_str());
    };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Delete(".*", handler);
    // Bound before the thread starts, so the port is known to url() from then on.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("HttpStandIn: cannot bind 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() before the listener runs is lost and the destructor would wait forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("HttpStandIn: the listener did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpStandIn::~HttpStandIn()
{
    // Held handlers must be let go first: the listener waits for its workers when it ends, and the
    // join below would never return.
    release();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string HttpStandIn::url(const std::string &path, const std::string &host) const
{
    return (m_tls ? "https://" : "http://") + host + ":" + std::to_string(m_port) + path;
}

void HttpStandIn::setResponse(const std::string &path, Response response)
{
    std::lock_guard lock(m_mutex);
    m_responses[path] = std::move(response);
}

std::vector<HttpStandIn::Request> HttpStandIn::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void HttpStandIn::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void HttpStandIn::hold()
{
    std::lock_guard lock(m_mutex);
    // Affects requests that have not yet passed the wait in the handler; answers already under way
    // go on.
    m_held = true;
}

void HttpStandIn::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    // All are woken, since several workers may be waiting, and after the mutex is free, so they
    // can take it at once.
    m_released.notify_all();
}

int HttpStandIn::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}
