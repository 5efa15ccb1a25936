#pragma once

// Control, the base of every widget of the toolkit, with content alignment and anchors, and the
// event lists handlers attach to.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/vec2.h"
#include "zorgx/gui/gui.h"
#include "zorgx/gui/message.h"
#include "zorgx/gui/style.h"
#include "zorgx/rect.h"

namespace zorgx {

class Graphics;

// Where a control's text sits: a row (value / 3: bottom, middle, top) and a column (value % 3:
// centre, left, right).
enum class ContentAlignment : int {
    BottomCenter = 0,
    BottomLeft = 1,
    BottomRight = 2,
    MiddleCenter = 3,
    MiddleLeft = 4,
    MiddleRight = 5,
    TopCenter = 6,
    TopLeft = 7,
    TopRight = 8,
};

// Anchor bits: which edges of its parent a child keeps its distance to when the parent resizes.
enum Anchor : int {
    AnchorTop = 1,
    AnchorBottom = 2,
    AnchorLeft = 4,
    AnchorRight = 8,
};

// The base of every widget and a usable control of its own (the gui's root is a plain Control).
// A control has its place in the tree (parent, ordered children: the first is drawn first),
// its geometry in the parent's client coordinates, flags, text, style, a one-shot timer and the
// event lists that handlers attach to.
//
// Controls are only ever made by create_new, which sets the weak self-reference and attaches the
// control to its parent (the gui's root by default). Parent and children hold each other through
// shared pointers; dispose breaks that cycle.
class Control {
public:
    Control(gui& owner, int x, int y, int width, int height, const std::wstring& text,
            std::shared_ptr<Control> parent);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The control factory: constructs T, sets its self-reference, attaches it to the given
    // parent (or the gui's root) as the last child and runs initialize_component.
    template <typename T, typename... Args>
    static std::shared_ptr<T> create_new(gui& owner, Args&&... args);

    virtual void set_focus(bool focus);
    virtual void set_visible(bool visible) { visible_ = visible; }
    virtual void set_text(const std::wstring& text);
    virtual std::wstring text() const { return text_; }
    virtual void set_size(Vec2<int> size);
    virtual void render(Graphics& g, int x, int y);
    virtual void dispose();
    virtual void send_message(Message& message);
    virtual void dispatch(const Message& message);
    virtual void render_control(Graphics& g);
    virtual void initialize_component() {}
    virtual void render_children(Graphics& g, int x, int y);

    // Hands the message object itself to the virtual send_message; the target is kept alive
    // for the call.
    void send_message(Message&& message);

    // Tree.
    std::shared_ptr<Control> parent() const { return parent_; }
    std::list<std::shared_ptr<Control>> controls() const { return children_; }
    void set_parent(const std::shared_ptr<Control>& parent);
    std::shared_ptr<Control> top_level_control() const;
    std::shared_ptr<Control> self() const { return self_.lock(); }
    gui& owner() const { return owner_; }

    // Geometry.
    Vec2<int> position() const { return position_; }
    Vec2<float> positionF() const { return positionF_; }
    Vec2<int> size() const { return size_; }
    int width() const { return size_.x; }
    int height() const { return size_.y; }
    Rect clientrect() const { return clientrect_; }
    Rect bounds() const { return bounds_; }
    Rect renderbounds() const { return renderbounds_; }
    void set_position(Vec2<int> position);
    void set_position(int x, int y) { set_position(Vec2<int>{x, y}); }
    void set_positionF(Vec2<float> position);
    // The surface position of this control's client origin.
    Vec2<int> absolute_position() const;
    void set_anchor(int anchor) {
        anchor_ = anchor & (AnchorTop | AnchorBottom | AnchorLeft | AnchorRight);
    }
    int anchor() const { return anchor_; }
    // Recomputes bounds and client rectangle and, for an owned control, sends it Resize.
    void update_size();

    // Flags and data.
    bool visible() const { return visible_; }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    // True only when this control and every ancestor are enabled.
    bool enabled() const;
    bool own_enabled() const { return enabled_; }
    bool focus() const { return focus_; }
    void set_auto_size(bool auto_size) { auto_size_ = auto_size; }
    bool auto_size() const { return auto_size_; }
    void set_text_align(ContentAlignment align) { text_align_ = align; }
    ContentAlignment text_align() const { return text_align_; }
    void set_tag(void* tag) { tag_ = tag; }
    void* tag() const { return tag_; }
    void set_name(const std::wstring& name) { name_ = name; }
    std::wstring name() const { return name_; }
    bool text_changed() const { return text_changed_; }
    Vec2<float> text_size() const { return text_size_; }
    bool mouse_over() const { return mouse_over_; }
    void set_mouse_over(bool over) { mouse_over_ = over; }

    void set_style(std::shared_ptr<Style> style);
    std::shared_ptr<Style> style() const { return style_; }
    void load_style(const std::string& name);
    // Tells the gui that something needs drawing.
    void redraw();

    // One-shot time-out: a Timeout message once milliseconds have passed (checked by update).
    void set_timeout(int milliseconds);
    bool timeout_pending() const { return timer_active_; }
    // Runs due time-outs of this control and its subtree.
    void update();

    // The control at surface point (x, y); (ox, oy) is the surface position of this control's
    // parent's client origin. Invisible and disabled subtrees are skipped.
    std::shared_ptr<Control> pick(int x, int y, int ox, int oy) const;

    // Controls are made on the GUI thread and, for overlays burned into saved images and
    // recorded frames, on other threads (each in a toolkit instance of its own): the counters
    // and the list below are shared by all of them.
    static std::atomic<int> _ControlCount;
    // Every control ever made by create_new (nothing reads it; expired entries are dropped when
    // a new one is added). Guarded by a lock inside register_control.
    static std::vector<std::weak_ptr<Control>> _checkList;

    eventhandler<mouse_event_args> mouse_up;
    eventhandler<mouse_event_args> mouse_down;
    eventhandler<mouse_event_args> mouse_move;
    eventhandler<mouse_event_args> mouse_click;
    eventhandler<mouse_event_args> mouse_enter;
    eventhandler<mouse_event_args> mouse_leave;
    eventhandler<mouse_event_args> mouse_wheel;
    eventhandler<key_event_args> key_down;
    eventhandler<key_event_args> key_up;
    eventhandler<key_event_args> key_hit;
    eventhandler<event_args> got_focus;
    eventhandler<event_args> resized;
    eventhandler<event_args> lost_focus;
    eventhandler<event_args> timeout;
    eventhandler<paint_event_args> paint;
    eventhandler<paint_event_args> after_paint;

protected:
    // Moves without a layout (no update_size, no Resize): drags that follow the mouse.
    void shift_position(int dx, int dy);
    // The style's font, or the gui's default font when the style names none.
    ImageFont* text_font(const Style& style) const;
    // Sends the control a message of the type, aimed at itself.
    void notify(MessageType type);

    gui& owner_;
    Vec2<int> position_;
    Vec2<float> positionF_;
    Vec2<int> size_;
    Rect clientrect_{};
    Rect bounds_{};
    Rect renderbounds_{};
    std::wstring name_;
    std::wstring text_;
    bool text_changed_ = true;
    ContentAlignment text_align_ = ContentAlignment::MiddleCenter;
    int anchor_ = 0;
    Vec2<float> text_size_{};
    void* tag_ = nullptr;
    std::shared_ptr<Style> style_;
    bool focus_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool auto_size_ = true;
    std::weak_ptr<Control> self_;
    std::shared_ptr<Control> parent_;
    std::list<std::shared_ptr<Control>> children_;
    // This control's entry in its parent's children_, while it has one: leaving the parent
    // erases it there without a search, so a control with hundreds of thousands of siblings
    // (the labels of a large measurement) leaves as fast as an only child.
    std::list<std::shared_ptr<Control>>::iterator place_in_parent_{};
    bool listed_in_parent_ = false;
    std::int64_t timer_start_ = 0;
    std::int64_t timer_interval_ = 0;
    bool timer_active_ = false;
    bool mouse_over_ = false;

private:
    static void register_control(const std::shared_ptr<Control>& control);
};

template <typename T, typename... Args>
std::shared_ptr<T> Control::create_new(gui& owner, Args&&... args) {
    static_assert(std::is_base_of_v<Control, T>, "create_new makes controls");
    auto control = std::make_shared<T>(owner, std::forward<Args>(args)...);
    Control& base = *control;
    base.self_ = control;
    register_control(control);
    std::shared_ptr<Control> parent = std::move(base.parent_);
    base.parent_.reset();
    base.set_parent(parent ? parent : owner.get_root());
    base.initialize_component();
    return control;
}

} // namespace zorgx
