// Renders the simulated camera's picture: a test scene with a colour chart and a moving disc,
// written as Bayer, grey or YUY2 rows with exposure, gain, white balance and lens blur applied.

#include "camera_stack/sim/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ovix_sim {

namespace {

struct rgb {
    double r, g, b;
};

// Linear reflectances of the colour chart, six patches a row.
constexpr rgb chart[4][6] = {
    {{0.17, 0.09, 0.06},
     {0.55, 0.33, 0.25},
     {0.12, 0.20, 0.33},
     {0.10, 0.15, 0.06},
     {0.24, 0.22, 0.43},
     {0.13, 0.50, 0.40}},
    {{0.68, 0.20, 0.03},
     {0.08, 0.10, 0.39},
     {0.55, 0.08, 0.11},
     {0.11, 0.04, 0.14},
     {0.34, 0.50, 0.05},
     {0.76, 0.36, 0.03}},
    {{0.04, 0.05, 0.29},
     {0.07, 0.29, 0.07},
     {0.45, 0.03, 0.04},
     {0.83, 0.57, 0.01},
     {0.52, 0.08, 0.30},
     {0.00, 0.24, 0.39}},
    {{0.90, 0.90, 0.90},
     {0.59, 0.59, 0.59},
     {0.36, 0.36, 0.36},
     {0.19, 0.19, 0.19},
     {0.09, 0.09, 0.09},
     {0.03, 0.03, 0.03}},
};
constexpr double white = 0.85;
constexpr double black = 0.03;
constexpr double pi = 3.14159265358979323846;

// Channel sampled at (x even/odd) on (y even/odd) lines, for bggr, gbrg, grbg, rggb; 0 red, 1
// green, 2 blue.
constexpr int bayer_channel[4][2][2] = {
    {{2, 1}, {1, 0}},
    {{1, 2}, {0, 1}},
    {{1, 0}, {2, 1}},
    {{0, 1}, {1, 2}},
};

// Returns the static scene colour at pixel position (x, y) of a w-by-h picture. Coordinates are
// normalised to u, v in 0..1 so the layout scales with any size. Regions are tested in order and
// the first match wins; anything left over is the background gradient.
rgb scene_at(double x, double y, int w, int h) {
    const double u = x / w, v = y / h;
    // Grey ramp across the top.
    if (v >= 0.04 && v < 0.12 && u >= 0.04 && u < 0.96) {
        // The ramp spans u 0.04..0.96 and maps it to 0..1, so u = 0.50 gives g = (0.46) / 0.92 =
        // 0.5.
        double g = (u - 0.04) / 0.92;
        return {g, g, g};
    }
    // Colour chart, 6 by 4 patches with dark gaps.
    if (u >= 0.04 && u < 0.52 && v >= 0.18 && v < 0.70) {
        // The chart area is cut into 6 columns and 4 rows of patches. For example, u = 0.30 gives
        // cu = 0.26 / 0.48 * 6 = 3.25, which is column 3 with fractional position 0.25.
        double cu = (u - 0.04) / 0.48 * 6.0, cv = (v - 0.18) / 0.52 * 4.0;
        // The min keeps the index within the table should rounding push cu or cv to exactly 6 or
        // 4.
        int col = std::min(5, static_cast<int>(cu)), row = std::min(3, static_cast<int>(cv));
        double fu = cu - col, fv = cv - row;
        // The outer 8% of each patch on every side is the dark gap, so neighbouring patches never
        // touch.
        if (fu < 0.08 || fu > 0.92 || fv < 0.08 || fv > 0.92) {
            return {0.05, 0.05, 0.05};
        }
        const auto& c = chart[row][col];
        return c;
    }
    // Checkerboard.
    if (u >= 0.58 && u < 0.96 && v >= 0.18 && v < 0.42) {
        // The checkerboard has 8 columns and 5 rows; the parity of column plus row alternates
        // white and black.
        int cu = static_cast<int>((u - 0.58) / 0.38 * 8.0),
            cv = static_cast<int>((v - 0.18) / 0.24 * 5.0);
        double g = ((cu + cv) & 1) ? white : black;
        return {g, g, g};
    }
    // Star of 24 spokes.
    const double sx = 0.77 * w, sy = 0.60 * h, sr = 0.15 * h;
    const double dx = x - sx, dy = y - sy;
    if (dx * dx + dy * dy < sr * sr) {
        // atan2 is shifted from the range (-π, π] to (0, 2π], so the sector index runs over 24
        // equal wedges. Odd and even sectors alternate white and black. The radius follows the
        // height, so the star stays round at any aspect ratio.
        double a = std::atan2(dy, dx) + pi;
        int sector = static_cast<int>(a / (2.0 * pi) * 24.0);
        double g = (sector & 1) ? white : black;
        return {g, g, g};
    }
    // A red triangle and a blue square on the background, lower left.
    if (v >= 0.74 && v < 0.80) {
        // The half-width grows from 0 at v = 0.74 to 0.04 at v = 0.80. This gives a triangle with
        // its apex at the top and an 0.08-wide base centred on u = 0.10.
        double half = (v - 0.74) / 0.06 * 0.04;
        if (std::abs(u - 0.10) < half) {
            return {0.60, 0.06, 0.05};
        }
        // A width of 0.06 * h / w in u equals 0.06 * h pixels, the same as its height in v, so the
        // square stays square in pixels.
        if (u >= 0.20 && u < 0.20 + 0.06 * h / w) {
            return {0.05, 0.10, 0.55};
        }
    }
    // The background brightens slowly downwards, from 0.14 at the top to 0.22 at the bottom.
    double g = 0.14 + 0.08 * v;
    return {g, g, g};
}

// Clamps to 0..max_value and then rounds to nearest by adding 0.5 before truncating. For example,
// 254.6 becomes 255 and -3 becomes 0.
template <typename T>
inline T clamp_sample(float v, float max_value) {
    v = v < 0.0f ? 0.0f : (v > max_value ? max_value : v);
    return static_cast<T>(v + 0.5f);
}

// Writes one mosaic line: each output pixel keeps only the channel its Bayer position samples,
// scaled by that channel's factor plus the offset.
template <typename T>
void bayer_row(const std::uint16_t* src, std::uint8_t* dst_bytes, int width, int y,
               const row_factors& f) {
    T* dst = reinterpret_cast<T*>(dst_bytes);
    // Row parity selects the channel pair. With rggb, even lines alternate red and green, and odd
    // lines alternate green and blue.
    const int c0 = bayer_channel[f.pattern][y & 1][0];
    const int c1 = bayer_channel[f.pattern][y & 1][1];
    const float k0 = f.k[c0], k1 = f.k[c1];
    int x = 0;
    // Pixels are written in pairs so the even and odd columns use their own channel without a
    // per-pixel parity test. Source index 3 * x + 3 is the next pixel's triple.
    for (; x + 1 < width; x += 2) {
        dst[x] = clamp_sample<T>(src[3 * x + c0] * k0 + f.offset, f.max_value);
        dst[x + 1] = clamp_sample<T>(src[3 * x + 3 + c1] * k1 + f.offset, f.max_value);
    }
    // The trailing pixel is an even column and so takes c0.
    if (x < width) { // odd width
        dst[x] = clamp_sample<T>(src[3 * x + c0] * k0 + f.offset, f.max_value);
    }
}

// Writes one grey line from Rec. 601 luma weights.
template <typename T>
void gray_row(const std::uint16_t* src, std::uint8_t* dst_bytes, int width, int,
              const row_factors& f) {
    T* dst = reinterpret_cast<T*>(dst_bytes);
    // The white-balance and exposure factors are folded into the luma weights, so each pixel costs
    // three multiplies.
    const float kr = 0.299f * f.k[0], kg = 0.587f * f.k[1], kb = 0.114f * f.k[2];
    for (int x = 0; x < width; ++x) {
        const std::uint16_t* p = src + 3 * x;
        dst[x] = clamp_sample<T>(p[0] * kr + p[1] * kg + p[2] * kb + f.offset, f.max_value);
    }
}

// Full-range YUV, as the program and the transform element read it back: luma 0 to 255 and
// chroma 128 for grey, with the chroma scaled by the inverse of their conversion factors
// (1.370705 for V, 1.732446 for U), so that a grey level comes back as the same RGB level.
void yuy2_row(const std::uint16_t* src, std::uint8_t* dst, int width, int, const row_factors& f) {
    // Scales one channel to 0..1 of full scale and clamps it, so an overexposed channel saturates
    // before the colour conversion.
    auto channel = [&](const std::uint16_t* p, int c) {
        float v = (p[c] * f.k[c] + f.offset) / f.max_value;
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    };
    auto byte = [](float v) { return clamp_sample<std::uint8_t>(v, 255.0f); };
    // YUY2 stores pixel pairs as Y0 U Y1 V. configure rejects odd widths, so this loop covers
    // every pixel.
    for (int x = 0; x + 1 < width; x += 2) {
        float y2[2], sum_b = 0, sum_r = 0;
        for (int i = 0; i < 2; ++i) {
            const std::uint16_t* p = src + 3 * (x + i);
            float r = channel(p, 0), g = channel(p, 1), b = channel(p, 2);
            y2[i] = 0.299f * r + 0.587f * g + 0.114f * b;
            // Both pixels contribute to the shared chroma; the sums are halved below to give the
            // pair's average B−Y and R−Y. For grey, r = g = b gives zero, which becomes 128.
            sum_b += b - y2[i];
            sum_r += r - y2[i];
        }
        dst[2 * x + 0] = byte(255.0f * y2[0]);
        dst[2 * x + 1] = byte(128.0f + 255.0f * (sum_b * 0.5f) / 1.732446f);
        dst[2 * x + 2] = byte(255.0f * y2[1]);
        dst[2 * x + 3] = byte(128.0f + 255.0f * (sum_r * 0.5f) / 1.370705f);
    }
}

} // namespace

// Returns false before touching the size or scene when the format is unknown, the picture is
// smaller than 2×2, or the width is odd for YUY2. The row converter is chosen once here, so render
// needs no per-line branch on the format.
bool scene_renderer::configure(std::string_view format, int width, int height, bool color_sensor) {
    info_ = lookup_format(format);
    if (!info_.valid || width < 2 || height < 2 || (info_.yuy2 && width % 2 != 0)) {
        return false;
    }
    if (info_.bayer) {
        row_ = info_.bytes_per_pixel == 1 ? bayer_row<std::uint8_t> : bayer_row<std::uint16_t>;
    } else if (info_.yuy2) {
        row_ = yuy2_row;
    } else {
        row_ = info_.bytes_per_pixel == 1 ? gray_row<std::uint8_t> : gray_row<std::uint16_t>;
    }

    // Dropping the blur cache makes scene_for rebuild it from the current background on its next
    // non-zero radius.
    blur_radius_ = 0;
    blurred_.clear();
    // This compares against the previous configuration before the fields are overwritten. The
    // drawn background depends only on size and sensor kind, so a format change alone reuses it.
    const bool same =
        width == width_ && height == height_ && color_sensor == color_ && !background_.empty();
    width_ = width;
    height_ = height;
    color_ = color_sensor;
    // Lines are packed without padding, so the frame size is simply line size times height.
    line_size_ = static_cast<std::size_t>(width) * info_.bytes_per_pixel;
    frame_size_ = line_size_ * height;
    // scratch_ holds one line of three 16-bit samples per pixel, the layout that row_ reads.
    scratch_.resize(static_cast<std::size_t>(width) * 3);
    if (same) {
        return true;
    }

    background_.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        std::uint16_t* row = background_.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // Sampling at pixel centres (+0.5) keeps region edges symmetric.
            rgb c = scene_at(x + 0.5, y + 0.5, width, height);
            // A monochrome sensor stores luma in all three channels, so later colour factors
            // cannot tint it.
            if (!color_sensor) {
                double l = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
                c = {l, l, l};
            }
            // Each component is clamped to 0..1 and rounded to 16 bits; for example, 0.5 becomes
            // lround(32767.5) = 32768.
            row[3 * x + 0] =
                static_cast<std::uint16_t>(std::lround(std::clamp(c.r, 0.0, 1.0) * 65535.0));
            row[3 * x + 1] =
                static_cast<std::uint16_t>(std::lround(std::clamp(c.g, 0.0, 1.0) * 65535.0));
            row[3 * x + 2] =
                static_cast<std::uint16_t>(std::lround(std::clamp(c.b, 0.0, 1.0) * 65535.0));
        }
    }
    return true;
}

// Draws the disc's span on one line, in place: white with a black cross of bars through the
// centre. Lines whose centre lies r or more from cy are left untouched.
void scene_renderer::paint_disc_row(std::uint16_t* row, int y, double cx, double cy,
                                    double r) const {
    const double dy = y + 0.5 - cy;
    if (std::abs(dy) >= r) {
        return;
    }
    // half is the half-chord of the circle at this line's centre height.
    const double half = std::sqrt(r * r - dy * dy);
    // Only pixels whose centres fall inside the chord are painted. The range is clamped to the
    // picture, so a disc partly off-screen draws just its visible part, and one wholly off-screen
    // gives x0 > x1 and draws nothing.
    const int x0 = std::max(0, static_cast<int>(std::ceil(cx - half - 0.5)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::floor(cx + half - 0.5)));
    // The bar half-width is 12% of the radius and at least one pixel. For r = 24 it is 2.88
    // pixels.
    const double bar = std::max(1.0, r * 0.12);
    for (int x = x0; x <= x1; ++x) {
        const double dx = x + 0.5 - cx;
        const bool cross = std::abs(dx) < bar || std::abs(dy) < bar;
        const auto v = static_cast<std::uint16_t>((cross ? black : white) * 65535.0);
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
}

// Builds the per-channel factors from the imaging parameters and draws the disc's position for
// this frame. Each line is then converted into dst.
double scene_renderer::render(std::uint64_t index, double fps, const imaging_params& p,
                              std::uint8_t* dst) {
    // A non-positive rate falls back to 30 so the frame time below stays finite.
    if (fps <= 0.0) {
        fps = 30.0;
    }
    // Sensor response: exposure relative to 10 ms, gain in dB, relative aperture.
    const double level = p.exposure_us / 10000.0 * std::pow(10.0, p.gain_db / 20.0) * p.iris;
    const double max_value = static_cast<double>(info_.max_value);
    row_factors f{};
    for (int c = 0; c < 3; ++c) {
        // YUV is made by the camera's own processing, which takes the sensor's cast out as a
        // real camera's does; raw mosaics keep it for the program's white balance to remove.
        const double cast = color_ && !info_.yuy2 ? sensor_cast[c] : 1.0;
        // With 10 ms exposure, 0 dB gain, iris 1, white balance 1 and no cast, k = max_value /
        // 65535. A reflectance of 1 then maps to full scale. A +6 dB gain roughly doubles k.
        f.k[c] = static_cast<float>(level * cast * p.wb[c] * max_value / 65535.0);
    }
    // The black level is given on a 0..255 scale and rescaled to the output. For example, 16 with
    // max_value 4095 gives about 257.
    f.offset = static_cast<float>(p.black_level / 255.0 * max_value);
    f.max_value = static_cast<float>(max_value);
    f.pattern = info_.pattern;

    // The disc crosses the picture in 8 seconds, then comes in again from the left.
    const double r = 0.05 * height_;
    const double t = static_cast<double>(index) / fps;
    const double travel = width_ + 2.0 * r;
    // cx runs from -r to width + r over one 8-second period, so the disc enters and leaves fully
    // off-screen. At 640×480 and t = 0, r = 24 and travel = 688, so cx = 0.2 * 688 - 24 = 113.6.
    const double cx = std::fmod((t / 8.0 + 0.2) * travel, travel) - r;
    const double cy = 0.88 * height_;

    // The reference stays valid for the whole loop because nothing below calls scene_for or
    // configure.
    const std::uint16_t* scene = scene_for(p.blur_radius).data();
    for (int y = 0; y < height_; ++y) {
        const std::uint16_t* src = scene + static_cast<std::size_t>(y) * width_ * 3;
        // Only lines crossing the disc are copied to scratch_ and painted there, so the shared
        // background and blur cache are never modified.
        if (std::abs(y + 0.5 - cy) < r) {
            std::memcpy(scratch_.data(), src, scratch_.size() * sizeof(std::uint16_t));
            paint_disc_row(scratch_.data(), y, cx, cy, r);
            src = scratch_.data();
        }
        // The line index is passed so Bayer converters can pick the row parity.
        row_(src, dst + static_cast<std::size_t>(y) * line_size_, width_, y, f);
    }
    return mean_level(dst);
}

// Returns the background or its box-blurred copy by reference. The blur is cached in blurred_ with
// blur_radius_ and is rebuilt only when the clamped radius changes.
const std::vector<std::uint16_t>& scene_renderer::scene_for(int radius) {
    // The radius is capped below half the smaller side, so for 640×480 it is at most 239.
    radius = std::clamp(radius, 0, std::max(0, std::min(width_, height_) / 2 - 1));
    if (radius == 0) {
        return background_;
    }
    if (radius == blur_radius_ && !blurred_.empty()) {
        return blurred_;
    }
    // Separable box blur with clamped edges, recomputed only when the focus changes.
    const int w = width_, h = height_;
    std::vector<std::uint16_t> tmp(background_.size());
    blurred_.resize(background_.size());
    // Each output sample is the truncated mean of n = 2 * radius + 1 inputs along one axis.
    const std::uint32_t n = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* in = background_.data() + static_cast<std::size_t>(y) * w * 3;
        std::uint16_t* out = tmp.data() + static_cast<std::size_t>(y) * w * 3;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t sum = 0;
            // The first window sums indices -radius..radius with edges clamped, so the edge pixel
            // counts repeatedly, as if the line were extended.
            for (int k = -radius; k <= radius; ++k) {
                sum += in[3 * std::clamp(k, 0, w - 1) + c];
            }
            for (int x = 0; x < w; ++x) {
                out[3 * x + c] = static_cast<std::uint16_t>(sum / n);
                // Sliding the window adds the sample entering at x + radius + 1 and drops the one
                // leaving at x − radius. Each output costs two operations whatever the radius.
                sum += in[3 * std::min(x + radius + 1, w - 1) + c];
                sum -= in[3 * std::max(x - radius, 0) + c];
            }
        }
    }
    // Vertical pass line by line with one running sum per sample.
    const std::size_t stride = static_cast<std::size_t>(w) * 3;
    std::vector<std::uint32_t> sums(stride, 0);
    for (int k = -radius; k <= radius; ++k) {
        const std::uint16_t* in = tmp.data() + std::clamp(k, 0, h - 1) * stride;
        for (std::size_t i = 0; i < stride; ++i) {
            sums[i] += in[i];
        }
    }
    // The vertical pass reads the horizontally blurred tmp, so the result is the full
    // two-dimensional box.
    for (int y = 0; y < h; ++y) {
        std::uint16_t* out = blurred_.data() + y * stride;
        const std::uint16_t* add = tmp.data() + std::min(y + radius + 1, h - 1) * stride;
        const std::uint16_t* sub = tmp.data() + std::max(y - radius, 0) * stride;
        for (std::size_t i = 0; i < stride; ++i) {
            out[i] = static_cast<std::uint16_t>(sums[i] / n);
            sums[i] += add[i];
            sums[i] -= sub[i];
        }
    }
    // The radius is recorded only after blurred_ is complete, so the cache check at the top
    // matches its contents.
    blur_radius_ = radius;
    return blurred_;
}

// Averages every step-th pixel of every step-th line, each normalised to 0..1 of full scale.
double scene_renderer::mean_level(const std::uint8_t* frame) const {
    double sum = 0.0;
    std::size_t n = 0;
    // step is the smaller side divided by 64, at least 1. For 1920×1080 that means every 16th
    // pixel and line.
    const int step = std::max(1, std::min(width_, height_) / 64);
    for (int y = 0; y < height_; y += step) {
        const std::uint8_t* line = frame + static_cast<std::size_t>(y) * line_size_;
        for (int x = 0; x < width_; x += step) {
            double v;
            // For YUY2 only the luma byte of each pixel is read; chroma is ignored.
            if (info_.yuy2) {
                v = line[2 * x] / 255.0;
            } else if (info_.bytes_per_pixel == 2) {
                // Two-byte samples are read little-endian. For Bayer formats the mean is taken
                // over raw mosaic samples.
                v = (line[2 * x] | (line[2 * x + 1] << 8)) / static_cast<double>(info_.max_value);
            } else {
                v = line[x] / static_cast<double>(info_.max_value);
            }
            sum += v;
            ++n;
        }
    }
    // Zero when nothing was sampled, as in an unconfigured renderer with height 0.
    return n ? sum / n : 0.0;
}

} // namespace ovix_sim
