#include "helper/polling_thread.h"

namespace helper {

polling_thread::~polling_thread()
{
    end_poll();
}

void polling_thread::start(std::function<result()> function, std::chrono::milliseconds period)
{
    end_poll();
    {
        std::lock_guard lock(mutex);
        stopRequested = false;
    }
    worker = std::thread(&polling_thread::loop, this, std::move(function), period);
}

void polling_thread::stop()
{
    end_poll();
}

void polling_thread::end_poll()
{
    if (!worker.joinable())
        return;
    if (worker.get_id() == std::this_thread::get_id()) {
        // Called by the polled function: the loop ends when the function returns.
        std::lock_guard lock(mutex);
        stopRequested = true;
        return;
    }
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    wakeup.notify_all();
    worker.join();
}

void polling_thread::loop(std::function<result()> function, std::chrono::milliseconds period)
{
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (stopRequested)
                return;
            wakeup.wait_until(lock, std::chrono::steady_clock::now() + period);
            if (stopRequested)
                return;
        }
        if (function() == done)
            return;
    }
}

} // namespace helper
