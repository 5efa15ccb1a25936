// Sampling an image on a sparse grid for the auto algorithms: one sampler per source layout,
// and the colour corrections and brightness figures of the samples.

#include "auto_alg/image_sampling.h"

#include "auto_alg/profiler_scope.h"
#include "img_filter/fmt_common/by_pattern.h"
#include "img_filter/fmt_common/packed_samples.h"
#include "img_filter/pwl/transform_pwl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace auto_alg::impl {

namespace {

using img::fourcc;
using img::by_transform::by_pattern;
using img_filter::packed_samples::packed_layout;

// The pattern of the cell whose top-left sample is at an odd column and/or an odd line.
by_pattern shift_pattern(by_pattern p, bool odd_x, bool odd_y) noexcept {
    // An odd column start moves the cell one sample to the right, which swaps the two samples of
    // each line: BG becomes GB, GR becomes RG, and the reverse.
    if (odd_x) {
        switch (p) {
        case by_pattern::BG:
            p = by_pattern::GB;
            break;
        case by_pattern::GB:
            p = by_pattern::BG;
            break;
        case by_pattern::GR:
            p = by_pattern::RG;
            break;
        case by_pattern::RG:
            p = by_pattern::GR;
            break;
        }
    }
    // An odd line start moves the cell one line down. partner_pattern gives the pattern seen from
    // there, and it is applied after the column swap.
    if (odd_y) {
        p = img_filter::transform::partner_pattern(p);
    }
    return p;
}

// Index of R, green of the red line, B and green of the blue line within the four cell samples
// (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
struct cell_order {
    int r, g0, b, g1;
};

// Each index follows from the pattern's layout. For BG the top line is B G and the bottom line is
// G R, so B is 0, the blue-line green is 1, the red-line green is 2 and R is 3. Any pattern not
// listed falls back to the RG order.
cell_order order_of(by_pattern p) noexcept {
    switch (p) {
    case by_pattern::BG:
        return {3, 2, 0, 1};
    case by_pattern::GB:
        return {2, 3, 1, 0};
    case by_pattern::GR:
        return {1, 0, 2, 3};
    case by_pattern::RG:
    default:
        return {0, 1, 3, 2};
    }
}

// The four cell orders indexed by (odd line) * 2 + (odd column).
struct cell_orders {
    cell_order o[4];

    // The four parities are worked out once per image, so the sampling loop only has to index. Bit
    // 0 of i is the odd column and bit 1 is the odd line.
    explicit cell_orders(fourcc fcc) noexcept {
        const by_pattern p = img_filter::transform::by_pattern_from_fourcc(fcc);
        for (int i = 0; i < 4; ++i) {
            o[i] = order_of(shift_pattern(p, (i & 1) != 0, (i & 2) != 0));
        }
    }
    // Grid positions are multiples of the step, so they can land on any parity. For example, x 15
    // and y 30 pick o[1], the odd-column order.
    const cell_order& at(int x, int y) const noexcept { return o[((y & 1) << 1) | (x & 1)]; }
};

// --- 8-bit readers of one sample -----------------------------------------------------------

struct read_u8 {
    uint8_t operator()(const uint8_t* line, int x) const noexcept { return line[x]; }
};

// High byte of a little-endian 16-bit word.
struct read_u16_high {
    // Byte 2x+1 is the high byte of the x-th little-endian 16-bit word, so 16-bit data is reduced
    // to its top 8 bits.
    uint8_t operator()(const uint8_t* line, int x) const noexcept { return line[2 * x + 1]; }
};

// Packed 10- and 12-bit layouts (and the 10/12 in 16 words): the upper 8 bits of the sample. A
// group reaching past the line's bytes is read through a zero-padded copy, so the reader never
// touches memory beyond the line.
template <packed_layout L>
struct read_packed {
    int64_t line_bytes;

    uint8_t operator()(const uint8_t* line, int x) const noexcept {
        constexpr int gs = img_filter::packed_samples::layout_group_samples(L);
        constexpr int gb = img_filter::packed_samples::layout_group_bytes(L);
        // first is the byte offset of the group holding sample x. The in-place read is used
        // whenever that whole group lies within line_bytes.
        const int64_t first = int64_t(x / gs) * gb;
        if (first + gb <= line_bytes) {
            return img_filter::packed_samples::read_sample8<L>(line, x);
        }
        uint8_t group[gb] = {};
        // avail is clamped to 0..gb, so a group starting at or past the line end copies nothing
        // and reads zeros. The read index becomes x % gs, the position within the copy.
        const int64_t avail = std::clamp<int64_t>(line_bytes - first, 0, gb);
        std::memcpy(group, line + first, size_t(avail));
        return img_filter::packed_samples::read_sample8<L>(group, x % gs);
    }
};

template <packed_layout L>
read_packed<L> make_packed_reader(int width) noexcept {
    // The line length comes from the layout and the image width, so bytes after the last group
    // count as outside the line.
    return {img_filter::packed_samples::layout_line_bytes(L, width)};
}

// --- colour sampling ----------------------------------------------------------------------

// Bayer cells on the grid into byte points (Points = auto_sample_points, readers returning the
// upper 8 bits) or float points (image_sampling_points_rgbf, readers returning floats, the two
// greens averaged).
template <typename Points, typename Reader>
void sample_bayer(const img::img_descriptor& image, Points& points, Reader read) noexcept {
    // One template serves both lists. is_float picks the sample type and decides whether the two
    // greens are averaged.
    constexpr bool is_float = std::is_same_v<Points, image_sampling_points_rgbf>;
    using sample = std::conditional_t<is_float, float, uint8_t>;
    points.cnt = 0;
    const img::dim step = calc_image_sample_step_dim(image);
    // A zero step means the image is below 4 pixels in some direction. Returning here keeps the
    // loops below from never advancing.
    if (step.cx == 0 || step.cy == 0) {
        return;
    }
    const int w = image.dim.cx, h = image.dim.cy;
    const cell_orders orders(image.type);
    int cnt = 0;
    for (int y = step.cy; y < h - 1; y += step.cy) {
        const uint8_t* l0 = img::line_ptr(image.planes[0], y);
        const uint8_t* l1 = img::line_ptr(image.planes[0], y + 1);
        for (int x = step.cx; x < w - 1; x += step.cx) {
            // Reaching max_points ends sampling with the points taken so far, so writes stay
            // inside the fixed array.
            if (cnt >= Points::max_points) {
                points.cnt = cnt;
                return;
            }
            // The samples are in the order top-left, top-right, bottom-left, bottom-right, which
            // is the index order cell_order uses.
            const sample s[4] = {read(l0, x), read(l0, x + 1), read(l1, x), read(l1, x + 1)};
            const cell_order& o = orders.at(x, y);
            if constexpr (is_float) {
                points.samples[cnt++] = {s[o.r], (s[o.g0] + s[o.g1]) * 0.5f, s[o.b]};
            } else {
                points.samples[cnt++] = {s[o.r], s[o.g0], s[o.b], s[o.g1]};
            }
        }
    }
    points.cnt = cnt;
}

template <int BytesPerPixel>
void sample_bgr_u8(const img::img_descriptor& image, auto_sample_points& points) noexcept {
    points.cnt = 0;
    const img::dim step = calc_image_sample_step_dim(image);
    if (step.cx == 0 || step.cy == 0) {
        return;
    }
    const int w = image.dim.cx, h = image.dim.cy;
    int cnt = 0;
    // A BGR pixel needs no second line, so lines run up to the last one.
    for (int y = step.cy; y < h; y += step.cy) {
        const uint8_t* line = img::line_ptr(image.planes[0], y);
        for (int x = step.cx; x < w - 1; x += step.cx) {
            if (cnt >= auto_sample_points::max_points) {
                points.cnt = cnt;
                return;
            }
            const uint8_t* px = line + int64_t(x) * BytesPerPixel;
            // Memory order is B, G, R, and BGR4's fourth byte is ignored. The one green fills both
            // green slots, so a later (g0 + g1) >> 1 gives it back unchanged.
            points.samples[cnt++] = {px[2], px[1], px[0], px[1]};
        }
    }
    points.cnt = cnt;
}

struct read_float {
    float operator()(const uint8_t* line, int x) const noexcept {
        float v;
        // Copying the four bytes reads a float from any byte address without needing an aligned
        // access.
        std::memcpy(&v, line + int64_t(x) * 4, sizeof(v));
        return v;
    }
};

// "PWL1" pairs in 3 bytes: a pair cut off by the line length is read through a zero-padded copy.
struct read_pwl1 {
    int64_t line_bytes;

    float operator()(const uint8_t* line, int x) const noexcept {
        // Sample x lies in pair x / 2, starting at byte 3 * (x / 2); for x 5 that is byte 6. A
        // pair cut off by line_bytes is read from the zeroed copy at index x % 2.
        const int64_t first = int64_t(x / 2) * 3;
        if (first + 3 <= line_bytes) {
            return img_filter::transform::pwl::calc_pwl12_mipi_pixel_to_float(line, x);
        }
        uint8_t pair[3] = {};
        std::memcpy(pair, line + first, size_t(std::clamp<int64_t>(line_bytes - first, 0, 3)));
        return img_filter::transform::pwl::calc_pwl12_mipi_pixel_to_float(pair, x % 2);
    }
};

// --- mono ---------------------------------------------------------------------------------

template <typename Reader>
brightness_params sample_mono(const img::img_descriptor& image, Reader read) noexcept {
    const img::dim step = calc_image_sample_step_dim(image);
    if (step.cx == 0 || step.cy == 0) {
        return {};
    }
    const int w = image.dim.cx, h = image.dim.cy;
    int64_t sum = 0;
    int64_t over = 0;
    int64_t n = 0;
    // A mono sample is a single value, so lines and columns run up to the last index.
    for (int y = step.cy; y < h; y += step.cy) {
        const uint8_t* line = img::line_ptr(image.planes[0], y);
        for (int x = step.cx; x < w; x += step.cx) {
            const unsigned v = read(line, x);
            sum += v;
            // Only values 240..255 in the upper 8 bits count as over-exposed.
            over += v > 239 ? 1 : 0;
            ++n;
        }
    }
    if (n < 1) {
        return {};
    }
    // For the two samples 255 and 0 the brightness is 127.5 / 255 = 0.5 and the over-exposed
    // fraction is 0.5.
    return {float(double(sum) / 255.0 / double(n)), float(double(over) / double(n))};
}

// --- point corrections --------------------------------------------------------------------

// Round half away from zero, clamp to 0..255.
uint8_t round_to_u8(float v) noexcept {
    if (!(v > 0.f)) {
        return 0;
    }
    // Capping at 256 keeps huge values inside the float-to-byte range: 2.4 gives 2, 2.6 gives 3,
    // and 300 becomes 256 and is then limited to 255. NaN and values up to 0 have already returned
    // 0.
    const float r = std::trunc(std::min(v, 256.f) + 0.49999997f);
    return static_cast<uint8_t>(std::min(r, 255.f));
}

// Multiply by a gain: 0 when negative, limited to 255, truncated.
uint8_t gain_to_u8(float v) noexcept {
    if (!(v > 0.f)) {
        return 0;
    }
    // The cast truncates: 99 times a gain of 1.5 gives 148, and 200 times 1.5 is limited to 255.
    return static_cast<uint8_t>(std::min(v, 255.f));
}

float clamp01(float v) noexcept {
    // NaN fails the comparison and becomes 0, as negatives do.
    if (!(v > 0.f)) {
        return 0.f;
    }
    return std::min(v, 1.f);
}

bool gains_are_unity(const wb_channel_factors& wb) noexcept {
    // An unordered comparison (not a number) counts as equal.
    auto is_one = [](float g) { return !(g < 1.f) && !(g > 1.f); };
    return is_one(wb.r) && is_one(wb.g) && is_one(wb.b);
}

void apply_mtx(by_sample_point& p, const float* m) noexcept {
    // The two greens enter the matrix as their mean rounded down (100 and 101 give 100), and the
    // new green is written to both slots.
    const float r = p.r, g = float((p.g0 + p.g1) >> 1), b = p.b;
    // m is a row-major 3 by 3 matrix: row 0 makes R, row 1 makes G and row 2 makes B from the old
    // R, G and B.
    const uint8_t nr = round_to_u8(m[0] * r + m[1] * g + m[2] * b);
    const uint8_t ng = round_to_u8(m[3] * r + m[4] * g + m[5] * b);
    const uint8_t nb = round_to_u8(m[6] * r + m[7] * g + m[8] * b);
    p = {nr, ng, nb, ng};
}

void apply_mtx(rgbf_sample_point& p, const float* m) noexcept {
    const float r = p.r, g = p.g, b = p.b;
    p = {clamp01(m[0] * r + m[1] * g + m[2] * b), clamp01(m[3] * r + m[4] * g + m[5] * b),
         clamp01(m[6] * r + m[7] * g + m[8] * b)};
}

void apply_wb(by_sample_point& p, const wb_channel_factors& wb) noexcept {
    // Gains act on the averaged green, so after gains the two greens of a byte point are equal.
    const uint8_t g = gain_to_u8(float((p.g0 + p.g1) >> 1) * wb.g);
    p = {gain_to_u8(float(p.r) * wb.r), g, gain_to_u8(float(p.b) * wb.b), g};
}

void apply_wb(rgbf_sample_point& p, const wb_channel_factors& wb) noexcept {
    p = {clamp01(p.r * wb.r), clamp01(p.g * wb.g), clamp01(p.b * wb.b)};
}

// Calls fn on every point the data holds (its float or its byte points).
template <typename Fn>
void for_each_point(image_sampling_data& data, Fn fn) noexcept {
    if (data.is_float) {
        // The count is clamped to 0..max_points, so a negative or oversized count never reads
        // outside the array. The generic fn resolves to the overload for the point type.
        const int n = std::clamp(data.points_float.cnt, 0, image_sampling_points_rgbf::max_points);
        for (int i = 0; i < n; ++i) {
            fn(data.points_float.samples[i]);
        }
    } else {
        const int n = std::clamp(data.points.cnt, 0, auto_sample_points::max_points);
        for (int i = 0; i < n; ++i) {
            fn(data.points.samples[i]);
        }
    }
}

} // namespace

img::dim calc_image_sample_step_dim(const img::img_type& image) noexcept {
    const int w = image.dim.cx, h = image.dim.cy;
    if (w < 4 || h < 4) {
        return {0, 0};
    }
    return {std::max(w / 41, 1), std::max(h / 31, 1)};
}

bool can_auto_sample_by_imgu8(img::fourcc fcc) noexcept {
    // Float Bayer is left out because auto_sample_by_imgu8 has no reader for it.
    return (img::is_bayer_fcc(fcc) && !img::is_bayer_float(fcc)) || fcc == fourcc::BGR3 ||
           fcc == fourcc::BGR4;
}

bool can_auto_sample_by_img(img::fourcc fcc) noexcept {
    // PWL and float Bayer formats go to the float list; every other accepted format goes to the
    // byte list.
    return img::is_bayer_float(fcc) || img::is_pwl_bayer(fcc) || can_auto_sample_by_imgu8(fcc);
}

void auto_sample_by_imgu8(const img::img_descriptor& image, auto_sample_points& points) noexcept {
    const int w = image.dim.cx;
    const fourcc t = image.type;
    // The checks run in order and the first matching family picks the reader. 10- and 12-bit
    // samples stored in 16-bit words use the packed reader, while 16-bit Bayer uses its high byte.
    if (img::is_bayer8(t)) {
        return sample_bayer(image, points, read_u8{});
    }
    if (img::is_bayer10(t)) {
        return sample_bayer(image, points, make_packed_reader<packed_layout::p10_in16>(w));
    }
    if (img::is_bayer12(t)) {
        return sample_bayer(image, points, make_packed_reader<packed_layout::p12_in16>(w));
    }
    if (img::is_bayer16(t)) {
        return sample_bayer(image, points, read_u16_high{});
    }
    if (img::is_bayer10_mipi_packed(t)) {
        return sample_bayer(image, points, make_packed_reader<packed_layout::p10_mipi>(w));
    }
    if (img::is_bayer12_packed(t)) {
        return sample_bayer(image, points, make_packed_reader<packed_layout::p12_packed>(w));
    }
    if (img::is_bayer12_mipi_packed(t)) {
        return sample_bayer(image, points, make_packed_reader<packed_layout::p12_mipi>(w));
    }
    if (img::is_bayer10_spacked(t)) {
        return sample_bayer(image, points, make_packed_reader<packed_layout::p10_stream>(w));
    }
    if (img::is_bayer12_spacked(t)) {
        return sample_bayer(image, points, make_packed_reader<packed_layout::p12_stream>(w));
    }
    if (t == fourcc::BGR3) {
        return sample_bgr_u8<3>(image, points);
    }
    if (t == fourcc::BGR4) {
        return sample_bgr_u8<4>(image, points);
    }
    // A format that none of the checks accepts leaves an empty list.
    points.cnt = 0;
}

void auto_sample_byfloat(const img::img_descriptor& image,
                         image_sampling_points_rgbf& points) noexcept {
    if (!img::is_bayer_float(image.type)) {
        points.cnt = 0;
        return;
    }
    sample_bayer(image, points, read_float{});
}

void auto_sample_pwl_bayer(const img::img_descriptor& image,
                           image_sampling_points_rgbf& points) noexcept {
    switch (image.type) {
    case fourcc::PWL1:
        // PWL1 needs the line's byte length to detect a cut-off pair. The PWL2 and PWL3 converters
        // are plain functions, called as read(line, x) for each sample.
        return sample_bayer(image, points,
                            read_pwl1{img::calc_line_bytes(image.type, image.dim.cx)});
    case fourcc::PWL2:
        return sample_bayer(image, points, img_filter::transform::pwl::calc_pwl12_pixel_to_float);
    case fourcc::PWL3:
        return sample_bayer(image, points,
                            img_filter::transform::pwl::calc_pwl16H12_pixel_to_float);
    default:
        points.cnt = 0;
        return;
    }
}

bool auto_sample_by_img(const img::img_descriptor& image, image_sampling_data& data) noexcept {
    profiler_scope scope("auto_sample_by_img");
    // is_float is set before sampling so that it names the view of the shared buffer the sampler
    // writes. The return value tells whether that view received any point.
    if (img::is_bayer_float(image.type)) {
        data.is_float = true;
        auto_sample_byfloat(image, data.points_float);
        return data.points_float.cnt > 0;
    }
    if (img::is_pwl_bayer(image.type)) {
        data.is_float = true;
        auto_sample_pwl_bayer(image, data.points_float);
        return data.points_float.cnt > 0;
    }
    data.is_float = false;
    auto_sample_by_imgu8(image, data.points);
    return data.points.cnt > 0;
}

brightness_params auto_sample_mono_imgu8(const img::img_descriptor& image) noexcept {
    const int w = image.dim.cx;
    switch (image.type) {
    case fourcc::MONf:
        // MONf is not read at all; it reports a fixed brightness of 0.5 and no over-exposure.
        return {0.5f, 0.f};
    case fourcc::Y800:
        return sample_mono(image, read_u8{});
    case fourcc::Y10:
        return sample_mono(image, make_packed_reader<packed_layout::p10_in16>(w));
    case fourcc::Y12:
        return sample_mono(image, make_packed_reader<packed_layout::p12_in16>(w));
    case fourcc::Y16:
        return sample_mono(image, read_u16_high{});
    case fourcc::Y10P:
        return sample_mono(image, make_packed_reader<packed_layout::p10_mipi>(w));
    case fourcc::Y12P:
        return sample_mono(image, make_packed_reader<packed_layout::p12_packed>(w));
    case fourcc::Y1DP:
        return sample_mono(image, make_packed_reader<packed_layout::p12_mipi>(w));
    case fourcc::Y10p:
        return sample_mono(image, make_packed_reader<packed_layout::p10_stream>(w));
    case fourcc::Y12p:
        return sample_mono(image, make_packed_reader<packed_layout::p12_stream>(w));
    // Formats outside this list give the default (-1, -1).
    default:
        return {};
    }
}

brightness_params auto_sample_mono_img(const img::img_descriptor& image) noexcept {
    // This forwards to the byte sampler, so every mono format is measured on its upper 8 bits.
    return auto_sample_mono_imgu8(image);
}

void apply_software_clrmtx_to_sampling_data(image_sampling_data& data,
                                            const color_matrix_params& mtx) noexcept {
    if (!mtx.use_color_matrix) {
        return;
    }
    profiler_scope scope("apply_software_clrmtx_to_sampling_data");
    const float* m = mtx.color_matrix;
    for_each_point(data, [m](auto& p) { apply_mtx(p, m); });
}

void apply_software_wb_to_sampling_data(image_sampling_data& data,
                                        const wb_channel_factors& wb) noexcept {
    if (gains_are_unity(wb)) {
        return;
    }
    profiler_scope scope("apply_software_wb_to_sampling_data");
    for_each_point(data, [&wb](auto& p) { apply_wb(p, wb); });
}

void apply_software_params_to_sampling_data(image_sampling_data& data, const wb_channel_factors& wb,
                                            const color_matrix_params& mtx) noexcept {
    profiler_scope scope("apply_software_params_to_sampling_data");
    const bool use_mtx = mtx.use_color_matrix;
    // The gains count as used unless all three are 1. With neither correction in use, the points
    // are left as sampled.
    const bool use_wb = !gains_are_unity(wb);
    if (!use_mtx && !use_wb) {
        return;
    }
    const float* m = mtx.color_matrix;
    // One pass applies the matrix and then the gains to each point. This gives the same points as
    // calling the matrix function and then the gains function.
    for_each_point(data, [&](auto& p) {
        if (use_mtx) {
            apply_mtx(p, m);
        }
        if (use_wb) {
            apply_wb(p, wb);
        }
    });
}

brightness_params calc_resulting_brightness_params(const image_sampling_data& data) noexcept {
    profiler_scope scope("calc_resulting_brightness_params");
    if (data.is_float) {
        const int n = std::min(data.points_float.cnt, image_sampling_points_rgbf::max_points);
        if (n < 1) {
            return {};
        }
        double sum = 0.0;
        int over = 0;
        for (int i = 0; i < n; ++i) {
            const rgbf_sample_point& p = data.points_float.samples[i];
            // Luma uses the BT.601 weights, and a luma of 0.94 or more counts as over-exposed.
            const float y = 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
            sum += y;
            over += y >= 0.94f ? 1 : 0;
        }
        return {float(sum / n), float(over) / float(n)};
    }
    const int n = std::min(data.points.cnt, auto_sample_points::max_points);
    if (n < 1) {
        return {};
    }
    int64_t sum = 0;
    int over = 0;
    for (int i = 0; i < n; ++i) {
        const by_sample_point& p = data.points.samples[i];
        // The integer weights 76, 150 and 29 sum to 255 and the shift divides by 256. White (255,
        // 255, 255) therefore gives 254, which is above 239 and counts as over-exposed.
        const int l = (76 * p.r + 150 * ((p.g0 + p.g1) >> 1) + 29 * p.b) >> 8;
        sum += l;
        over += l > 239 ? 1 : 0;
    }
    // Mean luma is scaled by 255 into 0..1, alongside the fraction of points above 239.
    return {float(double(sum) / 255.0 / double(n)), float(over) / float(n)};
}

img::pixel_type::B8G8R8 apply_color_matrix_c(const img::pixel_type::B8G8R8& pixel,
                                             const img::color_matrix_float& mtx) noexcept {
    const float* m = mtx.m;
    // The same rows as apply_mtx are used, here on a whole pixel with round_to_u8 rounding.
    const float r = pixel.r, g = pixel.g, b = pixel.b;
    img::pixel_type::B8G8R8 out;
    out.r = round_to_u8(m[0] * r + m[1] * g + m[2] * b);
    out.g = round_to_u8(m[3] * r + m[4] * g + m[5] * b);
    out.b = round_to_u8(m[6] * r + m[7] * g + m[8] * b);
    return out;
}

img::pixel_type::RGBf apply_color_matrix_c(const img::pixel_type::RGBf& pixel,
                                           const img::color_matrix_float& mtx) noexcept {
    const float* m = mtx.m;
    const float r = pixel.r, g = pixel.g, b = pixel.b;
    return {clamp01(m[0] * r + m[1] * g + m[2] * b), clamp01(m[3] * r + m[4] * g + m[5] * b),
            clamp01(m[6] * r + m[7] * g + m[8] * b)};
}

img::pixel_type::RGBf clip_RGBf_pixel_to_range(const img::pixel_type::RGBf& pixel) noexcept {
    // Each channel is clamped to 0..1, and NaN becomes 0.
    return {clamp01(pixel.r), clamp01(pixel.g), clamp01(pixel.b)};
}

} // namespace auto_alg::impl
