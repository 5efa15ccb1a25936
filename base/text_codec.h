#pragma once

// The program's one UTF-8 codec, the fixed-point number text and whole-file reading. Every
// folder's text handling stands on these (helper/text.h forwards to them).

#include <cstddef>
#include <filesystem>
#include <string>

namespace zorgx {

// UTF-8 bytes to one wide character per code point. Throws std::range_error
// "wstring_convert::from_bytes" on an invalid sequence; a multi-byte character cut off at the
// very end of the text is dropped silently.
std::wstring utf8_to_wstring(const std::string& text);

// Wide characters to UTF-8. Throws std::range_error "wstring_convert::to_bytes" for a
// character that is not a Unicode scalar value.
std::string wstring_to_utf8(const std::wstring& text);

// The value in fixed notation with precision digits after the point ("2.50" for 2.5 and 2).
std::string to_string_with_precision(float value, int precision);

// The largest settings, language, style-sheet or shader text the program reads: real ones hold a
// few kilobytes, the language files some hundred.
inline constexpr std::size_t max_text_file_size = std::size_t{16} << 20;

// The whole file, byte for byte (links followed); an empty string and a log line when it cannot
// be opened, is no regular file (a folder, a FIFO, a device) or holds more than max_size bytes.
// Such a file is never read whole: it can neither block the caller nor fill its memory, also
// when it reports a size it does not keep to, as files of /proc do.
std::string load_text_file(const std::filesystem::path& path,
                           std::size_t max_size = max_text_file_size);

} // namespace zorgx
