#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The one exception boundary of a program on the framework: no exception crosses a Qt event
// handler. ZemoraApplication::notify swallows the silent abort (SilentAbort, silentabort.h) and
// hands every other exception to the installed error handler (the shell installs the one that
// writes the error report and shows the error dialog).
namespace Zemora {

using ExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs the application's error handler (empty: the default, which logs with qWarning) and
// returns the previous one.
ExceptionHandler setExceptionHandler(ExceptionHandler handler);

// Runs `fn` inside the boundary: SilentAbort is swallowed, anything else goes to the handler.
// Returns fn's result, or `onException` when it threw.
bool guarded(const std::function<bool()> &fn, bool onException = false);

// The message of an exception as the error handler shows it.
QString exceptionMessage(std::exception_ptr e);

} // namespace Zemora

class ZemoraApplication : public QApplication
{
public:
    ZemoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
