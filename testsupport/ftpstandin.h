#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An FTP server on 127.0.0.1 and a free port standing in for a partner's server: one account,
// passive mode only (PASV), binary STOR into memory. It records every command and the files
// received by name (a later STOR of the same name replaces the earlier one).
class FtpStandIn
{
public:
    FtpStandIn(std::string user, std::string password);
    ~FtpStandIn();
    FtpStandIn(const FtpStandIn &) = delete;
    FtpStandIn &operator=(const FtpStandIn &) = delete;

    int port() const { return m_port; }
    // A stalled server: from now on a STOR stops reading its data after `bytes` bytes and sends
    // nothing until release() (then it goes on) or until the client goes away; a small receive
    // buffer keeps a large file from landing in the socket buffers. A hold ends by itself after
    // 60 s so that a client that never gives up cannot block a test for good.
    void holdAfter(std::size_t bytes);
    bool holding() const { return m_holding; }
    void release() { m_released = true; }
    // Whether a hold ended because the client closed its connections.
    bool clientLeftDuringHold() const { return m_clientLeft; }
    std::map<std::string, std::string> files() const;
    std::vector<std::string> commands() const;

private:
    void serve();
    void session(int fd);
    void record(const std::string &command);
    // Waits while a STOR is held; true when the transfer is to be dropped (client gone, time
    // up or the server stopping).
    bool holdUntilReleased(int control);

    std::string m_user, m_password;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_holdAfter{0}; // 0: no hold
    std::atomic<bool> m_holding{false}, m_released{false}, m_clientLeft{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_commands;
};
