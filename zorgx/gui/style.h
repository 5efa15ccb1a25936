#pragma once

// Style, how a control looks: margin, border and padding rings, colours, font and state styles
// from the style sheet.

#include <map>
#include <memory>
#include <string>

#include "zorgx/color.h"
#include "zorgx/rect.h"

namespace zorgx {

class Graphics;
class ImageFont;

// How a control looks: three rings inside its bounds (margin left empty, border painted in
// borderColor, padding painted in backgroundColor), the content area inside them (skinColor),
// the text colour and font, and named state styles ("active", "hover", "down", ...).
//
// The rings are edge offsets, subtracted coordinate by coordinate from a rectangle {left, top,
// right, bottom}: an inset of n pixels on every side is {-n, -n, n, n}.
//
// Styles from the style sheet are shared by every control that loaded them: code that wants to
// change one for a single control changes a copy.
class Style {
public:
    std::map<std::string, std::shared_ptr<Style>> states;
    std::string name;
    // Opacity multiplier a control may hand to draw_frame; not part of the sheet, not copied.
    float alpha = 1.0f;
    Rect padding{};
    Rect border{};
    Rect margin{};
    Color borderColor{};
    Color backgroundColor{};
    Color skinColor{};
    Color textcolor{};
    // Not owned: fonts belong to the font cache of the Graphics that made them.
    ImageFont* font = nullptr;

    // A new style with this one's name followed by "_", the same rings, colours and font, alpha
    // 1, and a copy of every state.
    std::shared_ptr<Style> copy() const;
    // The state of that name; a state that does not exist yet is made as a copy of this style.
    std::shared_ptr<Style> get_state(const std::string& state_name);
    void set_state(const std::string& state_name, std::shared_ptr<Style> style);

    // Paints the rings and the content area inside bounds; opacity multiplies every colour's
    // alpha. Leaves colour and alpha of g at the last values it set.
    void draw_frame(Graphics& g, Rect bounds, float opacity) const;

    // outer shrunk by one ring of edge offsets.
    static constexpr Rect inset(Rect outer, Rect offsets) {
        return {outer.left - offsets.left, outer.top - offsets.top, outer.right - offsets.right,
                outer.bottom - offsets.bottom};
    }
    // Sum of margin, border and padding: the offsets from bounds to content.
    Rect content_offsets() const {
        return {margin.left + border.left + padding.left, margin.top + border.top + padding.top,
                margin.right + border.right + padding.right,
                margin.bottom + border.bottom + padding.bottom};
    }
};

} // namespace zorgx
