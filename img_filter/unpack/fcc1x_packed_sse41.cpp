// Vector conversions of the packed 10- and 12-bit layouts (SSSE3 shuffles; built with the
// SSE4.1 flags of the built-in vector module).

#include "img_filter/unpack/fcc1x_packed.h"

#include "img_filter/fmt_common/fcc_code.h"

#include <cstring>
#include <smmintrin.h>

namespace img_filter::transform::fcc1x_packed::sse41 {

#include "img_filter/fmt_common/packed_sample_rules.h"

namespace {

// Always reads 16 bytes, even where a step uses only 10 or 12 of them. This is why
// convert_group_image limits its steps by the line's byte length.
inline __m128i load16(const uint8_t* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Writes eight uint16_t samples in one unaligned store.
inline void store16(void* p, __m128i v) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Writes only the low 8 bytes, which are eight 8-bit samples.
inline void store8(void* p, __m128i v) noexcept {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// 8 samples from the word layouts; `mask` keeps the sample bits, `shift` top-aligns them.
template <int Bits>
inline __m128i words_to16(const uint8_t* src) noexcept {
    const __m128i v = load16(src);
    // Bits above the sample are cleared before the shift. For Bits = 10 the mask is 0x3FF and the
    // shift 6, so the word 0x03FF becomes 0xFFC0. For Bits = 12 the mask is 0xFFF and the shift 4,
    // so 0x0FFF becomes 0xFFF0.
    return _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16((1 << Bits) - 1)), 16 - Bits);
}

// 8 samples (4 pairs, 12 bytes) of the 12-bit pair layouts as 16-bit top-aligned lanes.
template <packed_layout L>
inline __m128i pairs12_to16(const uint8_t* src) noexcept {
    const __m128i v = load16(src);
    if constexpr (L == packed_layout::p12_packed) {
        // even lane: b1 | b0 << 8, odd lane: b1 | b2 << 8
        const __m128i shuf = _mm_setr_epi8(1, 0, 1, 2, 4, 3, 4, 5, 7, 6, 7, 8, 10, 9, 10, 11);
        // The masks below give even = b0 << 8 | (b1 & 0x0F) << 4 and odd = b2 << 8 | (b1 & 0xF0).
        // Example: bytes AB CD EF give 0xABD0 and 0xEFC0. Only bytes 0 to 11 of the load are used.
        const __m128i a = _mm_shuffle_epi8(v, shuf);
        const __m128i hi =
            _mm_and_si128(a, _mm_setr_epi16(-256, -16, -256, -16, -256, -16, -256, -16));
        const __m128i lo =
            _mm_and_si128(_mm_slli_epi16(a, 4), _mm_setr_epi16(0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0));
        return _mm_or_si128(hi, lo);
    } else if constexpr (L == packed_layout::p12_mipi) {
        // even lane: b2 | b0 << 8, odd lane: b2 | b1 << 8
        const __m128i shuf = _mm_setr_epi8(2, 0, 2, 1, 5, 3, 5, 4, 8, 6, 8, 7, 11, 9, 11, 10);
        // Here even = b0 << 8 | (b2 & 0x0F) << 4 and odd = b1 << 8 | (b2 & 0xF0). With the same
        // bytes AB CD EF this gives 0xABF0 and 0xCDE0.
        const __m128i a = _mm_shuffle_epi8(v, shuf);
        const __m128i hi =
            _mm_and_si128(a, _mm_setr_epi16(-256, -16, -256, -16, -256, -16, -256, -16));
        const __m128i lo =
            _mm_and_si128(_mm_slli_epi16(a, 4), _mm_setr_epi16(0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0));
        return _mm_or_si128(hi, lo);
    } else {
        static_assert(L == packed_layout::p12_stream);
        // even lane: b0 | b1 << 8 (shifted up by 4), odd lane: b1 | b2 << 8 (low nibble dropped)
        const __m128i shuf = _mm_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
        // In the even lane the shift by 4 pushes b1's top nibble out of the 16-bit lane, leaving
        // the low 12 bits of the pair on top. The odd mask keeps the upper 12 bits. Example: pair
        // 0xEFCDAB gives 0xDAB0 and 0xEFC0.
        const __m128i a = _mm_shuffle_epi8(v, shuf);
        const __m128i even =
            _mm_and_si128(_mm_slli_epi16(a, 4), _mm_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0));
        const __m128i odd = _mm_and_si128(a, _mm_setr_epi16(0, -16, 0, -16, 0, -16, 0, -16));
        return _mm_or_si128(even, odd);
    }
}

// 8 samples (2 groups, 10 bytes) of the 10-bit stream as 16-bit top-aligned lanes.
inline __m128i stream10_to16(const uint8_t* src) noexcept {
    // Only bytes 0 to 9 are used. The second group of four starts at byte 5, so the shuffle
    // indices for lanes 4 to 7 restart there.
    const __m128i v = load16(src);
    // sample k sits at bit 10k: bytes (10k / 8, +1), shifted right by 10k % 8 (0, 2, 4, 6)
    const __m128i shuf = _mm_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9);
    const __m128i a = _mm_shuffle_epi8(v, shuf);
    // shifting left by 6 - (10k % 8) top-aligns the sample; the bits above it fall out
    const __m128i m = _mm_mullo_epi16(a, _mm_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1));
    // Clears bits 0 to 5, which still hold the shifted-up bits of the preceding sample.
    return _mm_and_si128(m, _mm_set1_epi16(static_cast<short>(0xFFC0)));
}

// Each lane shifted right by 8 fits in a byte, so the unsigned saturating pack never clamps. The
// upper 8 bytes come out zero, and store8 does not write them.
inline __m128i high_bytes(__m128i v16) noexcept {
    return _mm_packus_epi16(_mm_srli_epi16(v16, 8), _mm_setzero_si128());
}

// Bytes a step of 8 samples consumes and the byte offset of step n.
template <packed_layout L>
constexpr int step_bytes() noexcept {
    // Eight 10-bit stream samples are two 5-byte groups; eight 12-bit samples are four 3-byte
    // pairs.
    return L == packed_layout::p10_stream ? 10 : 12;
}

template <packed_layout L>
inline __m128i step16(const uint8_t* src) noexcept {
    // Only the matching branch is instantiated. The static_assert in pairs12_to16 makes this
    // compile only for p10_stream and the three 12-bit pair layouts.
    if constexpr (L == packed_layout::p10_stream) {
        return stream10_to16(src);
    } else {
        return pairs12_to16<L>(src);
    }
}

// Group layouts: full 8-sample steps while the 16-byte load stays inside the line, then the
// portable rule for the rest.
template <packed_layout L, typename TDst>
void convert_group_image(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    const int width = src.dim.cx;
    const int64_t line_bytes = layout_line_bytes(L, width);
    constexpr int sb = step_bytes<L>();
    // Counts the step starts 0, sb, 2·sb, ... that are at most line_bytes - 16, so every 16-byte
    // load ends inside the line. Example: p10_stream with 20 line bytes gives 4 / 10 + 1 = 1 step,
    // since a second step at byte 10 would read up to byte 25. Lines shorter than 16 bytes get 0
    // steps.
    const int steps = line_bytes >= 16 ? int((line_bytes - 16) / sb + 1) : 0;
    // Caps the steps at whole 8-sample blocks within the width, so the stores never pass `width`.
    // Example: p12 with 30 line bytes and width 20 gives 14 / 12 + 1 = 2 steps, so vec_end is 16.
    const int vec_end = steps * 8 < width ? steps * 8 : (width / 8) * 8;
    for (int y = 0; y < src.dim.cy; ++y) {
        const uint8_t* s = fmt::line_ptr<const uint8_t>(src, y);
        TDst* d = fmt::line_ptr<TDst>(dst, y);
        for (int x = 0; x < vec_end; x += 8) {
            const __m128i v = step16<L>(s + (x / 8) * sb);
            if constexpr (sizeof(TDst) == 2) {
                store16(d + x, v);
            } else {
                store8(d + x, high_bytes(v));
            }
        }
        // Converts samples vec_end to width - 1 with the portable rule, for instance 16 to 19
        // above. With 0 steps this is the whole line, and it does nothing when vec_end equals
        // width.
        convert_line_tail<L>(d, s, vec_end, width);
    }
}

// Word layouts to 16 bits: 8 samples a step and one more step over the last 8 samples.
template <int Bits>
void convert_words_image(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    const int width = src.dim.cx;
    for (int y = 0; y < src.dim.cy; ++y) {
        const uint8_t* s = fmt::line_ptr<const uint8_t>(src, y);
        uint16_t* d = fmt::line_ptr<uint16_t>(dst, y);
        int x = 0;
        // Every load covers 16 bytes, eight 2-byte words, which fits whenever x + 8 <= width.
        for (; x + 8 <= width; x += 8) {
            store16(d + x, words_to16<Bits>(s + 2 * x));
        }
        // For a width that is not a multiple of 8, one extra step ends exactly at the line's last
        // word and rewrites some samples with the values they already hold. Example: width 20
        // steps at 0 and 8, then at 12, redoing 12 to 15 and filling 16 to 19. This needs width >=
        // 8, or the step would start before the line.
        if (x < width) {
            store16(d + width - 8, words_to16<Bits>(s + 2 * (width - 8)));
        }
    }
}

void transform_fcc10_to_fcc16_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_words_image<10>(dst, src);
}
void transform_fcc12_to_fcc16_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_words_image<12>(dst, src);
}
void transform_fcc12_packed_to_fcc16_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_group_image<packed_layout::p12_packed, uint16_t>(dst, src);
}
void transform_fcc12_mipi_to_fcc16_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_group_image<packed_layout::p12_mipi, uint16_t>(dst, src);
}
void transform_fcc10_spacked_to_fcc16_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_group_image<packed_layout::p10_stream, uint16_t>(dst, src);
}
void transform_fcc12_spacked_to_fcc16_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_group_image<packed_layout::p12_stream, uint16_t>(dst, src);
}
void transform_fcc12_packed_to_fcc8_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_group_image<packed_layout::p12_packed, uint8_t>(dst, src);
}
void transform_fcc12_mipi_to_fcc8_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_group_image<packed_layout::p12_mipi, uint8_t>(dst, src);
}
void transform_fcc10_spacked_to_fcc8_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_group_image<packed_layout::p10_stream, uint8_t>(dst, src);
}
void transform_fcc12_spacked_to_fcc8_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_group_image<packed_layout::p12_stream, uint8_t>(dst, src);
}

} // namespace
} // namespace img_filter::transform::fcc1x_packed::sse41

namespace img_filter::transform::fcc1x_packed {

transform_func get_transform_fcc10or12_packed_to_fcc16_ssse3(const img::img_type& dst,
                                                             const img::img_type& src) {
    packed_layout layout;
    // The width check serves the word layouts' last step at width - 8. It applies to every layout,
    // although the group layouts would cope with narrow lines.
    if (!fmt::same_size(dst, src) || dst.dim.cx < 8 || !packed_is_dst16(fmt::code(dst)) ||
        !find_packed_layout(fmt::code(src), layout)) {
        return nullptr;
    }
    switch (layout) {
    case packed_layout::p10_in16:
        return &sse41::transform_fcc10_to_fcc16_ssse3_v0;
    case packed_layout::p12_in16:
        return &sse41::transform_fcc12_to_fcc16_ssse3_v0;
    case packed_layout::p12_packed:
        return &sse41::transform_fcc12_packed_to_fcc16_ssse3_v0;
    case packed_layout::p12_mipi:
        return &sse41::transform_fcc12_mipi_to_fcc16_ssse3_v0;
    case packed_layout::p10_stream:
        return &sse41::transform_fcc10_spacked_to_fcc16_ssse3_v0;
    case packed_layout::p12_stream:
        return &sse41::transform_fcc12_spacked_to_fcc16_ssse3_v0;
    // There is no vector kernel for 10-bit MIPI, so it gets nullptr, as an unknown code would.
    case packed_layout::p10_mipi:
        return nullptr;
    }
    // Reached only for a value outside the seven enumerators.
    return nullptr;
}

// There is no width check here: every layout served goes through convert_group_image, which
// handles short lines with the portable rule. The word layouts and 10-bit MIPI fall to the default
// case and get nullptr.
transform_func get_transform_fcc10or12_packed_to_fcc8_ssse3(const img::img_type& dst,
                                                            const img::img_type& src) {
    packed_layout layout;
    if (!fmt::same_size(dst, src) || !packed_is_dst8(fmt::code(dst)) ||
        !find_packed_layout(fmt::code(src), layout)) {
        return nullptr;
    }
    switch (layout) {
    case packed_layout::p12_packed:
        return &sse41::transform_fcc12_packed_to_fcc8_ssse3_v0;
    case packed_layout::p12_mipi:
        return &sse41::transform_fcc12_mipi_to_fcc8_ssse3_v0;
    case packed_layout::p10_stream:
        return &sse41::transform_fcc10_spacked_to_fcc8_ssse3_v0;
    case packed_layout::p12_stream:
        return &sse41::transform_fcc12_spacked_to_fcc8_ssse3_v0;
    default:
        return nullptr;
    }
}

} // namespace img_filter::transform::fcc1x_packed
