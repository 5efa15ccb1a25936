// The quit signals: a handler that writes into a pipe, and its read in the event loop.

#include "app/qt/QtQuitSignals.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace application {

namespace {

constexpr std::array<int, 2> watched_signals{SIGINT, SIGTERM};

// The pipe the handler writes into: [0] read end, [1] write end. A signal handler may only touch
// plain data, hence file-scope state.
int signal_pipe[2] = {-1, -1};
struct sigaction previous[watched_signals.size()];

extern "C" void on_quit_signal(int signal) {
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing to do when the pipe is full: a quit is already pending.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

QuitSignalWatcher::QuitSignalWatcher(std::function<void(int)> callback)
    : on_signal(std::move(callback)) {
    if (signal_pipe[0] >= 0 || ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < watched_signals.size(); ++i) {
        ::sigaction(watched_signals[i], &action, &previous[i]);
    }
    notifier = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { read_signals(); });
    installed = true;
}

QuitSignalWatcher::~QuitSignalWatcher() {
    if (!installed) {
        return;
    }
    for (std::size_t i = 0; i < watched_signals.size(); ++i) {
        ::sigaction(watched_signals[i], &previous[i], nullptr);
    }
    notifier.reset();
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
}

void QuitSignalWatcher::read_signals() {
    unsigned char byte = 0;
    int last = 0;
    while (::read(signal_pipe[0], &byte, 1) == 1) {
        last = byte;
    }
    if (last != 0 && on_signal) {
        on_signal(last);
    }
}

} // namespace application
