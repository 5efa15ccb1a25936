// Gains that even out the four positions of every 2 by 2 cell of a mono sensor, measured as if
// the image were an RGGB Bayer image.

#include "auto_alg/empia_fix.h"

#include "auto_alg/image_sampling.h"

#include <algorithm>

namespace img_filter::empia_fix {

img::whitebalance_params
calc_empia_wb_values(const img::img_descriptor& image,
                     auto_alg::impl::auto_sample_points& scratch) noexcept {
    const img::whitebalance_params none{};
    img::img_descriptor as_bayer = image;
    if (image.type == img::fourcc::Y800) {
        as_bayer.type = img::fourcc::RGGB;
    } else if (image.type == img::fourcc::Y16) {
        as_bayer.type = img::fourcc::RG16;
    } else {
        return none;
    }
    auto_alg::impl::auto_sample_by_imgu8(as_bayer, scratch);
    const int n = scratch.cnt;
    if (n < 1) {
        return none;
    }
    // Positions: top-left as R, top-right as green of the red line, bottom-right as B,
    // bottom-left as green of the blue line.
    int64_t sr = 0, sgr = 0, sb = 0, sgb = 0;
    for (int i = 0; i < n; ++i) {
        const auto& p = scratch.samples[i];
        sr += p.r;
        sgr += p.g0;
        sb += p.b;
        sgb += p.g1;
    }
    const float mr = float(sr) / float(n) / 255.f;
    const float mgr = float(sgr) / float(n) / 255.f;
    const float mb = float(sb) / float(n) / 255.f;
    const float mgb = float(sgb) / float(n) / 255.f;
    if (mgr == 0.f || mr == 0.f || mgb == 0.f || mb == 0.f) {
        return none;
    }
    float m = std::max({mgr, mr, mb});
    img::whitebalance_params wb;
    if (mgb > m) {
        wb.gb = 1.f;
        m = mgb;
    } else {
        wb.gb = m / mgb;
    }
    wb.r = m / mr;
    wb.gr = m / mgr;
    wb.b = m / mb;
    wb.apply = true;
    return wb;
}

} // namespace img_filter::empia_fix
