// Builds the dispatch table once per process: loads the kernel modules for this processor and
// files each module's getters under their processing step, in module order.

#include "img_pipe/dispatch.h"

#include "img_pipe/modules.h"

#include <mutex>

namespace img_pipe {

namespace {

// Maps a slot number to the matching getter of the module's list, cast to one common pointer type
// so that every step fits the same table; lookup casts it back through kernel_step_traits, so
// these slot numbers must match kernel_step's values. Any other slot gives null.
dispatch_table::generic_getter slot_getter(const dx::func_list& list, int slot) noexcept {
    auto g = [](auto fn) { return reinterpret_cast<dispatch_table::generic_getter>(fn); };
    switch (slot) {
    case 1:
        return g(list.get_transform_bayer_to_dst);
    case 2:
        return g(list.get_transform_by8_to_dst);
    case 3:
        return g(list.get_sharpness_denoise);
    case 4:
        return g(list.get_tonemapping_function);
    case 5:
        return g(list.get_k7m2_apply_func);
    case 6:
        return g(list.get_image_transform_func);
    case 7:
        return g(list.get_apply_2x2_smooth_y8_func);
    case 8:
        return g(list.get_apply_wb_func);
    case 9:
        return g(list.get_apply_y_params);
    case 10:
        return g(list.get_apply_uv_params);
    case 11:
        return g(list.get_transform_vis_func);
    case 12:
        return g(list.get_transform_pol_accu);
    case 13:
        return g(list.get_transform_fccfloat_to_fcc8);
    case 14:
        return g(list.get_image_transform_param_func);
    default:
        return nullptr;
    }
}

dispatch_table loaded_dispatch_list;

} // namespace

void dispatch_table::add_module(const dx::func_list& list) noexcept {
    for (int slot = 1; slot < dx::func_list_slot_count; ++slot) {
        const auto getter = slot_getter(list, slot);
        if (getter == nullptr) {
            continue;
        }
        // Takes the first free entry, which keeps each step's entries contiguous, as lookup needs
        // because it stops at the first null getter. With all 8 taken, the getter is dropped.
        for (auto& e : steps_[slot]) {
            if (e.getter == nullptr) {
                // The module's mask is kept so that lookup can skip modules that need features the
                // stream lacks.
                e = {list.cpu_mask, getter};
                break;
            }
        }
    }
}

const dispatch_table& fetch_actual_func_list() {
    static std::once_flag flag;
    std::call_once(flag, [] {
        // A null folder means the folder of this code; this does nothing if the modules are
        // already loaded.
        modules::load(img_lib::cpu::get_features(), nullptr);
        for (void* address : modules::fetch_func_list(dx::func_list_name)) {
            // Found addresses are packed at the front, so the first null ends the list.
            if (address == nullptr) {
                break;
            }
            const auto list_fn = reinterpret_cast<dx::get_func_list_fn>(address);
            loaded_dispatch_list.add_module(list_fn());
        }
    });
    return loaded_dispatch_list;
}

} // namespace img_pipe
