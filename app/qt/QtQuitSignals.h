#pragma once

// Ctrl+C and the end of the desktop session close the program as its close button does: SIGINT
// and SIGTERM become a call on the GUI thread.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace application {

// Turns SIGINT and SIGTERM into a call on the GUI thread, so that Ctrl+C in the terminal or the
// end of the desktop session closes the program the way its window's close button does: the
// window settings and the open devices are saved, the cameras closed. The signal handler only
// writes a byte into a pipe; the notifier reads it in the event loop.
//
// One watcher at a time; the previous handlers come back when it is destroyed. GUI thread only.
class QuitSignalWatcher {
public:
    explicit QuitSignalWatcher(std::function<void(int signal)> on_signal);
    ~QuitSignalWatcher();
    QuitSignalWatcher(const QuitSignalWatcher&) = delete;
    QuitSignalWatcher& operator=(const QuitSignalWatcher&) = delete;

    // False when the pipe or the handlers could not be set up; the signals then keep their
    // default action.
    bool active() const { return installed; }

private:
    void read_signals();

    std::function<void(int)> on_signal;
    std::unique_ptr<QSocketNotifier> notifier;
    bool installed = false;
};

} // namespace application
