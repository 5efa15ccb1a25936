// Reading a long JSON array of objects (settings entries, measurement points) with the program's
// depth-limited reader beside the library's plain parser: both grow with the length alike.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "helper/json_parse.h"

namespace {

// An array of `count` small objects, as an objects file holds its points.
std::string array_of_objects(std::int64_t count) {
    std::string text = "[";
    for (std::int64_t i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") + std::string(R"({"x": )") + std::to_string(i) +
                R"(.5, "y": 2.25, "name": "point"})";
    }
    return text + "]";
}

void BM_DepthLimitedParse(benchmark::State& state) {
    const std::string text = array_of_objects(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(helper::parse_json(text));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainParse(benchmark::State& state) {
    const std::string text = array_of_objects(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DepthLimitedParse)->Arg(80000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainParse)->Arg(80000)->Arg(800000)->Unit(benchmark::kMillisecond);
