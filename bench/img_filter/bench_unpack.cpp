// Packed 10/12-bit unpacking, sample depth, white balance and PWL kernels at 1920 x 1080.

#include "bench_format_common.h"

#include "img_filter/depth/transform_fcc8_fcc16.h"
#include "img_filter/pwl/transform_pwl.h"
#include "img_filter/unpack/fcc1x_packed.h"
#include "img_filter/whitebalance/whitebalance.h"

namespace {

using img::fourcc;
using namespace img_filter::transform;
using fmt_bench::run_conversion;

using getter_t = void (*(*)(const img::img_type&, const img::img_type&))(img::img_descriptor,
                                                                         img::img_descriptor);

// One row of the table: the name of the benchmark, a getter that returns the kernel for a
// (destination, source) type pair, and the two formats. The formats are listed destination first,
// in the same order as the getter's parameters.
struct conversion {
    const char* name;
    getter_t getter;
    fourcc dst;
    fourcc src;
};

const conversion conversions[] = {
    {"Y10_to_Y16/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_c, fourcc::Y16,
     fourcc::Y10},
    {"Y10_to_Y16/ssse3", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_ssse3, fourcc::Y16,
     fourcc::Y10},
    {"Y10P_to_Y16/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_c, fourcc::Y16,
     fourcc::Y10P},
    {"Y10P_to_Y800/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc8_c, fourcc::Y800,
     fourcc::Y10P},
    {"Y12P_to_Y16/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_c, fourcc::Y16,
     fourcc::Y12P},
    {"Y12P_to_Y16/ssse3", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_ssse3, fourcc::Y16,
     fourcc::Y12P},
    {"Y12P_to_Y800/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc8_c, fourcc::Y800,
     fourcc::Y12P},
    {"Y12P_to_Y800/ssse3", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc8_ssse3,
     fourcc::Y800, fourcc::Y12P},
    {"Y1DP_to_Y16/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_c, fourcc::Y16,
     fourcc::Y1DP},
    {"Y1DP_to_Y16/ssse3", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_ssse3, fourcc::Y16,
     fourcc::Y1DP},
    {"Y10p_to_Y16/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_c, fourcc::Y16,
     fourcc::Y10p},
    {"Y10p_to_Y16/ssse3", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_ssse3, fourcc::Y16,
     fourcc::Y10p},
    {"Y10p_to_Y800/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc8_c, fourcc::Y800,
     fourcc::Y10p},
    {"Y10p_to_Y800/ssse3", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc8_ssse3,
     fourcc::Y800, fourcc::Y10p},
    {"Y12p_to_Y16/c", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_c, fourcc::Y16,
     fourcc::Y12p},
    {"Y12p_to_Y16/ssse3", &fcc1x_packed::get_transform_fcc10or12_packed_to_fcc16_ssse3, fourcc::Y16,
     fourcc::Y12p},
    {"Y800_to_Y16/c", &get_transform_fcc8_to_fcc16_c, fourcc::Y16, fourcc::Y800},
    {"Y800_to_Y16/sse41", &get_transform_fcc8_to_fcc16_sse41, fourcc::Y16, fourcc::Y800},
    {"Y16_to_Y800/c", &get_transform_fcc16_to_fcc8_c, fourcc::Y800, fourcc::Y16},
    {"Y16_to_Y800/sse41", &get_transform_fcc16_to_fcc8_sse41, fourcc::Y800, fourcc::Y16},
    {"PWL2_to_RGf0/c", &pwl::get_transform_pwl_to_fccfloat_c, fourcc::RGf0, fourcc::PWL2},
    {"PWL1_to_RGf0/c", &pwl::get_transform_pwl_to_fccfloat_c, fourcc::RGf0, fourcc::PWL1},
};

// White balance takes a single descriptor and works in place on one image of the given format.
// There is no separate destination buffer.
void run_wb(benchmark::State& state, bool vector, fourcc fcc) {
    fmt_bench::image img(fcc);
    // The kernel is picked once from the image's type, outside the timed loop.
    const auto kernel = vector ? img_filter::whitebalance::get_apply_img_sse41(img.type())
                               : img_filter::whitebalance::get_apply_img_c(img.type());
    const img::whitebalance_params wb{true, 1.5f, 1.0f, 2.0f, 1.01f};
    for (auto _ : state) {
        kernel(img.desc(), wb);
        // ClobberMemory keeps the kernel's stores into the image from being optimised away.
        benchmark::ClobberMemory();
    }
    // The rate counts the pixels of one frame per iteration. The product is formed in int64_t.
    fmt_bench::set_mpix_rate(state, int64_t(fmt_bench::width) * fmt_bench::height);
}

// Converts a float RGf0 frame to 8-bit RGGB. The source is const and never written, so every
// iteration sees the same input.
void run_float_to_8(benchmark::State& state, bool vector) {
    const fmt_bench::image src(fourcc::RGf0);
    fmt_bench::image dst(fourcc::RGGB);
    const auto kernel = vector
                            ? pwl::get_transform_fccfloat_to_fcc8_sse41_v0(dst.type(), src.type())
                            : pwl::get_transform_fccfloat_to_fcc8_c(dst.type(), src.type());
    const img::pwl_transform_params p{3.f};
    for (auto _ : state) {
        kernel(dst.desc(), src.desc(), p);
        benchmark::ClobberMemory();
    }
    fmt_bench::set_mpix_rate(state, int64_t(fmt_bench::width) * fmt_bench::height);
}

// Turns a PWL2 source into RGGB through the precomputed maps, or into RGf0 with white balance
// applied. The maps are built once before the loop, so only the per-pixel kernel is timed.
// params.pwl_maps points at the local maps, so they must outlive the loop.
void run_pwl_param(benchmark::State& state, bool to8) {
    const fmt_bench::image src(fourcc::PWL2);
    fmt_bench::image dst(to8 ? fourcc::RGGB : fourcc::RGf0);
    img_filter::pwl12_to_fcc8_wb_map_data maps;
    pwl::update_pwl12_to_fcc8_wb_map_data(maps, {2.f}, {true, 1.5f, 1.f, 2.f, 1.f});
    img_filter::filter_params params;
    params.wb = {true, 1.5f, 1.f, 2.f, 1.f};
    params.pwl_maps = &maps;
    const auto kernel = to8 ? pwl::get_transform_pwl12_to_fcc8_c(dst.type(), src.type())
                            : pwl::get_transform_pwl_to_fccfloat_wb_c(dst.type(), src.type());
    for (auto _ : state) {
        kernel(dst.desc(), src.desc(), params);
        benchmark::ClobberMemory();
    }
    fmt_bench::set_mpix_rate(state, int64_t(fmt_bench::width) * fmt_bench::height);
}

// The lambda runs during static initialisation and registers every benchmark before the benchmark
// main runs. The bool only exists to force that call. Each table row is captured by value into its
// own lambda.
const bool registered = [] {
    for (const auto& c : conversions) {
        benchmark::RegisterBenchmark(
            (std::string("format/") + c.name).c_str(),
            [c](benchmark::State& s) { run_conversion(s, c.getter, c.dst, c.src); })
            ->Unit(benchmark::kMillisecond);
    }
    // Each of the two integer formats gets a portable run and an SSE4.1 run, named "wb_by8" or
    // "wb_by16".
    for (fourcc f : {fourcc::RGGB, fourcc::RG16}) {
        const std::string n = f == fourcc::RGGB ? "wb_by8" : "wb_by16";
        benchmark::RegisterBenchmark(("format/" + n + "/c").c_str(), [f](benchmark::State& s) {
            run_wb(s, false, f);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("format/" + n + "/sse41").c_str(), [f](benchmark::State& s) {
            run_wb(s, true, f);
        })->Unit(benchmark::kMillisecond);
    }
    // The float format is benchmarked with the portable kernel only.
    benchmark::RegisterBenchmark("format/wb_byfloat/c", [](benchmark::State& s) {
        run_wb(s, false, fourcc::RGf0);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("format/RGf0_to_RGGB/c", [](benchmark::State& s) {
        run_float_to_8(s, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("format/RGf0_to_RGGB/sse41", [](benchmark::State& s) {
        run_float_to_8(s, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("format/PWL2_to_RGf0_wb/c", [](benchmark::State& s) {
        run_pwl_param(s, false);
    })->Unit(benchmark::kMillisecond);
    // This run takes the map path: PWL2 to RGGB through the 8-bit maps.
    benchmark::RegisterBenchmark("format/PWL2_to_RGGB_maps/c", [](benchmark::State& s) {
        run_pwl_param(s, true);
    })->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
