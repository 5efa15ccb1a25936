#pragma once

// PID controller of the PWM-driven iris.

namespace auto_alg::detail {

struct pid_controller {
    float kp = 0.f;
    float ki = 0.f;
    float kd = 0.f;
    float integral_limit = 0.f;
    float integral = 0.f;
    float previous_error = 0.f;
    bool has_previous_error = false;

    pid_controller() = default;
    pid_controller(float p, float i, float d, float limit) noexcept
        : kp(p), ki(i), kd(d), integral_limit(limit) {}

    // Integral 0, no previous error.
    void reset() noexcept;

    // One control step for `error`; a time step of 0 (or not a number) counts as 1. A value that
    // is not finite resets the controller and gives 0 instead of sticking in the integral.
    float step(float error, float time_step) noexcept;
};

} // namespace auto_alg::detail
