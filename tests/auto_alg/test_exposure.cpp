// Exposure, gain and iris steps against listed results, highlight reduction, the PID controller
// and the PWM iris.

#include "auto_alg/auto_exposure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace auto_alg;
using namespace auto_alg::impl;

namespace {

property_cont_gain auto_gain(float value, float min, float max) {
    property_cont_gain g;
    g.auto_enabled = true;
    g.value = value;
    g.min = min;
    g.max = max;
    return g;
}

property_cont_exposure auto_exposure(int value, int min, int max, int granularity = 1) {
    property_cont_exposure e;
    e.auto_enabled = true;
    e.value = value;
    e.min = min;
    e.max = max;
    e.granularity = granularity;
    return e;
}

property_cont_iris auto_iris(int value, int min, int max) {
    property_cont_iris i;
    i.auto_enabled = true;
    i.value = value;
    i.min = min;
    i.max = max;
    return i;
}

} // namespace

struct step_case {
    const char* name;
    float brightness;
    float target;
    property_cont_gain gain;
    property_cont_exposure exposure;
    property_cont_iris iris;
    gain_exposure_iris_values expected;
};

class ExposureGainIrisStep : public ::testing::TestWithParam<step_case> {};

TEST_P(ExposureGainIrisStep, ListedResults) {
    const step_case& c = GetParam();
    const gain_exposure_iris_values r =
        calc_auto_gain_exposure_iris(c.brightness, c.target, c.gain, c.exposure, c.iris);
    EXPECT_EQ(r.exposure, c.expected.exposure) << c.name;
    EXPECT_FLOAT_EQ(r.gain, c.expected.gain) << c.name;
    EXPECT_EQ(r.iris, c.expected.iris) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExposureGainIrisStep,
    ::testing::Values(
        // r ~ 1.02: only the balance step; gain 6 dB above its minimum -> exposure + 5 %
        step_case{"balance",
                  0.49f,
                  0.5f,
                  auto_gain(6.f, 0.f, 24.f),
                  auto_exposure(10000, 100, 20000),
                  property_cont_iris{},
                  {10500, 6.f, 0}},
        // r = 2, gain at its maximum: exposure by a third of the way
        step_case{"darker",
                  0.25f,
                  0.5f,
                  auto_gain(24.f, 0.f, 24.f),
                  auto_exposure(10000, 100, 40000),
                  property_cont_iris{},
                  {13333, 24.f, 0}},
        // r = 0.5 with 12 dB: gain down the whole way first
        step_case{"brighter",
                  1.0f,
                  0.5f,
                  auto_gain(12.f, 0.f, 24.f),
                  auto_exposure(10000, 100, 40000),
                  property_cont_iris{},
                  {10000, 6.f, 0}},
        // iris at 0 and r = 2 gives the candidate trunc(1.25) = 1: the iris opens
        step_case{"iris from 0",
                  0.25f,
                  0.5f,
                  property_cont_gain{},
                  property_cont_exposure{},
                  auto_iris(0, 0, 100),
                  {0, 0.f, 1}},
        // too bright: the iris closes a quarter of the way before the exposure moves
        step_case{"iris close",
                  1.0f,
                  0.5f,
                  property_cont_gain{},
                  auto_exposure(10000, 100, 40000),
                  auto_iris(100, 0, 200),
                  {10000, 0.f, 87}},
        // gain already at the minimum and too bright: exposure by a third (r = 0.5 -> 5/6)
        step_case{"exposure down",
                  1.0f,
                  0.5f,
                  auto_gain(0.f, 0.f, 24.f),
                  auto_exposure(12000, 100, 40000),
                  property_cont_iris{},
                  {10000, 0.f, 0}},
        // exposure at its maximum and too dark: gain up
        step_case{"gain up",
                  0.25f,
                  0.5f,
                  auto_gain(0.f, 0.f, 24.f),
                  auto_exposure(40000, 100, 40000),
                  property_cont_iris{},
                  {40000, float(6.0 * std::log2(4.0 / 3.0)), 0}},
        // a linear gain of 0 takes the factor itself as its candidate
        step_case{"linear gain 0",
                  1.0f,
                  0.5f,
                  property_cont_gain{true, 0.f, 10.f, 0.f, false, 6.f},
                  property_cont_exposure{},
                  property_cont_iris{},
                  {0, 0.5f, 0}},
        // a linear gain is multiplied by the factor
        step_case{"linear gain",
                  1.0f,
                  0.5f,
                  property_cont_gain{true, 1.f, 10.f, 4.f, false, 6.f},
                  property_cont_exposure{},
                  property_cont_iris{},
                  {0, 2.f, 0}},
        // values outside their limits are brought in even when nothing else changes
        step_case{"limits",
                  0.5f,
                  0.5f,
                  auto_gain(30.f, 0.f, 24.f),
                  auto_exposure(50, 100, 40000),
                  property_cont_iris{},
                  {105, 24.f, 0}},
        // a black image counts as 0.004: r is at most 250 times the target, exposure clamps
        step_case{"black",
                  0.f,
                  0.5f,
                  property_cont_gain{},
                  auto_exposure(2000000000, 100, 40000),
                  property_cont_iris{},
                  {40000, 0.f, 0}},
        // a target of 0 drives the gain to its minimum
        step_case{"target 0",
                  0.5f,
                  0.f,
                  auto_gain(12.f, 0.f, 24.f),
                  property_cont_exposure{},
                  property_cont_iris{},
                  {0, 0.f, 0}}));

TEST(ExposureStep, GranularityKeepsTheCurrentExposure) {
    // r = 1.1: e' = 10000 * 3.1 / 3 = 10333; within half of 1000 of the current value
    const auto r =
        calc_auto_gain_exposure_iris(0.5f / 1.1f, 0.5f, property_cont_gain{},
                                     auto_exposure(10000, 100, 40000, 1000), property_cont_iris{});
    EXPECT_EQ(r.exposure, 10000);
    // granularity 1 never keeps it (half of 1 is 0)
    const auto r1 =
        calc_auto_gain_exposure_iris(0.5f / 1.1f, 0.5f, property_cont_gain{},
                                     auto_exposure(10000, 100, 40000, 1), property_cont_iris{});
    EXPECT_EQ(r1.exposure, 10333);
}

TEST(ExposureStep, HugeExposuresDoNotOverflow) {
    const int big = std::numeric_limits<int32_t>::max();
    const auto r = calc_auto_gain_exposure_iris(
        0.004f, 1.f, property_cont_gain{}, auto_exposure(big - 5, 0, big), property_cont_iris{});
    EXPECT_EQ(r.exposure, big);
    const auto b =
        calc_auto_gain_exposure_iris(0.5f, 0.5f, auto_gain(6.f, 0.f, 24.f),
                                     auto_exposure(big - 5, 0, big), property_cont_iris{});
    EXPECT_EQ(b.exposure, big); // balance step: +5 % limited to the maximum
}

TEST(HighlightReduction, LowersTheFactorAndHoldsSmallChanges) {
    int32_t held = 128, factor = 128;
    // G = 0.2: K drops by trunc(8 - 3.5) = 4 per pass; J follows only beyond 8
    EXPECT_EQ(calc_highlight_reduction(held, factor, 0.2f, 128), 128);
    EXPECT_EQ(factor, 124);
    EXPECT_EQ(held, 128);
    calc_highlight_reduction(held, factor, 0.2f, 128);
    EXPECT_EQ(factor, 120);
    EXPECT_EQ(held, 128);
    EXPECT_EQ(calc_highlight_reduction(held, factor, 0.2f, 128), 116);
    EXPECT_EQ(held, 116);

    // strongly over-exposed: by 8
    calc_highlight_reduction(held, factor, 0.9f, 128);
    EXPECT_EQ(factor, 108);

    // nothing over-exposed: back up by 2 per pass
    calc_highlight_reduction(held, factor, 0.f, 128);
    EXPECT_EQ(factor, 110);

    // target J * R / 128
    held = 64;
    factor = 64;
    EXPECT_EQ(calc_highlight_reduction(held, factor, 0.05f, 100), 50);
}

// Whatever the user's reference: the target never passes it (nor 255), and once nothing is
// over-exposed it returns to the reference, from a reset and after a bright spell alike.
TEST(HighlightReduction, TargetStaysWithinAndReturnsToTheUsersReference) {
    for (const int32_t reference : {64, 128, 200, 255}) {
        for (const int bright_passes : {0, 3, 40}) {
            SCOPED_TRACE("reference " + std::to_string(reference) + ", " +
                         std::to_string(bright_passes) + " bright passes");
            int32_t held = 128; // after a reset
            int32_t factor = 128;
            int32_t target = 0;
            for (int i = 0; i < bright_passes; ++i) {
                target = calc_highlight_reduction(held, factor, 0.5f, reference);
                ASSERT_LE(target, reference);
            }
            for (int i = 0; i < 200; ++i) {
                target = calc_highlight_reduction(held, factor, 0.f, reference);
                ASSERT_LE(target, reference) << "pass " << i;
            }
            EXPECT_EQ(target, reference);
        }
    }
}

TEST(PidController, ListedSequence) {
    detail::pid_controller pid(0.4f, 2.0f, 1.0f, 4000.f);
    EXPECT_FLOAT_EQ(pid.step(10.f, 60.f), 4.f + 2.f * 10.f / 60.f);
    EXPECT_FLOAT_EQ(pid.step(10.f, 60.f), 4.f + 2.f * 20.f / 60.f);
    // derivative term: error 20 after 10
    EXPECT_FLOAT_EQ(pid.step(20.f, 60.f), 8.f + 2.f * 40.f / 60.f + 10.f / 60.f);
}

TEST(PidController, ZeroTimeStepCountsAsOneAndIntegralIsLimited) {
    detail::pid_controller pid(0.f, 1.f, 0.f, 15.f);
    EXPECT_FLOAT_EQ(pid.step(10.f, 0.f), 10.f);
    // the integral term uses the sum before limiting: 20, then the integral is limited to 15
    EXPECT_FLOAT_EQ(pid.step(10.f, std::nanf("")), 20.f);
    EXPECT_FLOAT_EQ(pid.integral, 15.f);
}

TEST(PidController, NonFiniteErrorResetsInsteadOfSticking) {
    detail::pid_controller pid(0.4f, 2.0f, 1.0f, 4000.f);
    pid.step(10.f, 60.f);
    EXPECT_EQ(pid.step(std::numeric_limits<float>::infinity(), 60.f), 0.f);
    EXPECT_EQ(pid.integral, 0.f);
    EXPECT_FALSE(pid.has_previous_error);
    EXPECT_EQ(pid.step(std::nanf(""), 60.f), 0.f);
    // and it works normally afterwards
    EXPECT_FLOAT_EQ(pid.step(10.f, 60.f), 4.f + 2.f * 10.f / 60.f);
}

TEST(PwmIris, PositionFromTheController) {
    detail::pid_controller pid(0.4f, 2.0f, 1.0f, 4000.f);
    property_cont_iris iris = auto_iris(0, 0, 1000);
    iris.pwm = true;
    iris.pid_time_step = 100.0; // limited to 60
    // error 128 - 118 = 10: u = 4 + 20/60
    const int pos = calc_auto_pwm_iris(118.f, 128, iris, pid);
    EXPECT_EQ(pos, int(std::trunc(500.0 - (4.0 + 20.0 / 60.0))));
    // a huge error drives the position to the closed end, within the limits
    EXPECT_EQ(calc_auto_pwm_iris(-1e30f, 128, iris, pid), 0);
}

TEST(PwmIris, NormalisationGuardsZeroDivisors) {
    property_cont_gain lin{true, 0.f, 10.f, 2.f, false, 6.f}; // linear gain with minimum 0
    property_cont_exposure exp = auto_exposure(0, 0, 1000);
    const gain_exposure_iris_values step{0, 2.f, 0};
    const float v = normalise_brightness_for_pwm(0.5f, lin, exp, step);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(v, 127.5f);

    property_cont_gain log = auto_gain(12.f, 0.f, 24.f);
    exp = auto_exposure(2000, 500, 4000);
    const gain_exposure_iris_values s2{2000, 12.f, 0};
    EXPECT_FLOAT_EQ(normalise_brightness_for_pwm(0.5f, log, exp, s2),
                    127.5f / 4.f / 2000.f * 500.f);
}
