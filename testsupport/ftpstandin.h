#pragma once

#include <atomic>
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
    std::map<std::string, std::string> files() const;
    std::vector<std::string> commands() const;

private:
    void serve();
    void session(int fd);
    void record(const std::string &command);

    std::string m_user, m_password;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_commands;
};
