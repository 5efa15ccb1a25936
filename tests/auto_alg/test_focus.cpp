// Auto focus: the contrast measure (against a plain reading of the band rule), probes, waits,
// regions and the search over synthetic contrast curves.

#include "auto_alg/auto_focus.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace auto_alg;
using namespace auto_alg::impl;
using test_image = test_images::owned_image;
using img::fourcc;

namespace {

// Vertical stripes 8 columns wide around 128 with amplitude `a`.
void draw_stripes(test_image& im, int a, int x0 = 0, int y0 = 0, int w = -1, int h = -1) {
    // A negative width or height means "to the frame's right or bottom edge". The stripe phase
    // comes from the absolute column, not from x0: for x0 = 768, 768 / 8 = 96 is even, so the
    // first 8 columns get 128 - a.
    const img::dim d = im.desc().dim;
    if (w < 0) {
        w = d.cx;
    }
    if (h < 0) {
        h = d.cy;
    }
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            im.set<uint8_t>(x, y, uint8_t(((x / 8) & 1) ? 128 + a : 128 - a));
        }
    }
}

// run = true asks for a new search starting at value. travel_ms 500 is the time for a full
// min..max move, and divisor 4 sets the probe step, so from 200 in 0..1000 the first probe is 200
// + 800 / 4 = 400.
auto_focus_params run_params(int value, int min, int max) {
    auto_focus_params p;
    p.available = true;
    p.value = value;
    p.run = true;
    p.run_params.min = min;
    p.run_params.max = max;
    p.run_params.travel_ms = 500;
    p.run_params.divisor = 4;
    return p;
}

} // namespace

// With a = 20, the columns alternate between 108 and 148. The frame holds k * (128 / 8 + 1) + 4 <
// 128 bands, that is k = 1..7 of 17 rows each.
TEST(FocusContrast, StripesGiveTheBandRule) {
    test_image im(fourcc::Y800, 128, 128);
    draw_stripes(im, 20);
    // 7 horizontal bands, each with the largest |(A >> 4) - (B >> 4)| = (32 * 40) >> 4 = 80;
    // the vertical bands see no change.
    EXPECT_EQ(autofocus_get_contrast(im.desc(), {0, 0, 128, 128, 0, 0}), 7 * 80);
    test_image flat(fourcc::Y800, 128, 128);
    // Every block sum is equal on a flat image, so every band's largest difference is 0.
    flat.fill(77);
    EXPECT_EQ(autofocus_get_contrast(flat.desc(), {0, 0, 128, 128, 0, 0}), 0);
}

TEST(FocusContrast, TenAndTwelveBitWordsAreReadAsSixteenBitSamples) {
    // RG12 is expected to give the same sum as the mono word formats: only the 16-bit sample
    // values matter to the measure here.
    for (fourcc fcc : {fourcc::Y10, fourcc::Y12, fourcc::Y16, fourcc::RG12}) {
        test_image im(fcc, 128, 128);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                im.set<uint16_t>(x, y, ((x / 8) & 1) ? 600 : 400);
            }
        }
        // (32 * 600 >> 4) - (32 * 400 >> 4) = 400 per horizontal band
        EXPECT_EQ(autofocus_get_contrast(im.desc(), {0, 0, 128, 128, 0, 0}), 7 * 400)
            << img::to_uint(fcc);
    }
}

// A probe moves toward the farther end by that distance divided by the divisor, with a step of at
// least 1. From 600 the far end is 0, so 600 - 600 / 4 = 450. From 11 in 8..12 the far end is 8, 3
// / 4 = 0, so the step is 1.
TEST(FocusProbe, ListedProbes) {
    auto_focus f;
    f.divisor = 4;
    EXPECT_EQ(f.calc_next_focus(200, 0, 1000), 400);
    EXPECT_EQ(f.calc_next_focus(600, 0, 1000), 450);
    EXPECT_EQ(f.calc_next_focus(500, 0, 1000), 625); // equal distances go toward hi
    EXPECT_EQ(f.calc_next_focus(10, 8, 12), 11);     // below the divisor still moves by 1
    EXPECT_EQ(f.calc_next_focus(11, 8, 12), 10);
}

// The wait is |target - best_focus| * travel_ms / (max - min), but at least min_wait_ms. For 400
// this gives 200 * 500 / 1000 = 100 ms, so the 300 ms floor applies.
TEST(FocusWait, ListedWait) {
    auto_focus f;
    f.min = 0;
    f.max = 1000;
    f.travel_ms = 500;
    f.min_wait_ms = 300;
    f.best_focus = 200;
    f.arm_focus_timer(1000000, 400);
    EXPECT_EQ(f.wait_until_us, 1000000u + 300000u);
    EXPECT_EQ(f.wait_frames, 3);
    f.arm_focus_timer(1000000, 1000); // 800 * 500 / 1000 = 400 ms
    EXPECT_EQ(f.wait_until_us, 1400000u);

    // three frames are skipped whatever the time, then the time decides
    EXPECT_FALSE(f.check_wait_condition(9000000));
    EXPECT_FALSE(f.check_wait_condition(9000000));
    EXPECT_FALSE(f.check_wait_condition(9000000));
    // At exactly wait_until_us the wait still holds; only a later time ends it.
    EXPECT_FALSE(f.check_wait_condition(1400000));
    EXPECT_TRUE(f.check_wait_condition(1400001));
}

TEST(FocusRegion, GridOfA1280x960Frame) {
    test_image im(fourcc::Y800, 1280, 960);
    im.fill(50);
    // contrast only in the cell of column 6, line 2 (x = 768, y = 32 + 256)
    draw_stripes(im, 40, 768, 288, 128, 128);
    auto_focus f;
    RegionInfo r;
    // An empty requested rectangle makes find_region score the fixed grid of 128 x 128 cells and
    // keep the best one.
    f.find_region(im.desc(), {}, r);
    EXPECT_EQ(r.x, 768);
    EXPECT_EQ(r.y, 288);
    EXPECT_EQ(r.cx, 128);
    EXPECT_EQ(r.cy, 128);
    EXPECT_GT(r.contrast, 0);

    // flat frame: all scores 0, the first cell (0, 32) is taken
    test_image flat(fourcc::Y800, 1280, 960);
    // On equal scores the first cell in scan order is kept.
    f.find_region(flat.desc(), {}, r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 32);
}

// The requested rectangle {10, 20, 74, 84} is 64 wide and high and is taken as given. At 63 wide,
// or when it lies outside the 256 x 256 frame, the region falls back to a 128 cell and the request
// is cleared.
TEST(FocusRegion, RequestedRegionOf64IsUsedAnd63FallsBack) {
    test_image im(fourcc::Y800, 256, 256);
    im.fill(50);
    auto_focus f;
    RegionInfo r;
    f.requested_roi = {10, 20, 74, 84};
    f.find_region(im.desc(), f.requested_roi, r);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.cx, 64);
    EXPECT_EQ(r.cy, 64);
    EXPECT_EQ(f.requested_roi, (img::rect{10, 20, 74, 84}));

    f.requested_roi = {10, 20, 73, 84};
    f.find_region(im.desc(), f.requested_roi, r);
    EXPECT_EQ(r.cx, 128);
    EXPECT_EQ(f.requested_roi, img::rect{}); // cleared

    f.requested_roi = {200, 200, 300, 300}; // outside
    f.find_region(im.desc(), f.requested_roi, r);
    EXPECT_EQ(r.cx, 128);
    EXPECT_EQ(f.requested_roi, img::rect{});
}

TEST(FocusRun, SmallFramesLeaveTheRunUntouched) {
    test_image big(fourcc::Y800, 256, 256);
    draw_stripes(big, 30);
    auto_focus f;
    int out = 200;
    // The start itself moves the lens to the first probe and returns true.
    ASSERT_TRUE(f.auto_alg_run(1000, big.desc(), run_params(200, 0, 1000), {}, {1, 1}, out));
    EXPECT_EQ(out, 400);
    EXPECT_TRUE(f.is_running());

    // A 128 x 127 frame is one line short, so the run is neither advanced nor cancelled, and out
    // keeps its value.
    test_image small(fourcc::Y800, 128, 127);
    auto_focus_params cancel = run_params(400, 0, 1000);
    cancel.run = false;
    cancel.cancel = true;
    out = 400;
    EXPECT_FALSE(f.auto_alg_run(2000, small.desc(), cancel, {}, {1, 1}, out));
    EXPECT_TRUE(f.is_running()); // not even a cancel
    EXPECT_EQ(out, 400);

    // The same cancel on a usable frame does end the run; it does not move the lens.
    EXPECT_FALSE(f.auto_alg_run(3000, big.desc(), cancel, {}, {1, 1}, out));
    EXPECT_FALSE(f.is_running());
}

// A run continued on a frame of another size (384 instead of 256 wide) stops without moving the
// lens.
TEST(FocusRun, SizeOrOffsetChangeEndsTheRun) {
    test_image a(fourcc::Y800, 256, 256), b(fourcc::Y800, 384, 256);
    draw_stripes(a, 30);
    auto_focus f;
    int out = 0;
    f.auto_alg_run(1000, a.desc(), run_params(200, 0, 1000), {}, {1, 1}, out);
    auto_focus_params p = run_params(400, 0, 1000);
    p.run = false;
    out = 400;
    EXPECT_FALSE(f.auto_alg_run(2000, b.desc(), p, {}, {1, 1}, out));
    EXPECT_FALSE(f.is_running());
    EXPECT_EQ(out, 400);

    f.auto_alg_run(3000, a.desc(), run_params(200, 0, 1000), {}, {1, 1}, out);
    // The offset {2, 0} differs from the {} the run started with, which also ends it.
    EXPECT_FALSE(f.auto_alg_run(4000, a.desc(), p, {2, 0}, {1, 1}, out));
    EXPECT_FALSE(f.is_running());
}

TEST(FocusRun, UnusableRunCommandsAreRefused) {
    test_image im(fourcc::Y800, 256, 256);
    auto_focus f;
    int out = 5;
    // A travel range of zero width, and below it a divisor of 0, are refused before any run
    // starts; out stays 5.
    auto_focus_params p = run_params(5, 10, 10); // min == max
    EXPECT_FALSE(f.auto_alg_run(1000, im.desc(), p, {}, {1, 1}, out));
    EXPECT_FALSE(f.is_running());
    p = run_params(5, 0, 100);
    p.run_params.divisor = 0;
    EXPECT_FALSE(f.auto_alg_run(1000, im.desc(), p, {}, {1, 1}, out));
    EXPECT_FALSE(f.is_running());
    EXPECT_EQ(out, 5);
}

// A lens over a scene whose sharpness peaks at focus 637: the search must find it.
TEST(FocusRun, SearchOnASyntheticContrastCurveEndsWithASmallInterval) {
    test_image im(fourcc::Y800, 256, 256);
    // The amplitude drops by 1 for each 8 focus units from 637, so every focus from 630 to 644
    // gives the full 100. That plateau is why the best focus is accepted within 8 of 637.
    auto amplitude = [](int focus) { return std::max(0, 100 - std::abs(focus - 637) / 8); };

    auto_focus f;
    int lens = 200;
    uint64_t t = 1000000;
    draw_stripes(im, amplitude(lens));
    int out = lens;
    ASSERT_TRUE(f.auto_alg_run(t, im.desc(), run_params(lens, 0, 1000), {}, {1, 1}, out));
    EXPECT_EQ(out, 400); // first probe
    EXPECT_EQ(f.state, auto_focus::climb);
    // The first probe moves 200 units, which gives 100 ms of travel, so the 300 ms minimum sets
    // the wait.
    EXPECT_EQ(f.wait_until_us, t + 300000);
    lens = out;

    std::vector<int> probes{out};
    auto_focus_params p = run_params(lens, 0, 1000);
    p.run = false;
    int frames = 0;
    while (f.is_running() && frames < 2000) {
        t += 50000; // 20 frames a second
        ++frames;
        // The stripes are redrawn for the current lens position before each frame, as if the scene
        // were seen through the lens.
        draw_stripes(im, amplitude(lens));
        p.value = lens;
        out = lens;
        // A true result means the search wants a new position in out. Only then does the simulated
        // lens move.
        const bool moved = f.auto_alg_run(t, im.desc(), p, {}, {1, 1}, out);
        if (moved) {
            probes.push_back(out);
            lens = out;
        }
    }
    ASSERT_FALSE(f.is_running()) << "no end within 2000 frames";
    EXPECT_LE(f.range_hi - f.range_lo, 2);
    EXPECT_GE(lens, f.range_lo);
    EXPECT_LE(lens, f.range_hi);
    EXPECT_NEAR(f.best_focus, 637, 8);
    // every move waited at least three frames and 300 ms: at most one move per 7 frames here
    EXPECT_LE(int(probes.size()), frames / 7 + 1);
    EXPECT_LT(probes.size(), 60u);
}

TEST(FocusRun, CoarseSweepOnAFlatSceneReturnsAndClimbs) {
    test_image im(fourcc::Y800, 256, 256);
    im.fill(80); // no contrast anywhere
    auto_focus f;
    auto_focus_params p = run_params(200, 0, 1000);
    // coarse selects a sweep over the range instead of starting directly with the probe climb.
    p.run_params.coarse = true;
    int out = 200;
    ASSERT_TRUE(f.auto_alg_run(0, im.desc(), p, {}, {1, 1}, out));
    EXPECT_EQ(f.state, auto_focus::sweep);
    EXPECT_EQ(f.sweep_step, 50); // heads for the farther end
    p.run = false;
    int lens = out;
    uint64_t t = 0;
    bool saw_back = false;
    for (int frame = 0; frame < 3000 && f.is_running(); ++frame) {
        // Each frame is 400 ms apart, so waits are mostly decided by the three-frame rule.
        t += 400000;
        p.value = lens;
        out = lens;
        if (f.auto_alg_run(t, im.desc(), p, {}, {1, 1}, out)) {
            lens = out;
        }
        // sweep_back only has to occur once during the run to pass.
        saw_back = saw_back || f.state == auto_focus::sweep_back;
    }
    EXPECT_TRUE(saw_back);
    EXPECT_FALSE(f.is_running());
}

// --- contrast measure against a plain reading of the band rule ---------------------------

#include <random>

namespace {

// The plain band rule has two parts. Horizontal bands start at rows k * (cy / 8 + 1) while 4 rows
// still fit. In each band, an 8 x 4 block is compared with the block to its right, stepping 4
// columns, and the largest |(a >> 4) - (b >> 4)| is added. Vertical bands do the same with 4 x 8
// blocks stepping 4 rows. For a 17 x 17 region, k = 1..4 and each band has one block pair.
int reference_contrast(const img::img_descriptor& f, const RegionInfo& r, bool words) {
    // This returns the sample at region-relative (i, j). With words it reads two bytes
    // little-endian; otherwise it reads one byte at byte offset r.x + i.
    auto s = [&](int i, int j) {
        const uint8_t* l = img::line_ptr(f.planes[0], r.y + j);
        return words ? int(l[2 * (r.x + i)] | (l[2 * (r.x + i) + 1] << 8)) : int(l[r.x + i]);
    };
    int total = 0;
    for (int k = 1; k * (r.cy / 8 + 1) + 4 < r.cy; ++k) {
        const int top = k * (r.cy / 8 + 1);
        int best = 0;
        if (r.cx > 16) {
            for (int x = 0; x <= r.cx - 17; x += 4) {
                int a = 0, b = 0;
                for (int j = 0; j < 4; ++j) {
                    for (int i = 0; i < 8; ++i) {
                        a += s(x + i, top + j);
                        b += s(x + 8 + i, top + j);
                    }
                }
                best = std::max(best, std::abs((a >> 4) - (b >> 4)));
            }
        }
        total += best;
    }
    for (int k = 1; k * (r.cx / 8 + 1) + 4 < r.cx; ++k) {
        const int left = k * (r.cx / 8 + 1);
        int best = 0;
        if (r.cy > 16) {
            for (int y = 0; y <= r.cy - 17; y += 4) {
                int a = 0, b = 0;
                for (int j = 0; j < 8; ++j) {
                    for (int i = 0; i < 4; ++i) {
                        a += s(left + i, y + j);
                        b += s(left + i, y + 8 + j);
                    }
                }
                best = std::max(best, std::abs((a >> 4) - (b >> 4)));
            }
        }
        total += best;
    }
    return total;
}

} // namespace

TEST(FocusContrast, EqualsThePlainBandRuleOnRandomImages) {
    std::mt19937 rng(7);
    const RegionInfo regions[] = {
        {0, 0, 128, 128, 0, 0}, {3, 5, 100, 70, 0, 0}, {10, 1, 17, 17, 0, 0}, {0, 0, 16, 200, 0, 0},
        {7, 9, 201, 16, 0, 0},  {1, 2, 64, 64, 0, 0},  {0, 0, 255, 239, 0, 0}};
    for (fourcc fcc : {fourcc::Y800, fourcc::Y16, fourcc::BGR4}) {
        // BGR4 is compared with the reference reading single bytes, so its expected value comes
        // from the raw bytes of each line.
        const bool words = fcc == fourcc::Y16;
        test_image im(fcc, 256, 240);
        // Every byte of the line is randomised, including all bytes of multi-byte pixels. rng() >>
        // 24 takes the top byte of each 32-bit draw.
        const int bytes = int(img::calc_line_bytes(fcc, 256));
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < bytes; ++x) {
                im.line(y)[x] = uint8_t(rng() >> 24);
            }
        }
        for (const RegionInfo& r : regions) {
            EXPECT_EQ(autofocus_get_contrast(im.desc(), r), reference_contrast(im.desc(), r, words))
                << img::to_uint(fcc) << " " << r.x << "," << r.y << " " << r.cx << "x" << r.cy;
        }
    }
}

TEST(FocusRun, EqualContrastCountsAsBetter) {
    test_image im(fourcc::Y800, 256, 256);
    im.fill(90); // contrast 0 everywhere
    auto_focus f;
    int out = 200;
    ASSERT_TRUE(f.auto_alg_run(0, im.desc(), run_params(200, 0, 1000), {}, {1, 1}, out));
    ASSERT_EQ(out, 400);
    auto_focus_params p = run_params(400, 0, 1000);
    p.run = false;
    uint64_t t = 0;
    bool moved = false;
    // The first wait is at least 300 ms and three frames, so several 100 ms frames pass before the
    // next move.
    for (int i = 0; i < 10 && !moved; ++i) {
        t += 100000;
        moved = f.auto_alg_run(t, im.desc(), p, {}, {1, 1}, out);
    }
    ASSERT_TRUE(moved);
    // Contrast 0 at 400 equals the 0 at 200 and is taken as better. The best becomes 400, 200
    // bounds the interval, and the next probe is 400 + (1000 - 400) / 4 = 550.
    EXPECT_EQ(f.range_lo, 200); // the old best position bounds the interval behind the lens
    EXPECT_EQ(f.best_focus, 400);
    EXPECT_EQ(out, 550);
}

TEST(FocusRun, SecondStartRestartsWithTheFullRange) {
    test_image im(fourcc::Y800, 256, 256);
    im.fill(90);
    auto_focus f;
    int out = 200;
    f.auto_alg_run(0, im.desc(), run_params(200, 0, 1000), {}, {1, 1}, out);
    // The range is narrowed by hand so that the second start visibly resets it to min..max.
    f.range_lo = 300;
    f.range_hi = 500;
    ASSERT_TRUE(f.auto_alg_run(10, im.desc(), run_params(450, 0, 1000), {}, {1, 1}, out));
    EXPECT_EQ(f.range_lo, 0);
    EXPECT_EQ(f.range_hi, 1000);
    EXPECT_EQ(out, 450 + 550 / 4); // toward the farther end, 1000
}
