// Demosaic throughput on a 1920 x 1080 frame, in MPix/s: edge-directed "BA81" to "BGR4" and
// "BGR3", matrix "BA81" to "BGR4" and "YV12", matrix "BA16" to "RGB6"; portable, SSE4.1 and the
// two kernel libraries (AVX and AVX2, opened from the plug-in's folder); on one thread and sliced
// over all hardware threads with the work pool's slice rule.
//
// Peers in the same run, first: the memory floor (reading the 8-bit frame and writing it as
// 4-byte pixels, nothing else) and, with OpenCV available, its Bayer conversions. The one-thread
// kernel rows report their time as a multiple of the floor ("x_floor") and OpenCV's bilinear
// time divided by theirs ("x_opencv").

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_pipe/img/dll_export.h"
#include "img_pipe/img/img_type.h"
#include "img_pipe/modules.h"
#include "bench/img_filter/expand_floor.h"

#include <benchmark/benchmark.h>

#ifdef CALIQO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <string>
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
    slice_pool()
    {
        const int n = std::max(1u, std::thread::hardware_concurrency());
        for (int i = 0; i < n; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    ~slice_pool()
    {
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

    void run(int count, const std::function<void(int)>& job)
    {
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
    void work()
    {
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

slice_pool& pool()
{
    static slice_pool p;
    return p;
}

// Slice height by the work pool's rule: slices of at least 64 lines, a multiple of 4.
int split_height(int height, int& count)
{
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

    frame(fourcc src_type, fourcc dst_type_, uint32_t dst_flags) : dst_type(dst_type_)
    {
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

    static uint8_t* align(uint8_t* p) { return p + ((64 - reinterpret_cast<uintptr_t>(p) % 64) % 64); }

    // Runs kernel(dst slice, src slice) on one thread or sliced over the pool.
    void run(bool sliced, const std::function<void(const img::img_descriptor&, const img::img_descriptor&)>& kernel)
    {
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

void set_rate(benchmark::State& state)
{
    state.counters["MPix/s"] = benchmark::Counter(double(k_width) * k_height / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// Milliseconds per frame of the peers, as measured earlier in this run.
std::map<std::string, double>& peer_times()
{
    static std::map<std::string, double> times;
    return times;
}

// Times the loop of a benchmark (wall clock per frame), sets the rate and, for a peer, records
// its time; a kernel row gets its ratios to the peers measured before it.
template <class Body>
void timed_loop(benchmark::State& state, Body&& body, const char* peer_name = nullptr, bool with_ratios = false)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<benchmark::IterationCount>(1, state.iterations()));
    set_rate(state);
    if (peer_name != nullptr) {
        peer_times()[peer_name] = ms;
    }
    if (with_ratios) {
        const auto& t = peer_times();
        if (auto it = t.find("floor"); it != t.end()) {
            state.counters["x_floor"] = ms / it->second;
        }
        if (auto it = t.find("opencv_bilinear"); it != t.end()) {
            state.counters["x_opencv"] = it->second / ms;
        }
    }
}

// The floor: the frame's 2 MB read once and 8 MB of 4-byte pixels written, fastest first.
void BM_Floor_Expand_1_to_4_bytes(benchmark::State& state)
{
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    frame f(fourcc::BA81, fourcc::BGR4, 4);
    const bool stream = state.range(0) != 0;
    double best = 0;
    timed_loop(state, [&] {
        for (int y = 0; y < k_height; ++y) {
            uint8_t* d = f.d.planes[0].data + std::ptrdiff_t(y) * f.d.planes[0].pitch;
            const uint8_t* s = f.s.planes[0].data + std::ptrdiff_t(y) * f.s.planes[0].pitch;
            bench_floor::avx2::expand_line(d, s, k_width, stream);
        }
        bench_floor::avx2::store_fence();
    }, stream ? "floor_stream" : "floor_store");
    // The floor is the faster of the two store kinds measured so far.
    auto& t = peer_times();
    for (const char* name : {"floor_stream", "floor_store"}) {
        if (auto it = t.find(name); it != t.end() && (best == 0 || it->second < best)) {
            best = it->second;
        }
    }
    t["floor"] = best;
}
BENCHMARK(BM_Floor_Expand_1_to_4_bytes)->ArgName("stream")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

#ifdef CALIQO_HAVE_OPENCV
// OpenCV on the same frame, one thread. "BA81" starts with B G / G R, which OpenCV names
// after the second line's first two samples (RG).
void opencv_bayer(benchmark::State& state, int code, const char* peer)
{
    cv::setNumThreads(1);
    frame f(fourcc::BA81, fourcc::BGR4, 4);
    const cv::Mat src(k_height, k_width, CV_8UC1, f.s.planes[0].data, f.s.planes[0].pitch);
    cv::Mat dst(k_height, k_width, code == cv::COLOR_BayerRG2BGRA ? CV_8UC4 : CV_8UC3);
    timed_loop(state, [&] { cv::cvtColor(src, dst, code); }, peer);
}
void BM_OpenCV_Bayer_to_BGRA_bilinear(benchmark::State& state)
{
    opencv_bayer(state, cv::COLOR_BayerRG2BGRA, "opencv_bilinear");
}
void BM_OpenCV_Bayer_to_BGR_edge_aware(benchmark::State& state)
{
    opencv_bayer(state, cv::COLOR_BayerRG2BGR_EA, nullptr);
}
BENCHMARK(BM_OpenCV_Bayer_to_BGRA_bilinear)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_Bayer_to_BGR_edge_aware)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

// The modules of a row: the plug-in's own portable and SSE4.1 kernels and the two kernel
// libraries, which are opened only on a processor that can run them.
enum module_index { portable = 0, sse41 = 1, avx1 = 2, avx2 = 3 };
const char* const k_module_names[] = {"portable", "SSE4.1", "AVX", "AVX2"};

const img::dll_export::func_list* library_list(int module)
{
    struct library {
        img_pipe::dll_module handle;
        img::dll_export::func_list list{};
        bool ok = false;
        explicit library(const char* file)
            : handle(img_pipe::dll_module::open(CALIQO_PLUGIN_DIR "/", file))
        {
            auto entry = reinterpret_cast<img::dll_export::get_function_address_fn>(
                handle.get_func_address(img::dll_export::entry_point_symbol));
            if (auto* fill = entry ? entry(img::dll_export::func_list_name) : nullptr) {
                list = reinterpret_cast<img::dll_export::get_func_list_fn>(fill)();
                ok = true;
            }
        }
    };
    if (module == avx2) {
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
            return nullptr;
        }
        static library lib("libvarnis_img_filter_dll_avx2.so");
        return lib.ok ? &lib.list : nullptr;
    }
    if (!__builtin_cpu_supports("avx")) {
        return nullptr;
    }
    static library lib("libvarnis_img_filter_dll_avx1.so");
    return lib.ok ? &lib.list : nullptr;
}

// The slot-1 or slot-2 getter of a module, or null when this processor cannot run it.
template <class Getter>
Getter module_getter(int module, Getter c, Getter sse, Getter img::dll_export::func_list::*slot)
{
    switch (module) {
    case portable: return c;
    case sse41: return __builtin_cpu_supports("sse4.1") ? sse : nullptr;
    default: {
        const auto* list = library_list(module);
        return list != nullptr ? list->*slot : nullptr;
    }
    }
}

// Arguments: module (0 portable, 1 SSE4.1, 2 AVX, 3 AVX2); 0 one thread / 1 sliced.
void edge(benchmark::State& state, fourcc dst_type)
{
    using namespace img_filter::transform::by_edge;
    const int module = int(state.range(0));
    const auto getter = module_getter<img::dll_export::get_transform_by8_to_dst_fn>(
        module, &get_transform_by8_to_dst_c, &get_transform_by8_to_dst_sse41,
        &img::dll_export::func_list::get_transform_by8_to_dst);
    if (getter == nullptr) {
        state.SkipWithError((std::string("no ") + k_module_names[module] + " on this processor").c_str());
        return;
    }
    const auto t_dst = img::make_img_type(dst_type, {k_width, k_height});
    const auto t_src = img::make_img_type(fourcc::BA81, {k_width, k_height});
    const auto kernel = getter(t_dst, t_src);
    frame f(fourcc::BA81, dst_type, 4);
    options o{};
    const bool sliced = state.range(1) != 0;
    state.SetLabel(k_module_names[module]);
    timed_loop(state, [&] {
        f.run(sliced, [&](const img::img_descriptor& d, const img::img_descriptor& s) { kernel(d, s, o); });
    }, nullptr, !sliced && dst_type == fourcc::BGR4);
}

void matrix(benchmark::State& state, fourcc src_type, fourcc dst_type)
{
    using namespace img_filter::transform::by_matrix;
    const int module = int(state.range(0));
    const auto getter = module_getter<img::dll_export::get_transform_bayer_to_dst_fn>(
        module, &get_transform_bayer_to_dst_c, &get_transform_bayer_to_dst_sse41,
        &img::dll_export::func_list::get_transform_bayer_to_dst);
    const auto t_dst = img::make_img_type(dst_type, {k_width, k_height});
    const auto t_src = img::make_img_type(src_type, {k_width, k_height});
    const auto kernel = getter != nullptr ? getter(t_dst, t_src) : nullptr;
    if (kernel == nullptr) {
        state.SkipWithError((std::string("no ") + k_module_names[module] + " kernel for this pair here").c_str());
        return;
    }
    frame f(src_type, dst_type, 0);
    by_alg_options o{};
    o.saturation = 1.2f;
    const bool sliced = state.range(1) != 0;
    state.SetLabel(k_module_names[module]);
    timed_loop(state, [&] {
        f.run(sliced, [&](const img::img_descriptor& d, const img::img_descriptor& s) { kernel(d, s, o); });
    }, nullptr, !sliced && dst_type == fourcc::BGR4);
}

void BM_DemosaicEdge_BA81_to_BGR4(benchmark::State& state)
{
    edge(state, fourcc::BGR4);
}
void BM_DemosaicEdge_BA81_to_BGR3(benchmark::State& state)
{
    edge(state, fourcc::BGR3);
}
void BM_DemosaicMatrix_BA81_to_BGR4(benchmark::State& state)
{
    matrix(state, fourcc::BA81, fourcc::BGR4);
}
void BM_DemosaicMatrix_BA81_to_YV12(benchmark::State& state)
{
    matrix(state, fourcc::BA81, fourcc::YV12);
}
void BM_DemosaicMatrix_BA16_to_RGB6(benchmark::State& state)
{
    matrix(state, fourcc::BA16, fourcc::RGB6);
}

// Fastest module first, so the one-thread rows of the kernel libraries come right after the peers.
void variants(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"module", "sliced"});
    for (int sliced : {0, 1}) {
        for (int module : {avx2, avx1, sse41, portable}) {
            b->Args({module, sliced});
        }
    }
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DemosaicEdge_BA81_to_BGR4)->Apply(variants);
BENCHMARK(BM_DemosaicEdge_BA81_to_BGR3)->Apply(variants);
BENCHMARK(BM_DemosaicMatrix_BA81_to_BGR4)->Apply(variants);
BENCHMARK(BM_DemosaicMatrix_BA81_to_YV12)->Apply(variants);
BENCHMARK(BM_DemosaicMatrix_BA16_to_RGB6)->Apply(variants);

} // namespace
