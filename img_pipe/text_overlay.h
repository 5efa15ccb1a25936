#pragma once

// One line of 8 x 8 bitmap text drawn straight into an image buffer.

#include "img/img_type.h"
#include "img/pixel_types.h"

#include <cstdint>

namespace img_lib::overlay {

// 256 glyphs of 8 rows (code page 437 order).
extern const std::uint8_t g_font_data[2048];

// Draws text (length bytes, each a glyph index) at scale inside a one-pixel frame of the
// background colour; the box's top-left corner is at pos, a coordinate of -1 centres the box
// along that axis. The box is 1 + n * (8 * scale + 1) pixels wide and 8 * scale + 2 lines high
// and is clipped at the image's right and bottom edges. A colour with alpha 0 is not drawn.
// "BGR3", "BGR4" and "RGB6" images are addressed bottom-up, so the text stands upright in them.
// Formats without a pixel writer draw nothing; nothing is allocated.
void render_text(const img::img_descriptor& image, img::point pos, int scale, const char* text,
                 unsigned long length, img::pixel_type::R8G8B8A8 foreground,
                 img::pixel_type::R8G8B8A8 background);

} // namespace img_lib::overlay
