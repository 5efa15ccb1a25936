#pragma once

// polling_thread: runs one function periodically on a thread of its own, at most one such thread
// per object.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace helper {

// Runs one function on a thread of its own every `period` (the first call one period after
// start) until it answers done or the owner stops it. Starting again ends the running poll
// first, so there is never more than one polling thread per object.
//
// start, stop and the destructor belong to one owner thread; stop may also be called by
// the polled function itself, which then only asks the loop to end.
class polling_thread {
public:
    enum result : int {
        done = 0,
        continue_polling = 1,
    };

    polling_thread() = default;
    ~polling_thread();
    polling_thread(const polling_thread&) = delete;
    polling_thread& operator=(const polling_thread&) = delete;

    void start(std::function<result()> function, std::chrono::milliseconds period);
    void stop();

private:
    void end_poll();
    void loop(std::function<result()> function, std::chrono::milliseconds period);
    void run(const std::function<result()>& function, std::chrono::milliseconds period);

    std::thread worker;
    std::condition_variable wakeup;
    std::mutex mutex; // guards stopRequested, pollingThread and the wait
    bool stopRequested = false;
    // Id of the running loop's thread. `worker` is assigned only after the thread has started,
    // so the polled function cannot tell from `worker` that it runs on the polling thread.
    std::thread::id pollingThread;
};

} // namespace helper
