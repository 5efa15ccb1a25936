#pragma once

// The property tree of a source: features (items), their aspects (elements) and the typed
// interfaces through which views and saved states read and change them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zor_imagesource {

// Kind of a property interface. Other values find nothing.
enum class property_interface_type : std::int32_t {
    type_range = 5,  // integer range
    type_abs = 6,    // floating-point value
    type_switch = 7, // on/off
    type_list = 8,   // one text of a list
    type_push = 9,   // command
};

// One feature of a source. The enumerator names are the item names (and device-state keys).
enum class property_item_type : std::int32_t {
    Unknown,
    InvertImage,
    AutoRoi,
    IMX178LLPGain,
    Polarization,
    SmoothMotion,
    FlatFieldCorrection,
    Stacking,
    GPU,
    DebugOverlay,
    WarpPerspective,
    Equalize,
    Vignetting,
    PerspectiveCorrection,
    BinningSkipping,
    VideoFormat,
    Framerate,
    InputChannel,
    VideoNorm,
    MultiFrameOutputMode,
    Hue,
    Saturation,
    WhiteBalance,
    Brightness,
    AutoContrast,
    Contrast,
    Gain,
    Exposure,
    Focus,
    Gamma,
    Sharpness,
    Denoise,
    BacklightCompensation,
    Highlightreduction,
    ColorEnable,
    ColorEnhancement,
    GPIO,
    IRCutFilter,
    PartialScanOffset,
    Pan,
    Iris,
    MultiSlope,
    Roll,
    SignalDetected,
    Strobe,
    TestPattern,
    Tilt,
    TriggerMode,
    VCRCompatibilityMode,
    Zoom,
    HDR,
    HDR2,
    ImageStabilization,
    NoiseReduction,
    FaceDetection,
    WDR,
    ToneMapping,
    ImageAverage,
    FilterPipelineProperty,
    ColorMatrix,
    Display,
    ReverseX,
    ReverseY,
    OverrideScanningMode,
    BlackLevel,
    ClaimBalanceWhiteSoftware,
    ClaimHDRGain,
};
inline constexpr int property_item_type_count = 67;

// One aspect of a feature (automatic switch, value, limits, ...).
enum class property_element_type : std::int32_t {
    Auto,
    OnePush,
    Value,
    AutoReference,
    Exposure_Auto_Upper_Limit_Auto,
    Exposure_Auto_Upper_Limit,
    Exposure_Auto_Lower_Limit,
    AutoMaxValueAuto,
    AutoMaxValue,
    AutoMinValue,
    Highlightreduction,
    OverrideScanningMode,
    SkippingVertical,
    SkippingHorizontal,
    BinningVertical,
    BinningHorizontal,
    AutoFocusRoiEnabled,
    AutoFocusRoiLeft,
    AutoFocusRoiTop,
    AutoFocusRoiWidth,
    AutoFocusRoiHeight,
    VFlip,
    HFlip,
    Angle,
    ReverseX,
    ReverseY,
    IMXLowLatencyMode,
    Brightness,
    FlatFieldCalibration,
    EqualizeStrength,
    ToneMappingA,
    ToneMappingB,
    ToneMappingC,
    ToneMappingLumAvg,
    Stacking,
    CustomizeGainValues,
    Gain0,
    Gain1,
    Gain2,
    Gain3,
    GainAutoLowerLimit,
    GainAutoUpperLimit,
    Exposure0,
    Exposure1,
    Exposure2,
    Exposure3,
    FrameCount,
    AutoRoiBottom,
    AutoRoiFullSensor,
    AutoRoiEnable,
    AutoRoiPreset,
    AutoRoiHeightRelative,
    AutoRoiLeft,
    AutoRoiLeftRelative,
    AutoRoiRight,
    AutoRoiTop,
    AutoRoiTopRelative,
    AutoRoiWidthRelative,
    GPIOIn,
    GPIOOut,
    GPIORead,
    GPIOWrite,
    MultiSlope_ResetValue0,
    MultiSlope_ResetValue1,
    MultiSlope_ResetValue2,
    MultiSlope_ResetValue3,
    MultiSlope_ResetValue4,
    MultiSlope_ResetValue5,
    MultiSlope_ResetValue6,
    MultiSlope_ResetValue7,
    MultiSlope_SlopeValue0,
    MultiSlope_SlopeValue1,
    MultiSlope_SlopeValue2,
    MultiSlope_SlopeValue3,
    MultiSlope_SlopeValue4,
    MultiSlope_SlopeValue5,
    MultiSlope_SlopeValue6,
    MultiSlope_SlopeValue7,
    OnePushRunning,
    PartialScanOffsetX,
    PartialScanOffsetY,
    PartialScanAutoCenter,
    ResetValue,
    SoftwareTrigger,
    StrobeDelay,
    StrobeDuration,
    StrobeMode,
    StrobePolarity,
    StrobeExposure,
    StrobeOperation,
    TriggerDelay,
    TriggerMode,
    TriggerOperation,
    TriggerPolarity,
    TriggerBurstCount,
    TriggerDebounceTime,
    TriggerMaskTime,
    TriggerNoiseSurpressionTime,
    TriggerGlobalResetRelease,
    TriggerOverlap,
    TriggerSource,
    TriggerSelector,
    TriggerActivation,
    TriggerExposureMode,
    TriggerDefault,
    TriggerDenoise,
    WhiteBalanceCY,
    WhiteBalanceMG,
    WhiteBalanceRed,
    WhiteBalanceGreen,
    WhiteBalanceBlue,
    BalanceRatioRaw,
    BalanceRatioSelector,
    WhiteBalanceMode,
    Temperature,
    Auto_Preset,
    Auto_TemperaturePreset,
    HDR_Strength,
    HDR_Saturation,
    HDR_Contrast,
    HDR_BrightenUpShadows,
    HDR_Factor,
    ToneMappingContrast,
    ToneMappingIntensity,
    ToneMapping16Bit,
    ColorMatrixRR,
    ColorMatrixRG,
    ColorMatrixRB,
    ColorMatrixGR,
    ColorMatrixGG,
    ColorMatrixGB,
    ColorMatrixBR,
    ColorMatrixBG,
    ColorMatrixBB,
    BlackLevel,
    IrisAuto,
    FullElement,
    Unknown,
};
inline constexpr int property_element_type_count = 138;

// Enumerator name of a value ("Exposure", "Value"); empty for values outside the enumeration.
std::string property_item_type_name(property_item_type type);
std::string property_element_type_name(property_element_type type);

class property_element;
class property_item;

// Typed access to one aspect of a feature. The values live in the implementations; an
// implementation calls before_change before it changes a value (or runs a command) and
// after_change after the change succeeded. An unchanged value calls neither.
class property_interface {
public:
    property_interface(property_interface_type type, property_element* owner)
        : type(type), owner(owner) {}
    property_interface(const property_interface&) = delete;
    property_interface& operator=(const property_interface&) = delete;
    virtual ~property_interface() = default;

    // True when the value can be changed now.
    virtual bool available() = 0;
    // Refreshes cached values; consumers call it before they read.
    virtual void update() {}

    property_interface_type type;
    property_element* owner; // the element that holds this interface
    std::function<void(property_interface&)> before_change;
    std::function<void(property_interface&)> after_change;
};

class property_range : public property_interface {
public:
    explicit property_range(property_element* owner)
        : property_interface(property_interface_type::type_range, owner) {}
    virtual int get_default() = 0;
    virtual int get_value() = 0;
    virtual void set_value(int value) = 0;
    virtual int get_minimum() = 0;
    virtual int get_maximum() = 0;
    virtual int get_stepsize() { return 1; }
};

class property_abs : public property_interface {
public:
    explicit property_abs(property_element* owner)
        : property_interface(property_interface_type::type_abs, owner) {}
    virtual float get_default() = 0;
    virtual float get_value() = 0;
    virtual void set_value(float value) = 0;
    virtual float get_minimum() = 0;
    virtual float get_maximum() = 0;
    virtual float get_stepsize() { return 1.0f; }

    bool linear_scale = true; // false: show the value on a logarithmic scale
};

class property_switch : public property_interface {
public:
    explicit property_switch(property_element* owner)
        : property_interface(property_interface_type::type_switch, owner) {}
    virtual bool get_default() = 0;
    virtual bool get_value() = 0;
    virtual void set_value(bool value) = 0;
};

class property_list : public property_interface {
public:
    explicit property_list(property_element* owner)
        : property_interface(property_interface_type::type_list, owner) {}
    virtual std::string get_default() = 0;
    virtual std::string get_value() = 0;
    virtual void set_value(std::string value) = 0;
    virtual std::vector<std::string> get_values() { return entries; }

    std::vector<std::string> entries; // allowed values in the camera's order
};

class property_push : public property_interface {
public:
    explicit property_push(property_element* owner)
        : property_interface(property_interface_type::type_push, owner) {}
    virtual void push() = 0;
};

// One aspect of a feature, with its typed interfaces.
class property_element {
public:
    property_element(property_item* owner, std::string name, property_element_type type)
        : owner(owner), name(std::move(name)), type(type) {}
    property_element(const property_element&) = delete;
    property_element& operator=(const property_element&) = delete;
    virtual ~property_element() = default;

    // First interface of that kind; empty when there is none.
    std::weak_ptr<property_interface> find_interface(property_interface_type type) const;

    property_item* owner;
    std::string name; // the camera property behind the element, e.g. "ExposureTime"
    property_element_type type;
    std::vector<std::shared_ptr<property_interface>> interfaces;
};

// One feature of a source.
class property_item {
public:
    property_item(std::string name, std::string category, property_item_type type)
        : name(std::move(name)), category(std::move(category)), type(type) {}
    property_item(const property_item&) = delete;
    property_item& operator=(const property_item&) = delete;
    virtual ~property_item() = default;

    // First element of that type; empty when there is none.
    std::weak_ptr<property_element> find_element(property_element_type type) const;
    // Sorts the elements by ascending element type.
    void prepare();

    std::string name; // enumerator name of the item type; the device-state key
    std::string category;
    property_item_type type;
    std::vector<std::shared_ptr<property_element>> elements;
};

} // namespace zor_imagesource
