#pragma once

// Polarization kernels: one 2x2 cell of polariser samples to one pixel of angles, degree of
// polarisation or intensity, with their look-up tables, size checks and kernel getters.

#include "img/img_type.h"
#include "img/transform_params.h"

#include <cstdint>
#include <memory>

// Polarization cameras: every 2x2 cell holds the samples behind polarisers at 90 (upper
// left, UL), 45 (upper right, UR), 135 (lower left, LL) and 0 degrees (lower right, LR).
// The kernels reduce each cell to one pixel of a half-size image: the four angles side by
// side, or angle of linear polarisation, degree of linear polarisation (DoLP) and intensity
// (ADI), interleaved or planar; plus the visualisations and the colour ADI assembly.

// Look-up tables and value functions shared by all polarization kernels. The tables are
// built once when the library is loaded and are read-only afterwards.
class PolarizationToADIHelper {
public:
    struct AngleLinearityLUTEntry {
        uint8_t angle;
        uint8_t linearity;
    };

    // 512 x 512 entries, row x + 256, column y + 256 (x, y from -255 to 255).
    static std::unique_ptr<AngleLinearityLUTEntry[]> m_angleLinearityLUT;
    // Entry of x = y = 0; the entry of (x, y) is at this pointer + x * 512 + y.
    static const AngleLinearityLUTEntry* m_angleLinearityLUTCenterPtr;
    // 512 x 256 bytes: [j][k] = min(255, 255 * k / j), row 0 zeros.
    static std::unique_ptr<uint8_t[]> m_linearityDivisionLUT;

    // The tables as plain arrays (for code that must not use the inline accessors).
    static const AngleLinearityLUTEntry* angleLinearityLUTData();
    static const uint8_t* linearityDivisionLUTData();

    static void initializeAngleLinearityLUT();
    static void initializeLinearityDivisionLUT();

    static const AngleLinearityLUTEntry& angleLinearity(int x, int y) {
        return m_angleLinearityLUTCenterPtr[x * 512 + y];
    }
    static uint8_t linearityDivision(int s, int linearity) {
        return m_linearityDivisionLUT[s * 256 + linearity];
    }

    // x = LR - UL (0 minus 90 degrees), y = UR - LL (45 minus 135), s = UL + LR.
    static uint8_t computeAngle(int x, int y);
    static uint16_t computeAngle16bit(int x, int y);
    static uint8_t computeLinearity(int x, int y);
    static uint8_t computeNormalizedLinearity(int linearity, int s);
    static uint16_t computeNormalizedLinearity16bit(int s, int x, int y);

    // Size tests: width w and height h of the source, pitches and destination size in bytes.
    static bool checkPrerequisitesForTransformPolarizationPatternToReducedADI(int w, int h,
                                                                              int src_pitch,
                                                                              int dst_pitch,
                                                                              uint64_t dst_size);
    static bool checkPrerequisitesForTransformPolarizationPatternToReducedADI16bit(
        int w, int h, int src_pitch, int dst_pitch, uint64_t dst_size);
    static bool checkPrerequisitesForTransformPolarizationPatternToReducedADIPlanar(
        int w, int h, int src_pitch, int dst_pitch, uint64_t dst_size);
    static bool checkPrerequisitesForTransformPolarizationPatternToReducedADIPlanar16bit(
        int w, int h, int src_pitch, int dst_pitch, uint64_t dst_size);
    static bool checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage(
        int w, int h, int src_pitch, int dst_pitch, uint64_t dst_size);
    static bool checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage16bit(
        int w, int h, int src_pitch, int dst_pitch, uint64_t dst_size);
    static bool checkPrerequisitesForTransformPolarizationPatternToMinimum(int w, int h,
                                                                           int src_pitch,
                                                                           int dst_pitch,
                                                                           uint64_t dst_size);
    static bool checkPrerequisitesForTransformADIToReducedReflection(int w, int h, int src_pitch,
                                                                     int dst_pitch,
                                                                     uint64_t dst_size);
    static bool checkPrerequisitesForShuffleADIColor(int w, int h, int first_pitch,
                                                     int second_pitch, int third_pitch,
                                                     int dst_pitch, uint64_t dst_size);
    static bool checkPrerequisitesForShuffleADIColor16bit(int w, int h, int first_pitch,
                                                          int second_pitch, int third_pitch,
                                                          int dst_pitch, uint64_t dst_size);
};

// Implementations: (source, source width, source height, source pitch, destination,
// destination pitch, destination size in bytes) -> true when the image was written.
#define CALIQO_POL_IMPL_ARGS                                                                       \
    const uint8_t *src, int width, int height, int src_pitch, uint8_t *dst, int dst_pitch,         \
        uint64_t dst_size

struct TransformPolarizationPatternToReducedADI {
    static bool cImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSSE3Implementation(CALIQO_POL_IMPL_ARGS);
};
struct TransformPolarizationPatternToReducedADIPlanar {
    static bool cImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSSE3Implementation(CALIQO_POL_IMPL_ARGS);
};
struct TransformPolarizationPatternToReduced4ChannelImage {
    static bool referenceImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSSE3Implementation(CALIQO_POL_IMPL_ARGS);
    static bool AVX2Implementation(CALIQO_POL_IMPL_ARGS); // AVX2 kernel library only
};
struct TransformPolarizationPatternToReducedADI16bit {
    static bool referenceImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSE41Implementation(CALIQO_POL_IMPL_ARGS);
};
struct TransformPolarizationPatternToReducedADIPlanar16bit {
    static bool referenceImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSE41Implementation(CALIQO_POL_IMPL_ARGS);
};
struct TransformPolarizationPatternToReduced4ChannelImage16bit {
    static bool referenceImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSSE3Implementation(CALIQO_POL_IMPL_ARGS);
    static bool AVX2Implementation(CALIQO_POL_IMPL_ARGS); // AVX2 kernel library only
};
struct TransformPolarizationPatternToReducedADx {
    static bool referenceImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSSE3Implementation(CALIQO_POL_IMPL_ARGS);
};
struct TransformPolarizationPatternToMinimum {
    static bool referenceImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSSE3Implementation(CALIQO_POL_IMPL_ARGS);
};
struct TransformADIToReducedReflection {
    static bool referenceImplementation(CALIQO_POL_IMPL_ARGS);
    static bool SSSE3Implementation(CALIQO_POL_IMPL_ARGS);
};

#undef CALIQO_POL_IMPL_ARGS

// (first, first pitch, image A, A pitch, image B, B pitch, width, height, destination,
// destination pitch, destination size): B goes to channels 1..3, A to channels 4..6.
#define CALIQO_SHUFFLE_ARGS                                                                        \
    const uint8_t *first, int first_pitch, const uint8_t *a, int a_pitch, const uint8_t *b,        \
        int b_pitch, int width, int height, uint8_t *dst, int dst_pitch, uint64_t dst_size

struct ShuffleADIColor {
    static bool referenceImplementation(CALIQO_SHUFFLE_ARGS);
    static bool SSSE3Implementation(CALIQO_SHUFFLE_ARGS);
};
struct ShuffleADIColor16bit {
    static bool referenceImplementation(CALIQO_SHUFFLE_ARGS);
    static bool SSSE3Implementation(CALIQO_SHUFFLE_ARGS);
};

#undef CALIQO_SHUFFLE_ARGS

namespace img_filter::polarization {

using transform_func = void (*)(img::img_descriptor dst, img::img_descriptor src);
using vis_func = void (*)(img::img_descriptor dst, img::img_descriptor src,
                          img::polarization_visualization mode);
using accu_func = void (*)(img::img_descriptor dst, img::img_descriptor first,
                           img::img_descriptor second, img::img_descriptor third);

// Generic transform getters: source at least 2x2, destination exactly half its size; the
// SSE4.1 getter also needs a source at least 16 wide.
transform_func get_transform_func_c(const img::img_type& dst, const img::img_type& src);
transform_func get_transform_func_sse41(const img::img_type& dst, const img::img_type& src);
// AVX2 kernel library only: the four-angle packings ("PPM1", "PPB1", "PPM2", "PPB2") of an even
// source width of at least 32.
transform_func get_transform_func_avx2(const img::img_type& dst, const img::img_type& src);

// Visualisation getters: sources "P180", "P280", "ADI1", "ADC1". The SSE4.1 getter serves
// sources at least 64 wide, so every mode's vector implementation can run.
vis_func get_transform_vis_func_c(img::img_type dst, img::img_type src);
vis_func get_transform_vis_func_sse41(img::img_type dst, img::img_type src);

// Colour ADI assembly getters: "ADC1", "ADC2"; the SSE4.1 getter needs a width of 4 (8-bit)
// or 2 (16-bit).
accu_func get_transform_pol_accu_c(img::img_type dst);
accu_func get_transform_pol_accu_sse41(img::img_type dst);

// Kernels of the portable module.
namespace c {
void transform_polpattern_to_ADI_MONO8(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ADI8_planar(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ANGLES_PACKED8(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ADI_MONO16(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ADI16_planar(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ANGLES_PACKED16(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_viz(img::img_descriptor dst, img::img_descriptor src,
                                 img::polarization_visualization mode);
void transform_pol_accu_adi_rgb8_c(img::img_descriptor dst, img::img_descriptor first,
                                   img::img_descriptor second, img::img_descriptor third);
void transform_pol_accu_adi_rgb16_c(img::img_descriptor dst, img::img_descriptor first,
                                    img::img_descriptor second, img::img_descriptor third);
} // namespace c

// Kernels of the SSE4.1 module.
namespace sse41 {
void transform_polpattern_to_ADI_MONO8(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ADI8_planar(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ANGLES_PACKED8(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ADI_MONO16(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ADI16_planar(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_ANGLES_PACKED16(img::img_descriptor dst, img::img_descriptor src);
void transform_polpattern_to_viz(img::img_descriptor dst, img::img_descriptor src,
                                 img::polarization_visualization mode);
void transform_pol_accu_adi_rgb8_sse(img::img_descriptor dst, img::img_descriptor first,
                                     img::img_descriptor second, img::img_descriptor third);
void transform_pol_accu_adi_rgb16_sse(img::img_descriptor dst, img::img_descriptor first,
                                      img::img_descriptor second, img::img_descriptor third);
} // namespace sse41

} // namespace img_filter::polarization
