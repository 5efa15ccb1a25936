// The one UTF-8 codec of the program, the fixed-point number text and whole-file reading: the
// ground every other folder's text handling stands on.

#include "base/text_codec.h"

#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <spdlog/spdlog.h>

#include "base/regular_file.h"

namespace zorgx {

namespace {

constexpr char32_t max_code_point = 0x10FFFF;

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool is_surrogate(std::uint32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Every rejection in utf8_to_wstring goes through here, so all invalid input raises the same
// exception and message.
[[noreturn]] void throw_from_bytes() {
    throw std::range_error("wstring_convert::from_bytes");
}

} // namespace

std::wstring utf8_to_wstring(const std::string& text) {
    std::wstring result;
    // Each code point takes at least one byte, so the result never holds more characters than the
    // text has bytes.
    result.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            result.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0;
        // C0 and C1 are left out because they could only encode values below 0x80. cp starts with
        // the lead byte's payload bits.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            throw_from_bytes(); // continuation byte, C0/C1 (always overlong) or F5..FF
        }
        // Check each present byte; the second byte also rules out overlong forms,
        // surrogates and values above U+10FFFF.
        for (std::size_t k = 1; k < length; ++k) {
            // For text ending in E2 82, the characters already decoded are returned and the
            // cut-off character is dropped.
            if (i + k >= n) {
                return result; // cut off at the end of the text: drop the tail
            }
            const unsigned char c = p[i + k];
            if (!is_continuation(c)) {
                throw_from_bytes();
            }
            if (k == 1) {
                // The second byte's range rules out what the lead allows. After E0 it must be at
                // least A0 (below U+0800 is overlong). After ED it must be below A0 (no
                // surrogates). After F0 it must be at least 90 (below U+10000 is overlong). After
                // F4 it must be below 90 (nothing above U+10FFFF).
                if ((lead == 0xE0 && c < 0xA0) || (lead == 0xED && c >= 0xA0) ||
                    (lead == 0xF0 && c < 0x90) || (lead == 0xF4 && c >= 0x90)) {
                    throw_from_bytes();
                }
            }
            // Each continuation adds six bits. For E2 82 AC: 2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        result.push_back(static_cast<wchar_t>(cp));
        i += length;
    }
    return result;
}

std::string wstring_to_utf8(const std::wstring& text) {
    std::string result;
    result.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        // Surrogates and values above U+10FFFF have no UTF-8 form.
        if (c > max_code_point || is_surrogate(c)) {
            throw std::range_error("wstring_convert::to_bytes");
        }
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: 0xE9 >> 6 = 3 and 0xE9 & 0x3F = 0x29.
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

std::string to_string_with_precision(float value, int precision) {
    std::ostringstream stream;
    // With std::fixed, the precision counts digits after the point.
    stream << std::fixed << std::setprecision(precision) << static_cast<double>(value);
    return stream.str();
}

std::string load_text_file(const std::filesystem::path& path, std::size_t max_size) {
    file_read file = read_regular_file(path, max_size);
    switch (file.status) {
    case file_read::result::ok:
        return std::move(file.bytes);
    case file_read::result::cannot_open:
        // A missing file is an everyday case (a setting never saved yet): no reason given.
        spdlog::info("Failed to load file '{}'", path.string());
        break;
    // Covers not_regular, too_large and read_error, each logged with its reason.
    default:
        spdlog::warn("Failed to load file '{}': {}", path.string(), why_not_read(file, max_size));
        break;
    }
    // Any failure returns the same empty string that an empty file gives.
    return {};
}

} // namespace zorgx
