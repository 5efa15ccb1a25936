#pragma once

// TimeoutController, the timed entries and posted jobs that the GUI thread runs once per tick.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace app {

// Timed entries and posted jobs that the GUI thread runs once per tick.
//
// The owner (the main view controller, every plug-in, the property view controller) calls
// runTimeouts on each GUI tick. Any thread may add entries or post a job with beginInvoke; the
// job then runs once, on the GUI thread, in the next pass. The list's lock is never held while
// an action runs, so actions may add entries to the same controller.
class TimeoutController {
public:
    // One timed entry. `start` and `interval` are milliseconds of the steady clock
    // (app::steady_millisecs): creators set `start` to TimeoutController::now().
    struct Timeout {
        std::int64_t start = 0;
        std::int64_t interval = 0;
        // Up to count - 1 runs for a positive count (1 never runs); 0 or below: no limit.
        std::int32_t count = -1;
        // True keeps the entry, false drops it. An empty action drops the entry when due.
        std::function<bool()> action;
    };

    TimeoutController() = default;
    TimeoutController(const TimeoutController&) = delete;
    TimeoutController& operator=(const TimeoutController&) = delete;

    // Runs the job once in the next pass.
    void beginInvoke(std::function<void()> job);
    void addTimeout(Timeout timeout);
    // The clock of the entries: milliseconds of a steady clock, so a change of the system time
    // neither holds entries back nor makes them all fall due.
    static std::int64_t now();
    // One pass with now().
    void runTimeouts();
    // One pass at the given time: every due entry gets start = now, its count is counted down,
    // and its action runs; entries added during the pass are visited in the same pass. An
    // action that throws is logged and its entry dropped.
    void runTimeouts(std::int64_t now);
    // Drops every entry without running it.
    void clearTimeouts();
    std::size_t timeoutCount();

private:
    std::mutex timeouts_mutex; // guards timeouts and cleared
    std::vector<Timeout> timeouts;
    bool cleared = false; // clearTimeouts ran during a pass
};

} // namespace app
