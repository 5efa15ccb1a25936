#pragma once
// Frames of the simulated source travel between threads through GStreamer: filled on the
// streaming thread, read by whoever pulls them, and their memory comes back for a later frame
// once the last reader drops it (a buffer pool, or GLib's slice allocator for small frames). GLib's
// locks and GStreamer's reference counts are invisible to ThreadSanitizer, so builds with it mark
// each frame's memory, named by its mapped address: taken over before it is filled or read,
// handed on after. Other builds compile the marks to nothing.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace ovix_sim {

inline void frame_taken_over([[maybe_unused]] void* data) noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(data);
#endif
}

inline void frame_handed_on([[maybe_unused]] void* data) noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(data);
#endif
}

} // namespace ovix_sim
