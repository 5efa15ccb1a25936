// Plug-in workspaces and the point mapping helper.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app_core/plugin.h"
#include "controllers/live_view_controller.h"
#include "fake_live_view.h"
#include "fake_threaded_source.h"
#include "simple_plugin_context.h"

namespace {

using zor_imagesource::DeviceID;

// The smallest workspace: changed() reports this workspace through the base's
// state_changed_callback, which the first test shows arriving at Plugin::onWorkspaceStateChanged.
struct WorkspaceA : app::Plugin::IWorkspace {
    using IWorkspace::IWorkspace;
    void pad() override {}
    void changed() { state_changed_callback(this); }
};
// A second workspace type, used to ask for a type other than the one already stored under an id.
struct WorkspaceB : app::Plugin::IWorkspace {
    using IWorkspace::IWorkspace;
    void pad() override {}
};

// A context whose selected device and live views the test sets.
using Context = app_test::SimplePluginContext;

// Records, in order, every workspace whose state change reaches the plug-in; onLoad and onClose do
// nothing.
struct Plugin : app::Plugin::PluginBase {
    using PluginBase::PluginBase;
    void onLoad() override {}
    void onClose() override {}
    void onWorkspaceStateChanged(app::Plugin::IWorkspace* workspace) override {
        changed.push_back(workspace);
    }
    std::vector<app::Plugin::IWorkspace*> changed;
};

// A live-view controller over a 100 x 100 view showing a 100 x 100 image at a zoom: window
// point w maps to data point (w - 50) / zoom + 50.
struct Mapping {
    // Worked numbers: at zoom 2, window (70, 30) maps to ((70 - 50) / 2 + 50, (30 - 50) / 2 + 50)
    // = (60, 40); at zoom 4 it maps to (55, 45).
    explicit Mapping(float zoom) {
        controller->setImageSize(100, 100);
        controller->setZoom(zoom);
    }
    // The view is declared before the controller because members are built in declaration order
    // and the controller is made from the view.
    std::shared_ptr<app_test::FakeLiveView> view =
        std::make_shared<app_test::FakeLiveView>(100, 100);
    std::shared_ptr<app::LiveViewController> controller =
        std::make_shared<app::LiveViewController>(view);
};

} // namespace

TEST(PluginWorkspaces, MadeOnFirstUseKeptPerDeviceAndListedInDeviceOrder) {
    Context context;
    Plugin plugin(&context);
    const DeviceID b{L"B", L""};
    const DeviceID a{L"A", L"1"};
    auto first = plugin.getWorkspace<WorkspaceA>(b);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id.name, L"B");
    EXPECT_EQ(first->context, &context);
    // A second lookup under the same id gives back the same object, not a new one.
    EXPECT_EQ(plugin.getWorkspace<WorkspaceA>(b), first);
    plugin.getWorkspace<WorkspaceA>(a);

    // Listed by device, not by creation: B was made first, yet A (1) comes first; uniqueName adds
    // the second id part in parentheses only when it is not empty.
    const auto all = plugin.workspaces<WorkspaceA>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->id.uniqueName(), L"A (1)");
    EXPECT_EQ(all[1]->id.uniqueName(), L"B");

    // Another type under an existing id: empty, and the stored one stays.
    EXPECT_EQ(plugin.getWorkspace<WorkspaceB>(b), nullptr);
    // One entry per stored device, each null because neither device holds a WorkspaceB.
    EXPECT_EQ(plugin.workspaces<WorkspaceB>(),
              (std::vector<std::shared_ptr<WorkspaceB>>{nullptr, nullptr}));

    first->changed();
    ASSERT_EQ(plugin.changed.size(), 1u);
    EXPECT_EQ(plugin.changed[0], first.get());
}

TEST(PluginWorkspaces, CurrentWorkspaceFollowsTheSelectedDevice) {
    Context context;
    Plugin plugin(&context);
    EXPECT_EQ(plugin.currentWorkspace<WorkspaceA>(), nullptr);

    auto source = std::make_shared<test_fakes::FakeThreadedSource>();
    context.selected = std::make_shared<app::VideoDeviceController>(source, 1);
    context.selected->device_id = {L"Cam", L"7"};
    // Made under the selected device's id on the first call and returned again on the next.
    auto current = plugin.currentWorkspace<WorkspaceA>();
    ASSERT_TRUE(current);
    EXPECT_EQ(current, plugin.currentWorkspace<WorkspaceA>());
    EXPECT_TRUE(current->id == context.selected->device_id);
}

TEST(TransformHelper, MapsThroughTheControllerAndResolvesAGoneOne) {
    app::Plugin::TransformHelper helper;
    // Without any controller the helper maps every point to (0, 0).
    EXPECT_EQ(helper.DataPointFromWindowPoint({5, 5}), (zorgx::Vec2<float>{0, 0}));

    Mapping second(4.0f);
    int resolved = 0;
    // Counts how often the helper falls back to the resolver; it stays 0 while the held controller
    // lives.
    helper.live_view_resolver = [&]() -> std::shared_ptr<app::LiveViewController> {
        ++resolved;
        return second.controller;
    };
    {
        Mapping first(2.0f);
        helper.live_view = first.controller;
        EXPECT_EQ(helper.DataPointFromWindowPoint({70, 30}), (zorgx::Vec2<float>{60, 40}));
        EXPECT_EQ(resolved, 0);
    }
    // Once first's controller is destroyed, the helper resolves second (zoom 4) a single time and
    // keeps using it for the reverse mapping too, so resolved ends at 1.
    EXPECT_EQ(helper.DataPointFromWindowPoint({70, 30}), (zorgx::Vec2<float>{55, 45}));
    EXPECT_EQ(helper.WindowPointFromDataPoint({55, 45}), (zorgx::Vec2<float>{70, 30}));
    EXPECT_EQ(resolved, 1);

    // Built from an empty controller pointer, the helper throws instead of mapping to (0, 0).
    EXPECT_THROW(app::Plugin::TransformHelper(std::shared_ptr<app::LiveViewController>{}),
                 std::runtime_error);
}

TEST(PluginContext, MapsPointsThroughTheSelectedDevicesLiveViewOnly) {
    Context context;
    Mapping other(2.0f);
    // A live view of a device that is not selected, which the context must not use.
    context.live_views[DeviceID{L"Other", L""}] = other.controller;
    // No device selected: nothing maps, also not through another device's view.
    EXPECT_EQ(context.DataPointFromWindowPoint({70, 30}), (zorgx::Vec2<float>{0, 0}));
    EXPECT_EQ(context.WindowPointFromDataPoint({70, 30}), (zorgx::Vec2<float>{0, 0}));

    auto source = std::make_shared<test_fakes::FakeThreadedSource>();
    context.selected = std::make_shared<app::VideoDeviceController>(source, 1);
    context.selected->device_id = {L"Cam", L"7"};
    // Selected, but without a live view.
    EXPECT_EQ(context.DataPointFromWindowPoint({70, 30}), (zorgx::Vec2<float>{0, 0}));

    Mapping selected(2.0f);
    // Keyed by the selected device's id, this is the view the context maps through: zoom 2 gives
    // (60, 40).
    context.live_views[context.selected->device_id] = selected.controller;
    EXPECT_EQ(context.DataPointFromWindowPoint({70, 30}), (zorgx::Vec2<float>{60, 40}));
    EXPECT_EQ(context.WindowPointFromDataPoint({60, 40}), (zorgx::Vec2<float>{70, 30}));
}
