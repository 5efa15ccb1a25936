#pragma once

// Shared set-up of the camera tests: GStreamer with the camera-stack stand-in, simulated camera
// lists, and waiting for frames.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include "imagesource/ovix_imagesource.h"

namespace camera_test {

// init_camera_lib once per process (never in a death-test child that checks the
// uninitialised state: those tests do not use this).
inline void ensure_camera_lib() {
    static const bool done = [] {
        char arg0[] = "test";
        char* argv[] = {arg0, nullptr};
        zor_imagesource::init_camera_lib(1, argv);
        return true;
    }();
    (void)done;
}

inline bool varnis_available() {
    GstElementFactory* factory = gst_element_factory_find("ovixvarnis");
    if (!factory) {
        return false;
    }
    gst_object_unref(factory);
    return true;
}

// Replaces the simulated camera list for the lifetime of the object.
class ScopedCameras {
public:
    explicit ScopedCameras(const std::string& list) {
        if (const char* old = std::getenv("OVIX_SIM_CAMERAS")) {
            previous = old;
        }
        setenv("OVIX_SIM_CAMERAS", list.c_str(), 1);
    }
    ~ScopedCameras() {
        if (previous) {
            setenv("OVIX_SIM_CAMERAS", previous->c_str(), 1);
        } else {
            unsetenv("OVIX_SIM_CAMERAS");
        }
    }
    ScopedCameras(const ScopedCameras&) = delete;
    ScopedCameras& operator=(const ScopedCameras&) = delete;

private:
    std::optional<std::string> previous;
};

// Counts frames handed to on_frame and keeps the last descriptor's geometry.
struct FrameCounter {
    std::mutex mutex;
    std::condition_variable arrived;
    int frames = 0;
    zor_imagesource::image_descriptor last{};
    std::size_t first_line_sum = 0;

    void operator()(const zor_imagesource::image_descriptor& frame) {
        std::size_t sum = 0;
        // Reads the whole last line: proves the buffer holds height * pitch bytes.
        const auto* line = frame.data + static_cast<std::size_t>(frame.height - 1) * frame.pitch;
        for (std::uint32_t i = 0; i < frame.pitch; ++i) {
            sum += line[i];
        }
        std::lock_guard lock(mutex);
        ++frames;
        last = frame;
        last.data = nullptr;
        first_line_sum = sum;
        arrived.notify_all();
    }

    int count() {
        std::lock_guard lock(mutex);
        return frames;
    }

    // True when at least `n` frames arrived in total within the timeout.
    bool wait_for(int n, std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, timeout, [&] { return frames >= n; });
    }
};

#define SKIP_WITHOUT_VARNIS()                                                                      \
    do {                                                                                           \
        if (!camera_test::varnis_available())                                                      \
            GTEST_SKIP()                                                                           \
                << "the stream element \"ovixvarnis\" is not built; the camera pipeline needs it"; \
    } while (0)

} // namespace camera_test
