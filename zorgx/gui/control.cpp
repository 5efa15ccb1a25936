// Control, the base of every widget: the control tree, geometry, focus, text and style, the
// one-shot timer, hit testing, message dispatch to the event lists, and drawing of the tree.

#include "zorgx/gui/control.h"

#include <algorithm>
#include <mutex>

#include "zorgx/graphics.h"
#include "zorgx/utils.h"

namespace zorgx {

std::atomic<int> Control::_ControlCount{0};
std::vector<std::weak_ptr<Control>> Control::_checkList;

const event_args& event_args::empty() {
    static const event_args instance;
    return instance;
}

Control::Control(gui& owner, int x, int y, int width, int height, const std::wstring& text,
                 std::shared_ptr<Control> parent)
    : owner_(owner), position_{x, y},
      positionF_{static_cast<float>(x), static_cast<float>(y)}, size_{width, height},
      name_(L"Control" + std::to_wstring(_ControlCount++)), text_(text),
      style_(std::make_shared<Style>()), parent_(std::move(parent)) {
    // The control's self-reference is not yet set while it is being constructed, so this first
    // layout computes bounds and the client rectangle but sends no Resize message.
    update_size();
}

Control::~Control() = default;

void Control::register_control(const std::shared_ptr<Control>& control) {
    // The list only grows with live controls: expired entries are dropped whenever it has
    // doubled since the last sweep.
    static std::mutex list_mutex; // guards _checkList and sweep_at
    std::lock_guard lock(list_mutex);
    // The next sweep is due at twice the live count, but never below 1024. For example, a sweep at
    // 1024 entries that leaves 800 live sets the next one at 1600. If it leaves 300 live, the next
    // one stays at 1024.
    static std::size_t sweep_at = 1024;
    if (_checkList.size() >= sweep_at) {
        std::erase_if(_checkList, [](const auto& w) { return w.expired(); });
        sweep_at = std::max<std::size_t>(1024, _checkList.size() * 2);
    }
    _checkList.push_back(control);
}

void Control::send_message(Message&& message) {
    const std::shared_ptr<Control> keep = message.target;
    send_message(message);
}

void Control::notify(MessageType type) {
    send_message(Message(type, self_.lock()));
}

// Only set_parent adds a control to a parent's children, once, so the entry it remembers is the
// control's only one there.
void Control::set_parent(const std::shared_ptr<Control>& parent) {
    // Erasing the parent's entry can drop the last other owning reference to this control. `me`
    // keeps the object alive for the rest of the call.
    const std::shared_ptr<Control> me = self_.lock();
    if (parent_ && listed_in_parent_) {
        parent_->children_.erase(place_in_parent_);
    }
    listed_in_parent_ = false;
    parent_ = parent;
    // Before create_new has set the self-reference, nothing is inserted and the control stays
    // unlisted.
    if (parent_ && me) {
        place_in_parent_ = parent_->children_.insert(parent_->children_.end(), me);
        listed_in_parent_ = true;
    }
}

std::shared_ptr<Control> Control::top_level_control() const {
    // The walk starts at the parent. A control without a parent therefore yields null, not itself.
    // For any control in the tree, the result is the parentless ancestor at its top.
    std::shared_ptr<Control> current = parent_;
    while (current && current->parent_) {
        current = current->parent_;
    }
    return current;
}

void Control::dispose() {
    const std::shared_ptr<Control> me = self_.lock();
    set_parent(nullptr);
    // Each child's dispose erases that child from this list through set_parent. Iterating a copy
    // keeps the loop valid.
    const auto children = children_;
    for (const auto& child : children) {
        child->dispose();
    }
    if (me) {
        owner_.dispose_control(me);
    }
}

void Control::set_position(Vec2<int> position) {
    if (position == position_) {
        return;
    }
    position_ = position;
    positionF_ = {static_cast<float>(position.x), static_cast<float>(position.y)};
    update_size();
}

void Control::set_positionF(Vec2<float> position) {
    if (position.x == positionF_.x && position.y == positionF_.y) {
        return;
    }
    positionF_ = position;
    // A coordinate that is not a finite int stays where it was rather than becoming an
    // undefined conversion.
    auto to_int = [](float v, int old) {
        // NaN fails both comparisons, so it also keeps the old coordinate. Values in range
        // truncate toward zero: 3.7 becomes 3 and -2.5 becomes -2.
        if (!(v > -2147483520.0f && v < 2147483520.0f)) {
            return old;
        }
        return static_cast<int>(v);
    };
    position_ = {to_int(position.x, position_.x), to_int(position.y, position_.y)};
    update_size();
}

void Control::shift_position(int dx, int dy) {
    position_.x += dx;
    position_.y += dy;
    positionF_.x += static_cast<float>(dx);
    positionF_.y += static_cast<float>(dy);
}

Vec2<int> Control::absolute_position() const {
    Vec2<int> p{};
    for (const Control* c = this; c; c = c->parent_.get()) {
        // Each level adds its own client inset, this control's included. For example, a child at
        // (10,5) with client left 2 and top 3, under a root at (0,0) with no inset, gives (12,8).
        p.x += c->position_.x + c->clientrect_.left;
        p.y += c->position_.y + c->clientrect_.top;
    }
    return p;
}

void Control::update_size() {
    bounds_ = {position_.x, position_.y, position_.x + size_.x, position_.y + size_.y};
    clientrect_ = Style::inset(Rect{0, 0, size_.x, size_.y}, style_->content_offsets());
    if (!self_.expired()) {
        notify(MessageType::Resize);
    }
}

void Control::set_size(Vec2<int> s) {
    const Vec2<int> old = size_;
    size_ = s;
    update_size();
    // Anchors apply these deltas. Suppose the parent grows 20 wider. A child anchored Left|Right
    // grows 20 wider, and a child anchored Right only moves 20 to the right. A child anchored Left
    // only, or with no anchor, keeps its place and size.
    const int dw = s.x - old.x;
    const int dh = s.y - old.y;
    // The loop runs over a copy so that Resize handlers can change this control's children without
    // invalidating it.
    const auto children = children_;
    for (const auto& c : children) {
        Vec2<int> cp = c->position_;
        Vec2<int> cs = c->size_;
        const int a = c->anchor_;
        if ((a & AnchorTop) && (a & AnchorBottom)) {
            cs.y += dh;
        } else if (a & AnchorBottom) {
            cp.y += dh;
        }
        if ((a & AnchorLeft) && (a & AnchorRight)) {
            cs.x += dw;
        } else if (a & AnchorRight) {
            cp.x += dw;
        }
        if (!(cp == c->position_)) {
            c->position_ = cp;
            c->positionF_ = {static_cast<float>(cp.x), static_cast<float>(cp.y)};
            c->update_size();
        }
        // This is called even when the size is unchanged. Every child therefore re-runs its own
        // anchor layout, with zero deltas, and receives Resize.
        c->set_size(cs);
    }
}

bool Control::enabled() const {
    for (const Control* c = this; c; c = c->parent_.get()) {
        if (!c->enabled_) {
            return false;
        }
    }
    return true;
}

void Control::set_focus(bool focus) {
    focus_ = focus;
    if (focus) {
        const std::shared_ptr<Control> current = owner_.get_focus_ctrl();
        const std::shared_ptr<Control> me = self_.lock();
        // focus_ has already been set by then, but a control that already holds the focus gets no
        // second GotFocus.
        if (current == me) {
            return;
        }
        // The previous holder gets LostFocus before this control gets GotFocus.
        if (current) {
            current->set_focus(false);
        }
        // Re-attaching moves the control to the end of its parent's children. It is then drawn
        // last, over its siblings, and picked first, because pick walks the children in reverse.
        if (parent_) {
            const std::shared_ptr<Control> p = parent_;
            set_parent(nullptr);
            set_parent(p);
        }
        owner_.set_focus_ctrl(me);
        notify(MessageType::GotFocus);
    } else {
        // Losing the focus leaves the gui's focus control as it was. Only a new set_focus(true)
        // replaces it.
        notify(MessageType::LostFocus);
    }
}

void Control::set_text(const std::wstring& text) {
    text_ = text;
    // The flag is set even when the text is unchanged.
    text_changed_ = true;
}

void Control::set_style(std::shared_ptr<Style> style) {
    style_ = style ? std::move(style) : std::make_shared<Style>();
    update_size();
}

void Control::load_style(const std::string& name) {
    style_ = owner_.get_style(name);
    update_size();
}

void Control::redraw() {
    owner_.set_redraw(true);
}

ImageFont* Control::text_font(const Style& style) const {
    return style.font ? style.font : owner_.default_font();
}

// A second call restarts the timer with the new interval. With an interval of 0, the message fires
// on the next update.
void Control::set_timeout(int milliseconds) {
    timer_active_ = true;
    timer_interval_ = milliseconds;
    timer_start_ = millisecs();
}

void Control::update() {
    if (timer_active_ && millisecs() - timer_start_ >= timer_interval_) {
        timer_active_ = false;
        notify(MessageType::Timeout);
    }
    // Timeout handlers may add or remove children, so the loop runs over a copy.
    const auto children = children_;
    for (const auto& c : children) {
        c->update();
    }
}

std::shared_ptr<Control> Control::pick(int x, int y, int ox, int oy) const {
    if (!visible_ || !enabled_) {
        return nullptr;
    }
    const int left = ox + position_.x;
    const int top = oy + position_.y;
    // The test excludes the left and top edges and includes the right and bottom ones. A control
    // at left 10 with width 20 is hit for x from 11 to 30.
    if (!(left < x && x <= left + size_.x && top < y && y <= top + size_.y)) {
        return nullptr;
    }
    // Children are tried last to first, so the one drawn on top wins. Their origin is this
    // control's client origin.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (auto hit = (*it)->pick(x, y, left + clientrect_.left, top + clientrect_.top)) {
            return hit;
        }
    }
    return self_.lock();
}

void Control::send_message(Message& message) {
    // The message first travels down from the top of the tree to this control. Any ancestor can
    // set handled, and then the target does not dispatch it.
    if (parent_) {
        const std::shared_ptr<Control> p = parent_;
        p->send_message(message);
    }
    if (message.target.get() == this && !message.handled) {
        dispatch(message);
    }
    // Every send asks for a redraw, whether or not the message was handled.
    owner_.set_redraw(true);
}

void Control::dispatch(const Message& m) {
    const std::shared_ptr<Control> me = self_.lock();
    // Types outside 0 to 19 are dropped before the cast, so only these values reach the switch.
    if (!me || m.type < 0 || m.type > 19) {
        return;
    }
    const mouse_event_args mouse{m.mouse};
    const key_event_args key{m.key};
    const event_args& none = event_args::empty();
    switch (static_cast<MessageType>(m.type)) {
    case MessageType::MouseEnter:
        mouse_enter(me, mouse);
        break;
    case MessageType::MouseLeave:
        mouse_leave(me, mouse);
        break;
    case MessageType::MouseDown:
        mouse_down(me, mouse);
        break;
    case MessageType::MouseUp:
        mouse_up(me, mouse);
        break;
    case MessageType::MouseClick:
        mouse_click(me, mouse);
        break;
    case MessageType::MouseMove:
        mouse_move(me, mouse);
        break;
    case MessageType::GotFocus:
        got_focus(me, none);
        break;
    case MessageType::LostFocus:
        lost_focus(me, none);
        break;
    case MessageType::Resize:
        resized(me, none);
        break;
    case MessageType::WheelUp:
    case MessageType::WheelDown:
        mouse_wheel(me, mouse);
        break;
    case MessageType::Reserved12:
    case MessageType::Reserved16:
    case MessageType::Timeout:
        timeout(me, none);
        break;
    case MessageType::KeyDown:
        key_down(me, key);
        break;
    case MessageType::KeyUp:
        key_up(me, key);
        break;
    case MessageType::KeyHit:
        key_hit(me, key);
        break;
    case MessageType::Invoke:
        if (m.callback) {
            m.callback();
        }
        break;
    default:
        break;
    }
}

void Control::render(Graphics& g, int x, int y) {
    if (!visible_) {
        return;
    }
    const Rect saved = g.scissor();
    const Rect area = Rect::intersect(Rect{x, y, x + size_.x, y + size_.y}, saved);
    // A control whose visible area is empty is skipped entirely: it is not painted and its
    // children are not drawn.
    if (area.left == area.right || area.top == area.bottom) {
        return;
    }
    g.setScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    render_control(g);
    // The client area is clipped to the scissor left after painting, so children never draw
    // outside their parent.
    const Rect client = Rect::intersect(Rect{x + clientrect_.left, y + clientrect_.top,
                                             x + clientrect_.right, y + clientrect_.bottom},
                                        g.scissor());
    if (client.left != client.right && client.top != client.bottom) {
        g.setScissor(client.left, client.top, client.right - client.left,
                     client.bottom - client.top);
        g.pushTransform();
        g.translate(static_cast<float>(position_.x + clientrect_.left),
                    static_cast<float>(position_.y + clientrect_.top));
        render_children(g, x, y);
        g.popTransform();
    }
    // Restoring the caller's scissor keeps this control's clip from cutting off the siblings drawn
    // after it.
    g.setScissor(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top);
}

void Control::render_children(Graphics& g, int x, int y) {
    const auto children = children_;
    for (const auto& c : children) {
        // A child's surface position is this control's position, plus its client inset, plus the
        // child's own position.
        c->render(g, x + clientrect_.left + c->position_.x, y + clientrect_.top + c->position_.y);
    }
}

void Control::render_control(Graphics& g) {
    const std::shared_ptr<Control> me = self_.lock();
    const paint_event_args args{g};
    // after_paint handlers run after every paint handler, on the same graphics, so they draw over
    // the control's paint.
    paint(me, args);
    after_paint(me, args);
}

} // namespace zorgx
