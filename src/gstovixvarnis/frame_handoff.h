#pragma once
// Frame hand-off marks for ThreadSanitizer builds.
//
// Frame memory travels between threads through GStreamer: the element writes an output buffer on
// the streaming thread (and its workers), a sink hands it to a reader on another thread, and once
// the last reader drops it the buffer pool gives it back to the element for the next frame. That
// order is made by GLib's locks and GStreamer's atomic reference counts, which the sanitizer does
// not see (the system's GLib and GStreamer are not instrumented), so it would take every frame's
// writes and reads for races. Each side marks the frame's memory, named by its mapped data
// address: acquired where it takes the frame over, released where it is done with it. In builds
// without ThreadSanitizer the marks are empty.

#if defined(__SANITIZE_THREAD__)
#define OVIX_FRAME_HANDOFF_MARKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OVIX_FRAME_HANDOFF_MARKS 1
#endif
#endif

#if defined(OVIX_FRAME_HANDOFF_MARKS)
#include <sanitizer/tsan_interface.h>
#endif

namespace ovixvarnis {

// The frame at `data` is taken over: what its previous holder did to it happened before.
inline void frame_acquired([[maybe_unused]] const void* data) noexcept {
#if defined(OVIX_FRAME_HANDOFF_MARKS)
    __tsan_acquire(const_cast<void*>(data));
#endif
}

// The frame at `data` is handed on: what this thread did to it happens before its next holder.
inline void frame_released([[maybe_unused]] const void* data) noexcept {
#if defined(OVIX_FRAME_HANDOFF_MARKS)
    __tsan_release(const_cast<void*>(data));
#endif
}

} // namespace ovixvarnis
