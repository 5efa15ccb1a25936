// Vector white-balance line loops: 8-bit samples with SSE2 instructions, 16-bit samples with
// SSE4.1 (built with the SSE4.1 flags of the built-in vector module).

#include "img_filter/whitebalance/wb_order.h"
#include "img_filter/whitebalance/whitebalance.h"

#include <smmintrin.h>

namespace img_filter::whitebalance::sse41 {
namespace {

inline __m128i loadu(const void* p) noexcept {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void storeu(void* p, __m128i v) noexcept {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// 16 samples; `g` holds the 16-bit gains of the lanes (even column gain, odd column gain, ...).
inline __m128i wb16_by8(__m128i v, __m128i g) noexcept {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, z), g), 6);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, z), g), 6);
    return _mm_packus_epi16(lo, hi);
}

// 8 samples of 16 bits; products in 32 bits, packed back with unsigned saturation.
inline __m128i wb8_by16(__m128i v, __m128i g) noexcept {
    const __m128i pl = _mm_mullo_epi16(v, g);
    const __m128i ph = _mm_mulhi_epu16(v, g);
    const __m128i a = _mm_srli_epi32(_mm_unpacklo_epi16(pl, ph), 6);
    const __m128i b = _mm_srli_epi32(_mm_unpackhi_epi16(pl, ph), 6);
    return _mm_packus_epi32(a, b);
}

// Step: 16 samples of uint8_t or 8 of uint16_t. The last full step of a line whose width is not
// a multiple of the step is read before the line is touched and written last; when it starts on
// an odd column it takes the line's two gains swapped.
template <typename T>
void wb_lines(int width, int height, uint8_t* data, int pitch, uint8_t g00, uint8_t g01,
              uint8_t g10, uint8_t g11) noexcept {
    constexpr int step = 16 / int(sizeof(T));
    const auto op = [](__m128i v, __m128i g) {
        if constexpr (sizeof(T) == 1) {
            return wb16_by8(v, g);
        } else {
            return wb8_by16(v, g);
        }
    };
    if (width < step) {
        // Only reached when a body is called directly on a narrow image; the getter refuses them.
        constexpr uint32_t max_v = sizeof(T) == 1 ? 255u : 65535u;
        for (int y = 0; y < height; ++y) {
            T* line = reinterpret_cast<T*>(data + ptrdiff_t(y) * pitch);
            for (int x = 0; x < width; ++x) {
                const uint32_t gain = (y & 1) ? ((x & 1) ? g11 : g10) : ((x & 1) ? g01 : g00);
                const uint32_t v = (uint32_t(line[x]) * gain) >> 6;
                line[x] = static_cast<T>(v > max_v ? max_v : v);
            }
        }
        return;
    }
    const int tail_start = width - step;
    const bool has_tail = (width % step) != 0;
    for (int y = 0; y < height; ++y) {
        T* line = reinterpret_cast<T*>(data + ptrdiff_t(y) * pitch);
        const short ge = (y & 1) ? g10 : g00;
        const short go = (y & 1) ? g11 : g01;
        const __m128i g = _mm_setr_epi16(ge, go, ge, go, ge, go, ge, go);
        const __m128i g_swapped = _mm_setr_epi16(go, ge, go, ge, go, ge, go, ge);
        __m128i tail = _mm_setzero_si128();
        if (has_tail) {
            tail = loadu(line + tail_start);
        }
        int x = 0;
        for (; x + step <= width; x += step) {
            storeu(line + x, op(loadu(line + x), g));
        }
        if (has_tail) {
            storeu(line + tail_start, op(tail, (tail_start & 1) ? g_swapped : g));
        }
    }
}

} // namespace

void wb_by8_image_sse2(int w, int h, uint8_t* d, int pitch, uint8_t g00, uint8_t g01, uint8_t g10,
                       uint8_t g11) noexcept {
    wb_lines<uint8_t>(w, h, d, pitch, g00, g01, g10, g11);
}

void wb_by16_image_sse4_1(int w, int h, uint8_t* d, int pitch, uint8_t g00, uint8_t g01,
                          uint8_t g10, uint8_t g11) noexcept {
    wb_lines<uint16_t>(w, h, d, pitch, g00, g01, g10, g11);
}

} // namespace img_filter::whitebalance::sse41

namespace img_filter::whitebalance {

namespace detail {

void apply_wb_by8_sse2(const img::img_descriptor& image, uint8_t r, uint8_t gr, uint8_t b,
                       uint8_t gb) {
    if (r == 64 && gr == 64 && b == 64 && gb == 64) {
        return;
    }
    gains4<uint8_t> g;
    if (!order_by(fmt::code(image), by8_codes, r, gr, b, gb, g)) {
        return;
    }
    sse41::wb_by8_image_sse2(image.dim.cx, image.dim.cy, fmt::line_ptr(image, 0),
                             image.planes[0].pitch, g.v[0], g.v[1], g.v[2], g.v[3]);
}

void apply_wb_by16_sse4_1(const img::img_descriptor& image, uint8_t r, uint8_t gr, uint8_t b,
                          uint8_t gb) {
    if (r == 64 && gr == 64 && b == 64 && gb == 64) {
        return;
    }
    gains4<uint8_t> g;
    if (!order_by(fmt::code(image), by16_codes, r, gr, b, gb, g)) {
        return;
    }
    sse41::wb_by16_image_sse4_1(image.dim.cx, image.dim.cy, fmt::line_ptr(image, 0),
                                image.planes[0].pitch, g.v[0], g.v[1], g.v[2], g.v[3]);
}

} // namespace detail

apply_wb_func get_apply_img_sse41(img::img_type type) {
    if (type.dim.cx < 16) {
        return nullptr;
    }
    const uint32_t c = fmt::code(type);
    if (is_by8(c)) {
        return &wrap_apply_func_to_u8<&detail::apply_wb_by8_sse2>;
    }
    if (is_by16(c)) {
        return &wrap_apply_func_to_u8<&detail::apply_wb_by16_sse4_1>;
    }
    return nullptr;
}

} // namespace img_filter::whitebalance
