// The script time-out: the count hook that tests the thread's processor time and raises the
// time-out error.

#include "scripting/script_timeout.h"

#include <ctime>

namespace LuaContext {

namespace {

ScriptTimeout* owner(lua_State* L) {
    return *static_cast<ScriptTimeout**>(lua_getextraspace(L));
}

} // namespace

ScriptTimeout::ScriptTimeout(lua_State* L, Clock clock) : main_(L), clock_(clock) {
    // Coroutines get a copy of the main thread's extra space, and with it the owner.
    *static_cast<ScriptTimeout**>(lua_getextraspace(L)) = this;
    start_ = clock_();
    arm(L, test_interval);
}

void ScriptTimeout::beginCall() {
    start_ = clock_();
    if (expired_) {
        expired_ = false;
        arm(main_, test_interval);
    }
}

bool ScriptTimeout::exceeded(std::int64_t start, std::int64_t now) {
    const float elapsedMs = static_cast<float>(now - start) / 1000.0f;
    return elapsedMs > limit_ms;
}

std::int64_t ScriptTimeout::threadCpuTime() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void ScriptTimeout::arm(lua_State* L, int interval) {
    lua_sethook(L, &ScriptTimeout::hook, LUA_MASKCOUNT, interval);
}

void ScriptTimeout::hook(lua_State* L, lua_Debug* ar) {
    ScriptTimeout* self = owner(L);
    if (self && ar->event == LUA_HOOKCOUNT) {
        self->test(L);
    }
}

void ScriptTimeout::test(lua_State* L) {
    if (!expired_) {
        if (lua_gethookcount(L) != test_interval) {
            // A coroutine that was running when an earlier call expired.
            arm(L, test_interval);
        }
        if (!exceeded(start_, clock_())) {
            return;
        }
        expired_ = true;
        // Every instruction from now on fails: in this thread, and in the main thread, which
        // is where the error goes when this one is a coroutine.
        arm(L, 1);
        if (L != main_) {
            arm(main_, 1);
        }
    }
    // Level 0 is the running Lua function: the message names its chunk and line.
    luaL_where(L, 0);
    lua_pushstring(L, message);
    lua_concat(L, 2);
    lua_error(L);
}

} // namespace LuaContext
