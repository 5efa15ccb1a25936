// The bytes of an output buffer around the image's lines, written black.

#include "src/gstovixvarnis/output_padding.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ovixvarnis {

namespace {

constexpr std::uint8_t black = 0;
constexpr std::uint8_t neutral_chroma = 128;

std::uint8_t padding_value(img::fourcc fcc, int plane) noexcept {
    return plane > 0 && img::is_planar(fcc) && img::is_yuv_fcc(fcc) ? neutral_chroma : black;
}

// The bytes from a plane's first line in memory to the end of its last one, and the value of
// the padding inside and behind them.
struct plane_span {
    std::uint8_t* first = nullptr;
    std::uint8_t* last = nullptr; // one past the last line's last byte
    std::uint8_t value = black;
};

} // namespace

plane_extent get_plane_extent(const img::img_type& type, int plane) noexcept {
    if (plane < 0 || plane >= img::get_plane_count(type.type)) {
        return {};
    }
    if (!img::is_planar(type.type)) {
        return {img::calc_line_bytes(type.type, type.dim.cx), type.dim.cy};
    }
    const auto info = img::get_plane_layout(type.type)[static_cast<std::size_t>(plane)];
    return {img::calc_plane_line_bytes(info, type.dim.cx),
            (type.dim.cy + info.vdiv - 1) / info.vdiv};
}

void fill_output_padding(const img::img_descriptor& image, std::uint8_t* buffer,
                         std::size_t size) noexcept {
    std::uint8_t* const end = buffer + size;
    std::array<plane_span, 4> spans{};
    std::size_t count = 0;
    for (int i = 0; i < img::get_plane_count(image.type) && i < 4; ++i) {
        const auto& plane = image.planes[static_cast<std::size_t>(i)];
        const auto extent = get_plane_extent(image, i);
        if (plane.data == nullptr || extent.lines <= 0 || extent.line_bytes <= 0) {
            continue;
        }
        // Lines in memory order: a plane stored bottom-up starts with its last line.
        const std::int64_t step = std::abs(static_cast<std::int64_t>(plane.pitch));
        std::uint8_t* const top =
            plane.pitch < 0 ? img::line_ptr(plane, extent.lines - 1) : plane.data;
        const std::int64_t length = (extent.lines - 1) * step + extent.line_bytes;
        if (top < buffer || length > end - top) {
            continue;
        }
        const std::uint8_t value = padding_value(image.type, i);
        if (step > extent.line_bytes) {
            for (std::int64_t y = 0; y + 1 < extent.lines; ++y) {
                std::memset(top + y * step + extent.line_bytes, value,
                            static_cast<std::size_t>(step - extent.line_bytes));
            }
        }
        spans[count++] = {top, top + length, value};
    }

    // The bytes between the planes belong to the plane before them; those before the first plane
    // to the first.
    for (std::size_t i = 1; i < count; ++i) { // at most four, mostly in order already
        for (std::size_t j = i; j > 0 && spans[j].first < spans[j - 1].first; --j) {
            std::swap(spans[j], spans[j - 1]);
        }
    }
    std::uint8_t* cursor = buffer;
    std::uint8_t value = count > 0 ? spans[0].value : black;
    for (std::size_t i = 0; i < count; ++i) {
        if (spans[i].first > cursor) {
            std::memset(cursor, value, static_cast<std::size_t>(spans[i].first - cursor));
        }
        cursor = std::max(cursor, spans[i].last);
        value = spans[i].value;
    }
    if (end > cursor) {
        std::memset(cursor, value, static_cast<std::size_t>(end - cursor));
    }
}

} // namespace ovixvarnis
