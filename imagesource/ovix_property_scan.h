#pragma once

// The scan of a camera element's properties into a source's property tree.

#include <gst/gst.h>

#include "imagesource/imagesource_base.h"

namespace zor_imagesource {

// Appends what `element` offers through the camera stack's property-provider interface to the
// source's items (new items are named after the property's category), then puts the elements
// of every item in order. An element without the interface, or without names, adds nothing.
void scan_ovix_properties(imagesource_base& source, GstElement* element);

} // namespace zor_imagesource
