#pragma once

// The whole program in a benchmark: run from the build tree (its GStreamer plug-ins, camera
// stand-in and data folder) with Mesa's software OpenGL under the benchmark's own Xvfb, and Qt's
// event loop run while the benchmark waits.

#include <cstdlib>
#include <string>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "helper/folders.h"
#include "resource_folder.h"
#include "zorgx/utils.h"

namespace program_bench {

// Points the program at the build tree and at the display the benchmark started.
inline void use_build_tree() {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const std::string plugins = std::string(CALIQO_BUILD_DIR) +
                                "/lib/gstreamer-1.0:" + CALIQO_BUILD_DIR + "/lib/camera_stack";
    ::setenv("GST_PLUGIN_PATH", plugins.c_str(), 1);
    const std::string registry = std::string(CALIQO_BUILD_DIR) + "/bench/gst-registry.bin";
    ::setenv("GST_REGISTRY", registry.c_str(), 1);
    helper::setup_directory_paths(build_data_folder(), build_data_folder() / "no-propstore");
    zorgx::set_resource_directory(build_data_folder());
}

// Runs the event loop for a while. It sleeps between events, as the program's own loop does: a
// loop that polls for events would spin a core and add it to what is measured.
inline void pump(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop, sleeping between events, until the condition holds (true) or the time is
// up (false).
template <typename Condition>
bool pump_until(Condition done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        pump(5);
    }
    return true;
}

} // namespace program_bench
