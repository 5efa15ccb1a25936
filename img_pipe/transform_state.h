#pragma once

// Per-stream state of the transform pipeline: the path selected for the current format pair,
// the scratch memory its stages take their intermediate images from, the stream's work-pool
// dispatcher, the kernels found for the path, and the caches that live from frame to frame
// (tone-mapping statistics, gamma table, PWL maps, mono sensor samples).

#include "auto_alg/sample_points.h"
#include "img/img_type.h"
#include "img/transform_params.h"
#include "img_filter/lut/single_channel_lut.h"
#include "img_filter/pwl/transform_pwl.h"
#include "img_filter/tonemap/tonemapping.h"
#include "img_pipe/dispatch.h"
#include "img_pipe/parallel_varni.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace img_pipe {

class transform_state;

// Alignment of the scratch memory and of every piece taken from it (a cache line, and enough
// for the widest vector loads).
inline constexpr std::size_t scratch_alignment = 64;
// Pieces a path takes from the scratch memory per frame, at most.
inline constexpr std::size_t max_scratch_pieces = 8;

// Scratch bytes a state holds for a path whose info function reported `reported` bytes.
constexpr std::size_t scratch_bytes_for(std::size_t reported) noexcept {
    return reported == 0 ? 0 : reported + max_scratch_pieces * scratch_alignment;
}

// A transform path: writes dst from src; may change src's pixels unless src is read-only and
// may write back the tone-mapping fields of the parameters.
using transform_func_t = void (*)(transform_state& state, const img::img_descriptor& dst,
                                  const img::img_descriptor& src,
                                  img::img_transform_params& params);

// Byte buffer that keeps its capacity when it shrinks and grows to exactly the size asked for.
// Its memory starts on a scratch_alignment boundary.
class scratch_buffer {
public:
    std::uint8_t* data() const noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }

    // Sets the size to n with every byte zero; whole pages are not written but handed back to
    // the system, so they take memory only once used. Returns false (and leaves the buffer empty,
    // capacity 0) when growing fails.
    bool resize_zeroed(std::size_t n) noexcept;
    void set_empty() noexcept { size_ = 0; }
    void release() noexcept;

private:
    struct aligned_delete {
        void operator()(std::uint8_t* p) const noexcept;
    };
    std::unique_ptr<std::uint8_t[], aligned_delete> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class transform_state {
public:
    transform_state();
    ~transform_state();

    transform_state(const transform_state&) = delete;
    transform_state& operator=(const transform_state&) = delete;

    // Prepares one frame: selects the path anew when a format or size changed (or none is
    // selected) and fixes the feature set of the frame and dst_cached. Returns the path, null for a
    // pair without one (or when the scratch memory could not be allocated).
    transform_func_t transform_enter(const img::img_descriptor& dst, const img::img_descriptor& src,
                                     const img::img_transform_params& params);
    // Ends the frame: the scratch memory is free again.
    void transform_exit() noexcept { scratch_used = 0; }

    // Selects the path for a pair ahead of the first frame; false only when the scratch memory
    // could not be allocated.
    bool setup_transform(const img::img_type& dst, const img::img_type& src);
    // Frees the scratch memory and forgets the selected pair (the path pointer stays).
    void clear_transform() noexcept;
    // The next tone-mapping pass restarts its running statistics.
    void reset_state() noexcept;
    void set_thread_prio(int priority);

    bool can_parallize() const noexcept {
        return parallel_state != nullptr && (concurrency == 0 || concurrency > 1);
    }
    void queue_and_wait(parallel_varni::func_caller& caller, const img::img_descriptor& dst,
                        const img::img_descriptor& src);

    // Scratch pieces, taken one after the other from the start of the scratch memory, each on a
    // scratch_alignment boundary so that every sample type (float images included) is aligned.
    // The memory holds what the path's info function reported plus the rounding of up to
    // max_scratch_pieces pieces; a path takes no more pieces than that.
    void* alloc_scratch_ptr(std::size_t bytes) noexcept;
    void* alloc_scratch_ptr(img::fourcc fcc, img::dim dim) noexcept;
    img::img_descriptor alloc_scratch_img_descr(const img::img_type& type) noexcept;
    img::img_descriptor alloc_scratch_img_descr(img::fourcc fcc, img::dim dim) noexcept;

    // The gamma table for gamma, refilled only when gamma differs from the last request.
    const img::single_channel_lut& get_lut_context(float gamma);
    // The PWL maps, rebuilt when the gain or the white balance differs from their inputs.
    img_filter::pwl12_to_fcc8_wb_map_data*
    update_pwl12_to_fcc8_wb_map_data(const img::pwl_transform_params& params,
                                     const img::whitebalance_params& wb);

    // The kernel of a step for the given image types. Each (step, feature set, types) is
    // looked up in the dispatch table once after a path was selected; later frames reuse it.
    template <kernel_step S, class... Types>
    auto find_kernel(const Types&... types) {
        static_assert(sizeof...(Types) >= 1 && sizeof...(Types) <= 2);
        using getter_t = typename kernel_step_traits<S>::getter;
        using kernel_t = std::invoke_result_t<getter_t, const Types&...>;
        const img::img_type key[2] = {
            types...,
        };
        const img::img_type second = sizeof...(Types) == 2 ? key[1] : img::img_type{};
        for (int i = 0; i < kernel_cache_count_; ++i) {
            const auto& e = kernel_cache_[i];
            if (e.step == S && e.features == features && e.first == key[0] && e.second == second) {
                return reinterpret_cast<kernel_t>(e.kernel);
            }
        }
        kernel_t kernel = lookup_kernel<S>(features, types...);
        if (kernel_cache_count_ < static_cast<int>(kernel_cache_.size())) {
            kernel_cache_[kernel_cache_count_++] = {S, features, key[0], second,
                                                    reinterpret_cast<generic_kernel>(kernel)};
        }
        return kernel;
    }
    // Kernels looked up since the path was selected (cached lookups included).
    int cached_kernel_count() const noexcept { return kernel_cache_count_; }

    // Members, as the paths and stages use them.
    img::cpu::cpu_features features = 0; // feature set of the current frame's lookups
    std::int32_t concurrency = 0;        // 0: process default, 1: no slicing
    img::img_type dst_type;              // pair for which transform_func was chosen
    img::img_type src_type;
    transform_func_t transform_func = nullptr;
    std::unique_ptr<parallel_varni::pipe_parallel_state> parallel_state;
    scratch_buffer scratch;
    std::size_t scratch_used = 0;
    img_filter::tonemapping::detail::alg_context tonemapping_ctx;
    auto_alg::impl::auto_sample_points sensor_fix_samples;
    float lut_gamma = -1.f;
    img::single_channel_lut lut;
    img_filter::pwl12_to_fcc8_wb_map_data pwl_wb_map;
    // The current frame goes to memory written so recently that it is likely still in the
    // processor's cache (see transform_enter): the edge demosaic writes through the cache then
    // (the YUV to RGB kernels still stream into aligned lines). A pool that hands back the same one
    // or two frames (a sink that drops them, keeping only the last) is written at cache speed;
    // frames that rotate through many buffers (held by a live view) keep the cache-bypassing
    // stores.
    bool dst_cached = false;
    // The most a destination and the frames written after it may take for dst_cached.
    std::uint64_t max_cached_dst_bytes = default_max_cached_dst_bytes();
    static std::uint64_t default_max_cached_dst_bytes() noexcept;

private:
    using generic_kernel = void (*)();
    struct kernel_cache_entry {
        kernel_step step = kernel_step::image_transform;
        img::cpu::cpu_features features = 0;
        img::img_type first;
        img::img_type second;
        generic_kernel kernel = nullptr;
    };

    bool select_path(const img::img_type& dst, const img::img_type& src);

    std::array<kernel_cache_entry, 48> kernel_cache_{};
    int kernel_cache_count_ = 0;
    // The last destinations, each with the bytes written until its frame was done.
    struct recent_dst {
        const void* data = nullptr;
        std::uint64_t written_until = 0;
    };
    std::array<recent_dst, 8> recent_dst_{};
    std::uint64_t bytes_written_ = 0;
    bool note_destination(const img::img_descriptor& dst) noexcept;
};

// A new state; the first one of the process loads the kernel modules. Null when that fails.
transform_state* allocate_transform_state();
void deallocate_transform_state(transform_state* state);

// Loads the kernel modules from folder before the first state exists; unload closes them.
void load_varnis_img_dll(const char* folder);
void unload_varnis_img_dll();

// Fills both halves of the gamma table for gamma.
void fill_gamma_lut_table(img::single_channel_lut& lut, float gamma);

} // namespace img_pipe
