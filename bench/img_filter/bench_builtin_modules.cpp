// The cost of one lookup in the portable module's conversion getters ("Y16 " to "BGR4").

#include "img/dll_export.h"

#include <benchmark/benchmark.h>

namespace {

// Cost of asking the portable module's conversion getter (walks its whole getter list).
void BM_builtin_conversion_getter(benchmark::State& state) {
    auto fn = reinterpret_cast<img::dll_export::get_func_list_fn>(
        img::dll_export::c::get_function_address("get_func_list"));
    const auto list = fn();
    const auto dst = img::make_img_type(img::fourcc::BGR4, {1920, 1080});
    const auto src = img::make_img_type(img::fourcc::Y16, {1920, 1080});
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.get_image_transform_func(dst, src));
    }
}
BENCHMARK(BM_builtin_conversion_getter);

} // namespace
