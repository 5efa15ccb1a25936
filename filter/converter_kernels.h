/*
 * Implements the Converter's kernels. Channel and depth conversions are rule structs that supply
 * input and output type, a profiler section name, a bottom-up flag and a per-line function;
 * line_kernel turns each rule into a FilterKernel whose transform calls that function once per
 * row. Bayer conversions start from bayer_channel, which maps a pattern's 2x2 tile to colour
 * channels. cell_for, bayer_line_to_rgb32 and bayer_to_rgb32 demosaic from that map, and
 * rgb_to_bayer8 builds a mosaic from colour. The Converter classes at the end bind each template
 * to a concrete pair for converter.cpp to register.
 */
#pragma once

// Kernel classes of filter::Converter. Included by converter.cpp only.

#include <cstdint>

#include "filter/converter.h"
#include "filter/pixel_rows.h"
#include "helper/section_profiler.h"

namespace filter {

namespace converter_detail {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

// A kernel that converts line by line: the output has the source's width and height and is
// written top-down; `Rule::honours_bottom_up` makes it read a bottom-up source from its last
// line in memory.
template <typename Rule>
class line_kernel : public FilterKernel {
public:
    // Hands the rule's input and output types to FilterKernel.
    line_kernel() : FilterKernel(Rule::input, Rule::output) {}

    void transform(FilterBase*, const image_descriptor& src, const image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope(Rule::section);
        const std::uint32_t w = src.width;
        const std::uint32_t h = src.height;
        if (w == 0 || h == 0) {
            return;
        }
        for (std::uint32_t y = 0; y < h; ++y) {
            // Only rgb32_to_rgb64, rgb64_to_rgb32 and rgb64_to_mono8 set honours_bottom_up; the
            // other rules read lines through rows::in.
            const std::uint8_t* s =
                Rule::honours_bottom_up ? rows::picture(src, y) : rows::in(src, y);
            Rule::line(s, rows::out(dst, y), w);
        }
    }
};

// Line rules for sources whose pixel x has its blue, green and red bytes at s[Stride * x + B],
// s[Stride * x + G] and s[Stride * x + R] (a grey source names its byte three times).
template <int Stride, int B, int G, int R>
struct bgr_bytes {
    // Writes blue, green, red and alpha 255. With Stride 2 and every index 1, as mono16_to_rgb32
    // uses it, the high byte of each word becomes a gray pixel.
    static void to_rgb32(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                         std::uint32_t w) {
        for (std::uint32_t x = 0; x < w; ++x) {
            d[4 * x + 0] = s[Stride * x + B];
            d[4 * x + 1] = s[Stride * x + G];
            d[4 * x + 2] = s[Stride * x + R];
            d[4 * x + 3] = 255;
        }
    }

    // The same as to_rgb32 without the alpha byte, three bytes per output pixel.
    static void to_rgb24(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                         std::uint32_t w) {
        for (std::uint32_t x = 0; x < w; ++x) {
            d[3 * x + 0] = s[Stride * x + B];
            d[3 * x + 1] = s[Stride * x + G];
            d[3 * x + 2] = s[Stride * x + R];
        }
    }

    // gray_value's weights 79 + 150 + 27 sum to 256, so white (255, 255, 255) stays 255 after the
    // shift and black stays 0.
    static void to_mono8(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                         std::uint32_t w) {
        for (std::uint32_t x = 0; x < w; ++x) {
            d[x] = gray_value(s[Stride * x + B], s[Stride * x + G], s[Stride * x + R]);
        }
    }
};

// Per-line rules. Alpha of the input is never read; 16-bit words are little-endian, and their
// high byte is the second byte in memory.
struct rgb24_to_rgb32 {
    static constexpr image_type input = image_type::RGB24, output = image_type::RGB32;
    static constexpr const char* section = "Converter::rgb24_to_rgb32";
    static constexpr bool honours_bottom_up = false;
    // RGB24 and RGB32 both keep blue at byte 0, green at 1 and red at 2, so their rules differ
    // only in stride.
    static constexpr auto line = &bgr_bytes<3, 0, 1, 2>::to_rgb32;
};

struct rgb24_to_mono8 {
    static constexpr image_type input = image_type::RGB24, output = image_type::MONO8;
    static constexpr const char* section = "Converter::rgb24_to_mono8";
    static constexpr bool honours_bottom_up = false;
    static constexpr auto line = &bgr_bytes<3, 0, 1, 2>::to_mono8;
};

struct mono16_to_rgb32 {
    static constexpr image_type input = image_type::MONO16, output = image_type::RGB32;
    static constexpr const char* section = "Converter::mono16_to_rgb32";
    static constexpr bool honours_bottom_up = false;
    // Stride 2 with every channel at byte 1 copies the high byte of each little-endian word into
    // all three channels.
    static constexpr auto line = &bgr_bytes<2, 1, 1, 1>::to_rgb32;
};

struct mono16_to_mono8 {
    static constexpr image_type input = image_type::MONO16, output = image_type::MONO8;
    static constexpr const char* section = "Converter::mono16_to_mono8";
    static constexpr bool honours_bottom_up = false;
    static void line(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                     std::uint32_t w) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Keeps the high byte: the word 0x1234, stored as 34 12, becomes 0x12.
            d[x] = s[2 * x + 1];
        }
    }
};

struct mono8_to_rgb32 {
    static constexpr image_type input = image_type::MONO8, output = image_type::RGB32;
    static constexpr const char* section = "Converter::mono8_to_rgb32";
    static constexpr bool honours_bottom_up = false;
    // Stride 1 and index 0 for every channel copy the gray byte into blue, green and red.
    static constexpr auto line = &bgr_bytes<1, 0, 0, 0>::to_rgb32;
};

struct mono8_to_rgb24 {
    static constexpr image_type input = image_type::MONO8, output = image_type::RGB24;
    static constexpr const char* section = "Converter::mono8_to_rgb24";
    static constexpr bool honours_bottom_up = false;
    static constexpr auto line = &bgr_bytes<1, 0, 0, 0>::to_rgb24;
};

struct mono8_to_rgb64 {
    static constexpr image_type input = image_type::MONO8, output = image_type::RGB64;
    static constexpr const char* section = "Converter::mono8_to_rgb64";
    static constexpr bool honours_bottom_up = false;
    static void line(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                     std::uint32_t w) {
        // Each word is (gray << 8): low byte 0, high byte gray; alpha word 0xFF00.
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = d + 8 * x;
            p[0] = 0;
            p[1] = s[x];
            p[2] = 0;
            p[3] = s[x];
            p[4] = 0;
            p[5] = s[x];
            p[6] = 0;
            p[7] = 255;
        }
    }
};

struct rgb32_to_mono8 {
    static constexpr image_type input = image_type::RGB32, output = image_type::MONO8;
    static constexpr const char* section = "Converter::rgb32_to_mono8";
    static constexpr bool honours_bottom_up = false;
    static constexpr auto line = &bgr_bytes<4, 0, 1, 2>::to_mono8;
};

struct rgb32_to_mono16 {
    static constexpr image_type input = image_type::RGB32, output = image_type::MONO16;
    static constexpr const char* section = "Converter::rgb32_to_mono16";
    static constexpr bool honours_bottom_up = false;
    static void line(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                     std::uint32_t w) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // The 8-bit gray is scaled by 255 into a word. Gray 128 gives 32640 (0x7F80), stored
            // low byte first as 80 7F, and gray 255 gives 65025.
            const unsigned v = gray_value(s[4 * x + 0], s[4 * x + 1], s[4 * x + 2]) * 255u;
            d[2 * x + 0] = static_cast<std::uint8_t>(v);
            d[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
};

struct rgb32_to_rgb24 {
    static constexpr image_type input = image_type::RGB32, output = image_type::RGB24;
    static constexpr const char* section = "Converter::rgb32_to_rgb24";
    static constexpr bool honours_bottom_up = false;
    static constexpr auto line = &bgr_bytes<4, 0, 1, 2>::to_rgb24;
};

struct rgb32_to_rgb64 {
    static constexpr image_type input = image_type::RGB32, output = image_type::RGB64;
    static constexpr const char* section = "Converter::rgb32_to_rgb64";
    static constexpr bool honours_bottom_up = true;
    // Each 8-bit channel becomes the high byte of its word with a zero low byte, so blue 0x40
    // becomes 0x4000. Both alpha bytes are 255, giving the word 65535.
    static void line(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                     std::uint32_t w) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = d + 8 * x;
            p[0] = 0;
            p[1] = s[4 * x + 0];
            p[2] = 0;
            p[3] = s[4 * x + 1];
            p[4] = 0;
            p[5] = s[4 * x + 2];
            p[6] = 255;
            p[7] = 255;
        }
    }
};

struct rgb64_to_rgb32 {
    static constexpr image_type input = image_type::RGB64, output = image_type::RGB32;
    static constexpr const char* section = "Converter::rgb64_to_rgb32";
    static constexpr bool honours_bottom_up = true;
    // Indices 1, 3 and 5 are the high bytes of the blue, green and red words of each 8-byte pixel.
    static constexpr auto line = &bgr_bytes<8, 1, 3, 5>::to_rgb32;
};

struct rgb64_to_mono8 {
    static constexpr image_type input = image_type::RGB64, output = image_type::MONO8;
    static constexpr const char* section = "Converter::rgb64_to_mono8";
    static constexpr bool honours_bottom_up = true;
    // Takes the same high bytes as rgb64_to_rgb32 and feeds them to gray_value.
    static constexpr auto line = &bgr_bytes<8, 1, 3, 5>::to_mono8;
};

// Colour channel (0 blue, 1 green, 2 red) that a Bayer pattern places at tile position (i, j),
// i the column and j the row parity.
constexpr int bayer_channel(image_type pattern, int i, int j) {
    // For example, RGGB has red at (0, 0), green at (1, 0) and (0, 1), and blue at (1, 1). A
    // non-Bayer type yields -1.
    constexpr int B = 0, G = 1, R = 2;
    switch (pattern) {
    case image_type::RGGB8:
    case image_type::RGGB16:
        return j == 0 ? (i == 0 ? R : G) : (i == 0 ? G : B);
    case image_type::GRBG8:
    case image_type::GRBG16:
        return j == 0 ? (i == 0 ? G : R) : (i == 0 ? B : G);
    case image_type::GBRG8:
    case image_type::GBRG16:
        return j == 0 ? (i == 0 ? G : B) : (i == 0 ? R : G);
    case image_type::BGGR8:
    case image_type::BGGR16:
        return j == 0 ? (i == 0 ? B : G) : (i == 0 ? G : R);
    default:
        return -1;
    }
}

// Where the red, green and blue samples of the 2x2 cell at a pixel come from, as cell
// positions (0 or 1 each). The cell at a pixel of column parity ox and row parity oy holds
// the pattern shifted by (ox, oy); green is the one in the cell's top row.
struct cell_sources {
    // Green needs only a column, because it is always taken from the cell's top row.
    int rx, ry, gx, bx, by;
};

// Tracing RGGB at an odd column (ox 1, oy 0): cell (0,0) maps to tile (1,0), which is green, so gx
// = 0. Cell (1,0) maps to (0,0), red, so rx = 1 and ry = 0. Cell (0,1) maps to (1,1), blue, so bx
// = 0 and by = 1. The green at (1,1) lies in the bottom row and is ignored.
constexpr cell_sources cell_for(image_type pattern, int ox, int oy) {
    // Zero-initialised, so a field that no tile position sets stays 0.
    cell_sources c{};
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const int ch = bayer_channel(pattern, (i + ox) & 1, (j + oy) & 1);
            if (ch == 2) {
                c.rx = i;
                c.ry = j;
            } else if (ch == 0) {
                c.bx = i;
                c.by = j;
            } else if (j == 0) {
                c.gx = i;
            }
        }
    }
    return c;
}

// One destination line of Bayer to RGB32, for lines of row parity OY. Bytes is the sample
// size; of a 16-bit sample the high byte is used.
template <image_type Pattern, int Bytes, int OY>
void bayer_line_to_rgb32(const std::uint8_t* __restrict r0, const std::uint8_t* __restrict r1,
                         std::uint8_t* __restrict d, std::uint32_t w) {
    // hi is 0 for 8-bit samples and 1 for 16-bit ones, the high byte of a little-endian word.
    constexpr int hi = Bytes - 1; // offset of the byte used within a sample
    // Both layouts are fixed at compile time, one for even and one for odd columns, because OY is
    // fixed per instantiation.
    constexpr cell_sources even = cell_for(Pattern, 0, OY);
    constexpr cell_sources odd = cell_for(Pattern, 1, OY);
    // line[0] is the pixel's own row and line[1] the row below; a cell's row index picks between
    // them.
    const std::uint8_t* const line[2] = {r0, r1};
    std::uint32_t x = 0;
    // Each pass writes columns x and x + 1 and reads up to column x + 2, so the loop runs only
    // while x + 2 < w and its reads stay inside the row.
    for (; x + 2 < w; x += 2) {
        d[4 * x + 0] = line[even.by][(x + even.bx) * Bytes + hi];
        d[4 * x + 1] = line[0][(x + even.gx) * Bytes + hi];
        d[4 * x + 2] = line[even.ry][(x + even.rx) * Bytes + hi];
        d[4 * x + 4] = line[odd.by][(x + 1 + odd.bx) * Bytes + hi];
        d[4 * x + 5] = line[0][(x + 1 + odd.gx) * Bytes + hi];
        d[4 * x + 6] = line[odd.ry][(x + 1 + odd.rx) * Bytes + hi];
    }
    // One even column may remain. With w = 4 the loop does x = 0 only, and this writes column 2.
    // With w = 5 the loop does x = 0 and 2, and nothing is left. In both cases column w - 1 is
    // never written.
    if (x + 1 < w) {
        d[4 * x + 0] = line[even.by][(x + even.bx) * Bytes + hi];
        d[4 * x + 1] = line[0][(x + even.gx) * Bytes + hi];
        d[4 * x + 2] = line[even.ry][(x + even.rx) * Bytes + hi];
    }
}

// Bayer to RGB32 by nearest neighbour from the 2x2 cell right of and below each pixel. The
// last column and line and every alpha byte are left untouched.
template <image_type Pattern, int Bytes>
void bayer_to_rgb32(const image_descriptor& src, const image_descriptor& dst) {
    const std::uint32_t w = src.width;
    const std::uint32_t h = src.height;
    // Fewer than two columns or lines leave the destination untouched.
    if (w < 2 || h < 2) {
        return;
    }
    // Each line reads itself and the next line, so the last line is skipped. The row parity picks
    // the instantiation whose cells match the pattern's row phase.
    for (std::uint32_t y = 0; y + 1 < h; ++y) {
        if (y & 1) {
            bayer_line_to_rgb32<Pattern, Bytes, 1>(rows::in(src, y), rows::in(src, y + 1),
                                                   rows::out(dst, y), w);
        } else {
            bayer_line_to_rgb32<Pattern, Bytes, 0>(rows::in(src, y), rows::in(src, y + 1),
                                                   rows::out(dst, y), w);
        }
    }
}

// Colour frame laid out as the mosaic of a sensor with this pattern. Walks the destination
// in 2x2 blocks; an odd last column or line is left untouched. The source may be bottom-up.
// SrcBytesPerPixel 4 (RGB32, channel bytes) or 8 (RGB64, high bytes of the words).
template <image_type Pattern, int SrcBytesPerPixel>
void rgb_to_bayer8(const image_descriptor& src, const image_descriptor& dst) {
    // Sizes come from the destination, so the source needs at least as many columns and lines.
    const std::uint32_t w = dst.width;
    const std::uint32_t h = dst.height;
    if (w < 2 || h < 2) {
        return;
    }
    // step is 1 for RGB32 and 2 for RGB64, and hi picks the high byte of a 16-bit channel;
    // channels 0, 1 and 2 are blue, green and red in the source pixel.
    constexpr int step = SrcBytesPerPixel / 4; // bytes per channel
    constexpr int hi = step - 1;
    // c00 to c11 are byte offsets inside a source pixel. For RGGB from RGB64, position (0, 0) is
    // red: 2 x 2 + 1 = 5, the high byte of the red word. From RGB32 it is byte 2.
    constexpr int c00 = bayer_channel(Pattern, 0, 0) * step + hi;
    constexpr int c10 = bayer_channel(Pattern, 1, 0) * step + hi;
    constexpr int c01 = bayer_channel(Pattern, 0, 1) * step + hi;
    constexpr int c11 = bayer_channel(Pattern, 1, 1) * step + hi;
    for (std::uint32_t y = 0; y + 1 < h; y += 2) {
        const std::uint8_t* s0 = rows::picture(src, y);
        const std::uint8_t* s1 = rows::picture(src, y + 1);
        std::uint8_t* d0 = rows::out(dst, y);
        std::uint8_t* d1 = rows::out(dst, y + 1);
        for (std::uint32_t x = 0; x + 1 < w; x += 2) {
            const std::uint8_t* p0 = s0 + x * SrcBytesPerPixel;
            const std::uint8_t* p1 = s1 + x * SrcBytesPerPixel;
            // Each destination byte takes only the channel the pattern places there; the other two
            // channels of that source pixel are dropped.
            d0[x] = p0[c00];
            d0[x + 1] = p0[SrcBytesPerPixel + c10];
            d1[x] = p1[c01];
            d1[x + 1] = p1[SrcBytesPerPixel + c11];
        }
    }
}

} // namespace converter_detail

// Depth and channel conversions.
class Converter::rgb24_to_rgb32 final
    : public converter_detail::line_kernel<converter_detail::rgb24_to_rgb32> {};
// Each class below binds the rule struct of the same name to line_kernel, which takes its types
// and section from the rule.
class Converter::rgb24_to_mono8 final
    : public converter_detail::line_kernel<converter_detail::rgb24_to_mono8> {};
class Converter::mono16_to_rgb32 final
    : public converter_detail::line_kernel<converter_detail::mono16_to_rgb32> {};
class Converter::mono16_to_mono8 final
    : public converter_detail::line_kernel<converter_detail::mono16_to_mono8> {};
class Converter::mono8_to_rgb32 final
    : public converter_detail::line_kernel<converter_detail::mono8_to_rgb32> {};
class Converter::mono8_to_rgb24 final
    : public converter_detail::line_kernel<converter_detail::mono8_to_rgb24> {};
class Converter::mono8_to_rgb64 final
    : public converter_detail::line_kernel<converter_detail::mono8_to_rgb64> {};
class Converter::rgb32_to_mono8 final
    : public converter_detail::line_kernel<converter_detail::rgb32_to_mono8> {};
class Converter::rgb32_to_mono16 final
    : public converter_detail::line_kernel<converter_detail::rgb32_to_mono16> {};
class Converter::rgb32_to_rgb24 final
    : public converter_detail::line_kernel<converter_detail::rgb32_to_rgb24> {};
class Converter::rgb32_to_rgb64 final
    : public converter_detail::line_kernel<converter_detail::rgb32_to_rgb64> {};
class Converter::rgb64_to_rgb32 final
    : public converter_detail::line_kernel<converter_detail::rgb64_to_rgb32> {};
class Converter::rgb64_to_mono8 final
    : public converter_detail::line_kernel<converter_detail::rgb64_to_mono8> {};

// Bayer families.
template <zor_imagesource::image_type Pattern>
class Converter::bayer8_to_rgb32 : public FilterKernel {
public:
    // Reads the 8-bit mosaic with a sample size of 1.
    bayer8_to_rgb32() : FilterKernel(Pattern, zor_imagesource::image_type::RGB32) {}
    void transform(FilterBase*, const zor_imagesource::image_descriptor& src,
                   const zor_imagesource::image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("Converter::bayer8_to_rgb32");
        converter_detail::bayer_to_rgb32<Pattern, 1>(src, dst);
    }
};

template <zor_imagesource::image_type Pattern>
class Converter::bayer16_to_rgb32 : public FilterKernel {
public:
    // The same demosaic with 2-byte samples, of which only the high byte reaches the 8-bit output.
    bayer16_to_rgb32() : FilterKernel(Pattern, zor_imagesource::image_type::RGB32) {}
    void transform(FilterBase*, const zor_imagesource::image_descriptor& src,
                   const zor_imagesource::image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("Converter::bayer16_to_rgb64");
        converter_detail::bayer_to_rgb32<Pattern, 2>(src, dst);
    }
};

template <zor_imagesource::image_type Pattern>
class Converter::bayer16_to_mono8 : public FilterKernel {
public:
    // Reuses mono16_to_mono8's line, so each sample's high byte is copied and the pattern type
    // plays no part in the output.
    bayer16_to_mono8() : FilterKernel(Pattern, zor_imagesource::image_type::MONO8) {}
    void transform(FilterBase*, const zor_imagesource::image_descriptor& src,
                   const zor_imagesource::image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("Converter::bayer16_to_mono8");
        if (src.width == 0 || src.height == 0) {
            return;
        }
        for (std::uint32_t y = 0; y < src.height; ++y) {
            converter_detail::mono16_to_mono8::line(rows::in(src, y), rows::out(dst, y), src.width);
        }
    }
};

template <zor_imagesource::image_type Pattern>
class Converter::rgb32_to_bayer8 : public FilterKernel {
public:
    // Builds an 8-bit mosaic from RGB32, with the pattern fixed by the template argument.
    rgb32_to_bayer8() : FilterKernel(zor_imagesource::image_type::RGB32, Pattern) {}
    void transform(FilterBase*, const zor_imagesource::image_descriptor& src,
                   const zor_imagesource::image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("Converter::rgb32_to_rggb8");
        converter_detail::rgb_to_bayer8<Pattern, 4>(src, dst);
    }
};

template <zor_imagesource::image_type Pattern>
class Converter::rgb64_to_bayer8 : public FilterKernel {
public:
    // The same from RGB64, using the high byte of each 16-bit channel.
    rgb64_to_bayer8() : FilterKernel(zor_imagesource::image_type::RGB64, Pattern) {}
    void transform(FilterBase*, const zor_imagesource::image_descriptor& src,
                   const zor_imagesource::image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("Converter::rgb64_to_rggb8");
        converter_detail::rgb_to_bayer8<Pattern, 8>(src, dst);
    }
};

// These eight fix the pattern of the colour-to-Bayer templates; each name gives the source type
// and the pattern.
class Converter::rgb32_to_RGGB8 final : public rgb32_to_bayer8<zor_imagesource::image_type::RGGB8> {
};
class Converter::rgb32_to_BGGR8 final : public rgb32_to_bayer8<zor_imagesource::image_type::BGGR8> {
};
class Converter::rgb32_to_GRBG8 final : public rgb32_to_bayer8<zor_imagesource::image_type::GRBG8> {
};
class Converter::rgb32_to_GBRG8 final : public rgb32_to_bayer8<zor_imagesource::image_type::GBRG8> {
};
class Converter::rgb64_to_RGGB8 final : public rgb64_to_bayer8<zor_imagesource::image_type::RGGB8> {
};
class Converter::rgb64_to_BGGR8 final : public rgb64_to_bayer8<zor_imagesource::image_type::BGGR8> {
};
class Converter::rgb64_to_GRBG8 final : public rgb64_to_bayer8<zor_imagesource::image_type::GRBG8> {
};
class Converter::rgb64_to_GBRG8 final : public rgb64_to_bayer8<zor_imagesource::image_type::GBRG8> {
};
// Bayer to RGB32 kernels named after their input pattern, the 8-bit ones first and the 16-bit ones
// after.
class Converter::BGGR8_kernel final : public bayer8_to_rgb32<zor_imagesource::image_type::BGGR8> {};
class Converter::GRBG8_kernel final : public bayer8_to_rgb32<zor_imagesource::image_type::GRBG8> {};
class Converter::RGGB8_kernel final : public bayer8_to_rgb32<zor_imagesource::image_type::RGGB8> {};
class Converter::GBRG8_kernel final : public bayer8_to_rgb32<zor_imagesource::image_type::GBRG8> {};
class Converter::BGGR16_kernel final
    : public bayer16_to_rgb32<zor_imagesource::image_type::BGGR16> {};
class Converter::GRBG16_kernel final
    : public bayer16_to_rgb32<zor_imagesource::image_type::GRBG16> {};
class Converter::RGGB16_kernel final
    : public bayer16_to_rgb32<zor_imagesource::image_type::RGGB16> {};
class Converter::GBRG16_kernel final
    : public bayer16_to_rgb32<zor_imagesource::image_type::GBRG16> {};
// 16-bit Bayer to gray, one class per pattern.
class Converter::RGGB16_to_MONO8 final
    : public bayer16_to_mono8<zor_imagesource::image_type::RGGB16> {};
class Converter::BGGR16_to_MONO8 final
    : public bayer16_to_mono8<zor_imagesource::image_type::BGGR16> {};
class Converter::GRBG16_to_MONO8 final
    : public bayer16_to_mono8<zor_imagesource::image_type::GRBG16> {};
class Converter::GBRG16_to_MONO8 final
    : public bayer16_to_mono8<zor_imagesource::image_type::GBRG16> {};

} // namespace filter
