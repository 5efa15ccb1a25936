#pragma once

// The "Perspective Correction" live filter, which corrects fisheye and pincushion lens distortion
// of RGB32 frames through a remap table and a table of bilinear weights.

#include <atomic>
#include <cstdint>
#include <vector>

#include "filter/filter_base.h"

namespace filter {

// One RGB32 pixel as it lies in memory.
struct rgb32 {
    std::uint8_t b, g, r, a;
};

namespace Perspective {

// Source column and line of the top-left sample of a destination pixel.
struct Point {
    std::int32_t x;
    std::int32_t y;
};

// Bilinear weights in sixteenths: column x, column x + 1, line y, line y + 1. Each pair adds
// up to 16, except for pixels without a usable source, whose weights are all zero.
struct Factors {
    std::int16_t x0;
    std::int16_t x1;
    std::int16_t y0;
    std::int16_t y1;
};

// "Perspective Correction": corrects radial lens distortion in RGB32 frames. A positive
// "Strength" selects the fisheye correction, a negative one the pincushion correction; the
// centre moves with "Horizontal Offset" and "Vertical Offset".
//
// A remap table (source position per destination pixel) and a weight table (bilinear weights)
// are rebuilt on the first frame after a parameter change or a change of frame size; every
// frame is resampled through them with integer arithmetic. With strength 0 frames are copied.
class PerspectiveFilter : public FilterBase {
public:
    PerspectiveFilter();
    ~PerspectiveFilter() override;

    // Rebuilds the tables when needed, then runs the kernel.
    void transform(const zor_imagesource::image_descriptor& source,
                   const zor_imagesource::image_descriptor& destination) override;

    // Table builders for a W x H frame with coefficient k and centre offsets h and v (each
    // -0.5 to 0.5). The tables must hold W x H entries.
    static void fisheye_prepare(int width, int height, float k, float h, float v,
                                std::vector<Point>& remap, std::vector<Factors>& weights);
    static void pincushion_prepare(int width, int height, float k, float h, float v,
                                   std::vector<Point>& remap, std::vector<Factors>& weights);

    const std::vector<Point>& remapTable() const { return remap; }
    const std::vector<Factors>& weightTable() const { return weights; }

    class Kernel_RGB32;

private:
    void onParameterChanged();

    // Copies of the parameters and the rebuild flag: written by the thread that sets
    // parameters, read by the thread that runs the filter.
    std::atomic<float> horizontalOffset{0.0f};
    std::atomic<float> verticalOffset{0.0f};
    std::atomic<bool> rebuild{true};
    std::atomic<std::int64_t> strength{0};

    // Only the thread that runs the filter touches these.
    int tableWidth = 0;
    int tableHeight = 0;
    std::vector<Point> remap;
    std::vector<Factors> weights;
};

// Resamples a frame through the tables: every destination pixel of the source's size gets
// bytes 0 to 2 from the 2x2 source neighbourhood of its remap entry; byte 3 is not written.
// Lines are addressed with each image's own pitch.
template <typename Pixel>
void fisheye_c(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int src_pitch,
               int dst_pitch, const std::vector<Point>& remap, const std::vector<Factors>& weights);

} // namespace Perspective
} // namespace filter
