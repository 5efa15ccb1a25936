// The exit handlers of SessionExitGuard: stopping the sources, logging, and holding back a second
// thread that calls exit() at the same time.

#include "app/session_exit_guard.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

#include <spdlog/spdlog.h>

#include "imagesource/source_registry.h"

namespace app {

namespace {

enum class Session { idle, running, exiting };
std::atomic<Session> session{Session::idle};
std::once_flag handlers_registered;

// Registered with on_exit, which, unlike atexit, hands over the exit status.
void on_process_exit(int status, void*) {
    Session expected = Session::running;
    if (!session.compare_exchange_strong(expected, Session::exiting)) {
        return;
    }
    // The X server may be gone: a write to its socket must not end the process before the
    // sources stopped.
    std::signal(SIGPIPE, SIG_IGN);
    spdlog::warn("The process is ending with status {} while the program runs: stopping the "
                 "image sources first.",
                 status);
    if (!zor_imagesource::stop_all_sources(SessionExitGuard::stop_limit)) {
        spdlog::error("The image sources did not stop within {} s.",
                      SessionExitGuard::stop_limit.count());
    }
    spdlog::default_logger()->flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

// Registered just before on_process_exit, so it runs right after it. Two threads may call exit()
// at once (Qt and Xlib both do when the X server goes away): the C library then hands the exit
// handlers out to both, and the second thread would go on to the destructors of the static
// objects while the first still stops the sources. Here the second one waits for the end that
// the first one brings.
void hold_second_exit(int, void*) {
    if (session.load() == Session::idle) {
        return;
    }
    for (;;) {
        ::pause();
    }
}

} // namespace

SessionExitGuard::SessionExitGuard() {
    std::call_once(handlers_registered, [] {
        ::on_exit(&hold_second_exit, nullptr);
        ::on_exit(&on_process_exit, nullptr);
    });
    session = Session::running;
}

SessionExitGuard::~SessionExitGuard() {
    session = Session::idle;
}

} // namespace app
