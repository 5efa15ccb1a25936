#pragma once

// openWithDesktop, which opens a local file with the desktop's default program for its type.

#include <filesystem>
#include <memory>

namespace app {

class IMainView;

// Opens a local file with the desktop's default program for its type (no shell is involved).
// When that cannot be done (no application context, a missing file, no program on the desktop
// to open it), the user is told in the program's error box with the file's path, over the
// window when there is one. Returns whether the file was handed to a program.
bool openWithDesktop(const std::filesystem::path& file, const std::shared_ptr<IMainView>& window);

} // namespace app
