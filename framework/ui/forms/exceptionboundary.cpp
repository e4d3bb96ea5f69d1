#include "ui/forms/exceptionboundary.h"

#include "core/silentabort.h"
#include "ui/forms/windowplacement.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace Zemora {
namespace {
ExceptionHandler handler;
} // namespace

ExceptionHandler setExceptionHandler(ExceptionHandler h)
{
    ExceptionHandler previous = std::move(handler);
    handler = std::move(h);
    return previous;
}

QString exceptionMessage(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

bool guarded(const std::function<bool()> &fn, bool onException)
{
    try {
        return fn();
    } catch (const SilentAbort &) {
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (handler) {
            try {
                handler(e);
            } catch (...) {
                qWarning() << "exception in the error handler:"
                           << exceptionMessage(std::current_exception());
            }
        } else {
            qWarning() << "unhandled exception:" << exceptionMessage(e);
        }
    }
    return onException;
}

} // namespace Zemora

ZemoraApplication::ZemoraApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool ZemoraApplication::notify(QObject *receiver, QEvent *event)
{
    // Every window (dialogs, lookups, forms of their own, modal or not) inside the screen:
    // placed after its own handlers sized it, before it is mapped (Qt sends the show event
    // first), and again whenever it is resized while shown.
    const QEvent::Type type = event->type();
    QPointer<QWidget> window;
    if ((type == QEvent::Show || type == QEvent::Resize) && receiver->isWidgetType() &&
        static_cast<QWidget *>(receiver)->isWindow())
        window = static_cast<QWidget *>(receiver);
    const bool result = Zemora::guarded([&] { return QApplication::notify(receiver, event); });
    if (window && window->isVisible())
        Zemora::KeepWindowOnScreen(*window);
    return result;
}
