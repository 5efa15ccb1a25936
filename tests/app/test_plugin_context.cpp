// The plug-in context of the application over the model, a fake main window and live views.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "app/plugin_context.h"
#include "app/plugin_manager.h"
#include "controllers/live_view_controller.h"
#include "fake_live_view.h"
#include "fake_main_view.h"
#include "model_fixture.h"

namespace {

using zor_imagesource::DeviceID;

class PluginContextTest : public app_test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The context must not keep the model alive: share it without owning it.
        shared_model = std::shared_ptr<app::MainModel>(model.get(), [](app::MainModel*) {});
        // The lambda looks the id up in live_views when it is called, not when SetUp runs, so
        // entries a test adds later are found; an id that is not in the map gives nullptr, which
        // is how the fixture represents a device without a live view.
        context = std::make_unique<app::ApplicationPluginContext>(
            shared_model, window,
            [this](const DeviceID& id) -> std::shared_ptr<app::LiveViewController> {
                const auto found = live_views.find(id);
                return found == live_views.end() ? nullptr : found->second;
            });
    }
    // The context is destroyed first, then the non-owning shared_ptr (its no-op deleter leaves the
    // model alone), and only then does ModelTest tear the model down, so the context never
    // outlives the model it points to.
    void TearDown() override {
        context.reset();
        shared_model.reset();
        ModelTest::TearDown();
    }

    std::shared_ptr<app::MainModel> shared_model;
    // The fixture's copy is the only owner the test keeps; resetting it later checks that the
    // context does not keep the window alive.
    std::shared_ptr<app_test::FakeMainView> window = std::make_shared<app_test::FakeMainView>();
    std::map<DeviceID, std::shared_ptr<app::LiveViewController>> live_views;
    std::unique_ptr<app::ApplicationPluginContext> context;
};

} // namespace

// The context lists devices sorted by unique name, not by opening order, and reports the selected
// one: opening B then A gives [A, B] with A selected.
TEST_F(PluginContextTest, DevicesInUniqueNameOrderAndTheSelectedOne) {
    EXPECT_TRUE(context->devices().empty());
    EXPECT_EQ(context->device(), nullptr);
    ASSERT_TRUE(model->open_device(L"B", true));
    ASSERT_TRUE(model->open_device(L"A", true));
    const auto devices = context->devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->device_id.name, L"A");
    EXPECT_EQ(devices[1]->device_id.name, L"B");
    ASSERT_NE(context->device(), nullptr);
    EXPECT_EQ(context->device()->device_id.name, L"A") << "the last opened is selected";
}

// These numbers fit a zoom of 2 about the centre of the 100×100 view: (70, 30) is 20 right of and
// 20 above (50, 50), halving gives 10 and 10, so (60, 40); the reverse doubles the offset back.
TEST_F(PluginContextTest, PointsMapThroughTheSelectedDevicesLiveView) {
    ASSERT_TRUE(model->open_device(L"B", true));
    ASSERT_TRUE(model->open_device(L"A", true));
    auto view_b = std::make_shared<app_test::FakeLiveView>(100, 100);
    // Only B gets a controller; A is never put in the map, so the lookup lambda returns nullptr
    // for it.
    live_views[DeviceID{L"B", L""}] = std::make_shared<app::LiveViewController>(view_b);
    live_views[DeviceID{L"B", L""}]->setImageSize(100, 100);
    live_views[DeviceID{L"B", L""}]->setZoom(2);
    // A is selected and has no live view: (0, 0), also for a point inside B's view.
    EXPECT_EQ(context->DataPointFromWindowPoint({70, 30}), (zorgx::Vec2<float>{0, 0}));
    EXPECT_EQ(context->WindowPointFromDataPoint({70, 30}), (zorgx::Vec2<float>{0, 0}));
    EXPECT_EQ(context->getLiveView(DeviceID{L"A", L""}), nullptr);

    // Mapping follows the selection: the same window point now goes through B's controller instead
    // of giving (0, 0).
    model->select_device(DeviceID{L"B", L""});
    EXPECT_EQ(context->DataPointFromWindowPoint({70, 30}), (zorgx::Vec2<float>{60, 40}));
    EXPECT_EQ(context->WindowPointFromDataPoint({60, 40}), (zorgx::Vec2<float>{70, 30}));
}

TEST_F(PluginContextTest, ButtonsAndDocksComeFromTheMainWindow) {
    app::IMenuButton* first = context->addMenuButton(L"Measure", L"Tools", L"Line");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(context->addMenuButton(L"Measure", L"Tools", L"Line"), first)
        << "the same tab, group and label give the same button";
    EXPECT_NE(context->addMenuButton(L"Measure", L"Tools", L"Angle"), first);
    EXPECT_NE(context->addMenuListButton(L"Measure", L"Units", L"Unit"), nullptr);
    context->createPropertyView(L"Appearance");
    EXPECT_EQ(window->property_views, (std::vector<std::wstring>{L"Appearance"}));
    app::IMenuButton* quick = context->addQickAccessButton(L"Help", L"help.png");
    ASSERT_EQ(window->quick_buttons.size(), 1u);
    EXPECT_EQ(quick, window->quick_buttons[0].get());
    EXPECT_EQ(window->quick_buttons[0]->image, L"help.png");
    EXPECT_EQ(context->mainView(), window);

    // Every later call that needs the window returns nullptr instead of adding to a destroyed one.
    window.reset(); // the window is gone: nothing to add to
    EXPECT_EQ(context->addMenuButton(L"Measure", L"Tools", L"Line"), nullptr);
    EXPECT_EQ(context->mainView(), nullptr);
    EXPECT_EQ(context->createPropertyView(L"Appearance"), nullptr);
}

namespace {

// Notes the device it was asked to draw for.
class OverlayPlugin : public app::Plugin::PluginBase {
public:
    OverlayPlugin() : PluginBase(nullptr) {}
    void onLoad() override {}
    void onClose() override {}
    // Records only the device name, not the serial, and whether a live view was passed or only an
    // image.
    void renderOverlay(app::ILiveView* view, DeviceID id, zorgx::Graphics*) override {
        drawn.push_back(id.name + (view ? L" view" : L" image"));
    }
    std::vector<std::wstring> drawn;
};

} // namespace

// The recording burns every plug-in's overlay into its frames through the context.
TEST_F(PluginContextTest, OverlaysOfEveryPlugin) {
    auto first = std::make_shared<OverlayPlugin>();
    auto second = std::make_shared<OverlayPlugin>();
    app::PluginManager::addPlugin(first);
    app::PluginManager::addPlugin(second);
    // With a null view the context hands the call to every registered plug-in, so each records
    // "Cam image".
    context->renderOverlay(nullptr, DeviceID{L"Cam", L"7"}, nullptr);
    // Empties the manager's process-wide plug-in list before the checks, so later tests do not
    // find these plug-ins registered.
    app::PluginManager::onClose();
    EXPECT_EQ(first->drawn, (std::vector<std::wstring>{L"Cam image"}));
    EXPECT_EQ(second->drawn, (std::vector<std::wstring>{L"Cam image"}));
}

TEST(PluginContextFileName, ReplacesTheCharactersFilesCannotHold) {
    EXPECT_EQ(app::Plugin::PluginContext::getDeviceFilename(DeviceID{L"Cam<1>", L"12/34:56"}),
              L"Cam_1_ (12_34_56)");
    EXPECT_EQ(app::Plugin::PluginContext::getDeviceFilename(DeviceID{L"a\"b\\c?d*e", L""}),
              L"a_b_c_d_e");
}
