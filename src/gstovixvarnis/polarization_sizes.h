#pragma once

// Frame sizes of polarization cameras in caps. A polarization camera's picture has one pixel per
// whole 2x2 cell of its frame: half the camera's width and height, rounded down, so that a frame
// of an odd size gives the cells of its even core, and a picture size k comes from frames of 2k
// and of 2k + 1 pixels.

#include "img/fourcc.h"

#include <gst/gst.h>

#include <cstddef>
#include <map>

namespace gst_helper {

// Halves "width" and "height" of a structure copied from a polarization camera's caps to the
// picture's: fixed sizes, ranges (with their step) and lists of either. Halved sizes are rounded
// down and sizes below 1 are left out of a range or list; a range whose step is odd and above 1
// gives the range of step 1 that holds its values. False, with the structure unusable, when no
// size is left.
bool halve_polarization_size(GstStructure* partner);

// The caps towards a polarization camera for the picture caps of the source pad: the camera's
// structures hold exactly the frame sizes whose halves the picture caps take, as far as GStreamer
// can say them. GStreamer compares and subtracts values of a list one by one, and a list that
// holds a range breaks it (lists no longer meet lists of the same sizes, and subtracting ranges of
// different steps aborts the process), so each field holds one size, one range or a list of single
// sizes; sizes that need several such values get a structure for each, and the structures of a
// picture structure are the combinations of its widths and heights.
//
// With a filter (the camera's caps, which a source fixates the answer within) the answer holds no
// size whose half the picture caps refuse: the picture sizes are first narrowed to the halves of
// the filter's sizes, and what cannot be said exactly is left out (the odd frames of a stepped
// range of more than 16 sizes, ranges beyond three a field, combinations beyond the bound of
// structures). Without a filter (a link check, or what upstream is asked with) such sizes are
// held by a range of step 1 over them instead, a few sizes more than exact, so that every camera
// that can link does.
class polarization_camera_caps {
public:
    // `filter` (borrowed; null for none) must outlive this object.
    explicit polarization_camera_caps(const GstCaps* filter) noexcept : filter_(filter) {}

    // Appends to `result` the structures of camera format `camera_format` for `partner`, a
    // structure of the source pad's caps already renamed to that format, which it takes. Nothing
    // is appended when no frame size is left (none fits in 2147483647 pixels, or none lies within
    // the filter).
    void append(GstCaps* result, GstStructure* partner, img::fourcc camera_format);

private:
    const GstCaps* filter_;
    // Structures appended so far for picture structures of several widths or heights.
    std::map<img::fourcc, std::size_t> structures_;
};

} // namespace gst_helper
