#pragma once

// Exposure, gain and iris control: the highlight reduction of the brightness target, the step
// that changes at most one of exposure, gain and iris per pass, and the PWM iris.

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/pid_controller.h"

#include <cstdint>

namespace auto_alg::impl {

struct gain_exposure_iris_values {
    int32_t exposure = 0; // microseconds
    float gain = 0.f;
    int32_t iris = 0;

    friend bool operator==(const gain_exposure_iris_values&,
                           const gain_exposure_iris_values&) = default;
};

// The highlight factor that stands for the whole exposure reference.
inline constexpr int32_t highlight_factor_full = 128;

// Lowers the brightness target while parts of the image are over-exposed. `held` (J) and
// `factor` (K) are the pass state's highlight factors, shares of the reference (128 = 100 %);
// returns the target level J * reference / 128, 0..255. Without over-exposure K rises back to
// 128 and J with it.
int32_t calc_highlight_reduction(int32_t& held, int32_t& factor, float over_exposed,
                                 int32_t reference) noexcept;

// One exposure, gain and iris step from brightness and target (both 0..1).
gain_exposure_iris_values calc_auto_gain_exposure_iris(float brightness, float target,
                                                       const property_cont_gain& gain,
                                                       const property_cont_exposure& exposure,
                                                       const property_cont_iris& iris) noexcept;

// Iris position of a PWM-driven iris. `normalised_brightness` is the brightness 0..255 already
// normalised to the lowest gain and exposure.
int32_t calc_auto_pwm_iris(float normalised_brightness, int32_t reference,
                           const property_cont_iris& iris, detail::pid_controller& pid) noexcept;

// Brightness 0..1 scaled to 0..255 and normalised to the lowest gain and exposure, given the
// gain and exposure the step returned. Gains or exposures of 0 leave the value undivided.
float normalise_brightness_for_pwm(float brightness, const property_cont_gain& gain,
                                   const property_cont_exposure& exposure,
                                   const gain_exposure_iris_values& step) noexcept;

} // namespace auto_alg::impl
