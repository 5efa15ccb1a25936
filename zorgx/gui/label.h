#pragma once

// Label, a text in a styled frame, one line or several, which can size itself to its text and be
// dragged.

#include <atomic>

#include "zorgx/gui/control.h"

namespace zorgx {

// A text in a styled frame: one line (cut at its end when wider than the label) or several
// (wrapped to the width, or broken at line feeds), in one of nine alignments. It can size
// itself to its text and can be dragged with the mouse. The live view shows its zoom in a label
// and the measurement tools annotate objects with draggable labels.
class Label : public Control {
public:
    Label(gui& owner, int x, int y, int width, int height, const std::wstring& text,
          std::shared_ptr<Control> parent);

    using Control::send_message;
    void send_message(Message& message) override;
    // Frame and text; the paint events are not raised.
    void render_control(Graphics& g) override;

    bool dragging() const { return dragging_; }
    Vec2<int> drag_position() const { return drag_position_; }

    bool multiline = false;
    // With multiline: break only at line feeds instead of wrapping to the width.
    bool explicit_line_breaks = false;
    bool draggable = false;

    eventhandler<event_args> drag_move;
    eventhandler<event_args> drag_begin;
    eventhandler<event_args> drag_end;

    static std::atomic<int> _LabelCount;

private:
    void render_multiline(Graphics& g, ImageFont& font, bool enabled);
    void render_single_line(Graphics& g, ImageFont& font, float tw, float th, bool enabled);
    Rect text_rect() const;

    bool dragging_ = false;
    Vec2<int> drag_position_{};
};

} // namespace zorgx
