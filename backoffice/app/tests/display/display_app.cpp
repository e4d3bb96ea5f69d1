// The application of the display tests: the program's own application class on an X display of
// their own, an Xvfb server started before the application and ended after it.
#include "ui/forms/exceptionboundary.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class XvfbDisplay
{
public:
    ~XvfbDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts Xvfb on a display number it chooses itself (-displayfd reports it once the server
    // accepts connections); the display's name, empty when the server did not start.
    std::string start()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Ends with the test process, however that ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            const int fd = ::dup(fds[1]); // without close-on-exec
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string fdText = std::to_string(fd);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1366x768x24",
                     "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

private:
    pid_t m_pid = -1;
};

XvfbDisplay display; // destroyed after main() returned, the application gone

} // namespace

QApplication *createTestApplication(int &argc, char **argv)
{
    const std::string name = display.start();
    if (name.empty()) {
        std::fprintf(stderr, "Xvfb did not start (scripts/setup.sh installs it)\n");
        std::exit(1);
    }
    ::setenv("DISPLAY", name.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // The start-up applies the program's defaults itself.
    return new ZemoraApplication(argc, argv);
}
