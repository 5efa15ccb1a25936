// Work pool: the overhead of dispatching one frame (empty kernel) and the scaling of a
// memory-bound kernel (a slice copy) over 1 to N workers on a 1920 x 1080 frame.

#include "img/img_helper.h"
#include "img_pipe/parallel_varni.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using img::fourcc;

struct frame_pair {
    explicit frame_pair(fourcc fcc)
        : type(img::make_img_type(fcc, {1920, 1080})), dst_memory(type.buffer_length, 0),
          src_memory(type.buffer_length, 1) {
        dst = img::make_img_desc_from_linear_memory(type, dst_memory.data());
        src = img::make_img_desc_from_linear_memory(type, src_memory.data());
    }
    img::img_type type;
    std::vector<std::uint8_t> dst_memory;
    std::vector<std::uint8_t> src_memory;
    img::img_descriptor dst;
    img::img_descriptor src;
};

int max_workers() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Time to dispatch a frame whose kernel does nothing, per slice count (0: no split).
void BM_pool_overhead_empty_kernel(benchmark::State& state) {
    parallel_varni::pipe_parallel_state
        dispatcher; // the shared pool: one worker per hardware thread
    frame_pair frame(fourcc::Y800);
    const int concurrency = static_cast<int>(state.range(0));
    for (auto _ : state) {
        dispatcher.queue_and_wait_fn([](const img::img_descriptor&, const img::img_descriptor&) {},
                                     frame.dst, frame.src, concurrency);
    }
    state.counters["slices"] = [&] {
        int count = concurrency < 1 ? parallel_varni::get_default_concurrency() : concurrency;
        return parallel_varni::calc_split_height(1080, count) ? count : 1;
    }();
}
BENCHMARK(BM_pool_overhead_empty_kernel)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->UseRealTime();

// A BGRA frame copied slice by slice with k workers and k slices.
void BM_pool_scaling_copy_1080p(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    parallel_varni::varnis_work_pool pool(workers);
    pool.start();
    parallel_varni::pipe_parallel_state dispatcher(pool);
    frame_pair frame(fourcc::BGR4);
    for (auto _ : state) {
        dispatcher.queue_and_wait_fn(
            [](const img::img_descriptor& dst, const img::img_descriptor& src) {
                img::memcpy_image(dst, src);
            },
            frame.dst, frame.src, workers);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            frame.type.buffer_length * 2);
    pool.stop();
}
BENCHMARK(BM_pool_scaling_copy_1080p)
    ->DenseRange(1, max_workers())
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same copy on the calling thread, for reference.
void BM_copy_1080p_inline(benchmark::State& state) {
    frame_pair frame(fourcc::BGR4);
    for (auto _ : state) {
        img::memcpy_image(frame.dst, frame.src);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            frame.type.buffer_length * 2);
}
BENCHMARK(BM_copy_1080p_inline)->Unit(benchmark::kMicrosecond);

} // namespace
