/*
 * Stands in for the main window: each dock is made on its first show and dropped on close, and the
 * videoformat dialog is handed out per call. The dock fakes record what the controller pushes into
 * them as plain fields and counters, for the test to read. Closing a dock clears the window's
 * pointer before firing the dock's onClose, so the controller's weak pointers expire once the
 * handler returns. removeMenuButton records the text of each ribbon button it actually took off.
 */
#pragma once

// A fake main window with docks and the video-format dialog, for the main view
// controller's menus, messages, docks and capture commands. Each dock is created on its first
// show and dropped on close, as the Qt window does, so the controller's weak pointers expire:
//
//   auto window = std::make_shared<app_test::DockingMainView>();
//   window->showHistogramView();          // what the controller calls
//   window->histogram->onDrawHistogram(...);   // fire a dock event as the user would
//   window->removed;                      // the ribbon buttons taken off, by their text

#include <memory>
#include <string>
#include <vector>

#include "app_core/histogram_settings_view.h"
#include "app_core/parameter_view.h"
#include "app_core/sequence_settings_view.h"
#include "app_core/sequence_timer_view.h"
#include "app_core/videoformat_framerate_dialog.h"
#include "fake_main_view.h"
#include "fake_property_view.h"

namespace app_test {

class FakeSequenceSettingsView : public app::ISequenceSettingsView {
public:
    void setEnabled(bool on) override { enabled = on; }
    // Counts every update, so a test can tell one refresh from several.
    void updateData(app::SequenceViewData record) override {
        data = std::move(record);
        ++updates;
    }
    bool enabled = true;
    int updates = 0;
};

class FakeSequenceTimerView : public app::ISequenceTimerView {
public:
    void updateData(app::SequenceTimerData record) override {
        data = std::move(record);
        ++updates;
    }
    void setButtonsEnabled(bool start_, bool stop_, bool settings_) override {
        start = start_;
        stop = stop_;
        settings = settings_;
    }
    bool start = true;
    bool stop = true;
    bool settings = true;
    int updates = 0;
};

class FakeHistogramView : public app::IHistogramSettingsView {
public:
    void redraw() override { ++redraws; }
    void updateUi(bool colour_, bool available_) override {
        colour = colour_;
        available = available_;
        ++ui_updates;
    }
    void updateData(bool zeros, const std::wstring& mode, const std::wstring& channels_) override {
        show_zeros = zeros;
        display_mode = mode;
        channels = channels_;
    }
    int redraws = 0;
    int ui_updates = 0;
    bool colour = false;
    bool available = false;
    bool show_zeros = false;
    std::wstring display_mode;
    std::wstring channels;
};

class FakeParameterView : public app::IParameterView {
public:
    void setEnabled(bool on) override { enabled = on; }
    void updateItems(const std::vector<std::wstring>& entries) override {
        items = entries;
        // A new list resets the selection to its first entry, or to empty for an empty list,
        // without firing onSelectedItemChanged.
        selected = items.empty() ? std::wstring() : items.front();
    }
    std::wstring selectedItem() override { return selected; }
    void setEnabledSwitch(bool on) override { enabled_switch = on; }
    void setSelectedItem(const std::wstring& item) override {
        // A text not in the list leaves the selection as it was and fires nothing. A text listed
        // twice fires the change event twice.
        for (const auto& entry : items) {
            if (entry == item) {
                selected = item;
                onSelectedItemChanged(this, item);
            }
        }
    }
    void clearParameters() override { parameters.clear(); }
    void addParameters(const std::vector<std::shared_ptr<helper::Parameter>>& added) override {
        parameters.insert(parameters.end(), added.begin(), added.end());
    }
    std::vector<std::wstring> items;
    std::wstring selected;
    std::vector<std::shared_ptr<helper::Parameter>> parameters;
    bool enabled = true;
    bool enabled_switch = false;
};

// Answers with the choices set by the test; framerate() throws for a text that is no number.
class FakeVideoformatDialog : public app::IVideoformatFramerateDialog {
public:
    void updateData(std::vector<std::wstring> names,
                    std::shared_ptr<zor_imagesource::imagesource_base> source_) override {
        pixel_formats = std::move(names);
        source = std::move(source_);
    }
    std::wstring pixelformat() override { return chosen_format; }
    std::wstring resoltion() override { return chosen_size; }
    // std::stof on the text: the default "30" gives 30.0f, while a text with no leading number
    // throws std::invalid_argument.
    float framerate() override { return std::stof(chosen_rate); }
    std::vector<std::wstring> pixel_formats;
    std::shared_ptr<zor_imagesource::imagesource_base> source;
    std::wstring chosen_format;
    std::wstring chosen_size;
    std::wstring chosen_rate = L"30";
};

class DockingMainView : public FakeMainView {
public:
    std::shared_ptr<app::IVideoformatFramerateDialog> showVideoformatFramerateDialog() override {
        // The window owns its dialogs, as the real dialog's Qt parent does: the pointers handed
        // out do not own them, so a close handler that keeps its dialog makes no cycle.
        owned_dialogs.push_back(std::make_unique<FakeVideoformatDialog>());
        // The deleter does nothing, so the last shared pointer going away frees nothing. The
        // dialog lives exactly as long as owned_dialogs, that is, as long as the window.
        dialogs.emplace_back(owned_dialogs.back().get(), [](FakeVideoformatDialog*) {});
        return dialogs.back();
    }
    std::shared_ptr<app::ISequenceSettingsView>
    showSequenceSettingsView(app::SequenceViewData data) override {
        // Only the first show stores the data. A later show while the dock is open returns the
        // same dock with its data untouched.
        if (!sequence_settings) {
            sequence_settings = std::make_shared<FakeSequenceSettingsView>();
            sequence_settings->data = std::move(data);
        }
        return sequence_settings;
    }
    void closeSequenceSettingsView() override { close(sequence_settings); }
    std::shared_ptr<app::ISequenceTimerView>
    showSequenceTimerView(app::SequenceTimerData data) override {
        if (!sequence_timer) {
            sequence_timer = std::make_shared<FakeSequenceTimerView>();
            sequence_timer->data = std::move(data);
        }
        return sequence_timer;
    }
    void closeSequenceTimerView() override { close(sequence_timer); }
    std::shared_ptr<app::IPropertyView> showPropertyView() override {
        if (!properties) {
            properties = std::make_shared<test_fakes::FakePropertyView>();
        }
        return properties;
    }
    void closePropertyView() override { close(properties); }
    std::shared_ptr<app::IHistogramSettingsView> showHistogramView() override {
        if (!histogram) {
            histogram = std::make_shared<FakeHistogramView>();
        }
        return histogram;
    }
    void closeHistogramView() override { close(histogram); }
    std::shared_ptr<app::IParameterView> showFilterView() override {
        if (!filters) {
            filters = std::make_shared<FakeParameterView>();
        }
        return filters;
    }
    void closeFilterView() override { close(filters); }
    void removeMenuButton(const std::wstring& tab, const std::wstring& group,
                          const std::wstring& text) override {
        // Each button is looked up in both the plain and the list buttons of the window. It is
        // recorded once if either held it; a button that was not there is not recorded.
        if (buttons.erase({tab, group, text}) + list_buttons.erase({tab, group, text}) > 0) {
            removed.push_back(text);
        }
    }

    // As the window: a closing dock tells its listeners, then goes away.
    template <class Dock>
    void close(std::shared_ptr<Dock>& dock) {
        // Closing a dock that is not open neither counts nor fires onClose.
        if (!dock) {
            return;
        }
        ++closes;
        // The window's pointer is cleared before the listeners run, so a handler that shows the
        // dock again gets a new one. The local pointer keeps the closing dock alive through its
        // handler; it is freed at the end of this call unless someone else still owns it.
        const auto closing = std::exchange(dock, nullptr);
        // Only dock types with an onClose member fire it. The others simply go away.
        if constexpr (requires { closing->onClose; }) {
            closing->onClose(closing.get());
        }
    }

    // Non-owning handles, one per showVideoformatFramerateDialog call, in order. They stay valid
    // while owned_dialogs holds the dialogs.
    std::vector<std::shared_ptr<FakeVideoformatDialog>> dialogs;
    std::vector<std::unique_ptr<FakeVideoformatDialog>> owned_dialogs;
    std::shared_ptr<FakeSequenceSettingsView> sequence_settings;
    std::shared_ptr<FakeSequenceTimerView> sequence_timer;
    std::shared_ptr<test_fakes::FakePropertyView> properties;
    std::shared_ptr<FakeHistogramView> histogram;
    std::shared_ptr<FakeParameterView> filters;
    std::vector<std::wstring> removed;
    // Counts only closes that found an open dock.
    int closes = 0;
};

} // namespace app_test
