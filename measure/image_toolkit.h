#pragma once

// The widget toolkit that holds the labels of a drawing into an image, kept for the graphics it
// was made over.

#include <memory>

namespace zorgx {
class Graphics;
class gui;
} // namespace zorgx

namespace Measure {

// A toolkit initialised over the graphics, for the labels of a drawing into a saved image or a
// recorded frame: the object labels and the scale bar's value. Never the live view's toolkit,
// which belongs to the GUI thread.
//
// The calling thread keeps the toolkit of the graphics it last drew into and hands it out again
// for that same graphics object; any other graphics (also one made where a freed one was) gets
// a new one. A toolkit is never handed to another thread. Labels made in it are disposed by the
// drawing that made them. Throws what initialising throws (a missing cursor image or default
// font); nothing is kept then.
std::shared_ptr<zorgx::gui> imageToolkit(zorgx::Graphics& graphics);

} // namespace Measure
