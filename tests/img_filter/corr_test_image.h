#pragma once

// Small owned images for the correction-kernel tests: exact-size buffers (one per plane, so
// AddressSanitizer sees every overrun) and descriptors over them.

#include "img/img_type.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace corr_test {

class test_image {
public:
    // pitch_pad: extra bytes after every line (0 gives tightly packed lines).
    test_image(img::fourcc type, int cx, int cy, int pitch_pad = 0)
        : type_(type), cx_(cx), cy_(cy) {
        const int planes = img::get_plane_count(type);
        const auto layout = img::get_plane_layout(type);
        for (int i = 0; i < planes; ++i) {
            const int line = static_cast<int>(img::calc_plane_line_bytes(layout[i], cx));
            const int lines = static_cast<int>(img::calc_plane_lines(layout[i], cy));
            pitch_[i] = line + pitch_pad;
            data_[i].assign(static_cast<size_t>(pitch_[i]) * lines, 0);
        }
    }

    img::img_descriptor desc() const {
        img::img_descriptor d{};
        d.type = type_;
        d.dim = {cx_, cy_};
        // the bytes the buffers really hold (more than the tight size when lines are padded)
        size_t total = 0;
        for (const auto& plane : data_) {
            total += plane.size();
        }
        d.buffer_length = static_cast<uint32_t>(total);
        for (int i = 0; i < 4; ++i) {
            if (!data_[i].empty()) {
                d.planes[i] = {const_cast<uint8_t*>(data_[i].data()), pitch_[i]};
            }
        }
        return d;
    }

    img::img_type type() const { return img::make_img_type(type_, {cx_, cy_}); }

    template <typename T = uint8_t>
    T& at(int plane, int x, int y) {
        return *reinterpret_cast<T*>(data_[plane].data() + static_cast<size_t>(y) * pitch_[plane] +
                                     x * sizeof(T));
    }
    template <typename T = uint8_t>
    T at(int plane, int x, int y) const {
        T v;
        std::memcpy(&v,
                    data_[plane].data() + static_cast<size_t>(y) * pitch_[plane] + x * sizeof(T),
                    sizeof(T));
        return v;
    }

    const uint8_t* ptr(int plane, int byte_x, int y) const {
        return data_[plane].data() + static_cast<size_t>(y) * pitch_[plane] + byte_x;
    }

    std::vector<uint8_t>& bytes(int plane = 0) { return data_[plane]; }
    const std::vector<uint8_t>& bytes(int plane = 0) const { return data_[plane]; }
    int pitch(int plane = 0) const { return pitch_[plane]; }
    int width() const { return cx_; }
    int height() const { return cy_; }

    void fill_random(uint32_t seed, uint32_t max_value = 0xffffffffu) {
        std::mt19937 rng(seed);
        const int bits = img::get_bits_per_pixel(type_) / std::max(1, img::get_plane_count(type_));
        for (auto& plane : data_) {
            if (bits == 16 || type_ == img::fourcc::YUGp) {
                for (size_t i = 0; i + 1 < plane.size(); i += 2) {
                    const uint16_t v =
                        static_cast<uint16_t>(rng() % (std::min<uint32_t>(max_value, 65535u) + 1u));
                    std::memcpy(&plane[i], &v, 2);
                }
            } else {
                for (auto& b : plane) {
                    b = static_cast<uint8_t>(rng() % (std::min<uint32_t>(max_value, 255u) + 1u));
                }
            }
        }
    }

private:
    img::fourcc type_;
    int cx_;
    int cy_;
    int pitch_[4] = {};
    std::vector<uint8_t> data_[4];
};

} // namespace corr_test

namespace corr_test {

// Horizontal slices of a descriptor as the work pool cuts them: equal heights (the last
// takes the rest), plane pointers advanced, flag bit 1 on all but the last slice and bit 0
// on all but the first. Only for formats whose planes all have the image's height.
inline std::vector<img::img_descriptor> slice(const img::img_descriptor& d, int count) {
    std::vector<img::img_descriptor> out;
    const int step = d.dim.cy / count;
    for (int i = 0; i < count; ++i) {
        img::img_descriptor s = d;
        const int first = i * step;
        s.dim.cy = i + 1 == count ? d.dim.cy - first : step;
        for (auto& p : s.planes) {
            if (p.data != nullptr) {
                p.data += static_cast<ptrdiff_t>(first) * p.pitch;
            }
        }
        s.flags = d.flags;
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

} // namespace corr_test
