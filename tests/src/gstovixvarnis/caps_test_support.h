#pragma once

// Helpers of the caps negotiation tests: peer pads that answer caps queries with given caps, the
// element between such pads, the size a source settles on and the shapes of values GStreamer can
// compare.

#include <gst/gst.h>

#include "caps_answering_pad.h"

#include <string>
#include <utility>

namespace element_test {

// A camera pad and a display pad linked to an element's pads without a caps check, each
// answering caps queries with the caps last given to it (borrowed).
struct pads_around_element {
    explicit pads_around_element(GstElement* element);
    ~pads_around_element();
    pads_around_element(const pads_around_element&) = delete;
    pads_around_element& operator=(const pads_around_element&) = delete;

    void offer(GstCaps* camera_caps, GstCaps* display_caps);

    GstPad* camera;
    GstPad* display;
    GstPad* sink;
    GstPad* src;
    bool linked = false;
};

// The size the first structure of caps settles on, as a source fixates what its peer takes
// (gst_caps_fixate); {0, 0} for empty caps.
std::pair<int, int> settled_size(const GstCaps* caps);

// The size a source that prefers `target` for width and height takes of a structure.
std::pair<int, int> size_nearest(const GstStructure* structure, int target);

// The text of the structure, or of the first structure of caps, with a field holding a list that
// holds anything but single values (a range or a list), which GStreamer 1.22 cannot compare;
// empty when there is none.
std::string list_holding_a_range(const GstStructure* structure);
std::string list_holding_a_range(const GstCaps* caps);

} // namespace element_test
