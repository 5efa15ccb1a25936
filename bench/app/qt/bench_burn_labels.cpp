// Burning overlays into a recorded frame: ten measurement-style labels (background, border and
// text) in three colours into a 1920x1080 RGB32 frame through the QPainter back end, on one
// core. PerFrameGraphics makes the Graphics (context, painter, driver, fonts) for every frame,
// as the recorder does; ReusedGraphics keeps one Graphics over the same frame memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/qt/QtGraphicsContext.h"
#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/utils.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

const zorgx::Color colours[3] = {{255, 255, 0, 255}, {0, 255, 128, 255}, {255, 80, 80, 255}};

void burn_labels(zorgx::Graphics& g) {
    zorgx::ImageFont* font = g.createFont("OpenSans-Regular.ttf", 20);
    g.setFont(font);
    for (int i = 0; i < 10; ++i) {
        const std::wstring text =
            L"L" + std::to_wstring(i) + L" = " + std::to_wstring(100 + 17 * i) + L".25 \u00b5m";
        const auto size = font->measureText(g.driver().get(), text);
        const float x = 100.0f + 170.0f * static_cast<float>(i);
        const float y = 100.0f + 85.0f * static_cast<float>(i);
        g.setColor(zorgx::Color{0, 0, 0, 160});
        g.drawRectangle(x - 4.0f, y - 2.0f, size.x + 8.0f, size.y + 4.0f);
        g.setColor(colours[i % 3]);
        g.drawRectangle(x - 4.0f, y - 2.0f, size.x + 8.0f, 1.0f);
        g.drawString(text, x, y);
    }
}

void set_resources() {
    zorgx::set_resource_directory(std::filesystem::path(CALIQO_BUILD_DIR) / "bin" / "data");
}

void BM_BurnLabels_PerFrameGraphics(benchmark::State& state) {
    set_resources();
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * 4, 40);
    for (auto _ : state) {
        auto g = app::QtView::createMemoryGraphics(frame.data(), width, height, width * 4,
                                                   zorgx::PixelFormat::RGB32, true);
        burn_labels(*g);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_BurnLabels_PerFrameGraphics)->Unit(benchmark::kMillisecond);

void BM_BurnLabels_ReusedGraphics(benchmark::State& state) {
    set_resources();
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * 4, 40);
    auto g = app::QtView::createMemoryGraphics(frame.data(), width, height, width * 4,
                                               zorgx::PixelFormat::RGB32, true);
    for (auto _ : state) {
        burn_labels(*g);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_BurnLabels_ReusedGraphics)->Unit(benchmark::kMillisecond);

} // namespace
