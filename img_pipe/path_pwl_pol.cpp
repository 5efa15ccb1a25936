// PWL (companded HDR Bayer) and polarization paths.

#include "img/img_helper.h"
#include "img/pixel_types.h"
#include "img/scope_profiler.h"
#include "img_pipe/demosaic_sizes.h"
#include "img_pipe/stage_functions.h"
#include "img_pipe/text_overlay.h"
#include "img_pipe/transform_paths.h"

#include <algorithm>
#include <cstring>

namespace img_pipe {

using img::fourcc;
using scope = scope_profiler::scope;

namespace transform_helper {

namespace {

// A single-plane view of plane p of a planar image.
img::img_descriptor plane_view(const img::img_descriptor& planar, int p, fourcc fcc) noexcept {
    // The view shares the plane's memory; nothing is copied. Writing through it changes the planar
    // image.
    img::img_descriptor view;
    view.type = fcc;
    view.dim = planar.dim;
    // The length is computed in 64 bits and stored in 32. For example, a pitch of 2048 and 1024
    // lines gives 2,097,152.
    view.buffer_length =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(planar.planes[p].pitch) *
                                   static_cast<std::int64_t>(planar.dim.cy));
    // Zero flags mean the view is neither read-only nor marked as oriented, so the next stage may
    // still flip its destination.
    view.flags = 0;
    view.planes[0] = planar.planes[p];
    return view;
}

// Takes its argument by value and changes only the format code, so the same pixel buffer is read
// under another format.
img::img_descriptor relabelled(img::img_descriptor image, fourcc fcc) noexcept {
    image.type = fcc;
    return image;
}

} // namespace

adi_plane_views transform_polarization_bayerXX_to_ADI_planes(transform_state& state,
                                                             const img::img_descriptor& src) {
    scope s("transform_polarization_bayerXX_to_ADI_planes");
    // P280 is the 8-bit source; every other source gets the 16-bit planar and view formats.
    const bool bits8 = src.type == fourcc::P280;
    // Each output pixel stands for one 2x2 polarizer cell, so both dimensions are halved with
    // truncation. For example, 1441x1081 gives 720x540.
    const img::dim half{src.dim.cx / 2, src.dim.cy / 2};
    const auto planar = state.alloc_scratch_img_descr(bits8 ? fourcc::ADp1 : fourcc::ADp2, half);
    (void)functions::transform_image(state, planar, src);
    const fourcc mono = bits8 ? fourcc::Y800 : fourcc::Y16;
    const fourcc bayer = bits8 ? fourcc::BA81 : fourcc::BG16;
    // Planes 0 and 3 are returned as mono views and planes 1 and 2 as Bayer views. All four point
    // into the scratch image allocated above, so they are valid only as long as that scratch is.
    return {{plane_view(planar, 0, mono), plane_view(planar, 1, bayer),
             plane_view(planar, 2, bayer), plane_view(planar, 3, mono)}};
}

} // namespace transform_helper

namespace {

using namespace transform_helper;

void transform_pwl_to_float_image(transform_state& state, const img::img_descriptor& dst,
                                  const img::img_descriptor& src,
                                  img::img_transform_params& params) {
    scope s("transform_pwl_to_float_image");
    // The second filter parameter is null on this route; only the white-balance request goes to
    // the kernel.
    img_filter::filter_params fp{make_wb_request(params.whitebalance), nullptr};
    (void)functions::transform_image(state, dst, src, fp);
}

void transform_pwl_bayer_to_x(transform_state& state, const img::img_descriptor& dst,
                              const img::img_descriptor& src, img::img_transform_params& params) {
    scope s("transform_pwl_bayer_to_x");
    const auto wb = make_wb_request(params.whitebalance);
    // The HDR gain is clamped to [0, 120] dB before it reaches the piecewise-linear mapping.
    const img::pwl_transform_params pwl{std::clamp(params.hdr_gain_db, 0.f, 120.f)};
    const auto bayer8 = state.alloc_scratch_img_descr(fourcc::RGGB, src.dim);

    if (params.tonemapping_enable) {
        const auto fimage = state.alloc_scratch_img_descr(fourcc::RGf0, src.dim);
        img_filter::filter_params fp{wb, nullptr};
        // If no kernel converts the source to float Bayer, the function returns and dst is left
        // unwritten. The same holds for the 8-bit conversion below.
        if (!functions::transform_image(state, fimage, src, fp)) {
            return;
        }
        apply_tonemapping(state, fimage, params);
        // The tone mapping has set the range: the HDR gain is not applied on this route.
        functions::transform_pwl_fccfloat_to_fcc8(state, bayer8, fimage,
                                                  img::pwl_transform_params{0.f});
    } else {
        // Without tone mapping, the source goes straight to 8-bit Bayer through a map that the
        // state rebuilds from the gain and white balance.
        img_filter::filter_params fp{wb, state.update_pwl12_to_fcc8_wb_map_data(pwl, wb)};
        if (!functions::transform_image(state, bayer8, src, fp)) {
            return;
        }
    }
    // Both routes meet here: the 8-bit Bayer frame goes through the regular demosaic and colour
    // path into dst.
    transform_bayer8_to_bgr_helper(state, dst, bayer8, params, true, true);
}

// Colour angle/degree/intensity image from a colour polarization source.
void transform_polarization_bayerXX_to_ADI_rgb(transform_state& state,
                                               const img::img_descriptor& dst,
                                               const img::img_descriptor& src) {
    scope s("transform_polarization_bayerXX_to_ADI_rgb");
    // The intermediate colour format follows the source depth: BGR4 for the 8-bit P280 and RGB6
    // otherwise.
    const fourcc inter = src.type == fourcc::P280 ? fourcc::BGR4 : fourcc::RGB6;
    const auto views = transform_polarization_bayerXX_to_ADI_planes(state, src);
    auto first = state.alloc_scratch_img_descr(inter, dst.dim);
    auto second = state.alloc_scratch_img_descr(inter, dst.dim);
    // Marking both intermediates as already oriented stops the demosaic from flipping them, so
    // they stay line-aligned with the plane views they are combined with.
    first.flags |= img::desc_flags::orientation_handled;
    second.flags |= img::desc_flags::orientation_handled;
    functions::transform_by_matrix_to_dst(state, first, views.view[1]);
    functions::transform_by_matrix_to_dst(state, second, views.view[2]);
    // The kernel is found by dst's type alone. It combines mono plane 0 with the two demosaiced
    // Bayer planes.
    functions::transform_pol_accu_adi_rgb(state, dst, views.view[0], first, second);
}

void draw_color_notice(const img::img_descriptor& dst) {
    static constexpr char text[] = "Not intended for Color cameras";
    // The length passed is sizeof(text) - 1, which leaves out the terminating null character.
    img_lib::overlay::render_text(dst, img::point{-1, -1}, 3, text, sizeof(text) - 1,
                                  img::pixel_type::R8G8B8A8{255, 255, 255, 255},
                                  img::pixel_type::R8G8B8A8{255, 0, 0, 255});
}

void visualize_polarization(transform_state& state, const img::img_descriptor& dst,
                            const img::img_descriptor& src, int mode) {
    using vis = img::polarization_visualization;
    const bool color = src.type == fourcc::P280;
    // Every mode up to 1, including negative values, shows a single plane: plane 1 for mode 1,
    // plane 2 for any other value in this range. Colour sources are demosaiced; mono sources are
    // split into planes and converted.
    if (mode <= 1) {
        if (color) {
            const auto views = transform_polarization_bayerXX_to_ADI_planes(state, src);
            functions::transform_by_matrix_to_dst(state, dst, views.view[mode == 1 ? 1 : 2]);
        } else {
            // The mono route allocates its planar image at dst's size, not at half the source
            // size.
            const auto planar = state.alloc_scratch_img_descr(fourcc::ADp1, dst.dim);
            (void)functions::transform_image(state, planar, src);
            img::img_descriptor view;
            view.type = fourcc::Y800;
            view.dim = planar.dim;
            const int p = mode == 1 ? 1 : 2;
            view.buffer_length = static_cast<std::uint32_t>(
                static_cast<std::int64_t>(planar.planes[p].pitch) * planar.dim.cy);
            view.planes[0] = planar.planes[p];
            (void)functions::transform_image(state, dst, view);
        }
        return;
    }
    if (mode == 2) {
        const auto adi = state.alloc_scratch_img_descr(fourcc::ADI1, dst.dim);
        functions::transform_pol_fmt_to_visualization(state, adi, src,
                                                      vis::angle_of_linear_polarization);
        (void)functions::transform_image(state, dst, relabelled(adi, fourcc::HSV4));
        return;
    }
    if (mode == 3) {
        const auto minimum = state.alloc_scratch_img_descr(fourcc::Y800, dst.dim);
        functions::transform_pol_fmt_to_visualization(state, minimum, src, vis::minimum);
        if (color) {
            functions::transform_by_matrix_to_dst(state, dst, relabelled(minimum, fourcc::BA81));
        } else {
            (void)functions::transform_image(state, dst, minimum);
        }
        return;
    }
    if (mode == 4) {
        const auto adi = state.alloc_scratch_img_descr(fourcc::ADI1, dst.dim);
        (void)functions::transform_image(state, adi, color ? relabelled(src, fourcc::P180) : src);
        const auto reduced = state.alloc_scratch_img_descr(fourcc::Y800, dst.dim);
        functions::transform_pol_fmt_to_visualization(state, reduced, adi, vis::reduced_reflection);
        if (color) {
            functions::transform_by_matrix_to_dst(state, dst, relabelled(reduced, fourcc::BA81));
        } else {
            (void)functions::transform_image(state, dst, reduced);
        }
        return;
    }
    // Modes above 4 have no colour rendering, so colour sources get a text notice drawn into dst
    // instead.
    if (color) {
        draw_color_notice(dst);
        return;
    }
    // For mono sources, modes above 4 show the full angle/degree/intensity image, read as HSV.
    const auto adi = state.alloc_scratch_img_descr(fourcc::ADI1, dst.dim);
    (void)functions::transform_image(state, adi, src);
    (void)functions::transform_image(state, dst, relabelled(adi, fourcc::HSV4));
}

bool is_packed_polarization(fourcc fcc) noexcept {
    // The four packed 12-bit polarization codes: P1C* are mono and P2C* are colour, as the unpack
    // step below relabels them.
    return fcc == fourcc::P1CP || fcc == fourcc::P2CP || fcc == fourcc::P1Cp || fcc == fourcc::P2Cp;
}

// The packed 12-bit polarization codes unpack as the mono packed layout of the same kind.
fourcc packed_mono_layout(fourcc fcc) noexcept {
    return (fcc == fourcc::P1Cp || fcc == fourcc::P2Cp) ? fourcc::Y12p : fourcc::Y12P;
}

void copy_raw_bytes(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    // Both format codes are replaced by none before the copy, so the bytes move unchanged whatever
    // the formats say.
    impl::copy_without_path(relabelled(dst, fourcc::none), relabelled(src, fourcc::none));
}

void transform_polarization_img_to_XX(transform_state& state, const img::img_descriptor& dst,
                                      const img::img_descriptor& src,
                                      img::img_transform_params& params) {
    scope s("transform_polarization_img_to_XX");
    const fourcc sf = src.type;
    const fourcc df = dst.type;
    // RAW1 takes the 8-bit sources and RAW2 the 16-bit ones as a byte-for-byte copy.
    if ((df == fourcc::RAW1 && (sf == fourcc::P180 || sf == fourcc::P280)) ||
        (df == fourcc::RAW2 && (sf == fourcc::P116 || sf == fourcc::P216))) {
        copy_raw_bytes(dst, src);
        return;
    }
    // For RAW2, packed sources are only unpacked, read as the mono packed layout. The pixels stay
    // in sensor order.
    if (df == fourcc::RAW2 && is_packed_polarization(sf)) {
        (void)functions::transform_image(state, dst, relabelled(src, packed_mono_layout(sf)));
        return;
    }
    // Every output pixel is one 2x2 cell of polarizers, and the kernels take whole cells only: of
    // a source of odd width or height, the last column or line belongs to no cell of the output.
    const img::img_descriptor cells = demosaic_sizes::even_core(src);
    // The BGR4 visualizations exist only for the 8-bit sources and receive the even core, not the
    // full frame.
    if (df == fourcc::BGR4 && (sf == fourcc::P180 || sf == fourcc::P280)) {
        visualize_polarization(state, dst, cells, params.polarization_mode);
        return;
    }
    img::img_descriptor work = cells;
    if (is_packed_polarization(sf)) {
        // Packed sources are unpacked to 16 bits at the core's size and then relabelled as P116 or
        // P216, so the later steps treat them like unpacked 16-bit sources.
        const auto unpacked = state.alloc_scratch_img_descr(fourcc::Y16, cells.dim);
        (void)functions::transform_image(state, unpacked,
                                         relabelled(cells, packed_mono_layout(sf)));
        const bool mono = sf == fourcc::P1CP || sf == fourcc::P1Cp;
        work = relabelled(unpacked, mono ? fourcc::P116 : fourcc::P216);
    }
    scope inner("transform_polarization_inner_img_to_XX");
    // Only colour sources going to the ADC formats take the demosaic-and-accumulate route; every
    // other pair is a single conversion.
    if ((work.type == fourcc::P280 && df == fourcc::ADC1) ||
        (work.type == fourcc::P216 && df == fourcc::ADC2)) {
        transform_polarization_bayerXX_to_ADI_rgb(state, dst, work);
    } else {
        (void)functions::transform_image(state, dst, work);
    }
}

} // namespace

impl::pipe_info transform_pwl_bayer_to_float_image_info(const img::img_type&,
                                                        const img::img_type&) {
    // Only white balance is honoured, and the conversion kernel needs no scratch from the state.
    img::transform_params_support s;
    s.whitebalance = true;
    return {&transform_pwl_to_float_image, s, 0};
}

impl::pipe_info transform_pwl_bayer_to_x_info(const img::img_type& dst, const img::img_type& src) {
    img::transform_params_support s;
    s.color_matrix = s.whitebalance = s.saturation_hue = s.brightness_contrast = true;
    s.sharpness_denoise = s.gamma = s.tonemapping = true;
    s.pwl = true;
    // The source as 8-bit Bayer (a byte a pixel) and, with tone mapping, as float Bayer (4 bytes
    // a pixel), then the 8-bit path's own scratch.
    const std::size_t bayer8 = pixel_count(dst);
    const std::size_t float_bayer = 4 * pixel_count(dst);
    return {&transform_pwl_bayer_to_x, s, bayer8_to_bgr_scratch(dst, src) + bayer8 + float_bayer};
}

// Each source/destination pair gets its own supported settings and scratch size. For BGR4, only
// P280 and P180 are served; any other source returns a null function.
impl::pipe_info transform_polarization_img_to_XX_info(const img::img_type& dst,
                                                      const img::img_type& src) {
    img::transform_params_support s;
    if (dst.type == fourcc::BGR4) {
        if (src.type == fourcc::P280) {
            s.pol_color_visualization = true;
            return {&transform_polarization_img_to_XX, s, 20 * pixel_count(dst)};
        }
        if (src.type == fourcc::P180) {
            s.pol_mono_visualization = true;
            return {&transform_polarization_img_to_XX, s, 5 * pixel_count(dst)};
        }
        return {nullptr, s, 0};
    }
    // Mono outputs use no settings and reserve no scratch.
    if (dst.type == fourcc::Y16 || dst.type == fourcc::Y800) {
        return {&transform_polarization_img_to_XX, s, 0};
    }
    // Packed sources need a 16-bit unpacked image, which is 2 bytes per source pixel.
    std::size_t size = is_packed_polarization(src.type) ? 2 * pixel_count(src) : 0;
    // The ADC outputs add room for the planar image and the two colour intermediates of the
    // demosaic-and-accumulate route.
    if (dst.type == fourcc::ADC1) {
        size += 12 * pixel_count(dst);
    } else if (dst.type == fourcc::ADC2) {
        size += 24 * pixel_count(dst);
    }
    return {&transform_polarization_img_to_XX, s, size};
}

} // namespace img_pipe
