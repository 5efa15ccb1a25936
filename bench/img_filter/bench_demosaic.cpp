// Demosaic throughput on a 1920 x 1080 frame, in MPix/s: edge-directed "BA81" to "BGR4" and
// "BGR3", matrix "BA81" to "BGR4" and "YV12", matrix "BA16" to "RGB6"; portable, SSE4.1 and the
// two kernel libraries (AVX and AVX2, opened from the plug-in's folder); on one thread and sliced
// over all hardware threads with the work pool's slice rule.
//
// Peers in the same run, first: the memory floor (reading the 8-bit frame and writing it as
// 4-byte pixels, nothing else) and, with OpenCV available, its Bayer conversions. The one-thread
// "BGR4" rows report their time as a multiple of the floor ("x_floor") and OpenCV's bilinear
// time divided by theirs ("x_opencv"). One-thread rows are timed in processor time of the
// calling thread (steady on a machine that runs other work too), sliced rows in wall time.

#include "bench/img_filter/bench_kernel_library.h"
#include "bench/img_filter/expand_floor.h"
#include "img/dll_export.h"
#include "img/img_type.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"

#include <benchmark/benchmark.h>

#ifdef CALIQO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using img::fourcc;

constexpr int k_width = 1920;
constexpr int k_height = 1080;

// A fixed set of worker threads that runs the slices of one job and waits for all of them.
class slice_pool {
public:
    slice_pool() {
        const int n = std::max(1u, std::thread::hardware_concurrency());
        for (int i = 0; i < n; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    ~slice_pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) {
            t.join();
        }
    }
    int size() const { return int(threads_.size()); }

    void run(int count, const std::function<void(int)>& job) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &job;
        next_ = 0;
        count_ = count;
        remaining_ = count;
        wake_.notify_all();
        done_.wait(lock, [this] { return remaining_ == 0; });
        job_ = nullptr;
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || next_ < count_; });
            if (stop_) {
                return;
            }
            const int index = next_++;
            const auto* job = job_;
            lock.unlock();
            (*job)(index);
            lock.lock();
            if (--remaining_ == 0) {
                done_.notify_all();
            }
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_; // guards every field below
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int next_ = 0, count_ = 0, remaining_ = 0;
    bool stop_ = false;
};

slice_pool& pool() {
    static slice_pool p;
    return p;
}

// Slice height by the work pool's rule: slices of at least 64 lines, a multiple of 4.
int split_height(int height, int& count) {
    if (count <= 1 || height <= 127) {
        return 0;
    }
    if (height / count < 64) {
        count = (height >> 6) + 1;
    }
    for (;;) {
        const int h = (height / count) & ~3;
        if (h > 63) {
            return h;
        }
        if (--count <= 1) {
            return 0;
        }
    }
}

struct frame {
    fourcc dst_type;
    std::vector<uint8_t> src;
    std::vector<uint8_t> dst;
    img::img_descriptor s{}, d{};

    frame(fourcc src_type, fourcc dst_type_, uint32_t dst_flags) : dst_type(dst_type_) {
        const int src_bytes = (src_type == fourcc::BA16) ? 2 : 1;
        src.resize(std::size_t(k_width) * k_height * src_bytes + 64);
        uint32_t state = 12345;
        for (auto& b : src) {
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
        s.type = src_type;
        s.dim = {k_width, k_height};
        s.planes[0] = {align(src.data()), k_width * src_bytes};
        d.type = dst_type;
        d.dim = {k_width, k_height};
        d.flags = dst_flags;
        if (dst_type == fourcc::YV12) {
            dst.resize(std::size_t(k_width) * k_height * 3 / 2 + 64);
            uint8_t* p = align(dst.data());
            d.planes[0] = {p, k_width};
            d.planes[1] = {p + k_width * k_height, k_width / 2};
            d.planes[2] = {p + k_width * k_height * 5 / 4, k_width / 2};
        } else {
            const int bpp = dst_type == fourcc::BGR3 ? 3 : dst_type == fourcc::BGR4 ? 4 : 8;
            dst.resize(std::size_t(k_width) * k_height * bpp + 64);
            d.planes[0] = {align(dst.data()), k_width * bpp};
        }
    }

    static uint8_t* align(uint8_t* p) {
        return p + ((64 - reinterpret_cast<uintptr_t>(p) % 64) % 64);
    }

    // Runs kernel(dst slice, src slice) on one thread or sliced over the pool.
    void
    run(bool sliced,
        const std::function<void(const img::img_descriptor&, const img::img_descriptor&)>& kernel) {
        int count = pool().size();
        const int sh = sliced ? split_height(k_height, count) : 0;
        if (sh == 0) {
            kernel(d, s);
            return;
        }
        pool().run(count, [&](int i) {
            const bool last = i + 1 == count;
            img::img_descriptor ss = s, dd = d;
            const int lines = last ? k_height - i * sh : sh;
            ss.dim.cy = dd.dim.cy = lines;
            ss.flags |= (i > 0 ? 1u : 0u) | (last ? 0u : 2u);
            ss.planes[0].data += std::ptrdiff_t(i) * sh * s.planes[0].pitch;
            for (int k = 0; k < 3; ++k) {
                if (d.planes[k].data != nullptr) {
                    const int y = (k > 0 && dst_type == fourcc::YV12) ? i * sh / 2 : i * sh;
                    dd.planes[k].data += std::ptrdiff_t(y) * d.planes[k].pitch;
                }
            }
            kernel(dd, ss);
        });
    }
};

using bench_kernel_library::row_times;
using bench_kernel_library::timed_loop;

constexpr double k_pixels = double(k_width) * k_height;

// The floor: the frame's 2 MB read once and 8 MB of 4-byte pixels written. Both store kinds are
// timed; the floor is the faster.
void BM_Floor_Expand_1_to_4_bytes(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    frame f(fourcc::BA81, fourcc::BGR4, 4);
    const bool stream = state.range(0) != 0;
    timed_loop(
        state, k_pixels,
        [&] {
            for (int y = 0; y < k_height; ++y) {
                uint8_t* d = f.d.planes[0].data + std::ptrdiff_t(y) * f.d.planes[0].pitch;
                const uint8_t* s = f.s.planes[0].data + std::ptrdiff_t(y) * f.s.planes[0].pitch;
                bench_floor::avx2::expand_line(d, s, k_width, stream);
            }
            bench_floor::avx2::store_fence();
        },
        stream ? "floor_stream" : "floor_store");
    auto& t = row_times();
    double best = 0;
    for (const char* name : {"floor_stream", "floor_store"}) {
        if (auto it = t.find(name); it != t.end() && (best == 0 || it->second < best)) {
            best = it->second;
        }
    }
    t["floor"] = best;
}
BENCHMARK(BM_Floor_Expand_1_to_4_bytes)
    ->ArgName("stream")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

#ifdef CALIQO_HAVE_OPENCV
// OpenCV on the same frame, one thread. "BA81" starts with B G / G R, which OpenCV names
// after the second line's first two samples (RG).
void opencv_bayer(benchmark::State& state, int code, const char* peer) {
    cv::setNumThreads(1);
    frame f(fourcc::BA81, fourcc::BGR4, 4);
    const cv::Mat src(k_height, k_width, CV_8UC1, f.s.planes[0].data, f.s.planes[0].pitch);
    cv::Mat dst(k_height, k_width, code == cv::COLOR_BayerRG2BGRA ? CV_8UC4 : CV_8UC3);
    timed_loop(
        state, k_pixels, [&] { cv::cvtColor(src, dst, code); }, peer);
}
void BM_OpenCV_Bayer_to_BGRA_bilinear(benchmark::State& state) {
    opencv_bayer(state, cv::COLOR_BayerRG2BGRA, "opencv_bilinear");
}
void BM_OpenCV_Bayer_to_BGR_edge_aware(benchmark::State& state) {
    opencv_bayer(state, cv::COLOR_BayerRG2BGR_EA, nullptr);
}
BENCHMARK(BM_OpenCV_Bayer_to_BGRA_bilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_Bayer_to_BGR_edge_aware)->Unit(benchmark::kMillisecond);
#endif

// The modules of a row: the plug-in's own portable and SSE4.1 kernels and the two kernel
// libraries, which are opened only on a processor that can run them.
enum module_index { portable = 0, sse41 = 1, avx1 = 2, avx2 = 3 };
const char* const k_module_names[] = {"portable", "SSE4.1", "AVX", "AVX2"};

// The slot-1 or slot-2 getter of a module, or null when this processor cannot run it.
template <class Getter>
Getter module_getter(int module, Getter c, Getter sse, Getter img::dll_export::func_list::*slot) {
    switch (module) {
    case portable:
        return c;
    case sse41:
        return __builtin_cpu_supports("sse4.1") ? sse : nullptr;
    default: {
        const auto* list = bench_kernel_library::library_list(module == avx2);
        return list != nullptr ? list->*slot : nullptr;
    }
    }
}

// Times a kernel on the frame: sliced over the pool for the "_sliced" rows (range 1), else on
// this thread, where "BGR4" rows get their ratios to the floor and to OpenCV.
template <class Kernel>
void run_rows(benchmark::State& state, frame& f, fourcc dst_type, Kernel&& kernel) {
    const bool sliced = state.range(1) != 0;
    const auto body = [&] { f.run(sliced, kernel); };
    if (!sliced && dst_type == fourcc::BGR4) {
        timed_loop(state, k_pixels, body, nullptr,
                   {{"floor", "x_floor", true}, {"opencv_bilinear", "x_opencv"}});
    } else {
        timed_loop(state, k_pixels, body);
    }
}

// Arguments: module (0 portable, 1 SSE4.1, 2 AVX, 3 AVX2); 0 one thread / 1 sliced.
void edge(benchmark::State& state, fourcc dst_type) {
    using namespace img_filter::transform::by_edge;
    const int module = int(state.range(0));
    const auto getter = module_getter<img::dll_export::get_transform_by8_to_dst_fn>(
        module, &get_transform_by8_to_dst_c, &get_transform_by8_to_dst_sse41,
        &img::dll_export::func_list::get_transform_by8_to_dst);
    if (getter == nullptr) {
        state.SkipWithError(
            (std::string("no ") + k_module_names[module] + " on this processor").c_str());
        return;
    }
    const auto t_dst = img::make_img_type(dst_type, {k_width, k_height});
    const auto t_src = img::make_img_type(fourcc::BA81, {k_width, k_height});
    const auto kernel = getter(t_dst, t_src);
    frame f(fourcc::BA81, dst_type, 4);
    options o{};
    state.SetLabel(k_module_names[module]);
    run_rows(state, f, dst_type,
             [&](const img::img_descriptor& d, const img::img_descriptor& s) { kernel(d, s, o); });
}

void matrix(benchmark::State& state, fourcc src_type, fourcc dst_type) {
    using namespace img_filter::transform::by_matrix;
    const int module = int(state.range(0));
    const auto getter = module_getter<img::dll_export::get_transform_bayer_to_dst_fn>(
        module, &get_transform_bayer_to_dst_c, &get_transform_bayer_to_dst_sse41,
        &img::dll_export::func_list::get_transform_bayer_to_dst);
    const auto t_dst = img::make_img_type(dst_type, {k_width, k_height});
    const auto t_src = img::make_img_type(src_type, {k_width, k_height});
    const auto kernel = getter != nullptr ? getter(t_dst, t_src) : nullptr;
    if (kernel == nullptr) {
        state.SkipWithError(
            (std::string("no ") + k_module_names[module] + " kernel for this pair here").c_str());
        return;
    }
    frame f(src_type, dst_type, 0);
    by_alg_options o{};
    o.saturation = 1.2f;
    state.SetLabel(k_module_names[module]);
    run_rows(state, f, dst_type,
             [&](const img::img_descriptor& d, const img::img_descriptor& s) { kernel(d, s, o); });
}

void BM_DemosaicEdge_BA81_to_BGR4(benchmark::State& state) {
    edge(state, fourcc::BGR4);
}
void BM_DemosaicEdge_BA81_to_BGR3(benchmark::State& state) {
    edge(state, fourcc::BGR3);
}
void BM_DemosaicMatrix_BA81_to_BGR4(benchmark::State& state) {
    matrix(state, fourcc::BA81, fourcc::BGR4);
}
void BM_DemosaicMatrix_BA81_to_YV12(benchmark::State& state) {
    matrix(state, fourcc::BA81, fourcc::YV12);
}
void BM_DemosaicMatrix_BA16_to_RGB6(benchmark::State& state) {
    matrix(state, fourcc::BA16, fourcc::RGB6);
}

// Fastest module first, so the one-thread rows of the kernel libraries come right after the
// peers; the sliced rows (every hardware thread) follow in wall time.
void one_thread(benchmark::internal::Benchmark* b) {
    b->ArgNames({"module", "sliced"});
    for (int module : {avx2, avx1, sse41, portable}) {
        b->Args({module, 0});
    }
    b->Unit(benchmark::kMillisecond);
}

void sliced(benchmark::internal::Benchmark* b) {
    b->ArgNames({"module", "sliced"});
    for (int module : {avx2, avx1, sse41, portable}) {
        b->Args({module, 1});
    }
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DemosaicEdge_BA81_to_BGR4)->Apply(one_thread);
BENCHMARK(BM_DemosaicEdge_BA81_to_BGR3)->Apply(one_thread);
BENCHMARK(BM_DemosaicMatrix_BA81_to_BGR4)->Apply(one_thread);
BENCHMARK(BM_DemosaicMatrix_BA81_to_YV12)->Apply(one_thread);
BENCHMARK(BM_DemosaicMatrix_BA16_to_RGB6)->Apply(one_thread);
BENCHMARK(BM_DemosaicEdge_BA81_to_BGR4)->Apply(sliced);
BENCHMARK(BM_DemosaicEdge_BA81_to_BGR3)->Apply(sliced);
BENCHMARK(BM_DemosaicMatrix_BA81_to_BGR4)->Apply(sliced);
BENCHMARK(BM_DemosaicMatrix_BA81_to_YV12)->Apply(sliced);
BENCHMARK(BM_DemosaicMatrix_BA16_to_RGB6)->Apply(sliced);

} // namespace
