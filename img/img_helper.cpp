// Helpers on image types and descriptors: descriptors over linear memory, format names, copies,
// fills, sub-views and sensor regions.

#include "img/img_helper.h"

#include <algorithm>
#include <cstring>

namespace img {

namespace {

// Copies `lines` rows of `line_bytes` each, moving each pointer by its own signed step, so
// negative steps give bottom-up copies. It does nothing on a non-positive count or length, or on a
// null pointer.
void copy_lines(std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
                std::ptrdiff_t src_step, std::int64_t lines, std::int64_t line_bytes) noexcept {
    if (lines <= 0 || line_bytes <= 0 || dst == nullptr || src == nullptr) {
        return;
    }
    // Both steps equal to the line length means the rows are back to back, so one memcpy of lines
    // * line_bytes replaces the loop; 480 lines of 640 bytes become one 307200-byte copy.
    // line_bytes is positive here, so a negative step always takes the loop.
    if (dst_step == line_bytes && src_step == line_bytes) {
        std::memcpy(dst, src, static_cast<std::size_t>(lines * line_bytes));
        return;
    }
    for (std::int64_t y = 0; y < lines; ++y) {
        // The offsets are computed as 64-bit line index times pointer-width step, so large images
        // do not wrap at 32 bits.
        std::memcpy(dst + y * dst_step, src + y * src_step, static_cast<std::size_t>(line_bytes));
    }
}

// Copies the smaller of the two buffer_length values from the start of plane 0, as one block.
// memmove keeps overlapping buffers correct.
void copy_block(const img_descriptor& dst, const img_descriptor& src) noexcept {
    const auto bytes = std::min(dst.buffer_length, src.buffer_length);
    if (bytes > 0 && dst.planes[0].data != nullptr && src.planes[0].data != nullptr) {
        std::memmove(dst.planes[0].data, src.planes[0].data, bytes);
    }
}

} // namespace

img_descriptor make_img_desc_from_linear_memory(const img_type& type, void* data) noexcept {
    img_descriptor desc;
    // Assigns only the img_type base, so type, dim and buffer_length come as given, while flags
    // and planes keep their zero defaults.
    static_cast<img_type&>(desc) = type;
    // A type too large for 32-bit lengths returns with every plane zero, so no pointer is formed
    // from a pitch that cannot be stored.
    if (!fits_img_type(type.type, type.dim)) {
        return desc;
    }
    auto* base = static_cast<std::uint8_t*>(data);
    if (!is_planar(type.type)) {
        // A single plane starts at base with pitch floor(width * bits / 8); a 640-pixel line at 24
        // bits gives 1920.
        desc.planes[0] = {base, static_cast<std::int32_t>(calc_line_bytes(type.type, type.dim.cx))};
        return desc;
    }
    // Planar offsets and pitches come from calc_linear_layout; I420 at 640x480 gives plane 0 at 0
    // (pitch 640), plane 1 at 307200 (pitch 320) and plane 2 at 384000 (pitch 320).
    const auto layout = calc_linear_layout(type.type, type.dim);
    for (int i = 0; i < get_plane_count(type.type); ++i) {
        const auto& plane = layout.planes[static_cast<std::size_t>(i)];
        // A null base leaves every plane pointer null instead of adding an offset to null.
        desc.planes[static_cast<std::size_t>(i)] = {base != nullptr ? base + plane.offset : nullptr,
                                                    static_cast<std::int32_t>(plane.pitch)};
    }
    return desc;
}

std::string fcc_to_string(fourcc fcc) {
    if (fcc == fourcc::none) {
        return "NULL";
    }
    // Listed codes use the display name from the code table.
    if (const auto* info = detail::find_fourcc_info(fcc)) {
        return std::string(info->name);
    }
    std::string text;
    const auto value = to_uint(fcc);
    // Characters are taken from the lowest byte upwards, stopping at the first zero byte, so the
    // result can be shorter than four characters.
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((value >> (8 * i)) & 0xFF);
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

void memcpy_image(const img_descriptor& dst, const img_descriptor& src) noexcept {
    // Only images of the same code and size are copied; a mismatch returns silently.
    if (dst.type != src.type || dst.dim.cx != src.dim.cx || dst.dim.cy != src.dim.cy) {
        return;
    }
    // With pitch 0 on both sides there are no lines to follow, so the buffers are copied as one
    // block of the smaller buffer_length.
    if (dst.planes[0].pitch == 0 && src.planes[0].pitch == 0) {
        copy_block(dst, src);
        return;
    }
    if (!is_planar(src.type)) {
        const auto line_bytes = calc_line_bytes(src.type, src.dim.cx);
        const auto pitch = src.planes[0].pitch;
        // Same non-negative pitch on both sides with no line padding allows one block copy;
        // 640x480 at 8 bits with pitch 640 on both sides is an example.
        if (pitch >= 0 && pitch == dst.planes[0].pitch &&
            (pitch == line_bytes || line_bytes == 0)) {
            copy_block(dst, src);
            return;
        }
        // Otherwise lines are copied one by one, each side with its own pitch, so padded, sub-view
        // or flipped descriptors still line up. The two sizes are equal here, so the source size
        // serves both.
        copy_lines(dst.planes[0].data, dst.planes[0].pitch, src.planes[0].data, src.planes[0].pitch,
                   src.dim.cy, line_bytes);
        return;
    }
    const auto layout = get_plane_layout(src.type);
    // Each plane of a planar image is copied with its own line count and line length from the
    // plane layout. The loop stops at the first unused plane.
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (!layout[i].used()) {
            break;
        }
        copy_lines(dst.planes[i].data, dst.planes[i].pitch, src.planes[i].data, src.planes[i].pitch,
                   calc_plane_lines(layout[i], src.dim.cy),
                   calc_plane_line_bytes(layout[i], src.dim.cx));
    }
}

void memcpy_image(img_plane dst, img_plane src, int lines, int line_bytes) noexcept {
    if (lines >= 0) {
        copy_lines(dst.data, dst.pitch, src.data, src.pitch, lines, line_bytes);
        return;
    }
    const std::int64_t count = -static_cast<std::int64_t>(lines);
    // This check comes before line_ptr, which would otherwise offset a null pointer.
    if (dst.data == nullptr) {
        return;
    }
    copy_lines(line_ptr(dst, count - 1), -static_cast<std::ptrdiff_t>(dst.pitch), src.data,
               src.pitch, count, line_bytes);
}

void memcpy_image(void* dst, int dst_pitch, void* src, int src_pitch, int bytes_per_line, int lines,
                  bool flip_src) noexcept {
    if (lines <= 0 || dst == nullptr || src == nullptr) {
        return;
    }
    auto* s = static_cast<const std::uint8_t*>(src);
    std::ptrdiff_t s_step = src_pitch;
    if (flip_src) {
        // Flipping starts at the last source line and negates the step; with 4 lines of pitch 100,
        // reading starts at byte 300 and steps by -100.
        s += static_cast<std::ptrdiff_t>(lines - 1) * src_pitch;
        s_step = -s_step;
    }
    auto* d = static_cast<std::uint8_t*>(dst);
    // One memmove is used only for equal, non-negative steps that carry no padding, so a flipped
    // source always goes line by line. memmove keeps overlapping source and destination correct.
    if (dst_pitch == s_step && dst_pitch >= 0 && dst_pitch == bytes_per_line) {
        std::memmove(d, s,
                     static_cast<std::size_t>(bytes_per_line) * static_cast<std::size_t>(lines));
        return;
    }
    if (bytes_per_line <= 0) {
        return;
    }
    for (std::int64_t y = 0; y < lines; ++y) {
        std::memmove(d + y * dst_pitch, s + y * s_step, static_cast<std::size_t>(bytes_per_line));
    }
}

void fill_image(const img_descriptor& image, std::uint8_t value) noexcept {
    const auto layout = get_plane_layout(image.type);
    const bool planar = is_planar(image.type);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // Filling stops at the first unused plane or the first plane without data; later planes
        // are left alone.
        if (!layout[i].used() || image.planes[i].data == nullptr) {
            break;
        }
        // A single-plane image uses the full line of its code, while each planar plane uses its
        // own subsampled line length and line count.
        const auto line_bytes = planar ? calc_plane_line_bytes(layout[i], image.dim.cx)
                                       : calc_line_bytes(image.type, image.dim.cx);
        const auto lines =
            planar ? calc_plane_lines(layout[i], image.dim.cy) : std::int64_t{image.dim.cy};
        if (line_bytes <= 0) {
            continue;
        }
        for (std::int64_t y = 0; y < lines; ++y) {
            // Only line_bytes per line are written, so padding between lines is untouched.
            // line_ptr also follows a negative pitch.
            std::memset(line_ptr(image.planes[i], y), value, static_cast<std::size_t>(line_bytes));
        }
    }
}

img_descriptor make_safe_img_view(const img_descriptor& image, const rect& r) noexcept {
    if (is_planar(image.type)) {
        return image;
    }
    // The corners are sorted first, so either corner order gives the same view.
    auto left = std::min(r.left, r.right);
    auto right = std::max(r.left, r.right);
    auto top = std::min(r.top, r.bottom);
    auto bottom = std::max(r.top, r.bottom);
    // A rectangle that only touches the right or bottom edge passes here but clips to empty below.
    if (top > image.dim.cy || bottom < 0 || right < 0 || left > image.dim.cx) {
        return image;
    }
    // Clipping to the image: (-10, 5, 50, 600) on 640x480 becomes (0, 5, 50, 480), a 50x475 view.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.dim.cx);
    bottom = std::min(bottom, image.dim.cy);
    if (right - left == 0 || bottom - top == 0) {
        return image;
    }
    img_descriptor view;
    view.type = image.type;
    view.dim = {right - left, bottom - top};
    // buffer_length is the tight size of the view's own dimensions, not the bytes left in the
    // parent. flags is 0, so no slice flags carry over.
    view.buffer_length = calc_img_size(view.type, view.dim);
    view.flags = 0;
    // The view starts at line `top` plus the byte offset of column `left` (30 bytes for left 10 at
    // 24 bits). It keeps the parent's pitch, so its lines still step through the parent buffer.
    view.planes[0] = {line_ptr(image.planes[0], top) + calc_line_bytes(image.type, left),
                      image.planes[0].pitch};
    return view;
}

rect clip_to_img_desc_region(const rect& region, const point& sensor_offset, const dim& binning,
                             const dim& img_dim) noexcept {
    // The all-zero rectangle stands for no region, both as input and as output.
    if (region == rect{}) {
        return {};
    }
    // A binning of 0 is taken as 1, so the division below never divides by zero.
    const std::int64_t bin_x = binning.cx == 0 ? 1 : binning.cx;
    const std::int64_t bin_y = binning.cy == 0 ? 1 : binning.cy;
    // The arithmetic is 64-bit, and division truncates toward zero. Region (200, 50, 500, 250)
    // with offset (100, 50) and binning 2x2 gives left 50, right 200, top 0, bottom 100.
    std::int64_t left =
        (static_cast<std::int64_t>(std::min(region.left, region.right)) - sensor_offset.x) / bin_x;
    std::int64_t right =
        (static_cast<std::int64_t>(std::max(region.left, region.right)) - sensor_offset.x) / bin_x;
    std::int64_t top =
        (static_cast<std::int64_t>(std::min(region.top, region.bottom)) - sensor_offset.y) / bin_y;
    std::int64_t bottom =
        (static_cast<std::int64_t>(std::max(region.top, region.bottom)) - sensor_offset.y) / bin_y;
    // A region entirely left of or above the image gives no region.
    if (right < 0 || bottom < 0) {
        return {};
    }
    left = std::clamp<std::int64_t>(left, 0, img_dim.cx);
    right = std::clamp<std::int64_t>(right, 0, img_dim.cx);
    top = std::clamp<std::int64_t>(top, 0, img_dim.cy);
    bottom = std::clamp<std::int64_t>(bottom, 0, img_dim.cy);
    if (right - left == 0 || bottom - top == 0) {
        return {};
    }
    // A region covering the whole image gives the same result as no region.
    if (left == 0 && top == 0 && right == img_dim.cx && bottom == img_dim.cy) {
        return {};
    }
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
}

img_descriptor flip_vertical(const img_descriptor& image) noexcept {
    img_descriptor flipped = image;
    const auto layout = get_plane_layout(image.type);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // Unused or empty planes are skipped, but the loop goes on to later planes.
        if (!layout[i].used() || image.planes[i].data == nullptr) {
            continue;
        }
        const auto lines = calc_plane_lines(layout[i], image.dim.cy);
        if (lines > 0) {
            // Data moves to the plane's last line and the pitch is negated; 480 lines of pitch 640
            // give data + 306560 with pitch -640. A plane with zero lines only gets its pitch
            // negated.
            flipped.planes[i].data = line_ptr(image.planes[i], lines - 1);
        }
        flipped.planes[i].pitch = -image.planes[i].pitch;
    }
    return flipped;
}

} // namespace img

namespace img_lib::helper {

void memcpy_image(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    img::memcpy_image(dst, src);
}

} // namespace img_lib::helper
