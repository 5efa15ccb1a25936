#pragma once

// Work whose fault is that it does not end in any useful time (a cost that grows with the square
// of its input, a wait that never returns) runs in a child process: a child still running at the
// limit is killed and reported, and the test goes on without a thread left behind.

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

// Sanitizer builds run allocation-heavy work many times slower (AddressSanitizer records a whole
// stack for every allocation): the limits there are ten times as long.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int sanitizer_slowdown = 10;
#else
inline constexpr int sanitizer_slowdown = 1;
#endif

// Runs `work` in a child process. True when the child ended within `limit` (times the sanitizer
// slowdown) and `work` returned true; a child still running at the limit is killed.
inline bool ends_in_child_within(const std::function<bool()>& work, std::chrono::seconds limit) {
    limit *= sanitizer_slowdown;
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        bool done = false;
        try {
            done = work();
        } catch (...) {
        }
        ::_exit(done ? 0 : 1);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
