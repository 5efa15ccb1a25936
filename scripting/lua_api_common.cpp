// What the host functions share: the bound script state, the drawing-mode check, host failures and
// the lenient reading of arguments.

#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "helper/text.h"
#include "scripting/lua_api_detail.h"
#include "scripting/script_error_log.h"
#include "zorgx/graphics.h"

namespace LuaApi {

namespace {

// An ordinary global that holds the state as light userdata. A script can overwrite or clear it,
// and getState then reports that.
constexpr const char* state_global = "_ScriptState_";
// Registry name of the metatable that marks a host failure.
constexpr const char* host_failure_type = "LuaApi.HostFailure";

// __tostring of a host failure: its text, so a script that catches one can print it.
int hostFailureToString(lua_State* L) {
    // Argument 1 is the failure table, and its message field is pushed as the single result.
    lua_getfield(L, 1, "message");
    return 1;
}

} // namespace

// Reads the global, keeps the pointer only when it is light userdata, and pops the value before
// deciding. The stack is therefore balanced whether this returns or throws, and inside guarded the
// exception becomes a host failure.
app::ScriptState* getState(lua_State* L) {
    lua_getglobal(L, state_global);
    // Only the host makes light userdata, so a light userdata here is the bound state.
    void* state = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    if (!state) {
        throw std::runtime_error("The script's state is not available: the global '_ScriptState_' "
                                 "is missing or was changed.");
    }
    return static_cast<app::ScriptState*>(state);
}

void debugRender(const app::ScriptState& state) {
    // Both checks are needed because graphics() dereferences the pointer right after this passes.
    if (state.mode != app::ScriptState::drawing || !state.graphics) {
        throw std::runtime_error("Drawing is only available in 'onRender'.");
    }
}

bool overlayEnabled(app::ScriptState& state) {
    return detail::isLiveViewTarget(state) || state.overlayEnabled;
}

// Keys run from 1 to n through raw sets, so {3.5, 7} becomes t[1]=3.5, t[2]=7. An empty vector
// gives an empty table.
int vectorToLua(lua_State* L, std::vector<float> values) {
    lua_createtable(L, 0, 0);
    lua_Integer key = 1;
    for (float value : values) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// The failure is a table {message = text} carrying the registry metatable. luaL_newmetatable
// returns 0 once that metatable exists, so __tostring is set only on a state's first failure.
// lua_setmetatable leaves the table on top for lua_error to raise.
void raiseHostFailure(lua_State* L, const std::string& message) {
    lua_createtable(L, 0, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_setfield(L, -2, "message");
    if (luaL_newmetatable(L, host_failure_type)) {
        lua_pushcfunction(L, &hostFailureToString);
        lua_setfield(L, -2, "__tostring");
    }
    lua_setmetatable(L, -2);
    lua_error(L);
    // lua_error does not return; this keeps [[noreturn]] honest for the compiler.
    throw std::logic_error("lua_error returned");
}

bool isHostFailure(lua_State* L, int index, std::string& message) {
    // Made absolute first because the pushes below would shift a negative index. lua_getmetatable
    // pushes nothing when it fails, so the early return leaves the stack as it was.
    index = lua_absindex(L, index);
    if (!lua_istable(L, index) || !lua_getmetatable(L, index)) {
        return false;
    }
    // If no failure was ever raised in this state, this pushes nil and the raw comparison is
    // false.
    luaL_getmetatable(L, host_failure_type);
    const bool marked = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (!marked) {
        return false;
    }
    lua_pushstring(L, "message");
    lua_rawget(L, index);
    std::size_t length = 0;
    // A message that is neither a string nor a number gives an empty text, yet the value still
    // counts as a host failure.
    const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : nullptr;
    message = text ? std::string(text, length) : std::string();
    lua_pop(L, 1);
    return true;
}

namespace detail {

// lua_tonumberx converts numeric strings too, so "2.5" reads as 2.5f, while nil or a table reads
// as 0.
float number(lua_State* L, int index) {
    return static_cast<float>(lua_tonumberx(L, index, nullptr));
}

// 3.0 reads as 3 but 2.5 reads as 0, because lua_tointegerx accepts only exact integer values.
int integer(lua_State* L, int index) {
    return static_cast<int>(lua_tointegerx(L, index, nullptr));
}

std::string text(lua_State* L, int index, const char* function) {
    std::size_t length = 0;
    // For a number argument, lua_tolstring replaces the stack value with its text, and the length
    // keeps embedded zero bytes. A nil first argument to setFont gives "setFont: argument 1 must
    // be a string or a number, not nil."
    const char* value = lua_tolstring(L, index, &length);
    if (!value) {
        throw std::runtime_error(
            fmt::format("{}: argument {} must be a string or a number, not {}.", function, index,
                        luaL_typename(L, index)));
    }
    return std::string(value, length);
}

std::wstring wideText(lua_State* L, int index, const char* function) {
    return helper::utf8_to_wstring(text(L, index, function));
}

LuaContext::IAppInterface& appInterface(const app::ScriptState& state) {
    if (!state.appInterface) {
        throw std::runtime_error("The script has no application interface.");
    }
    return *state.appInterface;
}

zorgx::Graphics& graphics(const app::ScriptState& state) {
    // debugRender runs first, so the pointer is dereferenced only when it is set.
    debugRender(state);
    return *state.graphics;
}

bool isLiveViewTarget(const app::ScriptState& state) {
    // Both pointers are checked before the application is asked, so a state lacking either one
    // reads as not the live view.
    return state.graphics && state.appInterface &&
           state.appInterface->isLiveViewTarget(*state.graphics);
}

zorgx::Vec2<float> mapPoint(const app::ScriptState& state, float x, float y) {
    if (state.relativeCoordinates && isLiveViewTarget(state)) {
        return state.appInterface->windowPointFromDataPoint({x, y});
    }
    return {x, y};
}

void warnScript(const app::ScriptState& state, const std::string& line) {
    if (state.errors) {
        state.errors->hostWarning(line);
    } else {
        spdlog::warn("{}", line);
    }
}

void errorScript(const app::ScriptState& state, const std::string& line) {
    if (state.errors) {
        state.errors->hostError(line);
    } else {
        spdlog::error("{}", line);
    }
}

void pushUtf8(lua_State* L, const std::wstring& text) {
    const std::string bytes = helper::wstring_to_utf8(text);
    lua_pushlstring(L, bytes.data(), bytes.size());
}

int pushPoint(lua_State* L, zorgx::Vec2<float> point) {
    lua_pushnumber(L, point.x);
    lua_pushnumber(L, point.y);
    return 2;
}

} // namespace detail

} // namespace LuaApi
