#pragma once

// How the polarization getters of both modules call the implementations: descriptors in, the
// implementation's plain arguments out, and the format pairs each getter serves. Internal
// linkage: the portable and the SSE4.1 file each get their own copy, built with their own flags.

#include "img_filter/polarization/polarization.h"

namespace img_filter::polarization {
namespace {

using img::fourcc;

using impl_fn = bool (*)(const uint8_t*, int, int, int, uint8_t*, int, uint64_t);

inline void run(impl_fn impl, const img::img_descriptor& dst, const img::img_descriptor& src) {
    impl(src.planes[0].data, src.dim.cx, src.dim.cy, src.planes[0].pitch, dst.planes[0].data,
         dst.planes[0].pitch, dst.buffer_length);
}

// Runs the implementation of one visualisation mode (of one module); other modes write nothing.
inline void run_viz(impl_fn angle, impl_fn minimum, impl_fn reduced_reflection,
                    const img::img_descriptor& dst, const img::img_descriptor& src,
                    img::polarization_visualization mode) {
    switch (mode) {
    case img::polarization_visualization::angle_of_linear_polarization:
        run(angle, dst, src);
        break;
    case img::polarization_visualization::minimum:
        run(minimum, dst, src);
        break;
    case img::polarization_visualization::reduced_reflection:
        run(reduced_reflection, dst, src);
        break;
    default:
        break;
    }
}

using shuffle_fn = bool (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, int, int,
                            uint8_t*, int, uint64_t);

// Width and height come from the first source; the colour images must be at least as large.
inline void run_shuffle(shuffle_fn impl, const img::img_descriptor& dst,
                        const img::img_descriptor& first, const img::img_descriptor& second,
                        const img::img_descriptor& third) {
    const int w = first.dim.cx;
    const int h = first.dim.cy;
    if (second.dim.cx < w || second.dim.cy < h || third.dim.cx < w || third.dim.cy < h) {
        return;
    }
    impl(first.planes[0].data, first.planes[0].pitch, third.planes[0].data, third.planes[0].pitch,
         second.planes[0].data, second.planes[0].pitch, w, h, dst.planes[0].data,
         dst.planes[0].pitch, dst.buffer_length);
}

struct kernel_set {
    transform_func adi8;
    transform_func adi8_planar;
    transform_func packed8;
    transform_func adi16;
    transform_func adi16_planar;
    transform_func packed16;
};

inline transform_func pick(const kernel_set& k, const img::img_type& dst,
                           const img::img_type& src) {
    if (src.dim.cx < 2 || src.dim.cy < 2 || dst.dim.cx != src.dim.cx / 2 ||
        dst.dim.cy != src.dim.cy / 2) {
        return nullptr;
    }
    const fourcc s = src.type;
    const fourcc d = dst.type;
    if (s == fourcc::P180 && d == fourcc::ADI1) {
        return k.adi8;
    }
    if ((s == fourcc::P180 || s == fourcc::P280) && d == fourcc::ADp1) {
        return k.adi8_planar;
    }
    if ((s == fourcc::P180 && d == fourcc::PPM1) || (s == fourcc::P280 && d == fourcc::PPB1)) {
        return k.packed8;
    }
    if (s == fourcc::P116 && d == fourcc::ADI2) {
        return k.adi16;
    }
    if ((s == fourcc::P116 || s == fourcc::P216) && d == fourcc::ADp2) {
        return k.adi16_planar;
    }
    if ((s == fourcc::P116 && d == fourcc::PPM2) || (s == fourcc::P216 && d == fourcc::PPB2)) {
        return k.packed16;
    }
    return nullptr;
}

inline bool is_vis_source(fourcc f) {
    return f == fourcc::P180 || f == fourcc::P280 || f == fourcc::ADI1 || f == fourcc::ADC1;
}

} // namespace
} // namespace img_filter::polarization
