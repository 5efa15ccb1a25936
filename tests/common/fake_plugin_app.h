#pragma once

// What a measurement workspace and the measurement plug-in see of the application: headless live
// views with their real controllers, open devices with a video format, and a plug-in context
// that finds a device's live-view controller and hands out fake ribbon buttons, property docks
// and a main window for questions.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_core/plugin.h"
#include "controllers/live_view_controller.h"
#include "controllers/plugin_context_base.h"
#include "controllers/video_device_controller.h"
#include "fake_live_view.h"
#include "fake_main_view.h"
#include "fake_property_view.h"
#include "fake_threaded_source.h"
#include "helper/device_id.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/gui.h"

namespace measure_test {

// A device's live view: the headless view with the real live-view controller, and ways to set
// the transform the view shows.
struct DeviceView {
    using Point = zorgx::Vec2<float>;

    // An 800 x 600 view showing an image of the given size.
    explicit DeviceView(Point image)
        : liveView(std::make_shared<app_test::FakeLiveView>(800.0f, 600.0f)),
          controller(std::make_shared<app::LiveViewController>(liveView)) {
        setImageSize(image);
    }

    void setImageSize(Point size) {
        controller->setImageSize(static_cast<int>(size.x), static_cast<int>(size.y));
    }
    void setZoom(float zoom) { controller->setZoom(zoom); }
    // Pans like a drag with the right mouse button.
    void panBy(Point step) { liveView->rightDrag(step); }
    void setRotation(float degrees) { controller->setRotation(degrees); }
    void setFlips(bool horizontal, bool vertical) {
        if (controller->horizontalFlipValue() != horizontal) {
            controller->horizontalFlip();
        }
        if (controller->verticalFlipValue() != vertical) {
            controller->verticalFlip();
        }
    }
    float rotation() const { return controller->rotationValue(); }
    bool flippedHorizontally() const { return controller->horizontalFlipValue(); }
    bool flippedVertically() const { return controller->verticalFlipValue(); }

    std::shared_ptr<app_test::FakeLiveView> liveView;
    std::shared_ptr<app::LiveViewController> controller;
};

// An open device with a settable video format.
struct FakeDevice {
    FakeDevice(const zor_imagesource::DeviceID& id, unsigned width, unsigned height)
        : source(std::make_shared<test_fakes::FakeThreadedSource>()) {
        setFormat(width, height);
        controller = std::make_shared<app::VideoDeviceController>(source, 1);
        controller->device_id = id;
    }
    void setFormat(unsigned width, unsigned height) {
        source->close();
        source->formats = {
            test_fakes::make_format(zor_imagesource::image_type::RGB32, width, height)};
        source->open(L"fake");
    }

    std::shared_ptr<test_fakes::FakeThreadedSource> source;
    std::shared_ptr<app::VideoDeviceController> controller;
};

class FakePluginContext : public app::Plugin::PluginContextBase {
public:
    std::vector<std::shared_ptr<app::VideoDeviceController>> devices() override { return open; }
    // Docks and buttons live in the fake main window (`window`).
    app::IPropertyView* createPropertyView(const std::wstring& title) override {
        docks.push_back(std::make_unique<test_fakes::FakePropertyView>());
        dockTitles.push_back(title);
        return docks.back().get();
    }
    app::IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                                    const std::wstring& label) override {
        return window->addMenuButton(tab, group, label);
    }
    app::IMenuButton* addQickAccessButton(const std::wstring& text,
                                          const std::wstring& image) override {
        return window->addQickAccessButton(text, image);
    }
    std::shared_ptr<app::IMainView> mainView() override { return window; }
    app::IMenuListButton* addMenuListButton(const std::wstring&, const std::wstring&,
                                            const std::wstring&) override {
        return nullptr;
    }
    std::shared_ptr<app::VideoDeviceController> device() override { return selected; }
    std::shared_ptr<app::LiveViewController>
    getLiveView(const zor_imagesource::DeviceID& id) override {
        ++lookups;
        const auto found = views.find(id);
        return found == views.end() ? nullptr : found->second->controller;
    }

    // A device with a live view of an 800 x 600 widget showing its image.
    std::shared_ptr<DeviceView> addDevice(const zor_imagesource::DeviceID& id, unsigned width,
                                          unsigned height) {
        fakes.push_back(std::make_unique<FakeDevice>(id, width, height));
        open.push_back(fakes.back()->controller);
        auto view = std::make_shared<DeviceView>(
            zorgx::Vec2<float>{static_cast<float>(width), static_cast<float>(height)});
        views[id] = view;
        if (!selected) {
            selected = open.back();
        }
        return view;
    }
    FakeDevice& fake(std::size_t i) { return *fakes.at(i); }

    std::vector<std::unique_ptr<FakeDevice>> fakes;
    std::vector<std::shared_ptr<app::VideoDeviceController>> open;
    std::shared_ptr<app::VideoDeviceController> selected;
    std::map<zor_imagesource::DeviceID, std::shared_ptr<DeviceView>> views;
    int lookups = 0;
    std::shared_ptr<app_test::FakeMainView> window = std::make_shared<app_test::FakeMainView>();
    std::vector<std::unique_ptr<test_fakes::FakePropertyView>> docks;
    std::vector<std::wstring> dockTitles;
};

} // namespace measure_test
