#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// A TCP proxy on 127.0.0.1 in front of a server, owned by the test that starts it, on a thread
// of its own. cut() drops every connection through it and refuses new ones, as a database
// server that restarts does; restore() lets connections through again.
class CutProxy
{
public:
    CutProxy(const std::string &host, int port);
    ~CutProxy();
    CutProxy(const CutProxy &) = delete;
    CutProxy &operator=(const CutProxy &) = delete;

    int port() const { return m_port; }
    // Returns once every connection is closed.
    void cut();
    void restore();
    // Connections refused while cut.
    int refused() const { return m_refused.load(); }

private:
    void loop();
    void wake();

    std::string m_host;
    int m_upstreamPort;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_down{false};
    std::atomic<int> m_refused{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_cutsAsked = 0;
    int m_cutsDone = 0;
    std::thread m_thread;
};
