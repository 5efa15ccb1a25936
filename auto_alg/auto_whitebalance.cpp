// Automatic white balance on the sample points: the grey-world steps and the colour-temperature
// search against a per-sensor table.

#include "auto_alg/auto_whitebalance.h"

#include "auto_alg/auto_pass_state.h"
#include "auto_alg/profiler_scope.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace auto_alg::impl {

namespace {

// Float gains to whole 1/64 units, truncated; huge values and not-a-number are kept in range.
int to_q6(float gain) noexcept {
    // Zero, negative and not-a-number gains all give 0; a positive gain is truncated, e.g. 1.5
    // gives 96 and 1.0 gives 64.
    if (!(gain > 0.f)) {
        return 0;
    }
    // Capping at 65536 keeps the product at most 4194304, well inside int.
    return static_cast<int>(std::min(gain, 65536.f) * 64.f);
}

// Each Q6 value is clamped to 0..255 before the division, so factors lie in 0..255/64 (just under
// 4); 128 gives 2.0.
wb_channel_factors from_q6(int r, int g, int b) noexcept {
    return {std::clamp(r, 0, 255) / 64.f, std::clamp(g, 0, 255) / 64.f,
            std::clamp(b, 0, 255) / 64.f};
}

// Subtracts the smallest excess over `base` from all three when all three exceed it.
template <typename T>
void normalise_to_base(T& r, T& g, T& b, T base) noexcept {
    // Example with base 1: r 2, g 1.5, b 3 gives an excess of 0.5, so the result is 1.5, 1, 2.5.
    // If any channel is at or below the base, nothing changes.
    if (r > base && g > base && b > base) {
        const T m = std::min({r, g, b}) - base;
        r -= m;
        g -= m;
        b -= m;
    }
}

// Divides by `y`; the only caller first checks that `y` is at least 1/65536.
bool is_grey_relative(float y, float r, float g, float b) noexcept {
    return std::abs(g - y) / y < 0.25f && std::abs(r - y) / y < 0.25f &&
           std::abs(b - y) / y < 0.25f;
}

// `l` must not be zero; the only caller requires `l` of at least `min_grey_luma`, which is 10 at
// every call here.
bool is_grey_luma(int l, int r, int g, int b) noexcept {
    const float fl = float(l);
    return std::abs(float(r - l)) / fl < 0.25f && std::abs(float(g - l)) / fl < 0.25f &&
           std::abs(float(b - l)) / fl < 0.25f;
}

// Integer means of the balanced byte points: over the grey points, or over all points when the
// grey points are fewer than 8 % of all.
struct byte_means {
    int r = 0;
    int g = 0;
    int b = 0;
    int level = 0; // (r + g + b) / 3
};

template <typename Fn>
byte_means calc_byte_means(const auto_sample_points& points, int min_grey_luma,
                           Fn&& balance) noexcept {
    // A negative count makes `n` negative, so the loop is skipped and the `n < 1` return below
    // gives all zeros.
    const int n = std::min(points.cnt, auto_sample_points::max_points);
    int64_t grey[3] = {}, all[3] = {};
    int grey_cnt = 0;
    for (int i = 0; i < n; ++i) {
        const by_sample_point& p = points.samples[i];
        int r, g, b;
        balance(p, r, g, b);
        // The weights add up to 255, so the shift by 8 gives a luma just under the weighted mean.
        const int l = (150 * g + 76 * r + 29 * b) >> 8;
        all[0] += r;
        all[1] += g;
        all[2] += b;
        // Level 254 exactly is never counted as grey.
        if (l >= min_grey_luma && l != 254 && is_grey_luma(l, r, g, b)) {
            grey[0] += r;
            grey[1] += g;
            grey[2] += b;
            ++grey_cnt;
        }
    }
    byte_means m;
    // With no points the zero means are returned, and no division by zero is reached.
    if (n < 1) {
        return m;
    }
    // Example: with 100 points and 7 grey ones, 0.07 is below 0.08, so all points are averaged.
    const bool use_grey = float(grey_cnt) / float(n) >= 0.08f;
    const int64_t* s = use_grey ? grey : all;
    const int64_t cnt = use_grey ? grey_cnt : n;
    // `cnt` is never zero here: using the grey points needs `grey_cnt` of at least 8 % of a
    // positive `n`.
    m.r = static_cast<int>(s[0] / cnt);
    m.g = static_cast<int>(s[1] / cnt);
    m.b = static_cast<int>(s[2] / cnt);
    m.level = (m.r + m.g + m.b) / 3;
    return m;
}

// One level of slack absorbs the truncation of the integer means.
bool means_balanced(const byte_means& m) noexcept {
    return std::abs(m.level - m.r) <= 1 && std::abs(m.level - m.g) <= 1 &&
           std::abs(m.level - m.b) <= 1;
}

} // namespace

wb_step_result auto_whitebalance_soft(const image_sampling_points_rgbf& points,
                                      const wb_channel_factors& gains) {
    // Gains below 1 are raised to 1, and not-a-number becomes 1.
    float fr = std::isnan(gains.r) ? 1.f : std::max(gains.r, 1.f);
    float fg = std::isnan(gains.g) ? 1.f : std::max(gains.g, 1.f);
    float fb = std::isnan(gains.b) ? 1.f : std::max(gains.b, 1.f);
    normalise_to_base(fr, fg, fb, 1.f);

    auto result = [&](bool finished) {
        return wb_step_result{
            finished,
            {std::clamp(fr, 0.f, 4.f), std::clamp(fg, 0.f, 4.f), std::clamp(fb, 0.f, 4.f)}};
    };

    const int n = std::clamp(points.cnt, 0, image_sampling_points_rgbf::max_points);
    // Each iteration moves a gain by at most 0.001, so one call moves it by at most 0.04.
    // Unfinished runs go on from the returned gains on the next pass.
    for (int iter = 0; iter < 40; ++iter) {
        double grey[3] = {}, all[3] = {};
        int grey_cnt = 0;
        for (int i = 0; i < n; ++i) {
            const rgbf_sample_point& p = points.samples[i];
            // The channels are clipped to 0..1 after the gain, so saturated points add at most 1.
            const float r = std::clamp(p.r * fr, 0.f, 1.f);
            const float g = std::clamp(p.g * fg, 0.f, 1.f);
            const float b = std::clamp(p.b * fb, 0.f, 1.f);
            const float y = 0.299f * r + 0.587f * g + 0.114f * b;
            all[0] += r;
            all[1] += g;
            all[2] += b;
            // Near-black and near-saturated points are never taken as grey; the lower bound also
            // keeps the division in `is_grey_relative` away from zero.
            if (y >= 1.f / 65536.f && y <= 0.999f && is_grey_relative(y, r, g, b)) {
                grey[0] += r;
                grey[1] += g;
                grey[2] += b;
                ++grey_cnt;
            }
        }
        float mr = 0.f, mg = 0.f, mb = 0.f;
        if (n > 0) {
            const bool use_grey = float(grey_cnt) / float(n) >= 0.08f;
            const double* s = use_grey ? grey : all;
            // Not zero: `use_grey` needs `grey_cnt` of at least 8 % of a positive `n`.
            const double cnt = use_grey ? grey_cnt : n;
            mr = float(s[0] / cnt);
            mg = float(s[1] / cnt);
            mb = float(s[2] / cnt);
        }
        const float a = (mr + mg + mb) / 3.f;
        // Relative test: every channel mean within 0.1 % of the mean level. Without a level
        // (no points, black image) there is nothing to balance, so the run is done.
        if (!(a > 0.f)) {
            return result(true);
        }
        if (std::abs(mr / a - 1.f) < 0.001f && std::abs(mg / a - 1.f) < 0.001f &&
            std::abs(mb / a - 1.f) < 0.001f) {
            return result(true);
        }
        // Channels above the mean level lose gain while above 1, and those below gain it while
        // under 4.
        auto adjust = [a](float m, float& gain) {
            if (m > a && gain > 1.f) {
                gain -= 0.001f;
            } else if (m < a && gain < 4.f) {
                gain += 0.001f;
            }
        };
        adjust(mr, fr);
        adjust(mg, fg);
        adjust(mb, fb);
        // Once all gains exceed 1, the smallest is pulled back to 1, so the gains only keep their
        // ratios.
        normalise_to_base(fr, fg, fb, 1.f);
    }
    return result(false);
}

wb_step_result auto_whitebalance_soft(const auto_sample_points& points,
                                      const wb_channel_factors& gains) {
    // In Q6, 64 stands for a gain of 1.0.
    int qr = to_q6(gains.r), qg = to_q6(gains.g), qb = to_q6(gains.b);
    // Example: 96, 80, 128 are all above 64, so they shift to 80, 64, 112. If any is 64 or less,
    // each is raised to at least 64 instead.
    if (qr > 64 && qg > 64 && qb > 64) {
        normalise_to_base(qr, qg, qb, 64);
    } else {
        qr = std::max(qr, 64);
        qg = std::max(qg, 64);
        qb = std::max(qb, 64);
    }
    // Without points the normalised gains come back unfinished.
    if (points.cnt < 1) {
        return {false, from_q6(qr, qg, qb)};
    }
    for (int iter = 0; iter < 20; ++iter) {
        const byte_means m =
            calc_byte_means(points, 10, [&](const by_sample_point& p, int& r, int& g, int& b) {
                // Each point is balanced with the trial gains and capped at 255; green is the mean
                // of the two green samples.
                r = std::min(qr * p.r / 64, 255);
                g = std::min(qg * ((p.g0 + p.g1) >> 1) / 64, 255);
                b = std::min(qb * p.b / 64, 255);
            });
        if (means_balanced(m)) {
            return {true, from_q6(qr, qg, qb)};
        }
        // Every adjustment reads the same means `m`, so the order of the three calls does not
        // matter.
        auto adjust = [&m](int mean, int& q) {
            if (q > 64 && mean > m.level) {
                --q;
            } else if (q < 255 && mean < m.level) {
                ++q;
            }
        };
        adjust(m.b, qb);
        adjust(m.g, qg);
        adjust(m.r, qr);
        normalise_to_base(qr, qg, qb, 64);
    }
    return {false, from_q6(qr, qg, qb)};
}

wb_step_result auto_whitebalance_cam(const auto_sample_points& points,
                                     const wb_channel_factors& gains) {
    // Here the points already carry the camera's gains, so they are averaged as they are.
    const int qr = to_q6(gains.r), qg = to_q6(gains.g), qb = to_q6(gains.b);
    // Any gain below 1.0 ends the step early: each gain is raised to at least 64, and no means are
    // measured.
    if (qr < 64 || qg < 64 || qb < 64) {
        return {false, from_q6(std::max(qr, 64), std::max(qg, 64), std::max(qb, 64))};
    }
    // Example: 100, 80, 120 gives a base of 16, so the gains become 84, 64, 104. After this every
    // gain is at least 64, so `nr != 64` below means `nr > 64`.
    const int base = std::min({qr, qg, qb}) - 64;
    int nr = qr - base, ng = qg - base, nb = qb - base;
    if (points.cnt < 1) {
        return {false, from_q6(nr, ng, nb)};
    }
    const byte_means m =
        calc_byte_means(points, 10, [](const by_sample_point& p, int& r, int& g, int& b) {
            r = p.r;
            g = (p.g0 + p.g1) >> 1;
            b = p.b;
        });
    if (means_balanced(m)) {
        return {true, from_q6(nr, ng, nb)};
    }
    const int t = m.level;
    // The step is a quarter of the distance to the level, but at least 1. Example: level 100 and
    // mean 80 give a step of 5.
    auto step_of = [t](int mean) { return std::max(std::abs(t - mean) >> 2, 1); };
    const int sr = step_of(m.r), sg = step_of(m.g), sb = step_of(m.b);
    if (t < m.r && nr != 64) {
        nr -= sr;
    }
    if (t < m.g && ng > 64) {
        ng -= sg;
    }
    if (t < m.b && nb > 64) {
        nb -= sb;
    }
    // A gain of 254 can be raised past 255; the clamp below limits it.
    if (m.r < t && nr <= 254) {
        nr += sr;
    }
    if (m.g < t && ng <= 254) {
        ng += sg;
    }
    if (m.b < t && nb <= 254) {
        nb += sb;
    }
    // When every gain exceeds 64, all three drop by one, which pushes the smallest back toward
    // 1.0.
    if (nr > 64 && ng > 64 && nb > 64) {
        --nr;
        --ng;
        --nb;
    }
    nr = std::clamp(nr, 0, 255);
    ng = std::clamp(ng, 0, 255);
    nb = std::clamp(nb, 0, 255);
    // The step counts as finished only when the new Q6 gains equal the incoming ones.
    const bool unchanged = nr == qr && ng == qg && nb == qb;
    return {unchanged, from_q6(nr, ng, nb)};
}

// A null table gives default-constructed factors.
wb_channel_factors calc_whitebalance_values(int temperature, const wb_channel_factors* table) {
    if (table == nullptr) {
        return {};
    }
    // Rows lie 100 K apart from 2500 K. Anything below 2500 uses row 0, and anything above 10000
    // uses row 75, so the table needs 76 rows. Example: 3450 gives row 9.
    const int t = std::min(temperature, 10000);
    const int row = t >= 2500 ? (t - 2500) / 100 : 0;
    return table[row];
}

namespace {

// Zero, negative and not-a-number products give 0; others are truncated and capped at 255.
uint8_t scale_channel(int v, float gain) noexcept {
    const float x = float(v) * gain;
    if (!(x > 0.f)) {
        return 0;
    }
    return static_cast<uint8_t>(std::min(x, 255.f));
}

int count_neutral_points(const auto_sample_points& points,
                         const wb_channel_factors& gains) noexcept {
    const int n = std::clamp(points.cnt, 0, auto_sample_points::max_points);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const by_sample_point& p = points.samples[i];
        const int r = scale_channel(p.r, gains.r);
        const int g = scale_channel((p.g0 + p.g1) >> 1, gains.g);
        const int b = scale_channel(p.b, gains.b);
        // These weights add up to 256.
        const int y = (79 * r + 150 * g + 27 * b) >> 8;
        // Dark and bright points are skipped, as are points with zero green or blue, which the
        // ratios below divide by.
        if (y < 51 || y > 239 || g == 0 || b == 0) {
            continue;
        }
        const float rb = float(r) / float(b);
        const float bg = float(b) / float(g);
        const float rg = float(r) / float(g);
        // The band is symmetric, since 1.081081 is about 1/0.925.
        auto in_range = [](float v) { return v > 0.925f && v < 1.081081f; };
        if (in_range(rb) && in_range(bg) && in_range(rg)) {
            ++count;
        }
    }
    return count;
}

} // namespace

int calc_temperature_for_pixels(const auto_sample_points& points, int tmin, int tmax,
                                const wb_channel_factors* table) {
    if (tmin >= tmax || table == nullptr) {
        return -1;
    }
    // If no temperature has any neutral point, `tmin` is returned.
    int best = tmin;
    int best_count = 0;
    // A 64-bit counter keeps `t + 100` from overflowing when `tmax` is near the int limit.
    for (int64_t t = tmin; t < tmax; t += 100) {
        const int count = count_neutral_points(points, calc_whitebalance_values(int(t), table));
        // Ties keep the lowest temperature, because only a strictly larger count replaces the
        // best.
        if (count > best_count) {
            best_count = count;
            best = int(t);
        }
    }
    return best;
}

int calc_temperature_auto_step(const auto_sample_points& points, int current, int tmin, int tmax,
                               const wb_channel_factors* table) {
    int best = calc_temperature_for_pixels(points, tmin, tmax, table);
    if (best == -1) {
        // No search range: stay where we are when that lies within the limits, else go to the
        // lower limit (the table lookup clamps it to the table anyway).
        best = (current >= tmin && current <= tmax) ? current : tmin;
    }
    if (best == current) {
        return current;
    }
    // Example: current 3000 and best 4000 give 3333. Integer division truncates, so a gap under 3
    // K, such as 3000 against 3002, leaves the value in place.
    return current + (best - current) / 3;
}

whitebalance_values exec_auto_whitebalance_steps_on_pixels(detail::auto_pass_state& state,
                                                           const auto_pass_params& params) {
    profiler_scope scope("exec_auto_whitebalance_steps_on_pixels");

    whitebalance_values out;
    const wb_channel_factors& g0 = params.wb_factors;
    image_sampling_data& sampling = state.sampling;

    // Temperature mode runs only on byte points and only with a table; float points always take
    // the grey-world path.
    if (!sampling.is_float && params.wb_use_temperature && params.wb_temperature_map != nullptr) {
        const wb_channel_factors* table = params.wb_temperature_map;
        const auto_sample_points* points = &sampling.points;
        // When the camera applies the gains, they are divided out of the samples first, so the
        // search sees unbalanced values.
        if (!params.wb_in_software) {
            auto_sample_points& dst = state.temperature_points;
            const int n = std::clamp(sampling.points.cnt, 0, auto_sample_points::max_points);
            // A zero gain sends positive samples to 255 and zero samples to 0.
            auto divide = [](int v, float gain) -> uint8_t {
                const float x = float(v) / gain;
                if (!(x > 0.f)) {
                    return 0;
                }
                return static_cast<uint8_t>(std::min(x, 255.f));
            };
            for (int i = 0; i < n; ++i) {
                const by_sample_point& p = sampling.points.samples[i];
                dst.samples[i] = {divide(p.r, g0.r), divide(p.g0, g0.g), divide(p.b, g0.b),
                                  divide(p.g1, g0.g)};
            }
            dst.cnt = n;
            points = &dst;
        }
        int t;
        bool run_ends = false;
        if (params.wb_one_push) {
            t = calc_temperature_for_pixels(*points, params.wb_temperature_min,
                                            params.wb_temperature_max, table);
            if (t == -1) {
                t = params.wb_temperature;
            }
            // The countdown starts at 0, so the first one-push run ends on its first pass and
            // resets it to 5. Every later run reports running while it counts 4, 3, 2, 1 and ends
            // on its fifth pass.
            const int left = state.one_push_countdown - 1;
            if (left > 0) {
                state.one_push_countdown = left;
                out.one_push_running = true;
            } else {
                state.one_push_countdown = 5;
                run_ends = true;
            }
        } else {
            t = calc_temperature_auto_step(*points, params.wb_temperature,
                                           params.wb_temperature_min, params.wb_temperature_max,
                                           table);
        }
        out.factors = calc_whitebalance_values(t, table);
        out.temperature = t;
        // The factors are reported as changed when the temperature moved or when a one-push run
        // ends.
        out.changed = t != params.wb_temperature || (params.wb_one_push && run_ends);
        return out;
    }

    wb_step_result r;
    if (sampling.is_float) {
        r = auto_whitebalance_soft(sampling.points_float, g0);
    } else if (params.wb_in_software) {
        r = auto_whitebalance_soft(sampling.points, g0);
    } else {
        r = auto_whitebalance_cam(sampling.points, g0);
    }
    out.factors = r.factors;
    // The comparison is exact, so any float difference counts as a change.
    if (!(r.factors.r == g0.r && r.factors.g == g0.g && r.factors.b == g0.b)) {
        out.changed = true;
        // A one-push run keeps running until the grey world reports balance.
        out.one_push_running = params.wb_one_push && !r.finished;
    } else if (params.wb_one_push) {
        // Gains that did not move in a whole pass will not move in the next one either (the
        // grey world can stall a level or two off balance with a gain at its floor), so the
        // one-push run ends here instead of running on forever.
        out.changed = true;
        out.one_push_running = false;
    }
    return out;
}

} // namespace auto_alg::impl
