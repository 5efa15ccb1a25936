// Every drawing setting of the measurement objects with its range and default, and the
// process-wide instance.

#include "measure/measure_appearance.h"

#include <limits>

namespace Measure {

namespace {

// These bounds cover the whole int range, so a colour setting accepts every 32-bit value.
constexpr int anyInt = std::numeric_limits<int>::min();
constexpr int allInt = std::numeric_limits<int>::max();

// The 32 bits of an 0xAARRGGBB literal are kept in an int, so a colour with an alpha byte above
// 0x7F becomes a negative int.
constexpr int argb(unsigned value) {
    return static_cast<int>(value);
}

} // namespace

MeasureAppearance::MeasureAppearance() {
    // Each INT setting takes a name, a minimum, a maximum and a default; for example, FontSize
    // runs from 12 to 30 with default 13. Readers look settings up by these exact names, so
    // renaming one means changing its readers.
    addIntParameter(L"LineWidth", 1, 10, 1);
    addIntParameter(L"EdgeSize", 5, 10, 5);
    addIntParameter(L"LineColor", anyInt, allInt, argb(0xFFFFFFFF));
    addIntParameter(L"EdgeColor", anyInt, allInt, argb(0xFF007ACC));
    addIntParameter(L"EdgeOverColor", anyInt, allInt, argb(0xFFFF0000));
    addIntParameter(L"AnnotationTextColor", anyInt, allInt, argb(0xFFFFFFFF));
    addIntParameter(L"AnnotationBackColor", anyInt, allInt, argb(0xFF2D2D30));
    addIntParameter(L"AnnotationBorderColor", anyInt, allInt, argb(0xFF007ACC));
    // Kept with the other settings; no drawing reads it.
    addBoolParameter(L"AnnotationBorderEnabled", true);
    addBoolParameter(L"ShowOverlay", true);
    addBoolParameter(L"ShowScaleBar", true);
    addIntParameter(L"Max-Scaling-Width", 200, 600, 400);
    addIntParameter(L"FontSize", 12, 30, 13);
    addBoolParameter(L"ShowAreaMeasurand", true);
    addBoolParameter(L"ShowArcLength", true);
    addBoolParameter(L"ShowArcAngle", true);
    addBoolParameter(L"ShowRectMeasurand", true);
    addBoolParameter(L"ShowPerimeterMeasurand", true);
    addBoolParameter(L"ShowDiameterMeasurand", true);
    addBoolParameter(L"ShowRadiusMeasurand", true);
    addBoolParameter(L"ShowLengthMeasurand", true);
}

MeasureAppearance& MeasureAppearance::Instance() {
    // The function-local static is built on the first call only, and the language runs that
    // construction once even when the first calls happen at the same time.
    static MeasureAppearance instance;
    return instance;
}

} // namespace Measure
