// The table of host functions a script state gets, each under the name of its Lua global.

#include "scripting/lua_api.h"

namespace LuaApi {

// Returns the single table that every caller shares. The reference stays valid for the whole run
// because the vector is a function-local static. Each name is the exact Lua global a script calls,
// so renaming an entry renames the script-facing function while the C++ function stays the same.
// The header's count of 49 has to follow any entry that is added or removed.
const std::vector<HostFunction>& hostFunctions() {
    // Built on the first call only, with the thread-safe initialisation C++ gives function-local
    // statics. Being const, it never changes afterwards, so every script state gets the same names
    // and functions in the same order.
    static const std::vector<HostFunction> functions{
        {"setOverlayEnabled", &setOverlayEnabled},
        {"graphicsWidth", &graphicsWidth},
        {"graphicsHeight", &graphicsHeight},
        {"translate", &translate},
        {"scale", &scale},
        {"rotate", &rotate},
        {"pushMatrix", &pushMatrix},
        {"popMatrix", &popMatrix},
        {"setAlpha", &setAlpha},
        {"setColor", &setColor},
        {"setFont", &setFont},
        {"setLineWidth", &setLineWidth},
        {"lineWidth", &lineWidth},
        {"getString", &getString},
        {"drawString", &drawString},
        {"drawRect", &drawRect},
        {"drawFilledRect", &drawFilledRect},
        {"drawCircle", &drawCircle},
        {"drawLine", &drawLine},
        {"textSize", &textSize},
        {"windowPointFromDataPoint", &windowPointFromDataPoint},
        {"dataPointFromWindowPoint", &dataPointFromWindowPoint},
        {"EnabledRelativeCoordinates", &EnabledRelativeCoordinates},
        {"DisableRelativeCoordinates", &DisableRelativeCoordinates},
        {"mousePosition", &mousePosition},
        {"mouseDown", &mouseDown},
        {"KeyDown", &KeyDown},
        {"deviceName", &deviceName},
        {"deviceSerial", &deviceSerial},
        {"deviceVideoformat", &deviceVideoformat},
        {"deviceVideoformatSize", &deviceVideoformatSize},
        {"liveViewZoomFactor", &liveViewZoomFactor},
        {"liveViewAngle", &liveViewAngle},
        {"liveViewVFlip", &liveViewVFlip},
        {"liveViewHFlip", &liveViewHFlip},
        {"addIntParameter", &addIntParameter},
        {"addColorParameter", &addColorParameter},
        {"addFloatParameter", &addFloatParameter},
        {"addListParamater", &addListParamater},
        {"addBoolParameter", &addBoolParameter},
        {"getIntParameter", &getIntParameter},
        {"getFloatParameter", &getFloatParameter},
        {"getListParameter", &getListParameter},
        {"getBoolParameter", &getBoolParameter},
        {"getColorParameter", &getColorParameter},
        {"getHistogramChannelRed", &getHistogramChannelRed},
        {"getHistogramChannelGreen", &getHistogramChannelGreen},
        {"getHistogramChannelBlue", &getHistogramChannelBlue},
        {"getHistogramChannelGray", &getHistogramChannelGray},
    };
    // Hands out a reference, not a copy, so callers walking the table for each new script state
    // pay nothing per call.
    return functions;
}

} // namespace LuaApi
