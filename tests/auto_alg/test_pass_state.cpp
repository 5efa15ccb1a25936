// The automatic pass state: its allocation, the rule that makes a frame due, reset, and a
// running focus.

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/auto_pass_state.h"
#include "pass_state_ptr.h"

#include <gtest/gtest.h>

#include <memory>

using namespace auto_alg;

namespace {

using auto_alg_test::make_state;
using auto_alg_test::state_ptr;

bool ask(detail::auto_pass_state& s, uint64_t frame, uint64_t time_us) {
    auto_pass_params p;
    p.frame_number = frame;
    p.time_us = time_us;
    return should_prepare_auto_pass_step(s, p);
}

// Marks a pass at (frame, time) as the pass would.
void mark_pass(detail::auto_pass_state& s, uint64_t frame, uint64_t time_us) {
    s.pass_frame = int64_t(frame);
    s.pass_time_us = time_us;
}

} // namespace

TEST(AutoPassState, AllocationInitialisesEverything) {
    auto s = make_state();
    EXPECT_FLOAT_EQ(s->pid.kp, 0.4f);
    EXPECT_FLOAT_EQ(s->pid.ki, 2.0f);
    EXPECT_FLOAT_EQ(s->pid.kd, 1.0f);
    EXPECT_FLOAT_EQ(s->pid.integral_limit, 4000.f);
    EXPECT_FALSE(s->pid.has_previous_error);
    EXPECT_EQ(s->timing.min_frames, 2);
    EXPECT_EQ(s->timing.frame_distance, 5);
    EXPECT_EQ(s->timing.time_distance_us, 100000);
    EXPECT_EQ(s->pass_time_us, 0u);
    EXPECT_EQ(s->highlight_factor_held, 128);
    EXPECT_EQ(s->highlight_factor, 128);
    EXPECT_EQ(s->one_push_countdown, 0);
    EXPECT_FALSE(s->focus.is_running());
    EXPECT_FALSE(s->sampling.is_float);
    EXPECT_EQ(s->sampling.points.cnt, 0);
}

TEST(AutoPassState, FirstFrameIsDueEvenWithNumberZero) {
    auto s = make_state();
    EXPECT_TRUE(ask(*s, 0, 0));
    EXPECT_EQ(s->seen_frame, 0);
}

// Timeline of the element's timing {2, 5, 100000} after a pass at frame 100, time 1 s.
struct due_case {
    uint64_t frame;
    uint64_t time_us;
    bool due;
};

class DueRuleTimeline : public ::testing::TestWithParam<due_case> {};

TEST_P(DueRuleTimeline, FollowsTheRule) {
    auto s = make_state();
    mark_pass(*s, 100, 1000000);
    const due_case c = GetParam();
    EXPECT_EQ(ask(*s, c.frame, c.time_us), c.due) << "frame " << c.frame << " time " << c.time_us;
    EXPECT_EQ(s->seen_frame, int64_t(c.frame));
}

INSTANTIATE_TEST_SUITE_P(
    ElementTiming, DueRuleTimeline,
    ::testing::Values(due_case{100, 1000000, false}, // the pass frame itself
                      due_case{101, 1000000, false}, // right after a pass: never
                      due_case{101, 9000000, false}, // ... even much later
                      due_case{102, 1100000, false}, // 2nd frame, exactly 100000 us: not more than
                      due_case{102, 1100001, true},  // 2nd frame, more than 100000 us
                      due_case{105, 1050000, false}, // 5th frame, too early
                      due_case{105, 1100001, true},  // 5th frame, late enough
                      due_case{106, 1000001, true},  // 6th frame: in any case
                      due_case{99, 1200000, true},   // frame counter restarted
                      due_case{103, 999999, true})); // clock set back

TEST(AutoPassState, ResetMakesTheNextFrameDueAndClearsControllers) {
    auto s = make_state();
    mark_pass(*s, 50, 5000000);
    s->seen_frame = 50;
    s->one_push_countdown = 3;
    s->highlight_factor = 90;
    s->highlight_factor_held = 90;
    s->pid.step(10.f, 60.f);
    s->temperature_points.cnt = 7;

    reset_auto_pass_context(*s, {3, 7, 200000});
    EXPECT_EQ(s->pass_frame, 0);
    EXPECT_EQ(s->pass_time_us, 0u);
    EXPECT_EQ(s->seen_frame, 0);
    EXPECT_EQ(s->one_push_countdown, 0);
    EXPECT_EQ(s->highlight_factor, 128);
    EXPECT_EQ(s->highlight_factor_held, 128);
    EXPECT_EQ(s->pid.integral, 0.f);
    EXPECT_FALSE(s->pid.has_previous_error);
    EXPECT_EQ(s->timing.min_frames, 3);
    EXPECT_EQ(s->timing.frame_distance, 7);
    EXPECT_EQ(s->timing.time_distance_us, 200000);
    EXPECT_EQ(s->temperature_points.cnt, 7); // sample buffers are left as they are
    EXPECT_TRUE(ask(*s, 51, 5000001));
}

TEST(AutoPassState, RunningFocusMakesEveryFrameWanted) {
    auto s = make_state();
    mark_pass(*s, 100, 1000000);
    auto_pass_params p;
    p.frame_number = 101;
    p.time_us = 1000001;
    EXPECT_FALSE(should_prepare_auto_pass_step(*s, p));
    p.focus.available = true;
    p.focus.run = true;
    EXPECT_TRUE(should_prepare_auto_pass_step(*s, p));
    p.focus.available = false;
    EXPECT_FALSE(should_prepare_auto_pass_step(*s, p));
}
