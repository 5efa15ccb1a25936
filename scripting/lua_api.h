#pragma once

// The host functions overlay scripts call (drawing, device, parameters, keys) and the helpers they
// share.

#include <string>
#include <vector>

#include <lua.hpp>

#include "zorgx/keys.h"

namespace app {
struct ScriptState;
}

// The host functions a script calls, each under the Lua global of its own name, and what they
// share. Each takes the script's Lua state and returns the number of values it pushed.
//
// A host function reads its arguments leniently (a missing number is 0, a number is accepted as
// a text). When it fails (drawing outside "onRender", a parameter declared twice with different
// kinds, a text that is not a text, ...) it raises a host failure: a Lua error that unwinds the
// script like any other, carrying the failure's text, which the script host reports as the
// failure of the callback (see app::LuaScript). Nothing but Lua's own errors leaves a host
// function.
namespace LuaApi {

// One host function with the name of its Lua global.
struct HostFunction {
    const char* name;
    lua_CFunction function;
};

// The 49 host functions in the order in which a script state gets them.
const std::vector<HostFunction>& hostFunctions();

// The state record bound to the script as the global "_ScriptState_". Throws
// std::runtime_error when the global holds no state (a script removed or replaced it).
app::ScriptState* getState(lua_State* L);

// Throws std::runtime_error "Drawing is only available in 'onRender'." unless the state is in
// drawing mode.
void debugRender(const app::ScriptState& state);

// Whether drawing calls draw: always on the live view; elsewhere while the scripts' overlay is
// switched on.
bool overlayEnabled(app::ScriptState& state);

// Pushes a new table holding the values at 1, 2, ...; returns 1.
int vectorToLua(lua_State* L, std::vector<float> values);

// Sets the global to the key's code.
void addGlobal(lua_State* L, const std::string& name, zorgx::Keys value);

// The 98 "KEY_..." globals.
void registerKeyConstants(lua_State* L);

// Host failures. A host function raises one for a failure of its own; runLuaFunction tells it
// apart from the script's own errors by this test.
[[noreturn]] void raiseHostFailure(lua_State* L, const std::string& message);
// True when the value at the index is a host failure; then message receives its text.
bool isHostFailure(lua_State* L, int index, std::string& message);

// Drawing.
int graphicsWidth(lua_State* L);
int graphicsHeight(lua_State* L);
int translate(lua_State* L);
int scale(lua_State* L);
int rotate(lua_State* L);
int pushMatrix(lua_State* L);
int popMatrix(lua_State* L);
int setAlpha(lua_State* L);
int setColor(lua_State* L);
int setFont(lua_State* L);
int setLineWidth(lua_State* L);
int lineWidth(lua_State* L);
int drawString(lua_State* L);
int drawRect(lua_State* L);
int drawFilledRect(lua_State* L);
int drawCircle(lua_State* L);
int drawLine(lua_State* L);
int textSize(lua_State* L);
int windowPointFromDataPoint(lua_State* L);
int dataPointFromWindowPoint(lua_State* L);
int EnabledRelativeCoordinates(lua_State* L);
int DisableRelativeCoordinates(lua_State* L);

// Script parameters.
int addIntParameter(lua_State* L);
int addColorParameter(lua_State* L);
int addFloatParameter(lua_State* L);
int addListParamater(lua_State* L);
int addBoolParameter(lua_State* L);
int getIntParameter(lua_State* L);
int getFloatParameter(lua_State* L);
int getListParameter(lua_State* L);
int getBoolParameter(lua_State* L);
int getColorParameter(lua_State* L);

// Device, live view, input, histogram, texts and the overlay switch.
int setOverlayEnabled(lua_State* L);
int getString(lua_State* L);
int mousePosition(lua_State* L);
int mouseDown(lua_State* L);
int KeyDown(lua_State* L);
int deviceName(lua_State* L);
int deviceSerial(lua_State* L);
int deviceVideoformat(lua_State* L);
int deviceVideoformatSize(lua_State* L);
int liveViewZoomFactor(lua_State* L);
int liveViewAngle(lua_State* L);
int liveViewVFlip(lua_State* L);
int liveViewHFlip(lua_State* L);
int getHistogramChannelRed(lua_State* L);
int getHistogramChannelGreen(lua_State* L);
int getHistogramChannelBlue(lua_State* L);
int getHistogramChannelGray(lua_State* L);

} // namespace LuaApi
