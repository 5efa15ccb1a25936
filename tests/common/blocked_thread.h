#pragma once

// Whether another thread of this process is asleep on a lock: a test that checks that a call
// waits awaits this instead of guessing a time after which the call would have returned.

#include <fstream>
#include <string>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace test_support {

// The kernel's number of the calling thread, for waits_on_lock.
inline pid_t current_thread_id() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// True while the thread sleeps in the kernel on a futex, which is where a thread waiting for a
// std::mutex (or a condition variable) sleeps. The kernel tells it in
// /proc/self/task/<id>/syscall: the number of the call the thread is blocked in, or "running".
inline bool waits_on_lock(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string call;
    if (!(file >> call)) {
        return false;
    }
    return call == std::to_string(SYS_futex);
}

} // namespace test_support
