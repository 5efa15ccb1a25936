// Draws a line of 8 x 8 bitmap text, framed and scaled, into images of every format the overlay
// supports, without writing past a line's own bytes.

#include "img_pipe/text_overlay.h"

#include "img/img_helper.h"

#include <algorithm>
#include <cstring>

namespace img_lib::overlay {

namespace {

using img::fourcc;
using img::pixel_type::R8G8B8A8;

// A colour in every form the writers need.
struct pen {
    bool visible = false;
    std::uint8_t luma = 0;
    std::uint8_t y = 0, u = 0, v = 0;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Saturates an int into 0..255; the U and V formulas below can go past 255 for strongly coloured
// input.
std::uint8_t clamp_byte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Converts a colour once into every form the pixel writers need, so the per-pixel writers only
// copy bytes. A colour with alpha 0 gives a pen that draws nothing.
pen make_pen(R8G8B8A8 c) {
    pen p;
    p.visible = c.a != 0;
    // The float luma is capped at 255 in case float rounding pushes it past that. For white, the
    // sum 0.299 + 0.587 + 0.114 times 255 lands on about 255.
    const float luma = std::min(255.f, 0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
    p.luma = static_cast<std::uint8_t>(luma);
    // Fixed-point weights over 256 that sum to 255. White gives 255 * 255 >> 8 = 254.
    p.y = clamp_byte((76 * c.r + 150 * c.g + 29 * c.b) >> 8);
    // The chroma weights sum to 1 and the offset 32768 >> 8 is 128, so any grey c gives (c +
    // 32768) >> 8 = 128. Pure blue gives (33405 + 32768) >> 8 = 258, which clamps to 255.
    p.u = clamp_byte((131 * c.b - 44 * c.r - 86 * c.g + 32768) >> 8);
    p.v = clamp_byte((131 * c.r - 109 * c.g - 21 * c.b + 32768) >> 8);
    p.r = c.r;
    p.g = c.g;
    p.b = c.b;
    p.a = c.a;
    return p;
}

enum class writer {
    none,
    byte_luma,
    word_luma_x4,
    word_luma_x16,
    word_luma_x256,
    mipi10,
    mipi12,
    yuy2,
    uyvy,
    y411,
    bgr24,
    bgra32,
};

// Formats that are not listed map to none, and render_text then draws nothing. For every format,
// only plane 0 is written.
writer writer_for(fourcc fcc) {
    switch (fcc) {
    case fourcc::Y800:
    case fourcc::BA81:
    case fourcc::RGGB:
    case fourcc::GRBG:
    case fourcc::GBRG:
    case fourcc::I420:
    case fourcc::YV12:
    case fourcc::NV12:
    case fourcc::YU8p:
        return writer::byte_luma;
    case fourcc::Y10:
    case fourcc::BA10:
    case fourcc::GB10:
    case fourcc::BG10:
    case fourcc::RG10:
        return writer::word_luma_x4;
    case fourcc::Y12:
    case fourcc::BA12:
    case fourcc::GB12:
    case fourcc::BG12:
    case fourcc::RG12:
        return writer::word_luma_x16;
    case fourcc::Y16:
    case fourcc::BA16:
    case fourcc::GB16:
    case fourcc::BG16:
    case fourcc::RG16:
    case fourcc::YUGp:
        return writer::word_luma_x256;
    case fourcc::Y10P:
    case fourcc::RGAP:
    case fourcc::GRAP:
    case fourcc::GBAP:
    case fourcc::BGAP:
        return writer::mipi10;
    case fourcc::Y1DP:
    case fourcc::RGDP:
    case fourcc::GRDP:
    case fourcc::GBDP:
    case fourcc::BGDP:
        return writer::mipi12;
    case fourcc::YUY2:
        return writer::yuy2;
    case fourcc::UYVY:
        return writer::uyvy;
    case fourcc::Y411:
    case fourcc::IYU1:
        return writer::y411;
    case fourcc::BGR3:
        return writer::bgr24;
    case fourcc::BGR4:
        return writer::bgra32;
    default:
        return writer::none;
    }
}

// Copying through memcpy lets a word be stored at any byte offset. The bytes land in host order.
void store_word(std::uint8_t* p, std::uint16_t value) {
    std::memcpy(p, &value, sizeof(value));
}

// Sets a byte of a packed group, but never past the line's own bytes: a group cut short by an
// odd width must not spill into the padding or the next line.
void set_byte(std::uint8_t* line, std::int64_t offset, std::uint8_t value,
              std::int64_t line_bytes) {
    if (offset < line_bytes) {
        line[offset] = value;
    }
}

// Writes one pixel of an opaque colour at column x of a line of line_bytes bytes.
template <writer W>
void put(std::uint8_t* line, std::int64_t x, const pen& p, std::int64_t line_bytes) {
    // x counts pixels, not bytes, and each branch turns it into the byte offsets of its own
    // layout.
    if constexpr (W == writer::byte_luma) {
        line[x] = p.luma;
    } else if constexpr (W == writer::word_luma_x4) {
        // The 8-bit luma is shifted into the wider sample range: 255 becomes 1020 here, 4080 for
        // the x16 writer and 65280 for the x256 writer.
        store_word(line + 2 * x, static_cast<std::uint16_t>(p.luma * 4));
    } else if constexpr (W == writer::word_luma_x16) {
        store_word(line + 2 * x, static_cast<std::uint16_t>(p.luma * 16));
    } else if constexpr (W == writer::word_luma_x256) {
        store_word(line + 2 * x, static_cast<std::uint16_t>(p.luma * 256));
    } else if constexpr (W == writer::mipi10) {
        // Four pixels share five bytes. Pixel k's byte is at group + k, and bits 2k and 2k+1 of
        // the fifth byte are cleared. For x = 6: group 5, k 2, so byte 7 is set and bits 4-5 of
        // byte 9 are cleared.
        const std::int64_t group = (x / 4) * 5;
        const auto k = static_cast<int>(x % 4);
        set_byte(line, group + k, p.luma, line_bytes);
        if (group + 4 < line_bytes) {
            line[group + 4] = static_cast<std::uint8_t>(line[group + 4] & ~(0x3u << (2 * k)));
        }
    } else if constexpr (W == writer::mipi12) {
        // Two pixels share three bytes. The shared third byte is zeroed whole, which also clears
        // its bits for the other pixel of the pair.
        const std::int64_t group = (x / 2) * 3;
        set_byte(line, group + x % 2, p.luma, line_bytes);
        set_byte(line, group + 2, 0, line_bytes);
    } else if constexpr (W == writer::yuy2) {
        // Each pair of pixels is four bytes in the order Y0 U Y1 V. Writing either pixel also
        // replaces the U and V the pair shares. For x = 3: Y at byte 6, U at 5, V at 7.
        const std::int64_t pair = (x / 2) * 4;
        set_byte(line, pair + (x % 2) * 2, p.y, line_bytes);
        set_byte(line, pair + 1, p.u, line_bytes);
        set_byte(line, pair + 3, p.v, line_bytes);
    } else if constexpr (W == writer::uyvy) {
        // The same pairs in the order U Y0 V Y1.
        const std::int64_t pair = (x / 2) * 4;
        set_byte(line, pair + 1 + (x % 2) * 2, p.y, line_bytes);
        set_byte(line, pair, p.u, line_bytes);
        set_byte(line, pair + 2, p.v, line_bytes);
    } else if constexpr (W == writer::y411) {
        // Four pixels take six bytes in the order U Y0 Y1 V Y2 Y3. For x = 5: group 6, Y at byte
        // 8, U at 6, V at 9.
        static constexpr int y_offset[4] = {1, 2, 4, 5};
        const std::int64_t group = (x / 4) * 6;
        set_byte(line, group + y_offset[x % 4], p.y, line_bytes);
        set_byte(line, group, p.u, line_bytes);
        set_byte(line, group + 3, p.v, line_bytes);
    } else if constexpr (W == writer::bgr24) {
        // These writes need no line_bytes check: draw only passes columns below the image width.
        std::uint8_t* px = line + 3 * x;
        px[0] = p.b;
        px[1] = p.g;
        px[2] = p.r;
    } else if constexpr (W == writer::bgra32) {
        std::uint8_t* px = line + 4 * x;
        px[0] = p.b;
        px[1] = p.g;
        px[2] = p.r;
        px[3] = p.a;
    }
}

template <writer W>
void put_if_visible(std::uint8_t* line, std::int64_t x, const pen& p, std::int64_t line_bytes) {
    if (p.visible) {
        put<W>(line, x, p, line_bytes);
    }
}

// A frame line: columns x to x + count - 1 in the background colour.
template <writer W>
void frame_line(std::uint8_t* line, std::int64_t x, std::int64_t count, const pen& bg,
                std::int64_t line_bytes) {
    // A background pen with alpha 0 leaves the frame undrawn. The 8-bit luma case fills the whole
    // run with one memset.
    if (!bg.visible || count <= 0) {
        return;
    }
    if constexpr (W == writer::byte_luma) {
        std::memset(line + x, bg.luma, static_cast<std::size_t>(count));
    } else {
        for (std::int64_t i = 0; i < count; ++i) {
            put<W>(line, x + i, bg, line_bytes);
        }
    }
}

// The box position after centring, its frame width after clipping at the right edge, and the line
// length used to bound packed-group writes.
struct layout {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t frame_width = 0;
    std::int64_t line_bytes = 0; // bytes of plane 0's line
    int scale = 1;
};

// Draws the top frame line, then 8 * scale lines per font row, then the bottom frame line. Each
// text line holds a left frame pixel, then 8 * scale glyph columns and one background separator
// per character. Drawing stops at the image's right and bottom edges.
template <writer W>
void draw(const img::img_plane& plane, const img::dim& dim, const layout& box, const char* text,
          unsigned long length, const pen& fg, const pen& bg) {
    const std::int64_t width = dim.cx;
    const std::int64_t height = dim.cy;
    const int s = box.scale;
    const std::int64_t lb = box.line_bytes;

    frame_line<W>(img::line_ptr(plane, box.y), box.x, box.frame_width, bg, lb);
    // A box placed on the last line has room only for its top frame.
    if (box.y == height - 1) {
        return;
    }
    std::int64_t y = box.y + 1;
    for (int row = 0; row < 8; ++row) {
        for (int rep = 0; rep < s; ++rep, ++y) {
            if (y >= height) {
                return;
            }
            std::uint8_t* line = img::line_ptr(plane, y);
            put_if_visible<W>(line, box.x, bg, lb);
            std::int64_t cursor = box.x + 1;
            for (unsigned long c = 0; c < length && cursor < width; ++c) {
                // The cast to unsigned char makes bytes of 128 and above select glyphs 128 to 255
                // instead of a negative index.
                const std::uint8_t bits =
                    g_font_data[static_cast<unsigned char>(text[c]) * 8 + row];
                for (int bit = 7; bit >= 0 && cursor < width; --bit) {
                    // The glyph's bits are read most significant first, so bit 7 is the leftmost
                    // column.
                    const pen& p = (bits >> bit) & 1 ? fg : bg;
                    for (int k = 0; k < s && cursor < width; ++k, ++cursor) {
                        put_if_visible<W>(line, cursor, p, lb);
                    }
                }
                // The separator after the last character also serves as the box's right frame.
                if (cursor < width) {
                    put_if_visible<W>(line, cursor, bg, lb);
                }
                ++cursor;
            }
        }
    }
    if (y < height) {
        frame_line<W>(img::line_ptr(plane, y), box.x, box.frame_width, bg, lb);
    }
}

} // namespace

void render_text(const img::img_descriptor& image, img::point pos, int scale, const char* text,
                 unsigned long length, img::pixel_type::R8G8B8A8 foreground,
                 img::pixel_type::R8G8B8A8 background) {
    const std::int64_t width = image.dim.cx;
    const std::int64_t height = image.dim.cy;
    // An empty text, a non-positive scale, or a corner past the right or bottom edge draws
    // nothing.
    if (text == nullptr || scale <= 0 || length == 0 || pos.x >= width || pos.y >= height) {
        return;
    }
    // Coordinates other than -1 (centre) must lie in the image.
    if (pos.x < -1 || pos.y < -1 || width <= 0 || height <= 0 || image.planes[0].data == nullptr) {
        return;
    }
    const auto w = writer_for(image.type);
    if (w == writer::none) {
        return;
    }

    // For example, scale 2 and 3 characters give glyph_size 16 and box_width 1 + 3 * 17 = 52.
    // Centred in a 100-pixel width, x = (100 - 52) >> 1 = 24.
    const std::int64_t glyph_size = 8 * static_cast<std::int64_t>(scale);
    const std::int64_t box_width = 1 + static_cast<std::int64_t>(length) * (glyph_size + 1);
    layout box;
    box.scale = scale;
    box.x = pos.x;
    if (pos.x == -1) {
        box.x = box_width < width ? (width - box_width) >> 1 : 0;
    }
    box.y = pos.y;
    if (pos.y == -1) {
        box.y = glyph_size + 2 < height ? (height - glyph_size - 2) >> 1 : 0;
    }
    // Clips the frame at the right edge. For x = 80 in width 100, the frame is 20 pixels wide even
    // if box_width is 52.
    box.frame_width = std::min(box_width, width - box.x);
    // Planar formats are bounded by plane 0's line length. Packed formats are bounded by the full
    // line of the image type.
    box.line_bytes = img::calc_plane_line_bytes(img::get_plane_layout(image.type)[0], width);
    if (!img::is_planar(image.type)) {
        box.line_bytes = img::calc_line_bytes(image.type, width);
    }

    const auto view = img::is_rgb_format(image.type) ? img::flip_vertical(image) : image;
    const pen fg = make_pen(foreground);
    const pen bg = make_pen(background);
    const auto& plane = view.planes[0];

    // Each writer has its own instantiation of draw, so the format test happens once per call
    // rather than once per pixel.
    switch (w) {
    case writer::byte_luma:
        draw<writer::byte_luma>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::word_luma_x4:
        draw<writer::word_luma_x4>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::word_luma_x16:
        draw<writer::word_luma_x16>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::word_luma_x256:
        draw<writer::word_luma_x256>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::mipi10:
        draw<writer::mipi10>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::mipi12:
        draw<writer::mipi12>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::yuy2:
        draw<writer::yuy2>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::uyvy:
        draw<writer::uyvy>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::y411:
        draw<writer::y411>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::bgr24:
        draw<writer::bgr24>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::bgra32:
        draw<writer::bgra32>(plane, image.dim, box, text, length, fg, bg);
        break;
    case writer::none:
        break;
    }
}

} // namespace img_lib::overlay
