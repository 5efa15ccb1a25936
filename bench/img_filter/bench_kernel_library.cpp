// The AVX2 kernel library's filter and format kernels beside their SSE4.1 twins at 1920 x 1080,
// in MPix/s: sharpness and denoise ("Y16 ", "YUGp"), tone mapping ("BG16", the kernel alone),
// planar YUV to RGB, polarization packing and float to 8 bit. Each AVX2 row reports its speed
// as a multiple of its twin's, measured just before it in the same run ("x_sse41").

#include "bench/img_filter/bench_kernel_library.h"
#include "bench/img_filter/bench_format_common.h"

#include "img_filter/polarization/polarization.h"
#include "img_filter/pwl/transform_pwl.h"
#include "img_filter/sharpness/sharpness_denoise.h"
#include "img_filter/tonemap/tonemapping.h"
#include "img_filter/yuv_convert/transform_yuv.h"

#include <memory>
#include <string>

namespace {

using bench_kernel_library::library_list;
using bench_kernel_library::timed_loop;
using fmt_bench::height;
using fmt_bench::image;
using fmt_bench::width;
using img::fourcc;
namespace dx = img::dll_export;

// Every row counts a full 1920 x 1080 source frame, 2,073,600 pixels, even when its destination is
// half size.
constexpr double k_pixels = double(width) * height;

// Row names: "<case>/sse41" then "<case>/avx2".
std::string row(const char* name, bool avx2) {
    // These names key the recorded row times, so an AVX2 row finds its twin only if both rows pass
    // the same case name: row("Sharpness_Y16", false) gives "Sharpness_Y16/sse41".
    return std::string(name) + (avx2 ? "/avx2" : "/sse41");
}

// Returns true, with the row marked skipped, only for an AVX2 row when no AVX2 kernel list is
// available; SSE4.1 rows always go on.
bool skip_without(benchmark::State& state, bool avx2) {
    if (avx2 && library_list(true) == nullptr) {
        state.SkipWithError("no AVX2 kernel library on this processor");
        return true;
    }
    return false;
}

void sharpness(benchmark::State& state, const char* name, fourcc type, bool avx2) {
    if (skip_without(state, avx2)) {
        return;
    }
    const image src(type);
    image dst(type);
    const auto t = src.type();
    // Sharpness reads and writes the same format, so one img_type serves as both destination and
    // source.
    const auto kernel = avx2 ? library_list(true)->get_sharpness_denoise(t, t)
                             : img_filter::sharpness_denoise::get_sharpness_denoise_sse41(t, t);
    const std::string r = row(name, avx2);
    // An AVX2 row sets x_sse41 to its twin's time divided by its own, so 8 ms against 4 ms reads
    // 2; an SSE4.1 row passes an empty name, which no row records, so it gets no ratio. The
    // temporary twin name lives until timed_loop returns.
    timed_loop(state, k_pixels, [&] { kernel(dst.desc(), src.desc(), 7, 10); }, r.c_str(),
               {{avx2 ? row(name, false).c_str() : "", "x_sse41"}});
}

void tonemap(benchmark::State& state, bool avx2) {
    if (skip_without(state, avx2)) {
        return;
    }
    namespace tmap = img_filter::tonemapping;
    // One image is both input and output of the tone-mapping kernel.
    image im(fourcc::BG16);
    const auto t = im.type();
    auto table = std::make_unique<tmap::detail::pow_lookup_table>();
    const tmap::tonemapping_factors f{1.0f, 0.3f, 0.4f, 0.35f, 1.1f, -0.05f};
    std::vector<uint8_t> scratch(tmap::get_scratch_space_size(t));
    const auto kernel = avx2 ? library_list(true)->get_tonemapping_function(t)
                             : tmap::get_transform_function_sse41_v0(t);
    // Being made before timed_loop starts its clock, this call's cost is left out of the row.
    kernel(im.desc(), f, *table, scratch.data(), scratch.size()); // builds the power table once
    // The frame is mapped again and again in place: the work per sample stays the same.
    const std::string r = row("Tonemap_BG16", avx2);
    timed_loop(state, k_pixels,
               [&] { kernel(im.desc(), f, *table, scratch.data(), scratch.size()); }, r.c_str(),
               {{avx2 ? row("Tonemap_BG16", false).c_str() : "", "x_sse41"}});
}

using conversion_getter = dx::image_transform_kernel (*)(const img::img_type&,
                                                         const img::img_type&);

// AVX2 rows pass a null sse41 getter, which is never called because the AVX2 branch takes the
// kernel from the library list.
void conversion(benchmark::State& state, const char* name, conversion_getter sse41, fourcc dst_type,
                fourcc src_type, bool half_size, bool avx2) {
    if (skip_without(state, avx2)) {
        return;
    }
    const image src(src_type);
    // Polarization rows use a 960 x 540 destination, half of each side of the source.
    image dst(dst_type, half_size ? width / 2 : width, half_size ? height / 2 : height);
    const auto kernel = avx2 ? library_list(true)->get_image_transform_func(dst.type(), src.type())
                             : sse41(dst.type(), src.type());
    // A skipped SSE4.1 row records no time, so its AVX2 twin then shows no x_sse41 counter.
    if (kernel == nullptr) {
        state.SkipWithError("no kernel for this pair");
        return;
    }
    const std::string r = row(name, avx2);
    timed_loop(state, k_pixels, [&] { kernel(dst.desc(), src.desc()); }, r.c_str(),
               {{avx2 ? row(name, false).c_str() : "", "x_sse41"}});
}

// The AVX2 kernel into a destination whose data and pitch are multiples of 32, where whole
// blocks bypass the cache (the vector images above start on 16-byte boundaries only).
void conversion_streaming(benchmark::State& state, const char* name, fourcc dst_type,
                          fourcc src_type) {
    if (skip_without(state, true)) {
        return;
    }
    const image src(src_type);
    // RGB6 takes 8 bytes a pixel and BGR4 4, so a line is 15,360 or 7,680 bytes, both multiples of
    // 64.
    const int bpp = dst_type == fourcc::RGB6 ? 8 : 4;
    // The 64 spare bytes leave room to move the start to a 64-byte boundary.
    std::vector<uint8_t> mem(std::size_t(width) * height * bpp + 64);
    img::img_descriptor d{};
    d.type = dst_type;
    d.dim = {width, height};
    d.flags = img::desc_flags::orientation_handled;
    // The offset rounds the address up to the next multiple of 64: an address at 40 mod 64 skips
    // 24 bytes, and an aligned one skips 0, since the outer % 64 turns 64 into 0. With the pitch a
    // multiple of 64, every line then starts aligned.
    d.planes[0] = {mem.data() + (64 - reinterpret_cast<std::uintptr_t>(mem.data()) % 64) % 64,
                   width * bpp};
    const auto kernel = library_list(true)->get_image_transform_func(d.get_type(), src.type());
    // No name is passed, so this row records no time; it compares itself with the SSE4.1 row of
    // the same case, which is registered earlier.
    timed_loop(state, k_pixels, [&] { kernel(d, src.desc()); }, nullptr,
               {{row(name, false).c_str(), "x_sse41"}});
}

void float_to_8(benchmark::State& state, bool avx2) {
    if (skip_without(state, avx2)) {
        return;
    }
    // The source floats lie in [0, 1], as the image constructor writes them for MONf.
    const image src(fourcc::MONf);
    image dst(fourcc::Y800);
    const auto kernel =
        avx2 ? library_list(true)->get_transform_fccfloat_to_fcc8(dst.type(), src.type())
             : img_filter::transform::pwl::get_transform_fccfloat_to_fcc8_sse41_v0(dst.type(),
                                                                                   src.type());
    // Both twins get the same default-constructed parameters.
    const img::pwl_transform_params p;
    const std::string r = row("Float_MONf_to_Y800", avx2);
    timed_loop(state, k_pixels, [&] { kernel(dst.desc(), src.desc(), p); }, r.c_str(),
               {{avx2 ? row("Float_MONf_to_Y800", false).c_str() : "", "x_sse41"}});
}

// Each pair: the SSE4.1 twin first, then the AVX2 kernel.
BENCHMARK_CAPTURE(sharpness, Y16_sse41, "Sharpness_Y16", fourcc::Y16, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sharpness, Y16_avx2, "Sharpness_Y16", fourcc::Y16, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sharpness, YUGp_sse41, "Sharpness_YUGp", fourcc::YUGp, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sharpness, YUGp_avx2, "Sharpness_YUGp", fourcc::YUGp, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tonemap, BG16_sse41, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tonemap, BG16_avx2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion, YUGp_to_RGB6_sse41, "YUGp_to_RGB6",
                  &img_filter::transform::yuv::get_transform_yuv16p_to_dst_function_sse41,
                  fourcc::RGB6, fourcc::YUGp, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion, YUGp_to_RGB6_avx2, "YUGp_to_RGB6", nullptr, fourcc::RGB6,
                  fourcc::YUGp, false, true)
    ->Unit(benchmark::kMillisecond);
// This twin's getter is the SSSE3 one, though its row is named sse41.
BENCHMARK_CAPTURE(conversion, YU8p_to_BGR4_sse41, "YU8p_to_BGR4",
                  &img_filter::transform::yuv::get_transform_YUV8p_to_RGB_ssse3, fourcc::BGR4,
                  fourcc::YU8p, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion, YU8p_to_BGR4_avx2, "YU8p_to_BGR4", nullptr, fourcc::BGR4,
                  fourcc::YU8p, false, true)
    ->Unit(benchmark::kMillisecond);
// The streaming rows follow both pairs they compare against, so the SSE4.1 times they look up are
// already recorded when they run in this order.
BENCHMARK_CAPTURE(conversion_streaming, YUGp_to_RGB6_avx2_streaming, "YUGp_to_RGB6", fourcc::RGB6,
                  fourcc::YUGp)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion_streaming, YU8p_to_BGR4_avx2_streaming, "YU8p_to_BGR4", fourcc::BGR4,
                  fourcc::YU8p)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion, YU8p_to_BGR3_sse41, "YU8p_to_BGR3",
                  &img_filter::transform::yuv::get_transform_YUV8p_to_RGB_ssse3, fourcc::BGR3,
                  fourcc::YU8p, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion, YU8p_to_BGR3_avx2, "YU8p_to_BGR3", nullptr, fourcc::BGR3,
                  fourcc::YU8p, false, true)
    ->Unit(benchmark::kMillisecond);
// half_size is true for both polarization pairs, matching their quarter-area destinations.
BENCHMARK_CAPTURE(conversion, P180_to_PPM1_sse41, "P180_to_PPM1",
                  &img_filter::polarization::get_transform_func_sse41, fourcc::PPM1, fourcc::P180,
                  true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion, P180_to_PPM1_avx2, "P180_to_PPM1", nullptr, fourcc::PPM1,
                  fourcc::P180, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion, P116_to_PPM2_sse41, "P116_to_PPM2",
                  &img_filter::polarization::get_transform_func_sse41, fourcc::PPM2, fourcc::P116,
                  true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conversion, P116_to_PPM2_avx2, "P116_to_PPM2", nullptr, fourcc::PPM2,
                  fourcc::P116, true, true)
    ->Unit(benchmark::kMillisecond);
// The last pair; its x_sse41 ratio, like every other, depends on the SSE4.1 row running first, so
// a filter that drops it leaves the counter out.
BENCHMARK_CAPTURE(float_to_8, MONf_to_Y800_sse41, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(float_to_8, MONf_to_Y800_avx2, true)->Unit(benchmark::kMillisecond);

} // namespace
