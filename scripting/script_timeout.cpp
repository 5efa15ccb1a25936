#include "scripting/script_timeout.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace LuaContext {

namespace {

// Pruning bound of the coroutine map: more suspended coroutines than this across host calls
// are possible, but rare; a pruned one merely starts its next activation at its first test.
constexpr std::size_t max_remembered_coroutines = 256;

ScriptTimeout* owner(lua_State* L) {
    return *static_cast<ScriptTimeout**>(lua_getextraspace(L));
}

// Whether the interpreter called the Lua function on its own from Lua code, in a fresh run of
// its loop, rather than through a call instruction of the caller.
bool calledByInterpreter(lua_State* L, lua_Debug* ar) {
    if (!lua_getinfo(L, "n", ar) || !ar->namewhat) {
        return false;
    }
    return std::strcmp(ar->namewhat, "metamethod") == 0 ||
           std::strcmp(ar->namewhat, "for iterator") == 0;
}

} // namespace

ScriptTimeout::ScriptTimeout(lua_State* L, Clock clock) : main_(L), clock_(clock) {
    *static_cast<ScriptTimeout**>(lua_getextraspace(L)) = this;
    // Coroutines are told apart by their yield function; scripts reach it only through the
    // coroutine library (when it is open).
    if (lua_getglobal(L, "coroutine") == LUA_TTABLE) {
        lua_getfield(L, -1, "yield");
        yield_ = lua_tocfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_sethook(L, &ScriptTimeout::hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, test_interval);
}

void ScriptTimeout::beginCall() {
    mainThread_.activations.clear();
    mainThread_.natives.clear();
    if (coroutines_.size() > max_remembered_coroutines) {
        coroutines_.clear();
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

ScriptTimeout::Thread& ScriptTimeout::thread(lua_State* L) {
    if (L == main_) {
        return mainThread_;
    }
    return coroutines_[L];
}

void ScriptTimeout::hook(lua_State* L, lua_Debug* ar) {
    ScriptTimeout* self = owner(L);
    if (!self) {
        return;
    }
    Thread& t = self->thread(L);
    switch (ar->event) {
    case LUA_HOOKCALL:
        self->onCall(L, ar, t);
        break;
    case LUA_HOOKTAILCALL: // only Lua functions are tail-called in place
        self->restart(t);
        break;
    case LUA_HOOKRET:
        self->onReturn(ar, t);
        break;
    case LUA_HOOKCOUNT:
        self->onCount(L, t);
        break;
    default:
        break;
    }
}

void ScriptTimeout::restart(Thread& t) {
    if (t.activations.empty()) {
        t.activations.push_back({nullptr, clock_()});
    } else {
        t.activations.back().start = clock_();
    }
}

void ScriptTimeout::onCall(lua_State* L, lua_Debug* ar, Thread& t) {
    lua_getinfo(L, "f", ar);
    const lua_CFunction native = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (native) {
        const bool yield = native == yield_ && L != main_;
        t.natives.push_back({ar->i_ci, t.activations.size(), yield});
        return;
    }

    bool fresh = true;
    lua_Debug caller;
    if (!lua_getstack(L, 1, &caller)) {
        // The bottom of this thread: the host's own call, or the body of a coroutine (whose
        // state may be the reused address of a collected one).
        t.activations.clear();
        t.natives.clear();
    } else if (lua_getinfo(L, "S", &caller) && caller.what[0] != 'C') {
        fresh = t.activations.empty() || calledByInterpreter(L, ar);
    }
    if (fresh) {
        t.activations.push_back({ar->i_ci, clock_()});
    } else {
        t.activations.back().start = clock_();
    }
}

void ScriptTimeout::onReturn(lua_Debug* ar, Thread& t) {
    // A C function returns. Frames above it that an error cut short (and caught in it) never
    // returned: their entries go with it.
    for (std::size_t k = t.natives.size(); k-- > 0;) {
        if (t.natives[k].frame != ar->i_ci) {
            continue;
        }
        const NativeFrame native = t.natives[k];
        t.natives.resize(k);
        if (t.activations.size() > native.activations) {
            t.activations.resize(native.activations);
        }
        if (native.yield) {
            restart(t); // the coroutine was resumed
        }
        return;
    }
    // A Lua function returns: either the one that began the activation, which ends it, or one
    // that returns to a Lua caller of the same activation, which goes on from now.
    if (!t.activations.empty() && t.activations.back().frame == ar->i_ci) {
        t.activations.pop_back();
    } else {
        restart(t);
    }
}

void ScriptTimeout::onCount(lua_State* L, Thread& t) {
    if (t.activations.empty()) {
        // Code whose entry was not seen (a coroutine resumed after pruning): measure from now.
        restart(t);
        return;
    }
    if (!exceeded(t.activations.back().start, clock_())) {
        return;
    }
    // Level 0 is the running Lua function: the message names its chunk and line.
    luaL_where(L, 0);
    lua_pushstring(L, message);
    lua_concat(L, 2);
    lua_error(L);
}

} // namespace LuaContext
