// YUV, mono and HSV display conversions at 1920 x 1080, with the matching libswscale
// conversions timed in the same run for comparison.

#include "bench_format_common.h"

#include "img_filter/hsv/transform_hsv.h"
#include "img_filter/mono/transform_mono_to_bgr.h"
#include "img_filter/yuv_convert/transform_yuv.h"

#if defined(CALIQO_HAVE_SWSCALE)
extern "C" {
#include <libswscale/swscale.h>
}
#endif

namespace {

using img::fourcc;
using namespace img_filter::transform;
using fmt_bench::run_conversion;

// One row of the table: the name, a getter that returns a yuv_transform_func for a (destination,
// source) type pair, and the two formats, destination first.
struct conversion {
    const char* name;
    yuv::yuv_transform_func (*getter)(const img::img_type&, const img::img_type&);
    fourcc dst;
    fourcc src;
};

// The same getter appears with both orders of a format pair; for example,
// get_transform_YUY2_YUV8p_c serves YUY2 to YU8p and YU8p to YUY2, with the types passed deciding
// the direction. Some rows have one variant only: YUfp to RGB6 is SSE4.1 only, while Y16 to BGR3
// and HSV3 are portable only.
const conversion conversions[] = {
    {"YUY2_to_YU8p/c", &yuv::get_transform_YUY2_YUV8p_c, fourcc::YU8p, fourcc::YUY2},
    {"YUY2_to_YU8p/sse41", &yuv::get_transform_YUY2_YUV8p_sse41, fourcc::YU8p, fourcc::YUY2},
    {"YU8p_to_YUY2/c", &yuv::get_transform_YUY2_YUV8p_c, fourcc::YUY2, fourcc::YU8p},
    {"YU8p_to_YUY2/sse41", &yuv::get_transform_YUY2_YUV8p_sse41, fourcc::YUY2, fourcc::YU8p},
    {"Y411_to_YU8p/c", &yuv::get_transform_Y411_YUV8p_c, fourcc::YU8p, fourcc::Y411},
    {"Y411_to_YU8p/ssse3", &yuv::get_transform_Y411_YUV8p_ssse3, fourcc::YU8p, fourcc::Y411},
    {"YU8p_to_Y411/c", &yuv::get_transform_Y411_YUV8p_c, fourcc::Y411, fourcc::YU8p},
    {"YU8p_to_Y411/ssse3", &yuv::get_transform_Y411_YUV8p_ssse3, fourcc::Y411, fourcc::YU8p},
    {"YU8p_to_BGR4/c", &yuv::get_transform_YUV8p_to_RGB_c, fourcc::BGR4, fourcc::YU8p},
    {"YU8p_to_BGR4/ssse3", &yuv::get_transform_YUV8p_to_RGB_ssse3, fourcc::BGR4, fourcc::YU8p},
    {"YU8p_to_BGR3/c", &yuv::get_transform_YUV8p_to_RGB_c, fourcc::BGR3, fourcc::YU8p},
    {"YU8p_to_BGR3/ssse3", &yuv::get_transform_YUV8p_to_RGB_ssse3, fourcc::BGR3, fourcc::YU8p},
    {"YUGp_to_RGB6/c", &yuv::get_transform_yuv16p_to_dst_function_c, fourcc::RGB6, fourcc::YUGp},
    {"YUGp_to_RGB6/sse41", &yuv::get_transform_yuv16p_to_dst_function_sse41, fourcc::RGB6,
     fourcc::YUGp},
    {"YUGp_to_BGR4/c", &yuv::get_transform_yuv16p_to_dst_function_c, fourcc::BGR4, fourcc::YUGp},
    {"YUGp_to_BGR4/sse41", &yuv::get_transform_yuv16p_to_dst_function_sse41, fourcc::BGR4,
     fourcc::YUGp},
    {"YUGp_to_BGR3/c", &yuv::get_transform_yuv16p_to_dst_function_c, fourcc::BGR3, fourcc::YUGp},
    {"YUGp_to_BGR3/sse41", &yuv::get_transform_yuv16p_to_dst_function_sse41, fourcc::BGR3,
     fourcc::YUGp},
    {"YUfp_to_RGB6/sse41", &yuv::get_transform_yuv16p_to_dst_function_sse41, fourcc::RGB6,
     fourcc::YUfp},
    {"YU8p_to_YV12/c", &yuv::get_transform_YUV8p_to_YV12_c, fourcc::YV12, fourcc::YU8p},
    {"YU8p_to_YV12/sse41", &yuv::get_transform_YUV8p_to_YV12_sse41, fourcc::YV12, fourcc::YU8p},
    {"Y800_to_BGR4/c", &get_transform_mono_to_bgr_c, fourcc::BGR4, fourcc::Y800},
    {"Y800_to_BGR4/sse41", &get_transform_mono_to_bgr_sse41, fourcc::BGR4, fourcc::Y800},
    {"Y800_to_BGR3/c", &get_transform_mono_to_bgr_c, fourcc::BGR3, fourcc::Y800},
    {"Y800_to_BGR3/sse41", &get_transform_mono_to_bgr_sse41, fourcc::BGR3, fourcc::Y800},
    {"Y800_to_RGB6/c", &get_transform_mono_to_bgr_c, fourcc::RGB6, fourcc::Y800},
    {"Y800_to_RGB6/sse41", &get_transform_mono_to_bgr_sse41, fourcc::RGB6, fourcc::Y800},
    {"Y16_to_BGR4/c", &get_transform_mono_to_bgr_c, fourcc::BGR4, fourcc::Y16},
    {"Y16_to_BGR4/sse41", &get_transform_mono_to_bgr_sse41, fourcc::BGR4, fourcc::Y16},
    {"Y16_to_RGB6/c", &get_transform_mono_to_bgr_c, fourcc::RGB6, fourcc::Y16},
    {"Y16_to_RGB6/sse41", &get_transform_mono_to_bgr_sse41, fourcc::RGB6, fourcc::Y16},
    {"Y16_to_BGR3/c", &get_transform_mono_to_bgr_c, fourcc::BGR3, fourcc::Y16},
    {"HSV4_to_BGR4/c", &get_transform_hsv_to_rgb_c, fourcc::BGR4, fourcc::HSV4},
    {"HSV4_to_BGR4/sse41", &get_transform_hsv_to_rgb_sse41, fourcc::BGR4, fourcc::HSV4},
    {"HSV3_to_BGR4/c", &get_transform_hsv_to_rgb_c, fourcc::BGR4, fourcc::HSV3},
};

// "YUY2" reaches the display through the planar working format: both steps together.
void run_yuy2_to_bgr4(benchmark::State& state, bool vector) {
    // The planar image is the intermediate: the first kernel writes it and the second reads it.
    // Within each iteration the order of the two calls must stay as it is.
    const fmt_bench::image src(fourcc::YUY2);
    fmt_bench::image planar(fourcc::YU8p), dst(fourcc::BGR4);
    // The getters take the destination type first. Both kernels are obtained before the loop, so
    // only the two conversions are timed.
    const auto to_planar = vector ? yuv::get_transform_YUY2_YUV8p_sse41(planar.type(), src.type())
                                  : yuv::get_transform_YUY2_YUV8p_c(planar.type(), src.type());
    const auto to_bgr = vector ? yuv::get_transform_YUV8p_to_RGB_ssse3(dst.type(), planar.type())
                               : yuv::get_transform_YUV8p_to_RGB_c(dst.type(), planar.type());
    // Each iteration times the full two-step path, so the result can be compared with the single
    // swscale call for YUY2.
    for (auto _ : state) {
        to_planar(planar.desc(), src.desc());
        to_bgr(dst.desc(), planar.desc());
        benchmark::ClobberMemory();
    }
    // The rate counts the pixels of one frame per iteration, even though each iteration runs two
    // kernels.
    fmt_bench::set_mpix_rate(state, int64_t(fmt_bench::width) * fmt_bench::height);
}

#if defined(CALIQO_HAVE_SWSCALE)
// The same conversion through libswscale, nearest-neighbour scaling (none at equal sizes).
void run_swscale(benchmark::State& state, AVPixelFormat src_fmt, fourcc src_fcc) {
    using fmt_bench::height;
    using fmt_bench::width;
    fmt_bench::image src(src_fcc);
    fmt_bench::image dst(fourcc::BGR4);
    // With equal source and destination sizes, SWS_POINT does no scaling. The context is created
    // once, outside the timed loop, and its output AV_PIX_FMT_BGRA is compared against the BGR4
    // destination.
    SwsContext* ctx = sws_getContext(width, height, src_fmt, width, height, AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    // If no context can be made, the benchmark is marked with an error and returns before the
    // loop. Nothing has been allocated at that point that would need freeing.
    if (ctx == nullptr) {
        state.SkipWithError("swscale refused the conversion");
        return;
    }
    // swscale reads as many planes as the source format has: three for YUV444P, one for YUYV422
    // and GRAY8. The fourth slot is null.
    const uint8_t* in[4] = {src.data(0), src.data(1), src.data(2), nullptr};
    const int in_pitch[4] = {src.pitch(0), src.pitch(1), src.pitch(2), 0};
    uint8_t* out[4] = {dst.data(0), nullptr, nullptr, nullptr};
    // The packed BGRA output uses plane 0 only.
    const int out_pitch[4] = {dst.pitch(0), 0, 0, 0};
    for (auto _ : state) {
        // The whole frame is passed as one slice, starting at row 0 and covering height rows.
        sws_scale(ctx, in, in_pitch, 0, height, out, out_pitch);
        benchmark::ClobberMemory();
    }
    // The context is freed only after the timed loop has finished.
    sws_freeContext(ctx);
    fmt_bench::set_mpix_rate(state, int64_t(width) * height);
}
#endif

// Registers the table rows as "format/<name>", then the two-step YUY2 path. The swscale
// counterparts are registered only when the build defines CALIQO_HAVE_SWSCALE.
const bool registered = [] {
    for (const auto& c : conversions) {
        benchmark::RegisterBenchmark(
            (std::string("format/") + c.name).c_str(),
            [c](benchmark::State& s) { run_conversion(s, c.getter, c.dst, c.src); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("format/YUY2_to_BGRA/c", [](benchmark::State& s) {
        run_yuy2_to_bgr4(s, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("format/YUY2_to_BGRA/sse41", [](benchmark::State& s) {
        run_yuy2_to_bgr4(s, true);
    })->Unit(benchmark::kMillisecond);
#if defined(CALIQO_HAVE_SWSCALE)
    benchmark::RegisterBenchmark("format/YUY2_to_BGRA/swscale", [](benchmark::State& s) {
        run_swscale(s, AV_PIX_FMT_YUYV422, fourcc::YUY2);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("format/YU8p_to_BGRA/swscale", [](benchmark::State& s) {
        run_swscale(s, AV_PIX_FMT_YUV444P, fourcc::YU8p);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("format/GRAY_to_BGRA/swscale", [](benchmark::State& s) {
        run_swscale(s, AV_PIX_FMT_GRAY8, fourcc::Y800);
    })->Unit(benchmark::kMillisecond);
#endif
    return true;
}();

} // namespace
