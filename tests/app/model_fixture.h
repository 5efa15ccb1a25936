/*
 * A test fixture for the main model that replaces its device factory and device list.
 * make_controller builds each camera controller over a fake threaded source, taking the device
 * name and serial from a requested name of the form "Name (serial)". It reads failing and
 * configure at that moment and keeps the source in sources under that name. available_devices
 * returns the cameras vector. subscribe turns every model event into a text line in a
 * mutex-guarded log, and take_log hands back and empties that log, so a test fills cameras,
 * failing and configure first and then compares batches of event lines.
 */
#pragma once

// A model whose cameras are fake threaded sources named by their unique names ("Name (serial)"),
// in a temporary home folder, with every model event written to a log.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/main_model.h"
#include "fake_threaded_source.h"
#include "helper/text.h"
#include "temp_folder.h"

namespace app_test {

using namespace std::chrono_literals;
using Device = app::MainModel::Device;

// Yields "none" for a null device, otherwise the unique name in UTF-8.
inline std::string short_name(const app::VideoDeviceController* device) {
    return device ? helper::wstring_to_utf8(device->device_id.uniqueName()) : "none";
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = std::make_unique<app::MainModel>();
        // A still-image request gets a controller without a fake source.
        model->make_controller = [this](const std::wstring& name, bool still) -> Device {
            if (still) {
                return std::make_shared<app::VideoDeviceController>(true);
            }
            auto source = std::make_shared<test_fakes::FakeThreadedSource>();
            // For "Cam (7)", open is 3, the name is "Cam" and the serial is substr(5, 7-3-3=1),
            // which is "7". Without " (" the whole text is the name and the serial is empty.
            const auto open = name.find(L" (");
            source->device_name = name.substr(0, open);
            source->serial =
                open == std::wstring::npos
                    ? std::string()
                    : helper::wstring_to_utf8(name.substr(open + 2, name.size() - open - 3));
            source->fail_open = failing.count(name) > 0;
            // configure runs after the name, serial and fail flag are set and before the
            // controller is built.
            if (configure) {
                configure(*source);
            }
            // A name opened again replaces its earlier source in the map.
            sources[name] = source;
            return std::make_shared<app::VideoDeviceController>(source, 1);
        };
        model->available_devices = [this] { return cameras; };
        subscribe();
    }
    // Members are destroyed in reverse order, so log and log_mutex would go before model.
    // Resetting model here first keeps its event handlers from noting into a destroyed log.
    void TearDown() override { model.reset(); }

    void subscribe() {
        auto& m = *model;
        m.device_opened +=
            [this](app::IViewBase*, Device d) { note("opened " + short_name(d.get())); };
        m.device_closed += [this](app::IViewBase*, const zor_imagesource::DeviceID& id) {
            note("closed " + helper::wstring_to_utf8(id.uniqueName()));
        };
        m.selected_device_changed +=
            [this](app::IViewBase*, Device d) { note("selected " + short_name(d.get())); };
        m.device_lost += [this](app::IViewBase*, Device d) { note("lost " + short_name(d.get())); };
        m.no_images_in_live_mode +=
            [this](app::IViewBase*, Device d) { note("no images " + short_name(d.get())); };
        m.device_failed_to_start +=
            [this](app::IViewBase*, Device d) { note("failed to start " + short_name(d.get())); };
        m.device_starting +=
            [this](app::IViewBase*, Device d) { note("starting " + short_name(d.get())); };
        m.pipeline_updated += [this](app::IViewBase*, app::VideoDeviceController& d) {
            note("pipeline " + short_name(&d));
        };
        m.sequence_started += [this](app::IViewBase*, app::VideoDeviceController& d) {
            note("sequence started " + short_name(&d));
        };
        m.sequence_stopped += [this](app::IViewBase*, app::VideoDeviceController& d) {
            note("sequence stopped " + short_name(&d));
        };
    }

    void note(const std::string& line) {
        std::lock_guard lock(log_mutex);
        log.push_back(line);
    }
    // The log is swapped out under the lock, so a line noted at the same time lands either in this
    // batch or the next, and is never lost.
    std::vector<std::string> take_log() {
        std::lock_guard lock(log_mutex);
        return std::exchange(log, {});
    }

    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    std::unique_ptr<app::MainModel> model;
    std::map<std::wstring, std::shared_ptr<test_fakes::FakeThreadedSource>> sources;
    std::set<std::wstring> failing;
    // Sets up each new camera source before it is opened.
    std::function<void(test_fakes::FakeThreadedSource&)> configure;
    std::vector<zor_imagesource::DeviceID> cameras;
    std::mutex log_mutex; // sequence stops and saved images come from streaming threads
    std::vector<std::string> log;
};

} // namespace app_test
