// polling_thread: the loop that calls one function every period on its own thread until it is
// done or stopped.

#include "helper/polling_thread.h"

namespace helper {

polling_thread::~polling_thread() {
    end_poll();
}

void polling_thread::start(std::function<result()> function, std::chrono::milliseconds period) {
    end_poll();
    {
        std::lock_guard lock(mutex);
        stopRequested = false;
    }
    worker = std::thread(&polling_thread::loop, this, std::move(function), period);
}

void polling_thread::stop() {
    end_poll();
}

void polling_thread::end_poll() {
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
        if (pollingThread == std::this_thread::get_id()) {
            // Called by the polled function: the loop ends when the function returns.
            return;
        }
    }
    wakeup.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

void polling_thread::loop(std::function<result()> function, std::chrono::milliseconds period) {
    {
        std::lock_guard lock(mutex);
        pollingThread = std::this_thread::get_id();
    }
    run(function, period);
    // A later thread may get this id again: it must not pass for the polling thread.
    std::lock_guard lock(mutex);
    pollingThread = {};
}

void polling_thread::run(const std::function<result()>& function,
                         std::chrono::milliseconds period) {
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (stopRequested) {
                return;
            }
            wakeup.wait_until(lock, std::chrono::steady_clock::now() + period);
            if (stopRequested) {
                return;
            }
        }
        if (function() == done) {
            return;
        }
    }
}

} // namespace helper
