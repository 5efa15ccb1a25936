// Adding timed entries and posted jobs from any thread, and running those that are due on the GUI
// thread.

#include "app_core/timeout_controller.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "app_core/clock.h"

namespace app {

std::int64_t TimeoutController::now() {
    return steady_millisecs();
}

void TimeoutController::beginInvoke(std::function<void()> job) {
    addTimeout({now(), 0, -1, [job = std::move(job)] {
                    job();
                    return false;
                }});
}

void TimeoutController::addTimeout(Timeout timeout) {
    std::lock_guard lock(timeouts_mutex);
    timeouts.push_back(std::move(timeout));
}

void TimeoutController::runTimeouts() {
    runTimeouts(now());
}

void TimeoutController::runTimeouts(std::int64_t now) {
    std::vector<Timeout> kept;
    std::size_t next = 0;
    for (;;) {
        Timeout entry;
        {
            std::lock_guard lock(timeouts_mutex);
            if (cleared) {
                // An action cleared the list: what was kept so far goes as well, and what was
                // added since is visited from its start.
                cleared = false;
                kept.clear();
                next = 0;
            }
            if (next >= timeouts.size()) {
                timeouts = std::move(kept);
                return;
            }
            entry = std::move(timeouts[next++]);
        }

        // An entry made after this pass read the clock (a job posted by an action, or from
        // another thread) counts as made now: posted work is never held back by a clock that
        // moved backwards or by the pass's own start time.
        const std::int64_t elapsed = std::max<std::int64_t>(now - entry.start, 0);
        if (entry.interval > elapsed) {
            kept.push_back(std::move(entry));
            continue;
        }
        entry.start = now;
        if (!entry.action) {
            continue;
        }
        if (entry.count > 0 && --entry.count == 0) {
            continue;
        }
        bool keep = false;
        try {
            keep = entry.action();
        } catch (const std::exception& e) {
            spdlog::error("TimeoutController: timed action failed: {}", e.what());
        }
        if (keep) {
            kept.push_back(std::move(entry));
        }
    }
}

void TimeoutController::clearTimeouts() {
    std::lock_guard lock(timeouts_mutex);
    timeouts.clear();
    cleared = true;
}

std::size_t TimeoutController::timeoutCount() {
    std::lock_guard lock(timeouts_mutex);
    return timeouts.size();
}

} // namespace app
