#pragma once

// Per-pixel arithmetic of the portable matrix kernels. Include only from portable files.

#include "img_filter/demosaic_mtx/by_transform_matrix_internal.h"

#include <cstdint>
#include <cstring>

namespace img_filter::transform::by_matrix::impl {
namespace {

struct group_sums {
    float g[6];
};

// The six neighbourhood sums of column x; rows are the lines y-2 .. y+2. The sums of two or
// four samples are exact integers.
template <class T>
inline group_sums neighbourhood(const T* const rows[5], int x) {
    const T* a2 = rows[0];
    const T* a1 = rows[1];
    const T* c = rows[2];
    const T* b1 = rows[3];
    const T* b2 = rows[4];
    return {{float(c[x]), float(int(c[x - 1]) + int(c[x + 1])),
             float(int(c[x - 2]) + int(c[x + 2])), float(int(a1[x]) + int(b1[x])),
             float(int(a1[x - 1]) + int(a1[x + 1]) + int(b1[x - 1]) + int(b1[x + 1])),
             float(int(a2[x]) + int(b2[x]))}};
}

// Channel k: weighted sum of the groups plus the constant, single precision.
inline float channel(const float* f, int k, const group_sums& s) {
    const float* w = f + 6 * k;
    float v = w[0] * s.g[0];
    v = v + w[1] * s.g[1];
    v = v + w[2] * s.g[2];
    v = v + w[3] * s.g[3];
    v = v + w[4] * s.g[4];
    v = v + w[5] * s.g[5];
    return v + f[18 + k];
}

// 0 for a negative sum or NaN, else the sum limited to max_value and truncated.
inline int to_sample(float v, float max_value) {
    if (!(v >= 0.f)) {
        return 0;
    }
    return v >= max_value ? int(max_value) : int(v);
}

// Columns 0 and 1 repeat column 2, columns width-2 and width-1 repeat column width-3; a
// pixel is bpp bytes.
inline void repeat_border_columns(uint8_t* line, int width, int bpp) {
    std::memcpy(line + 0 * bpp, line + 2 * bpp, bpp);
    std::memcpy(line + 1 * bpp, line + 2 * bpp, bpp);
    std::memcpy(line + (width - 2) * bpp, line + (width - 3) * bpp, bpp);
    std::memcpy(line + (width - 1) * bpp, line + (width - 3) * bpp, bpp);
}

} // namespace
} // namespace img_filter::transform::by_matrix::impl
