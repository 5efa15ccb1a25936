// The stage functions the transform paths call: each finds its kernel, opens a profiler scope,
// orients the destination and runs the kernel once or in slices on the work pool.

#include "img_pipe/stage_functions.h"

#include "img/img_helper.h"
#include "img/scope_profiler.h"
#include "img_filter/lut/lut.h"
#include "img_filter/rle/rle_compressed.h"
#include "img_pipe/demosaic_sizes.h"
#include "img_pipe/transform_state.h"

#include <string>

namespace parallel_varni {

// The per-slice job of a stage: refers to a callable on the stage's stack and applies it to
// each destination slice and the matching source slice.
template <class Fn>
class func_instance final : public func_caller {
public:
    // Only a reference to fn is kept, so the instance must not outlive the callable; run_sliced
    // keeps both on its stack until queue_and_wait returns.
    explicit func_instance(Fn& fn) noexcept : fn_(fn) {}
    void call(const img::img_descriptor& dst, const img::img_descriptor& src) override {
        fn_(dst, src);
    }

private:
    Fn& fn_;
};

} // namespace parallel_varni

namespace img_pipe::functions {

namespace {

using scope = scope_profiler::scope;

img::img_type type_of(const img::img_descriptor& image) noexcept {
    return img::make_img_type(image.type, image.dim);
}

img::img_descriptor oriented_dst(const img::img_descriptor& dst,
                                 const img::img_descriptor& src) noexcept {
    // A destination already marked as oriented is used as given, never flipped twice.
    if (dst.flags & img::desc_flags::orientation_handled) {
        return dst;
    }
    return flip_img_in_dst_if_needed(dst, src);
}

// Runs fn(dst, src) in slices on the work pool when the state allows it, else once.
template <class Fn>
void run_sliced(transform_state& state, const img::img_descriptor& dst,
                const img::img_descriptor& src, Fn fn) {
    // The pool gets the whole pair and calls the job once per slice. The call waits, so the job
    // and its captured references stay alive until every slice is done.
    if (state.can_parallize()) {
        parallel_varni::func_instance<Fn> caller(fn);
        state.queue_and_wait(caller, dst, src);
    } else {
        // Without a pool, the function is called once with the complete images.
        fn(dst, src);
    }
}

// A demosaic of the oriented destination view from src, whatever their size: the even core by
// the kernel find() gives for it (in slices), its odd last column and line from their neighbours;
// a frame whose core no kernel serves in small mirrored tiles (see demosaic_sizes.h).
// run(kernel, dst, src) calls a kernel.
template <class Find, class Run>
void demosaic_any_size(transform_state& state, const img::img_descriptor& view,
                       const img::img_descriptor& src, Find find, Run run) {
    namespace ds = demosaic_sizes;
    // The kernel for d and s in slices; false when there is none for them.
    const auto sliced = [&](const img::img_descriptor& d, const img::img_descriptor& s) {
        auto kernel = find(type_of(d), type_of(s));
        if (kernel == nullptr) {
            return false;
        }
        run_sliced(state, d, s, [&](const img::img_descriptor& dd, const img::img_descriptor& ss) {
            run(kernel, dd, ss);
        });
        return true;
    };
    // With different sizes, the kernel is only tried once on the full images. If none is found,
    // nothing is written.
    if (view.dim != src.dim) {
        sliced(view, src); // no kernel serves different sizes; the getters say so
        return;
    }
    const auto core_src = ds::even_core(src);
    // For example, a 1001x751 frame has a 1000x750 core. After the kernel fills the core, the last
    // column and line are filled from their neighbours. An empty core, or one with no kernel,
    // falls through to the tiles.
    if (core_src.dim.cx > 0 && core_src.dim.cy > 0 && sliced(ds::even_core(view), core_src)) {
        ds::extend_from_core(view, core_src.dim);
        return;
    }
    ds::tile_walk tiles(view, src);
    // If the tiles cannot be set up, or no kernel serves the tile formats, the function returns
    // without writing the destination.
    if (!tiles.valid()) {
        return;
    }
    auto kernel = find(tiles.tile_dst_type(), tiles.tile_src_type());
    if (kernel == nullptr) {
        return;
    }
    // The tiles run one after another, not in slices, and each result is stored before the next
    // tile is read.
    while (tiles.next()) {
        run(kernel, tiles.tile_dst(), tiles.tile_src());
        tiles.store();
    }
}

// Scope of a conversion stage, named after its formats; the name is built only when the
// thread has a profiler.
class transform_image_scope {
public:
    transform_image_scope(const char* prefix, const img::img_descriptor& dst,
                          const img::img_descriptor& src) {
        // Without a profiler for this thread, no name string is built and the destructor pops
        // nothing.
        if (auto* p = scope_profiler::detail::get_instance()) {
            const std::string name =
                prefix + img::fcc_to_string(src.type) + " -> " + img::fcc_to_string(dst.type);
            handle_ = scope_profiler::detail::push_threaded_entry(*p, name);
        }
    }
    ~transform_image_scope() {
        if (handle_ != nullptr) {
            scope_profiler::detail::pop_threaded_entry(handle_);
        }
    }
    // Copying is disabled, so each pushed entry is popped exactly once.
    transform_image_scope(const transform_image_scope&) = delete;
    transform_image_scope& operator=(const transform_image_scope&) = delete;

private:
    void* handle_ = nullptr;
};

} // namespace

img::img_descriptor flip_img_in_dst_if_needed(const img::img_descriptor& dst,
                                              const img::img_descriptor& src) noexcept {
    // The planes are flipped only when exactly one of the two formats is RGB; when both are RGB or
    // neither is, dst is returned unchanged.
    if (img::is_rgb_format(dst.type) == img::is_rgb_format(src.type)) {
        return dst;
    }
    img::img_descriptor view = dst;
    // With zero height, no plane pointers are moved, but the view is still marked as oriented.
    if (dst.dim.cy > 0) {
        const auto layout = img::get_plane_layout(dst.type);
        for (int i = 0; i < img::get_plane_count(dst.type); ++i) {
            // The line count is taken per plane from the layout, because planes may have fewer
            // lines than the image.
            const auto lines = img::calc_plane_lines(layout[i], dst.dim.cy);
            if (lines > 0) {
                view.planes[i].data = img::line_ptr(dst.planes[i], lines - 1);
            }
            view.planes[i].pitch = -dst.planes[i].pitch;
        }
    }
    view.flags |= img::desc_flags::orientation_handled;
    return view;
}

img_filter::transform::by_matrix::by_alg_options default_by_matrix_options() noexcept {
    img_filter::transform::by_matrix::by_alg_options options;
    constexpr float d = 1.40625f;
    constexpr float o = -0.203125f;
    // Each row sums to 1 (1.40625 - 2 * 0.203125), so grey input stays grey. With use_color_matrix
    // false, the matrix is stored but not switched on.
    const float m[9] = {d, o, o, o, d, o, o, o, d};
    for (int i = 0; i < 9; ++i) {
        options.color_matrix[i] = m[i];
    }
    options.use_color_matrix = false;
    // Contrast, brightness and hue are 0, saturation is 1 and all three gains are 1, so the kernel
    // applies no colour changes beyond the demosaic itself.
    options.contrast = 0.f;
    options.brightness = 0.f;
    options.saturation = 1.f;
    options.hue = 0.f;
    options.gain[0] = options.gain[1] = options.gain[2] = 1.f;
    return options;
}

void transform_by_matrix_to_dst(transform_state& state, const img::img_descriptor& dst,
                                img::img_descriptor src,
                                const img_filter::transform::by_matrix::by_alg_options& options) {
    scope s("transform_by_matrix_to_dst");
    // The destination is oriented against the Bayer source before sizing and tiling, so the
    // flipped view is the one that gets demosaiced.
    demosaic_any_size(
        state, oriented_dst(dst, src), src,
        [&state](const img::img_type& d, const img::img_type& s) {
            return state.find_kernel<kernel_step::transform_bayer_to_dst>(d, s);
        },
        [&options](auto kernel, const img::img_descriptor& d, const img::img_descriptor& s) {
            kernel(d, s, options);
        });
}

void transform_by_matrix_to_dst(transform_state& state, const img::img_descriptor& dst,
                                img::img_descriptor src) {
    const auto options = default_by_matrix_options();
    transform_by_matrix_to_dst(state, dst, src, options);
}

void transform_by_edge_to_dst(transform_state& state, const img::img_descriptor& dst,
                              img::img_descriptor src,
                              const img_filter::transform::by_edge::options& options) {
    scope s("transform_by_edge_to_dst");
    demosaic_any_size(
        state, oriented_dst(dst, src), src,
        [&state](const img::img_type& d, const img::img_type& s) {
            return state.find_kernel<kernel_step::transform_by8_to_dst>(d, s);
        },
        [&options](auto kernel, const img::img_descriptor& d, const img::img_descriptor& s) {
            kernel(d, s, options);
        });
}

void transform_sharpness_denoise(transform_state& state, const img::img_descriptor& dst,
                                 img::img_descriptor src, int sharpness, int denoise) {
    scope s("transform_sharpness_denoise");
    // The destination is not oriented here: the sharpen kernels write in the same line order as
    // their source.
    auto kernel = state.find_kernel<kernel_step::sharpness_denoise>(type_of(dst), type_of(src));
    if (kernel == nullptr) {
        return;
    }
    auto fn = [kernel, sharpness, denoise](const img::img_descriptor& d,
                                           const img::img_descriptor& s) {
        kernel(d, s, sharpness, denoise);
    };
    run_sliced(state, dst, src, fn);
}

bool transform_image(transform_state& state, const img::img_descriptor& dst,
                     img::img_descriptor src) {
    transform_image_scope s("transform_image ", dst, src);
    const auto view = oriented_dst(dst, src);
    // The lookup uses the view's type and size, which match dst's; only the plane pointers and
    // pitches may differ.
    auto kernel = state.find_kernel<kernel_step::image_transform>(type_of(view), type_of(src));
    if (kernel == nullptr) {
        // Without a kernel for the pair, false is returned and dst stays unwritten. Callers that
        // cast the result to void skip the step silently.
        return false;
    }
    auto fn = [kernel](const img::img_descriptor& d, const img::img_descriptor& s) {
        kernel(d, s);
    };
    run_sliced(state, view, src, fn);
    return true;
}

bool transform_image(transform_state& state, const img::img_descriptor& dst,
                     const img::img_descriptor& src, img_filter::filter_params& params) {
    transform_image_scope s("transform_image+params ", dst, src);
    const auto view = oriented_dst(dst, src);
    auto kernel =
        state.find_kernel<kernel_step::image_transform_param>(type_of(view), type_of(src));
    if (kernel == nullptr) {
        return false;
    }
    // Every slice receives the same params object by reference.
    auto fn = [kernel, &params](const img::img_descriptor& d, const img::img_descriptor& s) {
        kernel(d, s, params);
    };
    run_sliced(state, view, src, fn);
    return true;
}

void apply_tonemapping(transform_state& state, img::img_descriptor image,
                       const img_filter::tonemapping::tonemapping_factors& factors,
                       img_filter::tonemapping::detail::pow_lookup_table& table, void* scratch,
                       int scratch_bytes) {
    scope s("apply_tonemapping");
    auto kernel = state.find_kernel<kernel_step::tonemapping_function>(type_of(image));
    if (kernel == nullptr) {
        return;
    }
    // Tone mapping runs once over the whole image, not in slices, with all of the given scratch.
    // The byte count is widened to the kernel's 64-bit size.
    kernel(image, factors, table, scratch, static_cast<std::uint64_t>(scratch_bytes));
}

void apply_k7m2_pixelfix(transform_state& state, const img::img_descriptor& image, void* scratch,
                         std::uint64_t scratch_bytes) {
    scope s("apply_k7m2_pixelfix");
    auto kernel = state.find_kernel<kernel_step::k7m2_apply>(type_of(image));
    if (kernel == nullptr) {
        return;
    }
    // Pixel fix also runs once over the whole image, using the caller's scratch.
    kernel(image, scratch, scratch_bytes);
}

void apply_2x2_smooth_y8(transform_state& state, img::img_descriptor image) {
    scope s("apply_2x2_smooth_y8");
    auto kernel = state.find_kernel<kernel_step::apply_2x2_smooth_y8>(type_of(image));
    if (kernel == nullptr) {
        return;
    }
    kernel(image);
}

// The white-balance kernel works sample by sample, and slices start on even lines, so every
// slice keeps the image's colour order: it runs in slices like the demosaics.
void apply_whitebalance(transform_state& state, const img::img_descriptor& image,
                        const img::whitebalance_params& wb) {
    scope s("apply_whitebalance");
    auto kernel = state.find_kernel<kernel_step::apply_wb>(type_of(image));
    if (kernel == nullptr) {
        return;
    }
    // The source slice is ignored: the image is passed as both destination and source, and each
    // slice is balanced in place.
    auto fn = [kernel, &wb](const img::img_descriptor& d, const img::img_descriptor&) {
        kernel(d, wb);
    };
    run_sliced(state, image, image, fn);
}

void copy_and_apply_whitebalance(transform_state& state, const img::img_descriptor& dst,
                                 const img::img_descriptor& src,
                                 const img::whitebalance_params& wb) {
    scope s("apply_whitebalance");
    auto kernel = state.find_kernel<kernel_step::apply_wb>(type_of(dst));
    // Each slice is balanced right after its copy, while it is still in the cache.
    auto fn = [kernel, &wb](const img::img_descriptor& d, const img::img_descriptor& from) {
        img::memcpy_image(d, from);
        // Without a white-balance kernel, the slices are still copied, so dst always receives the
        // source.
        if (kernel != nullptr) {
            kernel(d, wb);
        }
    };
    run_sliced(state, dst, src, fn);
}

void apply_brightness_contrast_params(transform_state& state, const img::img_descriptor& image,
                                      float brightness, float contrast) {
    scope s("apply_brightness_contrast_params");
    auto kernel = state.find_kernel<kernel_step::apply_y_params>(type_of(image));
    if (kernel == nullptr) {
        return;
    }
    // A single call over the whole image; nothing here is sliced.
    kernel(image, brightness, contrast);
}

void apply_saturation_hue_params(transform_state& state, const img::img_descriptor& image,
                                 float saturation, float hue) {
    scope s("apply_saturation_hue_params");
    auto kernel = state.find_kernel<kernel_step::apply_uv_params>(type_of(image));
    if (kernel == nullptr) {
        return;
    }
    kernel(image, saturation, hue);
}

void transform_pol_fmt_to_visualization(transform_state& state, const img::img_descriptor& dst,
                                        img::img_descriptor src,
                                        img::polarization_visualization mode) {
    scope s("transform_pol_fmt_to_visualization");
    // The kernel is chosen by both formats, so the same mode can render into different destination
    // types.
    auto kernel = state.find_kernel<kernel_step::transform_vis>(type_of(dst), type_of(src));
    if (kernel == nullptr) {
        return;
    }
    kernel(dst, src, mode);
}

void transform_pol_accu_adi_rgb(transform_state& state, const img::img_descriptor& dst,
                                img::img_descriptor first, img::img_descriptor second,
                                img::img_descriptor third) {
    scope s("transform_pol_accu_adi_rgb");
    auto kernel = state.find_kernel<kernel_step::transform_pol_accu>(type_of(dst));
    if (kernel == nullptr) {
        return;
    }
    kernel(dst, first, second, third);
}

void transform_pwl_fccfloat_to_fcc8(transform_state& state, const img::img_descriptor& dst,
                                    img::img_descriptor src,
                                    const img::pwl_transform_params& params) {
    scope s("transform_pwl_fccfloat_to_fcc8");
    auto kernel =
        state.find_kernel<kernel_step::transform_fccfloat_to_fcc8>(type_of(dst), type_of(src));
    if (kernel == nullptr) {
        return;
    }
    kernel(dst, src, params);
}

void apply_lut(transform_state&, const img::img_descriptor& image,
               const img::single_channel_lut& lut) {
    scope s("apply_lut");
    // No kernel lookup is made; the LUT library handles the image directly, and the state is not
    // used.
    img_filter::lut::apply_lut(image, lut);
}

void unpack_rle_compressed(transform_state&, const img::img_descriptor& dst,
                           img::img_descriptor src) {
    scope s("unpack_rle_compressed");
    (void)img_filter::rle_compressed::unpack(dst, src);
}

} // namespace img_pipe::functions
