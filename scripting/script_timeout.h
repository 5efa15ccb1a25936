#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

namespace LuaContext {

// Stops Lua code that runs too long without entering or leaving a Lua function.
//
// Every entry of the host (or of a function written in C, such as pcall or a host function)
// into Lua code starts an activation with its own start time. A Lua function calling,
// tail-calling or returning to another Lua function of the same activation restarts that
// activation's clock; calling a C function does not, so time spent in C counts for the calling
// Lua code. Every test_interval instructions the running activation is tested: when more than
// limit_ms of processor time of the running thread have passed since its last restart, the
// running Lua function raises the Lua error "<chunk>:<line>: lua script timeout.", which unwinds
// to the nearest protected call like any other error.
//
// The measure is the running thread's processor time, so work on other threads (streaming,
// encoding) never times a script out, and neither does the time the thread waits. A resumed
// coroutine starts a new activation, as does a Lua function the interpreter itself calls from
// Lua code (a metamethod, a generic-for iterator, a finaliser).
//
// Built from Lua's call, return and count hooks on one state and every coroutine made from it.
// The state must be closed before this object is destroyed. Scripts that replace the hook
// (debug.sethook) switch the time-out off for themselves.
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

    // Called by the host before each call into the state: a call the host's protected call
    // ended (an error) leaves activations that never returned.
    void beginCall();

    // Whether the processor time from start to now (microseconds) is over the limit.
    static bool exceeded(std::int64_t start, std::int64_t now);

    // CLOCK_THREAD_CPUTIME_ID in microseconds.
    static std::int64_t threadCpuTime();

private:
    struct Activation {
        const void* frame; // the call frame of the function that began it
        std::int64_t start;
    };
    // A function written in C that runs now; Lua code it calls runs in activations of its own.
    struct NativeFrame {
        const void* frame;
        std::size_t activations; // how many activations there were when it was called
        bool yield;              // coroutine.yield: returning from it means being resumed
    };
    struct Thread {
        std::vector<Activation> activations;
        std::vector<NativeFrame> natives;
    };

    static void hook(lua_State* L, lua_Debug* ar);
    Thread& thread(lua_State* L);
    void onCall(lua_State* L, lua_Debug* ar, Thread& t);
    void onReturn(lua_Debug* ar, Thread& t);
    void onCount(lua_State* L, Thread& t);
    void restart(Thread& t);

    lua_State* main_;
    Clock clock_;
    lua_CFunction yield_ = nullptr;
    Thread mainThread_;
    // Coroutines by their state. A collected coroutine's entry stays until its address is
    // reused (its first call starts afresh) or the map is pruned by beginCall.
    std::unordered_map<lua_State*, Thread> coroutines_;
};

} // namespace LuaContext
