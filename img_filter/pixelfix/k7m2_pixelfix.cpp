// Portable pixel-pattern fix: measures blocks by brightness class, builds the gain table per
// class and corrects the image in place; also the state setup the SSE4.1 kernel shares.

#include "img_filter/pixelfix/k7m2_pixelfix.h"

#include <algorithm>
#include <cstring>

namespace img_filter::k7m2_pixelfix_internal {

// get_scratch_space_size adds this same 8776 as a literal, so a change to the state layout must
// change both.
static_assert(sizeof(pixelfix_state_int) == 8776,
              "state size is part of the scratch-size contract");

namespace {

// Each block stands for 8 lines by 4 columns but is measured from its first 4 lines and first 2
// columns only: 8 samples stored line by line, so cell[2 i + j] is line i, column j.
template <typename T, int ValueShift, int ClassShift>
void calc_brightness(pixelfix_state_int& state, const img::img_descriptor& img) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    if (w <= 0 || h <= 0) {
        return;
    }
    const int last_by = (h - 1) / 8;
    const int last_bx = (w - 1) / 4;
    int32_t* values = state.block_values();
    for (int by = 0; by <= last_by; ++by) {
        const T* l[4];
        for (int i = 0; i < 4; ++i) {
            l[i] = img::line_ptr_as<const T>(img.planes[0], 8 * by + i);
        }
        for (int bx = 0; bx <= last_bx; ++bx) {
            const int x = 4 * bx;
            uint32_t cell[8];
            for (int i = 0; i < 4; ++i) {
                cell[2 * i] = l[i][x];
                cell[2 * i + 1] = l[i][x + 1];
            }
            uint32_t s = 0;
            for (uint32_t v : cell) {
                s += v;
            }
            // ValueShift turns the sum into the mean on a 0..255 scale (divide by 8, or by 8 * 256
            // for 16-bit); ClassShift maps it to class 0..7. For 8 samples of 100: s = 800, value
            // 100, class 3.
            const int value = static_cast<int>(s >> ValueShift);
            values[by * state.blocks_per_line + bx] = value;
            // Blocks with a mean of 240 or more keep their value for the correction but add
            // nothing to the class statistics.
            if (value < 240) {
                brightness_class& c = state.classes[s >> ClassShift];
                for (int k = 0; k < 8; ++k) {
                    c.sum[k] += cell[k];
                }
                ++c.count;
            }
        }
    }
}

} // namespace

// Sums are accumulated with +=, so this must run before the brightness pass; blocks_per_line is
// the row stride of the block values.
void pixelfix_clear_and_setup_state(pixelfix_state_int& state, const img::img_type& type) {
    for (auto& c : state.classes) {
        std::memset(c.sum, 0, sizeof(c.sum));
        c.count = 0;
        c.valid = false;
    }
    state.blocks_per_line = type.dim.cx / 4 + 1;
}

void pixelfix_calc_brightness_y8(pixelfix_state_int& state, const img::img_descriptor& img) {
    calc_brightness<uint8_t, 3, 8>(state, img);
}

void pixelfix_calc_brightness_y16(pixelfix_state_int& state, const img::img_descriptor& img) {
    calc_brightness<uint16_t, 11, 16>(state, img);
}

void pixelfix_build_precalc_table(pixelfix_state_int& state) {
    uint64_t total[8] = {};
    uint64_t n = 0;
    for (const auto& c : state.classes) {
        for (int k = 0; k < 8; ++k) {
            total[k] += c.sum[k];
        }
        n += c.count;
    }
    for (int i = 1; i <= 6; ++i) {
        brightness_class& c = state.classes[i];
        // A middle class counts only with more than 4096 blocks; its sums then become per-position
        // means.
        c.valid = c.count > 4096;
        if (c.valid) {
            for (auto& s : c.sum) {
                s /= c.count;
            }
        }
    }
    for (int i : {0, 7}) {
        brightness_class& c = state.classes[i];
        for (int k = 0; k < 8; ++k) {
            // Classes 0 and 7 are always valid and take the mean over every counted block, or 255
            // per position when none was counted, which gives them unit gains.
            c.sum[k] = n == 0 ? 255 : total[k] / n;
        }
        c.valid = true;
    }

    float g[8][8] = {};
    for (int i = 0; i < 8; ++i) {
        const brightness_class& c = state.classes[i];
        if (!c.valid) {
            continue;
        }
        // A position's gain lifts its mean to that of the class's brightest position, which gets
        // 1.0; a zero mean gets gain 0.
        const uint64_t m = *std::max_element(c.sum, c.sum + 8);
        for (int k = 0; k < 8; ++k) {
            g[i][k] = c.sum[k] == 0 ? 0.0f : static_cast<float>(m) / static_cast<float>(c.sum[k]);
        }
    }
    // Classes without enough blocks take the gains between their valid neighbours; classes 0
    // and 7 stand in at positions -1 and 8.
    for (int i = 1; i <= 6; ++i) {
        if (state.classes[i].valid) {
            continue;
        }
        // The searches read only the valid flags, so interpolation uses measured gains only. Class
        // 3 with only class 1 valid below and none above takes 5/7 of class 1 and 2/7 of class 7.
        int lo = -1;
        for (int j = i - 1; j >= 1; --j) {
            if (state.classes[j].valid) {
                lo = j;
                break;
            }
        }
        int hi = 8;
        for (int j = i + 1; j <= 6; ++j) {
            if (state.classes[j].valid) {
                hi = j;
                break;
            }
        }
        const float* gl = g[lo < 0 ? 0 : lo];
        const float* gh = g[hi > 7 ? 7 : hi];
        const float wl = static_cast<float>(hi - i) / static_cast<float>(hi - lo);
        const float wh = static_cast<float>(i - lo) / static_cast<float>(hi - lo);
        for (int k = 0; k < 8; ++k) {
            g[i][k] = gl[k] * wl + gh[k] * wh;
        }
    }
    // Row j is the gain set for block value j: j = 80 gives f = 2.5, half class 2 and half class
    // 3; from j = 224 on, c2 is capped at 7, so class 7 blends with itself.
    for (int j = 0; j < 256; ++j) {
        const float f = static_cast<float>(j) * 0.03125f;
        const int c = static_cast<int>(f);
        const float t = f - static_cast<float>(c);
        const int c2 = std::min(c + 1, 7);
        for (int k = 0; k < 8; ++k) {
            state.gain_sets[j][k] = t * g[c2][k] + (1.0f - t) * g[c][k];
        }
    }
}

pixelfix_state_int* prepare_state(const img::img_descriptor& img, void* scratch,
                                  uint64_t scratch_size) {
    if (scratch == nullptr ||
        reinterpret_cast<uintptr_t>(scratch) % alignof(pixelfix_state_int) != 0 ||
        scratch_size < k7m2_pixelfix::get_scratch_space_size(img)) {
        return nullptr;
    }
    auto* state = static_cast<pixelfix_state_int*>(scratch);
    pixelfix_clear_and_setup_state(*state, img);
    // Only Y800 and Y16 are measured; other types keep the cleared statistics, which give unit
    // gains.
    if (img.type == img::fourcc::Y800) {
        pixelfix_calc_brightness_y8(*state, img);
    } else if (img.type == img::fourcc::Y16) {
        pixelfix_calc_brightness_y16(*state, img);
    }
    pixelfix_build_precalc_table(*state);
    return state;
}

} // namespace img_filter::k7m2_pixelfix_internal

namespace img_filter::k7m2_pixelfix {

using namespace k7m2_pixelfix_internal;

namespace {

template <typename T, int Max>
void correct_c(const img::img_descriptor& img, const pixelfix_state_int& state) {
    const int32_t* values = state.block_values();
    for (int y0 = 0; y0 < img.dim.cy; y0 += 4) {
        T* l[4];
        for (int i = 0; i < 4; ++i) {
            l[i] = img::line_ptr_as<T>(img.planes[0], y0 + i);
        }
        // Block rows are 8 lines tall, so two 4-line bands share one row of block values, and x0 /
        // 4 makes two 2-column cells share a block; gain index 2 i + j matches the measured cell
        // layout.
        const int32_t* row = values + (y0 / 8) * state.blocks_per_line;
        for (int x0 = 0; x0 < img.dim.cx; x0 += 2) {
            const float* gain = state.gain_sets[row[x0 / 4]];
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 2; ++j) {
                    const float v = static_cast<float>(l[i][x0 + j]) * gain[2 * i + j];
                    l[i][x0 + j] = static_cast<T>(std::min(v, static_cast<float>(Max)));
                }
            }
        }
    }
}

} // namespace

uint64_t get_scratch_space_size(const img::img_type& type) {
    const int64_t w = std::max(type.dim.cx, 0);
    const int64_t h = std::max(type.dim.cy, 0);
    // One int32 value per block, with one spare block per line and per row, plus the state: 640 x
    // 480 gives 161 * 61 * 4 + 8776 = 48060 bytes; negative sizes count as 0.
    return static_cast<uint64_t>((w / 4 + 1) * (h / 8 + 1) * 4 + 8776);
}

void apply_pixelfix_inplace_c(img::img_descriptor img, void* scratch, uint64_t scratch_size) {
    // The correction works on 2 by 4 cells, so the width must be even and the height a multiple of
    // 4; otherwise the image is left unchanged.
    if (img.dim.cx <= 0 || img.dim.cy <= 0 || img.dim.cx % 2 != 0 || img.dim.cy % 4 != 0) {
        return;
    }
    const pixelfix_state_int* state = prepare_state(img, scratch, scratch_size);
    if (state == nullptr) {
        return;
    }
    if (img.type == img::fourcc::Y800) {
        correct_c<uint8_t, 255>(img, *state);
    } else if (img.type == img::fourcc::Y16) {
        correct_c<uint16_t, 65535>(img, *state);
    }
}

} // namespace img_filter::k7m2_pixelfix
