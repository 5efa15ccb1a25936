#pragma once

// What a window manager does to a top-level window when it minimises and restores it: takes it
// off the screen and puts it back. The tests' X server runs no window manager, so they do it
// themselves, on a connection of their own (Xlib stays out of the Qt test sources).

#include <QWidget>

namespace mainwin_test {

// False when the X server cannot be reached.
bool unmap_native_window(const QWidget& window);
bool map_native_window(const QWidget& window);

} // namespace mainwin_test
