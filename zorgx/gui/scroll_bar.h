#pragma once

// VerticalScrollBar, the toolkit's vertical scroll bar with arrow boxes and a thumb.

#include <string>

#include "zorgx/gui/control.h"

namespace zorgx {

// A vertical scroll bar: an up-arrow box, a fixed-length thumb on the track and a down-arrow
// box, holding an integer value between a minimum and a maximum. Styles: "verticalScrollBar"
// with the sub-styles "fader" (thumb), "button" (arrow boxes) and "arrow" (chevrons).
class VerticalScrollBar : public Control {
public:
    VerticalScrollBar(gui& owner, int x, int y, int width, int height, const std::wstring& text,
                      std::shared_ptr<Control> parent);

    // Part codes of SetStates and of the mouse handling.
    static constexpr int part_up = 1;
    static constexpr int part_down = 2;
    static constexpr int part_track = 4;

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }
    // Clamped to the range (the minimum wins when it lies above the maximum); raises
    // value_changed whenever v differs from the value, also when clamping gives it back.
    void set_value(int v);
    // Lowers the minimum when needed and clamps the value into the new range.
    void set_maximum(int m);
    // The value the pointer's height of this update stands for; the current value while the
    // track has no length.
    int value_from_mouse(Vec2<int> origin) const;
    void SetStates(int code, const std::string& normal, const std::string& special);
    static void DrawArrowUp(Graphics& g, int x, int y);
    static void DrawArrowDown(Graphics& g, int x, int y);

    using Control::send_message;
    void send_message(Message& message) override;
    void render_control(Graphics& g) override;

    const std::string& up_state() const { return up_state_; }
    const std::string& down_state() const { return down_state_; }
    const std::string& thumb_state() const { return thumb_state_; }
    // The part under a message's mouse height.
    int part_at(int mouse_y) const;

    eventhandler<event_args> value_changed;

    static int _VerticalScrollBarCount;
    static constexpr int arrow_height = 18;
    static constexpr int thumb_length = 30;

private:
    int minimum_ = 0;
    int maximum_ = 10;
    int value_ = 5;
    std::shared_ptr<Style> thumb_style_;
    std::shared_ptr<Style> box_style_;
    std::shared_ptr<Style> chevron_style_;
    std::string up_state_ = "active";
    std::string down_state_ = "active";
    std::string thumb_state_ = "active";
    bool arrow_held_ = false;
    bool dragging_ = false;
};

} // namespace zorgx
