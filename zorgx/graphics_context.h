#pragma once

// graphics_context: the target a Graphics draws into, with its size, mouse and key input and the
// window-system hooks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/pixel_format.h"
#include "base/vec2.h"
#include "zorgx/keys.h"

namespace zorgx {

// A display mode of a context (size and refresh rate). No context of the application offers
// any; the list exists for contexts that own a whole screen.
struct GfxMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The target a Graphics draws into, with its input: size, mouse snapshot and key state.
// A view makes its context, builds a Graphics over a driver and the context, feeds input events
// in during a frame and calls update_events() at the end of each frame.
class graphics_context : public IKeys {
public:
    ~graphics_context() override = default;

    // Raised by the context with the new width and height of its target. A Graphics built over
    // the context installs both callbacks.
    std::function<void(int, int)> resize_callback;
    // A second notification of the same form; no context of the application raises it.
    std::function<void(int, int)> aux_callback;

    // Window-system hooks; contexts over widgets or memory treat them as no-ops.
    virtual void initialize(int width, int height, bool fullscreen, bool vsync) = 0;
    virtual void terminate() = 0;
    // Ends one frame of input: every key-hit count and the wheel go back to 0, and mouse
    // events that no update took are dropped.
    virtual void update_events() = 0;
    virtual void swap_buffers(bool vsync) = 0;
    virtual bool is_valid() = 0;
    // The mouse of now: position, buttons and this frame's wheel.
    virtual MouseState get_mouse_state() = 0;
    // The mouse's state after each press, release and move since the last call, oldest first
    // (moves may be merged, see MouseEventQueue), for the toolkit to take each where it
    // happened. A context that records no events answers with none; the toolkit then works
    // from get_mouse_state alone.
    virtual std::vector<MouseState> take_mouse_events() { return {}; }
    virtual std::vector<GfxMode> get_gfx_modes() = 0;
    virtual void set_title(const std::string& title) = 0;
    virtual void set_window_pos(int x, int y) = 0;
    virtual void set_window_size(int width, int height) = 0;
    // Size of the target in device pixels.
    virtual int width() = 0;
    virtual int height() = 0;
    // Starts painting into caller memory; true when painting could start.
    virtual bool begin(std::uint8_t* data, unsigned width, unsigned height, unsigned bytesPerLine,
                       PixelFormat format, bool blueFirst) = 0;
    // Ends painting started by begin.
    virtual void end() = 0;
    // Key codes 0 to 511 (zorgx::Keys); codes outside that range are ignored.
    virtual void onKeyPress(int code) = 0;
    virtual void onKeyReleased(int code) = 0;
};

} // namespace zorgx
