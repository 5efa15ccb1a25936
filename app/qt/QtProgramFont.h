#pragma once

// The font of the program's Qt widgets: one the program ships, so that docks, rows and dialogs
// have the same sizes on every machine, whatever fonts the machine has or prefers.
#include <filesystem>

namespace app::QtView {

// The point size of the widgets' text: the size Qt gives widgets on a desktop without settings.
inline constexpr int program_font_point_size = 9;

// Registers the sans-serif font copied beside the program ("arial.ttf" in the resource folder,
// Liberation Sans) with Qt and makes it the application's font. Returns false, logged, when the
// file is missing or unreadable; the widgets then keep the machine's default font. Call it once
// the QApplication exists, before any widget is made.
bool useProgramFont(const std::filesystem::path& resources);

} // namespace app::QtView
