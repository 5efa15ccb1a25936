#pragma once

// IViewBase, the root of every view interface, and Event, the ordered list of handlers through
// which views and controllers report what happened.

#include <cstddef>
#include <functional>
#include <memory>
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
// Handlers are appended with +=. Firing calls them in the order they were appended, on the
// firing thread; a by-value argument is copied for each handler. A handler that throws ends the
// firing. A firing always runs the handlers the event had when it began: handlers appended or
// cleared by a handler take effect from the next firing. There is no lock: subscribe before the
// event can fire on another thread.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(IViewBase*, Args...)>;

    Event& operator+=(Handler handler) {
        auto next = handlers ? std::make_shared<std::vector<Handler>>(*handlers)
                             : std::make_shared<std::vector<Handler>>();
        next->push_back(std::move(handler));
        handlers = std::move(next);
        return *this;
    }

    // Drops every handler. Only the menu buttons' lists are emptied (and refilled) by their
    // controller; every other event keeps its handlers for its lifetime.
    void clear() { handlers.reset(); }

    std::size_t size() const { return handlers ? handlers->size() : 0; }
    bool empty() const { return size() == 0; }

    void operator()(IViewBase* sender, Args... args) const {
        // The list of this firing stays alive, and unchanged, even when a handler changes the
        // event's list.
        const std::shared_ptr<const std::vector<Handler>> current = handlers;
        if (!current) {
            return;
        }
        for (const Handler& handler : *current) {
            handler(sender, args...);
        }
    }

private:
    std::shared_ptr<const std::vector<Handler>> handlers;
};

} // namespace app
