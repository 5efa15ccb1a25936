#pragma once

// Shared fixtures of the demosaic tests: exact-size image buffers (so AddressSanitizer sees
// every access outside an image), deterministic sample patterns and a slicing helper that
// cuts an image pair the way the work pool does.

#include "img/img_type.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace demosaic_test {

// One plane of `lines` lines of `line_bytes` bytes, allocated to the exact size; `offset`
// shifts the start away from a 64-byte boundary (the allocation is then offset bytes larger,
// the extra bytes lie before the plane).
class plane_buffer {
public:
    plane_buffer(int line_bytes, int lines, int pitch = 0, int offset = 0)
        : pitch_(pitch ? pitch : line_bytes), line_bytes_(line_bytes), lines_(lines),
          offset_(offset) {
        size_ = std::size_t(pitch_) * (lines - 1) + std::size_t(line_bytes) + std::size_t(offset);
        mem_ = static_cast<uint8_t*>(::operator new[](size_, std::align_val_t(64)));
        std::memset(mem_, 0xCD, size_);
    }
    ~plane_buffer() { ::operator delete[](mem_, std::align_val_t(64)); }
    plane_buffer(const plane_buffer&) = delete;
    plane_buffer& operator=(const plane_buffer&) = delete;

    uint8_t* data() const { return mem_ + offset_; }
    int pitch() const { return pitch_; }
    uint8_t* line(int y) const { return data() + std::ptrdiff_t(y) * pitch_; }
    int lines() const { return lines_; }
    int line_bytes() const { return line_bytes_; }

private:
    uint8_t* mem_ = nullptr;
    std::size_t size_ = 0;
    int pitch_;
    int line_bytes_;
    int lines_;
    int offset_;
};

// Deterministic pseudo-random bytes in [lo, hi].
class sample_source {
public:
    explicit sample_source(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int in_range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }

private:
    uint32_t state_;
};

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
// rest), with source flags bit 0 on every slice but the first and bit 1 on every slice but
// the last, like the work pool. Chroma planes with half height ("YV12") move by half lines.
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
        s.flags = src.flags | (i > 0 ? 1u : 0u) | (i < n - 1 ? 2u : 0u);
        d.flags = dst.flags | (i > 0 ? 1u : 0u) | (i < n - 1 ? 2u : 0u);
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
