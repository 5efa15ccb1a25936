#pragma once

#include <filesystem>
#include <string>

#include "helper/text.h"

namespace app {

// Paths from and to the program's wide texts (device names, folders chosen by the user, file
// names built from settings). File names on Linux are bytes, conventionally UTF-8; converting
// through UTF-8 keeps names with any characters working whatever the process's C++ locale is
// (the standard wide conversion of std::filesystem::path follows that locale and fails for
// every non-ASCII character under the default "C" locale). Throws std::range_error for text
// that is not Unicode.
inline std::filesystem::path to_path(const std::wstring& text) {
    return std::filesystem::path(helper::wstring_to_utf8(text));
}

inline std::wstring to_wstring(const std::filesystem::path& path) {
    return helper::utf8_to_wstring(path.string());
}

} // namespace app
