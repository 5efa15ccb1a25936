/*
 * Builds full-HD benchmark images with seeded random plane bytes and times one format-conversion
 * kernel on them. image sizes each plane from the format's plane layout and hands out img_type and
 * img_descriptor views into its own vectors, so it must outlive any descriptor taken from it.
 * run_conversion fetches the kernel for a (destination, source) pair, skips the row when none
 * exists, runs it once per iteration and then sets the MPix/s counter.
 */
#pragma once

// Helpers of the format-kernel benchmarks: full-HD images in owned buffers and a throughput
// counter in megapixels per second.

#include "img/img_type.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace fmt_bench {

inline constexpr int width = 1920;
inline constexpr int height = 1080;

class image {
public:
    explicit image(img::fourcc type, int cx = width, int cy = height)
        : type_(type), cx_(cx), cy_(cy) {
        const auto layout = img::get_plane_layout(type);
        // Seeding from the format code gives each format the same bytes on every run, and
        // different formats different bytes.
        std::mt19937 rng(static_cast<uint32_t>(img::to_uint(type)));
        for (int i = 0; i < img::get_plane_count(type); ++i) {
            // Pitch is the plane's exact line length in bytes, with no padding, and the plane
            // holds pitch times its line count.
            pitch_[i] = static_cast<int>(img::calc_plane_line_bytes(layout[i], cx));
            data_[i].resize(static_cast<size_t>(pitch_[i]) *
                            static_cast<size_t>(img::calc_plane_lines(layout[i], cy)));
            for (auto& b : data_[i]) {
                b = static_cast<uint8_t>(rng() >> 8);
            }
        }
        // Float formats are refilled with floats in [0, 1]: rng() % 1000 gives 0 to 999, so 999
        // becomes 1.0; planes a format lacks are empty and loop zero times.
        if (type == img::fourcc::YUfp || type == img::fourcc::RGf0 || type == img::fourcc::MONf) {
            for (int i = 0; i < 3; ++i) {
                auto* f = reinterpret_cast<float*>(data_[i].data());
                for (size_t k = 0; k < data_[i].size() / 4; ++k) {
                    f[k] = static_cast<float>(rng() % 1000) / 999.f;
                }
            }
        }
    }

    img::img_type type() const {
        return img::img_type{type_, {cx_, cy_}, static_cast<uint32_t>(data_[0].size())};
    }

    img::img_descriptor desc() const {
        img::img_descriptor d{};
        d.type = type_;
        d.dim = {cx_, cy_};
        d.buffer_length =
            static_cast<uint32_t>(data_[0].size() + data_[1].size() + data_[2].size());
        d.flags = img::desc_flags::orientation_handled;
        for (int i = 0; i < 4; ++i) {
            if (!data_[i].empty()) {
                d.planes[i] = {const_cast<uint8_t*>(data_[i].data()), pitch_[i]};
            }
        }
        return d;
    }

    uint8_t* data(int plane = 0) { return data_[plane].data(); }
    int pitch(int plane = 0) const { return pitch_[plane]; }

private:
    img::fourcc type_;
    int cx_;
    int cy_;
    int pitch_[4] = {};
    std::vector<uint8_t> data_[4];
};

inline void set_mpix_rate(benchmark::State& state, int64_t pixels_per_iteration) {
    // With kIsRate the summed megapixels are divided by elapsed seconds: 2.0736 MPix times 100
    // iterations in 0.5 s gives 414.72.
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(pixels_per_iteration) * 1e-6 *
                                                      static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// Times one conversion kernel from a slot-6 style getter (destination, source).
template <typename Getter>
void run_conversion(benchmark::State& state, Getter getter, img::fourcc dst_fcc,
                    img::fourcc src_fcc) {
    const image src(src_fcc);
    image dst(dst_fcc);
    const auto kernel = getter(dst.type(), src.type());
    if (kernel == nullptr) {
        state.SkipWithError("no kernel for this pair");
        return;
    }
    for (auto _ : state) {
        kernel(dst.desc(), src.desc());
        benchmark::ClobberMemory();
    }
    set_mpix_rate(state, int64_t(width) * height);
}

} // namespace fmt_bench
