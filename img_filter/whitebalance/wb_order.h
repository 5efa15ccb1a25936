#pragma once

// Gain placement by Bayer colour order (shared by the white-balance files).
// Internal linkage, so the copies in the instruction-set files are never merged.

#include "img_filter/fmt_common/fcc_code.h"

#include <cstdint>

namespace img_filter::whitebalance {
namespace {

template<typename T>
struct gains4 {
    T v[4]; // upper left, upper right, lower left, lower right
};

inline bool is_by8(uint32_t c) noexcept
{
    using fmt::fcc;
    return c == fcc("RGGB") || c == fcc("GRBG") || c == fcc("GBRG") || c == fcc("BA81");
}

inline bool is_by16(uint32_t c) noexcept
{
    using fmt::fcc;
    return c == fcc("RG16") || c == fcc("BA16") || c == fcc("GB16") || c == fcc("BG16");
}

// Cell R G / G B -> (r, gr, gb, b); G R / B G -> (gr, r, b, gb); G B / R G -> (gb, b, r, gr);
// B G / G R -> (b, gb, gr, r). `order` 0..3 in that sequence.
template<typename T>
inline gains4<T> place(int order, T r, T gr, T b, T gb) noexcept
{
    switch (order) {
    case 0: return {{r, gr, gb, b}};
    case 1: return {{gr, r, b, gb}};
    case 2: return {{gb, b, r, gr}};
    default: return {{b, gb, gr, r}};
    }
}

template<typename T>
inline bool order_by8(uint32_t c, T r, T gr, T b, T gb, gains4<T>& out) noexcept
{
    using fmt::fcc;
    int order;
    if (c == fcc("RGGB")) order = 0;
    else if (c == fcc("GRBG")) order = 1;
    else if (c == fcc("GBRG")) order = 2;
    else if (c == fcc("BA81")) order = 3;
    else return false;
    out = place(order, r, gr, b, gb);
    return true;
}

template<typename T>
inline bool order_by16(uint32_t c, T r, T gr, T b, T gb, gains4<T>& out) noexcept
{
    using fmt::fcc;
    int order;
    if (c == fcc("RG16")) order = 0;
    else if (c == fcc("BA16")) order = 1;
    else if (c == fcc("GB16")) order = 2;
    else if (c == fcc("BG16")) order = 3;
    else return false;
    out = place(order, r, gr, b, gb);
    return true;
}

} // namespace
} // namespace img_filter::whitebalance
