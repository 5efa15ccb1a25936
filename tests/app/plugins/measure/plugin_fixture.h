#pragma once

// The measurement plug-in over fake views: two cameras with headless live views (800 x 600
// widgets), a fake main window holding the ribbon buttons, fake property docks, a temporary
// HOME, and scripted mouse and key input.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "app/plugins/measure/plugin_measure.h"
#include "controllers/live_view_controller.h"
#include "fake_plugin_app.h"
#include "measure/global_settings.h"
#include "measure/line_objects.h"
#include "measure/measure_appearance.h"
#include "measure/microscope.h"
#include "measure/tools.h"
#include "measure/vertex_object.h"
#include "measure/workspace.h"
#include "temp_folder.h"

namespace plugin_test {

using Point = zorgx::Vec2<float>;

// Key state of a live view: keys[code] held, hits[code] releases since the last report.
class Keys : public zorgx::IKeys {
public:
    bool keyDown(int key) override { return held.at(static_cast<std::size_t>(key)); }
    int keyHit(int key) override { return hits.at(static_cast<std::size_t>(key)); }
    std::array<bool, zorgx::key_code_count> held{};
    std::array<int, zorgx::key_code_count> hits{};
};

// Linux input event codes, as the plug-in reads them.
constexpr int KeyBackspace = zorgx::KEY_BACKSPACE;
constexpr int KeyY = zorgx::KEY_Y;
constexpr int KeyControl = zorgx::KEY_LEFTCTRL;
constexpr int KeyShift = zorgx::KEY_LEFTSHIFT;
constexpr int KeyZ = zorgx::KEY_Z;
constexpr int KeyDelete = zorgx::KEY_DELETE_;

inline const zor_imagesource::DeviceID cameraA{L"Camera A", L"1001"};
inline const zor_imagesource::DeviceID cameraB{L"Camera B", L"2002"};

// Keeps the process-wide settings as they were before a test.
class SettingsGuard {
public:
    SettingsGuard()
        : appearance_(Measure::MeasureAppearance::Instance().serialize()),
          settings_(app::GlobalSettings::Instance().serialize()) {}
    ~SettingsGuard() {
        Measure::MeasureAppearance::Instance().deserialize(appearance_);
        app::GlobalSettings::Instance().deserialize(settings_);
    }

private:
    std::string appearance_;
    std::string settings_;
};

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewA = context.addDevice(cameraA, 640, 480);
        plugin = std::make_shared<app::PluginMeasure>(&context);
        plugin->onLoad();
        plugin->selectedDeviceChanged(cameraA);
    }
    void TearDown() override {
        if (plugin) {
            plugin->onClose();
        }
    }

    std::shared_ptr<Measure::Workspace> workspace(const zor_imagesource::DeviceID& id = cameraA) {
        return plugin->getWorkspace<Measure::Workspace>(id);
    }
    app_test::FakeMenuButton& ribbonButton(const char* group, const std::wstring& text) {
        return context.window->buttons.at({L"Measure/Measure", toWide(group), text});
    }
    app_test::FakeMenuButton& toolButton(const std::wstring& text) {
        return ribbonButton("Tools", text);
    }
    static std::wstring toWide(const char* text) { return std::wstring(text, text + strlen(text)); }

    static zorgx::MouseState mouse(Point at, bool left, bool right = false) {
        zorgx::MouseState state = zorgx::MouseState::released();
        state.x = static_cast<int>(at.x);
        state.y = static_cast<int>(at.y);
        state.left = left ? 0 : 1;
        state.right = right ? 0 : 1;
        return state;
    }
    // A left (or right) click at a window point of a view: press, then release.
    void click(Point at, app::ILiveView* view = nullptr, bool right = false) {
        app::ILiveView* on = view ? view : viewA->liveView.get();
        plugin->mouseClick(on, mouse(at, !right, right));
        plugin->mouseUp(on, mouse(at, false));
    }
    void press(Point at) { plugin->mouseClick(viewA->liveView.get(), mouse(at, true)); }
    void moveTo(Point at, bool left = true) {
        plugin->mouseMove(viewA->liveView.get(), mouse(at, left));
    }
    void release(Point at) { plugin->mouseUp(viewA->liveView.get(), mouse(at, false)); }
    // A left drag from one window point to another in `steps` moves.
    void drag(Point from, Point to, int steps = 4) {
        press(from);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            moveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        release(to);
    }

    Point windowOf(Point image) { return viewA->controller->WindowPointFromDataPoint(image); }
    Point imageOf(Point window) { return viewA->controller->DataPointFromWindowPoint(window); }

    // A line drawn with the Line tool between two image points.
    std::shared_ptr<Measure::VertexObject> drawLine(Point from, Point to) {
        toolButton(L"Measure/Line").click();
        click(windowOf(from));
        click(windowOf(to));
        return lastObject();
    }
    std::shared_ptr<Measure::VertexObject> lastObject() {
        const auto w = workspace();
        return w->objects.empty()
                   ? nullptr
                   : std::dynamic_pointer_cast<Measure::VertexObject>(w->objects.back());
    }
    void keyDown(Keys& keys) { plugin->keyDown(viewA->liveView.get(), &keys); }
    void keyHit(Keys& keys) { plugin->keyHit(viewA->liveView.get(), &keys); }

    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    SettingsGuard settingsGuard;
    measure_test::FakePluginContext context;
    std::shared_ptr<measure_test::DeviceView> viewA;
    std::shared_ptr<app::PluginMeasure> plugin;
};

} // namespace plugin_test
