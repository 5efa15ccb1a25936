/*
 * A plug-in context for tests, whose public fields the test fills and whose overrides hand them
 * back as they are. devices() returns the open list, device() the selected controller, and
 * getLiveView looks a controller up in live_views by device ID. The property view and all three
 * button factories return null, so code under test must cope with null from each.
 */
#pragma once

// A plug-in context whose open devices, selected device and live views the test sets; it offers
// no buttons and no docks:
//
//   app_test::SimplePluginContext context;
//   context.live_views[id] = std::make_shared<app::LiveViewController>(view);

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_core/plugin.h"
#include "controllers/live_view_controller.h"
#include "controllers/plugin_context_base.h"
#include "controllers/video_device_controller.h"
#include "helper/device_id.h"

namespace app_test {

struct SimplePluginContext : app::Plugin::PluginContextBase {
    std::vector<std::shared_ptr<app::VideoDeviceController>> open;
    std::shared_ptr<app::VideoDeviceController> selected;
    std::map<zor_imagesource::DeviceID, std::shared_ptr<app::LiveViewController>> live_views;

    // Returns a copy of the list, so changes the caller makes to it do not reach the context.
    std::vector<std::shared_ptr<app::VideoDeviceController>> devices() override { return open; }
    app::IPropertyView* createPropertyView(const std::wstring&) override { return nullptr; }
    app::IMenuButton* addMenuButton(const std::wstring&, const std::wstring&,
                                    const std::wstring&) override {
        return nullptr;
    }
    app::IMenuButton* addQickAccessButton(const std::wstring&, const std::wstring&) override {
        return nullptr;
    }
    app::IMenuListButton* addMenuListButton(const std::wstring&, const std::wstring&,
                                            const std::wstring&) override {
        return nullptr;
    }
    std::shared_ptr<app::VideoDeviceController> device() override { return selected; }
    std::shared_ptr<app::LiveViewController>
    getLiveView(const zor_imagesource::DeviceID& id) override {
        // find, not operator[], so asking for an unknown ID adds no empty entry to the map and
        // yields null.
        const auto found = live_views.find(id);
        return found == live_views.end() ? nullptr : found->second;
    }
};

} // namespace app_test
