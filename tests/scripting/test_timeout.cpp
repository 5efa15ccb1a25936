// The script time-out: where it restarts and when it fires, first on a state with a clock the
// script moves itself, then on real scripts burning the processor.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "script_fixture.h"
#include "scripting/script_timeout.h"

namespace {

using LuaContext::ScriptTimeout;

// A clock that only moves when the script calls advance(microseconds).
std::int64_t fake_now = 0;

std::int64_t fakeClock() {
    return fake_now;
}

int advance(lua_State* L) {
    fake_now += luaL_checkinteger(L, 1);
    return 0;
}

// One Lua state with the standard libraries and the time-out on the fake clock.
class FakeClockState {
public:
    FakeClockState() : L(luaL_newstate()) {
        luaL_openlibs(L);
        timeout = std::make_unique<ScriptTimeout>(L, &fakeClock);
        lua_register(L, "advance", &advance);
    }
    ~FakeClockState() {
        lua_close(L);
        timeout.reset();
    }

    // Runs the chunk as the host would; returns "" or the error message.
    std::string run(const std::string& chunk) {
        timeout->beginCall();
        if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "t", nullptr) != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        return "";
    }

    lua_State* L;
    std::unique_ptr<ScriptTimeout> timeout;
};

// 200000 loop instructions: at least one test of the running activation.
constexpr const char* busy = "for i = 1, 200000 do end";
const std::string timed_out = "lua script timeout.";

TEST(ScriptTimeoutTest, TheLimitIsMoreThan33Milliseconds) {
    EXPECT_FALSE(ScriptTimeout::exceeded(1000, 1000 + 33000));
    EXPECT_TRUE(ScriptTimeout::exceeded(1000, 1000 + 33001));
    EXPECT_FALSE(ScriptTimeout::exceeded(0, 0));
}

TEST(ScriptTimeoutTest, RestartPointsAreLuaCallsAndReturnsOnly) {
    struct Case {
        const char* name;
        std::string chunk;
        bool timesOut;
    };
    const std::vector<Case> cases{
        {"long stretch", std::string("advance(34000) ") + busy, true},
        {"exactly the limit", std::string("advance(33000) ") + busy, false},
        {"time in C counts for the caller",
         std::string("advance(20000) math.abs(1) advance(14000) ") + busy, true},
        {"a call restarts", std::string("local function f() end advance(34000) f() ") + busy,
         false},
        {"a return restarts", std::string("local function f() advance(34000) end f() ") + busy,
         false},
        {"the callee measures from its call",
         std::string("local function f() advance(34000) ") + busy + " end f()", true},
        {"a tail call restarts",
         std::string("local function f() ") + busy + " end advance(34000) return f()", false},
        {"a loop calling a Lua function is stopped only by one long stretch",
         "local function f() advance(1000) end for i = 1, 300000 do f() end", false},
        {"a function called by C is an activation of its own",
         std::string("pcall(function() advance(34000) end) ") + busy, true},
        {"so is a metamethod",
         std::string("local t = setmetatable({}, {__index = function() advance(34000) end}) "
                     "local x = t.x ") +
             busy,
         true},
        {"and a generic-for iterator",
         std::string("for _ in function(s, c) if not c then advance(34000) return 1 end end do "
                     "end ") +
             busy,
         true},
        {"a resumed coroutine starts afresh",
         std::string("local co = coroutine.wrap(function() advance(34000) coroutine.yield() ") +
             busy + " end) co() co()",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClockState s;
        const std::string error = s.run(c.chunk);
        if (c.timesOut) {
            EXPECT_NE(error.find(timed_out), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
        }
    }
}

TEST(ScriptTimeoutTest, TheErrorNamesTheRunningLine) {
    FakeClockState s;
    EXPECT_EQ(s.run("advance(40000)\nlocal n = 0\nwhile true do\n n = n + 1\nend"),
              "[string \"t\"]:4: lua script timeout.");
}

TEST(ScriptTimeoutTest, ACaughtTimeoutStopsTheCallerAtItsNextTest) {
    FakeClockState s;
    const std::string error = s.run(std::string(R"(
        ok, err = pcall(function() advance(34000) while true do end end)
        caught = err
    )") + busy);
    EXPECT_EQ(error, "[string \"t\"]:4: lua script timeout.");
    lua_getglobal(s.L, "caught");
    EXPECT_STREQ(lua_tostring(s.L, -1), "[string \"t\"]:2: lua script timeout.");
}

TEST(ScriptTimeoutTest, ACoroutineThatRunsTooLongEndsWithTheError) {
    FakeClockState s;
    const std::string error = s.run(std::string(R"(
        local co = coroutine.create(function() advance(34000) )") +
                                    busy + R"( end)
        ok, err = coroutine.resume(co)
        assert(not ok)
        assert(err:find('lua script timeout.', 1, true))
    )");
    EXPECT_EQ(error, "");
}

TEST(ScriptTimeoutTest, TheStateRunsNormallyAfterATimeout) {
    FakeClockState s;
    EXPECT_NE(s.run(std::string("advance(50000) ") + busy).find(timed_out), std::string::npos);
    EXPECT_EQ(s.run(std::string("x = 0 ") + busy + " x = 1"), "");
    lua_getglobal(s.L, "x");
    EXPECT_EQ(lua_tointeger(s.L, -1), 1);
}

// Real scripts: the limit applies to the processor time of the thread that runs the script.

// cpuMs(): the processor time of the calling thread in milliseconds.
int cpuMs(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(ScriptTimeout::threadCpuTime()) / 1000.0);
    return 1;
}

class TimeoutTest : public scripting_test::ScriptTest {
protected:
    // A script whose "onRender" burns the given milliseconds of its thread's processor time in
    // one stretch (calling only C functions), then draws one line. The inner loop keeps the
    // interpreter busy: the time-out is tested by instruction count, so a loop that spends its
    // time in C would be tested seldom.
    std::unique_ptr<app::LuaScript> burner(int ms) {
        auto s = load("function onRender()\n"
                      "  local start = cpuMs()\n"
                      "  while cpuMs() - start < " +
                      std::to_string(ms) +
                      " do\n"
                      "    for i = 1, 1000 do end\n"
                      "  end\n"
                      "  drawLine(0, 0, 1, 1)\n"
                      "end\n");
        lua_register(s->L, "cpuMs", &cpuMs);
        return s;
    }
};

TEST_F(TimeoutTest, ABusyLoopIsStoppedAndTheScriptRunsAgain) {
    auto s = load(R"(
        busy = true
        function onRender()
            if busy then
                busy = false
                while true do end
            end
            drawLine(0, 0, 1, 1)
        end
    )");
    render(*s);
    EXPECT_EQ(log.text(), "error|LUA: error running function onRender: [string \"test.lua\"]:6: "
                          "lua script timeout.\n");
    EXPECT_EQ(driver->count("drawLine"), 0u);
    EXPECT_EQ(state.mode, app::ScriptState::idle);
    render(*s);
    EXPECT_EQ(driver->count("drawLine"), 1u);
}

TEST_F(TimeoutTest, AScriptUnderTheLimitIsNotStopped) {
    auto s = burner(15);
    render(*s);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(driver->count("drawLine"), 1u);
    auto over = burner(60);
    render(*over);
    EXPECT_TRUE(log.contains("lua script timeout.")) << log.text();
    EXPECT_EQ(driver->count("drawLine"), 0u);
}

TEST_F(TimeoutTest, BusyThreadsBesideTheScriptDoNotCountForIt) {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> spins{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                spins.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    auto s = burner(20);
    for (int i = 0; i < 3; ++i) {
        render(*s);
    }
    stop = true;
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_GT(spins.load(), 0u);
    EXPECT_EQ(log.text(), "");
}

TEST_F(TimeoutTest, ALoopThatCallsALuaFunctionRestartsAtEveryCall) {
    auto s = load(R"(
        local function step() for i = 1, 100 do end end
        function onRender()
            local start = cpuMs()
            while cpuMs() - start < 60 do step() end
            drawLine(0, 0, 1, 1)
        end
    )");
    lua_register(s->L, "cpuMs", &cpuMs);
    render(*s);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(driver->count("drawLine"), 1u);
}

TEST_F(TimeoutTest, ATopLevelBusyLoopEndsTheChunkSilently) {
    auto s = load(R"(
        function onLoad() loaded = true end
        while true do end
        function onRender() end
    )");
    EXPECT_EQ(log.text(), "");
    s->onLoad(&state);
    EXPECT_EQ(global(*s, "loaded"), "true");
}

} // namespace
