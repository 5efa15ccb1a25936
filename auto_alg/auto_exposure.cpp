// Exposure, gain and iris control of the auto pass: the highlight-reduced brightness target and
// the step that changes at most one of exposure, gain and iris per pass.

#include "auto_alg/auto_exposure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace auto_alg::impl {

namespace {

// Below `lo` gives `lo`, otherwise at most `hi` (so `lo` > `hi` resolves to `hi` above `lo`).
template <typename T>
T limit(T v, T lo, T hi) noexcept {
    if (v < lo) {
        return lo;
    }
    return v > hi ? hi : v;
}

// Truncates a double toward zero into the int32 range (not a number gives `fallback`).
int32_t trunc_to_int(double v, int32_t fallback) noexcept {
    if (std::isnan(v)) {
        return fallback;
    }
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(std::clamp(v, lo, hi)));
}

// e * 105 / 100 in integers, without overflow.
int32_t grow_5_percent(int32_t v) noexcept {
    const int64_t r = int64_t(v) * 105 / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

gain_exposure_iris_values balance_step(const gain_exposure_iris_values& cur, int32_t iris_in,
                                       const property_cont_gain& gain,
                                       const property_cont_exposure& exposure,
                                       const property_cont_iris& iris) noexcept {
    gain_exposure_iris_values r = cur;
    if (exposure.auto_enabled && gain.auto_enabled && cur.gain > gain.min &&
        cur.exposure < exposure.max) {
        r.exposure = limit(grow_5_percent(cur.exposure), exposure.min, exposure.max);
    } else if (exposure.auto_enabled && iris.auto_enabled && iris_in > iris.min &&
               cur.exposure < exposure.max) {
        r.exposure = limit(grow_5_percent(cur.exposure), exposure.min, exposure.max);
    } else if (gain.auto_enabled && iris.auto_enabled && cur.gain > gain.min &&
               iris_in < iris.max) {
        r.iris = limit(grow_5_percent(iris_in), iris.min, iris.max);
    }
    return r;
}

} // namespace

int32_t calc_highlight_reduction(int32_t& held, int32_t& factor, float over_exposed,
                                 int32_t reference) noexcept {
    // The factors are shares of the user's reference, whatever it is: they rise back to the
    // whole of it and never beyond, so the target stays within the reference and returns to it.
    int32_t k = factor;
    const float g = over_exposed;
    if (g > 0.15f) {
        k -= (g * 40.f < 11.5f) ? static_cast<int32_t>(g * 40.f - 3.5f) : 8;
    } else if (k < highlight_factor_full && g < 0.01f) {
        k = std::min(k + static_cast<int32_t>(g * 400.f + 2.f), highlight_factor_full);
    }
    k = std::clamp(k, 0, 255);
    factor = k;
    // The held factor follows in jumps of more than 8, and all the way once nothing holds the
    // factor below the whole reference any more.
    if (std::abs(held - k) > 8 || k == highlight_factor_full) {
        held = k;
    }
    const int64_t target = int64_t(held) * reference / highlight_factor_full;
    return static_cast<int32_t>(std::clamp<int64_t>(target, 0, 255));
}

gain_exposure_iris_values calc_auto_gain_exposure_iris(float brightness, float target,
                                                       const property_cont_gain& gain,
                                                       const property_cont_exposure& exposure,
                                                       const property_cont_iris& iris) noexcept {
    // Current values, brought into their limits for the automatic controls.
    gain_exposure_iris_values cur{exposure.value, gain.value, iris.value};
    if (exposure.auto_enabled) {
        cur.exposure = limit(exposure.value, exposure.min, exposure.max);
    }
    if (gain.auto_enabled) {
        cur.gain = std::isnan(gain.value) ? gain.min : limit(gain.value, gain.min, gain.max);
    }
    if (iris.auto_enabled) {
        cur.iris = limit(iris.value, iris.min, iris.max);
    }
    const int32_t E = exposure.value;
    const int32_t I = iris.value;

    const float b = std::isnan(brightness) ? 0.004f : std::clamp(brightness, 0.004f, 1.0f);
    const float r = std::isnan(target) ? 1.0f : target / b;

    if (r >= 0.96f && r <= 1.04f) {
        return balance_step(cur, I, gain, exposure, iris);
    }

    // Gain down.
    float new_gain = cur.gain;
    if (gain.auto_enabled) {
        const float f = r < 1.f ? r : (r + 2.f) / 3.f;
        float g;
        if (gain.log_scale) {
            g = cur.gain + gain.db_per_doubling * std::log2(f);
        } else {
            g = cur.gain == 0.f ? f : cur.gain * f;
        }
        new_gain = std::isnan(g) ? cur.gain : limit(g, gain.min, gain.max);
        if (cur.gain > new_gain) {
            return {cur.exposure, new_gain, cur.iris};
        }
    }

    // Iris close.
    int32_t new_iris = cur.iris;
    if (iris.auto_enabled) {
        const double f = (3.0 + double(r)) / 4.0;
        const double v = I == 0 ? f : double(I) * f;
        new_iris = limit(trunc_to_int(v, I), iris.min, iris.max);
        if (new_iris < I) {
            return {cur.exposure, cur.gain, new_iris};
        }
    }

    // Exposure, computed in double and clamped before the integer conversion.
    if (exposure.auto_enabled) {
        int32_t e = trunc_to_int(double(cur.exposure) * (double(r) + 2.0) / 3.0, cur.exposure);
        if (std::llabs(int64_t(e) - int64_t(E)) < int64_t(exposure.granularity / 2)) {
            e = E;
        } else {
            e = limit(e, exposure.min, exposure.max);
        }
        if (e != cur.exposure) {
            return {e, cur.gain, cur.iris};
        }
    }

    // Iris open.
    if (iris.auto_enabled && new_iris != I) {
        return {cur.exposure, cur.gain, new_iris};
    }

    // Gain up.
    if (gain.auto_enabled && new_gain != cur.gain) {
        return {cur.exposure, new_gain, cur.iris};
    }

    return balance_step(cur, I, gain, exposure, iris);
}

float normalise_brightness_for_pwm(float brightness, const property_cont_gain& gain,
                                   const property_cont_exposure& exposure,
                                   const gain_exposure_iris_values& step) noexcept {
    float v = brightness * 255.f;
    if (gain.auto_enabled) {
        if (gain.log_scale) {
            if (gain.db_per_doubling != 0.f) {
                v /= std::exp2(step.gain / gain.db_per_doubling);
            }
        } else if (gain.min != 0.f && step.gain != 0.f) {
            v /= step.gain / gain.min;
        }
    }
    if (exposure.auto_enabled && step.exposure != 0) {
        v = v / float(step.exposure) * float(exposure.min);
    }
    return v;
}

int32_t calc_auto_pwm_iris(float normalised_brightness, int32_t reference,
                           const property_cont_iris& iris, detail::pid_controller& pid) noexcept {
    const float error = float(reference) - normalised_brightness;
    float dt = static_cast<float>(iris.pid_time_step);
    if (dt > 60.f) {
        dt = 60.f;
    }
    const float u = pid.step(error, dt);
    const int32_t half_range = static_cast<int32_t>((int64_t(iris.max) - int64_t(iris.min)) / 2);
    const int32_t pos = trunc_to_int(double(half_range) - double(u), half_range);
    return limit(pos, iris.min, iris.max);
}

} // namespace auto_alg::impl
