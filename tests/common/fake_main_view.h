#pragma once

// A main window, ribbon buttons and list buttons without Qt, for controllers and plug-ins
// tested without a display. The window keeps its ribbon buttons by tab, group and text, records
// what it is asked to show (title, rectangle, status line, messages, dialogs, menu states,
// property docks) and keeps its live views in a list, reporting the selection as the Qt window
// does:
//
//   auto window = std::make_shared<app_test::FakeMainView>();
//   app::MainViewController controller(window, model);
//   window->onLoad(window.get());              // fire any window event
//   window->views.front()->keys->keys[code];   // a live view's key state

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app_core/main_view.h"
#include "app_core/menu_button.h"
#include "fake_live_view.h"
#include "helper/parameter_container.h"
#include "recording_driver.h"

namespace app_test {

class FakeMenuButton : public app::IMenuButton {
public:
    void set_text(const std::wstring& t) override { text = t; }
    void set_toolTip(const std::wstring& t) override { toolTip = t; }
    void set_image(const std::wstring& file) override { image = file; }
    void set_enabled(bool e) override { enabled = e; }
    void set_checkable(bool c) override { checkable = c; }
    void set_checked(bool c) override { checked = c; }
    // A user's click.
    void click() { onClick(this); }
    std::wstring text;
    std::wstring toolTip;
    std::wstring image;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

class FakeMenuListButton : public app::IMenuListButton {
public:
    void clear() override { entries.clear(); }
    void add_item(const std::wstring& t) override { entries.push_back(t); }
    std::vector<std::wstring> items() override { return entries; }
    void set_text(const std::wstring& t) override { text = t; }
    void set_image(const std::wstring& file) override { image = file; }
    void set_enabled(bool e) override { enabled = e; }
    void set_selected_item(const std::wstring& t) override { selected = t; }
    std::vector<std::wstring> entries;
    std::wstring text;
    std::wstring image;
    std::wstring selected;
    bool enabled = true;
};

// A live view whose key state records the keys it is given.
class KeyedLiveView : public FakeLiveView {
public:
    explicit KeyedLiveView(std::wstring name_) : name(std::move(name_)) {}
    std::shared_ptr<zorgx::graphics_context> graphicsContext() override { return keys; }
    std::wstring name;
    // keys->keys[code] is 1 while pressed, keys->hits[code] counts releases.
    std::shared_ptr<zorgx_test::FakeContext> keys =
        std::make_shared<zorgx_test::FakeContext>(800, 600);
};

class FakeMainView : public app::IMainView {
public:
    struct Message {
        std::wstring title;
        std::wstring text;
    };

    void setTitle(const std::wstring& text) override { title = text; }
    void setPositionSize(zorgx::Vec2<int> position_, zorgx::Vec2<int> size_) override {
        position = position_;
        size = size_;
    }
    std::shared_ptr<app::IVideoformatFramerateDialog> showVideoformatFramerateDialog() override {
        return nullptr;
    }
    bool isMinimized() override { return minimized; }
    void updateDeviceInfo(const app::MainViewDeviceInfo& info) override {
        device_info = info;
        ++device_info_updates;
    }
    void updateStatusInfo(helper::ParameterContainer& parameters) override {
        status_zoom = parameters.getStringValue(L"Zoom");
        status_angle = parameters.getStringValue(L"Angle");
    }
    // Keeps the list and the choice callback, as an open dialog.
    void show_open_device_view(std::vector<std::wstring> names,
                               std::function<void(const std::wstring&)> on_chosen) override {
        device_list = std::move(names);
        choose_device = std::move(on_chosen);
        dialog_open = true;
    }
    bool update_open_device_view(std::vector<std::wstring> names) override {
        ++dialog_updates;
        if (dialog_open) {
            device_list = std::move(names);
        }
        return dialog_open;
    }
    // As the user closing the box at once.
    void showMessageBox(const std::wstring& title_, const std::wstring& text,
                        std::shared_ptr<app::IViewBase>, std::function<void()> callback) override {
        messages.push_back({title_, text});
        // What happens while the user reads the box, once.
        if (const auto reading = std::exchange(while_box_open, nullptr)) {
            reading();
        }
        if (callback) {
            callback();
        }
    }
    // Answers with the next of `answers` (No once they are used up).
    bool showMessageBoxYesNo(const std::wstring& title_, const std::wstring& text) override {
        questions.push_back({title_, text});
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::shared_ptr<app::ISequenceSettingsView>
    showSequenceSettingsView(app::SequenceViewData) override {
        return nullptr;
    }
    void closeSequenceSettingsView() override {}
    std::shared_ptr<app::ISequenceTimerView>
    showSequenceTimerView(app::SequenceTimerData) override {
        return nullptr;
    }
    void closeSequenceTimerView() override {}
    std::shared_ptr<app::IPropertyView> showPropertyView() override { return nullptr; }
    app::IPropertyView* showGenericPropertyView(const std::wstring& title) override {
        property_views.push_back(title);
        return nullptr;
    }
    void closePropertyView() override {}
    std::shared_ptr<app::IHistogramSettingsView> showHistogramView() override { return nullptr; }
    void closeHistogramView() override {}
    std::shared_ptr<app::IParameterView> showFilterView() override { return nullptr; }
    void closeFilterView() override {}
    app::IMenuListButton* addMenuListbutton(const char*, const char*, const char*) override {
        return nullptr;
    }
    app::IMenuListButton* addMenuListbutton(const std::wstring& tab, const std::wstring& group,
                                            const std::wstring& text) override {
        return &list_buttons[{tab, group, text}];
    }
    app::IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                                    const std::wstring& text) override {
        const Key key{tab, group, text};
        if (!buttons.count(key)) {
            button_order.push_back(key);
        }
        return &buttons[key];
    }
    // Quick-access buttons in the order they were added; image in `image`, text in `text`.
    app::IMenuButton* addQickAccessButton(const std::wstring& text,
                                          const std::wstring& image) override {
        quick_buttons.push_back(std::make_unique<FakeMenuButton>());
        quick_buttons.back()->text = text;
        quick_buttons.back()->image = image;
        return quick_buttons.back().get();
    }
    void removeMenuButton(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    std::shared_ptr<app::ILiveView> create_live_view(const std::wstring& id) override {
        auto view = std::make_shared<KeyedLiveView>(id);
        view->size = live_view_size;
        return view;
    }
    void updateLiveViewLayout() override {}
    // As the Qt window: the new view is reported as the selected one.
    void addLiveView(std::shared_ptr<app::ILiveView> view) override {
        views.push_back(std::static_pointer_cast<KeyedLiveView>(view));
        onSelectedLiveViewChanged(view.get());
    }
    // As the Qt window: the last remaining view (or none) is reported as selected, while the
    // removed one is still alive.
    void removeLiveView(std::shared_ptr<app::ILiveView> view) override {
        std::erase_if(views, [&](const auto& shown) { return shown == view; });
        onSelectedLiveViewChanged(views.empty() ? nullptr : views.back().get());
    }
    std::vector<zor_imagesource::DeviceID> liveViewIDs() override {
        std::vector<zor_imagesource::DeviceID> ids;
        for (const auto& view : views) {
            ids.push_back(view->deviceID);
        }
        return ids;
    }
    void setCaptureMenuEnabled(bool enabled) override { capture_menu = enabled; }
    void setViewMenuEnabled(bool enabled) override { view_menu = enabled; }
    void setDeviceMenuEnabled(bool enabled) override { device_menu = enabled; }
    void updateViewMenu(bool vertical, bool horizontal) override {
        flip_vertical_checked = vertical;
        flip_horizontal_checked = horizontal;
    }

    using Key = std::tuple<std::wstring, std::wstring, std::wstring>;
    std::map<Key, FakeMenuButton> buttons;
    std::vector<Key> button_order; // ribbon buttons in the order they were first asked for
    std::vector<std::unique_ptr<FakeMenuButton>> quick_buttons;
    std::vector<Message> questions;
    std::vector<bool> answers;
    // Runs inside the next message box, before the user closes it.
    std::function<void()> while_box_open;
    std::map<Key, FakeMenuListButton> list_buttons;
    std::vector<std::wstring> property_views;

    std::wstring title;
    zorgx::Vec2<int> position{-1, -1};
    zorgx::Vec2<int> size{-1, -1};
    bool minimized = false;
    app::MainViewDeviceInfo device_info;
    int device_info_updates = 0;
    std::wstring status_zoom;
    std::wstring status_angle;
    std::vector<std::wstring> device_list;
    std::function<void(const std::wstring&)> choose_device;
    bool dialog_open = false;
    int dialog_updates = 0;
    std::vector<Message> messages;
    std::vector<std::shared_ptr<KeyedLiveView>> views;
    zorgx::Vec2<float> live_view_size{800.0f, 600.0f};
    bool capture_menu = true;
    bool view_menu = true;
    bool device_menu = true;
    bool flip_vertical_checked = false;
    bool flip_horizontal_checked = false;
};

} // namespace app_test
