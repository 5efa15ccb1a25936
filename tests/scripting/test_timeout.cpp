// The script time-out: where it restarts and when it fires, first on a state with a clock the
// script moves itself, then on real scripts burning the processor.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_chunk.h"
#include "script_fixture.h"
#include "scripting/host_guards.h"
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

// One Lua state with the standard libraries, guarded as a script's, and the time-out on the
// fake clock.
class FakeClockState {
public:
    FakeClockState() : L(luaL_newstate()) {
        luaL_openlibs(L);
        LuaContext::guardHostControls(L);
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
        return run_chunk(L, chunk);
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

TEST(ScriptTimeoutTest, TheClockRunsFromTheHostsCallWhateverTheScriptCalls) {
    struct Case {
        const char* name;
        std::string chunk;
        bool timesOut;
    };
    const std::vector<Case> cases{
        {"long stretch", std::string("advance(34000) ") + busy, true},
        {"exactly the limit", std::string("advance(33000) ") + busy, false},
        {"time in C counts", std::string("advance(20000) math.abs(1) advance(14000) ") + busy,
         true},
        {"calls and returns within the limit",
         std::string("local function f() advance(10) end for i = 1, 3000 do f() end ") + busy,
         false},
        {"a call does not restart the clock",
         std::string("local function f() end advance(34000) f() ") + busy, true},
        {"nor does a return", std::string("local function f() advance(34000) end f() ") + busy,
         true},
        {"nor a tail call",
         std::string("local function f() ") + busy + " end advance(34000) return f()", true},
        {"a loop that calls a Lua function in every pass",
         "local function f(n) advance(1) return n + 1 end local n = 0 "
         "for i = 1, 300000 do n = f(n) end",
         true},
        {"deep recursion ends with the time-out, not at the end of the stack",
         "local function r(n) advance(10) return 1 + r(n + 1) end r(0)", true},
        {"a function called through pcall",
         std::string("pcall(function() advance(34000) end) ") + busy, true},
        {"a metamethod",
         std::string("local t = setmetatable({}, {__index = function() advance(34000) end}) "
                     "local x = t.x ") +
             busy,
         true},
        {"a generic-for iterator",
         std::string("for _ in function(s, c) if not c then advance(34000) return 1 end end do "
                     "end ") +
             busy,
         true},
        {"a resumed coroutine",
         std::string("local co = coroutine.wrap(function() advance(34000) coroutine.yield() ") +
             busy + " end) co() co()",
         true},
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

TEST(ScriptTimeoutTest, ACaughtTimeoutStopsTheCallerAtItsNextInstruction) {
    FakeClockState s;
    const std::string error = s.run(R"(
        ok, err = pcall(function() advance(34000) while true do end end)
        caught = err
    )");
    EXPECT_EQ(error, "[string \"t\"]:2: lua script timeout.");
    lua_getglobal(s.L, "caught");
    EXPECT_TRUE(lua_isnil(s.L, -1));
}

TEST(ScriptTimeoutTest, ALoopOfProtectedCallsCannotOutlastTheTimeout) {
    // Nearly every test falls inside the protected call, which catches the error; the loop
    // around it must stop all the same.
    FakeClockState s;
    const std::string error =
        s.run("advance(34000) for k = 1, 200 do pcall(function() for i = 1, 50000 do end end) end");
    EXPECT_NE(error.find(timed_out), std::string::npos) << error;
}

TEST(ScriptTimeoutTest, ACoroutineThatRunsTooLongEndsWithTheErrorAndSoDoesItsCaller) {
    FakeClockState s;
    const std::string error = s.run(std::string(R"(
        co = coroutine.create(function() advance(34000) )") +
                                    busy + R"( end)
        ok, err = coroutine.resume(co)
    )");
    EXPECT_NE(error.find(timed_out), std::string::npos) << error;
    lua_getglobal(s.L, "co");
    EXPECT_EQ(lua_status(lua_tothread(s.L, -1)), LUA_ERRRUN);
}

TEST(ScriptTimeoutTest, TheScriptCannotRemoveOrReplaceTheHook) {
    const std::vector<std::string> escapes{
        "debug.sethook(nil)",
        "debug.sethook()",
        "debug.sethook(function() end, '', 0)",
        "debug.sethook(coroutine.running(), nil)",
        "require('debug').sethook()",
    };
    for (const std::string& escape : escapes) {
        SCOPED_TRACE(escape);
        FakeClockState s;
        EXPECT_NE(s.run(escape).find("debug.sethook is not available to overlay scripts"),
                  std::string::npos);
        // Caught, the refusal changes nothing: the time-out still stops the loop.
        EXPECT_NE(
            s.run("pcall(function() " + escape + " end) advance(34000) " + busy).find(timed_out),
            std::string::npos);
    }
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

TEST_F(TimeoutTest, ALoopThatCallsALuaFunctionIsStoppedLikeAnyOther) {
    auto s = load(R"(
        local function step() for i = 1, 100 do end end
        function onRender()
            local start = cpuMs()
            while cpuMs() - start < 200 do step() end
            drawLine(0, 0, 1, 1)
        end
    )");
    lua_register(s->L, "cpuMs", &cpuMs);
    render(*s);
    EXPECT_TRUE(log.contains("lua script timeout.")) << log.text();
    EXPECT_EQ(driver->count("drawLine"), 0u);
}

TEST_F(TimeoutTest, HangingScriptsReturnToTheHost) {
    // Each would keep the thread that draws forever if the time-out could be escaped; here
    // they give up after a minute of wall time, far beyond what the time-out takes on a busy
    // machine (its limit is the thread's processor time).
    const std::string forever = "local stop = os.time() + 60 while os.time() < stop do ";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"local function f(x) return x + 1 end\n"
         "function onRender() local n = 0 " +
             forever + "n = f(n) end end",
         "lua script timeout."},
        // Whichever comes first: the time-out or the end of the stack.
        {"local function r(n) return 1 + r(n + 1) end\nfunction onRender() r(0) end", ""},
        {"function onRender() debug.sethook(nil) " + forever + "end end",
         "debug.sethook is not available to overlay scripts"},
        {"function onRender() pcall(debug.sethook) " + forever + "end end", "lua script timeout."},
        {"function onRender() " + forever + "pcall(function() while true do end end) end end",
         "lua script timeout."},
    };
    for (const auto& [source, message] : cases) {
        SCOPED_TRACE(source);
        LogCapture capture;
        auto s = load(source);
        render(*s);
        EXPECT_TRUE(capture.contains("LUA: error running function onRender: ")) << capture.text();
        EXPECT_TRUE(capture.contains(message)) << capture.text();
        EXPECT_EQ(state.mode, app::ScriptState::idle);
    }
}

TEST_F(TimeoutTest, ATopLevelBusyLoopEndsTheChunkAndIsLogged) {
    auto s = load(R"(
        function onLoad() loaded = true end
        while true do end
        function onRender() end
    )");
    EXPECT_EQ(log.text(), "error|LUA: error running script 'test.lua': [string \"test.lua\"]:3: "
                          "lua script timeout.\n");
    s->onLoad(&state);
    EXPECT_EQ(global(*s, "loaded"), "true");
}

} // namespace
