#pragma once

// Work whose fault is that it does not end in any useful time (a cost that grows with the square
// of its input, a wait that never returns) runs in a child process: a child still running at the
// limit is killed and reported, and the test goes on without a thread left behind.
//
// The limit is on the processor time the child uses, not on the clock: on a machine whose cores
// and disk are busy with other work, work of a second took twenty and more on the clock, while
// its processor time hardly grew. A child that uses no processor time and still does not end (it
// waits for something that never comes) is killed after `child_clock_limit` on the clock.

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Sanitizer builds run allocation-heavy work many times slower (AddressSanitizer records a whole
// stack for every allocation): the limits there are ten times as long.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int sanitizer_slowdown = 10;
#else
inline constexpr int sanitizer_slowdown = 1;
#endif

// Far beyond the clock time of the work these tests give a child, even on a machine busy with
// other work (some 20 s), and still within the time CTest gives a test.
inline constexpr std::chrono::seconds child_clock_limit{600};

// Runs `work` in a child process. True when the child ended having used no more than
// `processor_limit` of processor time (times the sanitizer slowdown) and `work` returned true; a
// child that uses more is ended by the kernel (SIGXCPU), one still running after
// `child_clock_limit` is killed.
inline bool ends_in_child_within(const std::function<bool()>& work,
                                 std::chrono::seconds processor_limit) {
    processor_limit *= sanitizer_slowdown;
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        // Past the soft limit the kernel sends SIGXCPU; its default action would also write a
        // core file of the whole (large) child.
        std::signal(SIGXCPU, [](int) { ::_exit(2); });
        const auto seconds = static_cast<rlim_t>(processor_limit.count());
        const rlimit cpu{seconds, seconds + 5};
        if (::setrlimit(RLIMIT_CPU, &cpu) != 0) {
            ::_exit(3);
        }
        bool done = false;
        try {
            done = work();
        } catch (...) {
        }
        ::_exit(done ? 0 : 1);
    }
    const auto end = std::chrono::steady_clock::now() + child_clock_limit * sanitizer_slowdown;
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
