// Host functions that draw: drawing state, the transform and its stack, the target size,
// shapes, text and relative coordinates. All but the coordinate functions work only inside
// "onRender"; the shapes and drawString draw nothing on saved images and recorded frames while
// the scripts' overlay is switched off.

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "scripting/lua_api_detail.h"
#include "zorgx/font.h"
#include "zorgx/graphics.h"

namespace LuaApi {

using detail::guarded;
using detail::mapPoint;
using detail::number;

namespace {

// More segments than this make no visible difference on any target; the bound keeps a huge or
// infinite circle from drawing for ever.
constexpr int max_circle_segments = 8192;
constexpr float two_pi = 6.283185f;

// A box given by a corner and a size. With relative coordinates both corners are mapped (on the
// live view) and the size is at least 1 (a NaN size gives 1); without them the box stays as
// given, negative sizes included.
struct Box {
    float x, y, w, h;
};

Box targetBox(const app::ScriptState& state, float x, float y, float w, float h) {
    if (!state.relativeCoordinates) {
        return {x, y, w, h};
    }
    const zorgx::Vec2<float> p1 = mapPoint(state, x, y);
    const zorgx::Vec2<float> p2 = mapPoint(state, x + w, y + h);
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    return {p1.x, p1.y, dx > 1.0f ? dx : 1.0f, dy > 1.0f ? dy : 1.0f};
}

// The size of the target as scripts see it: the scissor in target pixels, or with relative
// coordinates the image as the view turns it.
int targetSize(const app::ScriptState& state, bool width) {
    if (!state.relativeCoordinates) {
        const zorgx::Rect s = detail::graphics(state).scissor();
        return width ? s.right - s.left : s.bottom - s.top;
    }
    LuaContext::IAppInterface& app = detail::appInterface(state);
    const zorgx::Vec2<int> size = app.deviceVideoformatSize();
    const int angle = app.liveViewAngle();
    const bool upright = angle == 0 || angle == 180;
    return width == upright ? size.x : size.y;
}

int segmentCount(float rx, float ry) {
    const float sum = std::fabs(rx) + std::fabs(ry);
    int n = 12; // also for a NaN radius
    if (sum >= static_cast<float>(max_circle_segments)) {
        n = max_circle_segments;
    } else if (sum > 12.0f) {
        n = static_cast<int>(sum);
    }
    return n & ~3;
}

int pushTargetSize(lua_State* L, bool width) {
    return guarded(L, [L, width] {
        const app::ScriptState& state = *getState(L);
        debugRender(state);
        lua_pushinteger(L, targetSize(state, width));
        return 1;
    });
}

// A change of the drawing state or the transform of the running "onRender".
template <typename Change>
int onGraphics(lua_State* L, Change&& change) {
    return guarded(L, [&] {
        change(detail::graphics(*getState(L)));
        return 0;
    });
}

// A drawing call: the onRender check, then the overlay rule, then the drawing, which reads its
// arguments only when it draws.
template <typename Draw>
int drawing(lua_State* L, Draw&& draw) {
    return guarded(L, [&] {
        app::ScriptState& state = *getState(L);
        zorgx::Graphics& g = detail::graphics(state);
        if (overlayEnabled(state)) {
            draw(state, g);
        }
        return 0;
    });
}

} // namespace

int graphicsWidth(lua_State* L) {
    return pushTargetSize(L, true);
}

int graphicsHeight(lua_State* L) {
    return pushTargetSize(L, false);
}

int translate(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        zorgx::Graphics& g = detail::graphics(state);
        const zorgx::Vec2<float> d = mapPoint(state, number(L, 1), number(L, 2));
        g.translate(d.x, d.y);
        return 0;
    });
}

int scale(lua_State* L) {
    return onGraphics(L, [L](zorgx::Graphics& g) { g.scale(number(L, 1), number(L, 2)); });
}

int rotate(lua_State* L) {
    return onGraphics(L, [L](zorgx::Graphics& g) { g.rotate(number(L, 1)); });
}

int pushMatrix(lua_State* L) {
    return onGraphics(L, [L](zorgx::Graphics& g) { g.pushTransform(); });
}

int popMatrix(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        zorgx::Graphics& g = detail::graphics(state);
        // Only the script's own saved transforms are restored; with none left the script gets
        // the transform it started with, and the caller's saved transforms stay untouched.
        if (g.transformDepth() > state.transformBase) {
            g.popTransform();
        } else {
            g.resetTransform();
        }
        return 0;
    });
}

int setAlpha(lua_State* L) {
    return onGraphics(L, [L](zorgx::Graphics& g) { g.setAlpha(number(L, 1)); });
}

int setColor(lua_State* L) {
    return onGraphics(
        L, [L](zorgx::Graphics& g) { g.setColor(number(L, 1), number(L, 2), number(L, 3)); });
}

int setLineWidth(lua_State* L) {
    return onGraphics(L, [L](zorgx::Graphics& g) { g.setLineWidth(number(L, 1)); });
}

int lineWidth(lua_State* L) {
    return guarded(L, [L] {
        lua_pushnumber(L, detail::graphics(*getState(L)).lineWidth());
        return 1;
    });
}

int setFont(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        zorgx::Graphics& g = detail::graphics(state);
        const std::string file = detail::text(L, 1, "setFont");
        // The size is truncated to whole pixels. A size below 1 (or not a number) names no
        // usable font and keeps the current one instead of wrapping round to a huge one.
        double size = std::trunc(lua_tonumberx(L, 2, nullptr));
        if (!(size >= 1.0)) {
            return 0;
        }
        // Every size is drawn and measured as asked, up to the largest one FreeType makes,
        // far beyond any frame or texture; beyond it the text is drawn at it, which is told
        // once.
        constexpr unsigned largest = zorgx::ImageFont::max_pixel_size;
        if (size > largest) {
            detail::warnScript(
                state,
                fmt::format("setFont: sizes above {0} pixels are drawn at {0} pixels.", largest));
            size = largest;
        }
        // A script may ask for a new file or size at every frame: the Graphics keeps only the
        // last few such fonts, up to the bytes of their glyph images, and a file that cannot be
        // loaded is told through the script's record, once.
        std::string failure;
        zorgx::ImageFont* font = g.createTransientFont(file, static_cast<unsigned>(size), failure);
        if (!failure.empty()) {
            detail::errorScript(state, failure);
        }
        if (font) {
            g.setFont(font);
        }
        return 0;
    });
}

int drawString(lua_State* L) {
    return drawing(L, [L](const app::ScriptState& state, zorgx::Graphics& g) {
        const std::wstring text = detail::wideText(L, 1, "drawString");
        const zorgx::Vec2<float> p = mapPoint(state, number(L, 2), number(L, 3));
        g.drawString(text, p.x, p.y);
    });
}

int textSize(lua_State* L) {
    return guarded(L, [L] {
        zorgx::Graphics& g = detail::graphics(*getState(L));
        const std::wstring text = detail::wideText(L, 1, "textSize");
        // Without a font of its own the script measures nothing: 0 by 0.
        zorgx::Vec2<float> size{};
        if (zorgx::ImageFont* font = g.getFont()) {
            size = font->measureText(g.driver().get(), text);
        }
        return detail::pushPoint(L, size);
    });
}

int drawLine(lua_State* L) {
    return drawing(L, [L](const app::ScriptState& state, zorgx::Graphics& g) {
        const float x1 = number(L, 1);
        const float y1 = number(L, 2);
        const float x2 = number(L, 3);
        const float y2 = number(L, 4);
        const zorgx::Vec2<float> p1 = mapPoint(state, x1, y1);
        const zorgx::Vec2<float> p2 = mapPoint(state, x2, y2);
        g.drawLine(p1.x, p1.y, p2.x, p2.y);
    });
}

int drawFilledRect(lua_State* L) {
    return drawing(L, [L](const app::ScriptState& state, zorgx::Graphics& g) {
        const Box b = targetBox(state, number(L, 1), number(L, 2), number(L, 3), number(L, 4));
        g.drawRectangle(b.x, b.y, b.w, b.h);
    });
}

int drawRect(lua_State* L) {
    return drawing(L, [L](const app::ScriptState& state, zorgx::Graphics& g) {
        // The outline is four bars of the line width, in target units, inside the box.
        const float lw = g.lineWidth();
        const Box b = targetBox(state, number(L, 1), number(L, 2), number(L, 3), number(L, 4));
        g.drawRectangle(b.x, b.y, b.w, lw);
        g.drawRectangle(b.x, b.y + b.h - lw, b.w, lw);
        g.drawRectangle(b.x, b.y, lw, b.h);
        g.drawRectangle(b.x + b.w - lw, b.y, lw, b.h);
    });
}

int drawCircle(lua_State* L) {
    return drawing(L, [L](const app::ScriptState& state, zorgx::Graphics& g) {
        // The circle through the corners of the box, drawn as a polygon of line segments.
        const Box b = targetBox(state, number(L, 1), number(L, 2), number(L, 3), number(L, 4));
        const float r = std::sqrt(b.w * b.w + b.h * b.h) / 2.0f;
        const float cx = b.x + b.w / 2.0f;
        const float cy = b.y + b.h / 2.0f;
        const float left = cx - r;
        const float top = cy - r;
        const float rx = ((cx + r) - left) / 2.0f;
        const float ry = ((cy + r) - top) / 2.0f;
        const float mx = left + rx;
        const float my = top + ry;
        const int n = segmentCount(rx, ry);
        for (int i = 0; i < n; ++i) {
            // Counter-clockwise on screen from the right-hand point; the first segment is
            // centred on angle 0.
            const float a0 = (static_cast<float>(i) - 0.5f) * two_pi / static_cast<float>(n);
            const float a1 = (static_cast<float>(i) + 0.5f) * two_pi / static_cast<float>(n);
            g.drawLine(mx + rx * std::cos(a0), my - ry * std::sin(a0), mx + rx * std::cos(a1),
                       my - ry * std::sin(a1));
        }
    });
}

int windowPointFromDataPoint(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        zorgx::Vec2<float> p{number(L, 1), number(L, 2)};
        if (detail::isLiveViewTarget(state)) {
            p = state.appInterface->windowPointFromDataPoint(p);
        }
        return detail::pushPoint(L, p);
    });
}

int dataPointFromWindowPoint(lua_State* L) {
    return guarded(L, [L] {
        const app::ScriptState& state = *getState(L);
        const zorgx::Vec2<float> p =
            detail::appInterface(state).dataPointFromWindowPoint({number(L, 1), number(L, 2)});
        lua_pushnumber(L, p.x);
        lua_pushnumber(L, p.y);
        return 2;
    });
}

int EnabledRelativeCoordinates(lua_State* L) {
    return guarded(L, [L] {
        getState(L)->relativeCoordinates = true;
        return 0;
    });
}

int DisableRelativeCoordinates(lua_State* L) {
    return guarded(L, [L] {
        getState(L)->relativeCoordinates = false;
        return 0;
    });
}

} // namespace LuaApi
