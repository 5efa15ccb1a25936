// The automatic HDR gain against listed results, and the per-cell gains of mono sensors.

#include "auto_alg/auto_hdr_gain.h"
#include "auto_alg/empia_fix.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace auto_alg;
using namespace auto_alg::impl;
using test_image = test_images::owned_image;
using img::fourcc;

namespace {

// Builds n sample points that all have the grey level y in red, green and blue, with cnt set to n.
std::unique_ptr<image_sampling_points_rgbf> grey_points(float y, int n) {
    auto p = std::make_unique<image_sampling_points_rgbf>();
    p->cnt = n;
    for (int i = 0; i < n; ++i) {
        p->samples[i] = {y, y, y};
    }
    return p;
}

} // namespace

// gain_db is the starting gain, reference is the wanted mean as a fraction, and changed is the
// expected flag of the result.
struct hdr_case {
    const char* name;
    float gain_db;
    float reference;
    float level; // grey level of every point (0..1)
    int points;
    bool changed;
    float expected_db;
};

class HdrGain : public ::testing::TestWithParam<hdr_case> {};

TEST_P(HdrGain, ListedResults) {
    const hdr_case& c = GetParam();
    hdr_gain_selection sel;
    sel.enabled = true;
    sel.gain_db = c.gain_db;
    sel.reference = c.reference;
    const auto pts = grey_points(c.level, c.points);
    const hdr_gain_result r = auto_hdr_gain(sel, *pts);
    EXPECT_EQ(r.changed, c.changed) << c.name;
    // Results are compared within 0.001 dB, since they come from logarithms.
    EXPECT_NEAR(r.gain_db, c.expected_db, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HdrGain,
    ::testing::Values(
        hdr_case{"no points", 10.f, 0.5f, 0.f, 0, true, 58.f},
        hdr_case{"black", 10.f, 0.5f, 0.f, 50, true, 58.f},
        hdr_case{"black near the top", 100.f, 0.5f, 0.f, 50, true, 120.f},
        // mean level 64 with reference 0.5: +20 log10(2)
        hdr_case{"level 64", 0.f, 0.5f, 64.f / 255.f, 50, true, float(20.0 * std::log10(2.0))},
        // mean level 128 is the reference: no change
        hdr_case{"on target", 0.f, 0.5f, 128.f / 255.f, 50, false, 0.f},
        // 130 dB: limited to 120 as the start, the levels use 130 dB (all saturate at 255)
        hdr_case{"above range", 130.f, 0.5f, 0.01f, 50, true,
                 float(120.0 + 20.0 * std::log10(128.0 / 255.0))},
        // a negative gain starts from 0
        hdr_case{"negative", -10.f, 0.5f, 0.f, 5, true, 48.f}));

// The three samples at 64 sum to 192, and the divisor stays at 4. So the negative sample adds
// nothing to the sum but still counts as a point.
TEST(HdrGain, NegativeLevelsAreNotCounted) {
    auto p = grey_points(64.f / 255.f, 4);
    p->samples[3] = {-1.f, -1.f, -1.f};
    hdr_gain_selection sel;
    sel.enabled = true;
    const hdr_gain_result r = auto_hdr_gain(sel, *p);
    // sum 192 over 4 points: level 48
    EXPECT_NEAR(r.gain_db, 20.0 * std::log10(128.0 / 48.0), 1e-3);
}

// --- mono cell gains ----------------------------------------------------------------------

TEST(MonoCellGains, UniformImageGivesOnes) {
    test_image im(fourcc::Y800, 128, 96);
    im.fill(100);
    // The scratch points are filled by calc_empia_wb_values; the check on cnt below shows that
    // sampling took place.
    auto scratch = std::make_unique<auto_sample_points>();
    const img::whitebalance_params wb =
        img_filter::empia_fix::calc_empia_wb_values(im.desc(), *scratch);
    EXPECT_TRUE(wb.apply);
    EXPECT_FLOAT_EQ(wb.r, 1.f);
    EXPECT_FLOAT_EQ(wb.gr, 1.f);
    EXPECT_FLOAT_EQ(wb.b, 1.f);
    EXPECT_FLOAT_EQ(wb.gb, 1.f);
    EXPECT_GT(scratch->cnt, 0);
}

TEST(MonoCellGains, BrightPositionGetsOneOthersCatchUp) {
    for (fourcc fcc : {fourcc::Y800, fourcc::Y16}) {
        // pixels at even columns of odd lines twice as bright as the rest
        test_image im(fcc, 123, 93); // odd steps: cells at every parity
        for (int y = 0; y < 93; ++y) {
            for (int x = 0; x < 123; ++x) {
                const uint8_t v = ((y & 1) && !(x & 1)) ? 120 : 60;
                if (fcc == fourcc::Y800) {
                    im.set<uint8_t>(x, y, v);
                } else {
                    im.set<uint16_t>(x, y, uint16_t(v << 8 | 0x80));
                }
            }
        }
        auto scratch = std::make_unique<auto_sample_points>();
        const img::whitebalance_params wb =
            img_filter::empia_fix::calc_empia_wb_values(im.desc(), *scratch);
        EXPECT_TRUE(wb.apply);
        EXPECT_FLOAT_EQ(wb.gb, 1.f);
        // 120 / 60 = 2: the three darker positions get the factor that brings them up to the
        // bright one.
        EXPECT_FLOAT_EQ(wb.r, 2.f);
        EXPECT_FLOAT_EQ(wb.gr, 2.f);
        EXPECT_FLOAT_EQ(wb.b, 2.f);
    }
}

TEST(MonoCellGains, BlackPositionOrOtherFormatGivesNoCorrection) {
    test_image im(fourcc::Y800, 128, 96);
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 128; ++x) {
            // One position at 0 makes the correction be skipped, and the gains stay at 1.
            im.set<uint8_t>(x, y, ((y & 1) && (x & 1)) ? 0 : 90); // B positions black
        }
    }
    auto scratch = std::make_unique<auto_sample_points>();
    img::whitebalance_params wb = img_filter::empia_fix::calc_empia_wb_values(im.desc(), *scratch);
    EXPECT_FALSE(wb.apply);
    EXPECT_EQ(wb.r, 1.f);
    EXPECT_EQ(wb.b, 1.f);

    // The Bayer format RGGB is not corrected, and neither is a 3 x 3 frame.
    test_image rgb(fourcc::RGGB, 128, 96);
    rgb.fill(50);
    wb = img_filter::empia_fix::calc_empia_wb_values(rgb.desc(), *scratch);
    EXPECT_FALSE(wb.apply);

    test_image tiny(fourcc::Y800, 3, 3);
    wb = img_filter::empia_fix::calc_empia_wb_values(tiny.desc(), *scratch);
    EXPECT_FALSE(wb.apply);
}
