// Event lists: order, copies, failures, senders.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app_core/event.h"

namespace {

// An empty view type gives the sender a real address to compare against.
struct View : app::IViewBase {};

} // namespace

TEST(Event, HandlersRunInSubscriptionOrderWithTheSender) {
    app::Event<int> event;
    std::vector<std::string> calls;
    View view;
    event += [&](app::IViewBase* sender, int v) {
        EXPECT_EQ(sender, &view);
        calls.push_back("A" + std::to_string(v));
    };
    event += [&](app::IViewBase* sender, int v) {
        EXPECT_EQ(sender, &view);
        calls.push_back("B" + std::to_string(v));
    };
    event(&view, 1);
    event(&view, 2);
    // One firing runs every handler in order before the next firing begins.
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1", "A2", "B2"}));
}

TEST(Event, ByValueArgumentsAreCopiedPerHandler) {
    app::Event<std::wstring> event;
    std::vector<std::wstring> seen;
    for (int i = 0; i < 2; ++i) {
        // The parameter is taken by value, so the change made to text in the first handler never
        // reaches the second, which still sees "code".
        event += [&](app::IViewBase*, std::wstring text) {
            seen.push_back(text);
            text += L"changed";
        };
    }
    event(nullptr, L"code");
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"code", L"code"}));
}

TEST(Event, AThrowingHandlerStopsTheFiring) {
    app::Event<> event;
    int after = 0;
    event += [](app::IViewBase*) { throw std::runtime_error("boom"); };
    event += [&](app::IViewBase*) { ++after; };
    // The exception leaves the firing, and the handler after the thrower never runs.
    EXPECT_THROW(event(nullptr), std::runtime_error);
    EXPECT_EQ(after, 0);
}

TEST(Event, NullSenderAndHandlersAddedWhileFiring) {
    app::Event<> event;
    int calls = 0;
    event += [&](app::IViewBase* sender) {
        EXPECT_EQ(sender, nullptr);
        ++calls;
        event += [&](app::IViewBase*) { ++calls; };
    };
    event(nullptr);
    EXPECT_EQ(calls, 1) << "a handler added during the firing waits for the next one";
    app::Event<> empty;
    // Firing an event with no handlers does nothing.
    EXPECT_NO_THROW(empty(nullptr));
}

TEST(Event, ClearingWhileFiringEndsTheHandlersFromTheNextFiring) {
    app::Event<int> event;
    std::vector<std::string> calls;
    event += [&](app::IViewBase*, int v) {
        calls.push_back("A" + std::to_string(v));
        // B still runs in this firing, because the firing uses the handlers it began with. After
        // the firing only C is left, so the size is 1.
        event.clear();
        event += [&](app::IViewBase*, int w) { calls.push_back("C" + std::to_string(w)); };
    };
    event += [&](app::IViewBase*, int v) { calls.push_back("B" + std::to_string(v)); };
    EXPECT_EQ(event.size(), 2u);
    event(nullptr, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1"}))
        << "the firing runs the handlers it began with";
    EXPECT_EQ(event.size(), 1u);
    event(nullptr, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1", "C2"}));
    event.clear();
    EXPECT_TRUE(event.empty());
    EXPECT_NO_THROW(event(nullptr, 3));
}

TEST(Event, AHandlerKeepsItsCapturesWhileItAddsHandlers) {
    // Appending from inside a handler must not move the running handler's own state.
    app::Event<> event;
    std::vector<int> seen;
    const std::vector<int> big(64, 7); // captured by value: lives in the handler object
    event += [&, big](app::IViewBase*) {
        // Twenty appends from inside the running handler grow the list. big.at(63) afterwards
        // reads the captured copy, which must still hold its 64 sevens.
        for (int i = 0; i < 20; ++i) {
            event += [](app::IViewBase*) {};
        }
        seen.push_back(big.at(63));
    };
    event(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{7}));
    // The first handler plus the 20 it added make 21.
    EXPECT_EQ(event.size(), 21u);
}
