#pragma once

// SessionExitGuard, which makes an exit() from a library while the session runs stop the image
// sources and end the process at once.

#include <chrono>

namespace app {

// Makes an end of the process through exit() while the program's session runs safe: a library
// calling exit() (Qt when it loses its X server, for one) would otherwise run the destructors of
// static objects (the plug-in list, the application context) while cameras stream into them
// and the session's own objects are still in use on the stack of the thread that called exit.
//
// While a guard exists, such an exit stops every image source first (their streaming threads
// end), logs what happened, flushes the log and ends the process at once with the same exit
// status, without those destructors. The settings of the session are not saved on that road;
// the files of the previous close stay as they were.
//
// Objects with static storage made after the first guard was constructed are destroyed before
// the guard's handler runs (exit handlers run in reverse order of registration), so the guard is
// made as late as possible: when the session begins. One guard at a time, on the GUI thread;
// an end of main (a normal end) after the guard is gone is not affected.
class SessionExitGuard {
public:
    // How long the handler waits for the image sources to stop.
    static constexpr std::chrono::seconds stop_limit{5};

    SessionExitGuard();
    ~SessionExitGuard();
    SessionExitGuard(const SessionExitGuard&) = delete;
    SessionExitGuard& operator=(const SessionExitGuard&) = delete;
};

} // namespace app
