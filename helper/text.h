#pragma once

// Text helpers of the foundation: UTF-8 and wide text, paths from and to wide text, plain file
// names, splitting, float formatting and a frames-per-second meter.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace helper {

// UTF-8 bytes to one wide character per code point. Throws std::range_error
// "wstring_convert::from_bytes" on an invalid sequence; a multi-byte character cut off at the
// very end of the text is dropped silently.
std::wstring utf8_to_wstring(const std::string& text);

// Wide characters to UTF-8. Throws std::range_error "wstring_convert::to_bytes" for a
// character that is not a Unicode scalar value.
std::string wstring_to_utf8(const std::wstring& text);

// Paths from and to the program's wide texts (device names, folders chosen by the user, file
// names built from settings). File names on Linux are bytes, conventionally UTF-8; converting
// through UTF-8 keeps names with any characters working whatever the process's C++ locale is
// (std::filesystem::path's own wide conversion follows that locale and fails for every
// non-ASCII character under the default "C" locale). Throws std::range_error for text that is
// not Unicode.
std::filesystem::path to_path(const std::wstring& text);
std::wstring to_wstring(const std::filesystem::path& path);

// Whether the text names an entry inside a folder and nothing else: not empty, not "." or "..",
// and without "/", "\" or NUL. Looks at the text only; no file is touched.
bool is_plain_file_name(const std::wstring& name);

// Splits at every separator; always one piece more than there are separators.
std::vector<std::string> split(const std::string& text, char separator);

// True when the whole text is one float as stream extraction reads it (no white space).
bool isFloat(std::string text);

// Fixed notation with exactly `decimals` digits after the point.
std::string floatToString(float value, unsigned int decimals);

// Wall-clock milliseconds since the epoch.
std::int64_t millisecs();

// Frames-per-second meter over windows of at least 1000 ms.
struct frame_counter {
    std::int64_t windowStart = 0;
    std::int64_t frameCount = 0;
    float fps = 0.0f;

    // Counts one frame; true when a window closed and `fps` holds a new value.
    // `now` reads the wall clock in milliseconds.
    bool add_frame(std::int64_t (*now)() = &millisecs);
};

} // namespace helper
