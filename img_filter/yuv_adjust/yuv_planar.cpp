// Portable brightness/contrast and saturation/hue kernels for planar YUV and mono luma in fixed
// point, the kernel getters, and the copy of the chroma planes.

#include "img_filter/yuv_adjust/yuv_planar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace img::yuv {

void copy_yuv_uv_planes(img::img_descriptor dst, img::img_descriptor src) {
    // Row width in bytes: 16-bit chroma samples for YUGp double it, and a width of zero or less
    // copies nothing.
    const int bytes = dst.dim.cx * (dst.type == img::fourcc::YUGp ? 2 : 1);
    if (bytes <= 0) {
        return;
    }
    // Both chroma planes are copied over dst's full height, so src must hold at least dst's lines
    // and row width in each.
    for (int plane = 1; plane <= 2; ++plane) {
        for (int y = 0; y < dst.dim.cy; ++y) {
            std::memcpy(
                dst.planes[plane].data + static_cast<ptrdiff_t>(y) * dst.planes[plane].pitch,
                src.planes[plane].data + static_cast<ptrdiff_t>(y) * src.planes[plane].pitch,
                static_cast<size_t>(bytes));
        }
    }
}

} // namespace img::yuv

namespace img_filter::yuv_planar::detail {

namespace {

template <typename T>
inline T* line_of(const img::img_descriptor& img, int plane, int y) {
    return reinterpret_cast<T*>(img.planes[plane].data +
                                static_cast<ptrdiff_t>(y) * img.planes[plane].pitch);
}

// Negative and NaN saturation become 0; the upper bound keeps the 8-bit direct weight, saturation
// * 32, below 128 so it truncates to at most 127.
float limit_saturation(float s) {
    if (!(s >= 0.0f)) {
        return 0.0f;
    }
    return std::min(s, 3.99999f);
}

// The caller keeps hue within -1..1; a value that is not finite would give NaN weights.
float finite_hue(float hue) {
    return std::isfinite(hue) ? hue : 0.0f;
}

template <typename T, int Max>
void apply_y_c(const img::img_descriptor& img, const y_params_fixed& p) {
    for (int y = 0; y < img.dim.cy; ++y) {
        T* line = line_of<T>(img, 0, y);
        for (int x = 0; x < img.dim.cx; ++x) {
            // Gain carries six fractional bits and offset is in samples; with contrast 0.5 in
            // 8-bit, gain 96 and offset -64 map 128 to -64 + 192 = 128.
            const int v = p.offset + (static_cast<int>(line[x]) * p.gain) / 64;
            // Results are clamped to 0..Max so bright or dark pixels saturate instead of wrapping.
            line[x] = static_cast<T>(std::clamp(v, 0, Max));
        }
    }
}

template <typename T, int Max, int K>
void apply_uv_c(const img::img_descriptor& img, const uv_params_fixed& p) {
    for (int y = 0; y < img.dim.cy; ++y) {
        T* lu = line_of<T>(img, 1, y);
        T* lv = line_of<T>(img, 2, y);
        for (int x = 0; x < img.dim.cx; ++x) {
            const int u = lu[x];
            const int v = lv[x];
            // Both outputs use the original u and v read above, so the V update is not fed the new
            // U; K is the weights' fixed-point scale (32 or 64).
            const int nu = p.offset + (p.direct * u + p.cross * v) / K;
            const int nv = p.offset + (p.direct * v + p.cross * u) / K;
            lu[x] = static_cast<T>(std::clamp(nu, 0, Max));
            lv[x] = static_cast<T>(std::clamp(nv, 0, Max));
        }
    }
}

} // namespace

y_params_fixed calc_y_params_y8(float brightness, float contrast) {
    const img::yuv::detail::y_factors f = img::yuv::detail::calc_y_factors(brightness, contrast);
    // Gain goes to six fractional bits and offset from a full-range fraction to 8-bit samples; the
    // casts truncate toward zero.
    return {static_cast<int>(f.gain * 64.0f), static_cast<int>(f.offset * 256.0f)};
}

y_params_fixed calc_y_params_y16(float brightness, float contrast) {
    const img::yuv::detail::y_factors f = img::yuv::detail::calc_y_factors(brightness, contrast);
    return {static_cast<int>(f.gain * 64.0f), static_cast<int>(f.offset * 65536.0f)};
}

uv_params_fixed calc_uv_params_y8(float saturation, float hue) {
    const img::yuv::detail::uv_factors f =
        img::yuv::detail::calc_uv_factors(limit_saturation(saturation), finite_hue(hue));
    // Saturation 2 at hue 0 gives direct 64, cross 0 and offset -128, so a neutral 128 stays -128
    // + 64 * 128 / 32 = 128 while 160 becomes 192.
    return {std::clamp(static_cast<int>(f.direct * 32.0f), -128, 127),
            std::clamp(static_cast<int>(f.cross * 32.0f), -128, 127),
            static_cast<int>(f.offset * 256.0f)};
}

uv_params_fixed calc_uv_params_y16(float saturation, float hue) {
    const img::yuv::detail::uv_factors f =
        img::yuv::detail::calc_uv_factors(limit_saturation(saturation), finite_hue(hue));
    // Weights keep six fractional bits here and are not clamped; the offset is scaled to 16-bit
    // samples.
    return {static_cast<int>(f.direct * 64.0f), static_cast<int>(f.cross * 64.0f),
            static_cast<int>(f.offset * 65536.0f)};
}

void apply_y_params_y8_c(img::img_descriptor img, float brightness, float contrast) {
    // Brightness 0 and contrast 0 give gain 1 and offset 0, so the pass is skipped.
    if (brightness == 0.0f && contrast == 0.0f) {
        return;
    }
    apply_y_c<uint8_t, 255>(img, calc_y_params_y8(brightness, contrast));
}

void apply_y_params_y16_c(img::img_descriptor img, float brightness, float contrast) {
    if (brightness == 0.0f && contrast == 0.0f) {
        return;
    }
    apply_y_c<uint16_t, 65535>(img, calc_y_params_y16(brightness, contrast));
}

void apply_uv_params_y8_c(img::img_descriptor img, float saturation, float hue) {
    // Saturation 1 with hue 0 gives direct 1, cross 0 and offset 0, the identity, so nothing is
    // written.
    if (saturation == 1.0f && hue == 0.0f) {
        return;
    }
    apply_uv_c<uint8_t, 255, 32>(img, calc_uv_params_y8(saturation, hue));
}

void apply_uv_params_y16_c(img::img_descriptor img, float saturation, float hue) {
    if (saturation == 1.0f && hue == 0.0f) {
        return;
    }
    apply_uv_c<uint16_t, 65535, 64>(img, calc_uv_params_y16(saturation, hue));
}

} // namespace img_filter::yuv_planar::detail

namespace img_filter::yuv_planar {

apply_y_func get_apply_y_params_c(img::img_type type) {
    switch (type.type) {
    // Plane 0 holds luma in both mono and planar layouts, so both share the luma kernel of their
    // depth.
    case img::fourcc::Y800:
    case img::fourcc::YU8p:
        return &detail::apply_y_params_y8_c;
    case img::fourcc::Y16:
    case img::fourcc::YUGp:
        return &detail::apply_y_params_y16_c;
    default:
        return nullptr;
    }
}

apply_uv_func get_apply_uv_params_c(img::img_type type) {
    switch (type.type) {
    // Only planar layouts have chroma planes; Y800 and Y16 get null.
    case img::fourcc::YU8p:
        return &detail::apply_uv_params_y8_c;
    case img::fourcc::YUGp:
        return &detail::apply_uv_params_y16_c;
    default:
        return nullptr;
    }
}

apply_y_func get_apply_y_params_sse4_1(img::img_type type) {
    // Images narrower than 16 samples get null, so callers only receive a vector kernel for rows
    // of 16 or more.
    if (type.dim.cx < 16) {
        return nullptr;
    }
    switch (type.type) {
    case img::fourcc::Y800:
    case img::fourcc::YU8p:
        return &detail::apply_y_params_y8_sse4_1;
    case img::fourcc::Y16:
    case img::fourcc::YUGp:
        return &detail::apply_y_params_y16_sse4_1;
    default:
        return nullptr;
    }
}

apply_uv_func get_apply_uv_params_sse4_1(img::img_type type) {
    if (type.dim.cx < 16) {
        return nullptr;
    }
    switch (type.type) {
    case img::fourcc::YU8p:
        return &detail::apply_uv_params_y8_sse4_1;
    case img::fourcc::YUGp:
        return &detail::apply_uv_params_y16_sse4_1;
    default:
        return nullptr;
    }
}

} // namespace img_filter::yuv_planar
