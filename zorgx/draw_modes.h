#pragma once

// The blend and texture filter modes of drawing, with the fixed numbers callers and drivers pass.

namespace zorgx {

// How drawing combines with the target. Callers and drivers pass these as integers, so the
// values are fixed.
enum BlendMode : int {
    BLEND_NONE = 0,     // the source replaces the target
    BLEND_ALPHA = 1,    // alpha blending, the default of a Graphics
    BLEND_ADDITIVE = 2, // source added to the target
    BLEND_MULTIPLY = 3, // target multiplied by the source
};

// Texture sampling when images are drawn. 0 and 2 are not used.
enum FilterMode : int {
    FILTER_NEAREST = 1,
    FILTER_LINEAR = 3, // the default of a Graphics
};

} // namespace zorgx
