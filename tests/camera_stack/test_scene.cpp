// The simulated camera's picture in its YUV format: the levels of its grey frames, in the full
// range the program converts YUV with.
#include "camera_stack/sim/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Each YUY2 luma is the grey level of the same pixel (limited range would give 16 + 0.859 x the
// level), and grey parts of the scene have neutral chroma 128.
TEST(Scene, YuvLumaIsTheGreyLevelInFullRange) {
    constexpr int width = 64, height = 48;
    ovix_sim::scene_renderer yuv, grey;
    ASSERT_TRUE(yuv.configure("YUY2", width, height, false));
    ASSERT_TRUE(grey.configure("GRAY8", width, height, false));
    std::vector<std::uint8_t> yuv_frame(yuv.frame_size()), grey_frame(grey.frame_size());
    const ovix_sim::imaging_params params;
    const double yuv_mean = yuv.render(0, 30.0, params, yuv_frame.data());
    const double grey_mean = grey.render(0, 30.0, params, grey_frame.data());
    EXPECT_NEAR(yuv_mean, grey_mean, 0.005);

    int darkest = 255, brightest = 0, neutral = 0;
    for (int i = 0; i < width * height; ++i) {
        const int level = grey_frame[i];
        ASSERT_LE(std::abs(yuv_frame[2 * i] - level), 1) << "pixel " << i << ", grey " << level;
        darkest = std::min(darkest, level);
        brightest = std::max(brightest, level);
        // The pair of pixels shares U and V; both grey (equal neighbours of a grey ramp) means
        // neutral chroma.
        if (i % 2 == 0 && i + 1 < width * height && grey_frame[i + 1] == level) {
            const int u = yuv_frame[2 * i + 1], v = yuv_frame[2 * i + 3];
            neutral += std::abs(u - 128) <= 1 && std::abs(v - 128) <= 1;
        }
    }
    EXPECT_LT(darkest, 20);
    EXPECT_GT(brightest, 200);
    EXPECT_GT(neutral, 0);
}
