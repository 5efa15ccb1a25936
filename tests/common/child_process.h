#pragma once

// Work whose fault is that it does not end in any useful time (a cost that grows with the square
// of its input, a wait that never returns) or that ends the process (an abort inside a library)
// runs in a child process: a child still running at the limit is killed and reported, one that
// dies is reported, and the test goes on without a thread left behind.
//
// The limit is on the processor time the child uses, not on the clock: on a machine whose cores
// and disk are busy with other work, work of a second took twenty and more on the clock, while
// its processor time hardly grew. A child that uses no processor time and still does not end (it
// waits for something that never comes) is killed after `child_clock_limit` on the clock.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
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

// Runs `work` in a child process and returns what it reported: empty when it reported nothing
// and ended. A child that ends otherwise is reported as such, with what it wrote so far: one that
// uses more than `processor_limit` of processor time (times the sanitizer slowdown) is ended by
// the kernel (SIGXCPU), one that dies by a signal (an abort in a library) is told by it, and one
// still running after `child_clock_limit` is killed. An exception from `work` is a report.
inline std::string report_of_child(const std::function<std::string()>& work,
                                   std::chrono::seconds processor_limit) {
    processor_limit *= sanitizer_slowdown;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return "no pipe to a child";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return "no child process";
    }
    if (child == 0) {
        ::close(pipe_fds[0]);
        // Past the soft limit the kernel sends SIGXCPU; its default action would also write a
        // core file of the whole (large) child.
        std::signal(SIGXCPU, [](int) { ::_exit(2); });
        const auto seconds = static_cast<rlim_t>(processor_limit.count());
        const rlimit cpu{seconds, seconds + 5};
        if (::setrlimit(RLIMIT_CPU, &cpu) != 0) {
            ::_exit(3);
        }
        std::string report;
        try {
            report = work();
        } catch (...) {
            report = "the work threw";
        }
        const char* data = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t written = ::write(pipe_fds[1], data, left);
            if (written <= 0) {
                break;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);

    // The report ends when the child's end of the pipe closes: when it exits, or dies.
    std::string report;
    bool ended = false;
    const auto clock_limit = child_clock_limit * sanitizer_slowdown;
    const auto end = std::chrono::steady_clock::now() + clock_limit;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd readable{pipe_fds[0], POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            continue; // interrupted, or the clock limit: checked above
        }
        char buffer[4096];
        const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (got > 0) {
            report.append(buffer, static_cast<std::size_t>(got));
        } else {
            ended = got == 0 || errno != EINTR;
        }
    }
    ::close(pipe_fds[0]);
    if (!ended) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        return "still running after " + std::to_string(clock_limit.count()) + " s; " + report;
    }
    if (WIFSIGNALED(status)) {
        return "ended by signal " + std::to_string(WTERMSIG(status)) +
               (WTERMSIG(status) == SIGABRT ? " (abort)" : "") + "; " + report;
    }
    if (WEXITSTATUS(status) == 2) {
        return "used more than " + std::to_string(processor_limit.count()) +
               " s of processor time; " + report;
    }
    if (WEXITSTATUS(status) != 0) {
        return "ended with status " + std::to_string(WEXITSTATUS(status)) + "; " + report;
    }
    return report;
}

// Runs `work` in a child process (see report_of_child). True when the child ended within its
// limits and `work` returned true.
inline bool ends_in_child_within(const std::function<bool()>& work,
                                 std::chrono::seconds processor_limit) {
    return report_of_child([&] { return work() ? std::string{} : std::string{"failed"}; },
                           processor_limit)
        .empty();
}
