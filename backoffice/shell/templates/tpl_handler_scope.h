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

private:
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    QObject m_context;
};

// Adds `handler` to `event`, a sender's handler slot: run after what is there already
// (ChainBefore: before it; ChainAround: in its place, given it as a last argument `inner`, a
// std::function<void()> to call, so what was there runs only through it and ends with it).
// Pass it guarded by the scope of the object it calls.
template <class... Args, class F> void ChainAfter(std::function<void(Args...)> &event, F handler)
{
    event = [first = std::move(event), handler = std::move(handler)](Args... args) {
        if (first)
            first(args...);
        handler(args...);
    };
}

template <class... Args, class F> void ChainBefore(std::function<void(Args...)> &event, F handler)
{
    event = [first = std::move(event), handler = std::move(handler)](Args... args) {
        handler(args...);
        if (first)
            first(args...);
    };
}

template <class... Args, class F> void ChainAround(std::function<void(Args...)> &event, F handler)
{
    event = [first = std::move(event), handler = std::move(handler)](Args... args) {
        const std::function<void()> inner = [&] {
            if (first)
                first(args...);
        };
        handler(args..., inner);
    };
}
