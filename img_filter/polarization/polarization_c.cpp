// Portable polarization kernels and the getters of both modules.

#include "img_filter/polarization/polarization.h"

#include <cstring>

using H = PolarizationToADIHelper;

namespace {

struct cell {
    int ul, ur, ll, lr;
    int x() const { return lr - ul; }
    int y() const { return ur - ll; }
    int s() const { return ul + lr; }
};

template <typename T>
inline cell read_cell(const uint8_t* l0, const uint8_t* l1, int j) {
    const T* a = reinterpret_cast<const T*>(l0);
    const T* b = reinterpret_cast<const T*>(l1);
    return {a[2 * j], a[2 * j + 1], b[2 * j], b[2 * j + 1]};
}

// Calls fn(cell, cell line i, cell j) for every cell of the pattern.
template <typename T, typename Fn>
void for_each_cell(const uint8_t* src, int width, int height, int src_pitch, Fn fn) {
    for (int i = 0; i < height / 2; ++i) {
        const uint8_t* l0 = src + static_cast<ptrdiff_t>(2 * i) * src_pitch;
        const uint8_t* l1 = l0 + src_pitch;
        for (int j = 0; j < width / 2; ++j) {
            fn(read_cell<T>(l0, l1, j), i, j);
        }
    }
}

inline uint8_t* dst_line(uint8_t* dst, int pitch, int i) {
    return dst + static_cast<ptrdiff_t>(i) * pitch;
}

template <typename T>
inline void put(uint8_t* p, int index, int v) {
    reinterpret_cast<T*>(p)[index] = static_cast<T>(v);
}

// The four angles of every cell side by side: LR, UR, UL, LL.
template <typename T>
void four_angles(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst,
                 int dst_pitch) {
    for_each_cell<T>(src, width, height, src_pitch, [&](const cell& c, int i, int j) {
        uint8_t* p = dst_line(dst, dst_pitch, i) + 4 * sizeof(T) * j;
        put<T>(p, 0, c.lr);
        put<T>(p, 1, c.ur);
        put<T>(p, 2, c.ul);
        put<T>(p, 3, c.ll);
    });
}

// Colour ADI assembly with samples of type T: first, B's channels 2, 1, 0, A's channels 2, 1, 0
// and a zero per pixel.
template <typename T>
void shuffle_adi_color(const uint8_t* first, int first_pitch, const uint8_t* a, int a_pitch,
                       const uint8_t* b, int b_pitch, int width, int height, uint8_t* dst,
                       int dst_pitch) {
    for (int y = 0; y < height; ++y) {
        const auto* f = reinterpret_cast<const T*>(first + static_cast<ptrdiff_t>(y) * first_pitch);
        const auto* la = reinterpret_cast<const T*>(a + static_cast<ptrdiff_t>(y) * a_pitch);
        const auto* lb = reinterpret_cast<const T*>(b + static_cast<ptrdiff_t>(y) * b_pitch);
        auto* d = reinterpret_cast<T*>(dst_line(dst, dst_pitch, y));
        for (int x = 0; x < width; ++x) {
            T* p = d + 8 * x;
            p[0] = f[x];
            p[1] = lb[4 * x + 2];
            p[2] = lb[4 * x + 1];
            p[3] = lb[4 * x + 0];
            p[4] = la[4 * x + 2];
            p[5] = la[4 * x + 1];
            p[6] = la[4 * x + 0];
            p[7] = 0;
        }
    }
}

} // namespace

bool TransformPolarizationPatternToReducedADI::cImplementation(const uint8_t* src, int width,
                                                               int height, int src_pitch,
                                                               uint8_t* dst, int dst_pitch,
                                                               uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToReducedADI(width, height, src_pitch,
                                                                          dst_pitch, dst_size)) {
        return false;
    }
    for_each_cell<uint8_t>(src, width, height, src_pitch, [&](const cell& c, int i, int j) {
        const auto& e = H::angleLinearity(c.x(), c.y());
        uint8_t* p = dst_line(dst, dst_pitch, i) + 4 * j;
        p[0] = e.angle;
        p[1] = H::linearityDivision(c.s(), e.linearity);
        p[2] = static_cast<uint8_t>((c.s() + 1) >> 1);
        p[3] = 0;
    });
    return true;
}

bool TransformPolarizationPatternToReducedADIPlanar::cImplementation(const uint8_t* src, int width,
                                                                     int height, int src_pitch,
                                                                     uint8_t* dst, int dst_pitch,
                                                                     uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToReducedADIPlanar(
            width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    const ptrdiff_t plane = static_cast<ptrdiff_t>(dst_pitch) * (height / 2);
    for_each_cell<uint8_t>(src, width, height, src_pitch, [&](const cell& c, int i, int j) {
        const auto& e = H::angleLinearity(c.x(), c.y());
        uint8_t* p = dst_line(dst, dst_pitch, i) + j;
        p[0] = e.angle;
        p[plane] = H::linearityDivision(c.s(), e.linearity);
        p[2 * plane] = static_cast<uint8_t>((c.s() + 1) >> 1);
        p[3 * plane] = 0;
    });
    return true;
}

bool TransformPolarizationPatternToReduced4ChannelImage::referenceImplementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage(
            width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    four_angles<uint8_t>(src, width, height, src_pitch, dst, dst_pitch);
    return true;
}

bool TransformPolarizationPatternToReducedADI16bit::referenceImplementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToReducedADI16bit(
            width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    for_each_cell<uint16_t>(src, width, height, src_pitch, [&](const cell& c, int i, int j) {
        uint8_t* p = dst_line(dst, dst_pitch, i) + 8 * j;
        put<uint16_t>(p, 0, H::computeAngle16bit(c.x(), c.y()));
        put<uint16_t>(p, 1, H::computeNormalizedLinearity16bit(c.s(), c.x(), c.y()));
        put<uint16_t>(p, 2, (c.s() + 1) >> 1);
        put<uint16_t>(p, 3, 0);
    });
    return true;
}

bool TransformPolarizationPatternToReducedADIPlanar16bit::referenceImplementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToReducedADIPlanar16bit(
            width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    const ptrdiff_t plane = static_cast<ptrdiff_t>(dst_pitch) * (height / 2);
    for_each_cell<uint16_t>(src, width, height, src_pitch, [&](const cell& c, int i, int j) {
        uint8_t* p = dst_line(dst, dst_pitch, i) + 2 * j;
        put<uint16_t>(p, 0, H::computeAngle16bit(c.x(), c.y()));
        put<uint16_t>(p + plane, 0, H::computeNormalizedLinearity16bit(c.s(), c.x(), c.y()));
        put<uint16_t>(p + 2 * plane, 0, (c.s() + 1) >> 1);
        put<uint16_t>(p + 3 * plane, 0, 0);
    });
    return true;
}

bool TransformPolarizationPatternToReduced4ChannelImage16bit::referenceImplementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage16bit(
            width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    four_angles<uint16_t>(src, width, height, src_pitch, dst, dst_pitch);
    return true;
}

bool TransformPolarizationPatternToReducedADx::referenceImplementation(const uint8_t* src,
                                                                       int width, int height,
                                                                       int src_pitch, uint8_t* dst,
                                                                       int dst_pitch,
                                                                       uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToReducedADI(width, height, src_pitch,
                                                                          dst_pitch, dst_size)) {
        return false;
    }
    for_each_cell<uint8_t>(src, width, height, src_pitch, [&](const cell& c, int i, int j) {
        uint8_t* p = dst_line(dst, dst_pitch, i) + 4 * j;
        p[0] = H::computeAngle(c.x(), c.y());
        p[1] = H::computeNormalizedLinearity(H::computeLinearity(c.x(), c.y()), c.s());
        p[2] = 255;
        p[3] = 0;
    });
    return true;
}

bool TransformPolarizationPatternToMinimum::referenceImplementation(const uint8_t* src, int width,
                                                                    int height, int src_pitch,
                                                                    uint8_t* dst, int dst_pitch,
                                                                    uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToMinimum(width, height, src_pitch,
                                                                       dst_pitch, dst_size)) {
        return false;
    }
    for_each_cell<uint8_t>(src, width, height, src_pitch, [&](const cell& c, int i, int j) {
        int m = c.ul < c.ur ? c.ul : c.ur;
        m = m < c.ll ? m : c.ll;
        m = m < c.lr ? m : c.lr;
        dst_line(dst, dst_pitch, i)[j] = static_cast<uint8_t>(m);
    });
    return true;
}

bool TransformADIToReducedReflection::referenceImplementation(const uint8_t* src, int width,
                                                              int height, int src_pitch,
                                                              uint8_t* dst, int dst_pitch,
                                                              uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformADIToReducedReflection(width, height, src_pitch,
                                                                 dst_pitch, dst_size)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * src_pitch;
        uint8_t* d = dst_line(dst, dst_pitch, y);
        for (int x = 0; x < width; ++x) {
            const int dolp = s[4 * x + 1];
            const int intensity = s[4 * x + 2];
            d[x] = static_cast<uint8_t>(intensity - (dolp * intensity) / 255);
        }
    }
    return true;
}

bool ShuffleADIColor::referenceImplementation(const uint8_t* first, int first_pitch,
                                              const uint8_t* a, int a_pitch, const uint8_t* b,
                                              int b_pitch, int width, int height, uint8_t* dst,
                                              int dst_pitch, uint64_t dst_size) {
    if (!H::checkPrerequisitesForShuffleADIColor(width, height, first_pitch, b_pitch, a_pitch,
                                                 dst_pitch, dst_size)) {
        return false;
    }
    shuffle_adi_color<uint8_t>(first, first_pitch, a, a_pitch, b, b_pitch, width, height, dst,
                               dst_pitch);
    return true;
}

bool ShuffleADIColor16bit::referenceImplementation(const uint8_t* first, int first_pitch,
                                                   const uint8_t* a, int a_pitch, const uint8_t* b,
                                                   int b_pitch, int width, int height, uint8_t* dst,
                                                   int dst_pitch, uint64_t dst_size) {
    if (!H::checkPrerequisitesForShuffleADIColor16bit(width, height, first_pitch, b_pitch, a_pitch,
                                                      dst_pitch, dst_size)) {
        return false;
    }
    shuffle_adi_color<uint16_t>(first, first_pitch, a, a_pitch, b, b_pitch, width, height, dst,
                                dst_pitch);
    return true;
}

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

transform_func pick(const kernel_set& k, const img::img_type& dst, const img::img_type& src) {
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

bool is_vis_source(fourcc f) {
    return f == fourcc::P180 || f == fourcc::P280 || f == fourcc::ADI1 || f == fourcc::ADC1;
}

} // namespace

namespace c {

void transform_polpattern_to_ADI_MONO8(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADI::cImplementation, dst, src);
}
void transform_polpattern_to_ADI8_planar(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADIPlanar::cImplementation, dst, src);
}
void transform_polpattern_to_ANGLES_PACKED8(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReduced4ChannelImage::referenceImplementation, dst, src);
}
void transform_polpattern_to_ADI_MONO16(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADI16bit::referenceImplementation, dst, src);
}
void transform_polpattern_to_ADI16_planar(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADIPlanar16bit::referenceImplementation, dst, src);
}
void transform_polpattern_to_ANGLES_PACKED16(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReduced4ChannelImage16bit::referenceImplementation, dst,
        src);
}

void transform_polpattern_to_viz(img::img_descriptor dst, img::img_descriptor src,
                                 img::polarization_visualization mode) {
    run_viz(&TransformPolarizationPatternToReducedADx::referenceImplementation,
            &TransformPolarizationPatternToMinimum::referenceImplementation,
            &TransformADIToReducedReflection::referenceImplementation, dst, src, mode);
}

void transform_pol_accu_adi_rgb8_c(img::img_descriptor dst, img::img_descriptor first,
                                   img::img_descriptor second, img::img_descriptor third) {
    run_shuffle(&ShuffleADIColor::referenceImplementation, dst, first, second, third);
}

void transform_pol_accu_adi_rgb16_c(img::img_descriptor dst, img::img_descriptor first,
                                    img::img_descriptor second, img::img_descriptor third) {
    run_shuffle(&ShuffleADIColor16bit::referenceImplementation, dst, first, second, third);
}

} // namespace c

namespace sse41 {
// Kernels of the SSE4.1 module that only wrap an implementation (the implementations are
// defined in the SSE4.1 file).
void transform_polpattern_to_ADI_MONO8(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADI::SSSE3Implementation, dst, src);
}
void transform_polpattern_to_ADI8_planar(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADIPlanar::SSSE3Implementation, dst, src);
}
void transform_polpattern_to_ANGLES_PACKED8(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReduced4ChannelImage::SSSE3Implementation, dst, src);
}
void transform_polpattern_to_ADI_MONO16(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADI16bit::SSE41Implementation, dst, src);
}
void transform_polpattern_to_ADI16_planar(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADIPlanar16bit::SSE41Implementation, dst, src);
}
void transform_polpattern_to_ANGLES_PACKED16(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReduced4ChannelImage16bit::SSSE3Implementation, dst, src);
}

void transform_polpattern_to_viz(img::img_descriptor dst, img::img_descriptor src,
                                 img::polarization_visualization mode) {
    run_viz(&TransformPolarizationPatternToReducedADx::SSSE3Implementation,
            &TransformPolarizationPatternToMinimum::SSSE3Implementation,
            &TransformADIToReducedReflection::SSSE3Implementation, dst, src, mode);
}

void transform_pol_accu_adi_rgb8_sse(img::img_descriptor dst, img::img_descriptor first,
                                     img::img_descriptor second, img::img_descriptor third) {
    run_shuffle(&ShuffleADIColor::SSSE3Implementation, dst, first, second, third);
}

void transform_pol_accu_adi_rgb16_sse(img::img_descriptor dst, img::img_descriptor first,
                                      img::img_descriptor second, img::img_descriptor third) {
    run_shuffle(&ShuffleADIColor16bit::SSSE3Implementation, dst, first, second, third);
}
} // namespace sse41

transform_func get_transform_func_c(const img::img_type& dst, const img::img_type& src) {
    static constexpr kernel_set k{
        &c::transform_polpattern_to_ADI_MONO8,      &c::transform_polpattern_to_ADI8_planar,
        &c::transform_polpattern_to_ANGLES_PACKED8, &c::transform_polpattern_to_ADI_MONO16,
        &c::transform_polpattern_to_ADI16_planar,   &c::transform_polpattern_to_ANGLES_PACKED16};
    return pick(k, dst, src);
}

transform_func get_transform_func_sse41(const img::img_type& dst, const img::img_type& src) {
    static constexpr kernel_set k{&sse41::transform_polpattern_to_ADI_MONO8,
                                  &sse41::transform_polpattern_to_ADI8_planar,
                                  &sse41::transform_polpattern_to_ANGLES_PACKED8,
                                  &sse41::transform_polpattern_to_ADI_MONO16,
                                  &sse41::transform_polpattern_to_ADI16_planar,
                                  &sse41::transform_polpattern_to_ANGLES_PACKED16};
    if (src.dim.cx < 16) {
        return nullptr;
    }
    return pick(k, dst, src);
}

vis_func get_transform_vis_func_c(img::img_type, img::img_type src) {
    return is_vis_source(src.type) ? &c::transform_polpattern_to_viz : nullptr;
}

vis_func get_transform_vis_func_sse41(img::img_type, img::img_type src) {
    // The vector implementations need 16 (angle), 32 (minimum) or 64 (reduced reflection)
    // samples a line; narrower sources go to the portable module.
    return is_vis_source(src.type) && src.dim.cx >= 64 ? &sse41::transform_polpattern_to_viz
                                                       : nullptr;
}

accu_func get_transform_pol_accu_c(img::img_type dst) {
    if (dst.type == fourcc::ADC1) {
        return &c::transform_pol_accu_adi_rgb8_c;
    }
    if (dst.type == fourcc::ADC2) {
        return &c::transform_pol_accu_adi_rgb16_c;
    }
    return nullptr;
}

accu_func get_transform_pol_accu_sse41(img::img_type dst) {
    if (dst.type == fourcc::ADC1 && dst.dim.cx >= 4) {
        return &sse41::transform_pol_accu_adi_rgb8_sse;
    }
    if (dst.type == fourcc::ADC2 && dst.dim.cx >= 2) {
        return &sse41::transform_pol_accu_adi_rgb16_sse;
    }
    return nullptr;
}

} // namespace img_filter::polarization
