// The constant path table (which formats convert into which, through which path), built at
// compile time, and the pipeline's entry points over it.

#include "img_pipe/transform_pipe.h"

#include "img/img_helper.h"
#include "img/scope_profiler.h"
#include "img_pipe/transform_paths.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace img_pipe {

using img::fourcc;

namespace impl {

namespace {

// Copies up to nine formats into a fixed row list; entries past the ninth are dropped, and the
// unfilled slots stay value-initialised, which is the end marker the header describes.
constexpr std::array<fourcc, 9> fccs(std::initializer_list<fourcc> list) {
    std::array<fourcc, 9> result{};
    std::size_t i = 0;
    for (auto it = list.begin(); it != list.end() && i < result.size(); ++it) {
        result[i++] = *it;
    }
    return result;
}

// Scans only up to the first fourcc::none. That check comes before the comparison, so asking for
// fourcc::none itself always yields false, and find_path_row never matches a none source or
// destination.
constexpr bool list_contains(const std::array<fourcc, 9>& list, fourcc fcc) noexcept {
    for (const auto f : list) {
        if (f == fourcc::none) {
            return false;
        }
        if (f == fcc) {
            return true;
        }
    }
    return false;
}

// Appends rows to a fixed table at compile time.
struct table_builder {
    // The rows filled so far; build_path_table checks the final count against path_table_rows.
    path_table rows{};
    std::size_t count = 0;
    constexpr void push_back(const transform_path_desc& row) { rows[count++] = row; }
};

// Row order matters because find_path_row returns the first row whose lists hold both formats. For
// example, "BGR4" to "BGR4" is served by row 48 even though that row is hidden from the format
// listings.
constexpr path_table build_path_table() {
    using F = fourcc;
    table_builder t;
    const auto mono_deep = {F::Y10, F::Y10p, F::Y10P, F::Y12, F::Y12P, F::Y1DP, F::Y12p};
    const auto bayer8 = {F::BA81, F::GBRG, F::GRBG, F::RGGB};
    // The eight deeper Bayer layouts, each in its four colour orders, in the order of the
    // "RGB6" rows.
    const std::initializer_list<fourcc> deep_groups[8] = {
        {F::BG10, F::GB10, F::BA10, F::RG10}, {F::BGAp, F::GBAp, F::GRAp, F::RGAp},
        {F::BGAP, F::GBAP, F::GRAP, F::RGAP}, {F::BG12, F::GB12, F::BA12, F::RG12},
        {F::BGCp, F::GBCp, F::GRCp, F::RGCp}, {F::BGCP, F::GBCP, F::GRCP, F::RGCP},
        {F::BGDP, F::GBDP, F::GRDP, F::RGDP}, {F::BG16, F::GB16, F::BA16, F::RG16},
    };
    // The "BGR4" and "YV12" rows take the 10-bit group, then the packed ones, then 12 and 16 bit.
    const int reduced_order[8] = {0, 1, 2, 4, 5, 6, 3, 7};

    // Each row pairs its source list and destination list with the info function that builds the
    // path. The trailing comment gives the row's index in the finished table.
    t.push_back({fccs({F::Y16}), fccs({F::Y16}), &transform_Mono8or16_to_Mono8or16_info, 0});   // 0
    t.push_back({fccs({F::Y16}), fccs({F::BGR4}), &transform_MonoXX_to_BGRA32_info, 0});        // 1
    t.push_back({fccs({F::Y800}), fccs({F::Y800}), &transform_Mono8or16_to_Mono8or16_info, 0}); // 2
    t.push_back({fccs({F::Y800}), fccs({F::BGR3, F::BGR4}), &transform_MONO8_to_BGRx_info, 0}); // 3
    t.push_back(
        {fccs(mono_deep), fccs({F::Y16, F::Y800}), &transform_MonoXX_to_Mono8or16_info, 0}); // 4
    t.push_back({fccs(mono_deep), fccs({F::BGR4}), &transform_MonoXX_to_BGRA32_info, 0});    // 5
    t.push_back({fccs(bayer8), fccs({F::BGR4, F::BGR3}), &transform_by8_to_bgr_info, 0});    // 6
    // Rows 7 to 14 follow deep_groups in its own order, each group's four colour orders converting
    // to "RGB6".
    for (const auto& group : deep_groups) {                                                  // 7-14
        t.push_back({fccs(group), fccs({F::RGB6}), &transform_by10or12or16_to_bgra64_info, 0});
    }
    // Rows 15 to 22 visit groups 0, 1, 2, 4, 5, 6, 3, 7, so the 12-bit group (index 3) comes after
    // the packed ones.
    for (int g : reduced_order) { // 15-22
        t.push_back(
            {fccs(deep_groups[g]), fccs({F::BGR4}), &transform_by10or12or16_to_bgra32_info, 0});
    }
    t.push_back({fccs(bayer8), fccs({F::YV12, F::I420}), &transform_by8_to_bgr_info, 0}); // 23
    for (int g : reduced_order) {                                                         // 24-31
        t.push_back({fccs(deep_groups[g]), fccs({F::YV12, F::I420}),
                     &transform_by10or12or16_to_bgra32_info, 0});
    }
    // Rows 32 to 35 each take column 2, 3, 1 or 0 of deep groups 0 to 6 (group 7 is left out),
    // paired with that column's 16-bit and 8-bit formats and RAW2 and RAW1.
    t.push_back({fccs({F::BA10, F::GRAp, F::GRAP, F::BA12, F::GRCP, F::GRCp, F::GRDP}), // 32
                 fccs({F::BA16, F::GRBG, F::RAW2, F::RAW1}), &transform_fcc10or12_to_fcc8or16_info,
                 0});
    t.push_back({fccs({F::RG10, F::RGAp, F::RGAP, F::RG12, F::RGCP, F::RGCp, F::RGDP}), // 33
                 fccs({F::RG16, F::RGGB, F::RAW2, F::RAW1}), &transform_fcc10or12_to_fcc8or16_info,
                 0});
    t.push_back({fccs({F::GB10, F::GBAp, F::GBAP, F::GB12, F::GBCP, F::GBCp, F::GBDP}), // 34
                 fccs({F::GB16, F::GBRG, F::RAW2, F::RAW1}), &transform_fcc10or12_to_fcc8or16_info,
                 0});
    t.push_back({fccs({F::BG10, F::BGAp, F::BGAP, F::BG12, F::BGCP, F::BGCp, F::BGDP}), // 35
                 fccs({F::BG16, F::BA81, F::RAW2, F::RAW1}), &transform_fcc10or12_to_fcc8or16_info,
                 0});
    // Each 8-bit Bayer format may stay as it is or become RAW1.
    for (const auto f : bayer8) { // 36-39
        t.push_back({fccs({f}), fccs({f, F::RAW1}), &transform_byXX_to_raw_info, 0});
    }
    // The four entries of deep group 7 may stay as they are or become RAW2.
    for (const auto f : {F::BG16, F::GB16, F::BA16, F::RG16}) { // 40-43
        t.push_back({fccs({f}), fccs({f, F::RAW2}), &transform_byXX_to_raw_info, 0});
    }
    t.push_back({fccs({F::YUY2}), fccs({F::YUY2}), &transform_yuv_to_yuv_via_yuv8p_info, 0}); // 44
    t.push_back({fccs({F::Y411}), fccs({F::Y411}), &transform_yuv_to_yuv_via_yuv8p_info, 0}); // 45
    t.push_back({fccs({F::PWL1, F::PWL2, F::PWL3}), fccs({F::RGf0}),                          // 46
                 &transform_pwl_bayer_to_float_image_info, 0});
    t.push_back({fccs({F::PWL1, F::PWL2, F::PWL3}), fccs({F::BGR4}), &transform_pwl_bayer_to_x_info,
                 0}); // 47
    // Rows with this flag still serve find_path_row and transform_pipe. Only
    // get_transform_pipe_src_fccs and get_transform_pipe_dst_fccs skip them.
    constexpr auto hidden = transform_path_desc::flag_not_advertised;
    t.push_back({fccs({F::BGR4}), fccs({F::BGR4}), &transform_bgr_to_bgr_info, hidden}); // 48
    t.push_back({fccs({F::BGR3}), fccs({F::BGR3}), &transform_bgr_to_bgr_info, hidden}); // 49
    t.push_back({fccs({F::P180}), fccs({F::RAW1, F::ADI1, F::PPM1, F::BGR4}),            // 50
                 &transform_polarization_img_to_XX_info, 0});
    for (const auto f : {F::P116, F::P1CP, F::P1Cp}) { // 51-53
        t.push_back({fccs({f}), fccs({F::RAW2, F::ADI2, F::PPM2}),
                     &transform_polarization_img_to_XX_info, 0});
    }
    t.push_back({fccs({F::P280}), fccs({F::RAW1, F::ADC1, F::PPB1, F::BGR4}), // 54
                 &transform_polarization_img_to_XX_info, 0});
    for (const auto f : {F::P216, F::P2CP, F::P2Cp}) { // 55-57
        t.push_back({fccs({f}), fccs({F::RAW2, F::ADC2, F::PPB2}),
                     &transform_polarization_img_to_XX_info, 0});
    }
    // Reaching the throw during constant evaluation of the_path_table fails the build. Adding or
    // removing a row therefore needs path_table_rows changed too (58 rows, numbered 0 to 57).
    return t.count == path_table_rows ? t.rows : throw "the path table has 58 rows";
}

// Being constexpr, the table is built and checked at compile time, not at start-up.
constexpr path_table the_path_table = build_path_table();

// Returns null when the first plane has no data, which makes copy_without_path do nothing. A
// negative pitch with a height of 0 falls back to the data pointer.
std::uint8_t* lowest_address(const img::img_descriptor& image) noexcept {
    const auto& plane = image.planes[0];
    if (plane.data == nullptr) {
        return nullptr;
    }
    if (plane.pitch < 0 && image.dim.cy > 0) {
        return img::line_ptr(plane, image.dim.cy - 1);
    }
    return plane.data;
}

} // namespace

const path_table& transform_path_desc_list() noexcept {
    return the_path_table;
}

// A linear scan over all 58 rows that skips rows without an info function. Hidden rows are matched
// like any other.
int find_path_row(fourcc dst, fourcc src) noexcept {
    const auto& table = transform_path_desc_list();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        if (row.info != nullptr && list_contains(row.src_fccs, src) &&
            list_contains(row.dst_fccs, dst)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only the first matching row is asked. If its info function declines the pair, the result is
// still engaged with a null func, and transform_enter then returns null.
std::optional<pipe_info> fetch_pipe_info(const img::img_type& dst, const img::img_type& src) {
    const int row = find_path_row(dst.type, src.type);
    if (row < 0) {
        return std::nullopt;
    }
    return transform_path_desc_list()[static_cast<std::size_t>(row)].info(dst, src);
}

// The same type with known format info is copied plane by plane. Otherwise the raw bytes are
// copied with memmove, which also tolerates overlapping buffers.
void copy_without_path(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    if (dst.type == src.type && img::detail::find_fourcc_info(dst.type) != nullptr) {
        img::memcpy_image(dst, src);
        return;
    }
    // Formats without a shared layout: one block of bytes, from the start of the memory each
    // image occupies (a bottom-up view starts at its last line).
    std::uint8_t* to = lowest_address(dst);
    const std::uint8_t* from = lowest_address(src);
    // The smaller of the two buffer lengths, so neither image is read or written past its length.
    // A zero length copies nothing.
    const std::uint32_t bytes = std::min(dst.buffer_length, src.buffer_length);
    if (to == nullptr || from == nullptr || bytes == 0) {
        return;
    }
    std::memmove(to, from, bytes);
}

} // namespace impl

// transform_exit runs after either branch, so the scratch pieces taken during the frame are free
// for the next one.
void transform_pipe(transform_state& state, const img::img_descriptor& dst,
                    const img::img_descriptor& src, img::img_transform_params& params) {
    scope_profiler::scope s("transform_pipe");
    if (const auto path = state.transform_enter(dst, src, params)) {
        path(state, dst, src, params);
    } else {
        impl::copy_without_path(dst, src);
    }
    state.transform_exit();
}

// The tone-mapping statistics restart only when the path was selected. On failure the state is
// left as select_path left it.
bool setup_transform_pipe(transform_state& state, const img::img_type& dst,
                          const img::img_type& src) {
    const bool ok = state.setup_transform(dst, src);
    if (ok) {
        state.reset_state();
    }
    return ok;
}

void reset_transform_state_params(transform_state& state) {
    state.reset_state();
}

void set_transform_state_thread_prio(transform_state& state, int priority) {
    state.set_thread_prio(priority);
}

// The info function is probed with 256 x 256 types for both formats. A row whose function declines
// gives an engaged, default-constructed support, while no matching row gives no value.
std::optional<img::transform_params_support> get_transform_pipe_support_info(fourcc dst,
                                                                             fourcc src) {
    const int row = impl::find_path_row(dst, src);
    if (row < 0) {
        return std::nullopt;
    }
    const img::dim size{256, 256};
    const auto info = impl::transform_path_desc_list()[static_cast<std::size_t>(row)].info(
        img::make_img_type(dst, size), img::make_img_type(src, size));
    if (info.func == nullptr) {
        return img::transform_params_support{};
    }
    return info.support;
}

// Interprets the raw codes as fourcc values and forwards them.
std::optional<img::transform_params_support> get_transform_pipe_support_info(std::uint32_t dst,
                                                                             std::uint32_t src) {
    return get_transform_pipe_support_info(static_cast<fourcc>(dst), static_cast<fourcc>(src));
}

namespace {

// Keeps the order of first appearance and stops at the list's end marker. Each check scans the
// output, which stays small here.
void append_unique(std::vector<fourcc>& out, const std::array<fourcc, 9>& list) {
    for (const auto f : list) {
        if (f == fourcc::none) {
            break;
        }
        if (std::find(out.begin(), out.end(), f) == out.end()) {
            out.push_back(f);
        }
    }
}

} // namespace

// With fourcc::none, every advertised row contributes its sources.
std::vector<fourcc> get_transform_pipe_src_fccs(fourcc dst) {
    std::vector<fourcc> result;
    for (const auto& row : impl::transform_path_desc_list()) {
        if ((row.flags & impl::transform_path_desc::flag_not_advertised) != 0) {
            continue;
        }
        if (dst == fourcc::none || impl::list_contains(row.dst_fccs, dst)) {
            append_unique(result, row.src_fccs);
        }
    }
    return result;
}

// For fourcc::none the result starts with these four formats in this order. The rows can then add
// only formats that are not already listed.
std::vector<fourcc> get_transform_pipe_dst_fccs(fourcc src) {
    std::vector<fourcc> result;
    if (src == fourcc::none) {
        result = {fourcc::BGR4, fourcc::RGB6, fourcc::Y800, fourcc::Y16};
    }
    for (const auto& row : impl::transform_path_desc_list()) {
        if ((row.flags & impl::transform_path_desc::flag_not_advertised) != 0) {
            continue;
        }
        if (src == fourcc::none || impl::list_contains(row.src_fccs, src)) {
            append_unique(result, row.dst_fccs);
        }
    }
    return result;
}

} // namespace img_pipe
