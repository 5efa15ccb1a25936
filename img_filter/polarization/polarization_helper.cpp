// The polarization look-up tables (angle and linearity, linearity division), built when the
// library loads, with the per-pixel value functions and the size checks of every kernel.

#include "img_filter/polarization/polarization.h"

#include <algorithm>
#include <cmath>

// Holds 512 * 512 entries. Entry (x, y), for x and y in -255..255, sits at index (x + 256) * 512 +
// (y + 256), so the used indices run from 1 to 511 in both directions.
std::unique_ptr<PolarizationToADIHelper::AngleLinearityLUTEntry[]>
    PolarizationToADIHelper::m_angleLinearityLUT;
// Points at the entry of x = 0, y = 0, so signed differences can index the table directly around
// it.
const PolarizationToADIHelper::AngleLinearityLUTEntry*
    PolarizationToADIHelper::m_angleLinearityLUTCenterPtr = nullptr;
// Holds 512 rows of 256 bytes. Row j holds the linearity k scaled by 255 / j for j from 1 to 511.
std::unique_ptr<uint8_t[]> PolarizationToADIHelper::m_linearityDivisionLUT;

namespace {

constexpr double pi = 3.14159265358979323846;

// Nearest integer, halves away from zero, in double precision.
long long round_half_away(double v) {
    // std::llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(v);
}

// Built when the library is loaded, before any kernel can run; the arrays are released at
// exit by their owners.
struct tables_at_load {
    // The centre pointer is computed only after the angle table is allocated, because it is an
    // offset into that allocation.
    tables_at_load() {
        PolarizationToADIHelper::initializeAngleLinearityLUT();
        // 256 * 512 + 256 = 131328 is the index of x = 0, y = 0 under the (x + 256) * 512 + (y +
        // 256) layout.
        PolarizationToADIHelper::m_angleLinearityLUTCenterPtr =
            PolarizationToADIHelper::m_angleLinearityLUT.get() + 256 * 512 + 256;
        PolarizationToADIHelper::initializeLinearityDivisionLUT();
    }
};

// This object is defined after the three static members in the same translation unit, so their
// initialisation comes first and cannot undo what its constructor stores.
const tables_at_load build_tables;

// Rejects non-positive or odd sizes, then pitches too small for a line, then a destination too
// short to hold lines - 1 full pitches plus one last line of line_bytes. For example, w = 64, h =
// 4 for 8-bit ADI gives line_bytes = 128 and lines = 2, so ds must be at least 128 + dp.
bool check_interleaved(int w, int h, int src_pitch, int64_t min_src_pitch, int dst_pitch,
                       int64_t line_bytes, uint64_t dst_size, int64_t lines) {
    if (w <= 0 || h <= 0 || w % 2 != 0 || h % 2 != 0) {
        return false;
    }
    if (src_pitch < min_src_pitch || dst_pitch < line_bytes) {
        return false;
    }
    return static_cast<int64_t>(dst_size) >=
           line_bytes + static_cast<int64_t>(dst_pitch) * (lines - 1);
}

} // namespace

const PolarizationToADIHelper::AngleLinearityLUTEntry*
PolarizationToADIHelper::angleLinearityLUTData() {
    return m_angleLinearityLUT.get();
}

const uint8_t* PolarizationToADIHelper::linearityDivisionLUTData() {
    return m_linearityDivisionLUT.get();
}

void PolarizationToADIHelper::initializeAngleLinearityLUT() {
    m_angleLinearityLUT = std::make_unique<AngleLinearityLUTEntry[]>(512 * 512);
    // Indices 0 of both axes are never visited by these loops.
    for (int x = -255; x <= 255; ++x) {
        for (int y = -255; y <= 255; ++y) {
            AngleLinearityLUTEntry& e = m_angleLinearityLUT[(x + 256) * 512 + (y + 256)];
            e.angle = computeAngle(x, y);
            e.linearity = computeLinearity(x, y);
        }
    }
}

void PolarizationToADIHelper::initializeLinearityDivisionLUT() {
    m_linearityDivisionLUT = std::make_unique<uint8_t[]>(512 * 256);
    // Row 0 is skipped because it would divide by zero. For example, j = 100, k = 50 gives 127,
    // and j = 10, k = 20 gives 510, which is clamped to 255.
    for (int j = 1; j < 512; ++j) {
        for (int k = 0; k < 256; ++k) {
            m_linearityDivisionLUT[j * 256 + k] = static_cast<uint8_t>(std::min(255, 255 * k / j));
        }
    }
}

uint8_t PolarizationToADIHelper::computeAngle(int x, int y) {
    // atan2 lies in (-pi, pi], so the value lies in (0, 256]. x = 0, y = 1 gives 128 + 64 = 192,
    // and x = 0, y = 0 gives 128.
    const long long a = round_half_away(
        128.0 + (128.0 / pi) * std::atan2(static_cast<double>(y), static_cast<double>(x)));
    // Only phi = pi reaches 256; the mask turns it into 0, the same as phi = -pi would give.
    return static_cast<uint8_t>(a & 0xff);
}

uint16_t PolarizationToADIHelper::computeAngle16bit(int x, int y) {
    // This is the 16-bit form of computeAngle: phi = pi gives 65536, which the mask turns into 0.
    const long long a = round_half_away(
        32768.0 + (32768.0 / pi) * std::atan2(static_cast<double>(y), static_cast<double>(x)));
    return static_cast<uint16_t>(a & 0xffff);
}

uint8_t PolarizationToADIHelper::computeLinearity(int x, int y) {
    // For example, x = 3, y = 4 gives 5 / sqrt(2) ≈ 3.54, which rounds to 4. Sums beyond 255 are
    // clamped below.
    const double l =
        std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y) / std::sqrt(2.0);
    return static_cast<uint8_t>(std::min<long long>(255, round_half_away(l)));
}

uint8_t PolarizationToADIHelper::computeNormalizedLinearity(int linearity, int s) {
    // A zero sum has no linearity, so 0 is returned instead of dividing.
    if (s == 0) {
        return 0;
    }
    // Integer division truncates: linearity 50 with s = 200 gives 12750 / 200 = 63.
    return static_cast<uint8_t>(std::min(255, linearity * 255 / s));
}

uint16_t PolarizationToADIHelper::computeNormalizedLinearity16bit(int s, int x, int y) {
    if (s == 0) {
        return 0;
    }
    // This uses the same factor as the vector DoLP in adi16. The result is rounded half away from
    // zero and clamped to 65535.
    const double l =
        std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y) * 46340.24290506039 / s;
    return static_cast<uint16_t>(std::min<long long>(65535, round_half_away(l)));
}

bool PolarizationToADIHelper::checkPrerequisitesForTransformPolarizationPatternToReducedADI(
    int w, int h, int sp, int dp, uint64_t ds) {
    // The source needs at least w bytes a line. Each of the w / 2 cells becomes 4 output bytes,
    // over h / 2 output lines.
    return check_interleaved(w, h, sp, w, dp, static_cast<int64_t>(w / 2) * 4, ds, h / 2);
}

bool PolarizationToADIHelper::checkPrerequisitesForTransformPolarizationPatternToReducedADI16bit(
    int w, int h, int sp, int dp, uint64_t ds) {
    // Samples are 2 bytes here, so the source needs 2w bytes a line and each cell becomes 8 output
    // bytes.
    return check_interleaved(w, h, sp, 2 * static_cast<int64_t>(w), dp,
                             static_cast<int64_t>(w / 2) * 8, ds, h / 2);
}

bool PolarizationToADIHelper::checkPrerequisitesForTransformPolarizationPatternToReducedADIPlanar(
    int w, int h, int sp, int dp, uint64_t ds) {
    // The four planes are stacked with one pitch, each with w / 2 one-byte cells, so the buffer
    // spans 4 * (h / 2) lines. For example, w = 64, h = 8 needs ds >= 32 + 15 * dp.
    return check_interleaved(w, h, sp, w, dp, w / 2, ds, 4 * static_cast<int64_t>(h / 2));
}

bool PolarizationToADIHelper::
    checkPrerequisitesForTransformPolarizationPatternToReducedADIPlanar16bit(int w, int h, int sp,
                                                                             int dp, uint64_t ds) {
    // Each planar line is w / 2 cells of 2 bytes, which is w bytes.
    return check_interleaved(w, h, sp, 2 * static_cast<int64_t>(w), dp, w, ds,
                             4 * static_cast<int64_t>(h / 2));
}

bool PolarizationToADIHelper::
    checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage(int w, int h, int sp,
                                                                            int dp, uint64_t ds) {
    return check_interleaved(w, h, sp, w, dp, static_cast<int64_t>(w / 2) * 4, ds, h / 2);
}

bool PolarizationToADIHelper::
    checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage16bit(int w, int h,
                                                                                 int sp, int dp,
                                                                                 uint64_t ds) {
    return check_interleaved(w, h, sp, 2 * static_cast<int64_t>(w), dp,
                             static_cast<int64_t>(w / 2) * 8, ds, h / 2);
}

bool PolarizationToADIHelper::checkPrerequisitesForTransformPolarizationPatternToMinimum(
    int w, int h, int sp, int dp, uint64_t ds) {
    // Each cell becomes one byte, the minimum of its four samples.
    return check_interleaved(w, h, sp, w, dp, w / 2, ds, h / 2);
}

bool PolarizationToADIHelper::checkPrerequisitesForTransformADIToReducedReflection(int w, int h,
                                                                                   int sp, int dp,
                                                                                   uint64_t ds) {
    // The source is a full-size ADI image of 4 bytes a pixel and the output is 1 byte a pixel; no
    // evenness is required.
    if (w <= 0 || h <= 0 || sp < 4 * static_cast<int64_t>(w) || dp < w) {
        return false;
    }
    return static_cast<int64_t>(ds) >= w + static_cast<int64_t>(dp) * (h - 1);
}

bool PolarizationToADIHelper::checkPrerequisitesForShuffleADIColor(int w, int h, int fp, int sp,
                                                                   int tp, int dp, uint64_t ds) {
    const int64_t w64 = w;
    // The first image has 1 byte a pixel, the other two have 4, and the output has 8.
    if (w <= 0 || h <= 0 || fp < w64 || sp < 4 * w64 || tp < 4 * w64 || dp < 8 * w64) {
        return false;
    }
    return static_cast<int64_t>(ds) >= 8 * w64 + static_cast<int64_t>(dp) * (h - 1);
}

bool PolarizationToADIHelper::checkPrerequisitesForShuffleADIColor16bit(int w, int h, int fp,
                                                                        int sp, int tp, int dp,
                                                                        uint64_t ds) {
    const int64_t w64 = w;
    // Each size is twice that of the 8-bit check because samples are 16-bit.
    if (w <= 0 || h <= 0 || fp < 2 * w64 || sp < 8 * w64 || tp < 8 * w64 || dp < 16 * w64) {
        return false;
    }
    return static_cast<int64_t>(ds) >= 16 * w64 + static_cast<int64_t>(dp) * (h - 1);
}
