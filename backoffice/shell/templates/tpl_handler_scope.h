#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <utility>

// The handlers an object installs on senders that may outlive it (its child queries, destroyed
// only by the widget's base destructor, or a data module's datasets): a handler wrapped by Guard
// runs only while the scope lives, and a connection made with Context() ends with it. A member of
// the object the handlers call, it ends with that object's members, so no destruction order lets
// a sender call into them.
class TTPLHandlerScope
{
public:
    TTPLHandlerScope() = default;
    TTPLHandlerScope(const TTPLHandlerScope &) = delete;
    TTPLHandlerScope &operator=(const TTPLHandlerScope &) = delete;

    template <class F> auto Guard(F handler) const
    {
        return [alive = std::weak_ptr<const int>(m_alive),
                handler = std::move(handler)](auto &&...args) {
            if (!alive.expired())
                handler(std::forward<decltype(args)>(args)...);
        };
    }
    QObject *Context() { return &m_context; }

    // Where a handler chained onto an event runs: after what is there already, ahead of it, or
    // after it even when that throws (the exception then goes on).
    enum class TRun { After, Before, AfterEvenIfThrown };
    // Chains `handler` onto `event`, a sender's std::function that the template does not chain
    // for the form (a query other than the record query, a widget's On... handler, a step that
    // must also follow a failure), while this scope lives.
    template <class... A, class F> void Chain(std::function<void(A...)> &event, TRun run, F handler)
    {
        event = Guard([run, first = std::move(event), handler = std::move(handler)](A... args) {
            if (run == TRun::Before)
                handler(args...);
            if (run == TRun::AfterEvenIfThrown) {
                try {
                    if (first)
                        first(args...);
                } catch (...) {
                    handler(args...);
                    throw;
                }
            } else if (first) {
                first(args...);
            }
            if (run != TRun::Before)
                handler(args...);
        });
    }
    // Chains `handler` in place of what `event` holds, given it as a last argument `inner`
    // (a std::function<void()>): what was there runs only when the handler calls it.
    template <class... A, class F> void ChainAround(std::function<void(A...)> &event, F handler)
    {
        event = Guard([first = std::move(event), handler = std::move(handler)](A... args) {
            const std::function<void()> inner = [&] {
                if (first)
                    first(args...);
            };
            handler(args..., inner);
        });
    }

private:
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    QObject m_context;
};
