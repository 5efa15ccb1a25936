#pragma once

// SplitContainer, two panels divided by a draggable Splitter, side by side or stacked.

#include "zorgx/gui/button.h"
#include "zorgx/gui/panel.h"

namespace zorgx {

// 1: panels side by side with an upright splitter; any other value: stacked.
enum class Orientation : int {
    Stacked = 0,
    SideBySide = 1,
};

class Splitter;

// Two panels separated by a draggable splitter, each at least its minimum size; resizing keeps
// the splitter at the same relative place. Style "splitContainer".
class SplitContainer : public Panel {
public:
    SplitContainer(gui& owner, int x, int y, int width, int height, Orientation orientation,
                   std::shared_ptr<Control> parent);

    void set_size(Vec2<int> size) override;
    void initialize_component() override;

    Orientation orientation() const { return orientation_; }
    void set_orientation(Orientation o);
    int panel1_min_size() const { return panel1_min_size_; }
    int panel2_min_size() const { return panel2_min_size_; }
    std::shared_ptr<Panel> panel1() const { return panel1_.lock(); }
    std::shared_ptr<Panel> panel2() const { return panel2_.lock(); }
    std::shared_ptr<Splitter> splitter() const { return splitter_.lock(); }
    // The splitter coordinate for this update's mouse, kept between the two minimum sizes (the
    // upper limit wins when the container is too small for both).
    int value_from_mouse(Vec2<int> grab_offset) const;
    void update_layout();

private:
    bool side_by_side() const { return orientation_ == Orientation::SideBySide; }
    int limit(int v, int length, int splitter_length) const;

    Orientation orientation_;
    std::weak_ptr<Panel> panel1_;
    std::weak_ptr<Panel> panel2_;
    std::weak_ptr<Splitter> splitter_;
    int panel1_min_size_ = 25;
    int panel2_min_size_ = 25;
};

// The bar between the two panels of a split container; a press starts a drag. Style "splitter".
class Splitter : public Button {
public:
    Splitter(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    using Control::send_message;
    void send_message(Message& message) override;

    bool dragging() const { return dragging_; }

private:
    bool dragging_ = false;
    Vec2<int> grab_offset_{};
};

} // namespace zorgx
