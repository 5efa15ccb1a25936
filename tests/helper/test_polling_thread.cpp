// The polling thread: its loop, restarts while waiting or calling, stops from outside and from
// inside, and where the polled function is destroyed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "helper/polling_thread.h"

namespace {

using namespace std::chrono_literals;
using helper::polling_thread;

// A flag that one thread raises and another waits for.
class Signal {
public:
    void raise() {
        std::lock_guard lock(mutex_);
        raised_ = true;
        cv_.notify_all();
    }
    // Waits up to a generous bound so that a broken test fails instead of hanging.
    bool wait() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 20s, [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool raised_ = false;
};

TEST(PollingThread, DoneOnFirstCallRunsOnce) {
    polling_thread poll;
    std::atomic<int> calls{0};
    Signal called;
    poll.start(
        [&] {
            ++calls;
            called.raise();
            return polling_thread::done;
        },
        1ms);
    ASSERT_TRUE(called.wait());
    poll.stop(); // joins the ended thread
    EXPECT_EQ(calls, 1);
}

TEST(PollingThread, RunsUntilDone) {
    polling_thread poll;
    std::atomic<int> calls{0};
    Signal finished;
    poll.start(
        [&] {
            if (++calls < 5) {
                return polling_thread::continue_polling;
            }
            finished.raise();
            return polling_thread::done;
        },
        1ms);
    ASSERT_TRUE(finished.wait());
    poll.stop();
    EXPECT_EQ(calls, 5);
}

TEST(PollingThread, AnyNonZeroAnswerContinues) {
    polling_thread poll;
    std::atomic<int> calls{0};
    Signal finished;
    poll.start(
        [&] {
            if (++calls < 3) {
                return static_cast<polling_thread::result>(7);
            }
            finished.raise();
            return polling_thread::done;
        },
        0ms); // a period of 0 polls back to back
    ASSERT_TRUE(finished.wait());
    poll.stop();
    EXPECT_EQ(calls, 3);
}

TEST(PollingThread, RestartWhileWaitingEndsOldPollWithoutACall) {
    polling_thread poll;
    std::atomic<int> old_calls{0};
    std::atomic<int> new_calls{0};
    Signal new_called;
    poll.start(
        [&] {
            ++old_calls;
            return polling_thread::continue_polling;
        },
        1h); // would wait an hour: the restart must wake it
    poll.start(
        [&] {
            ++new_calls;
            new_called.raise();
            return polling_thread::done;
        },
        1ms);
    ASSERT_TRUE(new_called.wait());
    poll.stop();
    EXPECT_EQ(old_calls, 0);
    EXPECT_EQ(new_calls, 1);
}

TEST(PollingThread, RestartWaitsForRunningCall) {
    polling_thread poll;
    Signal inside;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> old_returned{false};
    poll.start(
        [&, released] {
            inside.raise();
            released.wait();
            old_returned = true;
            return polling_thread::continue_polling;
        },
        0ms);
    ASSERT_TRUE(inside.wait());

    std::atomic<bool> restarted{false};
    std::thread owner([&] {
        poll.start([] { return polling_thread::done; }, 0ms);
        restarted = true;
    });
    // The restart cannot finish while the old call is still inside the function.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(restarted);
    release.set_value();
    owner.join();
    EXPECT_TRUE(old_returned);
    EXPECT_TRUE(restarted);
}

TEST(PollingThread, StopWithoutStartAndTwice) {
    polling_thread poll;
    poll.stop();
    poll.stop();
    poll.start([] { return polling_thread::continue_polling; }, 1h);
    poll.stop();
    poll.stop();
}

TEST(PollingThread, StopFromInsideTheFunctionEndsTheLoop) {
    polling_thread poll;
    std::atomic<int> calls{0};
    Signal stopped;
    poll.start(
        [&] {
            ++calls;
            poll.stop(); // only a request from the polling thread itself
            stopped.raise();
            return polling_thread::continue_polling;
        },
        0ms);
    ASSERT_TRUE(stopped.wait());
    poll.stop();
    EXPECT_EQ(calls, 1);
}

TEST(PollingThread, RestartAfterEndAndDestroyJoins) {
    std::atomic<int> calls{0};
    {
        polling_thread poll;
        for (int round = 0; round < 3; ++round) {
            Signal called;
            poll.start(
                [&] {
                    ++calls;
                    called.raise();
                    return polling_thread::done;
                },
                0ms);
            ASSERT_TRUE(called.wait());
        }
        // The destructor joins the finished thread.
    }
    EXPECT_EQ(calls, 3);
}

TEST(PollingThread, FunctionIsDestroyedOnPollingThread) {
    struct Tracker {
        std::shared_ptr<std::thread::id> destroyed_on = std::make_shared<std::thread::id>();
        std::shared_ptr<std::thread::id> ran_on = std::make_shared<std::thread::id>();
        bool owner = true;
        Tracker() = default;
        Tracker(const Tracker& o) : destroyed_on(o.destroyed_on), ran_on(o.ran_on), owner(false) {}
        Tracker(Tracker&& o) noexcept
            : destroyed_on(o.destroyed_on), ran_on(o.ran_on), owner(false) {}
        ~Tracker() {
            if (!owner) {
                *destroyed_on = std::this_thread::get_id();
            }
        }
        polling_thread::result operator()() const {
            *ran_on = std::this_thread::get_id();
            return polling_thread::done;
        }
    };
    Tracker tracker;
    auto destroyed_on = tracker.destroyed_on;
    auto ran_on = tracker.ran_on;
    {
        polling_thread poll;
        std::function<polling_thread::result()> function = tracker;
        poll.start(std::move(function), 0ms);
        poll.stop(); // may end the poll before the first call; the function still goes
    }
    EXPECT_NE(*destroyed_on, std::thread::id());
    EXPECT_NE(*destroyed_on, std::this_thread::get_id());
    {
        polling_thread poll;
        Signal ran;
        // Built before the start so that no temporary copy dies on this thread later.
        std::function<polling_thread::result()> function = [tracker, &ran] {
            tracker();
            ran.raise();
            return polling_thread::done;
        };
        poll.start(std::move(function), 0ms);
        ASSERT_TRUE(ran.wait());
    }
    EXPECT_EQ(*destroyed_on, *ran_on);
    EXPECT_NE(*ran_on, std::this_thread::get_id());
}

} // namespace
