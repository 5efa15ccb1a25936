#pragma once

// A device controller over a fake threaded source, in a temporary home folder, with helpers to
// wait for frames handed on.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "controllers/video_device_controller.h"
#include "fake_threaded_source.h"
#include "temp_folder.h"

namespace app_test {

using namespace std::chrono_literals;

// The pipeline's filter of that name.
inline std::shared_ptr<filter::FilterBase> filter_named(app::VideoDeviceController& c,
                                                        const std::wstring& name) {
    for (const auto& f : c.live_filters.pipeline.filters) {
        if (f->name == name) {
            return f;
        }
    }
    throw std::runtime_error("no such filter");
}

// What the model would see: every frame handed on, its first byte and its data pointer.
struct Received {
    std::mutex mutex;
    std::condition_variable arrived;
    int frames = 0;
    std::vector<std::uint8_t> first_bytes;
    std::vector<const std::uint8_t*> pointers;
    zor_imagesource::image_descriptor last{};

    void operator()(const zor_imagesource::image_descriptor& frame) {
        std::lock_guard lock(mutex);
        ++frames;
        first_bytes.push_back(frame.data[0]);
        pointers.push_back(frame.data);
        last = frame;
        arrived.notify_all();
    }
    int count() {
        std::lock_guard lock(mutex);
        return frames;
    }
    // The limit only ends a failing test: frames that come within a second on a busy machine.
    bool wait_for(int n, std::chrono::milliseconds timeout = 60s) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, timeout, [&] { return frames >= n; });
    }
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = std::make_shared<test_fakes::FakeThreadedSource>();
        controller = std::make_shared<app::VideoDeviceController>(source, 1);
        controller->snapshot.timeout = 60s; // a loaded machine may be slow to deliver
        controller->image_ready_callback = [this](app::VideoDeviceController&,
                                                  const zor_imagesource::image_descriptor& f) {
            received(f);
        };
        controller->pipeline_update_callback = [this](app::VideoDeviceController&) {
            ++pipeline_updates;
        };
    }
    void TearDown() override {
        controller->close();
        controller.reset();
    }

    void open_and_start() {
        ASSERT_TRUE(controller->open_device(L"Fake Cam (F1)"));
        controller->start();
    }

    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    std::shared_ptr<test_fakes::FakeThreadedSource> source;
    std::shared_ptr<app::VideoDeviceController> controller;
    Received received;
    int pipeline_updates = 0;
};

} // namespace app_test
