// The device-setting buttons of the ribbon: Start/Stop, the device list, pixel format,
// resolution, frame rate, video norm, input channel and binning/skipping.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class IMainView;
class IMenuListButton;
class MainModel;
class VideoDeviceController;

// Each refresh reads the model's selected device anew, creates, fills or removes its ribbon
// button and leaves exactly one selection handler on it; a choice goes to the model. The
// buttons belong to the window. GUI thread.
class DeviceSettingsMenus {
public:
    struct Hooks {
        // The device's settings changed: the property dock shows them anew.
        std::function<void()> settings_changed;
        // The status line shows the device's format anew.
        std::function<void()> format_shown;
        // The user picked another device for the selected live view.
        std::function<void(const std::wstring& entry)> switch_device;
        // The selected device now delivers images of this size.
        std::function<void(int width, int height)> resolution_changed;
    };

    DeviceSettingsMenus(std::shared_ptr<IMainView> view, std::shared_ptr<MainModel> model,
                        Hooks hooks);
    DeviceSettingsMenus(const DeviceSettingsMenus&) = delete;
    DeviceSettingsMenus& operator=(const DeviceSettingsMenus&) = delete;

    // Every button below, in the order the ribbon shows them.
    void updateAll();
    void updateStartStopMenu();
    void updateDeviceMenu();
    // The devices the selected live view may switch to (unique names).
    std::vector<std::wstring> getDeviceList();
    void updatePixelformatMenu();
    void updateResolutionMenu();
    void updateFramerateMenu();
    void updateVideonormMenu();
    void updateInputchannelMenu();
    void updateBinningSkippingMenu();
    // The list button when the feature is offered (or the device is not valid), else removes it
    // and returns null.
    IMenuListButton* UpdateSettingsMenuButton(std::shared_ptr<VideoDeviceController> device,
                                              bool available, const std::wstring& tab,
                                              const std::wstring& group, const std::wstring& text);

private:
    struct SettingsList;
    void update_settings_list(const SettingsList& list);

    std::shared_ptr<IMainView> view;
    std::shared_ptr<MainModel> model;
    Hooks hooks;
};

// The value in fixed notation with two decimals ("30.00", "7.50").
std::string valueToString(float value);

} // namespace app
