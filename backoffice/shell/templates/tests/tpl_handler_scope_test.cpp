#include "shell/templates/tpl_handler_scope.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(HandlerScope, HandlersEndWithTheScope)
{
    // A sender that outlives the handlers' owner: an event slot and a signal.
    std::function<void(int)> onValue;
    QObject sender;
    int events = 0, signalsSeen = 0, last = 0;
    auto scope = std::make_unique<TTPLHandlerScope>();
    onValue = scope->Guard([&](int value) {
        ++events;
        last = value;
    });
    QObject::connect(&sender, &QObject::objectNameChanged, scope->Context(),
                     [&] { ++signalsSeen; });
    onValue(7);
    sender.setObjectName(QStringLiteral("a"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(signalsSeen, 1);

    // A copy of the handler (chained by another owner) ends with the scope as well.
    const std::function<void(int)> copied = onValue;
    scope.reset();
    onValue(8);
    copied(9);
    sender.setObjectName(QStringLiteral("b"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(signalsSeen, 1);
}
