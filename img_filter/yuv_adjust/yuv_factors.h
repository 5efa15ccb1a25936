#pragma once

// Brightness, contrast, saturation and hue as weights on YUV samples.
//
// These two functions are the single definition of how the user's colour adjustments map
// onto luma and chroma. The planar YUV kernels use them directly; the matrix demosaic folds
// their results into its colour matrix, so both paths agree.

namespace img::yuv::detail {

// Luma: Y' = gain * Y + offset, with the offset in units of the full sample range
// (1.0 is 256 for 8-bit samples, 65536 for 16-bit samples).
struct y_factors {
    float gain;
    float offset;
};

// Chroma: U' = direct * U + cross * V + offset, V' = cross * U + direct * V + offset,
// samples and offset as fractions of the full range. A neutral pair stays neutral.
struct uv_factors {
    float direct;
    float cross;
    float offset;
};

// brightness is limited to -1..1, contrast to -2..2; NaN counts as below the range.
y_factors calc_y_factors(float brightness, float contrast);

// Saturation and hue (in half turns: 1.0 is 180 degrees), single precision throughout.
uv_factors calc_uv_factors(float saturation, float hue);

} // namespace img::yuv::detail
