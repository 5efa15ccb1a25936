#pragma once

// The toolkit's messages: their types, the Message sent to one control, and the argument records
// of the event lists.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "zorgx/keys.h"

namespace zorgx {

class Control;
class Graphics;

// The toolkit's message types. The numbers are part of the protocol: the runtime makes them from
// the drawing target's input, controls react to them in send_message and dispatch turns each
// into one event list.
enum class MessageType : int {
    None = 0,
    MouseEnter = 1,
    MouseLeave = 2,
    MouseDown = 3,
    MouseUp = 4,
    MouseClick = 5,
    MouseMove = 6,
    GotFocus = 7,
    LostFocus = 8,
    Resize = 9,
    WheelUp = 10,
    WheelDown = 11,
    Reserved12 = 12,
    KeyDown = 13,
    KeyUp = 14,
    KeyHit = 15,
    Reserved16 = 16,
    Timeout = 17,
    Reserved18 = 18,
    // Runs the message's callback on the painting thread (queued from any thread).
    Invoke = 19,
};

// One message to one control. Built on the stack and sent synchronously; only Invoke messages
// travel through the gui's queue.
struct Message {
    int type = 0;
    std::shared_ptr<Control> target;
    int key = no_key_code;
    MouseState mouse{};
    bool handled = false;
    std::function<void()> callback;

    Message() = default;
    Message(MessageType t, std::shared_ptr<Control> to, int keyCode = no_key_code,
            MouseState state = {})
        : type(static_cast<int>(t)), target(std::move(to)), key(keyCode), mouse(state) {}

    bool is(MessageType t) const { return type == static_cast<int>(t); }
};

// Argument records of the event lists.
struct event_args {
    // The one shared empty record every event without arguments is raised with.
    static const event_args& empty();
};

struct mouse_event_args {
    MouseState mouse{};
};

struct key_event_args {
    int key = no_key_code;
};

struct paint_event_args {
    Graphics& graphics;
};

// An event list: handlers are called in the order they were appended, each with its own copy of
// the sender. Handlers appended while the list is being raised wait for the next raise; an
// empty entry throws std::bad_function_call and ends the raise.
template <typename T>
class eventhandler {
public:
    using handler = std::function<void(std::shared_ptr<Control>, const T&)>;

    void operator()(std::shared_ptr<Control> sender, const T& args) const {
        const std::size_t count = handlers_.size();
        for (std::size_t i = 0; i < count && i < handlers_.size(); ++i) {
            // A copy, so a handler that appends to this list does not pull the function away
            // from under its own call.
            const handler call = handlers_[i];
            call(sender, args);
        }
    }

    void push_back(handler h) { handlers_.push_back(std::move(h)); }
    eventhandler& operator+=(handler h) {
        push_back(std::move(h));
        return *this;
    }
    std::size_t size() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }
    void clear() { handlers_.clear(); }

private:
    std::vector<handler> handlers_;
};

} // namespace zorgx
