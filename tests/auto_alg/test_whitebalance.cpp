// Auto white balance: float and Q6 grey world, the camera's own gains, colour temperature tables
// and the outcome of a step (one-push runs, stalls, changes reported).

#include "auto_alg/auto_pass_state.h"
#include "auto_alg/auto_whitebalance.h"
#include "pass_state_ptr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace auto_alg;
using namespace auto_alg::impl;

namespace {

std::unique_ptr<auto_sample_points> byte_points(const std::vector<by_sample_point>& pts) {
    auto p = std::make_unique<auto_sample_points>();
    p->cnt = int32_t(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        p->samples[i] = pts[i];
    }
    return p;
}

std::unique_ptr<image_sampling_points_rgbf>
float_points(const std::vector<rgbf_sample_point>& pts) {
    auto p = std::make_unique<image_sampling_points_rgbf>();
    p->cnt = int32_t(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        p->samples[i] = pts[i];
    }
    return p;
}

std::vector<by_sample_point> repeat(by_sample_point p, int n) {
    return std::vector<by_sample_point>(size_t(n), p);
}

void expect_gains(const wb_channel_factors& g, float r, float gg, float b) {
    EXPECT_FLOAT_EQ(g.r, r);
    EXPECT_FLOAT_EQ(g.g, gg);
    EXPECT_FLOAT_EQ(g.b, b);
}

} // namespace

// --- float grey world ---------------------------------------------------------------------

TEST(FloatGreyWorld, GainsAreNormalisedFirst) {
    // The points are neutral under (1.5, 1, 1): the run finishes at once with those gains.
    auto pts = float_points({{0.4f / 1.5f, 0.4f, 0.4f}, {0.2f / 1.5f, 0.2f, 0.2f}});
    const wb_step_result r = auto_whitebalance_soft(*pts, {2.0f, 1.5f, 1.5f});
    EXPECT_TRUE(r.finished);
    expect_gains(r.factors, 1.5f, 1.f, 1.f);
}

TEST(FloatGreyWorld, BalancedPointsFinishOnTheRelativeTest) {
    // Means all 0.5: every channel equals the mean level, so the run is finished (the relative
    // test does not compare the channel/level ratio with the level itself).
    auto pts = float_points({{0.5f, 0.5f, 0.5f}});
    const wb_step_result r = auto_whitebalance_soft(*pts, {1.f, 1.f, 1.f});
    EXPECT_TRUE(r.finished);
    expect_gains(r.factors, 1.f, 1.f, 1.f);
}

TEST(FloatGreyWorld, OnePushOnACastConvergesAndFinishes) {
    auto pts = float_points({{0.30f, 0.40f, 0.50f}, {0.15f, 0.20f, 0.25f}, {0.45f, 0.60f, 0.75f}});
    wb_channel_factors g{1.f, 1.f, 1.f};
    int passes = 0;
    wb_step_result r;
    do {
        r = auto_whitebalance_soft(*pts, g);
        ASSERT_GE(r.factors.r, g.r); // red rises, blue stays at 1
        g = r.factors;
    } while (!r.finished && ++passes < 100);
    ASSERT_TRUE(r.finished) << "no finish within 100 passes";
    EXPECT_FLOAT_EQ(g.b, 1.f);
    // balanced within 0.1 %
    const float mr = 0.30f * g.r, mg = 0.40f * g.g, mb = 0.50f * g.b;
    const float a = (mr + mg + mb) / 3.f;
    EXPECT_NEAR(mr / a, 1.f, 0.001f);
    EXPECT_NEAR(mg / a, 1.f, 0.001f);
    EXPECT_NEAR(mb / a, 1.f, 0.001f);
}

TEST(FloatGreyWorld, NoPointsFinishesWithoutChange) {
    auto pts = float_points({});
    const wb_step_result r = auto_whitebalance_soft(*pts, {1.2f, 1.f, 1.1f});
    EXPECT_TRUE(r.finished);
    expect_gains(r.factors, 1.2f, 1.f, 1.1f);
}

// --- Q6 grey world ------------------------------------------------------------------------

TEST(Q6GreyWorld, ListedFirstStepsAndResult) {
    // Means R 100, G 110, B 120 give the level 110: red rises by one per iteration, blue
    // cannot fall below 64; after 20 iterations the gains are (76, 69, 64) / 64.
    auto pts = byte_points(repeat({100, 110, 120, 110}, 10));
    const wb_step_result r = auto_whitebalance_soft(*pts, {1.f, 1.f, 1.f});
    EXPECT_FALSE(r.finished);
    expect_gains(r.factors, 76.f / 64.f, 69.f / 64.f, 1.f);

    // the same from gains all above 1 (normalised first)
    const wb_step_result r2 = auto_whitebalance_soft(*pts, {2.f, 2.f, 2.f});
    expect_gains(r2.factors, 76.f / 64.f, 69.f / 64.f, 1.f);
}

TEST(Q6GreyWorld, StallsWithTheLowestGainAtItsFloor) {
    // From (76, 69, 64) the levels are 118, 118, 120: blue cannot fall below 64 and red and green
    // equal the mean level, so nothing moves any more.
    auto pts = byte_points(repeat({100, 110, 120, 110}, 10));
    const wb_step_result r = auto_whitebalance_soft(*pts, {76.f / 64.f, 69.f / 64.f, 1.f});
    EXPECT_FALSE(r.finished);
    expect_gains(r.factors, 76.f / 64.f, 69.f / 64.f, 1.f);
}

TEST(Q6GreyWorld, BalancedPointsFinish) {
    auto pts = byte_points(repeat({100, 100, 101, 100}, 10));
    const wb_step_result r = auto_whitebalance_soft(*pts, {1.f, 1.f, 1.f});
    EXPECT_TRUE(r.finished);
    expect_gains(r.factors, 1.f, 1.f, 1.f);
}

TEST(Q6GreyWorld, NoPointsIsNotFinished) {
    auto pts = byte_points({});
    const wb_step_result r = auto_whitebalance_soft(*pts, {0.5f, 1.f, 1.f});
    EXPECT_FALSE(r.finished);
    expect_gains(r.factors, 1.f, 1.f, 1.f); // raised to at least 64
}

// --- camera step --------------------------------------------------------------------------

TEST(CameraWhiteBalance, ListedStep) {
    // Means R 90, G 100, B 110 (T = 100): red +2, blue -2 only when above 64, then all -1.
    auto pts = byte_points(repeat({90, 100, 110, 100}, 10));
    const wb_step_result a = auto_whitebalance_cam(*pts, {1.f, 1.f, 1.f});
    EXPECT_FALSE(a.finished);
    expect_gains(a.factors, 66.f / 64.f, 1.f, 1.f);

    const wb_step_result b = auto_whitebalance_cam(*pts, {1.f, 80.f / 64.f, 96.f / 64.f});
    expect_gains(b.factors, 65.f / 64.f, 79.f / 64.f, 93.f / 64.f);
}

TEST(CameraWhiteBalance, SaturatedPointsAreNeverGrey) {
    // Half the points are white (luma 254): the means come from the grey half only.
    std::vector<by_sample_point> v = repeat({90, 100, 110, 100}, 10);
    const auto white = repeat({255, 255, 255, 255}, 10);
    v.insert(v.end(), white.begin(), white.end());
    auto pts = byte_points(v);
    const wb_step_result a = auto_whitebalance_cam(*pts, {1.f, 1.f, 1.f});
    expect_gains(a.factors, 66.f / 64.f, 1.f, 1.f);
}

TEST(CameraWhiteBalance, BalancedPointsFinishAndGainsBelowOneAreRaised) {
    auto pts = byte_points(repeat({100, 100, 100, 100}, 5));
    const wb_step_result a = auto_whitebalance_cam(*pts, {1.5f, 1.25f, 2.f});
    EXPECT_TRUE(a.finished);
    expect_gains(a.factors, 1.25f, 1.f, 1.75f); // normalised

    const wb_step_result b = auto_whitebalance_cam(*pts, {0.5f, 1.f, 1.f});
    EXPECT_FALSE(b.finished);
    expect_gains(b.factors, 1.f, 1.f, 1.f);
}

// --- temperature --------------------------------------------------------------------------

namespace {

// A table whose rows differ enough that a point is neutral under one row only: red gain
// 1 + row / 4, green and blue 1.
std::vector<wb_channel_factors> steep_table() {
    std::vector<wb_channel_factors> t(temperature_map_rows);
    for (int k = 0; k < temperature_map_rows; ++k) {
        t[size_t(k)] = {1.f + k / 4.f, 1.f, 1.f};
    }
    return t;
}

} // namespace

TEST(Temperature, TableLookupRows) {
    const auto t = steep_table();
    struct {
        int temperature;
        int row;
    } cases[] = {{1000, 0}, {2500, 0}, {2599, 0}, {2600, 1}, {6500, 40}, {10000, 75}, {12000, 75}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(calc_whitebalance_values(c.temperature, t.data()).r, t[size_t(c.row)].r)
            << c.temperature;
    }
}

TEST(Temperature, SearchFindsTheRowThatMakesThePointsNeutral) {
    const auto t = steep_table();
    // red 100 needs gain 1.5 (row 2, 2700 K) to match green and blue 150
    auto pts = byte_points(repeat({100, 150, 150, 150}, 20));
    EXPECT_EQ(calc_temperature_for_pixels(*pts, 2500, 10000, t.data()), 2700);
    // a few points neutral elsewhere do not outvote the rest
    std::vector<by_sample_point> mixed = repeat({100, 150, 150, 150}, 20);
    mixed.push_back({50, 150, 150, 150}); // neutral at gain 3 (row 8)
    EXPECT_EQ(calc_temperature_for_pixels(*byte_points(mixed), 2500, 10000, t.data()), 2700);
    // equal counts: the lower temperature wins
    mixed = repeat({100, 150, 150, 150}, 3);
    const auto other = repeat({50, 150, 150, 150}, 3);
    mixed.insert(mixed.begin(), other.begin(), other.end());
    EXPECT_EQ(calc_temperature_for_pixels(*byte_points(mixed), 2500, 10000, t.data()), 2700);
    // outside the searched range: no neutral point -> the lowest temperature
    EXPECT_EQ(calc_temperature_for_pixels(*pts, 4000, 10000, t.data()), 4000);
    // empty range
    EXPECT_EQ(calc_temperature_for_pixels(*pts, 5000, 5000, t.data()), -1);
    EXPECT_EQ(calc_temperature_for_pixels(*pts, 6000, 5000, t.data()), -1);
}

TEST(Temperature, ContinuousStepMovesAThirdOfTheWay) {
    const auto t = steep_table();
    auto pts = byte_points(repeat({100, 150, 150, 150}, 20));
    EXPECT_EQ(calc_temperature_auto_step(*pts, 6000, 2500, 10000, t.data()),
              6000 + (2700 - 6000) / 3);
    EXPECT_EQ(calc_temperature_auto_step(*pts, 2700, 2500, 10000, t.data()), 2700);
    EXPECT_EQ(calc_temperature_auto_step(*pts, 2702, 2500, 10000, t.data()),
              2702); // less than 3 away
    // degenerate range: stays inside, else the lower limit
    EXPECT_EQ(calc_temperature_auto_step(*pts, 5000, 5000, 5000, t.data()), 5000);
    EXPECT_EQ(calc_temperature_auto_step(*pts, 8000, 5000, 5000, t.data()),
              8000 + (5000 - 8000) / 3);
}

TEST(Temperature, SensorTablesHoldTheCalibrationAnchors) {
    struct anchor {
        sensor_type sensor;
        int rgb[4][3]; // 2500, 4500, 6500, 10000 K in 1/64
    };
    const anchor anchors[] = {
        {sensor_type::MT9P031, {{64, 67, 218}, {83, 64, 106}, {97, 64, 93}, {106, 64, 78}}},
        {sensor_type::MT9V024, {{64, 82, 276}, {68, 64, 110}, {79, 64, 96}, {86, 64, 81}}},
        {sensor_type::MT9M021, {{64, 73, 280}, {75, 64, 124}, {88, 64, 108}, {96, 64, 91}}},
        {sensor_type::ICX445AQA, {{64, 66, 292}, {84, 64, 143}, {98, 64, 125}, {107, 64, 106}}},
        {sensor_type::ICX274AQ, {{64, 64, 195}, {88, 64, 99}, {103, 64, 87}, {112, 64, 73}}},
        {sensor_type::ICX618AQA, {{64, 89, 332}, {64, 65, 124}, {72, 64, 105}, {79, 64, 88}}},
        {sensor_type::MT9P031_Q58, {{84, 64, 183}, {115, 64, 93}, {135, 64, 82}, {147, 64, 69}}},
        {sensor_type::MT9P006, {{64, 76, 276}, {73, 64, 118}, {85, 64, 103}, {93, 64, 87}}},
        {sensor_type::IMX236, {{64, 64, 279}, {88, 64, 142}, {103, 64, 124}, {112, 64, 105}}},
    };
    const int temps[4] = {2500, 4500, 6500, 10000};
    for (const anchor& a : anchors) {
        const wb_channel_factors* t = get_temperature_map_for_sensor(a.sensor);
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < 4; ++i) {
            const wb_channel_factors g = calc_whitebalance_values_for_temp(temps[i], t);
            EXPECT_EQ(g.r * 64.f, float(a.rgb[i][0])) << int(a.sensor) << " " << temps[i];
            EXPECT_EQ(g.g * 64.f, float(a.rgb[i][1])) << int(a.sensor) << " " << temps[i];
            EXPECT_EQ(g.b * 64.f, float(a.rgb[i][2])) << int(a.sensor) << " " << temps[i];
        }
        for (int k = 0; k < temperature_map_rows; ++k) {
            for (float v : {t[k].r, t[k].g, t[k].b}) {
                EXPECT_EQ(v * 64.f, std::floor(v * 64.f)); // multiples of 1/64
            }
            if (k > 0) {
                EXPECT_LE(t[k].b, t[k - 1].b) << "blue rises at row " << k;
            }
        }
    }
    EXPECT_EQ(get_temperature_map_for_sensor(sensor_type::none), nullptr);
    EXPECT_EQ(get_temperature_map_for_sensor(sensor_type(10)), nullptr);
}

// --- outcome of the step ------------------------------------------------------------------

TEST(WhiteBalanceOutcome, TemperatureOnePushLastsFivePassesExceptTheFirstRun) {
    auto s = auto_alg_test::make_state();
    const auto t = steep_table();
    s->sampling.is_float = false;
    s->sampling.points.cnt = 20;
    for (int i = 0; i < 20; ++i) {
        s->sampling.points.samples[i] = {100, 150, 150, 150};
    }
    auto_pass_params p;
    p.wb_one_push = true;
    p.wb_use_temperature = true;
    p.wb_temperature_map = t.data();
    p.wb_in_software = true;
    p.wb_temperature = 2700;
    p.wb_temperature_min = 2500;

    // first run after a reset: one pass
    whitebalance_values v = exec_auto_whitebalance_steps_on_pixels(*s, p);
    EXPECT_TRUE(v.changed);
    EXPECT_FALSE(v.one_push_running);
    EXPECT_EQ(v.temperature, 2700);

    // next run: five passes
    for (int pass = 1; pass <= 5; ++pass) {
        v = exec_auto_whitebalance_steps_on_pixels(*s, p);
        EXPECT_EQ(v.one_push_running, pass < 5) << pass;
        EXPECT_EQ(v.changed, pass == 5) << pass; // temperature unchanged: changed only at the end
    }
}

TEST(WhiteBalanceOutcome, CameraGainsAreDividedOutForTheTemperatureSearch) {
    auto s = auto_alg_test::make_state();
    const auto t = steep_table();
    s->sampling.points.cnt = 20;
    for (int i = 0; i < 20; ++i) {
        s->sampling.points.samples[i] = {200, 150, 150, 150}; // camera applied red 2.0 to 100
    }
    auto_pass_params p;
    p.wb_continuous = true;
    p.wb_use_temperature = true;
    p.wb_temperature_map = t.data();
    p.wb_factors = {2.f, 1.f, 1.f};
    p.wb_temperature = 6000;
    p.wb_temperature_min = 2500;
    const whitebalance_values v = exec_auto_whitebalance_steps_on_pixels(*s, p);
    EXPECT_EQ(s->temperature_points.cnt, 20);
    EXPECT_EQ(s->temperature_points.samples[0].r, 100);
    EXPECT_EQ(v.temperature, 4900);
    EXPECT_TRUE(v.changed);
    EXPECT_FALSE(v.one_push_running);
    EXPECT_FLOAT_EQ(v.factors.r, calc_whitebalance_values(4900, t.data()).r);
}

TEST(WhiteBalanceOutcome, StalledOnePushEnds) {
    auto s = auto_alg_test::make_state();
    s->sampling.points.cnt = 10;
    for (int i = 0; i < 10; ++i) {
        s->sampling.points.samples[i] = {100, 110, 120, 110};
    }
    auto_pass_params p;
    p.wb_one_push = true;
    p.wb_in_software = true;
    whitebalance_values v = exec_auto_whitebalance_steps_on_pixels(*s, p);
    EXPECT_TRUE(v.changed);
    EXPECT_TRUE(v.one_push_running);
    p.wb_factors = v.factors;
    v = exec_auto_whitebalance_steps_on_pixels(*s, p);
    EXPECT_TRUE(v.changed);
    EXPECT_FALSE(v.one_push_running);
}

TEST(WhiteBalanceOutcome, GreyWorldOnePushReportsChangedWhenFinished) {
    auto s = auto_alg_test::make_state();
    s->sampling.is_float = true;
    s->sampling.points_float.cnt = 1;
    s->sampling.points_float.samples[0] = {0.5f, 0.5f, 0.5f};
    auto_pass_params p;
    p.wb_one_push = true;
    // gains stay equal and the run finished: changed, not running
    whitebalance_values v = exec_auto_whitebalance_steps_on_pixels(*s, p);
    EXPECT_TRUE(v.changed);
    EXPECT_FALSE(v.one_push_running);

    // continuous without change: nothing to report
    p.wb_one_push = false;
    p.wb_continuous = true;
    v = exec_auto_whitebalance_steps_on_pixels(*s, p);
    EXPECT_FALSE(v.changed);
    EXPECT_FALSE(v.one_push_running);

    // a cast: gains change, a one-push goes on
    s->sampling.points_float.samples[0] = {0.3f, 0.5f, 0.5f};
    p.wb_one_push = true;
    v = exec_auto_whitebalance_steps_on_pixels(*s, p);
    EXPECT_TRUE(v.changed);
    EXPECT_TRUE(v.one_push_running);
    EXPECT_GT(v.factors.r, 1.f);
}
