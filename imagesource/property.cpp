// Names of property items and elements, and lookups and ordering within the property tree.

#include "imagesource/property.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zor_imagesource {

namespace {

// Indexed by the integer value of property_item_type: index 0 gives "Unknown" and index 27 gives
// "Exposure", so a name must keep its position whenever the enum changes.
constexpr std::array<const char*, 67> item_type_names = {
    "Unknown",
    "InvertImage",
    "AutoRoi",
    "IMX178LLPGain",
    "Polarization",
    "SmoothMotion",
    "FlatFieldCorrection",
    "Stacking",
    "GPU",
    "DebugOverlay",
    "WarpPerspective",
    "Equalize",
    "Vignetting",
    "PerspectiveCorrection",
    "BinningSkipping",
    "VideoFormat",
    "Framerate",
    "InputChannel",
    "VideoNorm",
    "MultiFrameOutputMode",
    "Hue",
    "Saturation",
    "WhiteBalance",
    "Brightness",
    "AutoContrast",
    "Contrast",
    "Gain",
    "Exposure",
    "Focus",
    "Gamma",
    "Sharpness",
    "Denoise",
    "BacklightCompensation",
    "Highlightreduction",
    "ColorEnable",
    "ColorEnhancement",
    "GPIO",
    "IRCutFilter",
    "PartialScanOffset",
    "Pan",
    "Iris",
    "MultiSlope",
    "Roll",
    "SignalDetected",
    "Strobe",
    "TestPattern",
    "Tilt",
    "TriggerMode",
    "VCRCompatibilityMode",
    "Zoom",
    "HDR",
    "HDR2",
    "ImageStabilization",
    "NoiseReduction",
    "FaceDetection",
    "WDR",
    "ToneMapping",
    "ImageAverage",
    "FilterPipelineProperty",
    "ColorMatrix",
    "Display",
    "ReverseX",
    "ReverseY",
    "OverrideScanningMode",
    "BlackLevel",
    "ClaimBalanceWhiteSoftware",
    "ClaimHDRGain",
};

// Indexed the same way by property_element_type; the 138 entries end with "FullElement" at 136 and
// "Unknown" at 137.
constexpr std::array<const char*, 138> element_type_names = {
    "Auto",
    "OnePush",
    "Value",
    "AutoReference",
    "Exposure_Auto_Upper_Limit_Auto",
    "Exposure_Auto_Upper_Limit",
    "Exposure_Auto_Lower_Limit",
    "AutoMaxValueAuto",
    "AutoMaxValue",
    "AutoMinValue",
    "Highlightreduction",
    "OverrideScanningMode",
    "SkippingVertical",
    "SkippingHorizontal",
    "BinningVertical",
    "BinningHorizontal",
    "AutoFocusRoiEnabled",
    "AutoFocusRoiLeft",
    "AutoFocusRoiTop",
    "AutoFocusRoiWidth",
    "AutoFocusRoiHeight",
    "VFlip",
    "HFlip",
    "Angle",
    "ReverseX",
    "ReverseY",
    "IMXLowLatencyMode",
    "Brightness",
    "FlatFieldCalibration",
    "EqualizeStrength",
    "ToneMappingA",
    "ToneMappingB",
    "ToneMappingC",
    "ToneMappingLumAvg",
    "Stacking",
    "CustomizeGainValues",
    "Gain0",
    "Gain1",
    "Gain2",
    "Gain3",
    "GainAutoLowerLimit",
    "GainAutoUpperLimit",
    "Exposure0",
    "Exposure1",
    "Exposure2",
    "Exposure3",
    "FrameCount",
    "AutoRoiBottom",
    "AutoRoiFullSensor",
    "AutoRoiEnable",
    "AutoRoiPreset",
    "AutoRoiHeightRelative",
    "AutoRoiLeft",
    "AutoRoiLeftRelative",
    "AutoRoiRight",
    "AutoRoiTop",
    "AutoRoiTopRelative",
    "AutoRoiWidthRelative",
    "GPIOIn",
    "GPIOOut",
    "GPIORead",
    "GPIOWrite",
    "MultiSlope_ResetValue0",
    "MultiSlope_ResetValue1",
    "MultiSlope_ResetValue2",
    "MultiSlope_ResetValue3",
    "MultiSlope_ResetValue4",
    "MultiSlope_ResetValue5",
    "MultiSlope_ResetValue6",
    "MultiSlope_ResetValue7",
    "MultiSlope_SlopeValue0",
    "MultiSlope_SlopeValue1",
    "MultiSlope_SlopeValue2",
    "MultiSlope_SlopeValue3",
    "MultiSlope_SlopeValue4",
    "MultiSlope_SlopeValue5",
    "MultiSlope_SlopeValue6",
    "MultiSlope_SlopeValue7",
    "OnePushRunning",
    "PartialScanOffsetX",
    "PartialScanOffsetY",
    "PartialScanAutoCenter",
    "ResetValue",
    "SoftwareTrigger",
    "StrobeDelay",
    "StrobeDuration",
    "StrobeMode",
    "StrobePolarity",
    "StrobeExposure",
    "StrobeOperation",
    "TriggerDelay",
    "TriggerMode",
    "TriggerOperation",
    "TriggerPolarity",
    "TriggerBurstCount",
    "TriggerDebounceTime",
    "TriggerMaskTime",
    "TriggerNoiseSurpressionTime",
    "TriggerGlobalResetRelease",
    "TriggerOverlap",
    "TriggerSource",
    "TriggerSelector",
    "TriggerActivation",
    "TriggerExposureMode",
    "TriggerDefault",
    "TriggerDenoise",
    "WhiteBalanceCY",
    "WhiteBalanceMG",
    "WhiteBalanceRed",
    "WhiteBalanceGreen",
    "WhiteBalanceBlue",
    "BalanceRatioRaw",
    "BalanceRatioSelector",
    "WhiteBalanceMode",
    "Temperature",
    "Auto_Preset",
    "Auto_TemperaturePreset",
    "HDR_Strength",
    "HDR_Saturation",
    "HDR_Contrast",
    "HDR_BrightenUpShadows",
    "HDR_Factor",
    "ToneMappingContrast",
    "ToneMappingIntensity",
    "ToneMapping16Bit",
    "ColorMatrixRR",
    "ColorMatrixRG",
    "ColorMatrixRB",
    "ColorMatrixGR",
    "ColorMatrixGG",
    "ColorMatrixGB",
    "ColorMatrixBR",
    "ColorMatrixBG",
    "ColorMatrixBB",
    "BlackLevel",
    "IrisAuto",
    "FullElement",
    "Unknown",
};

// The build fails when a table's length differs from its enum count, so adding an enum value
// without adding a name cannot compile; only the length is checked, not the order.
static_assert(item_type_names.size() == property_item_type_count);
static_assert(element_type_names.size() == property_element_type_count);

template <std::size_t N>
std::string name_of(const std::array<const char*, N>& names, std::int32_t value) {
    // The cast to unsigned turns a negative value into a huge index. For example, -1 becomes
    // 4294967295, which is not below 67, so the result is an empty string instead of an
    // out-of-bounds read.
    const auto index = static_cast<std::uint32_t>(value);
    return index < N ? names[index] : std::string();
}

} // namespace

// An out-of-range value yields an empty string; the scan uses this name for each item it creates.
std::string property_item_type_name(property_item_type type) {
    return name_of(item_type_names, static_cast<std::int32_t>(type));
}

std::string property_element_type_name(property_element_type type) {
    return name_of(element_type_names, static_cast<std::int32_t>(type));
}

// Returns the first non-null interface of the wanted type, so a duplicate later in the list is
// never found. The result is weak: callers must lock() it, and it is empty when there is no match
// or the list is empty.
std::weak_ptr<property_interface>
property_element::find_interface(property_interface_type wanted) const {
    for (const auto& itf : interfaces) {
        if (itf && itf->type == wanted) {
            return itf;
        }
    }
    return {};
}

// Same search over elements. The scan treats an empty result as the signal to create the element,
// which keeps one element per type.
std::weak_ptr<property_element> property_item::find_element(property_element_type wanted) const {
    for (const auto& element : elements) {
        if (element && element->type == wanted) {
            return element;
        }
    }
    return {};
}

// Elements end up in ascending order of their type's integer value. std::sort is not stable, but
// with at most one element per type no two non-null entries compare equal, so the order is still
// fully defined.
void property_item::prepare() {
    std::sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
        // Empty entries sort last; an item holds at most one element per type.
        if (!a || !b) {
            // With a null a and a non-null b this gives false; with a non-null a and a null b it
            // gives true; with both null it gives false. That keeps the strict weak ordering
            // std::sort requires.
            return static_cast<bool>(a) && !b;
        }
        return static_cast<std::int32_t>(a->type) < static_cast<std::int32_t>(b->type);
    });
}

} // namespace zor_imagesource
