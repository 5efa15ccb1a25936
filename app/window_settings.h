#pragma once

// The main window's language and rectangle, kept from one run to the next in the data folder.

#include <filesystem>
#include <string>

#include "base/vec2.h"
#include "zorgx/rect.h"

namespace app {

// The user-interface language and the main window's rectangle, kept from one run to the next in
// "window_settings.json" in the data folder. Read before the main window exists (the
// application context creates the window with the rectangle and makes the language current) and
// written when the window closes.
struct MainWindowSettings {
    std::wstring language = L"en-US";
    // Edges, not a size: a first start shows the window at (64, 64), 960 by 704.
    zorgx::Rect rect{64, 64, 1024, 768};
};

// The settings file's path in the data folder.
std::filesystem::path main_window_settings_path();

// Reads the settings file. No file gives the defaults; a file that cannot be read or parsed is
// logged ("Failed to load file. what(): ...") and gives what was read before the fault (the
// language comes first) with the default rectangle. A zero width or height makes the window
// 1024 by 768 at the stored position.
MainWindowSettings load_main_window_settings();

// The window rectangle moved and, where it is larger, shrunk so that it lies wholly within the
// screen's available area. A window that fits keeps its place; an empty area changes nothing.
zorgx::Rect fit_within(zorgx::Rect window, zorgx::Rect available);

// Writes language, position and size (replacing the file as a whole, so an interrupted write
// leaves the previous file). Failures are logged ("Failed to save file. what(): ...") and not
// thrown.
void save_main_window_settings(const std::wstring& language, zorgx::Vec2<int> position,
                               zorgx::Vec2<int> size);

} // namespace app
