#pragma once

#include <exception>

// The silent abort: ends the current operation without a message. The application's event
// boundary (QApplication::notify of ZemoraApplication) swallows it; every other exception
// reaches the application's error handler.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort()
{
    throw SilentAbort();
}
