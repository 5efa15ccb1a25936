#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace app {

// Root of every view interface (main window, live views, menu buttons, dialogs, docks): the
// type of the sender of every event. Views hold no logic; controllers drive them through the
// interfaces derived from this one.
class IViewBase {
public:
    virtual ~IViewBase() = default;
};

// An ordered list of handlers, each called with the sender and the event's arguments.
//
// Handlers are appended with += and never removed. Firing calls them in the order they were
// appended, on the firing thread; a by-value argument is copied for each handler. A handler that
// throws ends the firing. Handlers appended while the event fires are not called by that firing.
// There is no lock: subscribe before the event can fire on another thread.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(IViewBase*, Args...)>;

    Event& operator+=(Handler handler) {
        handlers.push_back(std::move(handler));
        return *this;
    }

    void operator()(IViewBase* sender, Args... args) {
        const std::size_t count = handlers.size();
        for (std::size_t i = 0; i < count; ++i)
            handlers[i](sender, args...);
    }

    std::vector<Handler> handlers;
};

} // namespace app
