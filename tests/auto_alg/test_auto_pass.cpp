// The automatic pass as the element runs it: exposure, focus, iris and HDR gain steps, regions,
// profiling, and a closed loop with a simulated camera that must reach neutral grey.

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/auto_pass_state.h"
#include "pass_state_ptr.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace auto_alg;
using test_image = test_images::owned_image;
using img::fourcc;

namespace {

using auto_alg_test::make_state;
using auto_alg_test::state_ptr;

// Exposure and gain are both automatic: exposure starts at 5000 inside 100 to 100000, and gain
// starts at the bottom of 0 to 24.
auto_pass_params auto_exposure_params() {
    auto_pass_params p;
    p.exposure.auto_enabled = true;
    p.exposure.min = 100;
    p.exposure.max = 100000;
    p.exposure.value = 5000;
    p.gain.auto_enabled = true;
    p.gain.min = 0.f;
    p.gain.max = 24.f;
    p.gain.value = 0.f;
    return p;
}

// Runs one pass as the element does: due check first, then the pass.
auto_pass_results run_pass(detail::auto_pass_state& s, const img::img_descriptor& img,
                           auto_pass_params p, uint64_t frame, uint64_t time_us) {
    // The frame and time are stamped into the parameters, and a pass that is not due fails the
    // test rather than running anyway.
    p.frame_number = frame;
    p.time_us = time_us;
    EXPECT_TRUE(should_prepare_auto_pass_step(s, p));
    return auto_pass(s, img, p);
}

} // namespace

TEST(AutoPass, NothingAutomaticReturnsAtOnceButMarksThePass) {
    auto s = make_state();
    test_image im(fourcc::RGGB, 64, 64);
    auto_pass_params p;
    // Default parameters switch nothing to automatic, yet the pass still stores frame 10 and time
    // 5000000 as the last pass.
    const auto_pass_results r = run_pass(*s, im.desc(), p, 10, 5000000);
    EXPECT_FALSE(r.exposure_changed || r.gain_changed || r.iris_changed || r.wb_changed ||
                 r.focus_changed || r.hdr_gain_changed);
    EXPECT_EQ(s->pass_frame, 10);
    EXPECT_EQ(s->pass_time_us, 5000000u);
    // so the next frame waits its full distance
    p.frame_number = 11;
    p.time_us = 5000001;
    EXPECT_FALSE(should_prepare_auto_pass_step(*s, p));
}

TEST(AutoPass, MonoFloatSourceMeasuresHalf) {
    auto s = make_state();
    test_image im(fourcc::MONf, 64, 64);
    // For the image test_image makes, the test expects exactly 0.5, and a one-channel format
    // leaves white balance unchanged.
    const auto_pass_results r = run_pass(*s, im.desc(), auto_exposure_params(), 1, 1000);
    EXPECT_FLOAT_EQ(r.brightness, 0.5f);
    EXPECT_FALSE(r.wb_changed);
}

TEST(AutoPass, UnsampledSourceChangesNothing) {
    auto s = make_state();
    test_image im(fourcc::YUY2, 64, 64);
    auto_pass_params p = auto_exposure_params();
    p.wb_continuous = true;
    // YUY2 is not sampled: brightness stays 0 and no automatic value changes, even with continuous
    // white balance on.
    const auto_pass_results r = run_pass(*s, im.desc(), p, 1, 1000);
    EXPECT_FALSE(r.exposure_changed || r.gain_changed || r.iris_changed || r.wb_changed ||
                 r.hdr_gain_changed);
    EXPECT_EQ(r.brightness, 0.f);

    // An RGGB image only 3 pixels wide yields nothing either; frame 100 and time 9000000 keep the
    // due check true.
    test_image tiny(fourcc::RGGB, 3, 64);
    const auto_pass_results t = run_pass(*s, tiny.desc(), p, 100, 9000000);
    EXPECT_FALSE(t.exposure_changed || t.gain_changed || t.wb_changed);
}

TEST(AutoPass, DarkImageRaisesTheExposure) {
    auto s = make_state();
    test_image im(fourcc::BA81, 128, 96);
    im.fill(32);
    const auto_pass_results r = run_pass(*s, im.desc(), auto_exposure_params(), 1, 1000);
    EXPECT_TRUE(r.exposure_changed);
    // Brightness 31/255 is far under the reference, and since exposure still has room, only the
    // exposure moves in this pass.
    EXPECT_GT(r.exposure, 5000);
    EXPECT_FALSE(r.gain_changed);
    EXPECT_NEAR(r.brightness, 31.f / 255.f, 1e-6); // luma of (32, 32, 32) is 31
}

TEST(AutoPass, ZeroOverExposureStillRunsTheHighlightReduction) {
    auto s = make_state();
    // Both factors start at 100 so that the change is visible.
    s->highlight_factor = 100;
    s->highlight_factor_held = 100;
    test_image im(fourcc::RGGB, 128, 96);
    im.fill(100);
    auto_pass_params p = auto_exposure_params();
    p.highlight_reduction = true;
    run_pass(*s, im.desc(), p, 1, 1000);
    // A uniform 100 has no over-exposed pixels, yet the reduction step still runs and lifts the
    // factor by 2.
    EXPECT_EQ(s->highlight_factor, 102);

    // without the reduction the held factor is the whole reference, whatever the reference
    p.highlight_reduction = false;
    run_pass(*s, im.desc(), p, 100, 9000000);
    EXPECT_EQ(s->highlight_factor_held, 128);
    // The held factor stays 128 even after the reference becomes 200.
    p.exposure_reference = 200;
    run_pass(*s, im.desc(), p, 200, 18000000);
    EXPECT_EQ(s->highlight_factor_held, 128);
}

TEST(AutoPass, RegionOfInterestIsMeasuredAlone) {
    auto s = make_state();
    test_image im(fourcc::RGGB, 256, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            im.set<uint8_t>(x, y, x < 128 ? 250 : 40);
        }
    }
    auto_pass_params p = auto_exposure_params();
    p.sensor_offset = {1000, 0};
    // With sensor_offset 1000, the region x 1128 to 1256 becomes image columns 128 to 256, the
    // half filled with 40, whose luma is 39; the 250 half is ignored.
    p.roi = {1128, 0, 1256, 128}; // right half in sensor coordinates
    const auto_pass_results r = run_pass(*s, im.desc(), p, 1, 1000);
    EXPECT_NEAR(r.brightness, 39.f / 255.f, 1e-6);
}

TEST(AutoPass, FocusStepRunsEvenWhenTheFrameIsNotDue) {
    auto s = make_state();
    test_image im(fourcc::Y800, 256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Stripes 8 pixels wide, alternating 96 and 160, give the focus step edges to measure.
            im.set<uint8_t>(x, y, ((x / 8) & 1) ? 160 : 96);
        }
    }
    auto_pass_params p = auto_exposure_params();
    run_pass(*s, im.desc(), p, 1, 1000000); // a normal pass

    p.focus.available = true;
    p.focus.value = 200;
    p.focus.run = true;
    p.focus.run_params.min = 0;
    p.focus.run_params.max = 1000;
    p.frame_number = 2;
    p.time_us = 1000001;
    // Frame 2, only 1 µs after frame 1, is due here because a focus run is requested; the first
    // test shows frame + 1 is not due without one.
    ASSERT_TRUE(should_prepare_auto_pass_step(*s, p));
    const auto_pass_results r = auto_pass(*s, im.desc(), p);
    EXPECT_TRUE(r.focus_changed);
    // Focus moves from 200 to 400 within 0 to 1000 and reports that it is still running.
    EXPECT_EQ(r.focus, 400);
    EXPECT_TRUE(r.focus_running);
    EXPECT_FALSE(r.exposure_changed); // the frame was not due for the rest
    EXPECT_EQ(s->pass_frame, 2);      // ... but the element's due check had recorded it
}

TEST(AutoPass, PwmIrisReplacesTheIrisStep) {
    auto s = make_state();
    test_image im(fourcc::RGGB, 128, 96);
    im.fill(118);
    auto_pass_params p;
    p.iris.auto_enabled = true;
    p.iris.pwm = true;
    p.iris.min = 0;
    p.iris.max = 1000;
    p.iris.value = 300;
    // A uniform 118 measures as 117/255, and the expected iris works out to int(495.23) = 495,
    // although the value started at 300.
    const auto_pass_results r = run_pass(*s, im.desc(), p, 1, 1000);
    // brightness 117/255 -> v = 117, error 11: u = 0.4*11 + 2*11/60
    EXPECT_EQ(r.iris, int(500.0 - (0.4 * 11 + 2.0 * 11 / 60.0)));
    EXPECT_TRUE(r.iris_changed);
    // The pass leaves an error stored in the PID state for the next pass.
    EXPECT_TRUE(s->pid.has_previous_error);
}

// --- closed loop --------------------------------------------------------------------------

namespace {

// A camera over a textured grey scene with a colour cast: the signal of each Bayer channel is
// proportional to exposure x gain x the camera's white-balance gain (when the camera applies it).
struct camera_model {
    fourcc fcc;
    int w = 256, h = 192;
    // For the same scene, blue is the brightest channel and red the dimmest.
    float cast[3] = {0.6f, 1.0f, 1.35f}; // R, G, B
    bool camera_applies_wb = true;

    void render(test_image& im, const auto_pass_params& p, const wb_channel_factors& wb) const {
        // Signal scale: exposure 5000 at gain 0 gives k = 0.25, and every 6 of gain doubles it.
        const double k = double(p.exposure.value) / 20000.0 * std::exp2(p.gain.value / 6.0);
        const bool deep = fcc == fourcc::RG16;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Bayer colour comes from row and column parity: an even row and even column is
                // red (0), an odd row and odd column is blue (2), and the rest are green (1).
                const int c = (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0); // RGGB
                // 16 x 16 tiles cycle through 0.25, 0.417, 0.583 and 0.75, averaging 0.5.
                const double scene = 0.25 + 0.5 * (((x / 16) + (y / 16)) % 4) / 3.0;
                const double g = !camera_applies_wb ? 1.0 : (c == 0 ? wb.r : c == 1 ? wb.g : wb.b);
                // Clamped to 0..1, so over-exposure saturates instead of wrapping when stored.
                const double v = std::clamp(scene * cast[c] * g * k, 0.0, 1.0);
                if (deep) {
                    im.set<uint16_t>(x, y, uint16_t(std::lround(v * 65535.0)));
                } else {
                    im.set<uint8_t>(x, y, uint8_t(std::lround(v * 255.0)));
                }
            }
        }
    }
};

struct loop_outcome {
    int passes = 0;
    double brightness = 0;
    wb_channel_factors wb;
    double channel_means[3] = {};
};

// Drives repeated passes until exposure, gain and white balance stop changing.
loop_outcome run_closed_loop(const camera_model& cam, int max_passes) {
    auto s = make_state();
    test_image im(cam.fcc, cam.w, cam.h);
    auto_pass_params p = auto_exposure_params();
    p.wb_continuous = true;
    p.wb_in_software = !cam.camera_applies_wb;
    loop_outcome out;
    int quiet = 0;
    // Stops after three passes in a row with no change, or at max_passes.
    for (int pass = 0; pass < max_passes && quiet < 3; ++pass) {
        cam.render(im, p, p.wb_factors);
        const auto_pass_results r =
            run_pass(*s, im.desc(), p, uint64_t(pass) * 10, 1000 + uint64_t(pass) * 200000);
        out.passes = pass + 1;
        out.brightness = r.brightness;
        const bool changed = r.exposure_changed || r.gain_changed || r.wb_changed;
        quiet = changed ? 0 : quiet + 1;
        // The results are fed back as the element would apply them to the next frame.
        if (r.exposure_changed) {
            p.exposure.value = r.exposure;
        }
        if (r.gain_changed) {
            p.gain.value = r.gain;
        }
        if (r.wb_changed) {
            p.wb_factors = r.wb_factors;
        }
    }
    out.wb = p.wb_factors;
    // channel means of the balanced image
    cam.render(im, p, p.wb_factors);
    // When the camera applies white balance, the rendered image is already balanced; otherwise the
    // software factors are applied here.
    const double gains[3] = {cam.camera_applies_wb ? 1.0 : p.wb_factors.r,
                             cam.camera_applies_wb ? 1.0 : p.wb_factors.g,
                             cam.camera_applies_wb ? 1.0 : p.wb_factors.b};
    double sum[3] = {}, n[3] = {};
    for (int y = 0; y < cam.h; ++y) {
        for (int x = 0; x < cam.w; ++x) {
            const int c = (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0);
            const uint8_t* l = im.line(y);
            const double v =
                cam.fcc == fourcc::RG16 ? (l[2 * x] | (l[2 * x + 1] << 8)) / 65535.0 : l[x] / 255.0;
            sum[c] += v * gains[c];
            n[c] += 1;
        }
    }
    for (int c = 0; c < 3; ++c) {
        out.channel_means[c] = sum[c] / n[c];
    }
    return out;
}

} // namespace

// Parameters are the pixel format and whether the camera applies the white-balance gains, four
// cases in all.
class ClosedLoop : public ::testing::TestWithParam<std::tuple<fourcc, bool>> {};

TEST_P(ClosedLoop, ConvergesToTheReferenceAndNeutralGrey) {
    camera_model cam;
    cam.fcc = std::get<0>(GetParam());
    cam.camera_applies_wb = std::get<1>(GetParam());
    const loop_outcome o = run_closed_loop(cam, 150);
    // software gains move up to 20/64 per pass, the camera step one step per pass
    EXPECT_LE(o.passes, 60) << "still changing after " << o.passes << " passes";
    // brightness within the dead band around 128 / 255
    EXPECT_NEAR(o.brightness, 128.0 / 255.0, 0.05 * 128.0 / 255.0);
    // neutral: the channel means agree within 3 %
    const double mean = (o.channel_means[0] + o.channel_means[1] + o.channel_means[2]) / 3.0;
    for (double m : o.channel_means) {
        EXPECT_NEAR(m / mean, 1.0, 0.03);
    }
    // the red gain rose against the cast, the smallest gain is 1
    EXPECT_GT(o.wb.r, 1.5f);
    EXPECT_FLOAT_EQ(std::min({o.wb.r, o.wb.g, o.wb.b}), 1.f);
}

INSTANTIATE_TEST_SUITE_P(CameraAndSoftwareBalance, ClosedLoop,
                         ::testing::Combine(::testing::Values(fourcc::RGGB, fourcc::RG16),
                                            ::testing::Bool()));

// --- HDR gain and profiling through the pass ------------------------------------------------

#include "img/scope_profiler.h"

TEST(AutoPass, PwlSourceWithAutomaticHdrGain) {
    auto s = make_state();
    test_image im(fourcc::PWL2, 128, 96);
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 128; ++x) {
            im.set<uint16_t>(x, y, 1000); // dark: the gain must rise
        }
    }
    auto_pass_params p; // nothing else automatic
    p.hdr_gain.enabled = true;
    p.hdr_gain.gain_db = 0.f;
    const auto_pass_results r = run_pass(*s, im.desc(), p, 1, 1000);
    // Only the HDR gain is automatic: it rises from 0 but stays within 120.
    EXPECT_TRUE(r.hdr_gain_changed);
    EXPECT_GT(r.hdr_gain, 0.f);
    EXPECT_LE(r.hdr_gain, 120.f);
    EXPECT_FALSE(r.exposure_changed);
    EXPECT_EQ(r.brightness, 0.f); // not measured: nothing automatic
}

TEST(AutoPass, ScopesGoToTheThreadsProfiler) {
    auto profiler = scope_profiler::create_profiler();
    // The profiler is registered for this thread only and is removed again below, before it is
    // destroyed at the end of the test.
    scope_profiler::register_threadlocal_profiler(profiler.get());
    auto s = make_state();
    test_image im(fourcc::RGGB, 128, 96);
    im.fill(60);
    auto_pass_params p = auto_exposure_params();
    p.wb_continuous = true;
    run_pass(*s, im.desc(), p, 1, 1000);
    scope_profiler::register_threadlocal_profiler(nullptr);

    bool pass = false, wb = false, sampling = false;
    // Scopes are matched by name across all timing lists; the white-balance scope appears because
    // wb_continuous is on.
    for (const auto& list : profiler->dump_scope_timing_lists()) {
        for (const auto& e : list) {
            pass = pass || e.name == "auto_alg::auto_pass running auto-stuff";
            wb = wb || e.name == "exec_auto_whitebalance_steps_on_pixels";
            sampling = sampling || e.name == "auto_sample_by_img";
        }
    }
    EXPECT_TRUE(pass);
    EXPECT_TRUE(wb);
    EXPECT_TRUE(sampling);
}
