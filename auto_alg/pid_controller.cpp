// PID controller of the PWM-driven iris.

#include "auto_alg/pid_controller.h"

#include <algorithm>
#include <cmath>

namespace auto_alg::detail {

void pid_controller::reset() noexcept {
    integral = 0.f;
    previous_error = 0.f;
    has_previous_error = false;
}

float pid_controller::step(float error, float time_step) noexcept {
    if (!std::isfinite(error)) {
        reset();
        return 0.f;
    }
    integral += error;
    // Setting a zero or NaN step to 1 keeps the divisions in the integral and derivative terms
    // finite.
    if (time_step == 0.f || std::isnan(time_step)) {
        time_step = 1.f;
    }
    const float p = kp * error;
    const float i = ki * integral / time_step;
    // There is no derivative on the first step after construction or reset, because there is no
    // earlier error to subtract.
    const float d = has_previous_error ? kd * (error - previous_error) / time_step : 0.f;

    // The limit bounds the sum carried into the next step; this step's integral term has already
    // used the unlimited sum.
    integral = std::max(-integral_limit, std::min(integral, integral_limit));
    previous_error = error;
    has_previous_error = true;

    const float out = p + i + d;
    if (!std::isfinite(out) || !std::isfinite(integral)) {
        reset();
        return 0.f;
    }
    return out;
}

} // namespace auto_alg::detail
