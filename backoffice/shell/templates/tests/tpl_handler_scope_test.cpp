#include "shell/templates/tpl_handler_scope.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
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

TEST(HandlerScope, ChainRunsTheHandlerWhereAsked)
{
    using TRun = TTPLHandlerScope::TRun;
    struct Case
    {
        TRun run;
        bool firstThrows;
        const char *order; // what ran, in order
        bool thrown;
    };
    const Case cases[] = {{TRun::After, false, "fh", false},
                          {TRun::Before, false, "hf", false},
                          {TRun::AfterEvenIfThrown, false, "fh", false},
                          {TRun::After, true, "f", true},
                          {TRun::Before, true, "hf", true},
                          {TRun::AfterEvenIfThrown, true, "fh", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "run " << int(c.run) << ", throws " << c.firstThrows);
        std::string ran;
        std::function<void(std::string &)> event = [&c](std::string &s) {
            s += 'f';
            if (c.firstThrows)
                throw std::runtime_error("first");
        };
        auto scope = std::make_unique<TTPLHandlerScope>();
        scope->Chain(event, c.run, [](std::string &s) { s += 'h'; });
        bool thrown = false;
        try {
            event(ran);
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        EXPECT_EQ(ran, c.order);
        EXPECT_EQ(thrown, c.thrown);

        // The chain, the event that was there included, ends with the scope.
        scope.reset();
        ran.clear();
        event(ran);
        EXPECT_EQ(ran, "");
    }
}

TEST(HandlerScope, ChainOnAnEmptyEventRunsTheHandlerAlone)
{
    for (auto run : {TTPLHandlerScope::TRun::After, TTPLHandlerScope::TRun::Before,
                     TTPLHandlerScope::TRun::AfterEvenIfThrown}) {
        std::function<void(int &)> event;
        TTPLHandlerScope scope;
        scope.Chain(event, run, [](int &n) { ++n; });
        int n = 0;
        event(n);
        EXPECT_EQ(n, 1);
    }
}

TEST(HandlerScope, HandlerAroundRunsWhatIsThereWhereItCallsIt)
{
    std::vector<int> calls;
    std::function<void(int &)> onValue = [&](int &value) { calls.push_back(value++); };
    std::function<void(int &)> empty;
    auto scope = std::make_unique<TTPLHandlerScope>();
    for (std::function<void(int &)> *slot : {&onValue, &empty})
        scope->ChainAround(*slot, [&](int &value, const std::function<void()> &inner) {
            calls.push_back(300 + value);
            if (value > 0)
                inner();
            calls.push_back(400 + value);
        });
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
