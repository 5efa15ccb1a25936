// Throughput of the converter kernels and the live filters at 1920x1080 (MPix/s), beside a
// plain memcpy of the same frame, and the time per frame of typical filter chains.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "filter/brightness_contrast_filter.h"
#include "filter/converter.h"
#include "filter/filter_pipeline.h"
#include "filter/invert_filter.h"
#include "filter/perspective_filter.h"
#include "filter/sobel_filter.h"
#include "filter/vignetting_filter.h"

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
// 1920 x 1080 = 2,073,600 pixels, the count every MPix/s rate below is built from.
constexpr double kPixels = double(kWidth) * kHeight;

// A 1920x1080 frame of the given type with tightly packed rows (pitch = width x bytes per pixel,
// 7680 for RGB32). It is filled with pseudo-random bytes from a fixed seed, so every run sees the
// same data and no kernel meets a uniform image.
struct Image {
    explicit Image(image_type type) {
        d.type = type;
        d.width = kWidth;
        d.height = kHeight;
        d.pitch = kWidth * filter::bytes_per_pixel(type);
        bytes.resize(static_cast<std::size_t>(d.pitch) * kHeight);
        std::uint32_t seed = 12345;
        for (auto& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
        d.data = bytes.data();
    }
    image_descriptor d;
    std::vector<std::uint8_t> bytes;
};

void set_rate(benchmark::State& state) {
    state.counters["MPix/s"] = benchmark::Counter(
        kPixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_memcpy_rgb32(benchmark::State& state) {
    Image src(image_type::RGB32);
    Image dst(image_type::RGB32);
    for (auto _ : state) {
        std::memcpy(dst.bytes.data(), src.bytes.data(), src.bytes.size());
        benchmark::ClobberMemory();
    }
    set_rate(state);
}
BENCHMARK(BM_memcpy_rgb32)->Unit(benchmark::kMillisecond);

// Same pixel count as the RGB32 copy but a quarter of the bytes, so the two rows give a copy rate
// for one-byte and four-byte pixels alike.
void BM_memcpy_mono8(benchmark::State& state) {
    Image src(image_type::MONO8);
    Image dst(image_type::MONO8);
    for (auto _ : state) {
        std::memcpy(dst.bytes.data(), src.bytes.data(), src.bytes.size());
        benchmark::ClobberMemory();
    }
    set_rate(state);
}
BENCHMARK(BM_memcpy_mono8)->Unit(benchmark::kMillisecond);

// One filter with its kernel for `in` selected (and `out` for converters).
void run_filter(benchmark::State& state, filter::FilterBase& f, image_type in, image_type out) {
    // A filter without a kernel for this pair ends the row as skipped before any frame is
    // allocated.
    if (!f.initializeKernel(in, out)) {
        state.SkipWithError("no kernel");
        return;
    }
    Image src(in);
    Image dst(out);
    f.transform(src.d, dst.d); // builds tables where the filter has them
    for (auto _ : state) {
        f.transform(src.d, dst.d);
        benchmark::ClobberMemory();
    }
    set_rate(state);
}

// Indexed by the enum's numeric value, so the order of names has to follow image_type's order;
// register_all passes values 1 to 14.
const char* type_name(image_type t) {
    static const char* names[] = {"none",   "RGB24",  "RGB32",  "RGB64",  "MONO8",
                                  "RGGB8",  "GRBG8",  "GBRG8",  "BGGR8",  "MONO16",
                                  "RGGB16", "GRBG16", "GBRG16", "BGGR16", "YUV422"};
    return names[static_cast<int>(t)];
}

void register_all() {
    // Every converter kernel, in table order.
    {
        // The probe only asks initializeKernel which pairs have a kernel; each registered row
        // builds its own Converter when it runs, so rows share no converter state.
        filter::Converter probe;
        for (int a = 1; a <= 14; ++a) {
            for (int b = 1; b <= 14; ++b) {
                const auto in = static_cast<image_type>(a);
                const auto out = static_cast<image_type>(b);
                if (!probe.initializeKernel(in, out)) {
                    continue;
                }
                const std::string name =
                    std::string("Converter/") + type_name(in) + "_to_" + type_name(out);
                // in and out are captured by value because the loop variables are gone by the time
                // the row runs; names read like Converter/RGB24_to_RGB32.
                benchmark::RegisterBenchmark(name.c_str(), [in, out](benchmark::State& state) {
                    filter::Converter c;
                    run_filter(state, c, in, out);
                })->Unit(benchmark::kMillisecond);
            }
        }
    }

    // Each case pairs a factory, which sets the parameters the row runs at, with the types it is
    // run on, used as input and output alike.
    struct FilterCase {
        const char* name;
        std::function<std::shared_ptr<filter::FilterBase>()> make;
        std::vector<image_type> types;
    };
    const std::vector<FilterCase> cases = {
        {"Invert",
         [] { return std::make_shared<filter::InvertFilter>(); },
         {image_type::RGB24, image_type::RGB32, image_type::RGB64, image_type::MONO8,
          image_type::MONO16}},
        {"Sobel",
         [] { return std::make_shared<filter::SobelFilter>(); },
         {image_type::MONO8, image_type::MONO16, image_type::RGB32}},
        {"BrightnessContrast",
         [] {
             auto f = std::make_shared<filter::BrightnessContastFilter>();
             f->setValue(L"Brightness", 10);
             f->setValue(L"Contrast", 30);
             return f;
         },
         {image_type::MONO8, image_type::MONO16, image_type::RGB32, image_type::RGB64}},
        {"Perspective_fisheye32",
         [] {
             // The sign of Strength is what separates the fisheye32 and pincushion-32 rows;
             // Perspective_strength0 keeps the constructor's default.
             auto f = std::make_shared<filter::Perspective::PerspectiveFilter>();
             f->setValue(L"Strength", 32);
             return f;
         },
         {image_type::RGB32}},
        {"Perspective_pincushion-32",
         [] {
             auto f = std::make_shared<filter::Perspective::PerspectiveFilter>();
             f->setValue(L"Strength", -32);
             return f;
         },
         {image_type::RGB32}},
        {"Perspective_strength0",
         [] { return std::make_shared<filter::Perspective::PerspectiveFilter>(); },
         {image_type::RGB32}},
        {"Vignetting",
         [] { return std::make_shared<filter::Vignetting::VignettingFilter>(); },
         {image_type::MONO8, image_type::MONO16, image_type::RGB24, image_type::RGB32}},
    };
    for (const auto& c : cases) {
        for (const auto type : c.types) {
            const std::string name = std::string(c.name) + "/" + type_name(type);
            // cases lives only until register_all returns, so the factory is copied into the
            // lambda rather than referenced.
            auto make = c.make;
            benchmark::RegisterBenchmark(name.c_str(), [make, type](benchmark::State& state) {
                auto f = make();
                run_filter(state, *f, type, type);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

// The comma expression runs register_all when this namespace-scope int is initialised, which
// registers the rows above at start-up.
const int registered = (register_all(), 0);

// Table rebuilds after a parameter change (not per frame).
void BM_Perspective_table_rebuild(benchmark::State& state) {
    filter::Perspective::PerspectiveFilter f;
    f.initializeKernel(image_type::RGB32);
    Image src(image_type::RGB32);
    Image dst(image_type::RGB32);
    // Strength runs 1, 2, ..., 128 and back to 1 (128 % 128 + 1), so each frame follows a
    // parameter change and the rebuild is timed with the transform.
    int s = 1;
    for (auto _ : state) {
        f.setValue(L"Strength", s);
        s = s % 128 + 1;
        f.transform(src.d, dst.d);
    }
    set_rate(state);
}
BENCHMARK(BM_Perspective_table_rebuild)->Unit(benchmark::kMillisecond);

void BM_Vignetting_map_rebuild(benchmark::State& state) {
    filter::Vignetting::VignettingFilter f;
    f.initializeKernel(image_type::MONO8);
    Image src(image_type::MONO8);
    Image dst(image_type::MONO8);
    for (auto _ : state) {
        // Power is set before every transform, always to 1.5, and both calls are timed together.
        f.setValue(L"Power", 1.5f);
        f.transform(src.d, dst.d);
    }
    set_rate(state);
}
BENCHMARK(BM_Vignetting_map_rebuild)->Unit(benchmark::kMillisecond);

// Typical two-filter chains per frame, through the pipeline's temporary buffers.
void run_chain(benchmark::State& state, image_type type, std::initializer_list<int> enabled) {
    // The chosen filters are enabled by their position in p.filters, so the indices follow the
    // order in which the pipeline lists its filters.
    filter::FilterPipeline p;
    p.active = true;
    for (const int i : enabled) {
        p.filters[static_cast<std::size_t>(i)]->setValue(L"Enabled", true);
    }
    // Brightness and Contrast go to position 2 whether or not it is enabled; every chain below
    // enables it.
    p.filters[2]->setValue(L"Brightness", 10);
    p.filters[2]->setValue(L"Contrast", 30);
    Image src(type);
    Image dst(type);
    // One untimed transform first, so building the chain and any tables stays out of the timing.
    p.transform(src.d, dst.d);
    for (auto _ : state) {
        p.transform(src.d, dst.d);
        benchmark::ClobberMemory();
    }
    set_rate(state);
    // Reports how many steps the chain holds after the transforms, converters included, such as
    // the RGB24 chain's conversions to RGB32 and back.
    state.counters["steps"] = static_cast<double>(p.steps().size());
}

// BrightnessContrast + Vignetting on RGB32: two steps, no converter.
void BM_Chain_BrightnessContrast_Vignetting_RGB32(benchmark::State& state) {
    run_chain(state, image_type::RGB32, {2, 4});
}
BENCHMARK(BM_Chain_BrightnessContrast_Vignetting_RGB32)->Unit(benchmark::kMillisecond);

// Invert + BrightnessContrast on RGB24: converters to RGB32 and back around the filters.
void BM_Chain_Invert_BrightnessContrast_RGB24(benchmark::State& state) {
    run_chain(state, image_type::RGB24, {0, 2});
}
BENCHMARK(BM_Chain_Invert_BrightnessContrast_RGB24)->Unit(benchmark::kMillisecond);

// Sobel + BrightnessContrast on MONO8.
void BM_Chain_Sobel_BrightnessContrast_MONO8(benchmark::State& state) {
    run_chain(state, image_type::MONO8, {1, 2});
}
BENCHMARK(BM_Chain_Sobel_BrightnessContrast_MONO8)->Unit(benchmark::kMillisecond);

} // namespace
