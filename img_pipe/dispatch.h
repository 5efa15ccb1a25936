#pragma once

// The dispatch table: for every processing step the getters of all modules, fastest module
// first, and the lookup every stage uses to find its kernel.

#include "img/cpu_features.h"
#include "img/dll_export.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace img_pipe {

// The processing steps; the values are the slots of img::dll_export::func_list.
enum class kernel_step : int {
    transform_bayer_to_dst = 1,
    transform_by8_to_dst = 2,
    sharpness_denoise = 3,
    tonemapping_function = 4,
    k7m2_apply = 5,
    image_transform = 6,
    apply_2x2_smooth_y8 = 7,
    apply_wb = 8,
    apply_y_params = 9,
    apply_uv_params = 10,
    transform_vis = 11,
    transform_pol_accu = 12,
    transform_fccfloat_to_fcc8 = 13,
    image_transform_param = 14,
};

template <kernel_step S>
struct kernel_step_traits;

namespace dx = img::dll_export;
// clang-format off
template <> struct kernel_step_traits<kernel_step::transform_bayer_to_dst> { using getter = dx::get_transform_bayer_to_dst_fn; };
template <> struct kernel_step_traits<kernel_step::transform_by8_to_dst> { using getter = dx::get_transform_by8_to_dst_fn; };
template <> struct kernel_step_traits<kernel_step::sharpness_denoise> { using getter = dx::get_sharpness_denoise_fn; };
template <> struct kernel_step_traits<kernel_step::tonemapping_function> { using getter = dx::get_tonemapping_function_fn; };
template <> struct kernel_step_traits<kernel_step::k7m2_apply> { using getter = dx::get_k7m2_apply_func_fn; };
template <> struct kernel_step_traits<kernel_step::image_transform> { using getter = dx::get_image_transform_func_fn; };
template <> struct kernel_step_traits<kernel_step::apply_2x2_smooth_y8> { using getter = dx::get_apply_2x2_smooth_y8_func_fn; };
template <> struct kernel_step_traits<kernel_step::apply_wb> { using getter = dx::get_apply_wb_func_fn; };
template <> struct kernel_step_traits<kernel_step::apply_y_params> { using getter = dx::get_apply_y_params_fn; };
template <> struct kernel_step_traits<kernel_step::apply_uv_params> { using getter = dx::get_apply_uv_params_fn; };
template <> struct kernel_step_traits<kernel_step::transform_vis> { using getter = dx::get_transform_vis_func_fn; };
template <> struct kernel_step_traits<kernel_step::transform_pol_accu> { using getter = dx::get_transform_pol_accu_fn; };
template <> struct kernel_step_traits<kernel_step::transform_fccfloat_to_fcc8> { using getter = dx::get_transform_fccfloat_to_fcc8_fn; };
template <> struct kernel_step_traits<kernel_step::image_transform_param> { using getter = dx::get_image_transform_param_func_fn; };
// clang-format on

class dispatch_table {
public:
    static constexpr int entries_per_step = 8;

    using generic_getter = void (*)();
    struct entry {
        std::uint32_t cpu_mask = 0; // features of the module the getter came from
        generic_getter getter = nullptr;
    };
    using step_list = std::array<entry, entries_per_step>;

    // Appends the module's getters of slots 1 to 14 behind those already listed; a getter that
    // finds its step's list full is dropped.
    void add_module(const dx::func_list& list) noexcept;

    // The first kernel, in module order, of a module whose mask shares a bit with features and
    // whose getter accepts the types; null when none does.
    template <kernel_step S, class... Types>
    auto lookup(img::cpu::cpu_features features, const Types&... types) const {
        using getter_t = typename kernel_step_traits<S>::getter;
        using kernel_t = std::invoke_result_t<getter_t, const Types&...>;
        for (const auto& e : steps_[static_cast<int>(S)]) {
            if (e.getter == nullptr) {
                break;
            }
            if ((e.cpu_mask & features) == 0) {
                continue;
            }
            if (kernel_t kernel = reinterpret_cast<getter_t>(e.getter)(types...)) {
                return kernel;
            }
        }
        return kernel_t{};
    }

    const step_list& entries(kernel_step step) const noexcept {
        return steps_[static_cast<int>(step)];
    }

private:
    std::array<step_list, dx::func_list_slot_count> steps_{}; // index = slot; slot 0 unused
};

// The process's dispatch table, filled on the first call (once per process) from the modules'
// lists; the modules are loaded first when nothing loaded them yet.
const dispatch_table& fetch_actual_func_list();

// The feature mask of a stream: the requested one, or the processor's own when 0.
inline img::cpu::cpu_features effective_cpu_features(img::cpu::cpu_features requested) {
    return requested != 0 ? requested : img_lib::cpu::get_features();
}

// The kernel of a step for the given image types (img::img_type or descriptors), or null.
template <kernel_step S, class... Types>
auto lookup_kernel(img::cpu::cpu_features features, const Types&... types) {
    return fetch_actual_func_list().lookup<S>(features, types...);
}

} // namespace img_pipe
