// SplitContainer: panel layout in either orientation, the splitter kept between both minimum
// sizes, and the splitter's dragging.

#include "zorgx/gui/split_container.h"

#include <algorithm>

#include "zorgx/gui/numeric.h"

namespace zorgx {

// Only the orientation is stored here; the panels and splitter are created in
// initialize_component.
SplitContainer::SplitContainer(gui& owner, int x, int y, int width, int height,
                               Orientation orientation, std::shared_ptr<Control> parent)
    : Panel(owner, x, y, width, height, L"", std::move(parent)), orientation_(orientation) {
    load_style("splitContainer");
}

void SplitContainer::initialize_component() {
    const int w = size_.x;
    const int h = size_.y;
    std::shared_ptr<Panel> p1, p2;
    std::shared_ptr<Splitter> s;
    if (side_by_side()) {
        // The splitter is 8 pixels wide, and each panel gets half minus 4. Example: width 200
        // gives panel 1 at 0..96, the splitter at 96..104 and panel 2 at 104..200.
        const int half = w / 2 - 4;
        p1 = Control::create_new<Panel>(owner_, 0, 0, half, h, L"Panel1", self());
        s = Control::create_new<Splitter>(owner_, half, 0, 8, h, self());
        p2 = Control::create_new<Panel>(owner_, half + 8, 0, half, h, L"Panel2", self());
        for (const std::shared_ptr<Control>& c :
             {std::shared_ptr<Control>(p1), std::shared_ptr<Control>(s),
              std::shared_ptr<Control>(p2)}) {
            // Side by side, the children anchor to top and bottom only; stacked, they anchor to
            // all four sides.
            c->set_anchor(AnchorTop | AnchorBottom);
        }
    } else {
        const int half = h / 2 - 4;
        p1 = Control::create_new<Panel>(owner_, 0, 0, w, half, L"Panel1", self());
        s = Control::create_new<Splitter>(owner_, 0, half, w, 8, self());
        p2 = Control::create_new<Panel>(owner_, 0, half + 8, w, half, L"Panel2", self());
        for (const std::shared_ptr<Control>& c :
             {std::shared_ptr<Control>(p1), std::shared_ptr<Control>(s),
              std::shared_ptr<Control>(p2)}) {
            c->set_anchor(AnchorTop | AnchorBottom | AnchorLeft | AnchorRight);
        }
    }
    // The container keeps only weak pointers, so every later use locks them and stops when one has
    // expired.
    panel1_ = p1;
    splitter_ = s;
    panel2_ = p2;
}

// The lower bound is applied first and the upper bound last, so the upper bound decides. Example:
// length 40 and splitter 8 give an upper bound of 40 - 8 - 25 = 7, so any v becomes at most 7.
int SplitContainer::limit(int v, int length, int splitter_length) const {
    v = std::max(v, panel1_min_size_);
    return std::min(v, length - splitter_length - panel2_min_size_);
}

// Reads the owner's current mouse, not the message's coordinates. Subtracting the grab offset
// keeps the grabbed point of the splitter under the pointer. Without a splitter it returns 0.
int SplitContainer::value_from_mouse(Vec2<int> grab) const {
    const auto s = splitter_.lock();
    if (!s) {
        return 0;
    }
    const MouseState& m = owner_.mouse();
    const Vec2<int> a = absolute_position();
    if (side_by_side()) {
        return limit(m.x - a.x - grab.x, size_.x, s->width());
    }
    return limit(m.y - a.y - grab.y, size_.y, s->height());
}

// Stretches the splitter across the container, sizes panel 1 up to the splitter and places panel 2
// after it up to the far edge. Example: width 200, splitter at x 120 and 8 wide give panel 1 a
// width of 120 and panel 2 a width of 72 at x 128.
void SplitContainer::update_layout() {
    const auto s = splitter_.lock();
    const auto p1 = panel1_.lock();
    const auto p2 = panel2_.lock();
    if (!s || !p1 || !p2) {
        return;
    }
    const int w = size_.x;
    const int h = size_.y;
    const Vec2<int> sp = s->position();
    if (side_by_side()) {
        s->set_size({s->width(), h});
        p1->set_size({sp.x, h});
        p2->set_position(sp.x + s->width(), 0);
        p2->set_size({w - sp.x - s->width(), h});
    } else {
        s->set_size({w, s->height()});
        p1->set_size({w, sp.y});
        p2->set_position(0, sp.y + s->height());
        p2->set_size({w, h - sp.y - s->height()});
    }
}

// The new size is stored before the splitter moves, so the limits and update_layout see the new
// length.
void SplitContainer::set_size(Vec2<int> size) {
    const auto s = splitter_.lock();
    const Vec2<int> old = size_;
    size_ = size;
    update_size();
    if (s) {
        const Vec2<int> sp = s->position();
        if (side_by_side()) {
            // An old width of 0 has no proportion to keep: the splitter keeps its place within
            // the limits.
            int x = sp.x;
            if (old.x != 0) {
                // Keeps the relative place. Example: splitter at 100 of an old width 200, new
                // width 300, gives 150.
                x = gui_numeric::truncate_to_int(static_cast<float>(sp.x) /
                                                 static_cast<float>(old.x) *
                                                 static_cast<float>(size.x))
                        .value_or(sp.x);
            }
            // The scaled place is limited afterwards, so a shrink never pushes a panel below its
            // minimum unless the container is too small for both.
            s->set_position(limit(x, size.x, s->width()), 0);
        } else {
            int y = sp.y;
            if (old.y != 0) {
                y = gui_numeric::truncate_to_int(static_cast<float>(sp.y) /
                                                 static_cast<float>(old.y) *
                                                 static_cast<float>(size.y))
                        .value_or(sp.y);
            }
            s->set_position(0, limit(y, size.y, s->height()));
        }
    }
    update_layout();
}

void SplitContainer::set_orientation(Orientation o) {
    // Only the layout is redone with the current splitter position; the anchors and sizes from
    // initialize_component are not rebuilt.
    orientation_ = o;
    update_layout();
}

Splitter::Splitter(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent)
    : Button(owner, x, y, width, height, L"", std::move(parent)) {
    load_style("splitter");
}

void Splitter::send_message(Message& m) {
    // Button handling runs first. A message that is not aimed at this splitter, or that the button
    // marked handled, stops here.
    Button::send_message(m);
    if (m.target.get() != this || m.handled) {
        return;
    }
    if (!dragging_) {
        if (m.is(MessageType::MouseDown)) {
            dragging_ = true;
            const Vec2<int> a = absolute_position();
            // The press point is stored relative to the splitter's own absolute position.
            grab_offset_ = {m.mouse.x - a.x, m.mouse.y - a.y};
        } else if (m.is(MessageType::MouseUp)) {
            dragging_ = false;
        }
    } else if (m.is(MessageType::MouseUp)) {
        dragging_ = false;
    } else if (m.is(MessageType::MouseMove)) {
        // Only a SplitContainer parent is moved; under any other parent a drag changes nothing.
        if (const auto container = std::dynamic_pointer_cast<SplitContainer>(parent_)) {
            const int v = container->value_from_mouse(grab_offset_);
            if (container->orientation() == Orientation::SideBySide) {
                // Only the coordinate along the split moves; the other keeps its current value.
                set_position(v, position_.y);
            } else {
                set_position(position_.x, v);
            }
            container->update_layout();
        }
    }
    // Leaving with left at 1 ends a drag, whatever message path ran above.
    if (m.is(MessageType::MouseLeave) && m.mouse.left == 1) {
        dragging_ = false;
    }
}

} // namespace zorgx
