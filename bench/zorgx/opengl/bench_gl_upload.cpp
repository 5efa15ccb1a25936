// Live-view path of one camera frame through the OpenGL back end: the camera thread's copy into
// a mapped pixel buffer, unlock, upload into the frame's texture and the draw into a 1920x1080
// target, waited for with glFinish. Runs on its own Xvfb with Mesa's llvmpipe: these are
// software-rendering figures, not those of a graphics card.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gl_test_context.h"
#include "recording_driver.h"
#include "resource_folder.h"
#include "zorgx/graphics.h"
#include "zorgx/opengl/gl_graphics.h"
#include "zorgx/opengl/gl_image.h"
#include "zorgx/opengl/pixelbuffer.h"

namespace {

GlTestContext& context() {
    static GlTestContext c;
    return c;
}

void upload_and_draw(benchmark::State& state, zorgx::PixelFormat format, int bytesPerPixel,
                     zorgx::FilterMode filter = zorgx::FILTER_LINEAR) {
    context();
    ScopedResourceFolder resources{build_data_folder()};
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    auto driver = std::make_shared<zorgx::OpenGL::glGraphics>();
    auto fake = std::make_shared<zorgx_test::FakeContext>(1920, 1080);
    zorgx::Graphics g(driver, fake);
    zorgx::OpenGL::glImage target(1920, 1080, zorgx::PixelFormat::RGB32, zorgx::TX_RENDERTARGET);
    g.setTarget(&target);
    g.setFilter(filter);
    const int stride = w * bytesPerPixel;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(stride) * h);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(i * 7);
    }
    zorgx::OpenGL::Pixelbuffer buffer(w, h, stride, format, 0);
    auto image = g.createImage(w, h, format, zorgx::TX_DEFAULT);
    const float scale = std::min(1920.0f / static_cast<float>(w), 1080.0f / static_cast<float>(h));
    auto frameThrough = [&] {
        std::memcpy(buffer.lock(), frame.data(), frame.size());
        buffer.unlock();
        image->updateContent(buffer, 0);
        g.drawImage(*image, 0.0f, 0.0f, scale, scale, 0.0f);
        g.flip();
    };
    frameThrough(); // the software renderer compiles the program on its first draw
    for (auto _ : state) {
        frameThrough();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(frame.size()));
}

void BM_UploadDraw_RGB32(benchmark::State& state) {
    upload_and_draw(state, zorgx::PixelFormat::RGB32, 4);
}
BENCHMARK(BM_UploadDraw_RGB32)
    ->Args({1920, 1080})
    ->Args({4096, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UploadDraw_BayerRGGB8(benchmark::State& state) {
    upload_and_draw(state, zorgx::PixelFormat::RGGB8, 1);
}
BENCHMARK(BM_UploadDraw_BayerRGGB8)
    ->Args({1920, 1080})
    ->Args({4096, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The live view draws raw frames pixel-exact (nearest filtering): one pixel's demosaic a
// fragment.
void BM_UploadDraw_BayerRGGB8_PixelExact(benchmark::State& state) {
    upload_and_draw(state, zorgx::PixelFormat::RGGB8, 1, zorgx::FILTER_NEAREST);
}
BENCHMARK(BM_UploadDraw_BayerRGGB8_PixelExact)
    ->Args({1920, 1080})
    ->Args({4096, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
