#pragma once

// Shared helpers of the drawing layer and the widget toolkit: time base, resource folder, the
// UTF-8 codec and text files.

#include <cstdint>
#include <filesystem>
#include <string>

// Small helpers the graphics layer and the widget toolkit share: the time base of timers and
// time-outs, the folder fonts, images, shaders and style sheets are read from, UTF-8 text and
// text files. The foundation helpers forward to the text functions here, so there is one codec.
namespace zorgx {

// Wall-clock time since the epoch in whole milliseconds (rounded towards zero).
std::int64_t millisecs();

// The graphics layer's resource folder; empty until set, so relative names resolve against the
// current directory. Set once at start-up, before anything reads it.
std::filesystem::path get_resource_directory();
void set_resource_directory(std::filesystem::path directory);

// UTF-8 bytes to one wide character per code point. Throws std::range_error
// "wstring_convert::from_bytes" on an invalid sequence; a multi-byte character cut off at the
// very end of the text is dropped silently.
std::wstring utf8_to_wstring(const std::string& text);

// Wide characters to UTF-8. Throws std::range_error "wstring_convert::to_bytes" for a
// character that is not a Unicode scalar value.
std::string wstring_to_utf8(const std::wstring& text);

// The value in fixed notation with precision digits after the point ("2.50" for 2.5 and 2).
std::string to_string_with_precision(float value, int precision);

// The whole file, byte for byte; an empty string (and an info log line) when it cannot be
// opened. A folder throws std::filesystem::filesystem_error.
std::string load_text_file(const std::filesystem::path& path);
// load_text_file of the resource folder joined with the relative path.
std::string load_resource_text_file(const std::filesystem::path& relative_path);

} // namespace zorgx
