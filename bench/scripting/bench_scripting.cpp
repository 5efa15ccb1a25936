// Cost of running overlay scripts per frame: the host-call overhead (1000 lines drawn from Lua,
// with and without the time-out's hook, against the same lines drawn from C++), a typical
// overlay script's "onRender", and how long a script that would never end holds the thread
// that draws. The driver draws nothing, so the figures are the script host's.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app_core/application_paths.h"
#include "fake_app_interface.h"
#include "recording_driver.h"
#include "scripting/lua_script.h"
#include "scripting/script_state.h"
#include "temp_folder.h"
#include "zorgx/graphics.h"
#include "zorgx/utils.h"

namespace {

// Keeps the recording driver's images (glyph pages) but drops the per-draw log.
class CountingDriver : public zorgx_test::RecordingDriver {
public:
    void setMatrix(const zorgx::Transform2d& t) override { matrix = t; }
    void setColor(float, float, float) override {}
    void setAlpha(float) override {}
    void setBlend(zorgx::BlendMode) override {}
    void drawLine(float, float, float, float, float) override { ++drawn; }
    void drawRectangle(float, float, float, float) override { ++drawn; }
    void drawImage(const zorgx::Image*, float, float) override { ++drawn; }
    void drawImage(const zorgx::Image*, float, float, float, float, float, float) override {
        ++drawn;
    }

    long long drawn = 0;
};

// A temporary HOME with one script, a Graphics on the counting driver and a device's state.
class Host {
public:
    explicit Host(const std::string& source) {
        const auto folder = application::data_path() / "scripts";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "bench.lua") << source;
        zorgx::set_resource_directory(std::filesystem::path(CALIQO_BUILD_DIR) / "bin" / "data");
        state.appInterface = &app;
        app.liveView = &graphics;
        script = std::make_unique<app::LuaScript>("bench.lua");
        script->onLoad(&state);
    }

    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    std::shared_ptr<CountingDriver> driver = std::make_shared<CountingDriver>();
    zorgx::Graphics graphics{driver, std::make_shared<zorgx_test::FakeContext>(1920, 1080)};
    scripting_test::FakeAppInterface app;
    app::ScriptState state;
    std::unique_ptr<app::LuaScript> script;
};

constexpr const char* thousand_lines = R"(
function onLoad() end
function onRender()
    for i = 1, 1000 do
        drawLine(i, 0, i, 100)
    end
end
)";

void BM_Draw1000LinesFromLua(benchmark::State& st) {
    Host host(thousand_lines);
    if (st.range(0) == 0) {
        lua_sethook(host.script->L, nullptr, 0, 0); // without the time-out's hook
    }
    for (auto _ : st) {
        host.script->onRender(&host.state, &host.graphics);
    }
    st.counters["lines"] = static_cast<double>(host.driver->drawn) / st.iterations();
    st.counters["per line"] =
        benchmark::Counter(static_cast<double>(host.driver->drawn),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Draw1000LinesFromLua)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("timeout")
    ->Unit(benchmark::kMicrosecond);

// The same lines drawn straight through the Graphics: the floor under the host calls.
void BM_Draw1000LinesFromCpp(benchmark::State& st) {
    Host host("function onLoad() end");
    for (auto _ : st) {
        for (int i = 1; i <= 1000; ++i) {
            host.graphics.drawLine(static_cast<float>(i), 0.0f, static_cast<float>(i), 100.0f);
        }
    }
    benchmark::DoNotOptimize(host.driver->drawn);
}
BENCHMARK(BM_Draw1000LinesFromCpp)->Unit(benchmark::kMicrosecond);

// A typical overlay: a parameterised grid and crosshair in image points, a circle, the mouse
// position as text and a Lua helper function called per line.
constexpr const char* typical_script = R"(
function onLoad()
    addIntParameter('Grid', 2, 50, 10)
    addColorParameter('Color', 0xFF00FF00)
    addBoolParameter('Circle', true)
end

local function cross(x, y, size)
    drawLine(x - size, y, x + size, y)
    drawLine(x, y - size, x, y + size)
end

function onRender()
    setFont('arial.ttf', 14)
    EnabledRelativeCoordinates()
    local w, h = graphicsWidth(), graphicsHeight()
    setColor(getColorParameter('Color'))
    setAlpha(0.8)
    local n = getIntParameter('Grid')
    for i = 1, n - 1 do
        drawLine(w * i / n, 0, w * i / n, h)
        drawLine(0, h * i / n, w, h * i / n)
    end
    cross(w / 2, h / 2, 40)
    if getBoolParameter('Circle') then
        drawCircle(w / 2 - 100, h / 2 - 100, 200, 200)
    end
    local x, y = mousePosition()
    DisableRelativeCoordinates()
    drawString(string.format('%s  %d, %d', deviceName(), x, y), 10, 10)
end
)";

void BM_TypicalScriptOnRender(benchmark::State& st) {
    Host host(typical_script);
    for (auto _ : st) {
        host.script->onRender(&host.state, &host.graphics);
    }
    st.counters["draw calls"] = static_cast<double>(host.driver->drawn) / st.iterations();
}
BENCHMARK(BM_TypicalScriptOnRender)->Unit(benchmark::kMicrosecond);

// Scripts whose "onRender" would never end: the time-out must hand the thread back after about
// 33 ms of its processor time, whatever the script does (0: a plain loop, 1: a loop that calls a
// Lua function in every pass, 2: recursion without end, 3: a loop of protected calls that each
// run into the time-out).
void BM_EndlessScriptOnRender(benchmark::State& st) {
    const char* bodies[] = {
        "while true do end",
        "local n = 0 while true do n = step(n) end",
        "local function r(k) return 1 + r(k + 1) end r(0)",
        "while true do pcall(function() while true do end end) end",
    };
    Host host(std::string("function step(n) return n + 1 end\nfunction onRender() ") +
              bodies[st.range(0)] + " end");
    for (auto _ : st) {
        host.script->onRender(&host.state, &host.graphics);
    }
}
BENCHMARK(BM_EndlessScriptOnRender)
    ->DenseRange(0, 3)
    ->ArgName("script")
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
