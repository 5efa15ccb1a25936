#pragma once

// Public face of the transform pipeline: transform one frame, select a path ahead of
// streaming, and ask the constant path table which formats convert into which and which
// software corrections a pair supports.

#include "img/fourcc.h"
#include "img/img_type.h"
#include "img/transform_params.h"
#include "img_pipe/transform_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace img_pipe {

// Transforms one frame along the path of the pair; a pair without a path (or whose scratch
// memory could not be allocated) is copied as far as it safely can be.
void transform_pipe(transform_state& state, const img::img_descriptor& dst,
                    const img::img_descriptor& src, img::img_transform_params& params);

// Selects the path ahead of streaming and restarts the tone-mapping statistics. False only
// when the scratch memory could not be allocated.
bool setup_transform_pipe(transform_state& state, const img::img_type& dst,
                          const img::img_type& src);
void reset_transform_state_params(transform_state& state);
void set_transform_state_thread_prio(transform_state& state, int priority);

// The corrections the path of the pair can apply; no value when no row serves the pair.
std::optional<img::transform_params_support> get_transform_pipe_support_info(img::fourcc dst,
                                                                             img::fourcc src);
std::optional<img::transform_params_support> get_transform_pipe_support_info(std::uint32_t dst,
                                                                             std::uint32_t src);

// Advertised sources that convert into dst (every source for 0), and advertised destinations
// of src (every destination for 0), in table order without repeats.
std::vector<img::fourcc> get_transform_pipe_src_fccs(img::fourcc dst);
std::vector<img::fourcc> get_transform_pipe_dst_fccs(img::fourcc src);

namespace impl {

struct pipe_info {
    transform_func_t func = nullptr; // null when the info function declines the pair
    img::transform_params_support support;
    std::size_t scratch_size = 0; // bytes of scratch memory per frame
};

using info_func_t = pipe_info (*)(const img::img_type& dst, const img::img_type& src);

struct transform_path_desc {
    static constexpr std::uint32_t flag_not_advertised = 0x1;

    std::array<img::fourcc, 9> src_fccs{}; // ends at the first 0
    std::array<img::fourcc, 9> dst_fccs{};
    info_func_t info = nullptr;
    std::uint32_t flags = 0;
};

// The constant path table.
inline constexpr std::size_t path_table_rows = 58;
using path_table = std::array<transform_path_desc, path_table_rows>;
const path_table& transform_path_desc_list() noexcept;

// Index of the first row that serves the pair, or -1.
int find_path_row(img::fourcc dst, img::fourcc src) noexcept;

// The info of the first row that serves the pair (engaged even when its info function
// declined); no value when no row does.
std::optional<pipe_info> fetch_pipe_info(const img::img_type& dst, const img::img_type& src);

// Copies what can be copied safely when a pair has no path: images of one listed format plane
// by plane, anything else as one block of the smaller buffer length between the lowest
// addresses of the two images (negative pitches honoured).
void copy_without_path(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept;

} // namespace impl

} // namespace img_pipe
