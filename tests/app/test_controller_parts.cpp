// The main view controller's collaborators on their own: the device-setting menus and the set of
// live views, each with a fake window, the model with fake cameras and recording hooks.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/device_settings_menus.h"
#include "app/live_view_set.h"
#include "app_core/localization.h"
#include "controllers/live_view_controller.h"
#include "fake_docks.h"
#include "helper/folders.h"
#include "model_fixture.h"

using namespace app_test;
using zor_imagesource::image_type;

namespace {

class PartsTest : public ModelTest {
protected:
    // The program's own language files: each button has its own key.
    void SetUp() override {
        // Points the data folder at the source tree's data and selects en-US before the model
        // fixture starts, so the button keys are the program's own English strings.
        helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
        Localization::setLanguage(L"en-US");
        ModelTest::SetUp();
        // Two fake cameras for the model, which the tests open as A (1) and B (2).
        cameras = {{L"A", L"1"}, {L"B", L"2"}};
        // The fixture keeps owning the model; the empty deleter lets the parts hold it as a shared
        // pointer without ever deleting it.
        shared_model = std::shared_ptr<app::MainModel>(model.get(), [](app::MainModel*) {});
    }
    void TearDown() override {
        // The model is torn down before the language and folders are reset, the reverse of SetUp.
        ModelTest::TearDown();
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }
    std::shared_ptr<DockingMainView> window = std::make_shared<DockingMainView>();
    std::shared_ptr<app::MainModel> shared_model;
    std::vector<std::string> hooks; // the hooks' calls, in order
};

// Builds the key under which the fake window stores a list button: tab, group and item, each as
// its localized string.
FakeMainView::Key device_key(const char* item) {
    return {Localization::getString("Menu/Tab/Device"),
            Localization::getString("Menu/Group/DeviceSettings"), Localization::getString(item)};
}

class MenusAlone : public PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        // Hooks in order are settings, format, device switch and size. Each records a tag in
        // hooks, so the tests compare the sequence of calls.
        menus_made = std::make_unique<app::DeviceSettingsMenus>(
            window, shared_model,
            app::DeviceSettingsMenus::Hooks{
                [this] { hooks.push_back("settings"); }, [this] { hooks.push_back("format"); },
                [this](const std::wstring& entry) {
                    hooks.push_back("switch " + helper::wstring_to_utf8(entry));
                },
                [this](int width, int height) {
                    hooks.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
                }});
    }
    std::unique_ptr<app::DeviceSettingsMenus> menus_made;
    app::DeviceSettingsMenus& menus() { return *menus_made; }
};

TEST_F(MenusAlone, AChoiceReachesTheOwnerOnlyThroughTheHooks) {
    configure = [](test_fakes::FakeThreadedSource& s) {
        s.formats = {test_fakes::make_format(image_type::RGB32, 640, 480),
                     test_fakes::make_format(image_type::RGB32, 320, 240)};
    };
    // A running device with two RGB32 formats gives the resolution button two entries, with
    // 640x480 first.
    ASSERT_TRUE(model->open_device(L"A (1)", true));
    model->start();
    menus().updateAll();
    // Calls made while the buttons are built are cleared, so only the choices below are compared.
    hooks.clear();

    struct Case {
        const char* button;
        std::wstring entry;
        int index;
        std::vector<std::string> hooks;
    };
    const std::vector<Case> cases = {
        // The size shown already: nothing changes, nobody is told.
        {"Menu/Items/Resolution", L"640x480", 0, {}},
        // A new size: the owner fits the view to it, then refreshes the property dock.
        {"Menu/Items/Resolution", L"320x240", 1, {"size 320x240", "settings"}},
        // The device list only names the wish; the owner does the swap.
        {"Menu/Items/SelectDevice", L"B (2)", 1, {"switch B (2)"}},
        // An index outside the list changes nothing.
        {"Menu/Items/Resolution", L"1x1", 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + helper::wstring_to_utf8(c.entry));
        // at() throws if the button is missing.
        auto& button = window->list_buttons.at(device_key(c.button));
        button.onSelectedItemChanged(&button, c.entry, c.index);
        EXPECT_EQ(hooks, c.hooks);
        hooks.clear();
    }
    // After all cases the device runs at 320 wide: the second case changed the format, and the
    // out-of-range one changed nothing.
    EXPECT_EQ(model->device()->videoformatCurrent().width, 320u);
}

TEST_F(MenusAlone, WithoutADeviceTheButtonsGoAndNoHookRuns) {
    // With no device open, updating leaves no buttons and no device list, and calls no hook.
    menus().updateAll();
    EXPECT_TRUE(window->list_buttons.empty());
    EXPECT_TRUE(menus().getDeviceList().empty());
    EXPECT_TRUE(hooks.empty());
}

class LiveViewsAlone : public PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        live_made = std::make_unique<app::LiveViewSet>(
            window, shared_model,
            app::LiveViewSet::Hooks{[this] { hooks.push_back("transform"); },
                                    [this] { hooks.push_back("views"); },
                                    [this] { hooks.push_back("sequence"); }});
    }
    void TearDown() override {
        // The live views are released before the model fixture tears down.
        live_made.reset();
        PartsTest::TearDown();
    }
    std::unique_ptr<app::LiveViewSet> live_made;
    app::LiveViewSet& live() { return *live_made; }
};

TEST_F(LiveViewsAlone, ASwappedDeviceKeepsItsViewAndRemovingTheSelectedViewDropsTheSelection) {
    ASSERT_TRUE(model->open_device(L"A (1)", true));
    const auto a = model->device();
    // Adding a device shows one view in the window, and the controller kept for its id wraps that
    // view.
    live().add(a);
    ASSERT_EQ(window->views.size(), 1u);
    const auto shown = live().get(a->device_id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->view(), window->views[0]);

    const zor_imagesource::DeviceID b{L"B", L"2"};
    // rekey moves the same controller to the new id and returns it; the old id then finds nothing.
    EXPECT_EQ(live().rekey(a->device_id, b), shown);
    EXPECT_FALSE(live().get(a->device_id));
    EXPECT_EQ(live().get(b), shown);
    // An id without a view moves nothing.
    EXPECT_FALSE(live().rekey(a->device_id, zor_imagesource::DeviceID{L"C", L"3"}));
    EXPECT_EQ(live().live_views.size(), 1u);

    live().selected_live_view_controller = shown;
    live().remove(a->device_id); // no longer shown under this id: nothing happens
    EXPECT_EQ(window->views.size(), 1u);
    EXPECT_TRUE(hooks.empty());
    // Removing the shown id takes its view out, clears the selection that pointed at it, and calls
    // the views hook once.
    live().remove(b);
    EXPECT_TRUE(window->views.empty());
    EXPECT_FALSE(live().selected_live_view_controller);
    EXPECT_EQ(hooks, (std::vector<std::string>{"views"}));
}

TEST_F(LiveViewsAlone, TheSequenceHotkeyAsksTheOwnerOnlyForTheDevicesKey) {
    ASSERT_TRUE(model->open_device(L"A (1)", true));
    // The selected device's sequence hotkey is set to Space, so only that key asks for the
    // sequence hook and Enter does nothing.
    auto data = model->selected->sequence.getData();
    data.hotkey = L"Space";
    model->selected->sequence.setData(data);
    struct Case {
        zorgx::Keys key;
        std::vector<std::string> hooks;
    };
    for (const Case& c :
         std::vector<Case>{{zorgx::KEY_ENTER, {}}, {zorgx::KEY_SPACE, {"sequence"}}}) {
        live().keyPress(c.key);
        EXPECT_EQ(hooks, c.hooks) << static_cast<int>(c.key);
        hooks.clear();
    }
}

} // namespace
