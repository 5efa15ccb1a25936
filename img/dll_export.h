#pragma once

// The kernel-getter list of one kernel module and the module entry point.
//
// A module (the built-in portable and SSE4.1 modules, and each kernel library) hands out one
// func_list. Slot 0 holds the processor features the module's kernels need; slots 1 to 14 hold
// one getter per processing step, null where the module has no kernel for that step. A getter
// receives image types and returns the module's kernel for them, or null when it cannot serve
// them. The slot numbers are the contract with the kernel libraries: never reorder them.

#include "img/img_type.h"
#include "img/transform_params.h"

#include <cstdint>
#include <cstring>

// Kernel parameter records owned by the kernel families. They are declared here only so that
// the slot types below can name them; each family defines its record as a struct.
namespace img_filter {
struct filter_params;
namespace transform::by_matrix {
struct by_alg_options;
}
namespace transform::by_edge {
struct options;
}
namespace tonemapping {
struct tonemapping_factors;
namespace detail {
struct pow_lookup_table;
}
} // namespace tonemapping
} // namespace img_filter

namespace img::dll_export {

// Kernels: they write pixels only, never a field of a descriptor they are given.

// slot 1: matrix (5 by 5) demosaic
using transform_bayer_to_dst_kernel =
    void (*)(const img_descriptor& dst, const img_descriptor& src,
             const img_filter::transform::by_matrix::by_alg_options& options);
// slot 2: edge-directed demosaic
using transform_by8_to_dst_kernel = void (*)(
    img_descriptor dst, img_descriptor src, const img_filter::transform::by_edge::options& options);
// slot 3: sharpness and denoise
using sharpness_denoise_kernel = void (*)(img_descriptor dst, img_descriptor src, int sharpness,
                                          int denoise);
// slot 4: tone mapping in place; the power table may be rebuilt
using tonemapping_kernel = void (*)(const img_descriptor& image,
                                    const img_filter::tonemapping::tonemapping_factors& factors,
                                    img_filter::tonemapping::detail::pow_lookup_table& table,
                                    void* scratch, std::uint64_t scratch_size);
// slot 5: fixed-pattern pixel fix in place
using k7m2_apply_kernel = void (*)(img_descriptor image, void* scratch, std::uint64_t scratch_size);
// slot 6: plain format conversion
using image_transform_kernel = void (*)(img_descriptor dst, img_descriptor src);
// slot 7: 2 by 2 smoothing in place
using apply_2x2_smooth_y8_kernel = void (*)(img_descriptor image);
// slot 8: white balance in place
using apply_wb_kernel = void (*)(const img_descriptor& image, const whitebalance_params& wb);
// slot 9: brightness and contrast in place
using apply_y_params_kernel = void (*)(img_descriptor image, float brightness, float contrast);
// slot 10: saturation and hue in place
using apply_uv_params_kernel = void (*)(img_descriptor image, float saturation, float hue);
// slot 11: polarization visualisation
using transform_vis_kernel = void (*)(img_descriptor dst, img_descriptor src,
                                      polarization_visualization mode);
// slot 12: colour angle/degree/intensity assembly
using transform_pol_accu_kernel = void (*)(img_descriptor dst, img_descriptor first,
                                           img_descriptor second, img_descriptor third);
// slot 13: float to 8-bit
using transform_fccfloat_to_fcc8_kernel = void (*)(img_descriptor dst, img_descriptor src,
                                                   const pwl_transform_params& params);
// slot 14: conversion with parameters
using image_transform_param_kernel = void (*)(const img_descriptor& dst, const img_descriptor& src,
                                              img_filter::filter_params& params);

// Getters: image types by value, kernel or null.
using get_transform_bayer_to_dst_fn = transform_bayer_to_dst_kernel (*)(img_type dst, img_type src);
using get_transform_by8_to_dst_fn = transform_by8_to_dst_kernel (*)(img_type dst, img_type src);
using get_sharpness_denoise_fn = sharpness_denoise_kernel (*)(img_type dst, img_type src);
using get_tonemapping_function_fn = tonemapping_kernel (*)(img_type image);
using get_k7m2_apply_func_fn = k7m2_apply_kernel (*)(img_type image);
using get_image_transform_func_fn = image_transform_kernel (*)(img_type dst, img_type src);
using get_apply_2x2_smooth_y8_func_fn = apply_2x2_smooth_y8_kernel (*)(img_type image);
using get_apply_wb_func_fn = apply_wb_kernel (*)(img_type image);
using get_apply_y_params_fn = apply_y_params_kernel (*)(img_type image);
using get_apply_uv_params_fn = apply_uv_params_kernel (*)(img_type image);
using get_transform_vis_func_fn = transform_vis_kernel (*)(img_type dst, img_type src);
using get_transform_pol_accu_fn = transform_pol_accu_kernel (*)(img_type dst);
using get_transform_fccfloat_to_fcc8_fn = transform_fccfloat_to_fcc8_kernel (*)(img_type dst,
                                                                                img_type src);
using get_image_transform_param_func_fn = image_transform_param_kernel (*)(img_type dst,
                                                                           img_type src);

// The conversion getters that the slot-6 (and slot-14) getter of a module asks in turn take
// their types by const reference.
using image_transform_getter = image_transform_kernel (*)(const img_type& dst, const img_type& src);
using image_transform_param_getter = image_transform_param_kernel (*)(const img_type& dst,
                                                                      const img_type& src);

// 15 pointer-sized slots, returned by value by a module's list function.
struct func_list {
    alignas(void*) std::uint32_t cpu_mask = 0;                              // 0: features needed
    get_transform_bayer_to_dst_fn get_transform_bayer_to_dst = nullptr;     // 1
    get_transform_by8_to_dst_fn get_transform_by8_to_dst = nullptr;         // 2
    get_sharpness_denoise_fn get_sharpness_denoise = nullptr;               // 3
    get_tonemapping_function_fn get_tonemapping_function = nullptr;         // 4
    get_k7m2_apply_func_fn get_k7m2_apply_func = nullptr;                   // 5
    get_image_transform_func_fn get_image_transform_func = nullptr;         // 6
    get_apply_2x2_smooth_y8_func_fn get_apply_2x2_smooth_y8_func = nullptr; // 7
    get_apply_wb_func_fn get_apply_wb_func = nullptr;                       // 8
    get_apply_y_params_fn get_apply_y_params = nullptr;                     // 9
    get_apply_uv_params_fn get_apply_uv_params = nullptr;                   // 10
    get_transform_vis_func_fn get_transform_vis_func = nullptr;             // 11
    get_transform_pol_accu_fn get_transform_pol_accu = nullptr;             // 12
    get_transform_fccfloat_to_fcc8_fn get_transform_fccfloat_to_fcc8 = nullptr; // 13
    get_image_transform_param_func_fn get_image_transform_param_func = nullptr; // 14
};

static_assert(sizeof(func_list) == 15 * sizeof(void*), "func_list is 15 pointer-sized slots");

inline constexpr int func_list_slot_count = 15;

// A module's list function: no arguments, the list by value.
using get_func_list_fn = func_list (*)();

// A module's entry point: the list function for the name "get_func_list", null for any other name.
using get_function_address_fn = void* (*)(const char* name);

// The one name an entry point answers, and the symbol every kernel library exports. (Not
// inline variables: those become unique symbols, which keep a kernel library from unloading.)
constexpr char func_list_name[] = "get_func_list";
constexpr char entry_point_symbol[] = "varnis_img_filter_get_function_address";

// Marks the one function a kernel library exports: a plain C name with default visibility
// (the libraries are built with hidden visibility and an export list).
#define VARNIS_IMG_FILTER_EXPORT extern "C" __attribute__((visibility("default")))

// Whole-string comparison (all 14 bytes including the terminating zero).
inline bool is_func_list_name(const char* name) noexcept {
    return name != nullptr && std::strcmp(name, func_list_name) == 0;
}

// Entry points of the two built-in modules.
namespace c {
void* get_function_address(const char* name);
}
namespace sse4_1 {
void* get_function_address(const char* name);
}

} // namespace img::dll_export
