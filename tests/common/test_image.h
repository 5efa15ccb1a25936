#pragma once

// Images the kernel, pipeline and auto-algorithm tests own:
// - owned_image: one exact-size buffer per plane (so AddressSanitizer sees every overrun), with
//   optional padding after every line;
// - linear_image: every plane in one buffer of exactly the image's length, in the layout of
//   img::make_img_desc_from_linear_memory (the layout the element's buffers have);
// - plane_buffer: one plane whose start lies a chosen number of bytes past a 64-byte boundary,
//   for kernels that must cope with unaligned lines.
// Plus a deterministic sample source and slicing the way the work pool cuts a frame.

#include "img/img_helper.h"
#include "img/img_type.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <vector>

namespace test_images {

class owned_image {
public:
    // pitch_pad: extra bytes after every line (0 gives tightly packed lines).
    owned_image(img::fourcc type, int cx, int cy, int pitch_pad = 0)
        : type_(type), cx_(cx), cy_(cy) {
        // Lines as long as the library's layout has them: floor(width * bits / 8) for a single
        // plane, each plane's share of the width for planar codes. Subsampled chroma planes have
        // half the height rounded up, as in GStreamer's layout of "I420", "YV12" and "NV12".
        const auto layout = img::get_plane_layout(type);
        const int planes = img::get_plane_count(type);
        for (int i = 0; i < planes; ++i) {
            const std::int64_t line = planes == 1 ? img::calc_line_bytes(type, cx)
                                                  : img::calc_plane_line_bytes(layout[i], cx);
            const int lines = layout[i].vdiv > 0 ? (cy + layout[i].vdiv - 1) / layout[i].vdiv : 0;
            pitch_[i] = static_cast<int>(line) + pitch_pad;
            data_[i].assign(static_cast<std::size_t>(pitch_[i]) * static_cast<std::size_t>(lines),
                            0);
        }
    }

    img::img_type type() const { return img::make_img_type(type_, {cx_, cy_}); }

    // buffer_length is what the buffers really hold (more than the tight size when lines are
    // padded).
    img::img_descriptor desc(std::uint32_t flags = 0) const {
        img::img_descriptor d{};
        d.type = type_;
        d.dim = {cx_, cy_};
        std::size_t total = 0;
        for (const auto& plane : data_) {
            total += plane.size();
        }
        d.buffer_length = static_cast<std::uint32_t>(total);
        d.flags = flags;
        for (int i = 0; i < 4; ++i) {
            if (!data_[i].empty()) {
                d.planes[i] = {const_cast<std::uint8_t*>(data_[i].data()), pitch_[i]};
            }
        }
        return d;
    }

    std::uint8_t* line(int y, int plane = 0) {
        return data_[plane].data() + static_cast<std::size_t>(y) * pitch_[plane];
    }
    const std::uint8_t* line(int y, int plane = 0) const {
        return data_[plane].data() + static_cast<std::size_t>(y) * pitch_[plane];
    }
    const std::uint8_t* ptr(int plane, int byte_x, int y) const { return line(y, plane) + byte_x; }

    // Sample x of line y (x counts samples of type T).
    template <typename T = std::uint8_t>
    T& at(int plane, int x, int y) {
        return *reinterpret_cast<T*>(line(y, plane) + static_cast<std::size_t>(x) * sizeof(T));
    }
    template <typename T = std::uint8_t>
    T at(int plane, int x, int y) const {
        return get<T>(x, y, plane);
    }
    template <typename T>
    T get(int x, int y, int plane = 0) const {
        T v;
        std::memcpy(&v, line(y, plane) + static_cast<std::size_t>(x) * sizeof(T), sizeof(T));
        return v;
    }
    template <typename T>
    void set(int x, int y, T v, int plane = 0) {
        std::memcpy(line(y, plane) + static_cast<std::size_t>(x) * sizeof(T), &v, sizeof(T));
    }

    std::vector<std::uint8_t>& bytes(int plane = 0) { return data_[plane]; }
    const std::vector<std::uint8_t>& bytes(int plane = 0) const { return data_[plane]; }
    int pitch(int plane = 0) const { return pitch_[plane]; }
    int width() const { return cx_; }
    int height() const { return cy_; }

    void fill(std::uint8_t v) {
        for (auto& plane : data_) {
            std::fill(plane.begin(), plane.end(), v);
        }
    }

    // Every byte of every plane from one generator.
    void fill_random_bytes(std::uint32_t seed) {
        std::mt19937 rng(seed);
        for (auto& plane : data_) {
            for (auto& b : plane) {
                b = static_cast<std::uint8_t>(rng());
            }
        }
    }

    // Samples in [0, max_value]: 16-bit samples for 16-bit formats (and "YUGp"), bytes otherwise.
    void fill_random_samples(std::uint32_t seed, std::uint32_t max_value = 0xffffffffu) {
        std::mt19937 rng(seed);
        const int bits = img::get_bits_per_pixel(type_) / std::max(1, img::get_plane_count(type_));
        for (auto& plane : data_) {
            if (bits == 16 || type_ == img::fourcc::YUGp) {
                for (std::size_t i = 0; i + 1 < plane.size(); i += 2) {
                    const auto v = static_cast<std::uint16_t>(
                        rng() % (std::min<std::uint32_t>(max_value, 65535u) + 1u));
                    std::memcpy(&plane[i], &v, 2);
                }
            } else {
                for (auto& b : plane) {
                    b = static_cast<std::uint8_t>(rng() %
                                                  (std::min<std::uint32_t>(max_value, 255u) + 1u));
                }
            }
        }
    }

    bool operator==(const owned_image& o) const { return data_ == o.data_; }

private:
    img::fourcc type_;
    int cx_;
    int cy_;
    int pitch_[4] = {};
    std::array<std::vector<std::uint8_t>, 4> data_;
};

// An image over its own tightly packed buffer of exactly the image's length.
struct linear_image {
    std::vector<std::uint8_t> buffer;
    img::img_descriptor desc;

    linear_image() = default;
    linear_image(img::fourcc fcc, int w, int h, std::uint8_t fill = 0) {
        const auto type = img::make_img_type(fcc, img::dim{w, h});
        buffer.assign(type.buffer_length, fill);
        desc = img::make_img_desc_from_linear_memory(type, buffer.data());
    }
    linear_image(const linear_image& other) : buffer(other.buffer), desc(other.desc) {
        rebase(other);
    }
    linear_image& operator=(const linear_image& other) {
        buffer = other.buffer;
        desc = other.desc;
        rebase(other);
        return *this;
    }

    // The same buffer viewed bottom-up, as the element's engine hands over "BGR3", "BGR4" and
    // "RGB6" destinations.
    img::img_descriptor bottom_up() const { return img::flip_vertical(desc); }

    std::uint8_t* line(int y) {
        return buffer.data() + static_cast<std::size_t>(y) * desc.planes[0].pitch;
    }
    const std::uint8_t* line(int y) const {
        return buffer.data() + static_cast<std::size_t>(y) * desc.planes[0].pitch;
    }
    std::uint16_t* line16(int y) { return reinterpret_cast<std::uint16_t*>(line(y)); }

private:
    void rebase(const linear_image& other) {
        for (auto& p : desc.planes) {
            if (p.data != nullptr) {
                p.data = buffer.data() + (p.data - other.buffer.data());
            }
        }
    }
};

// One plane of `lines` lines of `line_bytes` bytes, allocated to the exact size and filled with
// 0xCD; `offset` shifts the start away from a 64-byte boundary (the allocation is then offset
// bytes larger, the extra bytes lie before the plane).
class plane_buffer {
public:
    plane_buffer(int line_bytes, int lines, int pitch = 0, int offset = 0)
        : pitch_(pitch ? pitch : line_bytes), line_bytes_(line_bytes), lines_(lines),
          offset_(offset) {
        size_ = std::size_t(pitch_) * (lines - 1) + std::size_t(line_bytes) + std::size_t(offset);
        mem_ = static_cast<std::uint8_t*>(::operator new[](size_, std::align_val_t(64)));
        std::memset(mem_, 0xCD, size_);
    }
    ~plane_buffer() { ::operator delete[](mem_, std::align_val_t(64)); }
    plane_buffer(const plane_buffer&) = delete;
    plane_buffer& operator=(const plane_buffer&) = delete;

    std::uint8_t* data() const { return mem_ + offset_; }
    int pitch() const { return pitch_; }
    std::uint8_t* line(int y) const { return data() + std::ptrdiff_t(y) * pitch_; }
    int lines() const { return lines_; }
    int line_bytes() const { return line_bytes_; }

private:
    std::uint8_t* mem_ = nullptr;
    std::size_t size_ = 0;
    int pitch_;
    int line_bytes_;
    int lines_;
    int offset_;
};

// Deterministic pseudo-random numbers (a linear congruential generator); `salt` gives a second
// sequence for the same seed.
class sample_source {
public:
    explicit sample_source(std::uint32_t seed, std::uint32_t salt = 12345u)
        : state_(seed * 2654435761u + salt) {}
    // 24 random bits.
    std::uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int in_range(int lo, int hi) { return lo + int(next() % std::uint32_t(hi - lo + 1)); }

private:
    std::uint32_t state_;
};

// Deterministic pseudo-random bytes.
inline void fill_random(linear_image& image, std::uint32_t seed, std::uint8_t mask = 0xFF) {
    sample_source r(seed);
    for (auto& b : image.buffer) {
        b = static_cast<std::uint8_t>(r.next() >> 16) & mask;
    }
}

// 16-bit samples limited to bits.
inline void fill_random16(linear_image& image, std::uint32_t seed, int bits) {
    sample_source r(seed, 777u);
    auto* p = reinterpret_cast<std::uint16_t*>(image.buffer.data());
    for (std::size_t i = 0; i < image.buffer.size() / 2; ++i) {
        p[i] = static_cast<std::uint16_t>(r.next() & ((1u << bits) - 1));
    }
}

// Horizontal slices of a descriptor as the work pool cuts them: equal heights (the last takes the
// rest), plane pointers advanced, lines below valid on all but the last slice and lines above
// valid on all but the first. Only for formats whose planes all have the image's height.
inline std::vector<img::img_descriptor> slice(const img::img_descriptor& d, int count) {
    std::vector<img::img_descriptor> out;
    const int step = d.dim.cy / count;
    for (int i = 0; i < count; ++i) {
        img::img_descriptor s = d;
        const int first = i * step;
        s.dim.cy = i + 1 == count ? d.dim.cy - first : step;
        for (auto& p : s.planes) {
            if (p.data != nullptr) {
                p.data += static_cast<std::ptrdiff_t>(first) * p.pitch;
            }
        }
        if (i > 0) {
            s.flags |= img::desc_flags::lines_above_valid;
        }
        if (i + 1 < count) {
            s.flags |= img::desc_flags::lines_below_valid;
        }
        out.push_back(s);
    }
    return out;
}

} // namespace test_images
