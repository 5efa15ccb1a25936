#include "img_filter/sharpness/sharpness_denoise.h"

#include "img_filter/sharpness/window_rows.h"
#include "img_filter/yuv_adjust/yuv_planar.h"
#include "img_pipe/img/img_helper.h"

namespace img_filter::sharpness_denoise::detail {

namespace {

// 5x5 mean S / 25 of one plane (rounded down), borders by the window rules.
template<typename T>
void avg_5x5_onplane_c(img::img_descriptor dst, img::img_descriptor src)
{
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    if (w <= 0 || h <= 0 || dst.dim.cx != w || dst.dim.cy != h) {
        return;
    }
    const window_rows rows = calc_window_rows(src.flags, h);
    copy_window_borders(dst.planes[0].data, dst.planes[0].pitch, src.planes[0].data, src.planes[0].pitch, w, h,
                        static_cast<int>(sizeof(T)), rows);
    if (w < 5) {
        return;
    }
    for (int y = rows.first; y < rows.end; ++y) {
        const T* l[5];
        for (int i = 0; i < 5; ++i) {
            l[i] = reinterpret_cast<const T*>(src.planes[0].data + static_cast<ptrdiff_t>(y - 2 + i) * src.planes[0].pitch);
        }
        T* out = reinterpret_cast<T*>(dst.planes[0].data + static_cast<ptrdiff_t>(y) * dst.planes[0].pitch);
        for (int x = 2; x < w - 2; ++x) {
            unsigned s = 0;
            for (int i = 0; i < 5; ++i) {
                s += l[i][x - 2] + l[i][x - 1] + l[i][x] + l[i][x + 1] + l[i][x + 2];
            }
            out[x] = static_cast<T>(s / 25);
        }
    }
}

void apply_avg_5x5_Y8_onplane_c(img::img_descriptor dst, img::img_descriptor src)
{
    avg_5x5_onplane_c<uint8_t>(dst, src);
}

void apply_avg_5x5_y16_onplane_c(img::img_descriptor dst, img::img_descriptor src)
{
    avg_5x5_onplane_c<uint16_t>(dst, src);
}

} // namespace

bool apply_plane_5x5_avg_small_image(img::img_descriptor dst, img::img_descriptor src)
{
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

void apply_y8_plane_5x5_avg_c(img::img_descriptor dst, img::img_descriptor src)
{
    if (src.type == img::fourcc::Y800 || src.type == img::fourcc::RAW1) {
        if (!apply_plane_5x5_avg_small_image(dst, src)) {
            apply_avg_5x5_Y8_onplane_c(dst, src);
        }
    } else if (src.type == img::fourcc::YU8p) {
        if (!apply_plane_5x5_avg_small_image(dst, src)) {
            apply_avg_5x5_Y8_onplane_c(make_plane_view(dst, 1, img::fourcc::RAW1), make_plane_view(src, 1, img::fourcc::RAW1));
            apply_avg_5x5_Y8_onplane_c(make_plane_view(dst, 2, img::fourcc::RAW1), make_plane_view(src, 2, img::fourcc::RAW1));
        }
    }
}

void apply_y16_plane_5x5_avg_c(img::img_descriptor dst, img::img_descriptor src)
{
    if (src.type == img::fourcc::Y16 || src.type == img::fourcc::RAW2) {
        if (!apply_plane_5x5_avg_small_image(dst, src)) {
            apply_avg_5x5_y16_onplane_c(dst, src);
        }
    } else if (src.type == img::fourcc::YUGp) {
        if (!apply_plane_5x5_avg_small_image(dst, src)) {
            apply_avg_5x5_y16_onplane_c(make_plane_view(dst, 1, img::fourcc::RAW2), make_plane_view(src, 1, img::fourcc::RAW2));
            apply_avg_5x5_y16_onplane_c(make_plane_view(dst, 2, img::fourcc::RAW2), make_plane_view(src, 2, img::fourcc::RAW2));
        }
    }
}

} // namespace img_filter::sharpness_denoise::detail
