#pragma once

// Gain placement by Bayer colour order (shared by the white-balance files).
// Internal linkage, so the copies in the instruction-set files are never merged.

#include "img_filter/fmt_common/fcc_code.h"

#include <cstdint>

namespace img_filter::whitebalance {
namespace {

template <typename T>
struct gains4 {
    T v[4]; // upper left, upper right, lower left, lower right
};

// Codes of the orders 0..3 (see place) for 8-bit and for 16-bit Bayer.
constexpr uint32_t by8_codes[4] = {fmt::fcc("RGGB"), fmt::fcc("GRBG"), fmt::fcc("GBRG"),
                                   fmt::fcc("BA81")};
constexpr uint32_t by16_codes[4] = {fmt::fcc("RG16"), fmt::fcc("BA16"), fmt::fcc("GB16"),
                                    fmt::fcc("BG16")};

// Order 0..3 of code c in codes; -1 when c is not there.
inline int order_in(uint32_t c, const uint32_t (&codes)[4]) noexcept {
    for (int order = 0; order < 4; ++order) {
        if (c == codes[order]) {
            return order;
        }
    }
    return -1;
}

inline bool is_by8(uint32_t c) noexcept {
    return order_in(c, by8_codes) >= 0;
}

inline bool is_by16(uint32_t c) noexcept {
    return order_in(c, by16_codes) >= 0;
}

// Cell R G / G B -> (r, gr, gb, b); G R / B G -> (gr, r, b, gb); G B / R G -> (gb, b, r, gr);
// B G / G R -> (b, gb, gr, r). `order` 0..3 in that sequence.
template <typename T>
inline gains4<T> place(int order, T r, T gr, T b, T gb) noexcept {
    switch (order) {
    case 0:
        return {{r, gr, gb, b}};
    case 1:
        return {{gr, r, b, gb}};
    case 2:
        return {{gb, b, r, gr}};
    default:
        return {{b, gb, gr, r}};
    }
}

// Gains placed for the order of code c among codes; false when c is not there.
template <typename T>
inline bool order_by(uint32_t c, const uint32_t (&codes)[4], T r, T gr, T b, T gb,
                     gains4<T>& out) noexcept {
    const int order = order_in(c, codes);
    if (order < 0) {
        return false;
    }
    out = place(order, r, gr, b, gb);
    return true;
}

} // namespace
} // namespace img_filter::whitebalance
