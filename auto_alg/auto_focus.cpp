// The one-shot focus search: contrast of the measured region per frame and the interval
// search over the lens positions.

#include "auto_alg/auto_focus.h"

#include "img/img_helper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace auto_alg::impl {

namespace {

// 8-bit samples are single bytes; wider samples are read as two little-endian bytes at byte offset
// x * 2.
template <typename T>
int read_sample(const uint8_t* line, int x) noexcept {
    if constexpr (sizeof(T) == 1) {
        return line[x];
    } else {
        const uint8_t* p = line + int64_t(x) * 2;
        return p[0] | (p[1] << 8);
    }
}

// Largest |(A >> 4) - (B >> 4)| of the neighbouring 8-wide block sums A and B along a strip,
// given the strip's per-position sums (4 samples across each position).
int max_block_difference(const std::vector<int>& strip, int length) noexcept {
    int best = 0;
    // Windows advance by 4 positions and compare positions x..x+7 with x+8..x+15, so the last
    // start is length - 17. A strip of length 32 is checked at x = 0, 4, 8 and 12; a strip shorter
    // than 17 gives 0. Each sum is shifted right by 4 before the difference is taken.
    for (int x = 0; x <= length - 17; x += 4) {
        int a = 0, b = 0;
        for (int i = 0; i < 8; ++i) {
            a += strip[x + i];
            b += strip[x + 8 + i];
        }
        best = std::max(best, std::abs((a >> 4) - (b >> 4)));
    }
    return best;
}

// The contrast is the sum of the largest block differences over the horizontal bands (4 lines
// summed) and the vertical bands (4 columns summed). Line indices are relative to r.y and column
// indices include r.x.
template <typename T>
int contrast_of(const img::img_descriptor& frame, const RegionInfo& r) noexcept {
    const int cx = r.cx, cy = r.cy;
    auto line = [&](int j) { return img::line_ptr(frame.planes[0], int64_t(r.y) + j); };
    // Scratch kept per thread, so that repeated measurements do not allocate.
    thread_local std::vector<int> strip;
    int total = 0;

    // Horizontal bands of 4 lines.
    if (cx > 16) {
        // Bands are spaced cy / 8 + 1 lines apart, starting one spacing in. For cy = 128 the
        // spacing is 17, and k runs from 1 to 7 while k * 17 + 4 < 128, giving band tops 17 to
        // 119.
        const int band = cy / 8 + 1;
        strip.assign(size_t(cx), 0);
        for (int k = 1; int64_t(k) * band + 4 < cy; ++k) {
            const int top = k * band;
            // The strip accumulates with +=, so it is cleared for each band.
            std::fill(strip.begin(), strip.end(), 0);
            for (int j = 0; j < 4; ++j) {
                const uint8_t* l = line(top + j);
                for (int i = 0; i < cx; ++i) {
                    strip[size_t(i)] += read_sample<T>(l, r.x + i);
                }
            }
            total += max_block_difference(strip, cx);
        }
    }
    // Vertical bands of 4 columns.
    if (cy > 16) {
        const int band = cx / 8 + 1;
        strip.assign(size_t(cy), 0);
        for (int k = 1; int64_t(k) * band + 4 < cx; ++k) {
            const int left = r.x + k * band;
            for (int j = 0; j < cy; ++j) {
                const uint8_t* l = line(j);
                // Each entry is overwritten, so the vertical strip needs no clearing between
                // bands.
                strip[size_t(j)] = read_sample<T>(l, left) + read_sample<T>(l, left + 1) +
                                   read_sample<T>(l, left + 2) + read_sample<T>(l, left + 3);
            }
            total += max_block_difference(strip, cy);
        }
    }
    return total;
}

} // namespace

// A 128 x 128 minimum guarantees find_region at least one grid cell.
bool supports_auto_focus(const img::img_type& type) noexcept {
    return type.dim.cx >= 128 && type.dim.cy >= 128;
}

int autofocus_get_contrast(const img::img_descriptor& frame, const RegionInfo& region) noexcept {
    // An empty region or a missing first plane gives contrast 0.
    if (region.cx <= 0 || region.cy <= 0 || frame.planes[0].data == nullptr) {
        return 0;
    }
    return img::has_16bit_word_samples(frame.type) ? contrast_of<uint16_t>(frame, region)
                                                   : contrast_of<uint8_t>(frame, region);
}

bool auto_focus::is_valid_run(const auto_focus_params::run_cmd_param_struct& run) noexcept {
    // A run needs a divisor of at least 1 and a non-empty range.
    return run.divisor >= 1 && run.min < run.max;
}

// A run is needed only when the camera has a focus property and either a command is pending or a
// search is in progress.
bool auto_focus::is_auto_alg_run_needed(const auto_focus_params& params) const noexcept {
    if (!params.available) {
        return false;
    }
    if (params.cancel || params.run) {
        return true;
    }
    return state != idle;
}

void auto_focus::end() noexcept {
    state = idle;
    requested_roi = {};
}

void auto_focus::setup_run(int focus, const auto_focus_params::run_cmd_param_struct& run,
                           const img::rect& roi) noexcept {
    // The search starts from the camera's current focus value, with a minimum wait of 300 ms per
    // move and the evaluation count reset.
    min = run.min;
    max = run.max;
    travel_ms = run.travel_ms;
    divisor = run.divisor;
    coarse = run.coarse;
    min_wait_ms = 300;
    state = start;
    eval_count = 0;
    position = focus;
    requested_roi = roi;
}

// Moves from `from` toward the farther end of lo..hi by that distance divided by the divisor, at
// least 1; ties move upward. From 100 in 0..1000 with divisor 4: a = 100, b = 900, so the result
// is 100 + 225 = 325.
int auto_focus::calc_next_focus(int from, int lo, int hi) const noexcept {
    const int64_t a = std::llabs(int64_t(lo) - from);
    const int64_t b = std::llabs(int64_t(hi) - from);
    const int64_t div = std::max(divisor, 1);
    if (a > b) {
        return int(from - std::max<int64_t>(1, a / div));
    }
    return int(from + std::max<int64_t>(1, b / div));
}

// The wait is the lens travel time for the distance from best_focus to the new target, relative to
// the whole range. It is never shorter than min_wait_ms, and at least 3 frames are skipped. A
// distance of 225 in a range of 1000 with travel_ms 500 gives 112 ms, which is raised to 300 ms.
void auto_focus::arm_focus_timer(uint64_t time_us, int focus) noexcept {
    const int64_t d = std::llabs(int64_t(best_focus) - focus);
    const int64_t range = int64_t(max) - min;
    int64_t wait_ms = (d > 0 && range != 0) ? d * travel_ms / range : 0;
    wait_ms = std::max<int64_t>(wait_ms, min_wait_ms);
    wait_frames = 3;
    wait_until_us = time_us + uint64_t(wait_ms) * 1000u;
}

// The first three calls after arming only count down frames; after that the frame's time must pass
// the deadline.
bool auto_focus::check_wait_condition(uint64_t time_us) noexcept {
    if (wait_frames > 0) {
        --wait_frames;
        return false;
    }
    wait_frames = 0;
    return time_us > wait_until_us;
}

int auto_focus::get_sharpness(const img::img_descriptor& frame) const noexcept {
    return autofocus_get_contrast(frame, region_info());
}

void auto_focus::find_region(const img::img_descriptor& frame, const img::rect& requested,
                             RegionInfo& out) noexcept {
    const int w = frame.dim.cx, h = frame.dim.cy;
    const img::rect& q = requested;
    // A requested region of at least 64 x 64 that lies inside the frame is measured as given. Any
    // other request is dropped, so later searches use the grid.
    if (int64_t(q.right) - q.left >= 64 && int64_t(q.bottom) - q.top >= 64 && q.left >= 0 &&
        q.top >= 0 && q.right <= w && q.bottom <= h) {
        out = {q.left, q.top, q.right - q.left, q.bottom - q.top, 0, 0};
        out.contrast = autofocus_get_contrast(frame, out);
        return;
    }
    requested_roi = {};

    const int cols = w / 128, rows = h / 128;
    if (cols < 1 || rows < 1) {
        out = {};
        return;
    }
    // The frame is covered by a grid of 128 x 128 cells, with the leftover width and height split
    // evenly as margins.
    const int x0 = (w % 128) / 2, y0 = (h % 128) / 2;
    thread_local std::vector<int> contrast;
    contrast.assign(size_t(cols) * size_t(rows), 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            contrast[size_t(r) * cols + c] =
                autofocus_get_contrast(frame, {x0 + c * 128, y0 + r * 128, 128, 128, 0, 0});
        }
    }
    // Lines (or columns) whose cells count as neighbours of index i of n.
    auto neighbours = [](int i, int n, int& first, int& last) {
        if (n == 1) {
            first = 0;
            last = -1;
        } else if (i == 0) {
            first = last = 0;
        } else if (i == n - 1) {
            first = last = n - 2;
        } else {
            first = i - 1;
            last = i;
        }
    };

    int64_t best_score = 0;
    RegionInfo best{x0, y0, 128, 128, contrast[0], 0};
    bool have_best = false;
    for (int r = 0; r < rows; ++r) {
        int r0, r1;
        neighbours(r, rows, r0, r1);
        for (int c = 0; c < cols; ++c) {
            int c0, c1;
            neighbours(c, cols, c0, c1);
            int64_t nsum = 0;
            for (int rr = r0; rr <= r1; ++rr) {
                for (int cc = c0; cc <= c1; ++cc) {
                    // Neighbour cells add an eighth of their contrast, except the grid's first
                    // cell, which is never added as a neighbour.
                    if (rr == 0 && cc == 0) {
                        continue;
                    }
                    nsum += contrast[size_t(rr) * cols + cc] >> 3;
                }
            }
            const int x = x0 + c * 128, y = y0 + r * 128;
            // dx and dy are the distances of the cell centre from the image centre in percent of
            // width and height. n is the smallest integer with n(n + 2) >= d, about sqrt(d + 1) -
            // 1. The score shrinks with (n + 60)^2, so central cells are favoured; a centred cell
            // with d = 0 scores (nsum + cell) * 10000 / 3600.
            const int64_t dx = std::llabs(int64_t(w / 2) - (x + 64)) * 100 / w;
            const int64_t dy = std::llabs(int64_t(h / 2) - (y + 64)) * 100 / h;
            const int64_t d = dx * dx + dy * dy;
            int64_t n = 0;
            while (n * (n + 2) < d) {
                ++n;
            }
            const int cell = contrast[size_t(r) * cols + c];
            const int64_t score = (nsum + cell) * 10000 / ((n + 60) * (n + 60));
            // Only a strictly higher score replaces the best, so ties keep the earlier cell. If no
            // cell scores above 0, the first cell is returned with score 0.
            if (score > best_score) {
                best_score = score;
                best = {x, y, 128, 128, cell, score};
                have_best = true;
            }
        }
    }
    if (!have_best) {
        best.score = 0;
    }
    out = best;
}

void auto_focus::first_step(uint64_t time_us, const img::img_descriptor& frame,
                            int& focus_out) noexcept {
    RegionInfo info;
    find_region(frame, requested_roi, info);
    region = {info.x, info.y, info.cx, info.cy};
    range_lo = min;
    range_hi = max;
    best_contrast = info.contrast;
    best_focus = position;
    // The sweep step is one twentieth of the range and points toward the farther end. From 700 in
    // 0..1000 the step is -50.
    const int32_t full_step = static_cast<int32_t>((int64_t(max) - min) / 20);
    // A range too short for a sweep step goes straight to the interval search.
    if (coarse && info.contrast <= 300 && full_step != 0) {
        state = sweep;
        sweep_step = (int64_t(position) - min > int64_t(max) - position) ? -full_step : full_step;
    } else {
        state = climb;
        sweep_step = 0;
    }
    focus_out = calc_next_focus(position, min, max);
    arm_focus_timer(time_us, focus_out);
}

bool auto_focus::search_step(const img::img_descriptor& frame, int& focus_out) noexcept {
    const int32_t before = eval_count++;
    // The region is searched again on the fourth and eighth evaluations. If it moved, the interval
    // restarts over the whole range from the current position.
    if (before == 3 || before == 7) {
        RegionInfo info;
        find_region(frame, requested_roi, info);
        if (info.x != region.x || info.y != region.y) {
            region = {info.x, info.y, info.cx, info.cy};
            best_focus = position;
            range_lo = min;
            range_hi = max;
            best_contrast = info.contrast;
            focus_out = calc_next_focus(position, min, max);
            return true;
        }
    }

    int c;
    // While sweeping, the region is searched again on every frame, so the contrast comes from the
    // best region of that frame.
    if (state == sweep || state == sweep_back) {
        RegionInfo info;
        find_region(frame, requested_roi, info);
        region = {info.x, info.y, info.cx, info.cy};
        c = info.contrast;
    } else {
        c = get_sharpness(frame);
    }

    if (state == sweep || state == sweep_back) {
        // While contrast stays at 300 or below, the lens moves by sweep_step within the range.
        // Reaching the end in the first sweep sends it back to the start position to sweep the
        // other way. Reaching the end in the return sweep switches to the interval search at the
        // current position.
        if (c <= 300) {
            const int32_t e =
                std::clamp<int64_t>(int64_t(position) + sweep_step, range_lo, range_hi);
            focus_out = e;
            if ((sweep_step < 0 && e == range_lo) || (sweep_step > 0 && e == range_hi)) {
                if (state == sweep) {
                    focus_out = best_focus;
                    state = sweep_back;
                    sweep_step = -sweep_step;
                } else {
                    best_contrast = c;
                    best_focus = position;
                    state = climb;
                    focus_out = calc_next_focus(position, range_lo, range_hi);
                }
            } else if (sweep_step == 0) {
                focus_out = position;
            }
            return true;
        }
        // Contrast was found: the range is cut to start one step behind the current position on
        // the side the sweep came from. A step of +50 at position 400 sets range_lo to 350.
        state = climb;
        if (sweep_step > 0) {
            range_lo = position - sweep_step;
        } else {
            range_hi = position - sweep_step;
        }
        best_contrast = c;
        best_focus = position;
        focus_out = calc_next_focus(position, range_lo, range_hi);
        return true;
    }

    // climb
    if (c >= best_contrast) {
        if (position < best_focus) {
            range_hi = best_focus;
        } else {
            range_lo = best_focus;
        }
        best_focus = position;
        best_contrast = c;
    } else if (position >= best_focus) {
        range_hi = position;
    } else {
        range_lo = position;
    }
    // The search ends once the interval is at most 2 wide; focus_out is then not set and false is
    // returned.
    if (int64_t(range_hi) - range_lo <= 2) {
        state = idle;
        return false;
    }
    focus_out = calc_next_focus(best_focus, range_lo, range_hi);
    return true;
}

bool auto_focus::auto_alg_run(uint64_t time_us, const img::img_descriptor& frame,
                              const auto_focus_params& params, img::point offset, img::dim binning,
                              int& focus_out) noexcept {
    // The order matters: size check, cancel, new run command, idle, geometry change, then waiting
    // and one search step. A true result means focus_out holds a new target and the timer is armed
    // for it.
    if (!supports_auto_focus(frame)) {
        return false;
    }
    if (params.cancel) {
        end();
        return false;
    }
    // A run command without a usable range or divisor is not accepted.
    if (params.run && is_valid_run(params.run_params)) {
        const img::rect roi =
            img::clip_to_img_desc_region(params.run_params.roi, offset, binning, frame.dim);
        setup_run(params.value, params.run_params, roi);
        start_dim = frame.dim;
        start_offset = offset;
        first_step(time_us, frame, focus_out);
        return true;
    }
    if (state == idle) {
        return false;
    }
    // The region coordinates hold only for the frame size and offset of the start, so any change
    // ends the search.
    if (!(frame.dim == start_dim) || !(offset == start_offset)) {
        end();
        return false;
    }
    update_focus(params.value);
    if (!check_wait_condition(time_us)) {
        return false;
    }
    if (!search_step(frame, focus_out)) {
        return false;
    }
    arm_focus_timer(time_us, focus_out);
    return true;
}

} // namespace auto_alg::impl
