// Portable white balance of 8-bit, 16-bit and float Bayer images in place: one gain per position
// of the 2x2 cell.

#include "img_filter/whitebalance/wb_order.h"
#include "img_filter/whitebalance/whitebalance.h"

#include "img_filter/fmt_common/fcc_code.h"

#include <cmath>

namespace img_filter::whitebalance {

// Scales by 64 to six fractional bits and truncates: 1.5 gives 96, 1.01 gives 64 (64.64 cut), and
// 4.0 gives 256, which is held at 255.
uint8_t to_gain_byte(float gain) noexcept {
    const float g = gain * 64.f;
    // The negated test also catches NaN, since every comparison with NaN is false.
    if (!(g >= 0.f)) {
        return 0; // negative or not a number
    }
    return static_cast<uint8_t>(g > 255.f ? 255.f : g);
}

namespace {

// Gains in placement order: upper left, upper right, lower left, lower right.
template <typename T>
void wb_image_c(int width, int height, uint8_t* data, int pitch, uint8_t g00, uint8_t g01,
                uint8_t g10, uint8_t g11) noexcept {
    // Largest sample value of T; any product above it is held there instead of wrapping.
    constexpr uint32_t max_v = sizeof(T) == 1 ? 255u : 65535u;
    for (int y = 0; y < height; ++y) {
        T* line = reinterpret_cast<T*>(data + ptrdiff_t(y) * pitch);
        // Row parity picks the gain pair: even rows use the upper cell gains and odd rows the
        // lower ones; within a row, even columns take ge and odd columns take go.
        const uint32_t ge = (y & 1) ? g10 : g00;
        const uint32_t go = (y & 1) ? g11 : g01;
        int x = 0;
        for (; x + 1 < width; x += 2) {
            // Six fractional bits: 200 with gain 96 gives 19200 >> 6 = 300, held at 255 for 8-bit
            // samples, while 1000 in 16-bit gives 1500.
            const uint32_t a = (uint32_t(line[x]) * ge) >> 6;
            const uint32_t b = (uint32_t(line[x + 1]) * go) >> 6;
            line[x] = static_cast<T>(a > max_v ? max_v : a);
            line[x + 1] = static_cast<T>(b > max_v ? max_v : b);
        }
        // An odd width leaves one last sample, on an even column, so it takes the even gain.
        if (x < width) {
            const uint32_t a = (uint32_t(line[x]) * ge) >> 6;
            line[x] = static_cast<T>(a > max_v ? max_v : a);
        }
    }
}

void wb_image_c_8bit(int w, int h, uint8_t* d, int pitch, uint8_t g00, uint8_t g01, uint8_t g10,
                     uint8_t g11) noexcept {
    wb_image_c<uint8_t>(w, h, d, pitch, g00, g01, g10, g11);
}

void wb_image_c_16bit(int w, int h, uint8_t* d, int pitch, uint8_t g00, uint8_t g01, uint8_t g10,
                      uint8_t g11) noexcept {
    wb_image_c<uint16_t>(w, h, d, pitch, g00, g01, g10, g11);
}

void wb_image_byf_c(int width, int height, uint8_t* data, int pitch, float g00, float g01,
                    float g10, float g11) noexcept {
    for (int y = 0; y < height; ++y) {
        float* line = reinterpret_cast<float*>(data + ptrdiff_t(y) * pitch);
        const float ge = (y & 1) ? g10 : g00;
        const float go = (y & 1) ? g11 : g01;
        for (int x = 0; x < width; ++x) {
            // Column parity chooses the gain for each sample, and results above 1 are held at 1.
            const float v = line[x] * ((x & 1) ? go : ge);
            line[x] = v > 1.f ? 1.f : v;
        }
    }
}

} // namespace

namespace detail {

void apply_wb_by8_c(const img::img_descriptor& image, uint8_t r, uint8_t gr, uint8_t b,
                    uint8_t gb) {
    // 64 is a gain of 1.0 in every position, so the image would come out unchanged.
    if (r == 64 && gr == 64 && b == 64 && gb == 64) {
        return;
    }
    gains4<uint8_t> g;
    // Turns r, gr, b, gb into the 2x2 placement for this Bayer order; a code outside by8_codes
    // leaves the image as it is.
    if (!order_by(fmt::code(image), by8_codes, r, gr, b, gb, g)) {
        return;
    }
    wb_image_c_8bit(image.dim.cx, image.dim.cy, fmt::line_ptr(image, 0), image.planes[0].pitch,
                    g.v[0], g.v[1], g.v[2], g.v[3]);
}

void apply_wb_by16_c(const img::img_descriptor& image, uint8_t r, uint8_t gr, uint8_t b,
                     uint8_t gb) {
    if (r == 64 && gr == 64 && b == 64 && gb == 64) {
        return;
    }
    gains4<uint8_t> g;
    if (!order_by(fmt::code(image), by16_codes, r, gr, b, gb, g)) {
        return;
    }
    wb_image_c_16bit(image.dim.cx, image.dim.cy, fmt::line_ptr(image, 0), image.planes[0].pitch,
                     g.v[0], g.v[1], g.v[2], g.v[3]);
}

void apply_wb_byfloat_c(const img::img_descriptor& image, const img::whitebalance_params& p) {
    if (p.r == 1.f && p.gr == 1.f && p.b == 1.f && p.gb == 1.f) {
        return;
    }
    // Only this one float layout is handled; any other code leaves the image unchanged.
    if (fmt::code(image) != fmt::fcc("RGf0")) {
        return;
    }
    // R G / G B
    wb_image_byf_c(image.dim.cx, image.dim.cy, fmt::line_ptr(image, 0), image.planes[0].pitch, p.r,
                   p.gr, p.gb, p.b);
}

} // namespace detail

apply_wb_func get_apply_img_c(img::img_type type) {
    const uint32_t c = fmt::code(type);
    if (is_by8(c)) {
        // The wrapper turns the float params into gain bytes through to_gain_byte before calling
        // the body.
        return &wrap_apply_func_to_u8<&detail::apply_wb_by8_c>;
    }
    if (is_by16(c)) {
        return &wrap_apply_func_to_u8<&detail::apply_wb_by16_c>;
    }
    if (c == fmt::fcc("RGf0")) {
        return &detail::apply_wb_byfloat_c;
    }
    // Null for any other format; no width or height condition is set here.
    return nullptr;
}

} // namespace img_filter::whitebalance
