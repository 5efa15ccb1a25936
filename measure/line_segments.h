#pragma once

// The straight-edge detector behind snapping a measurement point to an edge in the image.

#include <vector>

#include "base/vec2.h"

// Straight edges of an 8-bit grey image, for snapping a point to an edge the user points at.
// The detector grows regions of pixels whose level lines point the same way and fits a
// rectangle to each; it keeps no state between calls, so it may run on any thread.
namespace app {

// One detected segment, in pixels of the analysed image (origin at its top-left corner).
struct Line {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float length = 0.0f;

    // Stores the end points and their distance.
    void set(float x1, float y1, float x2, float y2);
    // The point of the segment nearest to p; the first end point for a segment of length 0.
    zorgx::Vec2<float> linePointIntersection(zorgx::Vec2<float> p) const;
};

// The segments of a width x height image of one byte a pixel, rows without gaps between them.
std::vector<Line> detect_lines(const unsigned char* image, int width, int height);

// The detector itself. Each returns seven floats per segment (x1, y1, x2, y2, width, p, -1),
// allocated with malloc for the caller to free, and the number of segments through the first
// argument; null (and 0 segments) when nothing was found or memory ran out. Of the parameters
// only the image, its size, the gradient quantisation bound, the angle tolerance in degrees
// and the region outputs have an effect. With all three region outputs given, a malloc'ed
// X x Y image is returned in which each pixel of a segment's region holds the segment's
// number counted from 1, and 0 elsewhere.
float* lsd(int* n_out, const unsigned char* img, int X, int Y, bool flag);
float* lsd_scale(int* n_out, const unsigned char* img, int X, int Y, float scale, bool flag);
float* lsd_scale_region(int* n_out, const unsigned char* img, int X, int Y, float scale,
                        int** reg_img, int* reg_x, int* reg_y, bool flag);
float* LineSegmentDetection(int* n_out, const unsigned char* img, int X, int Y, float scale,
                            float sigma_scale, float quant, float ang_th, float log_eps,
                            float density_th, int n_bins, int** reg_img, int* reg_x, int* reg_y,
                            bool flag);

} // namespace app
