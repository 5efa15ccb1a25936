// Bayer paths: the 8-bit chain to colour and the deeper Bayer paths built on it.

#include "img/img_helper.h"
#include "img/scope_profiler.h"
#include "img_filter/fmt_common/by_pattern.h"
#include "img_filter/whitebalance/whitebalance.h"
#include "img_pipe/stage_functions.h"
#include "img_pipe/transform_paths.h"

#include <algorithm>
#include <utility>

namespace img_pipe {

using img::fourcc;
using img::by_transform::by_pattern;
using scope = scope_profiler::scope;

namespace transform_helper {

// With apply unset, the result is neutral (all gains 1, apply false). Otherwise each gain is
// clamped to 0..4, so r = 5.2 becomes 4 and gr = -0.3 becomes 0, and every later stage sees gains
// in that range.
img::whitebalance_params make_wb_request(const img::whitebalance_params& wb) noexcept {
    if (!wb.apply) {
        return img::whitebalance_params{false, 1.f, 1.f, 1.f, 1.f};
    }
    auto clamp = [](float g) { return std::clamp(g, 0.f, 4.f); };
    return img::whitebalance_params{true, clamp(wb.r), clamp(wb.gr), clamp(wb.b), clamp(wb.gb)};
}

// Only 8-bit, 16-bit and float Bayer samples are balanced. Every other type passes through
// apply_wb untouched even when apply is set.
bool is_wb_format(fourcc fcc) noexcept {
    return img::is_bayer8(fcc) || img::is_bayer16(fcc) || img::is_bayer_float(fcc);
}

// Tells whether a balancing pass would alter any sample. Float formats need an exact 1.0 in all
// four gains to count as no change. Integer formats compare the gain bytes, so any gain that
// to_gain_byte maps to 64 counts as unity even if it is not exactly 1.0.
bool wb_changes_samples(fourcc fcc, const img::whitebalance_params& wb) noexcept {
    if (!wb.apply || !is_wb_format(fcc)) {
        return false;
    }
    if (img::is_bayer_float(fcc)) {
        return !(wb.r == 1.f && wb.gr == 1.f && wb.b == 1.f && wb.gb == 1.f);
    }
    // 8- and 16-bit samples are balanced with gain bytes; 64 is 1.0.
    using img_filter::whitebalance::to_gain_byte;
    return !(to_gain_byte(wb.r) == 64 && to_gain_byte(wb.gr) == 64 && to_gain_byte(wb.b) == 64 &&
             to_gain_byte(wb.gb) == 64);
}

namespace {

// Copies a read-only source for the stages that change it. White balance that is due is done in
// the same pass over the frame, and `wb_due` is cleared.
void copy_for_stages(transform_state& state, const img::img_descriptor& copy,
                     const img::img_descriptor& src, const img::whitebalance_params& wb,
                     bool& wb_due) {
    // Balancing while copying reads the frame once instead of twice. Clearing wb_due stops the
    // caller from balancing the copy a second time.
    if (wb_due) {
        functions::copy_and_apply_whitebalance(state, copy, src, wb);
        wb_due = false;
    } else {
        img::memcpy_image(copy, src);
    }
}

} // namespace

// Maps any Bayer fourcc to the 8-bit fourcc with the same colour order. Every pattern other than
// GR, BG and RG falls through to GBRG.
fourcc bayer8_twin(fourcc fcc) noexcept {
    switch (img_filter::transform::by_pattern_from_fourcc(fcc)) {
    case by_pattern::GR:
        return fourcc::GRBG;
    case by_pattern::BG:
        return fourcc::BA81;
    case by_pattern::RG:
        return fourcc::RGGB;
    default:
        return fourcc::GBRG;
    }
}

// The 16-bit counterpart of bayer8_twin, with the same fallback to the GB order.
fourcc bayer16_twin(fourcc fcc) noexcept {
    switch (img_filter::transform::by_pattern_from_fourcc(fcc)) {
    case by_pattern::GR:
        return fourcc::BA16;
    case by_pattern::BG:
        return fourcc::BG16;
    case by_pattern::RG:
        return fourcc::RG16;
    default:
        return fourcc::GB16;
    }
}

// Turns a float matrix coefficient into the fixed point the edge demosaic takes, where 64 is 1.0.
// The value is clamped to -1..4 first and the cast truncates: 1.5 gives 96, 5.0 gives 256, -2
// gives -64 and 0.51 gives 32.
std::int16_t edge_matrix_value(float value) noexcept {
    return static_cast<std::int16_t>(std::clamp(value, -1.f, 4.f) * 64.f);
}

// Returns before building a request when white balance is off, then applies the clamped gains from
// params.
void apply_wb(transform_state& state, const img::img_descriptor& image,
              const img::img_transform_params& params) {
    if (!params.whitebalance.apply) {
        return;
    }
    apply_wb(state, image, make_wb_request(params.whitebalance));
}

// Does nothing for non-Bayer images even when apply is set.
void apply_wb(transform_state& state, const img::img_descriptor& image,
              const img::whitebalance_params& wb) {
    if (wb.apply && is_wb_format(image.type)) {
        functions::apply_whitebalance(state, image, wb);
    }
}

// The scratch piece is allocated before the factors are known, so it is taken even when the pass
// is later skipped. Without given factors, they are computed from the image and written back into
// params, which is why params is not const.
void apply_tonemapping(transform_state& state, const img::img_descriptor& image,
                       img::img_transform_params& params) {
    if (!params.tonemapping_enable) {
        return;
    }
    const auto bytes = img_filter::tonemapping::get_scratch_space_size(image);
    void* piece = state.alloc_scratch_ptr(bytes);
    scope s("apply_tonemapping");
    img_filter::tonemapping::tonemapping_factors factors{};
    if (params.tonemapping_factors_given) {
        factors.intensity = params.tonemapping_intensity;
        factors.global_brightness = params.tonemapping_global_brightness;
        factors.adaptation_level = params.tonemapping_adaptation_level;
        factors.contrast_power = params.tonemapping_contrast_power;
        factors.scale = params.tonemapping_scale;
        factors.offset = params.tonemapping_offset;
    } else {
        scope calc("apply_tonemapping calc_tonemapping_factors");
        factors = img_filter::tonemapping::calc_tonemapping_factors(
            image, state.tonemapping_ctx, params.tonemapping_intensity,
            params.tonemapping_global_brightness);
        params.tonemapping_scale = factors.scale;
        params.tonemapping_offset = factors.offset;
        params.tonemapping_contrast_power = factors.contrast_power;
        params.tonemapping_adaptation_level = factors.adaptation_level;
    }
    // A zero scale or a zero contrast power skips the pass entirely.
    if (factors.scale != 0.f && factors.contrast_power != 0.f) {
        functions::apply_tonemapping(state, image, factors, state.tonemapping_ctx.pow_table, piece,
                                     static_cast<int>(bytes));
    }
}

// Builds the matrix demosaic options. A fixed-point matrix entry is divided by 64 (96 gives 1.5),
// and contrast and brightness are in 1/256 steps (128 gives 0.5). The per-channel gains stay at 1
// because the callers balance in their own stages.
void transform_by_to_out(transform_state& state, const img::img_descriptor& dst,
                         const img::img_descriptor& src, const img::img_transform_params& params) {
    scope s("transform_by_to_out");
    img_filter::transform::by_matrix::by_alg_options options;
    for (int i = 0; i < 9; ++i) {
        options.color_matrix[i] = params.color_matrix_is_float
                                      ? params.color_matrix.f[i]
                                      : static_cast<float>(params.color_matrix.q6[i]) / 64.f;
    }
    options.use_color_matrix = params.apply_color_matrix;
    options.contrast = static_cast<float>(params.contrast) / 256.f;
    options.brightness = static_cast<float>(params.brightness) / 256.f;
    options.saturation = params.saturation;
    options.hue = params.hue;
    options.gain[0] = options.gain[1] = options.gain[2] = 1.f;
    functions::transform_by_matrix_to_dst(state, dst, src, options);

    // Gamma is applied here only to the planar YUV destinations. The callers send any gamma other
    // than 1 through such an intermediate, so the lookup table runs on it before the final
    // conversion.
    if (params.gamma != 1.f && (dst.type == fourcc::YU8p || dst.type == fourcc::YUGp)) {
        functions::apply_lut(state, dst, state.get_lut_context(params.gamma));
    }
}

// Reads src and writes dst, so the callers pass two separate buffers.
void apply_sharpness_denoise(transform_state& state, const img::img_descriptor& dst,
                             const img::img_descriptor& src, int sharpness, int denoise) {
    scope s("apply_sharpness_denoise");
    functions::transform_sharpness_denoise(state, dst, src, sharpness, denoise);
}

// Converts the planar YUV intermediate into the final format; the result of transform_image is not
// used.
void transform_yuvXp_to_out(transform_state& state, const img::img_descriptor& dst,
                            const img::img_descriptor& src) {
    scope s("transform_yuvXp_to_out");
    (void)functions::transform_image(state, dst, src);
}

// Chooses one of three routes: the edge demosaic when nothing needs the matrix demosaic; the
// matrix demosaic straight into dst; or the matrix demosaic into YU8p scratch, an optional sharpen
// and denoise into a second buffer, then a conversion. With wb_done and tonemapping_done, deeper
// paths skip the stages they already ran.
void transform_bayer8_to_bgr_helper(transform_state& state, const img::img_descriptor& dst,
                                    const img::img_descriptor& src,
                                    img::img_transform_params& params, bool wb_done,
                                    bool tonemapping_done) {
    scope s("transform_bayer8_to_bgr_helper");

    // The "YV12" writers fill an "I420" image when its chroma planes are exchanged.
    img::img_descriptor dst_view = dst;
    // An I420 target is written as YV12 with the two chroma plane pointers exchanged, so the
    // caller's planes land where I420 expects them.
    if (dst.type == fourcc::I420) {
        dst_view.type = fourcc::YV12;
        std::swap(dst_view.planes[1], dst_view.planes[2]);
    }
    img::img_descriptor work = src;

    const bool sharpen = params.sharpness != 0 || params.denoise != 0;
    // Any adjustment the edge demosaic cannot make forces the matrix route. A YV12 view, which
    // includes the I420 case above, does too.
    const bool use_matrix = params.saturation != 1.f || params.contrast != 0 || params.hue != 0.f ||
                            sharpen || params.brightness != 0 || dst_view.type == fourcc::YV12 ||
                            params.gamma != 1.f || params.prefer_matrix_demosaic;
    // Sharpening and gamma both work on the YU8p intermediate, so either one needs the extra
    // stage.
    const bool via_yuv = use_matrix && (sharpen || params.gamma != 1.f);

    const bool tonemapping_due = params.tonemapping_enable && !tonemapping_done;
    auto wb = make_wb_request(params.whitebalance);
    // The gains were already applied to these samples upstream, so they must not be applied again.
    if (wb_done) {
        wb.apply = false;
    }

    // Gains that leave every sample as it is are no change: a read-only source is then read
    // where it is.
    bool wb_due = wb_changes_samples(work.type, wb);
    // The edge demosaic balances each line as it reads it, unless tone mapping needs the
    // balanced samples first: the source is then read once and neither copied nor changed.
    const bool wb_in_demosaic = wb_due && !use_matrix && !tonemapping_due &&
                                work.dim.cx <= img_filter::transform::by_edge::max_stack_wb_width;
    // In-line balancing is used only up to max_stack_wb_width; wider frames, or frames bound for
    // the matrix route or tone mapping, get a separate pass.
    if (wb_in_demosaic) {
        wb_due = false;
    }
    // A read-only source is copied only when a stage will change it. If white balance is due, the
    // copy carries it and clears wb_due, so the pass below is skipped.
    if ((work.flags & img::desc_flags::read_only) && (wb_due || tonemapping_due)) {
        const auto copy = state.alloc_scratch_img_descr(work.type, work.dim);
        copy_for_stages(state, copy, work, wb, wb_due);
        work = copy;
    }
    // Reached with wb_due still set only for writable sources or a plain copy; the samples are
    // balanced in place in work.
    if (wb_due) {
        functions::apply_whitebalance(state, work, wb);
    }
    // Tone mapping runs after white balance, on the same possibly copied samples.
    if (tonemapping_due) {
        apply_tonemapping(state, work, params);
    }

    // Edge route: float matrix entries are converted, and fixed-point ones are passed as they are.
    if (!use_matrix) {
        img_filter::transform::by_edge::options options{};
        for (int i = 0; i < 9; ++i) {
            options.color_matrix[i] = params.color_matrix_is_float
                                          ? edge_matrix_value(params.color_matrix.f[i])
                                          : params.color_matrix.q6[i];
        }
        options.use_color_matrix = params.apply_color_matrix;
        options.use_green_smoothing = params.sensor_fix;
        options.destination_cached = state.dst_cached;
        // The gain bytes go in r, gr, b, gb order, the same order wb_changes_samples checks.
        if (wb_in_demosaic) {
            using img_filter::whitebalance::to_gain_byte;
            options.use_whitebalance = true;
            options.wb_gains[0] = to_gain_byte(wb.r);
            options.wb_gains[1] = to_gain_byte(wb.gr);
            options.wb_gains[2] = to_gain_byte(wb.b);
            options.wb_gains[3] = to_gain_byte(wb.gb);
        }
        functions::transform_by_edge_to_dst(state, dst_view, work, options);
    } else if (!via_yuv) {
        transform_by_to_out(state, dst_view, work, params);
    } else {
        // Both YU8p buffers use the destination size; bayer8_to_bgr_scratch reserves room for the
        // two of them.
        auto yuv = state.alloc_scratch_img_descr(fourcc::YU8p, dst.dim);
        transform_by_to_out(state, yuv, work, params);
        if (sharpen) {
            const auto sharpened = state.alloc_scratch_img_descr(fourcc::YU8p, dst.dim);
            apply_sharpness_denoise(state, sharpened, yuv, params.sharpness, params.denoise);
            yuv = sharpened;
        }
        // Writes through dst_view, so the I420 plane swap holds on this route too.
        transform_yuvXp_to_out(state, dst_view, yuv);
    }
}

// Public entry point: no white balance or tone mapping has been done yet.
void transform_bayer8_to_bgr(transform_state& state, const img::img_descriptor& dst,
                             const img::img_descriptor& src, img::img_transform_params& params) {
    transform_bayer8_to_bgr_helper(state, dst, src, params, false, false);
}

// Negative dimensions count as zero, so a cx of -5 yields 0 instead of a huge size_t product.
std::size_t pixel_count(const img::img_type& t) noexcept {
    return static_cast<std::size_t>(std::max(t.dim.cx, 0)) *
           static_cast<std::size_t>(std::max(t.dim.cy, 0));
}

std::size_t tonemapping_scratch(const img::img_type& t) {
    return static_cast<std::size_t>(img_filter::tonemapping::get_scratch_space_size(t));
}

// The budget is tone mapping scratch, two YU8p images of 3 bytes a pixel, plus the source length
// for a copy of a read-only source. For a 640x480 target that is 921600 bytes per YUV image,
// 1843200 for both, plus the rest.
std::size_t bayer8_to_bgr_scratch(const img::img_type& dst, const img::img_type& src) {
    const std::size_t yuv8_planar = 3 * pixel_count(dst);
    return tonemapping_scratch(dst) + 2 * yuv8_planar + src.buffer_length;
}

} // namespace transform_helper

namespace {

using namespace transform_helper;

// Marks all seven parameter groups as supported.
img::transform_params_support flags_0_to_6() noexcept {
    img::transform_params_support s;
    s.color_matrix = s.whitebalance = s.saturation_hue = s.brightness_contrast = true;
    s.sharpness_denoise = s.gamma = s.tonemapping = true;
    return s;
}

// Paths with this set honour white balance alone; every other parameter group is unsupported.
img::transform_params_support whitebalance_only() noexcept {
    img::transform_params_support s;
    s.whitebalance = true;
    return s;
}

// Converts first, then balances dst in place when the result is a Bayer format, with the gains
// clamped by make_wb_request.
void transform_fcc10or12_to_fcc8or16(transform_state& state, const img::img_descriptor& dst,
                                     const img::img_descriptor& src,
                                     img::img_transform_params& params) {
    (void)functions::transform_image(state, dst, src);
    if (params.whitebalance.apply && is_wb_format(dst.type)) {
        functions::apply_whitebalance(state, dst, make_wb_request(params.whitebalance));
    }
}

// 8- and 16-bit Bayer sources are copied unchanged into dst relabelled with the source type. Other
// sources are converted into the 16-bit format with the same colour order. Either way, the balance
// is applied to dst itself, so no scratch is needed.
void transform_byXX_to_raw(transform_state& state, const img::img_descriptor& dst,
                           const img::img_descriptor& src, img::img_transform_params& params) {
    scope s("transform_byXX_to_raw");
    const auto wb = make_wb_request(params.whitebalance);
    img::img_descriptor view = dst;
    if (img::is_bayer8(src.type) || img::is_bayer16(src.type)) {
        view.type = src.type;
        img::memcpy_image(view, src);
    } else {
        view.type = bayer16_twin(src.type);
        (void)functions::transform_image(state, view, src);
    }
    if (wb.apply && is_wb_format(view.type)) {
        functions::apply_whitebalance(state, view, wb);
    }
}

// Two scratch areas rotate their roles. After a conversion or copy into area_a, the swaps make the
// first YUV output go to area_b. The sharpened output may then reuse area_a, because the Bayer
// samples are no longer read by then.
void transform_by10or12or16_to_bgra64(transform_state& state, const img::img_descriptor& dst,
                                      const img::img_descriptor& src,
                                      img::img_transform_params& params) {
    scope s("transform_by10or12or16_to_bgra64");
    const bool sharpen = params.sharpness != 0 || params.denoise != 0;
    const bool via_yuv = sharpen || params.gamma != 1.f;

    const auto area_bytes = img::calc_img_size(fourcc::YUGp, src.dim);
    void* area_a = state.alloc_scratch_ptr(area_bytes);
    void* area_b = state.alloc_scratch_ptr(area_bytes);
    const auto wb = make_wb_request(params.whitebalance);

    img::img_descriptor work = src;
    void* first_yuv = area_a;
    void* second_yuv = area_b;
    // Checked against the 16-bit twin, since that is the type work will have.
    bool wb_due = wb_changes_samples(bayer16_twin(src.type), wb);
    // The conversion already writes a new buffer, so the read-only flag only matters for sources
    // that are 16-bit already.
    if (!img::is_bayer16(src.type)) {
        work = img::make_img_desc_from_linear_memory(
            img::make_img_type(bayer16_twin(src.type), src.dim), area_a);
        (void)functions::transform_image(state, work, src);
        std::swap(first_yuv, second_yuv);
    } else if ((src.flags & img::desc_flags::read_only) && (wb_due || params.tonemapping_enable)) {
        // Copied only when a stage below changes it.
        work = img::make_img_desc_from_linear_memory(img::make_img_type(src.type, src.dim), area_a);
        copy_for_stages(state, work, src, wb, wb_due);
        std::swap(first_yuv, second_yuv);
    }

    if (wb_due) {
        functions::apply_whitebalance(state, work, wb);
    }
    // apply_tonemapping checks tonemapping_enable itself.
    apply_tonemapping(state, work, params);

    // Without sharpening or gamma, the matrix demosaic writes straight into dst and no YUV area is
    // used.
    if (!via_yuv) {
        transform_by_to_out(state, dst, work, params);
        return;
    }
    const auto yuv_type = img::make_img_type(fourcc::YUGp, dst.dim);
    auto yuv = img::make_img_desc_from_linear_memory(yuv_type, first_yuv);
    transform_by_to_out(state, yuv, work, params);
    if (sharpen) {
        const auto sharpened = img::make_img_desc_from_linear_memory(yuv_type, second_yuv);
        apply_sharpness_denoise(state, sharpened, yuv, params.sharpness, params.denoise);
        yuv = sharpened;
    }
    transform_yuvXp_to_out(state, dst, yuv);
}

// Reduces to 8-bit Bayer in the same colour order, trying to balance during the reduction. The
// return value of transform_image says whether that happened; if not, a plain reduction runs and
// the 8-bit helper balances later. Tone mapping then works on the 8-bit samples.
void transform_by10or12or16_to_bgra32(transform_state& state, const img::img_descriptor& dst,
                                      const img::img_descriptor& src,
                                      img::img_transform_params& params) {
    scope s("transform_by10or12or16_to_bgra32");
    const auto reduced = state.alloc_scratch_img_descr(bayer8_twin(src.type), src.dim);
    bool wb_done = false;
    if (params.whitebalance.apply) {
        img_filter::filter_params fp{make_wb_request(params.whitebalance), nullptr};
        wb_done = functions::transform_image(state, reduced, src, fp);
    }
    if (!wb_done) {
        (void)functions::transform_image(state, reduced, src);
    }
    transform_bayer8_to_bgr_helper(state, dst, reduced, params, wb_done, false);
}

} // namespace

// Each info entry pairs the path function with the parameters it honours and the scratch bytes it
// needs.
impl::pipe_info transform_by8_to_bgr_info(const img::img_type& dst, const img::img_type& src) {
    return {&transform_helper::transform_bayer8_to_bgr, flags_0_to_6(),
            bayer8_to_bgr_scratch(dst, src)};
}

// Needs no scratch, since the conversion and the balance both write to dst.
impl::pipe_info transform_fcc10or12_to_fcc8or16_info(const img::img_type&, const img::img_type&) {
    return {&transform_fcc10or12_to_fcc8or16, whitebalance_only(), 0};
}

// Needs no scratch; all work happens in dst.
impl::pipe_info transform_byXX_to_raw_info(const img::img_type&, const img::img_type&) {
    return {&transform_byXX_to_raw, whitebalance_only(), 0};
}

impl::pipe_info transform_by10or12or16_to_bgra64_info(const img::img_type& dst,
                                                      const img::img_type&) {
    // Two "YUGp" areas of 6 bytes a pixel: a 16-bit copy of the source, then the matrix
    // demosaic's output and its sharpened twin take turns in them.
    const std::size_t yuv16_planar = 6 * pixel_count(dst);
    // For a 1920x1080 target, each area is 6 * 2073600 = 12441600 bytes, doubled, plus the tone
    // mapping scratch.
    return {&transform_by10or12or16_to_bgra64, flags_0_to_6(),
            tonemapping_scratch(dst) + 2 * yuv16_planar};
}

impl::pipe_info transform_by10or12or16_to_bgra32_info(const img::img_type& dst,
                                                      const img::img_type& src) {
    // The source reduced to 8-bit Bayer (a byte a pixel), then the 8-bit path's own scratch.
    const std::size_t bayer8 = pixel_count(dst);
    // Adds one byte a pixel for the reduced image on top of the 8-bit path's budget; a 640x480
    // target adds 307200 bytes.
    return {&transform_by10or12or16_to_bgra32, flags_0_to_6(),
            bayer8_to_bgr_scratch(dst, src) + bayer8};
}

} // namespace img_pipe
