// Gain map and power table of the "Vignetting" filter, and its kernels for mono, Bayer, RGB24 and
// RGB32 frames.

#include "filter/vignetting_filter.h"

#include <array>
#include <cmath>

#include "filter/fast_sqrt.h"
#include "filter/pixel_rows.h"

namespace filter::Vignetting {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// Scales each frame's samples by a per-pixel integer gain in 256ths that depends on the distance
// from the centre. onParameterChanged copies the four parameters into atomics and raises mapDirty.
// transform clears that flag, resizes gainMap on a new frame size, calls rebuildMap when needed,
// then calls FilterBase::transform. The kernels registered in the constructor multiply 1 or 3
// samples per pixel by the gain through apply_gains. max_gain caps the gains and also replaces any
// gain that cannot be computed.
constexpr std::int32_t max_gain = 32767;

using pow_row = std::array<float, 255>;

// 256 rows (bases k / 255) of 255 powers each (exponents 0.01 to 2.55), built on first use;
// the static's initialisation is thread-safe and happens once per process.
const std::vector<pow_row>& pow_data() {
    static const std::vector<pow_row> table = [] {
        std::vector<pow_row> rows(256);
        for (int k = 0; k < 256; ++k) {
            for (int l = 1; l <= 255; ++l) {
                rows[k][l - 1] =
                    std::pow(static_cast<float>(k) / 255.0f, static_cast<float>(l) / 100.0f);
            }
        }
        return rows;
    }();
    return table;
}

// (v x g) >> 8, limited to the largest sample value. The product exceeds 65279 (8 bits) or
// 0xFFFEFF (16 bits) exactly when its top part reaches the largest value, so the limit is a
// minimum.
template <std::uint32_t Max>
inline std::uint32_t scale(std::uint32_t v, std::uint32_t g) {
    // The product fits 32 bits, since 65535 * 32767 is below 2^32. For example, v = 100 with g =
    // 510 gives 51000 >> 8 = 199, and with g = 255 gives 99.
    const std::uint32_t p = (v * g) >> 8;
    return p < Max ? p : Max;
}

// The gain map applied to `Channels` samples of each pixel (8-bit samples: Bytes 1; 16-bit:
// Bytes 2), `Stride` bytes from pixel to pixel.
template <int Bytes, int Channels, int Stride>
void apply_gains(const std::vector<std::int32_t>& gains, const image_descriptor& src,
                 const image_descriptor& dst) {
    const std::uint32_t w = src.width;
    const std::uint32_t h = src.height;
    // Nothing is written for an empty frame or for a map smaller than the frame.
    if (w == 0 || h == 0 || gains.size() < static_cast<std::size_t>(w) * h) {
        return;
    }
    for (std::uint32_t r = 0; r < h; ++r) {
        const std::uint8_t* s = rows::in(src, r);
        std::uint8_t* d = rows::out(dst, r);
        // The map is indexed by memory line, as rows::in is, not by picture line.
        const std::int32_t* g = gains.data() + static_cast<std::size_t>(r) * w;
        for (std::uint32_t c = 0; c < w; ++c) {
            const auto gain = static_cast<std::uint32_t>(g[c]);
            // Only the first Channels samples change; for RGB32 (Channels 3, Stride 4), byte 3 is
            // neither read nor written.
            for (int ch = 0; ch < Channels; ++ch) {
                if constexpr (Bytes == 1) {
                    d[c * Stride + ch] =
                        static_cast<std::uint8_t>(scale<255>(s[c * Stride + ch], gain));
                } else {
                    const std::uint32_t v = rows::load16(s + c * Stride + 2 * ch);
                    rows::store16(d + c * Stride + 2 * ch,
                                  static_cast<std::uint16_t>(scale<65535>(v, gain)));
                }
            }
        }
    }
}

} // namespace

// Callers must pass a base within [0, 1], which rebuildMap ensures by clamping; that picks rows 0
// to 255, with 255 only at 1.0. Exponents in the "Power" range 0.1 to 1.95 pick columns 10 to 195.
// Both indices truncate.
float fastPow(float base, float exponent) {
    const auto row = static_cast<int>(255.0f * base);
    const auto column = static_cast<int>(100.0f * exponent);
    return pow_data()[row][column];
}

// Shared by every type with one 8-bit sample per pixel (mono and the four Bayer layouts); each
// sample gets its own pixel's gain.
template <image_type Type>
class VignettingFilter::Kernel_Y800 : public FilterKernel {
public:
    Kernel_Y800() : FilterKernel(Type, Type) {}
    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        apply_gains<1, 1, 1>(static_cast<VignettingFilter*>(filter)->gainMap, src, dst);
    }
};

// The same for one 16-bit sample per pixel, read and written little-endian.
template <image_type Type>
class VignettingFilter::Kernel_Y16 : public FilterKernel {
public:
    Kernel_Y16() : FilterKernel(Type, Type) {}
    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        apply_gains<2, 1, 2>(static_cast<VignettingFilter*>(filter)->gainMap, src, dst);
    }
};

class VignettingFilter::Kernel_RGB32 final : public FilterKernel {
public:
    Kernel_RGB32() : FilterKernel(image_type::RGB32, image_type::RGB32) {}
    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        apply_gains<1, 3, 4>(static_cast<VignettingFilter*>(filter)->gainMap, src, dst);
    }
};

class VignettingFilter::Kernel_RGB24 final : public FilterKernel {
public:
    Kernel_RGB24() : FilterKernel(image_type::RGB24, image_type::RGB24) {}
    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        apply_gains<1, 3, 3>(static_cast<VignettingFilter*>(filter)->gainMap, src, dst);
    }
};

class VignettingFilter::RGGB8_kernel final : public Kernel_Y800<image_type::RGGB8> {};
class VignettingFilter::BGGR8_kernel final : public Kernel_Y800<image_type::BGGR8> {};
class VignettingFilter::GRBG8_kernel final : public Kernel_Y800<image_type::GRBG8> {};
class VignettingFilter::GBRG8_kernel final : public Kernel_Y800<image_type::GBRG8> {};
class VignettingFilter::MONO8_kernel final : public Kernel_Y800<image_type::MONO8> {};
class VignettingFilter::RGGB16_kernel final : public Kernel_Y16<image_type::RGGB16> {};
class VignettingFilter::BGGR16_kernel final : public Kernel_Y16<image_type::BGGR16> {};
class VignettingFilter::GRBG16_kernel final : public Kernel_Y16<image_type::GRBG16> {};
class VignettingFilter::GBRG16_kernel final : public Kernel_Y16<image_type::GBRG16> {};
class VignettingFilter::MONO16_kernel final : public Kernel_Y16<image_type::MONO16> {};

VignettingFilter::VignettingFilter() : FilterBase(L"Vignetting") {
    addFloatParameter(L"Lower Bound", 0.5f, 0.0f, 1.0f, 0.5f);
    addFloatParameter(L"Higher Bound", 1.0f, 0.0f, 1.0f, 1.0f);
    addFloatParameter(L"Power", 1.0f, 0.1f, 1.95f, 1.0f);
    addFloatParameter(L"Inner Offset", 0.0f, -0.0f, 0.9f, 0.0f);
    on_change = [this](helper::Parameter*) { onParameterChanged(); };

    add_kernel<RGGB8_kernel>();
    add_kernel<BGGR8_kernel>();
    add_kernel<GRBG8_kernel>();
    add_kernel<GBRG8_kernel>();
    add_kernel<MONO8_kernel>();
    add_kernel<RGGB16_kernel>();
    add_kernel<BGGR16_kernel>();
    add_kernel<GRBG16_kernel>();
    add_kernel<GBRG16_kernel>();
    add_kernel<MONO16_kernel>();
    add_kernel<Kernel_RGB32>();
    add_kernel<Kernel_RGB24>();

    // RGB64 has no kernel here: it goes through RGB32 (and back), never through a Bayer type,
    // from which there is no way back to RGB64.
    preferredColourInputs = {image_type::RGB32};
}

VignettingFilter::~VignettingFilter() = default;

void VignettingFilter::onParameterChanged() {
    lowerBound.store(getFloatValue(L"Lower Bound"));
    higherBound.store(getFloatValue(L"Higher Bound"));
    power.store(getFloatValue(L"Power"));
    innerOffset.store(getFloatValue(L"Inner Offset"));
    mapDirty.store(true);
}

void VignettingFilter::transform(const image_descriptor& source,
                                 const image_descriptor& destination) {
    const auto w = static_cast<std::int32_t>(source.width);
    const auto h = static_cast<std::int32_t>(source.height);
    // Exchanging first means a change made while the map is being built raises the flag again, so
    // it is picked up on the next frame.
    bool build = mapDirty.exchange(false); // cleared before the values are read
    if (w != mapWidth || h != mapHeight) {
        mapWidth = w;
        mapHeight = h;
        // mapWidth and mapHeight must be set before rebuildMap runs, since it sizes its loops by
        // them.
        gainMap.resize(static_cast<std::size_t>(source.width) * source.height, 0);
        build = true;
    }
    if (build) {
        rebuildMap();
    }
    FilterBase::transform(source, destination);
}

void VignettingFilter::rebuildMap() {
    ++rebuilds;
    const float lower = lowerBound.load();
    const float upper = higherBound.load();
    const float p = power.load();
    const float e = innerOffset.load();

    const float half_w = static_cast<float>(mapWidth) / 2.0f;
    const float half_h = static_cast<float>(mapHeight) / 2.0f;
    // Half the diagonal, the distance from the centre to a corner; 640 x 480 gives 400.
    const float radius = std::sqrt(half_w * half_w + half_h * half_h);
    // Pixels within inner keep level 1; beyond it, the level falls linearly to 0 at radius.
    const float inner = e * radius;
    const float falloff = radius - e * radius;
    const float numerator = 255.0f * upper;

    for (std::int32_t y = 0; y < mapHeight; ++y) {
        const float dy = static_cast<float>(y) - half_h;
        std::int32_t* row = gainMap.data() + static_cast<std::size_t>(y) * mapWidth;
        for (std::int32_t x = 0; x < mapWidth; ++x) {
            const float dx = static_cast<float>(x) - half_w;
            const float u = dy * dy + dx * dx;
            const float d = fast_sqrt(u);
            float t = d - inner;
            if (t < 0.0f) {
                t = 0.0f;
            }
            const float v = 1.0f - t / falloff;
            const float level = v <= 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            const float pw = fastPow(level, p);
            // Smoothstep: rises from 0 at pw = 0 to 1 at pw = 1, flat at both ends.
            const float s = 3.0f * pw * pw - 2.0f * pw * pw * pw;
            // 255 * upper over a denominator between lower and upper. With the defaults 0.5 and 1,
            // the centre (s = 1) gives 255, about unity. A corner of 640 x 480 (d = 400, level 0,
            // s = 0) gives 510, about double.
            const float q = numerator / (lower + s * (upper - lower));
            // Division by zero, 0 / 0 and anything out of range store the largest gain.
            std::int32_t gain = max_gain;
            // The range is checked before the cast, because converting an out-of-range float to
            // int is undefined. For example, lower 0 at s = 0 gives infinity and so max_gain.
            if (std::isfinite(q) && q > -2147483648.0f && q < 2147483648.0f) {
                const auto qi = static_cast<std::int32_t>(q);
                // Stored gains are therefore 0 to 32766, or max_gain.
                if (qi >= 0 && qi < max_gain) {
                    gain = qi;
                }
            }
            row[x] = gain;
        }
    }
}

} // namespace filter::Vignetting
