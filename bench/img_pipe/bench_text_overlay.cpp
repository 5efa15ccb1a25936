// Drawing the statistics line into a 1920 x 1080 frame, in "Y800", "BGR4" and "Y16 ".

#include "img/img_helper.h"
#include "img_pipe/text_overlay.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The statistics line on a 1920 x 1080 frame.
void BM_render_text(benchmark::State& state) {
    const auto fcc = static_cast<img::fourcc>(state.range(0));
    const auto type = img::make_img_type(fcc, {1920, 1080});
    std::vector<std::uint8_t> memory(type.buffer_length);
    const auto image = img::make_img_desc_from_linear_memory(type, memory.data());
    const char text[] = "#12345 transform 1.234 ms, 59.9 fps";
    for (auto _ : state) {
        img_lib::overlay::render_text(image, {8, 8}, 2, text, std::strlen(text),
                                      {255, 255, 255, 255}, {0, 0, 0, 255});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_render_text)
    ->Arg(static_cast<int64_t>(img::fourcc::Y800))
    ->Arg(static_cast<int64_t>(img::fourcc::BGR4))
    ->Arg(static_cast<int64_t>(img::fourcc::Y16));

} // namespace
