#pragma once

// A main window, ribbon buttons and list buttons without Qt, for controllers and plug-ins
// tested without a display. The window keeps its ribbon buttons by tab, group and text and
// records the property docks asked for; everything else does nothing or answers empty.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/main_view.h"
#include "app/core/menu_button.h"

namespace app_test {

class FakeMenuButton : public app::IMenuButton {
public:
    void set_text(const std::wstring& t) override { text = t; }
    void set_toolTip(const std::wstring& t) override { toolTip = t; }
    void set_image(const std::wstring& file) override { image = file; }
    void set_enabled(bool e) override { enabled = e; }
    std::wstring text;
    std::wstring toolTip;
    std::wstring image;
    bool enabled = true;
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

class FakeMainView : public app::IMainView {
public:
    void setTitle(const std::wstring&) override {}
    void setPositionSize(zorgx::Vec2<int>, zorgx::Vec2<int>) override {}
    std::shared_ptr<app::IVideoformatFramerateDialog> showVideoformatFramerateDialog() override {
        return nullptr;
    }
    bool isMinimized() override { return false; }
    void updateDeviceInfo(const app::MainViewDeviceInfo&) override {}
    void updateStatusInfo(helper::ParameterContainer&) override {}
    void show_open_device_view(std::vector<std::wstring>,
                               std::function<void(const std::wstring&)>) override {}
    bool update_open_device_view(std::vector<std::wstring>) override { return false; }
    void showMessageBox(const std::wstring&, const std::wstring&, std::shared_ptr<app::IViewBase>,
                        std::function<void()>) override {}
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
        return &buttons[{tab, group, text}];
    }
    void removeMenuButton(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    std::shared_ptr<app::ILiveView> create_live_view(const std::wstring&) override {
        return nullptr;
    }
    void updateLiveViewLayout() override {}
    void addLiveView(std::shared_ptr<app::ILiveView>) override {}
    void removeLiveView(std::shared_ptr<app::ILiveView>) override {}
    std::vector<zor_imagesource::DeviceID> liveViewIDs() override { return {}; }
    void setCaptureMenuEnabled(bool) override {}
    void setViewMenuEnabled(bool) override {}
    void setDeviceMenuEnabled(bool) override {}
    void updateViewMenu(bool, bool) override {}

    using Key = std::tuple<std::wstring, std::wstring, std::wstring>;
    std::map<Key, FakeMenuButton> buttons;
    std::map<Key, FakeMenuListButton> list_buttons;
    std::vector<std::wstring> property_views;
};

} // namespace app_test
