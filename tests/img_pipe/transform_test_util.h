#pragma once

// Small image fixtures and helpers of the transform pipeline tests.

#include "img/img_helper.h"
#include "img_pipe/transform_paths.h"
#include "img_pipe/transform_pipe.h"
#include "img_pipe/transform_state.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace transform_test {

// An image over its own tightly packed buffer of exactly the image's length.
struct test_image {
    std::vector<std::uint8_t> buffer;
    img::img_descriptor desc;

    test_image() = default;
    test_image(img::fourcc fcc, int w, int h, std::uint8_t fill = 0) {
        const auto type = img::make_img_type(fcc, img::dim{w, h});
        buffer.assign(type.buffer_length, fill);
        desc = img::make_img_desc_from_linear_memory(type, buffer.data());
    }
    test_image(const test_image& other) : buffer(other.buffer), desc(other.desc) { rebase(other); }
    test_image& operator=(const test_image& other) {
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
    void rebase(const test_image& other) {
        for (auto& p : desc.planes) {
            if (p.data != nullptr) {
                p.data = buffer.data() + (p.data - other.buffer.data());
            }
        }
    }
};

// Deterministic pseudo-random bytes.
inline void fill_random(test_image& image, std::uint32_t seed, std::uint8_t mask = 0xFF) {
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : image.buffer) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24) & mask;
    }
}

// 16-bit samples limited to bits.
inline void fill_random16(test_image& image, std::uint32_t seed, int bits) {
    std::uint32_t x = seed * 2654435761u + 777u;
    auto* p = reinterpret_cast<std::uint16_t*>(image.buffer.data());
    for (std::size_t i = 0; i < image.buffer.size() / 2; ++i) {
        x = x * 1664525u + 1013904223u;
        p[i] = static_cast<std::uint16_t>((x >> 8) & ((1u << bits) - 1));
    }
}

struct state_deleter {
    void operator()(img_pipe::transform_state* s) const { img_pipe::deallocate_transform_state(s); }
};
using state_ptr = std::unique_ptr<img_pipe::transform_state, state_deleter>;

inline state_ptr make_state() {
    return state_ptr(img_pipe::allocate_transform_state());
}

// A state prepared for calling stages by hand (features of this processor, no slicing).
inline state_ptr make_manual_state() {
    auto s = make_state();
    img::img_transform_params p;
    p.concurrency = 1;
    img::img_descriptor none;
    (void)s->transform_enter(none, none, p);
    return s;
}

inline img::img_transform_params neutral_params(int concurrency = 1) {
    img::img_transform_params p;
    p.concurrency = concurrency;
    return p;
}

// Runs one frame and reports the scratch bytes the path took (before the frame ends).
inline std::size_t run_frame(img_pipe::transform_state& state, const img::img_descriptor& dst,
                             const img::img_descriptor& src, img::img_transform_params& params) {
    std::size_t used = 0;
    if (auto path = state.transform_enter(dst, src, params)) {
        path(state, dst, src, params);
        used = state.scratch_used;
    } else {
        img_pipe::impl::copy_without_path(dst, src);
    }
    state.transform_exit();
    return used;
}

} // namespace transform_test
