// Plug-in workspaces and the point mapping helper.

#include <gtest/gtest.h>

#include <memory>

#include "app/core/plugin.h"
#include "fake_threaded_source.h"

namespace {

using zor_imagesource::DeviceID;

// changed() fires state_changed_callback with this workspace; the first test expects exactly that
// pointer to reach Plugin::onWorkspaceStateChanged.
struct WorkspaceA : app::Plugin::IWorkspace {
    using IWorkspace::IWorkspace;
    void pad() override {}
    void changed() { state_changed_callback(this); }
};
// A second workspace type, used to ask for a different type under an id already held by a
// WorkspaceA.
struct WorkspaceB : app::Plugin::IWorkspace {
    using IWorkspace::IWorkspace;
    void pad() override {}
};

// A context whose selected device the test sets.
struct Context : app::Plugin::PluginContext {
    // Returned by device(); it stays null until a test sets it, and while it is null
    // currentWorkspace yields null.
    std::shared_ptr<app::VideoDeviceController> selected;

    std::vector<std::shared_ptr<app::VideoDeviceController>> devices() override { return {}; }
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
    zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float>) override { return {}; }
    zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float>) override { return {}; }
};

// Records, in call order, every workspace handed to onWorkspaceStateChanged, so tests can count
// and compare them.
struct Plugin : app::Plugin::PluginBase {
    using PluginBase::PluginBase;
    void onLoad() override {}
    void onClose() override {}
    void onWorkspaceStateChanged(app::Plugin::IWorkspace* workspace) override {
        changed.push_back(workspace);
    }
    std::vector<app::Plugin::IWorkspace*> changed;
};

// Multiplies window points by factor and divides data points by it: with factor 2, (1,2) maps to
// (2,4) and back.
struct Mapping : app::ILiveViewController {
    float factor;
    explicit Mapping(float f) : factor(f) {}
    zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float> p) override {
        return {p.x * factor, p.y * factor};
    }
    zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float> p) override {
        return {p.x / factor, p.y / factor};
    }
};

} // namespace

// B is created before A, yet the list comes back as A then B, so workspaces<T>() is ordered by
// device and not by creation.
TEST(PluginWorkspaces, MadeOnFirstUseKeptPerDeviceAndListedInDeviceOrder) {
    Context context;
    Plugin plugin(&context);
    const DeviceID b{L"B", L""};
    const DeviceID a{L"A", L"1"};
    auto first = plugin.getWorkspace<WorkspaceA>(b);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id.name, L"B");
    EXPECT_EQ(first->context, &context);
    // Asking again for the same id returns the stored shared pointer instead of making a new
    // workspace.
    EXPECT_EQ(plugin.getWorkspace<WorkspaceA>(b), first);
    plugin.getWorkspace<WorkspaceA>(a);

    const auto all = plugin.workspaces<WorkspaceA>();
    ASSERT_EQ(all.size(), 2u);
    // uniqueName adds the serial in parentheses only when it is non-empty: {A,1} gives "A (1)",
    // while {B,""} gives plain "B".
    EXPECT_EQ(all[0]->id.uniqueName(), L"A (1)");
    EXPECT_EQ(all[1]->id.uniqueName(), L"B");

    // Another type under an existing id: empty, and the stored one stays.
    EXPECT_EQ(plugin.getWorkspace<WorkspaceB>(b), nullptr);
    // The list has one null entry for each stored workspace of another type, so its length is 2
    // and not 0.
    EXPECT_EQ(plugin.workspaces<WorkspaceB>(),
              (std::vector<std::shared_ptr<WorkspaceB>>{nullptr, nullptr}));

    // The change reaches the plugin once, with the raw pointer of the stored workspace.
    first->changed();
    ASSERT_EQ(plugin.changed.size(), 1u);
    EXPECT_EQ(plugin.changed[0], first.get());
}

// The workspace is keyed on the device_id of the context's device(); with no device selected there
// is none.
TEST(PluginWorkspaces, CurrentWorkspaceFollowsTheSelectedDevice) {
    Context context;
    Plugin plugin(&context);
    EXPECT_EQ(plugin.currentWorkspace<WorkspaceA>(), nullptr);

    auto source = std::make_shared<test_fakes::FakeThreadedSource>();
    context.selected = std::make_shared<app::VideoDeviceController>(source, 1);
    context.selected->device_id = {L"Cam", L"7"};
    auto current = plugin.currentWorkspace<WorkspaceA>();
    ASSERT_TRUE(current);
    // A second call under the same selected device gives the same workspace.
    EXPECT_EQ(current, plugin.currentWorkspace<WorkspaceA>());
    EXPECT_TRUE(current->id == context.selected->device_id);
}

// A default helper maps (5,5) to (0,0). While first (factor 2) is alive it maps (1,2) to (2,4)
// without calling the resolver. Once first is destroyed, the next call asks the resolver once and
// gets second (factor 3), giving (3,6) and mapping (3,6) back to (1,2). resolved stays 1 after
// both calls, so the resolved controller is kept.
TEST(TransformHelper, MapsThroughTheControllerAndResolvesAGoneOne) {
    app::Plugin::TransformHelper helper;
    EXPECT_EQ(helper.DataPointFromWindowPoint({5, 5}), (zorgx::Vec2<float>{0, 0}));

    auto second = std::make_shared<Mapping>(3.0f);
    int resolved = 0;
    helper.live_view_resolver = [&]() -> std::shared_ptr<app::ILiveViewController> {
        ++resolved;
        return second;
    };
    {
        auto first = std::make_shared<Mapping>(2.0f);
        helper.live_view = first;
        EXPECT_EQ(helper.DataPointFromWindowPoint({1, 2}), (zorgx::Vec2<float>{2, 4}));
        EXPECT_EQ(resolved, 0);
    }
    EXPECT_EQ(helper.DataPointFromWindowPoint({1, 2}), (zorgx::Vec2<float>{3, 6}));
    EXPECT_EQ(helper.WindowPointFromDataPoint({3, 6}), (zorgx::Vec2<float>{1, 2}));
    EXPECT_EQ(resolved, 1);

    // Building a helper from an empty controller pointer throws std::runtime_error.
    EXPECT_THROW(app::Plugin::TransformHelper(std::shared_ptr<app::ILiveViewController>{}),
                 std::runtime_error);
}
