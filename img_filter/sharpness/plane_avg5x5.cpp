// Portable 5x5 box mean of one plane or of the chroma planes of planar YUV, used by denoise, and
// the copy for images too narrow to filter.

#include "img_filter/sharpness/sharpness_denoise.h"

#include "img/img_helper.h"
#include "img_filter/sharpness/window_rows.h"
#include "img_filter/yuv_adjust/yuv_planar.h"

namespace img_filter::sharpness_denoise::detail {

namespace {

// 5x5 mean S / 25 of one plane (rounded down), borders by the window rules.
template <typename T>
void avg_5x5_onplane_c(img::img_descriptor dst, img::img_descriptor src) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    if (w <= 0 || h <= 0 || dst.dim.cx != w || dst.dim.cy != h) {
        return;
    }
    const window_rows rows = calc_window_rows(src.flags, h);
    copy_window_borders(dst.planes[0].data, dst.planes[0].pitch, src.planes[0].data,
                        src.planes[0].pitch, w, h, static_cast<int>(sizeof(T)), rows);
    if (w < 5) {
        return;
    }
    for (int y = rows.first; y < rows.end; ++y) {
        const T* l[5];
        for (int i = 0; i < 5; ++i) {
            l[i] = reinterpret_cast<const T*>(
                src.planes[0].data + static_cast<ptrdiff_t>(y - 2 + i) * src.planes[0].pitch);
        }
        T* out = reinterpret_cast<T*>(dst.planes[0].data +
                                      static_cast<ptrdiff_t>(y) * dst.planes[0].pitch);
        for (int x = 2; x < w - 2; ++x) {
            unsigned s = 0;
            for (int i = 0; i < 5; ++i) {
                s += l[i][x - 2] + l[i][x - 1] + l[i][x] + l[i][x + 1] + l[i][x + 2];
            }
            out[x] = static_cast<T>(s / 25);
        }
    }
}

} // namespace

bool apply_plane_5x5_avg_small_image(img::img_descriptor dst, img::img_descriptor src) {
    if (dst.dim.cx > 4) {
        return false;
    }
    if (src.type == img::fourcc::YU8p || src.type == img::fourcc::YUGp) {
        img::yuv::copy_yuv_uv_planes(dst, src);
    } else {
        img::memcpy_image(dst, src);
    }
    return true;
}

namespace {

// The mean of a single-plane image ("single" or "raw"), or of both colour planes of a planar
// YUV image ("planar", planes viewed as "raw").
template <typename T>
void plane_5x5_avg_c(img::img_descriptor dst, img::img_descriptor src, img::fourcc single,
                     img::fourcc raw, img::fourcc planar) {
    if (src.type == single || src.type == raw) {
        if (!apply_plane_5x5_avg_small_image(dst, src)) {
            avg_5x5_onplane_c<T>(dst, src);
        }
    } else if (src.type == planar) {
        if (!apply_plane_5x5_avg_small_image(dst, src)) {
            avg_5x5_onplane_c<T>(make_plane_view(dst, 1, raw), make_plane_view(src, 1, raw));
            avg_5x5_onplane_c<T>(make_plane_view(dst, 2, raw), make_plane_view(src, 2, raw));
        }
    }
}

} // namespace

void apply_y8_plane_5x5_avg_c(img::img_descriptor dst, img::img_descriptor src) {
    plane_5x5_avg_c<uint8_t>(dst, src, img::fourcc::Y800, img::fourcc::RAW1, img::fourcc::YU8p);
}

void apply_y16_plane_5x5_avg_c(img::img_descriptor dst, img::img_descriptor src) {
    plane_5x5_avg_c<uint16_t>(dst, src, img::fourcc::Y16, img::fourcc::RAW2, img::fourcc::YUGp);
}

} // namespace img_filter::sharpness_denoise::detail
