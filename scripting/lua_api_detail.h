#pragma once

// What the host functions share beyond the public LuaApi header: the failure boundary, the
// lenient argument readers and the live-view tests. Only the host functions include it.

#include <exception>
#include <string>
#include <utility>

#include <lua.hpp>

#include "base/vec2.h"
#include "scripting/app_interface.h"
#include "scripting/lua_api.h"
#include "scripting/script_state.h"

namespace zorgx {
class Graphics;
}

namespace LuaApi::detail {

// Runs the body of a host function. A standard exception it throws becomes a host failure;
// Lua's own errors (raised by the Lua API the body calls) pass unchanged.
template <typename Body>
int guarded(lua_State* L, Body&& body) {
    std::string failure;
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    raiseHostFailure(L, failure);
}

// A number argument; missing or not a number reads as 0.
float number(lua_State* L, int index);
// An integer argument; missing, not a number or without an exact integer value reads as 0.
int integer(lua_State* L, int index);
// A text argument (a number is taken as its text). Anything else throws std::runtime_error
// naming the function and the argument.
std::string text(lua_State* L, int index, const char* function);
std::wstring wideText(lua_State* L, int index, const char* function);

// The application interface of the state; throws std::runtime_error when none is set.
LuaContext::IAppInterface& appInterface(const app::ScriptState& state);
// The Graphics of the running "onRender" (after debugRender).
zorgx::Graphics& graphics(const app::ScriptState& state);
// Whether the Graphics in use is the live view's.
bool isLiveViewTarget(const app::ScriptState& state);
// The point in target coordinates: with relative coordinates on the live view an image point
// is mapped to its window point; otherwise it stays.
zorgx::Vec2<float> mapPoint(const app::ScriptState& state, float x, float y);

// A host function's complaint about how the running script called it (an unknown or empty
// parameter name), at warning or error level: logged once per script and text, as the script's
// callback errors are (app::ScriptErrorLog).
void warnScript(const app::ScriptState& state, const std::string& line);
void errorScript(const app::ScriptState& state, const std::string& line);

void pushUtf8(lua_State* L, const std::wstring& text);
// Pushes x and y as two numbers; returns 2.
int pushPoint(lua_State* L, zorgx::Vec2<float> point);

} // namespace LuaApi::detail
