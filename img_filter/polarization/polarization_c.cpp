// Portable polarization kernels and their getters.

#include "img_filter/polarization/polarization.h"
#include "img_filter/polarization/polarization_run_inl.h"

#include <cstring>

using H = PolarizationToADIHelper;

namespace {

struct cell {
    int ul, ur, ll, lr;
    int x() const { return lr - ul; }
    int y() const { return ur - ll; }
    int s() const { return ul + lr; }
};

// Reads cell j from two source lines whose samples are of type T. The samples are widened to int
// so that x() and y() can go negative.
template <typename T>
inline cell read_cell(const uint8_t* l0, const uint8_t* l1, int j) {
    const T* a = reinterpret_cast<const T*>(l0);
    const T* b = reinterpret_cast<const T*>(l1);
    return {a[2 * j], a[2 * j + 1], b[2 * j], b[2 * j + 1]};
}

// Calls fn(cell, cell line i, cell j) for every cell of the pattern.
template <typename T, typename Fn>
void for_each_cell(const uint8_t* src, int width, int height, int src_pitch, Fn fn) {
    // Both loop bounds truncate, so an odd last line or column of the source is never read.
    for (int i = 0; i < height / 2; ++i) {
        // The cast makes 2 * i * src_pitch a ptrdiff_t product, so large images do not overflow
        // int when the line offset is formed.
        const uint8_t* l0 = src + static_cast<ptrdiff_t>(2 * i) * src_pitch;
        const uint8_t* l1 = l0 + src_pitch;
        for (int j = 0; j < width / 2; ++j) {
            fn(read_cell<T>(l0, l1, j), i, j);
        }
    }
}

// Start of destination line i. Its ptrdiff_t product plays the same role as in the source loop.
inline uint8_t* dst_line(uint8_t* dst, int pitch, int i) {
    return dst + static_cast<ptrdiff_t>(i) * pitch;
}

// Stores v as a T at element index of p. The conversion keeps only the low bits, so callers pass
// values that already fit T.
template <typename T>
inline void put(uint8_t* p, int index, int v) {
    reinterpret_cast<T*>(p)[index] = static_cast<T>(v);
}

// The four angles of every cell side by side: LR, UR, UL, LL.
template <typename T>
void four_angles(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst,
                 int dst_pitch) {
    // Each destination pixel takes four samples, 4 * sizeof(T) bytes, ordered LR, UR, UL, LL,
    // which are the 0, 45, 90 and 135 degree samples.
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
    // Each destination pixel is eight samples of T. A and B are read as four samples per pixel:
    // channels 2, 1 and 0 are taken in reverse order and channel 3 is skipped.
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

// The size test runs before any write, so a false return leaves the destination untouched.
bool TransformPolarizationPatternToReducedADI::cImplementation(const uint8_t* src, int width,
                                                               int height, int src_pitch,
                                                               uint8_t* dst, int dst_pitch,
                                                               uint64_t dst_size) {
    if (!H::checkPrerequisitesForTransformPolarizationPatternToReducedADI(width, height, src_pitch,
                                                                          dst_pitch, dst_size)) {
        return false;
    }
    for_each_cell<uint8_t>(src, width, height, src_pitch, [&](const cell& c, int i, int j) {
        // Angle and raw linearity come from one lookup of (x, y). The linearity is then scaled by
        // s through the division table, min(255, 255 * k / s). Example: linearity 51 with s 255
        // gives 51. A black cell (s 0) reads row 0 and gets DoLP 0.
        const auto& e = H::angleLinearity(c.x(), c.y());
        uint8_t* p = dst_line(dst, dst_pitch, i) + 4 * j;
        p[0] = e.angle;
        p[1] = H::linearityDivision(c.s(), e.linearity);
        // The intensity is the mean of UL and LR, rounded half up. s 201 gives 101, and the
        // largest s, 510, gives 255, so the result fits a byte.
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
    // The four output planes are stacked at this byte distance, each height / 2 lines of
    // dst_pitch: angle, DoLP, intensity, then a zero plane. Example: pitch 320 and height 480 put
    // the planes 76800 bytes apart.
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
    // With 16-bit samples, x and y reach ±65535, outside the ±255 range of the 8-bit tables, so
    // angle and DoLP are computed per cell. Each pixel is four uint16 values, 8 bytes. The
    // intensity can reach (131070 + 1) >> 1 = 65535, which still fits.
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
    // Same plane layout as the 8-bit planar kernel. Each plane line holds 2 bytes per pixel, which
    // is why the column offset is 2 * j.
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
    // Angle and normalised linearity are computed per cell rather than looked up in the tables.
    // The third byte is fixed at 255 instead of holding the cell's intensity.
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
    // Smallest of the four polariser samples of the cell, written as one byte per output pixel.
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
    // Works on an ADI image of 4 bytes per pixel, not on the mosaic, so width and height are not
    // halved. It reads DoLP from byte 1 and intensity from byte 2 and writes intensity * (1 - DoLP
    // / 255) in integers. Example: DoLP 128 and intensity 200 give 200 - 25600 / 255 = 200 - 100 =
    // 100. DoLP 0 keeps the intensity, and DoLP 255 gives 0.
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
    // B's pitch goes in the checker's second pitch position and A's pitch in the third, matching B
    // filling channels 1..3 and A filling channels 4..6.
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

namespace c {

// Each wrapper hands one raw-pointer implementation to run, which adapts it to the
// descriptor-based transform_func signature.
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
    // The ADx, minimum and reflection kernels are passed to run_viz together with the requested
    // mode.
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

transform_func get_transform_func_c(const img::img_type& dst, const img::img_type& src) {
    // Six kernels in a fixed order: 8-bit interleaved ADI, planar ADI and packed angles, then the
    // same three for 16 bits. pick matches dst and src against this set. Being static constexpr,
    // the set is built once.
    static constexpr kernel_set k{
        &c::transform_polpattern_to_ADI_MONO8,      &c::transform_polpattern_to_ADI8_planar,
        &c::transform_polpattern_to_ANGLES_PACKED8, &c::transform_polpattern_to_ADI_MONO16,
        &c::transform_polpattern_to_ADI16_planar,   &c::transform_polpattern_to_ANGLES_PACKED16};
    return pick(k, dst, src);
}

// The destination type is ignored. Only the source type decides, and the same viz kernel serves
// every visualisation source.
vis_func get_transform_vis_func_c(img::img_type, img::img_type src) {
    return is_vis_source(src.type) ? &c::transform_polpattern_to_viz : nullptr;
}

// ADC1 selects the 8-bit assembly and ADC2 the 16-bit one. Any other destination type gets null.
accu_func get_transform_pol_accu_c(img::img_type dst) {
    if (dst.type == fourcc::ADC1) {
        return &c::transform_pol_accu_adi_rgb8_c;
    }
    if (dst.type == fourcc::ADC2) {
        return &c::transform_pol_accu_adi_rgb16_c;
    }
    return nullptr;
}

} // namespace img_filter::polarization
