// Unmapping and mapping a window over a connection of its own to the tests' X server.

#include "native_window.h"

#include <X11/Xlib.h>

namespace mainwin_test {

namespace {

template <class Change>
bool change_window(const QWidget& window, Change change) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    change(display, static_cast<Window>(window.winId()));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace

bool unmap_native_window(const QWidget& window) {
    return change_window(window, [](Display* d, Window w) { XUnmapWindow(d, w); });
}

bool map_native_window(const QWidget& window) {
    return change_window(window, [](Display* d, Window w) { XMapWindow(d, w); });
}

} // namespace mainwin_test
