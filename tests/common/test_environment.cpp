// Linked into every test executable: runs before main, so tests started by hand behave the same
// as under ctest. They find the build's own GStreamer plug-ins (the element and the camera-stack
// stand-in) and use a private registry, never the user's.
#include <cstdlib>

namespace {

const bool environment_set = [] {
    setenv("GST_PLUGIN_PATH", CALIQO_BUILD_DIR "/lib/gstreamer-1.0:" CALIQO_BUILD_DIR "/lib/camera_stack", 1);
    setenv("GST_REGISTRY", CALIQO_BUILD_DIR "/gst-registry.bin", 1);
    setenv("CALIQO_BUILD_DIR", CALIQO_BUILD_DIR, 1);
    setenv("CALIQO_SOURCE_DIR", CALIQO_SOURCE_DIR, 1);
    return true;
}();

} // namespace
