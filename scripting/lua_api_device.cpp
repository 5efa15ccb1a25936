// Host functions that tell a script about its device, the live view, the mouse and keyboard,
// the histogram and the user interface's texts, and the switch that keeps the scripts' drawing
// off saved images and recorded frames. None of them needs "onRender".

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "app_core/histogram_counts.h"
#include "app_core/localization.h"
#include "scripting/lua_api_detail.h"
#include "zorgx/graphics.h"

namespace LuaApi {

using detail::appInterface;
using detail::guarded;

namespace {

// Clamps an image coordinate to 0 .. size - 1; a NaN coordinate gives the upper bound.
float clampToImage(float value, int size) {
    const auto upper = static_cast<float>(size - 1);
    if (std::isnan(value)) {
        return upper;
    }
    return std::min(std::max(0.0f, value), upper);
}

// One plane of the device's histogram as a table of 256 counts, darkest bin first; nothing when
// the device has none. Reading asks the frame path to keep the histogram up to date.
int pushHistogram(lua_State* L, app::IHistogramCounts::Channel channel) {
    return guarded(L, [L, channel] {
        app::IHistogramCounts* histogram = appInterface(*getState(L)).histogram();
        if (!histogram) {
            return 0;
        }
        const app::IHistogramCounts::Plane plane = histogram->latestCounts(channel);
        return vectorToLua(L, std::vector<float>(plane.begin(), plane.end()));
    });
}

template <std::wstring (LuaContext::IAppInterface::*Text)()>
int pushDeviceText(lua_State* L) {
    return guarded(L, [L] {
        detail::pushUtf8(L, (appInterface(*getState(L)).*Text)());
        return 1;
    });
}

} // namespace

int setOverlayEnabled(lua_State* L) {
    return guarded(L, [L] {
        getState(L)->overlayEnabled = lua_toboolean(L, 1) != 0;
        return 0;
    });
}

int getString(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        const std::string key = detail::text(L, 1, "getString");
        // A script's keys are its own: a miss is the script's fault and is told through its
        // record, once per key, and the program's own record of missing texts stays as it is.
        std::string failure;
        const std::wstring text = Localization::getString(key, failure);
        if (!failure.empty()) {
            detail::errorScript(
                state, fmt::format("Localization::getString failed: {} (key '{}')", failure, key));
        }
        detail::pushUtf8(L, text);
        return 1;
    });
}

int deviceName(lua_State* L) {
    return pushDeviceText<&LuaContext::IAppInterface::deviceName>(L);
}

int deviceSerial(lua_State* L) {
    return pushDeviceText<&LuaContext::IAppInterface::deviceSerial>(L);
}

int deviceVideoformat(lua_State* L) {
    return pushDeviceText<&LuaContext::IAppInterface::deviceVideoformat>(L);
}

int deviceVideoformatSize(lua_State* L) {
    return guarded(L, [L] {
        const zorgx::Vec2<int> size = appInterface(*getState(L)).deviceVideoformatSize();
        return detail::pushPoint(L, {static_cast<float>(size.x), static_cast<float>(size.y)});
    });
}

int liveViewZoomFactor(lua_State* L) {
    return guarded(L, [L] {
        lua_pushnumber(L, appInterface(*getState(L)).liveViewZoomFactor());
        return 1;
    });
}

int liveViewAngle(lua_State* L) {
    return guarded(L, [L] {
        lua_pushnumber(L, appInterface(*getState(L)).liveViewAngle());
        return 1;
    });
}

int liveViewVFlip(lua_State* L) {
    return guarded(L, [L] {
        lua_pushboolean(L, appInterface(*getState(L)).liveViewVFlip() ? 1 : 0);
        return 1;
    });
}

int liveViewHFlip(lua_State* L) {
    return guarded(L, [L] {
        lua_pushboolean(L, appInterface(*getState(L)).liveViewHFlip() ? 1 : 0);
        return 1;
    });
}

int mousePosition(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        LuaContext::IAppInterface& app = appInterface(state);
        const zorgx::Vec2<int> mouse = app.mousePosition();
        zorgx::Vec2<float> p{static_cast<float>(mouse.x), static_cast<float>(mouse.y)};
        if (state.relativeCoordinates && detail::isLiveViewTarget(state)) {
            // As an image point, inside the image.
            const zorgx::Vec2<int> size = app.deviceVideoformatSize();
            const zorgx::Vec2<float> image = app.dataPointFromWindowPoint(p);
            p = {clampToImage(image.x, size.x), clampToImage(image.y, size.y)};
        }
        return detail::pushPoint(L, p);
    });
}

int mouseDown(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        // Button 0 is the left button, every other number the right one. 0 means pressed.
        const int button = detail::integer(L, 1);
        const zorgx::MouseState mouse = appInterface(state).mouseState();
        const bool pressed = (button == 0 ? mouse.left : mouse.right) == 0;
        lua_pushnumber(L, pressed ? 1.0 : 0.0);
        return 1;
    });
}

int KeyDown(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        const int key = detail::integer(L, 1);
        // The keyboard is the one of the target being drawn; outside "onRender" no key is down.
        bool down = false;
        if (state.mode == app::ScriptState::drawing && state.graphics &&
            state.graphics->context()) {
            down = state.graphics->context()->keyDown(key);
        }
        lua_pushboolean(L, down ? 1 : 0);
        return 1;
    });
}

int getHistogramChannelRed(lua_State* L) {
    return pushHistogram(L, app::IHistogramCounts::red);
}

int getHistogramChannelGreen(lua_State* L) {
    return pushHistogram(L, app::IHistogramCounts::green);
}

int getHistogramChannelBlue(lua_State* L) {
    return pushHistogram(L, app::IHistogramCounts::blue);
}

int getHistogramChannelGray(lua_State* L) {
    return pushHistogram(L, app::IHistogramCounts::gray);
}

} // namespace LuaApi
