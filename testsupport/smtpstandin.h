#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An SMTP server on 127.0.0.1 and a free port standing in for a mail server: it takes the
// messages of every connection and records them. It speaks
// no TLS: an announced STARTTLS is answered with a temporary refusal.
class SmtpStandIn
{
public:
    struct Options
    {
        bool authLogin = false; // announce AUTH LOGIN and require it before MAIL
        std::string user;       // the account AUTH LOGIN accepts
        std::string password;
        bool silent = false;        // accept connections but never greet
        bool offerStartTls = false; // announce STARTTLS, then refuse it for the moment (454)
    };
    struct Message
    {
        std::string from;
        std::vector<std::string> recipients;
        std::string data;     // the message as sent, dot-stuffing removed, CR LF line ends
        std::string authUser; // empty when the session did not authenticate
    };

    SmtpStandIn();
    explicit SmtpStandIn(Options options);
    ~SmtpStandIn();
    SmtpStandIn(const SmtpStandIn &) = delete;
    SmtpStandIn &operator=(const SmtpStandIn &) = delete;

    int port() const { return m_port; }
    std::vector<Message> messages() const;
    std::vector<std::string> commands() const; // every command line received, in order
    bool waitForMessages(size_t count, std::chrono::milliseconds timeout) const;

private:
    void serve();
    void session(int fd);
    void record(const std::string &command);

    Options m_options;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Message> m_messages;
    std::vector<std::string> m_commands;
};
