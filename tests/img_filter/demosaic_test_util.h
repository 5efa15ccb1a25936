#pragma once

// Shared fixtures of the demosaic tests: deterministic sample patterns over exact-size planes
// (so AddressSanitizer sees every access outside an image) and a slicing helper that cuts an
// image pair the way the work pool does.

#include "test_image.h"

#include "img/img_type.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace demosaic_test {

using test_images::plane_buffer;
using test_images::sample_source;

// The SSE4.1 kernels' tests run only where the processor has it.
inline bool have_sse41() {
    return __builtin_cpu_supports("sse4.1");
}

// Fills a w x h 8-bit plane: mostly random samples, with flat low-contrast stretches so that
// smoothing tests and equal gradients both occur.
inline void fill_bayer8(const plane_buffer& p, int w, int h, uint32_t seed) {
    sample_source r(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int mode = ((x / 7) + (y / 3) + int(seed)) % 3;
            int v;
            if (mode == 0) {
                v = r.in_range(0, 255);
            } else if (mode == 1) {
                v = r.in_range(100, 108);
            } else {
                v = (x * 13 + y * 29) & 255;
            }
            p.line(y)[x] = uint8_t(v);
        }
    }
}

inline void fill_bayer16(const plane_buffer& p, int w, int h, uint32_t seed) {
    sample_source r(seed);
    for (int y = 0; y < h; ++y) {
        auto* l = reinterpret_cast<uint16_t*>(p.line(y));
        for (int x = 0; x < w; ++x) {
            const int mode = ((x / 5) + (y / 3) + int(seed)) % 3;
            if (mode == 0) {
                l[x] = uint16_t(r.next() & 0xFFFF);
            } else if (mode == 1) {
                l[x] = uint16_t(r.in_range(30000, 30400));
            } else {
                l[x] = uint16_t((x * 1031 + y * 2999) & 0xFFFF);
            }
        }
    }
}

inline img::img_descriptor make_desc(img::fourcc type, int w, int h, uint8_t* p0, int pitch0,
                                     uint32_t flags = 0) {
    img::img_descriptor d{};
    d.type = type;
    d.dim = {w, h};
    d.buffer_length = img::calc_img_size(type, {w, h});
    d.flags = flags;
    d.planes[0] = {p0, pitch0};
    return d;
}

// Runs `kernel(dst_slice, src_slice)` over slices of `slice_h` lines (the last takes the
// rest), with lines above valid on every slice but the first and lines below valid on every
// slice but the last, like the work pool. Chroma planes with half height ("YV12") move by half
// lines.
inline void run_sliced(
    const img::img_descriptor& dst, const img::img_descriptor& src, int slice_h,
    const std::function<void(const img::img_descriptor&, const img::img_descriptor&)>& kernel,
    bool half_height_chroma = false) {
    const int h = src.dim.cy;
    const int n = (h + slice_h - 1) / slice_h;
    for (int i = 0; i < n; ++i) {
        const int y0 = i * slice_h;
        const int lines = (i == n - 1) ? h - y0 : slice_h;
        img::img_descriptor s = src;
        img::img_descriptor d = dst;
        s.dim.cy = lines;
        d.dim.cy = lines;
        const std::uint32_t around = (i > 0 ? img::desc_flags::lines_above_valid : 0u) |
                                     (i < n - 1 ? img::desc_flags::lines_below_valid : 0u);
        s.flags = src.flags | around;
        d.flags = dst.flags | around;
        s.planes[0].data = src.planes[0].data + std::ptrdiff_t(y0) * src.planes[0].pitch;
        for (int k = 0; k < 3; ++k) {
            if (dst.planes[k].data == nullptr) {
                continue;
            }
            const int yk = (k > 0 && half_height_chroma) ? y0 / 2 : y0;
            d.planes[k].data = dst.planes[k].data + std::ptrdiff_t(yk) * dst.planes[k].pitch;
        }
        kernel(d, s);
    }
}

} // namespace demosaic_test
