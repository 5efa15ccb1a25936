#pragma once

// The kernel libraries as the benchmarks reach them: opened once from the plug-in's folder
// (only on a processor that can run them), their kernel-getter lists, and a timed loop whose
// rows can report their speed against a twin measured earlier in the same run.

#include "img/dll_export.h"
#include "img_pipe/modules.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>

namespace bench_kernel_library {

// The list of "libvarnis_img_filter_dll_avx2.so" (avx2 true) or "..._avx1.so", or null when
// this processor cannot run it or the file is missing.
inline const img::dll_export::func_list* library_list(bool avx2) {
    struct library {
        img_pipe::dll_module handle;
        img::dll_export::func_list list{};
        bool ok = false;
        explicit library(const char* file)
            : handle(img_pipe::dll_module::open(CALIQO_PLUGIN_DIR "/", file)) {
            auto entry = reinterpret_cast<img::dll_export::get_function_address_fn>(
                handle.get_func_address(img::dll_export::entry_point_symbol));
            if (auto* fill = entry ? entry(img::dll_export::func_list_name) : nullptr) {
                list = reinterpret_cast<img::dll_export::get_func_list_fn>(fill)();
                ok = true;
            }
        }
    };
    if (avx2) {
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

// Processor time of the calling thread in milliseconds: on a machine shared with other work it
// tracks a one-thread kernel's own cost far better than the wall clock.
inline double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Processor milliseconds per iteration of named rows measured earlier in this run.
inline std::map<std::string, double>& row_times() {
    static std::map<std::string, double> times;
    return times;
}

// A ratio to a row measured earlier in the run: its time divided by this row's ("how many
// times faster than it"), or with `as_multiple` this row's time divided by its time ("how many
// times its time").
struct ratio {
    const char* row;
    const char* counter;
    bool as_multiple = false;
};

// Runs body once per iteration, reports MPix/s for `pixels` a frame, records the processor time
// per iteration under `name` (when given) and sets the counters of the ratios whose rows ran
// before.
template <class Body>
void timed_loop(benchmark::State& state, double pixels, Body&& body, const char* name = nullptr,
                std::initializer_list<ratio> ratios = {}) {
    const double start = thread_cpu_ms();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double ms = (thread_cpu_ms() - start) /
                      double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["MPix/s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    if (name != nullptr) {
        row_times()[name] = ms;
    }
    for (const auto& r : ratios) {
        if (auto it = row_times().find(r.row); it != row_times().end()) {
            state.counters[r.counter] = r.as_multiple ? ms / it->second : it->second / ms;
        }
    }
}

} // namespace bench_kernel_library
