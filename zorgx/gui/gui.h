#pragma once

// gui, the widget toolkit's runtime for one drawing surface: root control, style sheet, default
// font, cursor and the per-frame message loop.

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/vec2.h"
#include "zorgx/color.h"
#include "zorgx/gui/message.h"
#include "zorgx/gui/style.h"
#include "zorgx/keys.h"
#include "zorgx/rect.h"

namespace zorgx {

class Control;
class Graphics;
class Image;
class ImageFont;
class graphics_context;

// The widget toolkit's runtime for one drawing surface: it owns the root control, the style
// sheet's tables, the cursor image and the default font, and once per frame turns the surface's
// mouse events (each where it happened) and key state into messages for the controls.
//
// Everything runs on the thread that paints the surface, except queue_message, which any thread
// may call.
class gui {
public:
    static constexpr const char* style_sheet_file = "windows10.json";
    static constexpr const char* cursor_file = "cursor.png";
    static constexpr const char* default_font_file = "arial.ttf";
    static constexpr unsigned default_font_size = 18;
    // Pixel size of a font a style names by its file.
    static constexpr unsigned style_font_size = 12;

    gui();
    ~gui();
    gui(const gui&) = delete;
    gui& operator=(const gui&) = delete;

    // Loads the cursor and the default font, builds the root and reads the style sheet. A
    // missing or broken sheet is logged and the toolkit goes on with default styles; a missing
    // cursor image or default font throws the loader's error.
    void initialize(Graphics& g);
    // Releases what initialize built: the controls under the root are disposed.
    void deinitialize();
    // Turns this frame's input into messages (the mouse events the context recorded in the
    // order they came, then the mouse, keys and wheel of now), delivers queued messages and runs
    // the controls' time-outs. Returns whether something may need drawing.
    bool update(Graphics& g);
    // Draws the control tree from the root.
    void render(Graphics& g);
    // Queues a message for the next update; callable from any thread.
    void queue_message(Message&& message);
    // Called by Control::dispose: forgets the control as hover, focus or pressed control.
    void dispose_control(const std::shared_ptr<Control>& control);

    bool initialized() const { return initialized_; }
    std::shared_ptr<Control> get_root() const { return root_; }
    std::shared_ptr<Control> get_focus_ctrl() const { return focus_; }
    // Replaces the focus control without sending any message.
    void set_focus_ctrl(std::shared_ptr<Control> control) { focus_ = std::move(control); }
    std::shared_ptr<Control> get_hover_ctrl() const { return hover_; }
    Graphics* graphics() const { return gfx_; }
    void set_mouse_enabled(bool enabled) { mouse_enabled_ = enabled; }
    bool mouse_enabled() const { return mouse_enabled_; }
    bool redraw() const { return redraw_; }
    void set_redraw(bool redraw) { redraw_ = redraw; }
    // The mouse state of the event being handled (in key and wheel messages and after an
    // update: the mouse of now); controls read it while they handle messages.
    const MouseState& mouse() const { return mouse_; }
    // Modal windows, the last one on top: while it is not empty, only the top window's subtree
    // receives mouse input.
    std::vector<std::shared_ptr<Control>>& modal_stack() { return modal_stack_; }
    // Takes every entry of the control off the modal stack.
    void remove_modal(const Control* control);
    const std::shared_ptr<Image>& cursor() const { return cursor_; }
    ImageFont* default_font() const { return default_font_; }

    // Style sheet look-ups. Unknown names are logged and answered with a default; they never
    // throw.
    std::shared_ptr<Style> get_style(const std::string& name);
    Color get_color(const std::string& name);
    ImageFont* get_font(const std::string& name);

    // Style sheet reading (used by initialize; public so the rules can be tested on their own).
    void read_style(const nlohmann::json& object, const std::shared_ptr<Style>& style);
    ImageFont* read_font(const std::string& text);
    // A colour name of the table, or hexadecimal bytes red, green, blue ("3f3f46"); anything
    // unreadable is opaque white.
    Color read_color(const std::string& text) const;
    static Rect read_rect(const std::vector<int>& values);
    // Reads a whole style sheet text into the tables. Throws the JSON library's errors.
    void read_style_sheet(const std::string& text);

private:
    // Makes the state the one being handled (at the origin while the mouse is disabled) and
    // returns the control under it.
    std::shared_ptr<Control> take_mouse_state(const MouseState& state);
    // The button and movement messages of the state being handled, which then is the last one.
    void mouse_events(const std::shared_ptr<Control>& hovered);
    // The mouse messages of the state being handled, then the keys and the wheel.
    void do_events(graphics_context& context, const std::shared_ptr<Control>& hovered);
    void send(const std::shared_ptr<Control>& receiver, Message& message);

    bool initialized_ = false;
    bool mouse_enabled_ = true;
    bool redraw_ = true;
    std::array<bool, key_code_count> key_states_{};
    Vec2<int> press_position_{};
    Vec2<int> last_mouse_position_{};
    std::array<std::shared_ptr<Control>, 3> pressed_{};
    std::array<bool, 3> button_down_{};
    MouseState mouse_{};
    std::shared_ptr<Control> hover_;
    std::shared_ptr<Control> focus_;
    std::vector<std::shared_ptr<Control>> modal_stack_;
    std::shared_ptr<Control> root_;
    Graphics* gfx_ = nullptr;
    std::map<std::string, Color> colors_;
    std::map<std::string, std::shared_ptr<Style>> styles_;
    std::map<std::string, ImageFont*> fonts_;
    ImageFont* default_font_ = nullptr;
    std::shared_ptr<Image> cursor_;
    // Guards message_queue_ only.
    std::mutex queue_mutex_;
    std::vector<Message> message_queue_;
};

} // namespace zorgx
