#pragma once

#include <QObject>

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
