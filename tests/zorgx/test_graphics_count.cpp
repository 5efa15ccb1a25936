// The process-wide count of Graphics objects, which several threads add to at once: the GUI
// thread for its views, streaming threads for every saved image and recorded frame.

#include "zorgx/graphics.h"

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "recording_driver.h"

namespace {

TEST(GraphicsCount, GraphicsMadeOnSeveralThreadsAtOnceEachGetANumberOfTheirOwn) {
    constexpr int threads = 4;
    constexpr int perThread = 2000;
    const int before = zorgx::Graphics::CNT;
    std::vector<std::vector<int>> numbers(threads);
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t) {
        makers.emplace_back([&numbers, t] {
            auto driver = std::make_shared<zorgx_test::RecordingDriver>();
            auto context = std::make_shared<zorgx_test::FakeContext>(8, 8);
            for (int i = 0; i < perThread; ++i) {
                zorgx::Graphics g(driver, context);
                numbers[static_cast<std::size_t>(t)].push_back(g.instanceNumber());
            }
        });
    }
    for (auto& maker : makers) {
        maker.join();
    }
    std::set<int> distinct;
    for (const auto& list : numbers) {
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads * perThread));
    EXPECT_EQ(zorgx::Graphics::CNT, before + threads * perThread);
}

} // namespace
