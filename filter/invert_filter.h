#pragma once

// The "Invert" live filter, which turns every frame into its negative.

#include "filter/filter_base.h"

namespace filter {

// "Invert": every colour sample becomes its bitwise complement (the negative image). Works on
// every image type from RGB24 to BGGR16 and writes the same type; the alpha of RGB32 and RGB64
// destinations is not written.
class InvertFilter : public FilterBase {
public:
    InvertFilter();
    ~InvertFilter() override;

    template <zor_imagesource::image_type Type>
    class kernel;

    class kernel_RGB24;
    class kernel_RGB32;
    class kernel_RGB64;
    class kernel_MONO8;
    class kernel_RGGB8;
    class kernel_GRBG8;
    class kernel_GBRG8;
    class kernel_BGGR8;
    class kernel_MONO16;
    class kernel_RGGB16;
    class kernel_GRBG16;
    class kernel_GBRG16;
    class kernel_BGGR16;
};

} // namespace filter
