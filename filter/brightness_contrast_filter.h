#pragma once

// The "BrightnessContrast" live filter and the per-sample gain-and-offset rule its kernels share.

#include "filter/filter_base.h"

namespace filter {

// "BrightnessContrast": shifts every sample by a brightness offset and stretches it about the
// middle of the sample range by a contrast gain, on mono, Bayer, RGB32 and RGB64 frames of 8 and
// 16 bits per sample, writing the same type.
//
// Parameters after "Enabled": INT "Brightness" (-50 to 50, hundredths of full scale) and INT
// "Contrast" (0 to 100, gain above 1 in hundredths). The kernels read both afresh on every frame.
// A colour frame of another type is converted to RGB32 for this filter, never to gray.
class BrightnessContastFilter : public FilterBase {
public:
    BrightnessContastFilter();
    ~BrightnessContastFilter() override;

    template <zor_imagesource::image_type Type>
    class kernel_mono8;
    template <zor_imagesource::image_type Type>
    class kernel_mono16;

    class MONO8_kernel;
    class RGGB8_kernel;
    class GRBG8_kernel;
    class GBRG8_kernel;
    class BGGR8_kernel;
    class MONO16_kernel;
    class RGGB16_kernel;
    class GRBG16_kernel;
    class GBRG16_kernel;
    class BGGR16_kernel;
    class kernel_rgb32;
    class kernel_rgb64;
};

// Gain and offset of the per-sample rule for full scale S, from the parameter values.
struct brightness_contrast_factors {
    float gain;
    float k; // offset x S
};
brightness_contrast_factors make_brightness_contrast_factors(int brightness, int contrast,
                                                             float full_scale);

// t = v x gain + k, clamped to [0, S] and truncated toward zero.
inline unsigned apply_brightness_contrast(float v, const brightness_contrast_factors& f,
                                          float full_scale) {
    const float t = v * f.gain + f.k;
    const float clamped = t > full_scale ? full_scale : (t > 0.0f ? t : 0.0f);
    return static_cast<unsigned>(clamped);
}

} // namespace filter
