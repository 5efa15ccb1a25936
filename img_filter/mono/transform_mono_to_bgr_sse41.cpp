// SSE4.1 kernels from 8- and 16-bit mono to BGR and BGRA, with a scalar tail per line.

#include "img_filter/mono/transform_mono_to_bgr.h"

#include "img_filter/fmt_common/fcc_code.h"

#include <cstdint>
#include <smmintrin.h>

namespace img_filter::transform::sse41 {
namespace {

inline __m128i loadu(const void* p) noexcept {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void storeu(void* p, __m128i v) noexcept {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Scalar rule for the pixels after the last full step of a line.
template <typename TSrc, typename TDst, int Channels>
inline void mono_tail(TDst* d, const TSrc* s, int x, int width) noexcept {
    for (; x < width; ++x) {
        TDst v;
        if constexpr (sizeof(TSrc) == sizeof(TDst)) {
            v = s[x];
        } else if constexpr (sizeof(TSrc) == 1) {
            v = static_cast<TDst>(s[x] << 8);
        } else {
            v = static_cast<TDst>(s[x] >> 8);
        }
        TDst* p = d + x * Channels;
        p[0] = v;
        p[1] = v;
        p[2] = v;
        if constexpr (Channels == 4) {
            p[3] = sizeof(TDst) == 1 ? TDst(0xFF) : TDst(0xFFFF);
        }
    }
}

inline img::img_descriptor oriented(img::img_descriptor dst) noexcept {
    return (dst.flags & img::desc_flags::orientation_handled) ? dst : fmt::flip_vertical(dst);
}

// Walks the lines of the (oriented) destination: block(d, s, x) for every full step of Step
// pixels from x, then the scalar rule for the rest of the line.
template <typename TSrc, typename TDst, int Channels, int Step, typename Block>
inline void mono_lines(img::img_descriptor dst, const img::img_descriptor& src,
                       Block&& block) noexcept {
    dst = oriented(dst);
    const int width = dst.dim.cx;
    for (int y = 0; y < dst.dim.cy; ++y) {
        const TSrc* s = fmt::line_ptr<const TSrc>(src, y);
        TDst* d = fmt::line_ptr<TDst>(dst, y);
        int x = 0;
        for (; x + Step <= width; x += Step) {
            block(d, s, x);
        }
        mono_tail<TSrc, TDst, Channels>(d, s, x, width);
    }
}

// Four shuffles of one vector, each with the alpha bits set, to 64 bytes from d.
inline void store_x4(void* d, __m128i v, const __m128i (&sh)[4], __m128i alpha) noexcept {
    uint8_t* p = static_cast<uint8_t*>(d);
    for (int k = 0; k < 4; ++k) {
        storeu(p + 16 * k, _mm_or_si128(_mm_shuffle_epi8(v, sh[k]), alpha));
    }
}

// Byte n of 16 grey bytes to B, G, R of pixel n, a zero byte for alpha.
struct bgra32_masks {
    __m128i m[4] = {
        _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1),
        _mm_setr_epi8(4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1),
        _mm_setr_epi8(8, 8, 8, -1, 9, 9, 9, -1, 10, 10, 10, -1, 11, 11, 11, -1),
        _mm_setr_epi8(12, 12, 12, -1, 13, 13, 13, -1, 14, 14, 14, -1, 15, 15, 15, -1),
    };
};

// 16 grey bytes -> 48 bytes B, G, R.
void transform_MONO8_to_BGR24_sse41(img::img_descriptor dst, img::img_descriptor src) {
    const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i m2 =
        _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    mono_lines<uint8_t, uint8_t, 3, 16>(dst, src, [&](uint8_t* d, const uint8_t* s, int x) {
        const __m128i v = loadu(s + x);
        storeu(d + 3 * x, _mm_shuffle_epi8(v, m0));
        storeu(d + 3 * x + 16, _mm_shuffle_epi8(v, m1));
        storeu(d + 3 * x + 32, _mm_shuffle_epi8(v, m2));
    });
}

// 16 grey bytes -> 64 bytes B, G, R, 255.
void transform_MONO8_to_BGRA32_sse41(img::img_descriptor dst, img::img_descriptor src) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const bgra32_masks sh;
    mono_lines<uint8_t, uint8_t, 4, 16>(dst, src, [&](uint8_t* d, const uint8_t* s, int x) {
        store_x4(d + 4 * x, loadu(s + x), sh.m, alpha);
    });
}

// 8 grey bytes -> 8 pixels of four 16-bit words (Y << 8, Y << 8, Y << 8, 65535).
void transform_MONO8_to_BGRA64_sse41(img::img_descriptor dst, img::img_descriptor src) {
    const __m128i alpha = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i sh[4] = {
        _mm_setr_epi8(-1, 0, -1, 0, -1, 0, -1, -1, -1, 1, -1, 1, -1, 1, -1, -1),
        _mm_setr_epi8(-1, 2, -1, 2, -1, 2, -1, -1, -1, 3, -1, 3, -1, 3, -1, -1),
        _mm_setr_epi8(-1, 4, -1, 4, -1, 4, -1, -1, -1, 5, -1, 5, -1, 5, -1, -1),
        _mm_setr_epi8(-1, 6, -1, 6, -1, 6, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1),
    };
    mono_lines<uint8_t, uint16_t, 4, 8>(dst, src, [&](uint16_t* d, const uint8_t* s, int x) {
        store_x4(d + 4 * x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + x)), sh, alpha);
    });
}

// 16 grey words -> 16 pixels B, G, R, 255 from the high bytes.
void transform_MONO16_to_BGRA32_sse41(img::img_descriptor dst, img::img_descriptor src) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const bgra32_masks sh;
    mono_lines<uint16_t, uint8_t, 4, 16>(dst, src, [&](uint8_t* d, const uint16_t* s, int x) {
        const __m128i a = _mm_srli_epi16(loadu(s + x), 8);
        const __m128i b = _mm_srli_epi16(loadu(s + x + 8), 8);
        store_x4(d + 4 * x, _mm_packus_epi16(a, b), sh.m, alpha);
    });
}

// 8 grey words -> 8 pixels of four words (Y, Y, Y, 65535).
void transform_MONO16_to_BGRA64_sse41(img::img_descriptor dst, img::img_descriptor src) {
    const __m128i alpha = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i sh[4] = {
        _mm_setr_epi8(0, 1, 0, 1, 0, 1, -1, -1, 2, 3, 2, 3, 2, 3, -1, -1),
        _mm_setr_epi8(4, 5, 4, 5, 4, 5, -1, -1, 6, 7, 6, 7, 6, 7, -1, -1),
        _mm_setr_epi8(8, 9, 8, 9, 8, 9, -1, -1, 10, 11, 10, 11, 10, 11, -1, -1),
        _mm_setr_epi8(12, 13, 12, 13, 12, 13, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1),
    };
    mono_lines<uint16_t, uint16_t, 4, 8>(dst, src, [&](uint16_t* d, const uint16_t* s, int x) {
        store_x4(d + 4 * x, loadu(s + x), sh, alpha);
    });
}

} // namespace
} // namespace img_filter::transform::sse41

namespace img_filter::transform {

mono_transform_func get_transform_mono_to_bgr_sse41(const img::img_type& dst,
                                                    const img::img_type& src) {
    using fmt::fcc;
    if (!fmt::same_size(dst, src)) {
        return nullptr;
    }
    const uint32_t s = fmt::code(src);
    const uint32_t d = fmt::code(dst);
    if (s == fcc("Y800")) {
        if (d == fcc("BGR3")) {
            return &sse41::transform_MONO8_to_BGR24_sse41;
        }
        if (d == fcc("BGR4")) {
            return &sse41::transform_MONO8_to_BGRA32_sse41;
        }
        if (d == fcc("RGB6")) {
            return &sse41::transform_MONO8_to_BGRA64_sse41;
        }
    } else if (s == fcc("Y16 ")) {
        if (d == fcc("BGR4")) {
            return &sse41::transform_MONO16_to_BGRA32_sse41;
        }
        if (d == fcc("RGB6")) {
            return &sse41::transform_MONO16_to_BGRA64_sse41;
        }
    }
    return nullptr;
}

} // namespace img_filter::transform
