#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// An HTTP (or https) server on 127.0.0.1 and a free port standing in for a remote service: it
// answers each path with a canned response and records every request it receives.
class HttpStandIn
{
public:
    struct Request
    {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> query;
        std::multimap<std::string, std::string> headers; // names as sent
        std::string body;
        std::string header(const std::string &name) const; // case-insensitive, "" when absent
    };
    struct Response
    {
        int status = 200;
        std::string body;
        std::string contentType = "text/xml; charset=utf-8";
        std::chrono::milliseconds delay{0}; // answer slowly
        bool dropConnection = false;        // close the connection without a complete answer
        // Blanks streamed after `body`: an answer of any size that stays the same document.
        std::size_t padding = 0;
        bool chunked = false; // the padded answer without Content-Length
    };

    HttpStandIn();
    // On https, with the certificate (PEM, its chain after it) and private key files given.
    HttpStandIn(const std::string &certFile, const std::string &keyFile);
    ~HttpStandIn();
    HttpStandIn(const HttpStandIn &) = delete;
    HttpStandIn &operator=(const HttpStandIn &) = delete;

    int port() const { return m_port; }
    std::string url(const std::string &path = "/", const std::string &host = "127.0.0.1") const;

    // Canned response for `path`; other paths answer 404.
    void setResponse(const std::string &path, Response response);
    std::vector<Request> requests() const;
    void clearRequests();

    // While held, every answer waits (its request already recorded) until release(): a test
    // acts while the client is inside its call.
    void hold();
    void release();
    int waiting() const; // answers waiting at the hold
    // Bytes of padded answers handed to the connections so far (a client that stops reading
    // stops the stream).
    std::size_t paddedBytesSent() const { return m_paddedSent.load(); }

private:
    void start();

    std::unique_ptr<httplib::Server> m_server;
    bool m_tls = false;
    std::atomic<std::size_t> m_paddedSent{0};
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Response> m_responses;
    std::vector<Request> m_requests;
    std::condition_variable m_released;
    bool m_held = false;
    int m_waiting = 0;
};
