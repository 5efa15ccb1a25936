// The overlay plug-in's slots: its ribbon button, drawing a device's scripts on the live view
// and into saved images, the application interface the scripts ask, and the per-device
// workspaces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "overlay_fixture.h"
#include "recording_driver.h"
#include "zorgx/graphics.h"

namespace {

using overlay_test::OverlayTest;

using overlay_test::cam;
// A second device id, built the way Context::add builds its controllers' ids (name plus an empty
// second part), so the plug-in can tell the two cameras apart.
const zor_imagesource::DeviceID other{L"Other", L""};

// Counts drawing calls through a recording driver instead of looking at pixels.
class OverlayPluginTest : public OverlayTest {
protected:
    // Clears the recorded calls first, so the count covers only this one render. The tests expect
    // the drawer script's single filled rectangle to arrive as exactly one drawRectangle call.
    std::size_t renderCount(const zor_imagesource::DeviceID& id, app::ILiveView* view) {
        driver->clearCalls();
        plugin->renderOverlay(view, id, &graphics);
        return driver->count("drawRectangle");
    }

    // Shared, so the test can read what the plug-in drew through `graphics`.
    std::shared_ptr<zorgx_test::RecordingDriver> driver =
        std::make_shared<zorgx_test::RecordingDriver>();
    zorgx::Graphics graphics{driver, std::make_shared<zorgx_test::FakeContext>(320, 240)};
};

// onLoad must add exactly one ribbon button. Its enabled state follows whether a device is
// selected, and a click creates a single dock titled "Overlay".
TEST_F(OverlayPluginTest, TheRibbonButtonOpensTheDockAndIsEnabledWithASelectedDevice) {
    plugin->onLoad();
    ASSERT_EQ(context.window->buttons.size(), 1u);
    const auto& [key, button] = *context.window->buttons.begin();
    EXPECT_EQ(key, (app_test::FakeMainView::Key{L"View", L"Tools", L"Overlay"}));
    EXPECT_EQ(button.image, L"crosshair.png");

    // No device added yet, so context.device() finds nothing and the button stays disabled.
    plugin->updateUi();
    EXPECT_FALSE(context.window->buttons.begin()->second.enabled);
    context.add(L"Cam");
    plugin->updateUi();
    EXPECT_TRUE(context.window->buttons.begin()->second.enabled);

    context.window->buttons.begin()->second.onClick(nullptr);
    EXPECT_EQ(context.titles, std::vector<std::wstring>{L"Overlay"});
    plugin->onClose();
}

// Nothing is enabled at first, so nothing is drawn. Enabling "drawer" gives one rectangle per
// render, and disabling it again gives none.
TEST_F(OverlayPluginTest, RendersTheEnabledScriptsOfTheDeviceWithOrWithoutAView) {
    context.add(L"Cam");
    plugin->deviceOpened(cam);
    EXPECT_EQ(renderCount(cam, nullptr), 0u);
    plugin->setScriptEnabled(L"drawer", true);
    EXPECT_EQ(renderCount(cam, context.open[L"Cam"]->view.get()), 1u);
    // Saved images and recorded frames come without a view and take the same path.
    EXPECT_EQ(renderCount(cam, nullptr), 1u);
    plugin->setScriptEnabled(L"drawer", false);
    EXPECT_EQ(renderCount(cam, nullptr), 0u);
}

// Context::getLiveView returns an empty pointer for this device, and the plug-in neither draws nor
// keeps a workspace for it.
TEST_F(OverlayPluginTest, ADeviceWithoutALiveViewGetsNoDrawingAndNoWorkspace) {
    context.add(L"Cam", false);
    EXPECT_EQ(renderCount(cam, nullptr), 0u);
    EXPECT_EQ(workspaces(), 0u);
    // A device nobody knows either.
    EXPECT_EQ(renderCount({L"Nobody", L""}, nullptr), 0u);
    EXPECT_EQ(workspaces(), 0u);
}

// Cam is added last, so it is the selected device. "recorder" is loaded when it is enabled, before
// any render has filled the interface, so the device name in its first note is empty.
TEST_F(OverlayPluginTest, EachRenderFillsTheInterfaceTheScriptsAsk) {
    context.add(L"Other");
    context.add(L"Cam");
    plugin->setScriptEnabled(L"recorder", true); // loaded before any render: no device yet
    EXPECT_EQ(takeCalls(), "onLoad \n");
    plugin->renderOverlay(nullptr, cam, &graphics);
    EXPECT_EQ(takeCalls(), "onRender Cam\n");

    // The interface answers for the live view and the device it was filled with.
    app::ScriptManager& manager = managerOf(L"Cam");
    auto& device = *context.open[L"Cam"];
    // 90.7 degrees must come back as 90 from liveViewAngle.
    device.liveView->setRotation(90.7f);
    device.view->keys->keys[65] = 1;
    zorgx::MouseState mouse = zorgx::MouseState::released();
    mouse.x = 12;
    mouse.y = 34;
    // With middle set to 0 on a released state, the table below expects only button 2 to read as
    // pressed.
    mouse.middle = 0;
    device.view->keys->mouse = mouse;
    plugin->renderOverlay(nullptr, cam, &graphics);
    // Drops the onRender note so the calls file stays empty for later checks.
    takeCalls();
    const auto script = manager.getScript("recorder");
    ASSERT_NE(script, nullptr);
    // The interface the last render filled for Cam.
    auto& workspace = *plugin->getWorkspace<app::OverlayWorkspace>(cam);
    ScriptImpl::ScriptAppInterface& face = workspace.appInterface;
    EXPECT_EQ(face.liveViewAngle(), 90); // truncated toward zero
    EXPECT_EQ(face.deviceName(), L"Cam");
    EXPECT_EQ(face.histogram(), &device.histogram);
    EXPECT_TRUE(face.keyDown(65));
    EXPECT_FALSE(face.keyDown(66));
    EXPECT_EQ(face.mousePosition(), (zorgx::Vec2<int>{12, 34}));
    // Buttons: 1 left, 2 middle, 3 right; anything else is not pressed.
    const std::vector<std::pair<int, bool>> buttons = {{0, false}, {1, false}, {2, true},
                                                       {3, false}, {4, false}, {-1, false}};
    for (const auto& [button, pressed] : buttons) {
        EXPECT_EQ(face.mouseDown(button), pressed) << button;
    }
    EXPECT_FALSE(face.isLiveViewTarget(graphics)); // a recording driver, not the GL back end
}

// A default interface and one whose device is gone must both answer with zero, empty or null
// values. Point conversions must return the point unchanged.
TEST_F(OverlayPluginTest, AnEmptyOrGoneInterfaceGivesNeutralAnswers) {
    ScriptImpl::ScriptAppInterface face;
    const zorgx::Vec2<float> point{3.5f, 4.5f};
    auto check = [&] {
        EXPECT_EQ(face.liveViewZoomFactor(), 0.0f);
        EXPECT_EQ(face.liveViewAngle(), 0);
        EXPECT_FALSE(face.liveViewHFlip());
        EXPECT_FALSE(face.liveViewVFlip());
        EXPECT_EQ(face.windowPointFromDataPoint(point), point);
        EXPECT_EQ(face.dataPointFromWindowPoint(point), point);
        EXPECT_EQ(face.mousePosition(), (zorgx::Vec2<int>{0, 0}));
        EXPECT_FALSE(face.mouseDown(1));
        EXPECT_FALSE(face.keyDown(65));
        const zorgx::MouseState mouse = face.mouseState();
        EXPECT_EQ(mouse.left, 0);
        EXPECT_EQ(mouse.right, 0);
        EXPECT_EQ(face.deviceName(), L"");
        EXPECT_EQ(face.deviceSerial(), L"");
        EXPECT_EQ(face.deviceVideoformat(), L"");
        EXPECT_EQ(face.deviceVideoformatSize(), (zorgx::Vec2<int>{0, 0}));
        EXPECT_EQ(face.histogram(), nullptr);
    };
    check();
    {
        auto& device = context.add(L"Cam");
        face.refill(device.liveView, device.controller, nullptr);
        EXPECT_EQ(face.deviceName(), L"Cam");
        context.remove(L"Cam"); // the device, its live view and input context go away
    }
    // The device, its live view controller and its view are erased from the context, yet the same
    // neutral answers are expected.
    check();
}

// setScriptEnabled and getScript act on context.selected only. Setting Size to 3 on Other leaves
// Cam at the default 10 that params.lua declares, with one workspace per device.
TEST_F(OverlayPluginTest, TwoDevicesHaveTheirOwnScriptsAndValues) {
    context.add(L"Other");
    context.add(L"Cam");
    plugin->deviceOpened(other);
    plugin->deviceOpened(cam);
    plugin->setScriptEnabled(L"params", true); // the selected device only
    EXPECT_TRUE(managerOf(L"Cam").getEnabled("params"));
    EXPECT_FALSE(managerOf(L"Other").getEnabled("params"));
    context.selected = L"Other";
    plugin->setScriptEnabled(L"params", true);
    plugin->getScript(L"params")->parameters.setValue(L"Size", 3);
    EXPECT_EQ(managerOf(L"Cam").getScript("params")->parameters.getIntValue(L"Size"), 10);
    EXPECT_EQ(workspaces(), 2u);
}

// With no selected device, every operation is a no-op and no workspace appears.
TEST_F(OverlayPluginTest, ScriptOperationsNeedASelectedDeviceAndExactNames) {
    EXPECT_EQ(plugin->getScriptManager(), nullptr);
    EXPECT_TRUE(plugin->availableScripts().empty());
    EXPECT_EQ(plugin->getScript(L"params"), nullptr);
    plugin->setScriptEnabled(L"params", true);
    plugin->initializeScript(L"params");
    plugin->updateScriptContext();
    EXPECT_EQ(workspaces(), 0u);

    context.add(L"Cam");
    // Names are file names without the extension, with case kept, as "Caps" from "Caps.LUA" shows.
    // Sorted because the order is not fixed here.
    auto names = plugin->availableScripts();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Caps", L"drawer", L"params", L"recorder"}));
    plugin->setScriptEnabled(L"params", true);
    EXPECT_NE(plugin->getScript(L"params"), nullptr);
    // Lookup is case-sensitive and takes no extension.
    EXPECT_EQ(plugin->getScript(L"Params"), nullptr);
    EXPECT_EQ(plugin->getScript(L"params.lua"), nullptr);
}

// deviceClosed must free the script objects without calling onClose and drop the workspace.
TEST_F(OverlayPluginTest, AfterCloseTheScriptsAreReleasedWithoutOnCloseAndReopenedFromTheFiles) {
    context.add(L"Cam");
    plugin->deviceOpened(cam);
    plugin->setScriptEnabled(L"recorder", true);
    const std::weak_ptr<app::LuaScript> script = plugin->getScript(L"recorder");
    takeCalls();
    plugin->deviceClosed(cam);
    EXPECT_TRUE(script.expired());
    EXPECT_EQ(takeCalls(), "");
    EXPECT_EQ(workspaces(), 0u);

    // A late render after the close makes a fresh workspace with everything disabled.
    EXPECT_EQ(renderCount(cam, nullptr), 0u);
    EXPECT_FALSE(managerOf(L"Cam").getEnabled("recorder"));
    // The late workspace had "recorder" disabled and is closed again, yet reopening the device
    // brings the enabled state back.
    plugin->deviceClosed(cam);
    plugin->deviceOpened(cam);
    EXPECT_TRUE(managerOf(L"Cam").getEnabled("recorder"));
}

} // namespace
