#include "shell/templates/tpl_handler_scope.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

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

TEST(HandlerScope, ChainedHandlersKeepTheOrderAndEndWithTheirScope)
{
    // A slot with a handler of its owner; another object adds one after and one before it.
    std::vector<int> calls;
    std::function<void(int &)> onValue = [&](int &value) { calls.push_back(value++); };
    auto scope = std::make_unique<TTPLHandlerScope>();
    ChainAfter(onValue, scope->Guard([&](int &value) { calls.push_back(100 + value); }));
    ChainBefore(onValue, scope->Guard([&](int &value) { calls.push_back(200 + value); }));
    int value = 1;
    onValue(value);
    EXPECT_EQ(calls, (std::vector<int>{201, 1, 102}));
    EXPECT_EQ(value, 2); // the arguments reach every handler by reference

    // The added handlers end with their scope; the owner's own runs on.
    scope.reset();
    calls.clear();
    onValue(value);
    EXPECT_EQ(calls, std::vector<int>{2});

    // An empty slot runs the added handler alone.
    std::function<void(int &)> empty;
    TTPLHandlerScope other;
    ChainBefore(empty, other.Guard([&](int &v) { calls.push_back(v); }));
    empty(value);
    EXPECT_EQ(calls, (std::vector<int>{2, 3}));
}

TEST(HandlerScope, HandlerAroundRunsWhatIsThereWhereItCallsIt)
{
    std::vector<int> calls;
    std::function<void(int &)> onValue = [&](int &value) { calls.push_back(value++); };
    std::function<void(int &)> empty;
    auto scope = std::make_unique<TTPLHandlerScope>();
    for (std::function<void(int &)> *slot : {&onValue, &empty})
        ChainAround(*slot, scope->Guard([&](int &value, const std::function<void()> &inner) {
            calls.push_back(300 + value);
            if (value > 0)
                inner();
            calls.push_back(400 + value);
        }));
    const struct
    {
        std::function<void(int &)> *slot;
        int value;
        std::vector<int> calls;
    } cases[] = {
        {&onValue, 1, {301, 1, 402}}, // inner runs between, the value it changed is seen after
        {&onValue, 0, {300, 400}},    // not called: what was there does not run
        {&empty, 1, {301, 401}},      // an empty slot's inner does nothing
    };
    for (const auto &c : cases) {
        calls.clear();
        int value = c.value;
        (*c.slot)(value);
        EXPECT_EQ(calls, c.calls) << c.value;
    }

    // What was there runs only through the handler: it ends with the handler's scope.
    scope.reset();
    calls.clear();
    int value = 1;
    onValue(value);
    EXPECT_TRUE(calls.empty());
}
