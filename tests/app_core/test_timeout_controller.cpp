// Timed entries and posted jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app_core/timeout_controller.h"
#include "log_capture.h"

using app::TimeoutController;

namespace {

// Builds a Timeout from its fields in declared order: start, interval, count, action.
TimeoutController::Timeout entry(std::int64_t start, std::int64_t interval, int count,
                                 std::function<bool()> action) {
    return {start, interval, count, std::move(action)};
}

} // namespace

TEST(TimeoutController, CountsLimitTheRuns) {
    struct Case {
        int count;
        int runs; // over 20 passes with an action that always keeps its entry
    };
    // Interval 0 makes every pass due. A positive count N gives N - 1 runs, so count 1 never runs;
    // 0 and -1 set no limit and run on all 20 passes.
    for (const Case c : {Case{10, 9}, Case{3, 2}, Case{1, 0}, Case{0, 20}, Case{-1, 20}}) {
        TimeoutController timeouts;
        int runs = 0;
        timeouts.addTimeout(entry(0, 0, c.count, [&] {
            ++runs;
            return true;
        }));
        for (int pass = 0; pass < 20; ++pass) {
            timeouts.runTimeouts(pass);
        }
        EXPECT_EQ(runs, c.runs) << "count " << c.count;
    }
}

TEST(TimeoutController, IntervalIsMeasuredFromTheLastRun) {
    TimeoutController timeouts;
    std::vector<std::int64_t> ran_at;
    std::int64_t now = 0;
    timeouts.addTimeout(entry(0, 1000, -1, [&] {
        ran_at.push_back(now);
        return true;
    }));
    // Passes every 16 ms. Nothing runs at 0: the first run is the first pass at or after 0 + 1000,
    // which is 1008; the next is due at 2008 and falls on 2016, then 3024. Measured from the start
    // it would have been 2000.
    for (now = 0; now <= 3100; now += 16) {
        timeouts.runTimeouts(now);
    }
    EXPECT_EQ(ran_at, (std::vector<std::int64_t>{1008, 2016, 3024}));
}

TEST(TimeoutController, FalseOrEmptyActionsDropTheEntry) {
    TimeoutController timeouts;
    int runs = 0;
    timeouts.addTimeout(entry(0, 0, 5, [&] {
        ++runs;
        return false;
    }));
    // An entry without an action stays queued until its time 0 + 100 comes and is then removed.
    timeouts.addTimeout(entry(0, 100, -1, nullptr));
    timeouts.runTimeouts(0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(timeouts.timeoutCount(), 1u) << "the empty one waits until it is due";
    timeouts.runTimeouts(100);
    EXPECT_EQ(timeouts.timeoutCount(), 0u);
}

TEST(TimeoutController, PostedJobsRunOnceInOrderAndJobsPostedByAnActionRunInTheSamePass) {
    TimeoutController timeouts;
    std::vector<int> order;
    timeouts.beginInvoke([&] {
        order.push_back(1);
        // Posted from inside a job, it still runs in this pass, after job 2, which was queued
        // before it.
        timeouts.beginInvoke([&] { order.push_back(3); });
    });
    timeouts.beginInvoke([&] { order.push_back(2); });
    timeouts.runTimeouts();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(timeouts.timeoutCount(), 0u);
    // The second pass finds no job left, so each job runs once.
    timeouts.runTimeouts();
    EXPECT_EQ(order.size(), 3u);
}

TEST(TimeoutController, PostedJobsRunEvenWhenTheClockWentBack) {
    TimeoutController timeouts;
    int runs = 0;
    timeouts.beginInvoke([&] { ++runs; });
    timeouts.addTimeout(
        entry(TimeoutController::now(), 1000, -1, [&] { return runs += 10, true; }));
    // Jobs run whatever time the pass is given; the timed entry, due at now + 1000, is not due an
    // hour earlier.
    timeouts.runTimeouts(TimeoutController::now() - 3'600'000); // an hour earlier
    EXPECT_EQ(runs, 1) << "the posted job runs, the timed entry waits";
}

TEST(TimeoutController, JobsPostedFromManyThreadsAllRunOnce) {
    TimeoutController timeouts;
    // Not atomic: the posting threads only queue jobs, and the jobs themselves run on this thread
    // inside runTimeouts.
    int runs = 0; // only the passing thread touches it
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                timeouts.beginInvoke([&] { ++runs; });
            }
            ++finished;
        });
    }
    // Passes run while the threads post: nothing may be lost or run twice.
    while (finished < 4) {
        timeouts.runTimeouts();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Picks up jobs posted after the loop's last pass.
    timeouts.runTimeouts();
    EXPECT_EQ(runs, 2000);
    EXPECT_EQ(timeouts.timeoutCount(), 0u);
}

TEST(TimeoutController, ClearDropsEverythingAndAThrowingActionIsLogged) {
    TimeoutController timeouts;
    int runs = 0;
    timeouts.addTimeout(entry(TimeoutController::now(), 0, -1, [&] {
        ++runs;
        return true;
    }));
    timeouts.addTimeout(entry(TimeoutController::now(), 0, -1, [&] {
        // The clear happens during the pass; 101 is one run of the other entry plus the job posted
        // after the clear, so that job still runs in the same pass and no entry is left.
        timeouts.clearTimeouts(); // e.g. a reset from within a timed refresh
        timeouts.beginInvoke([&] { runs += 100; });
        return true;
    }));
    timeouts.runTimeouts();
    EXPECT_EQ(runs, 101);
    EXPECT_EQ(timeouts.timeoutCount(), 0u);

    LogCapture log;
    // runTimeouts catches the exception, logs it with its message to the capture set up above, and
    // removes the entry.
    timeouts.addTimeout(
        entry(TimeoutController::now(), 0, -1, []() -> bool { throw std::runtime_error("bad"); }));
    timeouts.runTimeouts();
    EXPECT_TRUE(log.contains("error|TimeoutController: timed action failed: bad"));
    EXPECT_EQ(timeouts.timeoutCount(), 0u);
}
