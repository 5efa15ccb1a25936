#pragma once

// The element's own pool of output frames: it hands out the frame released last first, so a
// frame that comes straight back (a sink that drops or copies it) is written again while its
// lines are still in the processor's cache; frames held downstream (a live view) rotate as
// before. With a limit on the number of buffers it behaves as GStreamer's stock pool.

#include <gst/gst.h>

namespace ovixvarnis {

// A new, inactive pool (one reference, the caller's). Configure and activate it as any
// GstBufferPool.
GstBufferPool* recent_first_pool_new();

} // namespace ovixvarnis
