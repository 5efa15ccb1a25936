// The straight-edge detector: level-line angles, region growing and rectangle fitting, with the
// fast angle and root approximations it runs on.

#include "measure/line_segments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace app {

namespace {

constexpr float pi = 3.14159265358979323846f;
constexpr float halfPi = pi / 2.0f;
constexpr float twoPi = 2.0f * pi;
constexpr float threeHalvesPi = 3.0f * pi / 2.0f;
// Angle of a pixel without a usable gradient.
constexpr float notDefined = -1024.0f;
// Angle of a pixel that joined a region: it can seed or join no other.
constexpr float usedAngle = -2048.0f;
// This is the number of floats stored for each segment in the returned array; detect_lines reads
// the array with the same stride.
constexpr int valuesPerSegment = 7;

// atan2 through the rational approximation atan z = z / (1 + 0.28 z^2) (|z| < 1) and
// pi/2 - z / (z^2 + 0.28) (otherwise), corrected by pi for the quadrant.
float fastAtan2(float y, float x) {
    // The vertical axis is handled before the division y / x, and a zero vector gets the angle 0.
    if (x == 0.0f) {
        if (y > 0.0f) {
            return halfPi;
        }
        if (y < 0.0f) {
            return -halfPi;
        }
        return 0.0f;
    }
    // The first form is used below |z| = 1, and in the x < 0 half-plane pi is added or subtracted.
    // For y = 1 and x = -2, z = -0.5 and atan is about -0.467, so the result is about 2.674.
    const float z = y / x;
    if (std::fabs(z) < 1.0f) {
        const float atan = z / (1.0f + 0.28f * z * z);
        if (x < 0.0f) {
            return y < 0.0f ? atan - pi : atan + pi;
        }
        return atan;
    }
    // For |z| >= 1 this form already lies in (0, pi), so only y < 0 needs pi taken off.
    const float atan = halfPi - z / (z * z + 0.28f);
    return y < 0.0f ? atan - pi : atan;
}

float wrapAngle(float a) {
    // A non-finite angle returns 0 because the loops below would never end on it.
    if (!std::isfinite(a)) {
        return 0.0f;
    }
    while (a > pi) {
        a -= twoPi;
    }
    while (a < -pi) {
        a += twoPi;
    }
    return a;
}

// The parabolic sine (4/pi) t - (4/pi^2) t |t| on [-pi, pi].
float fastSin(float a) {
    // The parabola is exact at 0, ±pi/2 and ±pi; for example, t = pi/2 gives 2 - 1 = 1.
    const float t = wrapAngle(a);
    return (4.0f / pi) * t - (4.0f / (pi * pi)) * t * std::fabs(t);
}

float fastCos(float a) {
    // Adding pi/2 can leave [-pi, pi], and fastSin wraps the sum again.
    return fastSin(wrapAngle(a) + halfPi);
}

// The inverse square root from the bits of v, refined by one Newton step.
float fastInverseSqrt(float v) {
    // memcpy moves the float's bits into an integer and back without breaking aliasing rules.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    bits = 0x5F3759DFu - (bits >> 1);
    float r = 0.0f;
    std::memcpy(&r, &bits, sizeof r);
    return r * (1.5f - 0.5f * v * r * r);
}

// Absolute difference of two angles, in [0, pi].
float angleDiff(float a, float b) {
    float d = a - b;
    // A non-finite difference is returned unchanged, which keeps the loops below from running
    // forever.
    if (!std::isfinite(d)) {
        return d;
    }
    while (d <= -pi) {
        d += twoPi;
    }
    while (d > pi) {
        d -= twoPi;
    }
    return d < 0.0f ? -d : d;
}

struct Pixel {
    int x;
    int y;
};

struct Rectangle {
    float x1, y1, x2, y2;
    float width;
};

class Detector {
public:
    // Fields are initialised in declaration order, so count_ is set before angles_ is allocated
    // with it, and precision_ is set before the body uses it.
    Detector(const unsigned char* image, int X, int Y, float quant, float angleTolerance)
        : image_(image), X_(X), Y_(Y), count_(static_cast<std::size_t>(X) * Y),
          precision_(angleTolerance * pi / 180.0f), p_(angleTolerance / 180.0f),
          angles_(new float[count_]) {
        // A gradient weaker than this threshold gets no angle. With quant 3 and 22.5 degrees, 3 /
        // sin(0.3927) is about 7.84, and its square is 61.46, so threshold_ is 61. A pixel then
        // needs a halved squared magnitude above 61.
        const float rho = quant / std::sin(precision_);
        threshold_ = std::floor(rho * rho);
        const float logNT =
            5.0f * (std::log10(static_cast<float>(X)) + std::log10(static_cast<float>(Y))) / 2.0f +
            std::log10(11.0f);
        // Because p_ lies in (0, 1), its log is negative and the size is positive. For a 100 x 100
        // image at 22.5 degrees, logNT is 10 + 1.041 = 11.041 and log10(0.125) is -0.903, so
        // regions need at least 12 pixels.
        minRegionSize_ = static_cast<int>(-logNT / std::log10(p_));
    }

    // Calls `segment` with each region that makes a segment and its rectangle.
    template <typename Found>
    void run(Found segment) {
        // Every angle must exist before seeding starts, because grow reads the angles of
        // neighbours that the scan has not reached yet.
        gradient();
        std::vector<Pixel> region;
        for (int y = 0; y < Y_; ++y) {
            for (int x = 0; x < X_; ++x) {
                if (angles_[index(x, y)] < -pi - 1.0f) { // no angle, or used
                    continue;
                }
                // grow marks each pixel it takes as used even when the region is then rejected, so
                // those pixels never seed or join a later region.
                const float regionAngle = grow(x, y, region);
                if (static_cast<int>(region.size()) < minRegionSize_) {
                    continue;
                }
                Rectangle rect{};
                if (fit(region, regionAngle, rect)) {
                    segment(region, rect);
                }
            }
        }
    }

    float p() const { return p_; }

private:
    // The size_t arithmetic keeps y * X from overflowing int on large images.
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(X_) +
               static_cast<std::size_t>(x);
    }

    // The gradient of the 2 x 2 neighbourhood whose top-left pixel is (x, y); not for the last
    // row or column.
    struct Gradient {
        int gx;
        int gy;
        // The halved squared magnitude.
        int m() const { return (gx * gx + gy * gy) / 2; }
    };
    Gradient gradientAt(int x, int y) const {
        const unsigned char* row = image_ + index(x, y);
        const unsigned char* next = row + X_;
        const int p00 = row[0];
        const int p10 = row[1];
        const int p01 = next[0];
        const int p11 = next[1];
        // gx is the right column minus the left column, and gy is the bottom row minus the top
        // row. A vertical edge with 0 on the left and 100 on the right gives gx = 200, gy = 0 and
        // a halved squared magnitude of 20000.
        return {(p11 - p00) + (p10 - p01), (p11 - p00) - (p10 - p01)};
    }

    // Level-line angles; the last row and column have none. Every pixel is written here, so the
    // angle buffer needs no clearing first. The magnitudes are recomputed for the few pixels of
    // the regions instead of being kept: the window is analysed while the user drags, and
    // writing fewer buffers is what makes it fast.
    void gradient() {
        for (int y = 0; y + 1 < Y_; ++y) {
            float* angles = angles_.get() + index(0, y);
            for (int x = 0; x + 1 < X_; ++x) {
                const Gradient g = gradientAt(x, y);
                // atan2(gx, -gy) is perpendicular to the gradient, so it runs along the edge. For
                // the vertical edge with gx = 200 and gy = 0, this gives fastAtan2(200, 0) = pi/2.
                angles[x] = static_cast<float>(g.m()) > threshold_
                                ? fastAtan2(static_cast<float>(g.gx), static_cast<float>(-g.gy))
                                : notDefined;
            }
            // The last column has no right neighbour for gradientAt. Together with the last row
            // filled below, this keeps every region pixel at a place where gradientAt reads inside
            // the image.
            angles[X_ - 1] = notDefined;
        }
        std::fill_n(angles_.get() + index(0, Y_ - 1), X_, notDefined);
    }

    float magnitude(const Pixel& q) const { return static_cast<float>(gradientAt(q.x, q.y).m()); }

    bool aligned(std::size_t at, float regionAngle) const {
        const float a = angles_[at];
        if (a < -pi - 1.0f) { // no angle, or used
            return false;
        }
        float theta = regionAngle - a;
        if (theta < 0.0f) {
            theta = -theta;
        }
        // A difference beyond 3pi/2 is measured the other way round the circle. For example, a
        // region angle of 3.0 and a pixel angle of -3.0 give 6.0, which becomes 0.283 and lies
        // within the 0.393 tolerance for 22.5 degrees.
        if (theta > threeHalvesPi) {
            theta -= twoPi;
            if (theta < 0.0f) {
                theta = -theta;
            }
        }
        return theta <= precision_;
    }

    // The line-support region of the seed; returns its angle.
    float grow(int x, int y, std::vector<Pixel>& region) {
        // region is reused for each seed and also serves as the breadth-first queue: index i walks
        // the vector while new pixels are appended, and growth stops when i reaches the end.
        region.clear();
        region.push_back({x, y});
        const std::size_t seed = index(x, y);
        float regionAngle = angles_[seed];
        float sumDx = fastCos(regionAngle);
        float sumDy = fastSin(regionAngle);
        // A pixel is marked on entry, before its neighbours are examined, which keeps it from
        // being added twice.
        angles_[seed] = usedAngle;
        for (std::size_t i = 0; i < region.size(); ++i) {
            const Pixel c = region[i];
            for (int yy = c.y - 1; yy <= c.y + 1; ++yy) {
                if (yy < 0 || yy >= Y_) {
                    continue;
                }
                for (int xx = c.x - 1; xx <= c.x + 1; ++xx) {
                    if (xx < 0 || xx >= X_) {
                        continue;
                    }
                    const std::size_t at = index(xx, yy);
                    if (!aligned(at, regionAngle)) {
                        continue;
                    }
                    const float angle = angles_[at];
                    angles_[at] = usedAngle;
                    region.push_back({xx, yy});
                    sumDx += fastCos(angle);
                    sumDy += fastSin(angle);
                    // The region angle follows the sum of unit vectors, so each later pixel is
                    // tested against the angle as updated by the earlier ones, and the region
                    // depends on scan order.
                    regionAngle = fastAtan2(sumDy, sumDx);
                }
            }
        }
        return regionAngle;
    }

    // The rectangle of the region, weighted by the gradient magnitudes.
    bool fit(const std::vector<Pixel>& region, float regionAngle, Rectangle& rect) const {
        float cx = 0.0f;
        float cy = 0.0f;
        float sum = 0.0f;
        for (const Pixel& q : region) {
            // Weights are recomputed from the image. Region pixels always have an angle, so they
            // never lie in the last row or column.
            const float w = magnitude(q);
            cx += static_cast<float>(q.x) * w;
            cy += static_cast<float>(q.y) * w;
            sum += w;
        }
        // The negated test also rejects a NaN sum.
        if (!(sum > 0.0f)) {
            return false;
        }
        cx /= sum;
        cy /= sum;

        float ixx = 0.0f;
        float iyy = 0.0f;
        float ixy = 0.0f;
        for (const Pixel& q : region) {
            const float w = magnitude(q);
            const float dx = static_cast<float>(q.x) - cx;
            const float dy = static_cast<float>(q.y) - cy;
            ixx += dy * dy * w;
            iyy += dx * dx * w;
            ixy -= dx * dy * w;
        }
        // When every pixel lies at the centroid, there is no direction to fit.
        if (ixx == 0.0f && iyy == 0.0f && ixy == 0.0f) {
            return false;
        }
        const float v = (ixx - iyy) * (ixx - iyy) + 4.0f * ixy * ixy;
        // v * fastInverseSqrt(v) approximates sqrt(v), so lambda is the smaller eigenvalue of this
        // inertia matrix. Its eigenvector, whose angle becomes theta, is the axis along which the
        // weighted pixels spread most.
        const float lambda = 0.5f * (ixx + iyy - v * fastInverseSqrt(v));
        float theta = std::fabs(ixx) > std::fabs(iyy) ? fastAtan2(lambda - ixx, ixy)
                                                      : fastAtan2(ixy, lambda - iyy);
        // The eigenvector fixes only the axis. theta is turned by pi when it points away from the
        // region angle, so that (x1, y1) to (x2, y2) runs in the level-line direction.
        if (angleDiff(theta, regionAngle) > precision_) {
            theta += pi;
        }

        const float dx = std::cos(theta);
        const float dy = std::sin(theta);
        // The extents start at 0, which is the centroid, so lMin <= 0 <= lMax.
        float lMin = 0.0f;
        float lMax = 0.0f;
        float wMin = 0.0f;
        float wMax = 0.0f;
        for (const Pixel& q : region) {
            const float ox = static_cast<float>(q.x) - cx;
            const float oy = static_cast<float>(q.y) - cy;
            // l is the offset along theta, and w is the offset across it.
            const float l = ox * dx + oy * dy;
            const float w = -ox * dy + oy * dx;
            lMax = l > lMax ? l : lMax;
            lMin = l < lMin ? l : lMin;
            wMax = w > wMax ? w : wMax;
            wMin = w < wMin ? w : wMin;
        }
        rect.x1 = cx + lMin * dx;
        rect.y1 = cy + lMin * dy;
        rect.x2 = cx + lMax * dx;
        rect.y2 = cy + lMax * dy;
        rect.width = wMax - wMin;
        // A thinner region, for example one pixel thick, is reported with width 1.
        if (rect.width < 1.0f) {
            rect.width = 1.0f;
        }
        return true;
    }

    const unsigned char* image_;
    int X_;
    int Y_;
    std::size_t count_;
    float precision_;
    float p_;
    float threshold_ = 0.0f;
    int minRegionSize_ = 0;
    // Per pixel: the level-line angle, notDefined, or usedAngle once it joined a region.
    std::unique_ptr<float[]> angles_;
};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

void Line::set(float ax, float ay, float bx, float by) {
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

zorgx::Vec2<float> Line::linePointIntersection(zorgx::Vec2<float> p) const {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float squared = dx * dx + dy * dy;
    // The negated test also catches a NaN squared length.
    if (!(squared > 0.0f)) {
        return {x1, y1};
    }
    // t is the projection parameter of p, clamped to [0, 1]. For the segment (0,0)-(10,0), p =
    // (4,3) gives t = 0.4 and the point (4,0), while p = (-2,5) gives t < 0 and the point (0,0).
    const float t = ((p.x - x1) * dx + (p.y - y1) * dy) / squared;
    if (t < 0.0f) {
        return {x1, y1};
    }
    if (t > 1.0f) {
        return {x2, y2};
    }
    return {x1 + t * dx, y1 + t * dy};
}

float* LineSegmentDetection(int* n_out, const unsigned char* img, int X, int Y, float /*scale*/,
                            float /*sigma_scale*/, float quant, float ang_th, float /*log_eps*/,
                            float /*density_th*/, int /*n_bins*/, int** reg_img, int* reg_x,
                            int* reg_y, bool /*flag*/) {
    // The count is zeroed before any check, so a given count reads 0 after every early return.
    if (n_out) {
        *n_out = 0;
    }
    // Region outputs are written only when all three pointers are given.
    const bool wantRegions = reg_img && reg_x && reg_y;
    if (wantRegions) {
        *reg_img = nullptr;
        *reg_x = 0;
        *reg_y = 0;
    }
    // The tolerance must lie strictly inside (0, 180) so that p is in (0, 1) and its sine is
    // positive; the detector takes a log of p and divides by that sine.
    if (!n_out || !img || X <= 0 || Y <= 0 || !(quant > 0.0f) || !(ang_th > 0.0f) ||
        !(ang_th < 180.0f)) {
        return nullptr;
    }
    // This rejects images whose pixel count times the float size could overflow size_t, leaving a
    // factor of 4 to spare.
    if (static_cast<std::uint64_t>(X) * static_cast<std::uint64_t>(Y) >
        std::numeric_limits<std::size_t>::max() / sizeof(float) / 4) {
        return nullptr;
    }

    std::unique_ptr<int, FreeDeleter> regions;
    if (wantRegions) {
        // calloc leaves every pixel 0, which is the value of pixels that belong to no reported
        // segment.
        regions.reset(static_cast<int*>(
            std::calloc(static_cast<std::size_t>(X) * static_cast<std::size_t>(Y), sizeof(int))));
        if (!regions) {
            return nullptr;
        }
    }

    std::size_t capacity = 0;
    int count = 0;
    std::unique_ptr<float, FreeDeleter> out;
    bool outOfMemory = false;

    Detector detector(img, X, Y, quant, ang_th);
    const float p = detector.p();
    detector.run([&](const std::vector<Pixel>& region, const Rectangle& rect) {
        if (outOfMemory) {
            return;
        }
        if (static_cast<std::size_t>(count) == capacity) {
            // The array grows by doubling, starting at 64 segments.
            const std::size_t grown = capacity ? capacity * 2 : 64;
            void* bigger = std::realloc(out.get(), grown * valuesPerSegment * sizeof(float));
            // When realloc fails, the old block stays owned by out. Later segments are dropped,
            // and the ones stored so far are still returned.
            if (!bigger) {
                outOfMemory = true;
                return;
            }
            // out is released before reset because realloc may already have freed or moved the old
            // block, and reset alone would free it a second time.
            out.release();
            out.reset(static_cast<float*>(bigger));
            capacity = grown;
        }
        float* s = out.get() + static_cast<std::size_t>(count) * valuesPerSegment;
        s[0] = rect.x1 + 0.5f;
        s[1] = rect.y1 + 0.5f;
        s[2] = rect.x2 + 0.5f;
        s[3] = rect.y2 + 0.5f;
        s[4] = rect.width;
        s[5] = p;
        s[6] = -1.0f;
        // count is raised before the pixels are labelled, so the first segment's pixels get 1 and
        // 0 stays for the background.
        ++count;
        if (regions) {
            for (const Pixel& q : region) {
                regions.get()[static_cast<std::size_t>(q.y) * static_cast<std::size_t>(X) +
                              static_cast<std::size_t>(q.x)] = count;
            }
        }
    });

    // Ownership of both malloc'ed buffers passes to the caller.
    if (wantRegions) {
        *reg_img = regions.release();
        *reg_x = X;
        *reg_y = Y;
    }
    *n_out = count;
    return out.release();
}

float* lsd_scale_region(int* n_out, const unsigned char* img, int X, int Y, float scale,
                        int** reg_img, int* reg_x, int* reg_y, bool flag) {
    // Only quant and angleTolerance reach the detector; the other values go to parameters it
    // ignores.
    constexpr float sigmaScale = 0.6f;
    constexpr float quant = 3.0f;
    constexpr float angleTolerance = 22.5f;
    constexpr float logEps = 0.0f;
    constexpr float densityThreshold = 0.7f;
    constexpr int bins = 1024;
    return LineSegmentDetection(n_out, img, X, Y, scale, sigmaScale, quant, angleTolerance, logEps,
                                densityThreshold, bins, reg_img, reg_x, reg_y, flag);
}

float* lsd_scale(int* n_out, const unsigned char* img, int X, int Y, float scale, bool flag) {
    return lsd_scale_region(n_out, img, X, Y, scale, nullptr, nullptr, nullptr, flag);
}

float* lsd(int* n_out, const unsigned char* img, int X, int Y, bool flag) {
    return lsd_scale(n_out, img, X, Y, 1.0f, flag);
}

std::vector<Line> detect_lines(const unsigned char* image, int width, int height) {
    int count = 0;
    // The array comes from malloc, so FreeDeleter frees it when this function returns.
    std::unique_ptr<float, FreeDeleter> segments(lsd(&count, image, width, height, false));
    std::vector<Line> lines;
    // A null result, which means no segments, bad input or no memory, yields an empty vector.
    if (!segments) {
        return lines;
    }
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float* s = segments.get() + static_cast<std::size_t>(i) * valuesPerSegment;
        Line line;
        // Only the first four of each segment's seven values are used; set derives the length from
        // them.
        line.set(s[0], s[1], s[2], s[3]);
        lines.push_back(line);
    }
    return lines;
}

} // namespace app
