// The device-setting buttons of the ribbon: Start/Stop, the device list, pixel format,
// resolution, frame rate, video norm, input channel and binning/skipping.
//
// The buttons belong to the window; every refresh reads the selected device anew and replaces
// entries and handlers, so nothing of an earlier refresh survives but the button itself.

#include <cstdlib>
#include <iomanip>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <spdlog/spdlog.h>

#include "app/device_instance.h"
#include "app/device_settings_menus.h"
#include "app/main_model.h"
#include "app/plugin_manager.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "app_core/menu_button.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"
#include "imagesource/image_type.h"

namespace app {

namespace {

// The three localised texts by which the view finds a button: its tab, its group and its own text.
struct ButtonKeys {
    std::wstring tab;
    std::wstring group;
    std::wstring text;
};

// Every button of this file sits on the device tab, in the device-settings group.
ButtonKeys device_button(std::wstring text) {
    return {Localization::getString("Menu/Tab/Device"),
            Localization::getString("Menu/Group/DeviceSettings"), std::move(text)};
}

// The Start/Stop button's key text is always the Pause text. show_start and show_stop change only
// the text and image it displays, so every lookup or removal uses the same key whichever state it
// shows.
ButtonKeys start_stop_keys() {
    return device_button(Localization::getString("Menu/Items/Pause"));
}

void show_start(IMenuButton& button) {
    button.set_text(Localization::getString("Menu/Items/Start"));
    button.set_image(L"start.png");
}

void show_stop(IMenuButton& button) {
    button.set_text(Localization::getString("Menu/Items/Stop"));
    button.set_image(L"stop.png");
}

std::wstring type_name(zor_imagesource::image_type type) {
    return helper::utf8_to_wstring(zor_imagesource::image_type_name(type));
}

// 1280 and 720 give L"1280x720". The resolution entries and the checked current size are built the
// same way, so they compare equal for the same size.
std::wstring size_text(int width, int height) {
    return std::to_wstring(width) + L"x" + std::to_wstring(height);
}

// Refills a list button and leaves exactly one selection handler on it: the given one.
void fill_list_button(IMenuListButton& button, const std::wstring& icon,
                      const std::vector<std::wstring>& entries, const std::wstring* checked,
                      std::function<void(IViewBase*, std::wstring, int)> on_selected) {
    // The handlers are cleared before refilling, so filling the list and checking the current
    // entry cannot reach a handler of an earlier refresh. They are cleared again afterwards, so
    // the given handler is the only one left.
    button.onSelectedItemChanged.clear();
    button.clear();
    button.set_image(icon);
    for (const auto& entry : entries) {
        button.add_item(entry);
    }
    // The device list passes null here and checks no entry while it fills.
    if (checked) {
        button.set_selected_item(*checked);
    }
    button.onSelectedItemChanged.clear();
    button.onSelectedItemChanged += std::move(on_selected);
}

std::vector<std::wstring> to_wide(const std::vector<std::string>& texts) {
    std::vector<std::wstring> wide;
    wide.reserve(texts.size());
    for (const auto& text : texts) {
        wide.push_back(helper::utf8_to_wstring(text));
    }
    return wide;
}

// The size of the type whose area lies closest to the current one; the first of equally close
// sizes wins, and without any the current size stays.
zorgx::Vec2<int> closest_size(const std::vector<zorgx::Vec2<int>>& sizes, int width, int height) {
    // With 640x480 current (307200 pixels) and the sizes 320x240, 800x600 and 1024x768, the
    // differences are 230400, 172800 and 479232, so 800x600 is chosen. A size whose area differs
    // by 9999999 or more is never taken; in that case the current size stays.
    zorgx::Vec2<int> chosen{width, height};
    std::int64_t best = 9999999;
    const std::int64_t area = static_cast<std::int64_t>(width) * height;
    for (const auto& size : sizes) {
        const std::int64_t difference =
            std::llabs(static_cast<std::int64_t>(size.x) * size.y - area);
        if (difference < best) {
            best = difference;
            chosen = size;
        }
    }
    return chosen;
}

// A format button: taken off without a device, left as it is while the device is not valid,
// else present exactly while the device offers something for it. Null when nothing is to fill.
IMenuListButton* format_button(IMainView& view, const ButtonKeys& keys,
                               const std::shared_ptr<VideoDeviceController>& device,
                               const std::function<bool()>& offered) {
    if (!device) {
        view.removeMenuButton(keys.tab, keys.group, keys.text);
        return nullptr;
    }
    if (!device->isValid()) {
        return nullptr;
    }
    // offered() runs only for a valid device. The callers use it to read the lists they fill from,
    // so those lists are filled exactly when a button is returned.
    if (!offered()) {
        view.removeMenuButton(keys.tab, keys.group, keys.text);
        return nullptr;
    }
    return view.addMenuListbutton(keys.tab, keys.group, keys.text);
}

} // namespace

// Fixed notation with two decimals: 30 gives "30.00" and 7.5 gives "7.50". The framerate entries
// and the checked current rate both pass through here. The current rate is therefore checked only
// when it prints like one of the entries.
std::string valueToString(float value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << value;
    return text.str();
}

DeviceSettingsMenus::DeviceSettingsMenus(std::shared_ptr<IMainView> view_,
                                         std::shared_ptr<MainModel> model_, Hooks hooks_)
    : view(std::move(view_)), model(std::move(model_)), hooks(std::move(hooks_)) {}

// Start/Stop is refreshed here only through updateDeviceMenu, which calls updateStartStopMenu at
// its end.
void DeviceSettingsMenus::updateAll() {
    updateDeviceMenu();
    updatePixelformatMenu();
    updateResolutionMenu();
    updateFramerateMenu();
    updateVideonormMenu();
    updateInputchannelMenu();
    updateBinningSkippingMenu();
}

// The video-norm and input-channel buttons: the device's texts, the current one checked; a
// choice is handed to the model, failures are logged.
struct DeviceSettingsMenus::SettingsList {
    std::wstring text; // the button's text
    const wchar_t* icon;
    // These member pointers are called on the selected device: whether the setting exists, its
    // entries, its current value, and the model method that applies a choice.
    bool (VideoDeviceController::*available)();
    std::vector<std::string> (VideoDeviceController::*entries)();
    std::string (VideoDeviceController::*current)();
    void (MainModel::*apply)(const std::string&);
    const char* failure; // log text with "{}" for the error
};

void DeviceSettingsMenus::update_settings_list(const SettingsList& list) {
    const auto device = model->device();
    const ButtonKeys keys = device_button(list.text);
    // Without a device the member pointer is never called.
    const bool available = device && ((*device).*list.available)();
    IMenuListButton* button =
        UpdateSettingsMenuButton(device, available, keys.tab, keys.group, keys.text);
    if (!button) {
        return;
    }
    // This is reached only with a device, because UpdateSettingsMenuButton returns null without
    // one. An invalid device still gets its button and is read here.
    const std::wstring current = helper::utf8_to_wstring(((*device).*list.current)());
    fill_list_button(*button, list.icon, to_wide(((*device).*list.entries)()), &current,
                     [this, list](IViewBase*, std::wstring entry, int) {
                         try {
                             ((*model).*list.apply)(helper::wstring_to_utf8(entry));
                             // The Start/Stop button is redrawn only after a change that did not
                             // throw.
                             updateStartStopMenu();
                         } catch (const std::exception& error) {
                             spdlog::error(fmt::runtime(list.failure), error.what());
                         }
                     });
}

void DeviceSettingsMenus::updateStartStopMenu() {
    const auto device = model->device();
    // Without a device, or with an invalid one, the button is left as it is.
    if (!device || !device->isValid()) {
        return;
    }
    const ButtonKeys keys = start_stop_keys();
    // A device whose source_kind is 0 gets no Start/Stop button. getDeviceList appends that
    // device's own name for it.
    if (device->source_kind == 0) {
        view->removeMenuButton(keys.tab, keys.group, keys.text);
        return;
    }
    IMenuButton* button = view->addMenuButton(keys.tab, keys.group, keys.text);
    if (!button) {
        return;
    }
    if (device->isPause()) {
        show_start(*button);
    } else {
        show_stop(*button);
    }
    button->onClick.clear();
    // The handler reads the device selected at click time, not the one of this refresh. The state
    // toggles even when the sender is not an IMenuButton; only the button's look then stays as it
    // was.
    button->onClick += [this](IViewBase* sender) {
        const auto selected = model->device();
        if (!selected) {
            return;
        }
        auto* clicked = dynamic_cast<IMenuButton*>(sender);
        if (selected->isPause()) {
            selected->resume();
            if (clicked) {
                show_stop(*clicked);
            }
        } else {
            selected->pause();
            if (clicked) {
                show_start(*clicked);
            }
        }
        hooks.settings_changed();
    };
}

void DeviceSettingsMenus::updateDeviceMenu() {
    const auto device = model->device();
    const ButtonKeys keys = device_button(Localization::getString("Menu/Items/SelectDevice"));
    // Without a device, both the device list and the Start/Stop button are taken off.
    if (!device) {
        view->removeMenuButton(keys.tab, keys.group, keys.text);
        const ButtonKeys start_stop = start_stop_keys();
        view->removeMenuButton(start_stop.tab, start_stop.group, start_stop.text);
        return;
    }
    // An invalid device leaves both buttons as they are, Start/Stop included.
    if (!device->isValid()) {
        return;
    }
    if (IMenuListButton* button = view->addMenuListbutton(keys.tab, keys.group, keys.text)) {
        fill_list_button(*button, L"device.png", getDeviceList(), nullptr,
                         [this](IViewBase*, std::wstring entry, int) {
                             // A failed swap must not leave the button's slot as an exception.
                             try {
                                 hooks.switch_device(entry);
                             } catch (const std::exception& e) {
                                 spdlog::error("failed to set device: {} \n", e.what());
                             }
                         });
        // The list shows the devices as they are when it opens.
        button->onShowMenu.clear();
        // Unlike the first fill, which passes null, this refill checks the selected device's
        // unique name.
        button->onShowMenu += [this](IViewBase* sender) {
            auto* list = dynamic_cast<IMenuListButton*>(sender);
            if (!list) {
                return;
            }
            list->clear();
            for (const auto& entry : getDeviceList()) {
                list->add_item(entry);
            }
            if (const auto selected = model->device()) {
                list->set_selected_item(selected->device_id.uniqueName());
            }
        };
    }
    updateStartStopMenu();
}

// Returns an empty list when no device is selected.
std::vector<std::wstring> DeviceSettingsMenus::getDeviceList() {
    std::vector<std::wstring> entries;
    const auto selected = model->device();
    if (!selected) {
        return entries;
    }
    const std::wstring import_entry = Localization::getString("Messages/ImportImage");
    const auto open_devices = model->devices; // a copy: the model may change while we look
    // Say camera A is selected, B is open in another live view and C is open nowhere. The list is
    // then A and C. The import entry is always kept.
    for (const auto& candidate : model->available_devices()) {
        bool listed = true;
        if (candidate.serial == selected->device_id.serial) {
            listed = true; // the selected camera itself (a still image matches the import entry)
        } else if (candidate.uniqueName() == import_entry) {
            listed = true;
        } else {
            for (const auto& [id, instance] : open_devices) {
                const auto other = instance ? instance->device() : nullptr;
                if (other && other->device_id.serial == candidate.serial) {
                    listed = false; // already shown in another live view
                    break;
                }
            }
        }
        if (listed) {
            entries.push_back(candidate.uniqueName());
        }
    }
    // For such a device its own name is appended after the available devices.
    if (selected->source_kind == 0) {
        entries.push_back(selected->device_id.uniqueName());
    }
    return entries;
}

void DeviceSettingsMenus::updatePixelformatMenu() {
    const auto device = model->device();
    std::vector<zor_imagesource::image_type> types;
    // The lambda stores the offered types for the entries built below. format_button calls it only
    // for a valid device.
    IMenuListButton* button = format_button(
        *view, device_button(Localization::getString("Menu/Items/Pixelformat")), device, [&] {
            types = device->pixelformats();
            return !types.empty();
        });
    if (!button) {
        return;
    }
    std::vector<std::wstring> entries;
    for (const auto type : types) {
        entries.push_back(type_name(type));
    }
    const std::wstring current = type_name(device->videoformatCurrent().type);
    fill_list_button(
        *button, L"Pixelformat.png", entries, &current,
        [this](IViewBase*, std::wstring, int index) {
            try {
                const auto selected = model->device();
                if (!selected) {
                    return;
                }
                const auto offered = selected->pixelformats();
                // An index outside the offered list is logged, and RGB32 is used in its place.
                auto type = zor_imagesource::image_type::RGB32;
                if (index < 0 || index >= static_cast<int>(offered.size())) {
                    spdlog::error("cmdPixelformat->selected_index_changed: Invalid index {}",
                                  index);
                } else {
                    // The list is read again when the choice is made, so the index names the
                    // intended type only while the device offers the same list as when the button
                    // was filled.
                    type = offered[static_cast<std::size_t>(index)];
                }
                const auto format = selected->videoformatCurrent();
                if (type == format.type) {
                    return;
                }
                // The new type may not offer the current size, so the size whose area is closest
                // is taken.
                const auto size =
                    closest_size(selected->resolutions(type), static_cast<int>(format.width),
                                 static_cast<int>(format.height));
                model->set_videoformat(type, size);
                // The device is started after the format changes. The resolution and framerate
                // buttons are then rebuilt, because their lists depend on the type.
                model->start();
                updateStartStopMenu();
                updateResolutionMenu();
                updateFramerateMenu();
                hooks.settings_changed();
            } catch (const std::exception& error) {
                spdlog::error("failed toset pixelformat: {} \n", error.what());
            }
        });
    // Called only when the button exists and has been filled; every early return above skips it.
    hooks.format_shown();
}

void DeviceSettingsMenus::updateResolutionMenu() {
    const auto device = model->device();
    zor_imagesource::video_format format;
    std::vector<zorgx::Vec2<int>> sizes;
    IMenuListButton* button = format_button(
        *view, device_button(Localization::getString("Menu/Items/Resolution")), device, [&] {
            // The format stored here supplies both the size list and the checked current size
            // below.
            format = device->videoformatCurrent();
            sizes = device->resolutions(format.type);
            return !sizes.empty();
        });
    if (!button) {
        return;
    }
    std::vector<std::wstring> entries;
    for (const auto& size : sizes) {
        entries.push_back(size_text(size.x, size.y));
    }
    const std::wstring current =
        size_text(static_cast<int>(format.width), static_cast<int>(format.height));
    fill_list_button(*button, L"VideoFormat.png", entries, &current,
                     [this](IViewBase*, std::wstring, int index) {
                         try {
                             if (const auto selected = model->device()) {
                                 const auto now = selected->videoformatCurrent();
                                 const auto offered = selected->resolutions(now.type);
                                 if (index < 0 || index >= static_cast<int>(offered.size())) {
                                     // An index out of range ends the handler without refreshing
                                     // the other buttons or calling the hook.
                                     return;
                                 }
                                 const auto size = offered[static_cast<std::size_t>(index)];
                                 if (size.x == static_cast<int>(now.width) &&
                                     size.y == static_cast<int>(now.height)) {
                                     // Choosing the current size changes nothing and skips every
                                     // refresh.
                                     return;
                                 }
                                 model->set_videoformat(now.type, size);
                                 // No picture of the old size may be drawn in the new geometry.
                                 hooks.resolution_changed(size.x, size.y);
                                 model->start();
                                 // Plugins are told only after the device has been started in the
                                 // new size.
                                 PluginManager::deviceResolutionChanged(selected->device_id);
                             }
                             // These refreshes run even when no device is selected; format_button
                             // then takes the framerate button off.
                             updateFramerateMenu();
                             updateStartStopMenu();
                             hooks.settings_changed();
                         } catch (const std::exception& error) {
                             spdlog::error("failed to set resolution: {} \n", error.what());
                         }
                     });
    hooks.format_shown();
}

void DeviceSettingsMenus::updateFramerateMenu() {
    const auto device = model->device();
    // Here offered() only asks whether framerates exist; the rates themselves are read below, once
    // a button is returned.
    IMenuListButton* button =
        format_button(*view, device_button(Localization::getString("Menu/Items/Framerate")), device,
                      [&] { return device->framerateAvailable(); });
    if (!button) {
        return;
    }
    std::vector<std::wstring> entries;
    for (const float rate : device->framerates()) {
        entries.push_back(helper::utf8_to_wstring(valueToString(rate)));
    }
    const std::wstring current = helper::utf8_to_wstring(valueToString(device->framerate()));
    fill_list_button(*button, L"Framerate.png", entries, &current,
                     [this](IViewBase*, std::wstring, int index) {
                         try {
                             const auto selected = model->device();
                             if (!selected) {
                                 return;
                             }
                             // The position decides, not the printed text.
                             const auto rates = selected->framerates();
                             if (index < 0 || index >= static_cast<int>(rates.size())) {
                                 return;
                             }
                             // The rate is taken from a list read again now, so the index matches
                             // only while the device offers the same rates as when the button was
                             // filled.
                             model->set_framerate(rates[static_cast<std::size_t>(index)]);
                             updateStartStopMenu();
                             hooks.settings_changed();
                         } catch (const std::exception& error) {
                             spdlog::error("failed to set framerate: {} \n", error.what());
                         }
                     });
}

IMenuListButton*
DeviceSettingsMenus::UpdateSettingsMenuButton(std::shared_ptr<VideoDeviceController> device,
                                              bool available, const std::wstring& tab,
                                              const std::wstring& group, const std::wstring& text) {
    // Unlike format_button, this keeps or adds the button for an invalid device, and the callers
    // then fill it from that device.
    if (device && (!device->isValid() || available)) {
        return view->addMenuListbutton(tab, group, text);
    }
    // Without a device, or when a valid device lacks the setting, the button is taken off.
    view->removeMenuButton(tab, group, text);
    return nullptr;
}

void DeviceSettingsMenus::updateVideonormMenu() {
    // Only the key, icon and log text are specific to the video norm; update_settings_list reaches
    // everything else through the member pointers.
    update_settings_list({Localization::getString("Menu/Items/Videonorms"), L"videonorm.png",
                          &VideoDeviceController::videonorms_available,
                          &VideoDeviceController::videonorms, &VideoDeviceController::videonorm,
                          &MainModel::set_videonorm, "failed to set videonorm: {} \n"});
}

void DeviceSettingsMenus::updateInputchannelMenu() {
    update_settings_list({Localization::getString("Menu/Items/InputChannels"), L"InputChannel.png",
                          &VideoDeviceController::inputchannels_available,
                          &VideoDeviceController::inputchannels,
                          &VideoDeviceController::inputchannel, &MainModel::set_inputchannel,
                          "failed to set inputChannel: {} \n"});
}

void DeviceSettingsMenus::updateBinningSkippingMenu() {
    const auto device = model->device();
    const ButtonKeys keys = device_button(Localization::getString("Menu/Items/BinningFactor"));
    const bool available = device && device->isBinningSkippingAvailable();
    IMenuListButton* button =
        UpdateSettingsMenuButton(device, available, keys.tab, keys.group, keys.text);
    if (!button) {
        return;
    }
    // The device's current value is checked among the entries it offers.
    const std::wstring current = helper::utf8_to_wstring(device->BinningSkippingValue());
    fill_list_button(*button, L"BinningSkipping.png", to_wide(device->BinningSkippingValues()),
                     &current, [this](IViewBase*, std::wstring entry, int) {
                         try {
                             model->set_BinningMode(helper::wstring_to_utf8(entry));
                         } catch (const std::exception& error) {
                             // The error text is shown in a box with the main view as its owner.
                             view->showMessageBox(
                                 L"Error",
                                 fmt::format(L"Failed to set Binning/Skipping:\n{}",
                                             helper::utf8_to_wstring(error.what())),
                                 view, nullptr);
                             // The failed change may have left the device stopped.
                             model->start();
                         }
                         // These run whether or not the change succeeded, so after every attempt
                         // the buttons show what the device now offers.
                         updateBinningSkippingMenu();
                         updateFramerateMenu();
                         updateResolutionMenu();
                         updateStartStopMenu();
                         hooks.settings_changed();
                     });
}

} // namespace app
