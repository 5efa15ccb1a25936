// The per-stream transform state: scratch memory made resident only as used, path selection for a
// format pair, and the gamma table and PWL map caches.

#include "img_pipe/transform_state.h"

#include "img/cpu_features.h"
#include "img/img_helper.h"
#include "img/scope_profiler.h"
#include "img_filter/lut/lut.h"
#include "img_pipe/modules.h"
#include "img_pipe/transform_pipe.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace img_pipe {

namespace {

// Zeroes n bytes at p without writing the whole pages among them: those go back to the system,
// which hands out zero pages when they are next touched. Scratch memory a path sizes for its
// largest stage sequence is then made resident only as far as a frame uses it (the 1080p Bayer
// path to "BGR4" reserves 14 MB and, without colour adjustments, uses none of it).
void zero_untouched(std::uint8_t* p, std::size_t n) noexcept {
    static const long page_size = sysconf(_SC_PAGESIZE);
    const auto page = static_cast<std::uintptr_t>(page_size > 0 ? page_size : 0);
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const auto end = begin + n;
    const std::uintptr_t first_page = page != 0 ? (begin + page - 1) / page * page : end;
    const std::uintptr_t end_page = page != 0 ? end / page * page : end;
    if (first_page >= end_page ||
        madvise(reinterpret_cast<void*>(first_page), end_page - first_page, MADV_DONTNEED) != 0) {
        std::memset(p, 0, n);
        return;
    }
    std::memset(p, 0, first_page - begin);
    std::memset(reinterpret_cast<void*>(end_page), 0, end - end_page);
}

} // namespace

bool scratch_buffer::resize_zeroed(std::size_t n) noexcept {
    if (n > capacity_) {
        data_.reset();
        size_ = 0;
        capacity_ = 0;
        data_.reset(static_cast<std::uint8_t*>(
            ::operator new[](n, std::align_val_t{scratch_alignment}, std::nothrow)));
        if (!data_) {
            return false;
        }
        capacity_ = n;
    }
    size_ = n;
    if (n != 0) {
        zero_untouched(data_.get(), n);
    }
    return true;
}

void scratch_buffer::aligned_delete::operator()(std::uint8_t* p) const noexcept {
    ::operator delete[](p, std::align_val_t{scratch_alignment});
}

void scratch_buffer::release() noexcept {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

transform_state::transform_state() {
    // The large caches start zeroed; the tone-mapping table records inputs no frame has, so
    // the first use builds it, and the PWL maps an impossible red gain for the same reason.
    std::memset(static_cast<void*>(&tonemapping_ctx), 0, sizeof(tonemapping_ctx));
    tonemapping_ctx.pow_table.intensity = -1000.f;
    tonemapping_ctx.pow_table.global_brightness = -1.f;
    tonemapping_ctx.pow_table.adaptation_level = -1.f;
    tonemapping_ctx.pow_table.contrast_power = -1.f;
    std::memset(static_cast<void*>(&sensor_fix_samples), 0, sizeof(sensor_fix_samples));
    std::memset(static_cast<void*>(&lut), 0, sizeof(lut));
    pwl_wb_map.wb_applied = true;
    pwl_wb_map.r = -1.f;
    pwl_wb_map.gr = 1.f;
    pwl_wb_map.b = 1.f;
    pwl_wb_map.gb = 1.f;
    pwl_wb_map.gain_db = 0.f;

    parallel_state = std::make_unique<parallel_varni::pipe_parallel_state>();
    reset_state();
}

transform_state::~transform_state() {
    parallel_state.reset();
    scratch.release();
}

namespace {

// A path whose source is larger than its destination would take source-sized scratch pieces
// beyond what its info function reported for the destination's size. Such pairs are served
// like pairs without a path (copied safely) instead. Polarization sources map onto a
// destination of half their size.
bool pair_sizes_fit(const img::img_type& dst, const img::img_type& src) noexcept {
    if (img::is_polarization_cam_format(src.type)) {
        return src.dim.cx / 2 <= dst.dim.cx && src.dim.cy / 2 <= dst.dim.cy;
    }
    return src.dim.cx <= dst.dim.cx && src.dim.cy <= dst.dim.cy;
}

} // namespace

bool transform_state::select_path(const img::img_type& dst, const img::img_type& src) {
    kernel_cache_count_ = 0;
    std::optional<impl::pipe_info> info;
    if (pair_sizes_fit(dst, src)) {
        info = impl::fetch_pipe_info(dst, src);
    }
    if (info) {
        scratch_used = 0;
        transform_func = info->func;
        const std::size_t bytes = scratch_bytes_for(info->scratch_size);
        if (bytes != scratch.size() && !scratch.resize_zeroed(bytes)) {
            transform_func = nullptr;
            dst_type = {};
            src_type = {};
            return false;
        }
    } else {
        transform_func = nullptr;
        scratch_used = 0;
        scratch.set_empty();
    }
    dst_type = dst;
    src_type = src;
    return true;
}

transform_func_t transform_state::transform_enter(const img::img_descriptor& dst,
                                                  const img::img_descriptor& src,
                                                  const img::img_transform_params& params) {
    concurrency = params.concurrency;
    const auto dt = img::make_img_type(dst.type, dst.dim);
    const auto st = img::make_img_type(src.type, src.dim);
    if (dt.type != dst_type.type || dt.dim != dst_type.dim || st.type != src_type.type ||
        st.dim != src_type.dim || transform_func == nullptr) {
        if (!select_path(dt, st)) {
            return nullptr;
        }
    }
    features = params.cpu_features != 0 ? params.cpu_features : img_lib::cpu::get_features();
    dst_cached = note_destination(dst);
    return transform_func;
}

std::uint64_t transform_state::default_max_cached_dst_bytes() noexcept {
    // 20 MiB: two 1080p "BGR4" frames (8.3 MB each, one held by the sink while the next is
    // written) are, three are not, nor is one 4K frame (33 MB). A processor whose last-level cache
    // is smaller than 32 MiB gets five eighths of it. The size the C library reports is an upper
    // bound only (a virtual machine may report the whole package's cache), hence the fixed cap.
    static const std::uint64_t limit = [] {
        constexpr std::uint64_t most = std::uint64_t(20) << 20;
        const long llc = ::sysconf(_SC_LEVEL3_CACHE_SIZE);
        return llc > 0 ? std::min(most, static_cast<std::uint64_t>(llc) / 8 * 5) : most;
    }();
    return limit;
}

// A destination counts as cached when it and the frames written since it fit
// max_cached_dst_bytes together.
bool transform_state::note_destination(const img::img_descriptor& dst) noexcept {
    const void* data = dst.planes[0].data;
    const auto bytes = static_cast<std::uint64_t>(std::abs(std::int64_t(dst.planes[0].pitch))) *
                       static_cast<std::uint64_t>(std::max(dst.dim.cy, 0));
    if (data == nullptr) {
        return false;
    }
    bool cached = false;
    // The entry of this destination, else the one written longest ago.
    recent_dst* slot = &recent_dst_[0];
    for (auto& e : recent_dst_) {
        if (e.data == data) {
            cached = bytes_written_ - e.written_until + bytes <= max_cached_dst_bytes;
            slot = &e;
            break;
        }
        if (e.written_until < slot->written_until) {
            slot = &e;
        }
    }
    bytes_written_ += bytes;
    *slot = {data, bytes_written_};
    return cached;
}

bool transform_state::setup_transform(const img::img_type& dst, const img::img_type& src) {
    return select_path(img::make_img_type(dst.type, dst.dim),
                       img::make_img_type(src.type, src.dim));
}

void transform_state::clear_transform() noexcept {
    scratch.release();
    scratch_used = 0;
    dst_type = {};
    src_type = {};
    kernel_cache_count_ = 0;
}

void transform_state::reset_state() noexcept {
    img_filter::tonemapping::mark_reset_context(tonemapping_ctx);
}

void transform_state::set_thread_prio(int priority) {
    if (parallel_state) {
        parallel_state->set_thread_prio_increase(priority);
    }
}

void transform_state::queue_and_wait(parallel_varni::func_caller& caller,
                                     const img::img_descriptor& dst,
                                     const img::img_descriptor& src) {
    parallel_state->queue_and_wait(caller, dst, src, concurrency);
}

void* transform_state::alloc_scratch_ptr(std::size_t bytes) noexcept {
    const std::size_t start =
        (scratch_used + scratch_alignment - 1) / scratch_alignment * scratch_alignment;
    void* piece = scratch.data() + start;
    scratch_used = start + bytes;
    return piece;
}

void* transform_state::alloc_scratch_ptr(img::fourcc fcc, img::dim dim) noexcept {
    return alloc_scratch_ptr(img::calc_img_size(fcc, dim));
}

img::img_descriptor transform_state::alloc_scratch_img_descr(const img::img_type& type) noexcept {
    return img::make_img_desc_from_linear_memory(type, alloc_scratch_ptr(type.buffer_length));
}

img::img_descriptor transform_state::alloc_scratch_img_descr(img::fourcc fcc,
                                                             img::dim dim) noexcept {
    return alloc_scratch_img_descr(img::make_img_type(fcc, dim));
}

const img::single_channel_lut& transform_state::get_lut_context(float gamma) {
    if (gamma == lut_gamma) {
        return lut;
    }
    scope_profiler::scope scope("get_lut_context");
    fill_gamma_lut_table(lut, gamma);
    lut_gamma = gamma;
    return lut;
}

img_filter::pwl12_to_fcc8_wb_map_data*
transform_state::update_pwl12_to_fcc8_wb_map_data(const img::pwl_transform_params& params,
                                                  const img::whitebalance_params& wb) {
    img_filter::transform::pwl::update_pwl12_to_fcc8_wb_map_data(pwl_wb_map, params, wb);
    return &pwl_wb_map;
}

void fill_gamma_lut_table(img::single_channel_lut& lut, float gamma) {
    img_filter::gamma::fill_gamma_lut_table(lut, gamma);
}

transform_state* allocate_transform_state() {
    try {
        modules::load(img_lib::cpu::get_features(), nullptr);
        return new transform_state();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void deallocate_transform_state(transform_state* state) {
    delete state;
}

void load_varnis_img_dll(const char* folder) {
    modules::load(img_lib::cpu::get_features(), folder);
}

void unload_varnis_img_dll() {
    modules::unload();
}

} // namespace img_pipe
