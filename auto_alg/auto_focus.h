#pragma once

// One-shot automatic focus: searches the lens position of highest image contrast, one step per
// analysed frame, and ends once the search interval has shrunk to at most 2 focus units. Every
// frame it gets the camera's present focus value and hands back the next one.

#include "auto_alg/auto_alg_pass_itf.h"
#include "img/img_type.h"

#include <cstdint>

namespace auto_alg::impl {

// A measured region of the frame.
struct RegionInfo {
    int32_t x = 0;  // left column
    int32_t y = 0;  // top line
    int32_t cx = 0; // width
    int32_t cy = 0; // height
    int32_t contrast = 0;
    int64_t score = 0; // centre-weighted score of a grid cell (wide: 16-bit contrasts are large)
};

// Width and height both at least 128.
bool supports_auto_focus(const img::img_type& type) noexcept;

// Contrast of a region: the sum over horizontal and vertical bands of the largest difference of
// neighbouring 8-sample block sums. 16-bit samples for 16-bit words (10-, 12- and 16-bit mono
// and Bayer), one byte per sample for every other format.
int autofocus_get_contrast(const img::img_descriptor& frame, const RegionInfo& region) noexcept;

class auto_focus {
public:
    enum run_state : int32_t { idle = 0, start = 1, sweep = 2, sweep_back = 3, climb = 4 };

    auto_focus() = default;

    // Whether this frame needs a run step: a command is given or a run is in progress.
    bool is_auto_alg_run_needed(const auto_focus_params& params) const noexcept;

    // One step; true when `focus_out` holds a new focus value to apply.
    bool auto_alg_run(uint64_t time_us, const img::img_descriptor& frame,
                      const auto_focus_params& params, img::point offset, img::dim binning,
                      int& focus_out) noexcept;

    bool is_running() const noexcept { return state != idle; }

    // Ends a run; the requested region is forgotten.
    void end() noexcept;

    // Building blocks of the steps.
    void setup_run(int focus, const auto_focus_params::run_cmd_param_struct& run,
                   const img::rect& roi) noexcept;
    void update_focus(int focus) noexcept { position = focus; }
    int calc_next_focus(int from, int lo, int hi) const noexcept;
    void arm_focus_timer(uint64_t time_us, int focus) noexcept;
    bool check_wait_condition(uint64_t time_us) noexcept;
    int get_sharpness(const img::img_descriptor& frame) const noexcept;
    void find_region(const img::img_descriptor& frame, const img::rect& requested,
                     RegionInfo& out) noexcept;

    // Whether a run command with these parameters can be carried out (divisor at least 1, a
    // range of more than one value).
    static bool is_valid_run(const auto_focus_params::run_cmd_param_struct& run) noexcept;

    struct region_rect {
        int32_t x = 0, y = 0, cx = 0, cy = 0;
    };

    region_rect region;
    int32_t eval_count = 0;
    int32_t position = 0;
    int32_t range_lo = 0;
    int32_t range_hi = 0;
    int32_t best_contrast = 0;
    int32_t best_focus = 0;
    int32_t sweep_step = 0;
    int32_t state = idle;
    img::rect requested_roi = {};
    img::dim start_dim = {};
    img::point start_offset = {};
    int32_t min = 0;
    int32_t max = 0;
    int32_t travel_ms = 1000;
    int32_t min_wait_ms = 300;
    int32_t divisor = 0;
    bool coarse = false;
    uint64_t wait_until_us = 0;
    int32_t wait_frames = 0;

private:
    void first_step(uint64_t time_us, const img::img_descriptor& frame, int& focus_out) noexcept;
    bool search_step(const img::img_descriptor& frame, int& focus_out) noexcept;
    RegionInfo region_info() const noexcept {
        return {region.x, region.y, region.cx, region.cy, 0, 0};
    }
};

} // namespace auto_alg::impl
