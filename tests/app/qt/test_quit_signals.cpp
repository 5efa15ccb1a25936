// SIGINT and SIGTERM reach the GUI thread as a call, once per delivery, and the handlers that
// were there before come back when the watcher goes.

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/qt/QtQuitSignals.h"

namespace {

volatile std::sig_atomic_t earlier_handler_calls = 0;
extern "C" void earlier_handler(int) {
    earlier_handler_calls = earlier_handler_calls + 1;
}

template <class Condition>
bool pump_until(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

TEST(QuitSignalWatcher, DeliversEachSignalOnTheEventLoopAndRestoresTheEarlierHandlers) {
    struct sigaction earlier {};
    earlier.sa_handler = earlier_handler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction saved_int {};
    struct sigaction saved_term {};
    ::sigaction(SIGINT, &earlier, &saved_int);
    ::sigaction(SIGTERM, &earlier, &saved_term);
    earlier_handler_calls = 0;

    std::vector<int> received;
    {
        application::QuitSignalWatcher watcher([&](int signal) { received.push_back(signal); });
        ASSERT_TRUE(watcher.active());
        // A second watcher at the same time does not take the signals over.
        application::QuitSignalWatcher second([&](int) { received.push_back(-1); });
        EXPECT_FALSE(second.active());

        ::raise(SIGTERM);
        EXPECT_TRUE(received.empty()) << "nothing runs inside the signal handler";
        ASSERT_TRUE(pump_until([&] { return received.size() == 1; }));
        ::raise(SIGINT);
        ASSERT_TRUE(pump_until([&] { return received.size() == 2; }));
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
    EXPECT_EQ(earlier_handler_calls, 0);

    ::raise(SIGTERM);
    EXPECT_EQ(earlier_handler_calls, 1);

    ::sigaction(SIGINT, &saved_int, nullptr);
    ::sigaction(SIGTERM, &saved_term, nullptr);
}

} // namespace
