#pragma once

// The main view controller over a fake main window (with docks) and the model with fake
// cameras, with a plug-in that writes every call it receives to a log.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_view_controller.h"
#include "app/plugin_manager.h"
#include "controllers/live_view_controller.h"
#include "fake_docks.h"
#include "model_fixture.h"

namespace app_test {

class RecordingPlugin : public app::Plugin::PluginBase {
public:
    RecordingPlugin() : PluginBase(nullptr) {}
    void onLoad() override { note("load"); }
    void onClose() override { note("close"); }
    void transformChanged(const zor_imagesource::DeviceID& id, float zoom, float rotation,
                          bool horizontal, bool vertical) override {
        note("transform " + name(id) + " " + std::to_string(zoom) + " " + std::to_string(rotation) +
             " " + std::to_string(horizontal) + " " + std::to_string(vertical));
    }
    void mouseMove(app::ILiveView*, zorgx::MouseState) override { note("mouse"); }
    void deviceOpened(const zor_imagesource::DeviceID& id) override { note("opened " + name(id)); }
    void deviceClosed(const zor_imagesource::DeviceID& id) override { note("closed " + name(id)); }
    void deviceUpdated(const zor_imagesource::DeviceID& id) override {
        note("updated " + name(id));
    }
    void selectedDeviceChanged(const zor_imagesource::DeviceID& id) override {
        note("selected " + name(id));
    }
    void beginDeviceUpdate() override { note("begin update"); }
    void deviceResolutionChanged(const zor_imagesource::DeviceID& id) override {
        note("resolution " + name(id));
    }

    static std::string name(const zor_imagesource::DeviceID& id) {
        return helper::wstring_to_utf8(id.uniqueName());
    }
    void note(const std::string& line) { calls.push_back(line); }
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
};

class ControllerTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        app::PluginManager::addPlugin(plugin);
        cameras = {{L"A", L"1"}, {L"B", L"2"}};
        shared_model = std::shared_ptr<app::MainModel>(model.get(), [](app::MainModel*) {});
        controller = std::make_unique<app::MainViewController>(window, shared_model);
        controller->clock = [this] { return now; };
        plugin->take();
    }
    void TearDown() override {
        controller.reset();
        app::PluginManager::onClose();
        ModelTest::TearDown();
    }

    // Opens a camera through the open-device dialog.
    void open(const std::wstring& name) {
        window->onOpenDevice(window.get(), L"");
        ASSERT_TRUE(window->choose_device);
        window->choose_device(name);
    }
    std::shared_ptr<KeyedLiveView> live_view(std::size_t index) { return window->views.at(index); }
    // Leaves an open camera without a format, as the camera source is after refusing one: it
    // then answers neither its frame rates nor a start ("device not valid.").
    void leave_without_format(const std::wstring& name) {
        auto& source = *sources.at(name);
        source.stop();
        source.refusal_unsets_format = true;
        EXPECT_THROW(source.set_videoformat("gone"), std::runtime_error);
    }

    std::shared_ptr<DockingMainView> window = std::make_shared<DockingMainView>();
    std::shared_ptr<RecordingPlugin> plugin = std::make_shared<RecordingPlugin>();
    std::shared_ptr<app::MainModel> shared_model;
    std::unique_ptr<app::MainViewController> controller;
    // Starts at the real clock: the controller adds its first entries before the test clock.
    std::int64_t now = app::TimeoutController::now();
};

} // namespace app_test
