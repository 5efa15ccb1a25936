#pragma once

// Owning references to GLib and GStreamer objects: the reference is given back however the
// scope is left, so early exits need no unref chains.

#include <gst/gst.h>

#include <memory>

namespace zor_imagesource {

struct gobject_unref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
// One reference to a GObject (an element, a pad, a camera property).
template <class T>
using gobject_ref = std::unique_ptr<T, gobject_unref>;

struct caps_unref {
    void operator()(GstCaps* caps) const noexcept { gst_caps_unref(caps); }
};
using caps_ref = std::unique_ptr<GstCaps, caps_unref>;

} // namespace zor_imagesource
