// Linked into every test executable: runs before main, so tests started by hand behave the same
// as under ctest. They find the build's own GStreamer plug-ins (the element and the camera-stack
// stand-in) and use a private registry, never the user's, the project's font set only, and no
// shader cache.
#include <cstdlib>

#include <unistd.h>

// AddressSanitizer builds take their defaults from sanitizer_defaults.cpp, linked in as well.

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer builds. The system's GLib and GStreamer are not instrumented: their own loads
// and stores are not seen, GLib's mutexes and conditions wait on futexes directly, and GStreamer's
// reference counts and lock-free queues are plain atomics in uninstrumented code. What the
// sanitizer does see of them is the allocator and string calls they make (malloc, free, memset,
// memcpy). So it takes every GStreamer object handed between threads (samples, events, messages,
// caps, pool threads' tasks, GLib's slice magazines) for a race between those calls.
//
// - race:libglib-2.0.so, race:libgstreamer-1.0.so: reports with a frame of these libraries in
//   one of the two accesses, that is GLib's and GStreamer's own bookkeeping on their objects.
//   Their inner functions have no symbols here, so they cannot be named one by one.
// - GStreamer's base classes (libgstbase) are deliberately not listed: every element and source
//   callback of ours (transform, create) runs below them, and those accesses stay checked.
//   Frame memory our code hands over through GStreamer is marked at the hand-off instead
//   (ovixvarnis::frame_acquired/frame_released, ovix_sim::frame_taken_over/frame_handed_on).
// - called_from_lib/mutex: what the in-process registry scan's system plug-ins (OpenNI2,
//   DirectFB) do with their own threads and mutexes; they are loaded, never used.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libglib-2.0.so\nrace:libgstreamer-1.0.so\n"
           "called_from_lib:libOpenNI2.so\ncalled_from_lib:libdirect-1.7.so\n"
           "mutex:libOpenNI2.so\nmutex:libdirect-1.7.so\n";
}
#endif

namespace {

const bool environment_set = [] {
    setenv("GST_PLUGIN_PATH",
           CALIQO_BUILD_DIR "/lib/gstreamer-1.0:" CALIQO_BUILD_DIR "/lib/camera_stack", 1);
    setenv("GST_REGISTRY", CALIQO_BUILD_DIR "/gst-registry.bin", 1);
    setenv("CALIQO_BUILD_DIR", CALIQO_BUILD_DIR, 1);
    setenv("CALIQO_SOURCE_DIR", CALIQO_SOURCE_DIR, 1);
    // Only the fonts the install script installs: the same text sizes on every machine.
    const char* fonts = CALIQO_BUILD_DIR "/tests/fonts.conf";
    if (access(fonts, R_OK) == 0) {
        setenv("FONTCONFIG_FILE", fonts, 1);
    }
    // Qt keeps compiled shaders in the cache folder it found at the first compile, which is
    // the temporary home of whichever test compiled first; later compiles in the same process
    // would recreate that folder after the test removed it.
    setenv("QT_DISABLE_SHADER_DISK_CACHE", "1", 1);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitized plug-in cannot be loaded by the (unsanitized) plug-in scanner process:
    // scan in the test process itself.
    setenv("GST_REGISTRY_FORK", "no", 1);
#endif
    return true;
}();

} // namespace
