// Table building for the fisheye and pincushion corrections of PerspectiveFilter and its RGB32
// kernel, which resamples each frame through the tables.

#include "filter/perspective_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filter/pixel_rows.h"

namespace filter::Perspective {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// Builds a per-pixel remap table and a bilinear weight table for the fisheye or the pincushion
// correction, then resamples each RGB32 frame through them. transform resizes the tables when the
// frame size changes and rebuilds them once onParameterChanged has raised the atomic flag, then
// calls FilterBase::transform. Kernel_RGB32, the kernel the constructor registers, resamples with
// fisheye_c for either correction, or copies lines when the strength is 0. no_source marks pixels
// with no usable source: with all weights zero, their colour bytes come out 0.
constexpr Factors no_source{0, 0, 0, 0};

// Weights from the fractional parts of the (unclamped) source position.
Factors weights_for(float sx, float sy) {
    // The fraction is sx minus its truncation, so sx = 10.25 gives wx = trunc(0.75 * 16) = 12 and
    // x1 = 4, while a whole sx gives 16 and 0.
    const float tx = std::trunc(sx);
    const float ty = std::trunc(sy);
    const auto wx = static_cast<std::int16_t>(std::trunc((1.0f - (sx - tx)) * 16.0f));
    const auto wy = static_cast<std::int16_t>(std::trunc((1.0f - (sy - ty)) * 16.0f));
    return {wx, static_cast<std::int16_t>(16 - wx), wy, static_cast<std::int16_t>(16 - wy)};
}

struct geometry {
    float cx, cy; // centre
    float ew, eh; // extended size
};

// For width 640 and h = 0.5: cx = (640 * 0.25 + 640) * 0.5 = 400 and ew = 0.25 * 640 + 640 = 800.
// With h = 0 the centre is 320 and ew is the width; the extended size grows by |h| times half the
// width, whichever way the centre moves.
geometry geometry_for(int width, int height, float h, float v) {
    const float w = static_cast<float>(width);
    const float hh = static_cast<float>(height);
    return {(w * h * 0.5f + w) * 0.5f, (hh * v * 0.5f + hh) * 0.5f, std::fabs(h) * w * 0.5f + w,
            std::fabs(v) * hh * 0.5f + hh};
}

} // namespace

// Each pixel samples along its own ray from the centre, at its distance scaled by atan(x) / x with
// x = k * distance / (2 r), so sources lie nearer the centre. For 640 x 480 with no offsets, r =
// 400; with k = 1 (strength 32), a corner at distance 400 gives x = 0.5 and f of about 0.927, so
// it samples about 371 from the centre.
void PerspectiveFilter::fisheye_prepare(int width, int height, float k, float h, float v,
                                        std::vector<Point>& remap, std::vector<Factors>& weights) {
    const geometry g = geometry_for(width, height, h, v);
    const float r = std::sqrt(g.eh * g.eh + g.ew * g.ew) * 0.5f;
    const float r_squared = r * r;
    const float c = 1.0f / ((r + r) / k);
    // Stored corners are clamped to width - 4 and height - 4 (or to 0 for smaller frames), so the
    // 2x2 read stays inside. The weights still come from the unclamped position.
    const int max_x = width - 4;
    const int max_y = height - 4;
    for (int i = 0; i < height; ++i) {
        const float dy_row = static_cast<float>(i) - g.cy;
        const float dy2 = dy_row * dy_row;
        for (int j = 0; j < width; ++j) {
            const std::size_t index = static_cast<std::size_t>(i) * width + j;
            float dx = static_cast<float>(j) - g.cx;
            float dy = dy_row;
            const float r2 = dx * dx + dy2;
            if (r2 > r_squared) {
                remap[index] = {0, 0};
                weights[index] = no_source;
                continue;
            }
            const float x = c * std::sqrt(r2);
            // At the centre x is 0, where atan(x) / x would be 0 / 0; the pixel maps onto itself.
            if (x != 0.0f) {
                const float f = std::atan(x) / x;
                dx = dx * f;
                dy = f * dy;
            }
            const float sx = dx + g.cx;
            const float sy = dy + g.cy;
            const int tx = static_cast<int>(std::trunc(sx));
            const int ty = static_cast<int>(std::trunc(sy));
            remap[index] = {std::max(0, std::min(max_x, tx)), std::max(0, std::min(max_y, ty))};
            weights[index] = weights_for(sx, sy);
        }
    }
}

// Maps the normalised radius rn (distance over r, half the extended diagonal) to the source radius
// (rn + k * rn^3) * r * (0.98 - k) along the same direction. With k = 0.5 (strength -64), rn = 1
// gives 0.72 r and rn = 0.5 gives 0.27 r.
void PerspectiveFilter::pincushion_prepare(int width, int height, float k, float h, float v,
                                           std::vector<Point>& remap,
                                           std::vector<Factors>& weights) {
    const geometry g = geometry_for(width, height, h, v);
    const float half_w = g.ew * 0.5f;
    const float half_h = g.eh * 0.5f;
    const float r = std::sqrt(half_w * half_w + half_h * half_h);
    const float gain = 0.98f - k;
    const float limit_x = static_cast<float>(width - 4);
    const float limit_y = static_cast<float>(height - 4);
    for (int i = 0; i < height; ++i) {
        const float ny = (static_cast<float>(i) - g.cy) / r;
        for (int j = 0; j < width; ++j) {
            const std::size_t index = static_cast<std::size_t>(i) * width + j;
            const float nx = (static_cast<float>(j) - g.cx) / r;
            const float rn = std::sqrt(nx * nx + ny * ny);
            float sx = g.cx;
            float sy = g.cy;
            if (rn != 0.0f) {
                const float rs = (rn * rn * rn * k + rn) * r;
                sx = (nx / rn) * rs * gain + g.cx;
                sy = rs * (ny / rn) * gain + g.cy;
            }
            // Positions outside [0, width - 4) by [0, height - 4) get no_source. Accepted
            // positions need no clamping and have non-negative fractions.
            if (!(sx >= 0.0f && sx < limit_x && sy >= 0.0f && sy < limit_y)) {
                remap[index] = {0, 0};
                weights[index] = no_source;
                continue;
            }
            remap[index] = {static_cast<std::int32_t>(std::trunc(sx)),
                            static_cast<std::int32_t>(std::trunc(sy))};
            weights[index] = weights_for(sx, sy);
        }
    }
}

namespace {

// One destination pixel: bytes 0 to 2 from the bilinear sum over the source pixels (x, y),
// (x + 1, y), (x, y + 1) and (x + 1, y + 1); byte 3 is kept.
inline void remap_pixel(const std::uint8_t* top, const std::uint8_t* bottom, Factors w,
                        std::uint8_t* d) {
#if defined(__SSE2__)
    // Horizontal pairs with pmaddwd: (w0 * P00 + w1 * P10) per channel, then the vertical pair
    // the same way. Every product and sum is exact in 32 bits, as in the scalar rule; the
    // horizontal sums fit 16 bits because |w| <= 32.
    const __m128i zero = _mm_setzero_si128();
    // Factors is four 16-bit weights, x0 x1 y0 y1, so its 8 bytes fill the low four 16-bit lanes.
    std::int64_t wbits;
    std::memcpy(&wbits, &w, sizeof wbits);
    const __m128i wv = _mm_cvtsi64_si128(wbits);
    // Mask 0x44 picks lanes 0 1 0 1 and 0xEE picks lanes 2 3 2 3 in the low half; the 32-bit
    // shuffle then repeats that pair across the register.
    const __m128i wx = _mm_shuffle_epi32(_mm_shufflelo_epi16(wv, 0x44), 0x00); // x0 x1 x0 x1 ...
    const __m128i wy = _mm_shuffle_epi32(_mm_shufflelo_epi16(wv, 0xEE), 0x00); // y0 y1 y0 y1 ...
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));  // pixels x, x + 1
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom));
    // b0 b1 g0 g1 r0 r1 a0 a1 as 16-bit lanes.
    const __m128i t16 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(t, _mm_srli_si128(t, 4)), zero);
    const __m128i b16 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(b, _mm_srli_si128(b, 4)), zero);
    // Each madd lane is one channel's horizontal sum. packs puts the top line's b g r a in lanes 0
    // to 3 and the bottom line's in lanes 4 to 7.
    const __m128i h = _mm_packs_epi32(_mm_madd_epi16(t16, wx), _mm_madd_epi16(b16, wx));
    // Interleaving top and bottom sums per channel lets a second madd with y0 y1 produce the four
    // channel totals.
    const __m128i v = _mm_madd_epi16(_mm_unpacklo_epi16(h, _mm_srli_si128(h, 8)), wy);
    // Totals are in 256ths (16 x 16), so >> 8 gives the byte. For example, four samples of 200
    // with weights 12/4 and 16/0 give 3200 * 16 = 51200, hence 200.
    const __m128i bytes = _mm_and_si128(_mm_srai_epi32(v, 8), _mm_set1_epi32(0xFF));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, zero), zero);
    const auto colour = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
    std::uint32_t old;
    std::memcpy(&old, d, sizeof old);
    // Alpha, byte 3, is read back from the destination and kept.
    const std::uint32_t out = (old & 0xFF000000u) | (colour & 0x00FFFFFFu);
    std::memcpy(d, &out, sizeof out);
#else
    for (int n = 2; n >= 0; --n) {
        const std::int32_t sum = (w.x0 * top[n] + w.x1 * top[4 + n]) * w.y0 +
                                 (w.x0 * bottom[n] + w.x1 * bottom[4 + n]) * w.y1;
        d[n] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
    }
#endif
}

} // namespace

template <typename Pixel>
void fisheye_c(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int src_pitch,
               int dst_pitch, const std::vector<Point>& remap,
               const std::vector<Factors>& weights) {
    static_assert(sizeof(Pixel) == 4);
    if (width < 2 || height < 2) {
        return;
    }
    // Entries are built within the frame; the bounds keep a table that was sized but not yet
    // rebuilt for this frame from reading outside it.
    const auto last_x = static_cast<std::uint32_t>(width - 2);
    const auto last_y = static_cast<std::uint32_t>(height - 2);
    const Point* entries = remap.data();
    const Factors* factors = weights.data();
    for (int i = 0; i < height; ++i) {
        std::uint8_t* d = dst + static_cast<std::size_t>(i) * dst_pitch;
        const std::size_t base = static_cast<std::size_t>(i) * width;
        for (int j = 0; j < width; ++j) {
            const Point p = entries[base + j];
            // The cast turns a negative entry into a huge unsigned value, so min clamps it to
            // last_x as well.
            const std::uint32_t x = std::min(static_cast<std::uint32_t>(p.x), last_x);
            const std::uint32_t y = std::min(static_cast<std::uint32_t>(p.y), last_y);
            const std::uint8_t* top = src + static_cast<std::size_t>(y) * src_pitch + 4 * x;
            // The bottom line lies one source pitch below; only the destination pixel's first
            // three bytes change.
            remap_pixel(top, top + src_pitch, factors[base + j], d + 4 * j);
        }
    }
}

template void fisheye_c<rgb32>(const std::uint8_t*, std::uint8_t*, int, int, int, int,
                               const std::vector<Point>&, const std::vector<Factors>&);

class PerspectiveFilter::Kernel_RGB32 final : public FilterKernel {
public:
    Kernel_RGB32() : FilterKernel(image_type::RGB32, image_type::RGB32) {}

    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        // The cast assumes the kernel runs for a PerspectiveFilter, whose constructor registers
        // it.
        auto* owner = static_cast<PerspectiveFilter*>(filter);
        // This reads the parameter itself, not the atomic copy the tables came from. It also falls
        // back to copying when either table is smaller than the frame.
        const int strength = owner->getIntValue(L"Strength");
        const std::size_t pixels = static_cast<std::size_t>(src.width) * src.height;
        if (strength != 0 && owner->remap.size() >= pixels && owner->weights.size() >= pixels) {
            fisheye_c<rgb32>(src.data, rows::out(dst, 0), static_cast<int>(src.width),
                             static_cast<int>(src.height), static_cast<int>(src.pitch),
                             static_cast<int>(dst.pitch), owner->remap, owner->weights);
            return;
        }
        // Strength 0: lines copied as they are, padding included.
        const std::size_t bytes = std::min(src.pitch, dst.pitch);
        for (std::uint32_t y = 0; y < src.height; ++y) {
            std::memcpy(rows::out(dst, y), rows::in(src, y), bytes);
        }
    }
};

PerspectiveFilter::PerspectiveFilter() : FilterBase(L"Perspective Correction") {
    addIntParameter(L"Strength", 0, -64, 128, 0);
    addFloatParameter(L"Vertical Offset", 0.0f, -0.5f, 0.5f, 0.0f);
    addFloatParameter(L"Horizontal Offset", 0.0f, -0.5f, 0.5f, 0.0f);
    // Parameter changes only update the atomics; the tables are rebuilt on the filter thread.
    on_change = [this](helper::Parameter*) { onParameterChanged(); };
    add_kernel<Kernel_RGB32>();
}

PerspectiveFilter::~PerspectiveFilter() = default;

// The flag is stored after the three values, so a filter thread that sees it set also sees those
// values.
void PerspectiveFilter::onParameterChanged() {
    strength.store(getIntValue(L"Strength"));
    horizontalOffset.store(getFloatValue(L"Horizontal Offset"));
    verticalOffset.store(getFloatValue(L"Vertical Offset"));
    rebuild.store(true);
}

void PerspectiveFilter::transform(const image_descriptor& source,
                                  const image_descriptor& destination) {
    const int w = static_cast<int>(source.width);
    const int h = static_cast<int>(source.height);
    bool build = false;
    // A new size forces a rebuild. resize keeps earlier entries and zero-fills new ones, all
    // overwritten unless the strength is 0, in which case the kernel copies.
    if (w != tableWidth || h != tableHeight) {
        tableWidth = w;
        tableHeight = h;
        const std::size_t n = static_cast<std::size_t>(source.width) * source.height;
        remap.resize(n, Point{0, 0});
        weights.resize(n, Factors{0, 0, 0, 0});
        build = true;
    }
    // Clear the flag before reading the values, so that a change landing in between is not
    // lost: it sets the flag again for the next frame.
    if (rebuild.exchange(false)) {
        build = true;
    }
    if (build) {
        const std::int64_t s = strength.load();
        const float ho = horizontalOffset.load();
        const float vo = verticalOffset.load();
        // k is strength / 32 for the fisheye (128 gives 4) and -strength / 128 for the pincushion
        // (-64 gives 0.5); strength 0 builds nothing.
        if (s > 0) {
            fisheye_prepare(w, h, static_cast<float>(s) * 0.03125f, ho, vo, remap, weights);
        } else if (s < 0) {
            pincushion_prepare(w, h, static_cast<float>(-s) * 0.0078125f, ho, vo, remap, weights);
        }
    }
    FilterBase::transform(source, destination);
}

} // namespace filter::Perspective
