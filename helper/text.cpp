// The foundation's text helpers: UTF-8 and path conversions, plain file names, splitting, float
// text and the frames-per-second meter.

#include "helper/text.h"

#include "base/text_codec.h"
#include "base/wall_clock.h"

#include <sstream>

namespace helper {

std::wstring utf8_to_wstring(const std::string& text) {
    return zorgx::utf8_to_wstring(text);
}

std::string wstring_to_utf8(const std::wstring& text) {
    return zorgx::wstring_to_utf8(text);
}

std::filesystem::path to_path(const std::wstring& text) {
    return std::filesystem::path(zorgx::wstring_to_utf8(text));
}

std::wstring to_wstring(const std::filesystem::path& path) {
    return zorgx::utf8_to_wstring(path.string());
}

bool is_plain_file_name(const std::wstring& name) {
    // The separator set is built with an explicit length of 3 so that NUL is one of its
    // characters; read from the literal alone, the string would end before it.
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Each search starts one past the last separator, so "a,,b" split at ',' gives "a", "", "b",
    // and an empty text gives one empty piece.
    for (std::size_t pos = text.find(separator); pos != std::string::npos;
         pos = text.find(separator, start)) {
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

bool isFloat(std::string text) {
    std::istringstream stream(std::move(text));
    float value = 0.0f;
    // noskipws makes leading white space fail, and eof then requires nothing after the number:
    // "1.5" is true, while "1.5x" and "" are false.
    stream >> std::noskipws >> value;
    return stream.eof() && !stream.fail();
}

std::string floatToString(float value, unsigned int decimals) {
    return zorgx::to_string_with_precision(value, static_cast<int>(decimals));
}

std::int64_t millisecs() {
    return zorgx::millisecs();
}

bool frame_counter::add_frame(std::int64_t (*now)()) {
    ++frameCount;
    // Example: 30 frames counted over 1000 ms give 30 / 1000 * 1000 = 30 fps. The next window
    // starts at a fresh clock reading.
    const std::int64_t elapsed = now() - windowStart;
    if (elapsed <= 999) {
        return false;
    }
    fps = static_cast<float>(frameCount) / static_cast<float>(elapsed) * 1000.0f;
    frameCount = 0;
    windowStart = now();
    return true;
}

} // namespace helper
