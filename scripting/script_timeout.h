#pragma once

// ScriptTimeout, which stops a call into a script that runs too long.

#include <cstdint>

#include <lua.hpp>

namespace LuaContext {

// Stops a call into a script that runs too long.
//
// The clock starts when the host calls into the state (beginCall) and runs until that call
// returns, whatever the script does meanwhile: calling Lua functions or C functions, recursing,
// catching errors with pcall, running coroutines, metamethods or finalisers. Every
// test_interval instructions the running code is tested: when more than limit_ms of processor
// time of the running thread have passed since the host's call began, the running Lua function
// raises the Lua error "<chunk>:<line>: lua script timeout.", which unwinds to the nearest
// protected call like any other error. From then on until the host's next call every further
// instruction raises it again, so a script that catches the error cannot go on: the error
// reaches the host at the first instruction after the script's protected call.
//
// The measure is the running thread's processor time, so work on other threads (streaming,
// encoding) never times a script out, and neither does the time the thread waits. Time spent in
// a C function counts, but the test runs only between Lua instructions: one long C call (a huge
// string operation) ends before the error can be raised.
//
// Built from Lua's count hook on the state; coroutines made from it inherit the hook. The state
// must be closed before this object is destroyed. Scripts cannot remove or replace the hook: see
// guardHostControls (host_guards.h).
class ScriptTimeout {
public:
    // Processor time of the calling thread in microseconds.
    using Clock = std::int64_t (*)();

    static constexpr int test_interval = 100000;
    static constexpr float limit_ms = 33.0f;
    static constexpr const char* message = "lua script timeout.";

    explicit ScriptTimeout(lua_State* L, Clock clock = &threadCpuTime);
    ScriptTimeout(const ScriptTimeout&) = delete;
    ScriptTimeout& operator=(const ScriptTimeout&) = delete;

    // Called by the host before each call into the state: starts the clock of that call.
    void beginCall();

    // Whether the processor time from start to now (microseconds) is over the limit.
    static bool exceeded(std::int64_t start, std::int64_t now);

    // CLOCK_THREAD_CPUTIME_ID in microseconds.
    static std::int64_t threadCpuTime();

private:
    static void hook(lua_State* L, lua_Debug* ar);
    // Tests the running code; raises the error when the call is over its time.
    void test(lua_State* L);
    // The count hook on the thread, tested every `interval` instructions.
    static void arm(lua_State* L, int interval);

    lua_State* main_;
    Clock clock_;
    std::int64_t start_ = 0;
    // The running call is over its time: every instruction of every thread that reaches its
    // test raises the error until the host's next call.
    bool expired_ = false;
};

} // namespace LuaContext
