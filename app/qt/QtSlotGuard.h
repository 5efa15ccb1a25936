#pragma once

// Runs the views' slots, event handlers and timers so that what they throw is logged and does
// not end the program.

#include <concepts>
#include <exception>
#include <utility>

#include <spdlog/spdlog.h>

namespace app::QtView {

// Runs the work and logs whatever it throws. Qt cannot carry an exception through its event
// loop, so every slot, event handler and timer of the views runs its body through this: a failing
// event handler of a controller costs a log line, not the program.
template <typename Work>
void runGuarded(const char* where, Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& e) {
        spdlog::error("{}: {}", where, e.what());
    } catch (...) {
        spdlog::error("{}: unknown exception", where);
    }
}

// A slot that runs the callable through runGuarded; for connect and single-shot timers. It takes
// exactly the arguments the callable takes, so Qt drops a signal's arguments the slot ignores.
template <typename Slot>
auto guarded(const char* where, Slot slot) {
    return [ where, slot = std::move(slot) ](
        auto&&... args) mutable noexcept requires std::invocable<Slot&, decltype(args)...> {
        runGuarded(where, [&] { slot(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace app::QtView
